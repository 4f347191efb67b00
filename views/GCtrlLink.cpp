// SPDX-License-Identifier: Apache-2.0
#include "views/GCtrlLink.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <map>

#include "core/settings/SettingsStore.h"
#include "core/strings/Strings.h"
#include "engine/html/UrlText.h"
#include "engine/maintenance/ExternalLinks.h"
#include "engine/model/Node.h"
#include "engine/model/SiteRegistry.h"
#include "ui/components/EmptyText.h"
#include "ui/components/HeaderLayout.h"
#include "ui/components/StatusIcons.h"

namespace tw::views {
namespace {

// Key order matches the order of switches in `LinkFilters::Load` and `Save` (good, bad, external,
// href, embedded, combine); both loops walk all six by index, so adding a switch means adding a
// key here in the same place.
constexpr const char* kSwitchKeys[] = {"1ShowGoodLinks",     "1ShowBadLinks",
                                       "1ShowExtLinks",      "1ShowHrefLinks",
                                       "1ShowEmbeddedLinks", "1CombineLinkLineNumbers"};
// One setting holds both the sort column and its direction; `Fill(true)` reads it and
// `Fill(false)` writes back the header's current sort indicator.
constexpr const char* kSortKey = "3LinksSortIndex";
// The status sort class lives on the status column beside `kUrlIndexRole` (UserRole + 1), so the
// two roles must differ.
constexpr int kClassRole = Qt::UserRole + 2;
constexpr int kLineRole = Qt::UserRole + 3;

// The order of the status column, from the status table; a broken link that is not written
// canonically sorts between the ignored and the untracked ones.
QString TextOf(LinkStatus status) {
    // The status's table entry gives a message id whose text comes back as a UTF-8 view; its size
    // is passed explicitly because a string_view need not end in a null.
    const std::string_view text = LoadString(InfoOf(status).messageId);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

LinkIcon ExternalIcon(ExternalStatus status) {
    // A failing status wins over every other test, so any failed check shows the broken icon.
    if (InfoOf(status).fails) return LinkIcon::Broken;
    if (status == ExternalStatus::Ok) return LinkIcon::Good;
    if (status == ExternalStatus::Skipped) return LinkIcon::Ignored;
    return LinkIcon::External;  // redirected, or not checked
}

int StatusClass(const EUrl& url, LinkStatus status) {
    // Only broken links take this override; every other status keeps the sort class from its table
    // entry.
    if (status == LinkStatus::Broken && url.Has(EUrl::kNotCanonical)) return 2;
    return InfoOf(status).sortClass;
}

// A row sorts by its column: status class then line; internal before external, then the URL
// text, then line; or line alone.
class LinkRow : public QTreeWidgetItem {
  public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        const int line = data(GCtrlLink::kLine, kLineRole).toInt();
        const int otherLine = other.data(GCtrlLink::kLine, kLineRole).toInt();
        const int status = data(GCtrlLink::kStatus, kClassRole).toInt();
        const int otherStatus = other.data(GCtrlLink::kStatus, kClassRole).toInt();
        // An item not yet in a tree sorts as if the line column were chosen.
        switch (treeWidget() ? treeWidget()->sortColumn() : GCtrlLink::kLine) {
            case GCtrlLink::kStatus:
                if (status != otherStatus) return status < otherStatus;
                break;
            case GCtrlLink::kUrl: {
                // Class 5 marks external rows here; returning `otherExternal` puts an internal row
                // before an external one.
                const bool external = status == 5, otherExternal = otherStatus == 5;
                if (external != otherExternal) return otherExternal;
                // QString::compare is case-sensitive by default, so "A.html" sorts before
                // "a.html".
                const int order = text(GCtrlLink::kUrl).compare(other.text(GCtrlLink::kUrl));
                if (order != 0) return order < 0;
                break;
            }
            default:
                break;
        }
        return line < otherLine;
    }
};

}  // namespace

// Each switch is filled through a pointer array, in the order of `kSwitchKeys`.
LinkFilters LinkFilters::Load() {
    const SettingsStore& settings = SettingsStore::Instance();
    LinkFilters f;
    bool* switches[] = {&f.good, &f.bad, &f.external, &f.href, &f.embedded, &f.combine};
    for (int i = 0; i < 6; ++i) *switches[i] = settings.ReadBool(kSwitchKeys[i]);
    return f;
}

void LinkFilters::Save() const {
    const SettingsStore& settings = SettingsStore::Instance();
    const bool switches[] = {good, bad, external, href, embedded, combine};
    for (int i = 0; i < 6; ++i) settings.WriteBool(kSwitchKeys[i], switches[i]);
}

GCtrlLink::GCtrlLink(QWidget* parent) : QTreeWidget(parent) {
    setHeaderLabels({" ", "URL", "Line #"});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(true);
    header()->setSectionsMovable(true);
    // The status column is made wide enough for the text "External link", plus a 40-pixel margin.
    setColumnWidth(kStatus, fontMetrics().horizontalAdvance("External link") + 40);
    setColumnWidth(kUrl, 200);
    setColumnWidth(kLine, 60);
    // The line numbers stay in sight in a narrow pane: the URL column gives way.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(kUrl, QHeaderView::Stretch);
    // This default sort holds until `Fill(true)` applies the sort stored in the settings.
    sortByColumn(kLine, Qt::AscendingOrder);
    // The destructor saves the layout under the same key, so column order and widths persist.
    ui::LoadHeaderLayout(*header(), "LinkViewColumns", {});
    // One click repairs: the list is where a broken link is seen, so it is where it is fixed.
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) {
        // The index is the row's position in `urls_`. For a combined row it is the first URL
        // listed for that target.
        emit RepairRequested(row->data(kStatus, kUrlIndexRole).toInt());
    });
}

