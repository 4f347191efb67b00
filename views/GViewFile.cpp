// SPDX-License-Identifier: Apache-2.0
#include "views/GViewFile.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QStyledItemDelegate>
#include <algorithm>

#include "core/strings/PathText.h"
#include "engine/model/Changes.h"
#include "ui/components/HeaderLayout.h"
#include "ui/components/SelectionCoordinator.h"

namespace tw::views {
namespace {

// Removes trailing slashes but keeps a lone root: "/a/b//" becomes "/a/b", and "/" stays "/". This
// lets paths with and without a slash compare equal.
QString Bare(QString path) {
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    return path;
}

// A selected row's name is drawn bold (an orphan's bold and struck through); the other
// columns keep their weight, so that their figures still fit.
class BoldSelectionDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    // Only the name column of a selected row is bolded; the base initStyleOption runs first so the
    // model's own font, such as the orphan strike-through, is kept.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if ((option->state & QStyle::State_Selected) && index.column() == GViewFile::kName)
            option->font.setBold(true);
    }
};

}  // namespace

GViewFile::GViewFile(QWidget* parent) : TFileDragDrop<QTreeView>(parent) {
    setModel(&model_);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSortingEnabled(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // No click or key starts editing; only BeginRename does, by calling edit() after the model has
    // been allowed to edit.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    EnableFileDragDrop();
    setItemDelegate(new BoldSelectionDelegate(this));
    header()->setSectionsMovable(true);
    // Each directoryChanged restarts the single-shot timer, so a burst of changes leads to one
    // Reread 300 ms after the last one.
    reread_.setSingleShot(true);
    reread_.setInterval(300);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &reread_,
            qOverload<>(&QTimer::start));
    connect(&reread_, &QTimer::timeout, this, &GViewFile::Reread);
    // The widths of the file manager this follows, never narrower than a heading.
    const int widths[] = {150, 55, 50, 100, 120};
    for (int column = 0; column < kColumns; ++column)
        setColumnWidth(column, std::max(widths[column], header()->sectionSizeHint(column) + 8));
    // A date of the user's form fits whole.
    setColumnWidth(
        kDate, std::max(columnWidth(kDate), fontMetrics().horizontalAdvance(QLocale().toString(
                                                QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)),
                                                QLocale::ShortFormat)) +
                                                16));
    // The common type names fit whole.
    setColumnWidth(
        kType, std::max(columnWidth(kType), fontMetrics().horizontalAdvance("HTML document") + 16));
    // Name ascending is the default; LoadLayout, called next, may replace it with the saved sort.
    sortByColumn(kName, Qt::AscendingOrder);
    LoadLayout();
    connect(&model_, &FileListModel::RenameRequested, this, &GViewFile::RenameRequested);
    // Whatever ends the editor (Enter, Escape, a click elsewhere) ends the rename.
    connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this] { model_.AllowEditing(false); });
    // Every selection change goes through Report, which does nothing while programmatic_ is set.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &GViewFile::Report);
    connect(this, &QTreeView::activated, this, [this](const QModelIndex& index) {
        // Opening a folder makes it the current folder; opening a file asks for it to open.
        const FileRecord& record = model_.Record(index.row());
        if (record.isFolder)
            ui::SelectionCoordinator::Instance().SelectDir(record.path);
        else
            emit OpenRequested(record.path);
    });
}

// A file path shows its folder. The watcher is swapped only when the folder changes, and
// programmatic_ keeps the refill's selection changes from being reported.
void GViewFile::ShowFolder(const QString& wanted) {
    QString folder = Bare(wanted);
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) folder = QFileInfo(folder).absolutePath();
    if (folder != folder_) {
        if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
        if (!folder.isEmpty()) watcher_.addPath(folder);
    }
    programmatic_ = true;
    folder_ = folder;
    model_.Fill(folder);
    // Sorts again using the header's current column and order, so the refilled rows follow the
    // sort the user chose.
    model_.sort(header()->sortIndicatorSection(), header()->sortIndicatorOrder());
    programmatic_ = false;
}

void GViewFile::Apply(const ChangeBatch& batch) {
    if (folder_.isEmpty()) return;
    const std::string shown = folder_.toStdString();
    bool refill = batch.everything;
    for (const std::string& folder : batch.folders)
        if (StripTrailingSep(folder) == shown) refill = true;
    for (const auto& [from, to] : batch.renamed) {
        // The folder shown (or one above it) has a new name: the list follows it.
        if (shown == from || shown.starts_with(from + "/")) {
            folder_ = QString::fromStdString(to + shown.substr(from.size()));
            refill = true;
        }
    }
    // The selection follows a renamed item and loses one that is gone; either way the rest of
    // the window hears of it, so that no pane or command works on a path that no longer is.
    const QStringList before = DraggedPaths();
    const QStringList selected = Surviving(before, batch.renamed);
    if (refill) {
        ShowFolder(folder_);
        SelectPaths(selected);
    } else {
        // The model is patched row by row: a rename is a remove plus an add, and adding a page
        // again rereads its size and time.
        programmatic_ = true;
        for (const std::string& path : batch.removed) model_.Remove(QString::fromStdString(path));
        for (const auto& [from, to] : batch.renamed) {
            model_.Remove(QString::fromStdString(from));
            model_.Add(QString::fromStdString(to));
        }
        for (const std::string& path : batch.added) model_.Add(QString::fromStdString(path));
        // A rewritten page has a new size and time: its row is read again.
        for (const std::string& page : batch.pages) model_.Add(QString::fromStdString(page));
        if (!batch.pages.empty() || batch.orphans) model_.RefreshMarks();
        programmatic_ = false;
        if (selected != before) SelectPaths(selected);
    }
    // Report is called only when the selection actually changed, and by now programmatic_ is
    // clear, so the report goes through.
    if (DraggedPaths() != before) Report();
}

