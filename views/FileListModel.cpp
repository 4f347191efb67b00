// SPDX-License-Identifier: Apache-2.0
#include "views/FileListModel.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QMimeDatabase>
#include <QPalette>
#include <QSet>
#include <QStyle>
#include <algorithm>

#include "core/platform/DirectoryEnumerator.h"
#include "core/platform/SizeText.h"
#include "engine/model/SiteRegistry.h"
#include "views/FileIcons.h"

namespace tw::views {
namespace {

// In column order, kName to kDate: headerData indexes this by section.
const char* const kHeadings[] = {"Name", "Bad links", "Size", "Type", "Date"};

// Case-insensitive first, then case-sensitive: "a.html" and "A.html" always in one order.
int CompareNames(const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    // Example: "a.html" and "A.html" are equal when folded, then the case-sensitive compare puts
    // "A.html" first, as 'A' sorts below 'a'.
    return folded != 0 ? folded : a.compare(b, Qt::CaseSensitive);
}

}  // namespace

// Fills record for one directory entry and returns false when it should not be listed. nameStart
// is the folder's length plus one for the separator: folder "/s", path "/s/a.html", name "a.html".
bool FileListModel::Read(const std::string& path, qsizetype nameStart, bool tracked,
                         FileRecord& record) {
    record.path = QString::fromStdString(path);
    record.name = record.path.mid(nameStart);
    if (record.name.startsWith('.') || record.name.isEmpty()) return false;  // hidden
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link is recognised before it is followed.
    if (::lstat(path.c_str(), &info) != 0) return false;  // vanished
    record.isLink = S_ISLNK(info.st_mode);
    // stat follows the link and overwrites info, so the folder flag, size and time below are the
    // target's.
    if (record.isLink && ::stat(path.c_str(), &info) != 0) return false;  // a dangling link
    record.isFolder = S_ISDIR(info.st_mode);
    record.size = record.isFolder ? -1 : static_cast<qint64>(info.st_size);
    // Modification time in milliseconds: 5 s and 250,000,000 ns give 5250.
    record.written =
        static_cast<qint64>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    if (tracked) {
        const ESiteRegistry& registry = ESiteRegistry::Instance();
        record.broken = registry.GetBrokenLinkCount(path);
        // Folders are never marked as orphans.
        record.orphan = !record.isFolder && registry.IsOrphanPath(path);
    }
    return true;
}

void FileListModel::Fill(const QString& folder) {
    beginResetModel();
    folder_ = folder;
    records_.clear();
    cut_.clear();
    // An empty folder leaves the model with no rows.
    if (!folder.isEmpty()) {
        const std::string base = folder.toStdString() + "/";
        // Asked once for the whole folder; it reads folder_, which is set above.
        const bool tracked = Tracked();
        DirectoryEnumerator entries(base, "*");
        std::string path;
        while (entries.Next(path, true)) {
            FileRecord record;
            // Records keep the enumerator's order; nothing here sorts them.
            if (Read(path, folder.size() + 1, tracked, record))
                records_.push_back(std::move(record));
        }
    }
    endResetModel();
    // rows_ is rebuilt once the new records are in place.
    Reindex();
}

void FileListModel::Sync() {
    // Compares the disk with the records: rows whose path is gone are removed, then every present
    // path goes through Add.
    if (folder_.isEmpty()) return;
    QSet<QString> present;
    DirectoryEnumerator entries(folder_.toStdString() + "/", "*");
    std::string path;
    while (entries.Next(path, true)) present.insert(QString::fromStdString(path));
    std::vector<QString> gone;
    // Collected first, because Remove erases from records_ while this loop would still be walking
    // it.
    for (const FileRecord& record : records_)
        if (!present.contains(record.path)) gone.push_back(record.path);
    for (const QString& path : gone) Remove(path);
    // New entries come in at their place; the others are read again where they stand.
    for (const QString& entry : present) Add(entry);
}

void FileListModel::Reindex() {
    // rows_ maps each path to its row; every insert, erase or sort shifts rows, so each of them
    // rebuilds it.
    rows_.clear();
    rows_.reserve(static_cast<qsizetype>(records_.size()));
    for (std::size_t row = 0; row < records_.size(); ++row)
        rows_.insert(records_[row].path, static_cast<int>(row));
}

void FileListModel::RankTypes() {
    // A folder holds a handful of types: their order is worked out once, not per comparison.
    QStringList names;
    for (const FileRecord& record : records_) names << TypeName(record);
    QStringList distinct = names;
    distinct.removeDuplicates();
    std::sort(distinct.begin(), distinct.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QHash<QString, int> rank;
    // Example: "HTML file", "Folder" and "css file" rank as "css file" 0, "Folder" 1, "HTML file"
    // 2.
    for (qsizetype i = 0; i < distinct.size(); ++i) rank.insert(distinct[i], static_cast<int>(i));
    // names was built in the order of records_, so names[row] is that row's type.
    for (std::size_t row = 0; row < records_.size(); ++row)
        records_[row].typeRank = rank.value(names[static_cast<qsizetype>(row)]);
}

void FileListModel::MarkCut(const QStringList& paths) {
    // The new list replaces the old set, and an empty one clears it; every cell is announced,
    // since any row may gain or lose the ghosting.
    cut_ = QSet<QString>(paths.begin(), paths.end());
    if (!records_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

QString FileListModel::TypeName(const FileRecord& record) const {
    if (record.isFolder) return "Folder";
    const qsizetype dot = record.name.lastIndexOf('.');
    // dot > 0: a name without a dot, or with one only in front, has no suffix; "site.tar.gz" gives
    // "gz".
    const QString suffix = dot > 0 ? record.name.mid(dot + 1).toLower() : QString();
    auto it = typeBySuffix_.find(suffix);
    if (it == typeBySuffix_.end()) {
        // By the name alone: reading every file's first bytes would stall a big folder.
        static const QMimeDatabase mimes;
        QString comment =
            mimes.mimeTypeForFile(record.name, QMimeDatabase::MatchExtension).comment();
        // Example: an unknown "xyz" becomes "XYZ file"; a name without a suffix is always "File".
        if (suffix.isEmpty() || comment.isEmpty())
            comment = suffix.isEmpty() ? "File" : suffix.toUpper() + " file";
        // Kept per suffix, so later files with that suffix skip the database.
        it = typeBySuffix_.insert(suffix, comment);
    }
    return *it;
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const FileRecord& record = Record(index.row());
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            switch (column) {
                case kName:
                    return record.name;
                case kBadLinks:
                    // Zero broken links shows a blank cell.
                    return record.broken > 0 ? QString::number(record.broken) : QString();
                case kSize:
                    // Folders, whose size is -1, show no size.
                    return record.isFolder ? QString()
                                           : QString::fromStdString(SizeText(
                                                 static_cast<std::uint64_t>(record.size), 1));
                case kType:
                    return TypeName(record);
                case kDate:
                    // The stored milliseconds are turned back into a time, in the locale's short
                    // format.
                    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(record.written),
                                              QLocale::ShortFormat);
            }
            return {};
        case kPathRole:
            return record.path;
        case Qt::DecorationRole:
            if (column != kName) return {};
            // IsSiteFolder is only asked for folders.
            return FileIcon(record.name, {record.isFolder, record.isLink, record.orphan,
                                          record.isFolder && IsSiteFolder(record.path)});
        case Qt::TextAlignmentRole:
            return column == kName ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::FontRole:
            if (column == kName && record.orphan) {
                QFont font;
                font.setStrikeOut(true);
                return font;
            }
            return {};
        case Qt::ForegroundRole:
            // A cut entry is ghosted until it is pasted somewhere.
            if (cut_.contains(record.path))
                return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
            return {};
        case Qt::ToolTipRole:
            // The whole name, for a column too narrow to show it.
            if (column != kName) return {};
            return record.orphan
                       ? record.name + "\nAn orphan: no page leads to it from the home page"
                       : record.name;
    }
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    // The check above keeps section within kHeadings.
    if (role == Qt::DisplayRole) return kHeadings[section];
    if (role == Qt::TextAlignmentRole && section != kName)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    // Every index can be dragged; only a folder's row accepts drops, and the name is editable only
    // while editing_ is set.
    Qt::ItemFlags flags = QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
    if (index.isValid() && Record(index.row()).isFolder) flags |= Qt::ItemIsDropEnabled;
    if (editing_ && index.column() == kName) flags |= Qt::ItemIsEditable;
    return flags;
}

bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Always returns false: the model never stores the new name itself, so no dataChanged is sent
    // and the old name shows until the folder is read again.
    if (role != Qt::EditRole || !index.isValid() || index.column() != kName) return false;
    const FileRecord& record = Record(index.row());
    const QString newName = value.toString();
    // Copied out, since the queued call runs later and record refers into records_, which the
    // rename can clear.
    const QString path = record.path;
    // Once the editor has closed: the rename reads the folder again, which ends the rows.
    if (newName != record.name)
        QMetaObject::invokeMethod(
            this, [this, path, newName] { emit RenameRequested(path, newName); },
            Qt::QueuedConnection);
    return false;
}

bool FileListModel::Tracked() const {
    // Only a folder inside a tracked site has counts and orphans to ask about.
    return !folder_.isEmpty() &&
           ESiteRegistry::Instance().FindTrackedSite(folder_.toStdString() + "/") != nullptr;
}

bool FileListModel::Less(const FileRecord& a, const FileRecord& b) const {
    // Folders before files; descending turns every comparison round, that one too.
    int result = a.isFolder != b.isFolder ? (a.isFolder ? -1 : 1) : 0;
    if (result == 0) switch (sortColumn_) {
            case kBadLinks:
                // The (a > b) - (a < b) form gives -1, 0 or 1 without subtracting, so large sizes
                // cannot overflow.
                result = (a.broken > b.broken) - (a.broken < b.broken);
                break;
            case kSize:
                result = (a.size > b.size) - (a.size < b.size);
                break;
            case kType:
                result = (a.typeRank > b.typeRank) - (a.typeRank < b.typeRank);
                break;
            case kDate:
                result = (a.written > b.written) - (a.written < b.written);
                break;
            default:
                break;
        }
    // Any tie falls back to the name, so two entries of one folder never compare equal.
    if (result == 0) result = CompareNames(a.name, b.name);
    // Descending takes result > 0, so equal records are never less in either direction.
    return ascending_ ? result < 0 : result > 0;
}

void FileListModel::sort(int column, Qt::SortOrder order) {
    sortColumn_ = column;
    ascending_ = order == Qt::AscendingOrder;
    const auto compare = [this](const FileRecord& a, const FileRecord& b) { return Less(a, b); };
    // Less reads typeRank, so ranks are worked out before the sort; other columns leave them as
    // they were.
    if (column == kType) RankTypes();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are remembered by path, since their rows move; after the sort each is
    // mapped to its path's new row in the same column.
    const QModelIndexList before = persistentIndexList();
    std::vector<QString> paths;
    paths.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) paths.push_back(Record(index.row()).path);
    std::stable_sort(records_.begin(), records_.end(), compare);
    Reindex();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(rows_.value(paths[static_cast<std::size_t>(i)]), before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FileListModel::Add(const QString& path) {
    // Only direct entries of the shown folder: "/s/a.html" has absolutePath "/s", which is matched
    // against folder_ without a separator.
    if (folder_.isEmpty() || QFileInfo(path).absolutePath() != folder_) return;
    FileRecord record;
    // A hidden, vanished or dangling entry is ignored, and any row it already has is left as it
    // is.
    if (!Read(path.toStdString(), folder_.size() + 1, Tracked(), record)) return;
    if (const int row = RowOf(path); row >= 0) {
        // Read again in place (same name, so same type and rank); redrawn only when it changed,
        // so that reading a big folder again costs no repaint of every row.
        FileRecord& old = records_[static_cast<std::size_t>(row)];
        record.typeRank = old.typeRank;
        const bool same = old.size == record.size && old.written == record.written &&
                          old.isFolder == record.isFolder && old.isLink == record.isLink &&
                          old.broken == record.broken && old.orphan == record.orphan;
        old = std::move(record);
        if (!same) emit dataChanged(index(row, 0), index(row, kColumns - 1));
        return;
    }
    if (sortColumn_ == kType) {
        // A type the folder did not have yet has no rank: the ranks are worked out again.
        records_.push_back(record);
        // The record was pushed for a moment so RankTypes counts its type; ranks follow the sorted
        // type names, so existing rows keep their relative order and stay sorted.
        RankTypes();
        record.typeRank = records_.back().typeRank;
        // Taken off again so the insertion below adds it only once.
        records_.pop_back();
    }
    // Binary search over records_ as ordered by Less: the new row goes after every row not greater
    // than it.
    const auto at =
        std::upper_bound(records_.begin(), records_.end(), record,
                         [this](const FileRecord& a, const FileRecord& b) { return Less(a, b); });
    const int row = static_cast<int>(at - records_.begin());
    beginInsertRows({}, row, row);
    records_.insert(at, std::move(record));
    endInsertRows();
    // Every row after the new one moved down by one.
    Reindex();
}

void FileListModel::Remove(const QString& path) {
    const int row = RowOf(path);
    if (row < 0) return;
    beginRemoveRows({}, row, row);
    records_.erase(records_.begin() + row);
    endRemoveRows();
    // Rows after the removed one moved up by one.
    Reindex();
}

void FileListModel::RefreshMarks() {
    // Untracked folders keep the marks they were read with.
    if (records_.empty() || !Tracked()) return;
    const ESiteRegistry& registry = ESiteRegistry::Instance();
    for (FileRecord& record : records_) {
        const std::string path = record.path.toStdString();
        record.broken = registry.GetBrokenLinkCount(path);
        record.orphan = !record.isFolder && registry.IsOrphanPath(path);
    }
    // Only Name (icon, strike-out and tooltip show the orphan) through Bad links can have changed.
    emit dataChanged(index(0, kName), index(rowCount() - 1, kBadLinks));
}

}  // namespace tw::views