GCtrlLink::~GCtrlLink() {
    SaveLayout();
}

void GCtrlLink::SaveLayout() const {
    ui::SaveHeaderLayout(*header(), "LinkViewColumns", {});
}

// This gives the same text the status column shows for rows without an external check result.
QString GCtrlLink::StatusText(const EUrl& url, bool tracked) {
    return TextOf(ClassifyLink(url, tracked));
}

void GCtrlLink::ShowPage(const QString& path) {
    page_ = path;
    std::vector<std::uint32_t> lines;
    ESiteRegistry& registry = ESiteRegistry::Instance();
    // The base directory returned here is what combined mode uses to resolve relative URLs to file
    // paths.
    baseDirectory_ = registry.GetPageUrls(path.toStdString(), urls_, lines);
    // Base href entries are dropped before any row stores an index, so every index sent with
    // `RepairRequested` refers to this filtered vector.
    std::erase_if(urls_, [](const EUrl& url) { return url.IsBaseHref(); });
    const EAppSite* site = registry.FindTrackedSite(path.toStdString());
    // Only a tracking site splits internal links into good and broken; elsewhere `Passes` counts
    // every internal link as good.
    tracked_ = site && site->IsTracking();
    Fill(true);
}

// A link must pass two tests: one by kind (external, found or not found) and one by form (embedded
// or href). For example, an embedded image with no target in a tracked site is listed only when
// both `bad` and `embedded` are on.
bool GCtrlLink::Passes(const EUrl& url) const {
    bool shown;
    if (url.IsExternal())
        shown = filters_.external;
    else if (tracked_)
        shown = url.target ? filters_.good : filters_.bad;
    else
        shown = filters_.good;
    if (!shown) return false;
    return url.IsEmbedded() ? filters_.embedded : filters_.href;
}