QStringList GViewFile::Surviving(
    const QStringList& before,
    const std::vector<std::pair<std::string, std::string>>& renamed) const {
    QStringList selected;
    for (const QString& path : before) {
        QString now = path;
        for (const auto& [from, to] : renamed)
            if (path.toStdString() == from) now = QString::fromStdString(to);
        // A path is kept if it still exists or is a symbolic link; exists() follows links, so a
        // broken link is kept only through isSymLink. The paths keep their order.
        if (QFileInfo::exists(now) || QFileInfo(now).isSymLink()) selected << now;
    }
    return selected;
}

void GViewFile::Reread() {
    if (folder_.isEmpty()) return;
    const QStringList before = DraggedPaths();
    if (!QFileInfo(folder_).isDir()) {
        // The folder itself went: the window moves to the nearest one that is there.
        QString up = folder_;
        // Climbs toward the root until a folder exists. absolutePath of "/" is "/", so parent
        // equals up, the loop ends with an empty string, and "/" is selected.
        while (!up.isEmpty() && !QFileInfo(up).isDir()) {
            const QString parent = QFileInfo(up).absolutePath();
            up = parent == up ? QString() : parent;
        }
        ui::SelectionCoordinator::Instance().SelectDir(up.isEmpty() ? "/" : up, nullptr);
        return;
    }
    // Sync changes rows without reporting them; the selection is repaired afterwards.
    programmatic_ = true;
    model_.Sync();
    programmatic_ = false;
    const QStringList kept = Surviving(before, {});
    if (kept != before) SelectPaths(kept);
    if (DraggedPaths() != before) Report();
}

// Bare lets "dir/" find the row listed as "dir"; the result is -1 when the path is not listed.
int GViewFile::RowOf(const QString& path) const {
    return model_.RowOf(Bare(path));
}

// Paths that are not listed are skipped, and an empty list clears the selection. The current index
// is set with NoUpdate so that it does not change the selection just made.
void GViewFile::SelectPaths(const QStringList& paths) {
    programmatic_ = true;
    QItemSelection selection;
    QModelIndex first;
    for (const QString& path : paths) {
        const int row = RowOf(path);
        if (row < 0) continue;
        const QModelIndex index = model_.index(row, kName);
        if (!first.isValid()) first = index;
        selection.select(index, index.siblingAtColumn(kColumns - 1));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (first.isValid()) {
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        scrollTo(first);
    }
    programmatic_ = false;
}

QStringList GViewFile::SelectedPaths() const {
    QStringList paths = DraggedPaths();
    if (paths.isEmpty() && !folder_.isEmpty()) paths << folder_;
    return paths;
}

void GViewFile::SaveLayout() const {
    ui::SaveHeaderLayout(*header(), "FileViewColumns", "1FileViewSorting");
}

void GViewFile::LoadLayout() {
    ui::LoadHeaderLayout(*header(), "FileViewColumns", "1FileViewSorting");
}

void GViewFile::BeginRename() {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    // Editing is allowed before edit() opens the editor; the closeEditor connection made in the
    // constructor turns it off again.
    model_.AllowEditing(true);
    edit(current.siblingAtColumn(kName));
}

void GViewFile::SelectAll() {
    selectAll();
}

void GViewFile::InvertSelection() {
    // Toggles every cell of every row, which flips the selection. The change reaches Report
    // through selectionChanged.
    QItemSelection all(model_.index(0, 0), model_.index(model_.rowCount() - 1, kColumns - 1));
    selectionModel()->select(all, QItemSelectionModel::Toggle);
}

void GViewFile::Report() {
    if (programmatic_) return;
    const QStringList paths = DraggedPaths();
    auto& coordinator = ui::SelectionCoordinator::Instance();
    // With nothing selected, the folder shown is reported as the current folder; `this` is passed
    // as the source of the report.
    if (paths.isEmpty())
        coordinator.SelectDir(folder_, this);
    else
        coordinator.SelectMultiple(paths, this);
}

void GViewFile::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    // A click on a row sends the whole selection; a click on the background sends an empty list.
    emit ContextMenuRequested(index.isValid() ? DraggedPaths() : QStringList(), event->globalPos());
}

void GViewFile::keyPressEvent(QKeyEvent* event) {
    // While a name is being edited, Backspace goes to the editor instead of going up a level.
    if (state() != QAbstractItemView::EditingState && event->key() == Qt::Key_Backspace &&
        event->modifiers() == Qt::NoModifier)
        return emit UpOneLevelRequested();
    TFileDragDrop<QTreeView>::keyPressEvent(event);
}

// ---- dragging files out, dropping files in ----

QStringList GViewFile::DraggedPaths() const {
    QStringList selected;
    // selectedRows(kName) gives one index for each fully selected row; its path is read through
    // kPathRole.
    for (const QModelIndex& index : selectionModel()->selectedRows(kName))
        selected << index.data(kPathRole).toString();
    return selected;
}

QString GViewFile::DropFolderAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    // A drop on a file row lands in the folder shown, the same as a drop on the background.
    if (index.isValid() && model_.Record(index.row()).isFolder)
        return model_.Record(index.row()).path;
    return folder_;
}

}  // namespace tw::views