void GCtrlLink::Fill(bool reload) {
    const SettingsStore& settings = SettingsStore::Instance();
    if (reload) {
        filters_ = LinkFilters::Load();
        const SortIndex sort = settings.ReadSortIndex(kSortKey);
        // The stored column is range-checked, so a missing or out-of-range setting leaves the
        // current sort alone.
        if (sort.column >= 0 && sort.column < kColumns)
            sortByColumn(sort.column, sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    } else {
        SaveLayout();
        filters_.Save();
        settings.WriteSortIndex(kSortKey, {header()->sortIndicatorSection(),
                                           header()->sortIndicatorOrder() == Qt::AscendingOrder});
    }
    // With sorting off, rows are not re-sorted on each insert; turning it back on at the end sorts
    // them once.
    setUpdatesEnabled(false);
    setSortingEnabled(false);
    clear();
    // With rows combined, one row per target: its line column lists every line.
    std::map<std::string, LinkRow*> byTarget;
    QFont bold = font();
    bold.setBold(true);
    for (std::size_t i = 0; i < urls_.size(); ++i) {
        const EUrl& url = urls_[i];
        if (!Passes(url)) continue;
        LinkRow* row = nullptr;
        if (filters_.combine) {
            // The key is the resolved target path, the URL text for an external link, or the text
            // resolved against the page's base directory, so different spellings of one file share
            // a row.
            std::string key = url.target         ? url.target->GetPath()
                              : url.IsExternal() ? url.text
                                                 : ResolveToFilePath(url.text, baseDirectory_, {});
            // This inserts a null placeholder only when the key is new; `added` tells a first
            // occurrence from a repeat.
            auto [it, added] = byTarget.try_emplace(std::move(key), nullptr);
            if (!added) {
                // A line that names the target twice (src and srcset) is listed once.
                const QString line = QString::number(url.line);
                QTreeWidgetItem* row = it->second;
                if (!row->text(kLine).endsWith("," + line) && row->text(kLine) != line)
                    row->setText(kLine, row->text(kLine) + "," + line);
                // A combined row keeps the status, tooltip and index of the first URL found for
                // its target.
                continue;
            }
            row = it->second = new LinkRow(this);
        } else {
            row = new LinkRow(this);
        }
        const LinkStatus status = ClassifyLink(url, tracked_);
        // The answer is matched by page, start offset and text. It is null for internal links and
        // for links with no recorded check.
        const ExternalLink* answer =
            url.IsExternal()
                ? EExternalResults::Instance().At(page_.toStdString(), url.start, url.text)
                : nullptr;
        const bool broken =
            status == LinkStatus::Broken || (answer && InfoOf(answer->status).fails);
        if (answer) {
            // What the last check of external links found, in place of "External link".
            const std::string_view text = InfoOf(answer->status).text;
            row->setText(kStatus,
                         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
            row->setIcon(kStatus, ui::StatusIcon(ExternalIcon(answer->status)));
            // The column is narrow beside the URLs: the whole answer is its tip.
            row->setToolTip(
                kStatus, row->text(kStatus) +
                             (ExternalOutcome(*answer).empty()
                                  ? QString()
                                  : " (" + QString::fromStdString(ExternalOutcome(*answer)) + ")"));
            // A checked external row takes the Broken or the External sort class, so failed
            // external links sort among the broken internal ones.
            row->setData(kStatus, kClassRole,
                         InfoOf(broken ? LinkStatus::Broken : LinkStatus::External).sortClass);
        } else {
            row->setText(kStatus, TextOf(status));
            row->setIcon(kStatus, ui::StatusIcon(InfoOf(status).icon));
            row->setData(kStatus, kClassRole, StatusClass(url, status));
        }
        // `i` counts over all of `urls_`, filtered ones included, so the stored index stays valid
        // for `Urls()`.
        row->setData(kStatus, kUrlIndexRole, static_cast<int>(i));
        row->setText(kUrl, QString::fromStdString(url.text));
        row->setText(kLine, QString::number(url.line));
        // A combined row keeps its first line as the sort key, even when its text lists more
        // lines.
        row->setData(kLine, kLineRole, url.line);
        row->setTextAlignment(kLine, Qt::AlignRight | Qt::AlignVCenter);
        QString tip = QString::fromStdString(url.text);
        if (url.target) tip += "\n→ " + QString::fromStdString(url.target->GetPath());
        if (url.IsCaseMismatch()) tip += "\nFound only when letter case is ignored";
        if (answer && !ExternalOutcome(*answer).empty())
            tip += "\n" + QString::fromStdString(ExternalOutcome(*answer));
        row->setToolTip(kUrl, tip);
        // Broken rows are dark red and underlined in every column.
        if (broken) {
            QFont underlined = font();
            underlined.setUnderline(true);
            for (int column = 0; column < kColumns; ++column) {
                row->setForeground(column, QColor(128, 0, 0));
                row->setFont(column, underlined);
            }
        }
        // A bold line column shows that rows are combined.
        if (filters_.combine) row->setFont(kLine, bold);
    }
    setSortingEnabled(true);
    setUpdatesEnabled(true);
}

void GCtrlLink::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    // The hint is drawn only when a page is shown and none of its links pass the filters.
    if (topLevelItemCount() > 0 || page_.isEmpty()) return;
    ui::DrawEmptyText(*this, "No URL links in this file match the link filters now chosen.");
}

void GCtrlLink::contextMenuEvent(QContextMenuEvent* event) {
    // `itemAt` takes viewport coordinates, so the global menu position is mapped first.
    QTreeWidgetItem* row = itemAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!row) return;
    QMenu menu(this);
    QAction* replace = menu.addAction("&Replace Link...");
    // Choosing Cancel, or closing the menu, does nothing: only the replace action emits.
    menu.addAction("Ca&ncel\tEsc");
    if (menu.exec(event->globalPos()) == replace)
        emit RepairRequested(row->data(kStatus, kUrlIndexRole).toInt());
}

void GCtrlLink::keyPressEvent(QKeyEvent* event) {
    // Enter on the current row does what a click does; every other key goes to the tree.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        emit RepairRequested(currentItem()->data(kStatus, kUrlIndexRole).toInt());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

}  // namespace tw::views
