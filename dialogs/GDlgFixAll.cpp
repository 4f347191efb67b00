// SPDX-License-Identifier: Apache-2.0
#include "dialogs/GDlgFixAll.h"

#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/platform/ProgramFolders.h"
#include "core/settings/SettingsStore.h"
#include "core/strings/CaseFold.h"
#include "dialogs/GDlgFixLink.h"
#include "engine/maintenance/TargetSearch.h"
#include "engine/model/Site.h"
#include "engine/model/SiteLoader.h"
#include "ui/components/DialogPosition.h"
#include "ui/components/QtText.h"
#include "ui/components/StatusIcons.h"

namespace tw::dialogs {

using ui::Q;

// The groups tree and its buttons go on the left, the target chooser and the fix buttons on the
// right. Items open for editing only through RenameGroup. Internal dragging lets rows be dragged,
// but the drop itself is handled by the filter on the viewport. The groups are then filled from
// the site, shown, and the first link of the first non-empty group is made current.
GDlgFixAll::GDlgFixAll(EAppSite& site, CommandRunner execute, QWidget* parent)
    : QDialog(parent),
      site_(site),
      execute_(std::move(execute)),
      tree_(new QTreeWidget(this)),
      chooser_(new TargetChooser(Q(site.GetDirectory()), this)),
      renameGroup_(new QPushButton("Re&name group", this)),
      removeGroup_(new QPushButton("&Remove group", this)),
      fixMoved_(new QPushButton("Fix all &moved", this)) {
    setObjectName("fix-all");
    setWindowTitle(QString("Fix All Broken Links - %1").arg(Q(site.GetName())));
    tree_->setHeaderLabels({"Link", "Instances"});
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setDragDropMode(QAbstractItemView::InternalMove);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->viewport()->installEventFilter(this);
    tree_->setMinimumSize(280, 260);
    connect(tree_, &QTreeWidget::customContextMenuRequested, this, &GDlgFixAll::ShowTreeMenu);
    connect(tree_, &QTreeWidget::currentItemChanged, this, &GDlgFixAll::OnCurrentChanged);
    // Reached when an in-place edit of a group header commits; RenameGroup put the bare name there
    // first. Rebuild is posted to the event loop because it clears the tree, which would delete
    // this item while its own change signal is still being delivered.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        // A user group renamed in place.
        if (item->parent() || item->text(0).isEmpty()) return;
        const std::size_t group = GroupOf(item);
        if (groups_.RenameGroup(group, item->text(0).toStdString()))
            QTimer::singleShot(0, this,
                               [this, group] { Rebuild(Q(groups_.Groups()[group].name)); });
    });

    auto* save = new QPushButton("&Save list", this);
    auto* newGroup = new QPushButton("Create new &group", this);
    auto* fix = new QPushButton("&Fix it", this);
    save->setToolTip("Save the list of links to a text file");
    fix->setToolTip("Give the chosen link the new target in every page of the site");
    connect(save, &QPushButton::clicked, this, &GDlgFixAll::SaveList);
    connect(newGroup, &QPushButton::clicked, this, &GDlgFixAll::NewGroup);
    connect(renameGroup_, &QPushButton::clicked, this, &GDlgFixAll::RenameGroup);
    connect(removeGroup_, &QPushButton::clicked, this, &GDlgFixAll::RemoveGroup);
    connect(fix, &QPushButton::clicked, this, &GDlgFixAll::FixIt);
    fixMoved_->setToolTip(
        "Give every link that moved for good the address it moved to, in every page");
    connect(fixMoved_, &QPushButton::clicked, this, &GDlgFixAll::FixAllMoved);
    // None of these buttons takes Enter as the default press.
    for (QPushButton* button : {save, newGroup, renameGroup_, removeGroup_, fix, fixMoved_})
        button->setAutoDefault(false);
    auto* done = new QPushButton("Done", this);
    done->setAutoDefault(false);
    // Done rejects, and reject saves the groups, so Done, Escape and closing the window all keep
    // the list.
    connect(done, &QPushButton::clicked, this, &GDlgFixAll::reject);

    auto* groupButtons = new QHBoxLayout;
    groupButtons->addWidget(save);
    groupButtons->addWidget(newGroup);
    groupButtons->addWidget(renameGroup_);
    groupButtons->addWidget(removeGroup_);
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(tree_, 1);
    leftLayout->addLayout(groupButtons);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(chooser_, 1);
    auto* fixRow = new QHBoxLayout;
    fixRow->addStretch(1);
    fixRow->addWidget(fixMoved_);
    fixRow->addWidget(fix);
    rightLayout->addLayout(fixRow);
    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    split->setChildrenCollapsible(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(done);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    setSizeGripEnabled(true);
    resize(980, 640);

    groups_.Fill(site_);
    Rebuild();
    // The first link of the first group is chosen.
    for (int g = 0; g < tree_->topLevelItemCount(); ++g)
        if (QTreeWidgetItem* first = tree_->topLevelItem(g)->child(0)) {
            tree_->setCurrentItem(first);
            break;
        }
    ui::KeepPosition(*this, "FixAllDialogPosition");
    tree_->setFocus();
}

// Refills the tree with signals blocked, so neither currentItemChanged nor itemChanged fires for
// the new rows; that is why OnCurrentChanged is called directly at the end. `select` names a link
// path or a group name. A matching link row wins over a matching group, and an empty `select`
// never picks a group.
void GDlgFixAll::Rebuild(const QString& select) {
    const QSignalBlocker quiet(tree_);
    tree_->clear();
    QTreeWidgetItem* chosen = nullptr;
    for (std::size_t g = 0; g < groups_.Groups().size(); ++g) {
        const GLinksTree::Group& group = groups_.Groups()[g];
        auto* item = new QTreeWidgetItem(tree_, {Q(GLinksTree::Label(group))});
        // Each header carries its index into groups_.Groups(); GroupOf reads it back for the
        // header's links too.
        item->setData(0, kGroupRole, static_cast<qulonglong>(g));
        // Headers accept drops but cannot be dragged; only user groups can be renamed in place.
        item->setFlags((item->flags() | Qt::ItemIsDropEnabled) & ~Qt::ItemIsDragEnabled);
        if (group.kind == GLinksTree::Kind::User)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
        // Rows of fixed, filtered and ignored groups keep the normal colour; rows of every other
        // group are drawn dark red.
        const bool settled = group.kind == GLinksTree::Kind::Fixed ||
                             group.kind == GLinksTree::Kind::Filtered ||
                             group.kind == GLinksTree::Kind::Ignore;
        const QIcon icon =
            ui::StatusIcon(group.kind == GLinksTree::Kind::Fixed      ? ui::StatusImage::Good
                           : group.kind == GLinksTree::Kind::Ignore   ? ui::StatusImage::Ignored
                           : group.kind == GLinksTree::Kind::Filtered ? ui::StatusImage::Untracked
                                                                      : ui::StatusImage::Broken);
        for (const GLinksTree::Link& link : group.links) {
            auto* row = new QTreeWidgetItem(
                item, {"\"" + Q(link.path) + "\"", QString::number(link.count)});
            row->setData(0, kLinkRole, Q(link.path));
            row->setIcon(0, icon);
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            row->setFlags(row->flags() & ~Qt::ItemIsDropEnabled & ~Qt::ItemIsEditable);
            if (!settled)
                for (int column = 0; column < 2; ++column)
                    row->setForeground(column, QColor(128, 0, 0));
            if (Q(link.path) == select) chosen = row;
        }
        if (!chosen && !select.isEmpty() && Q(group.name) == select) chosen = item;
    }
    AddExternalGroups(select, chosen);
    tree_->expandAll();
    if (chosen) {
        tree_->setCurrentItem(chosen);
        tree_->scrollToItem(chosen);
    }
    OnCurrentChanged();
}

// Two passes build at most two groups: first the external links whose status fails, then those
// moved for good. A link already fixed in this dialog is left out. A header is made only once a
// row exists, so an empty pass adds nothing. Example: three redirects, one of them already fixed,
// give "_Moved permanently (2)".
void GDlgFixAll::AddExternalGroups(const QString& select, QTreeWidgetItem*& chosen) {
    const std::vector<ExternalLink>* links = EExternalResults::Instance().Of(site_.GetDirectory());
    bool anyMoved = false;
    for (const bool moved : {false, true}) {
        QTreeWidgetItem* group = nullptr;
        int count = 0;
        for (std::size_t i = 0; links && i < links->size(); ++i) {
            const ExternalLink& link = (*links)[i];
            const bool wanted = moved ? link.status == ExternalStatus::PermanentRedirect
                                      : InfoOf(link.status).fails;
            if (!wanted || fixedExternal_.count(link.url)) continue;
            if (!group) {
                group = new QTreeWidgetItem(tree_);
                // An npos index marks an external header, so GroupOf returns a value past groups_
                // and the group rules refuse it.
                group->setData(0, kGroupRole, static_cast<qulonglong>(std::string::npos));
                group->setFlags(group->flags() & ~Qt::ItemIsDropEnabled & ~Qt::ItemIsDragEnabled &
                                ~Qt::ItemIsEditable);
                QFont bold = group->font(0);
                bold.setBold(true);
                group->setFont(0, bold);
            }
            ++count;
            auto* row = new QTreeWidgetItem(
                group, {"\"" + Q(link.url) + "\"", QString::number(link.places.size())});
            row->setData(0, kLinkRole, Q(link.url));
            row->setData(0, kExternalRole, static_cast<qulonglong>(i));
            row->setIcon(
                0, ui::StatusIcon(moved ? ui::StatusImage::External : ui::StatusImage::Broken));
            row->setToolTip(0, Q(ExternalMessage(link)));
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            row->setFlags(row->flags() & ~Qt::ItemIsDropEnabled & ~Qt::ItemIsDragEnabled &
                          ~Qt::ItemIsEditable);
            if (!moved)
                for (int column = 0; column < 2; ++column)
                    row->setForeground(column, QColor(128, 0, 0));
            if (Q(link.url) == select) chosen = row;
        }
        if (group)
            group->setText(0, QString("%1 (%2)")
                                  .arg(moved ? "_Moved permanently" : "_Broken external links")
                                  .arg(count));
        anyMoved = anyMoved || (moved && group);
    }
    // The button shows only when the site has external results, and is enabled only when a moved
    // group was listed.
    fixMoved_->setVisible(links != nullptr);
    fixMoved_->setEnabled(anyMoved);
}

// Null for a site link, which has no external index, when the site has no results, or when the
// stored index lies past the current list.
const ExternalLink* GDlgFixAll::ExternalOf(const QTreeWidgetItem* item) const {
    const std::vector<ExternalLink>* links = EExternalResults::Instance().Of(site_.GetDirectory());
    if (!links || !item || !item->data(0, kExternalRole).isValid()) return nullptr;
    const auto index = static_cast<std::size_t>(item->data(0, kExternalRole).toULongLong());
    return index < links->size() ? &(*links)[index] : nullptr;
}

// A link row answers with its header's index. External headers and their rows answer npos, as does
// a null item.
std::size_t GDlgFixAll::GroupOf(const QTreeWidgetItem* item) const {
    if (!item) return std::string::npos;
    if (item->parent()) item = item->parent();
    return static_cast<std::size_t>(item->data(0, kGroupRole).toULongLong());
}

// Rename and Remove are enabled only on a user group's header. On a header or on nothing, link_ is
// emptied so FixIt does nothing. Instances come from at most nine distinct pages.
void GDlgFixAll::OnCurrentChanged() {
    QTreeWidgetItem* item = tree_->currentItem();
    const std::size_t group = GroupOf(item);
    const bool user =
        group < groups_.Groups().size() && groups_.Groups()[group].kind == GLinksTree::Kind::User;
    renameGroup_->setEnabled(user && item && !item->parent());
    removeGroup_->setEnabled(user && item && !item->parent());
    if (!item || !item->parent()) {
        link_.clear();
        return;
    }
    link_ = item->data(0, kLinkRole).toString();
    if (const ExternalLink* external = ExternalOf(item)) {
        // A moved link's new address is proposed; a broken one waits for the address typed.
        chooser_->SetLink(link_, {});
        if (external->status == ExternalStatus::PermanentRedirect)
            chooser_->Target()->setText(Q(external->finalUrl));
        QStringList pages;
        for (const ExternalPlace& place : external->places)
            if (pages.size() < 9 && !pages.contains(Q(place.page))) pages << Q(place.page);
        chooser_->ShowInstances(&site_, static_cast<int>(external->places.size()), pages);
        return;
    }
    // The cleaned folder has no trailing separator and is joined to the link directly: folder /s
    // and link /img/a.gif give /s/img/a.gif.
    const QString dir = QDir::cleanPath(Q(site_.GetDirectory()));
    chooser_->SetLink(link_, dir + link_);
    QStringList pages;
    for (const std::string& page : PagesWithLink(site_, link_.toStdString(), 9)) pages << Q(page);
    chooser_->ShowInstances(&site_, item->text(1).toInt(), pages);
}

void GDlgFixAll::SelectLink(const QString& link) {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, kLinkRole).toString() == link) {
            tree_->setCurrentItem(*it);
            return;
        }
}

// Collects, sorted and without duplicates, every page holding any of the old addresses. The old
// addresses are recorded as fixed before the command runs, so the rebuild leaves them out. Nothing
// happens without a runner, without results, or with no moves.
void GDlgFixAll::FixExternal(std::vector<ESiteFixRedirectsCommand::Move> moves) {
    const std::vector<ExternalLink>* links = EExternalResults::Instance().Of(site_.GetDirectory());
    if (!execute_ || !links || moves.empty()) return;
    std::set<std::string> pages;
    for (const ExternalLink& link : *links)
        for (const auto& move : moves)
            if (link.url == move.from)
                for (const ExternalPlace& place : link.places) pages.insert(place.page);
    for (const auto& move : moves) fixedExternal_.insert(move.from);
    execute_(std::make_unique<ESiteFixRedirectsCommand>(
        &site_, std::move(moves), std::vector<std::string>(pages.begin(), pages.end())));
    Rebuild();
}

// Each permanent redirect not yet fixed becomes a move to its final address; with none,
// FixExternal returns at once.
void GDlgFixAll::FixAllMoved() {
    const std::vector<ExternalLink>* links = EExternalResults::Instance().Of(site_.GetDirectory());
    std::vector<ESiteFixRedirectsCommand::Move> moves;
    for (const ExternalLink& link : links ? *links : std::vector<ExternalLink>{})
        if (link.status == ExternalStatus::PermanentRedirect && !fixedExternal_.count(link.url))
            moves.push_back({link.url, link.finalUrl});
    FixExternal(std::move(moves));
}

// An empty target, or one equal to the link (ignoring case for site links), is no change, so the
// user is asked for a new target instead. For a site link, a yes there also starts a search for
// files with the same name. Otherwise external links go through FixExternal, and site links
// through a fix command after which the link is marked fixed.
void GDlgFixAll::FixIt() {
    const QString target = chooser_->Target()->text().trimmed();
    if (link_.isEmpty()) return;
    if (ExternalOf(tree_->currentItem())) {
        if (target.isEmpty() || target == link_) {
            AskForNewTarget(this, link_);
            return;
        }
        FixExternal({{link_.toStdString(), target.toStdString()}});
        return;
    }
    if (target.isEmpty() || EqualsNoCase(target.toStdString(), link_.toStdString())) {
        if (AskForNewTarget(this, link_)) chooser_->SearchSameName(true);
        return;
    }
    if (!execute_) return;
    const std::size_t group = GroupOf(tree_->currentItem());
    execute_(std::make_unique<ESiteFixLinksCommand>(&site_, nullptr, link_.toStdString(),
                                                    target.toStdString(), true));
    // The next link of the group is chosen (else the one before it, else the group).
    QTreeWidgetItem* item = tree_->currentItem();
    QTreeWidgetItem* parent = item->parent();
    const int at = parent->indexOfChild(item);
    QTreeWidgetItem* next = parent->child(at + 1) ? parent->child(at + 1) : parent->child(at - 1);
    const QString following = next ? next->data(0, kLinkRole).toString() : parent->text(0);
    groups_.MarkFixed(group, link_.toStdString());
    Rebuild(next ? following : Q(groups_.Groups()[group].name));
}

// Returns the selected links when all of them lie in one site group, and writes that group's index
// to `group`. The list is empty when any selected row is a header, an external link, or from a
// second group, and also when nothing is selected, in which case `group` stays npos.
std::vector<std::string> GDlgFixAll::SelectedLinks(std::size_t* group) const {
    std::vector<std::string> links;
    *group = std::string::npos;
    for (QTreeWidgetItem* item : tree_->selectedItems()) {
        if (!item->parent()) return {};
        const std::size_t of = GroupOf(item);
        if (of >= groups_.Groups().size()) return {};                // external links are not moved
        if (*group != std::string::npos && of != *group) return {};  // one group at a time
        *group = of;
        links.push_back(item->data(0, kLinkRole).toString().toStdString());
    }
    return links;
}

// False when the target is not a site group (an external header gives npos), when the selection is
// not movable, or when groups_ refuses the move. On success the first moved link is selected.
bool GDlgFixAll::MoveSelectedTo(std::size_t group) {
    std::size_t from = 0;
    const std::vector<std::string> links = SelectedLinks(&from);
    if (group >= groups_.Groups().size() || links.empty() ||
        !groups_.Move(site_, from, links, group))
        return false;
    Rebuild(Q(links.front()));
    return true;
}

// The new group is selected by name and its header opened for editing at once; the new name
// arrives through the itemChanged handler.
void GDlgFixAll::NewGroup() {
    const std::size_t at = groups_.NewGroup();
    Rebuild(Q(groups_.Groups()[at].name));
    RenameGroup();
}

// Headers show a label that can differ from the bare name, so the name is put in with signals
// blocked. Without the blocker, itemChanged would fire and pass the label to groups_.RenameGroup.
void GDlgFixAll::RenameGroup() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item || item->parent() || groups_.Groups()[GroupOf(item)].kind != GLinksTree::Kind::User)
        return;
    {
        // The name alone is edited; the counts come back after.
        const QSignalBlocker quiet(tree_);
        item->setText(0, Q(groups_.Groups()[GroupOf(item)].name));
    }
    tree_->editItem(item, 0);
}

// groups_ decides whether the group may go; the tree is rebuilt only when it did.
void GDlgFixAll::RemoveGroup() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item || item->parent()) return;
    if (groups_.RemoveGroup(GroupOf(item))) Rebuild();
}

// The last file chosen is remembered per site name under LinkReport. The first time, a .txt named
// after the site in the program's temp folder is proposed. The choice is stored before the list is
// written.
void GDlgFixAll::SaveList() {
    SettingsStore& settings = SettingsStore::Instance();
    std::string path = settings.ReadString("LinkReport", site_.GetName(), "");
    if (path.empty()) path = ProgramSubfolder("temp") + site_.GetName() + ".txt";
    const QString chosen = QFileDialog::getSaveFileName(this, "Save list", Q(path),
                                                        "Text Files (*.txt *.htm);;All Files (*)");
    if (chosen.isEmpty()) return;
    settings.WriteString("LinkReport", site_.GetName(), chosen.toStdString());
    groups_.Save(chosen.toStdString());
}

// The groups are saved to the site's links file before the dialog closes.
void GDlgFixAll::reject() {
    groups_.Save(LinksFilePath(site_));
    QDialog::reject();
}

// Right-clicking an external group or its links shows no menu. A link row offers Cut, enabled only
// when the selection can move out of the clicked row's group and that group is neither fixed nor
// filtered. A header or empty space offers a new group, and a user header also offers rename and
// remove. Paste needs a row or header under the pointer.
void GDlgFixAll::ShowTreeMenu(const QPoint& at) {
    QTreeWidgetItem* item = tree_->itemAt(at);
    const std::size_t group = GroupOf(item);
    if (item && group >= groups_.Groups().size()) return;  // the external links' groups
    QMenu menu(this);
    std::size_t from = 0;
    const bool movable = !SelectedLinks(&from).empty() && from == group;
    if (item && item->parent()) {
        QAction* cut = menu.addAction("Cu&t");
        const GLinksTree::Kind kind = groups_.Groups()[group].kind;
        cut->setEnabled(movable && kind != GLinksTree::Kind::Fixed &&
                        kind != GLinksTree::Kind::Filtered);
        // Cut only remembers the links and their source group; nothing moves until Paste.
        connect(cut, &QAction::triggered, this, [this] { cut_ = SelectedLinks(&cutFrom_); });
    } else {
        connect(menu.addAction("Create &New Group"), &QAction::triggered, this,
                &GDlgFixAll::NewGroup);
        if (item && groups_.Groups()[group].kind == GLinksTree::Kind::User) {
            connect(menu.addAction("Re&name Group"), &QAction::triggered, this,
                    &GDlgFixAll::RenameGroup);
            connect(menu.addAction("&Remove Group"), &QAction::triggered, this,
                    &GDlgFixAll::RemoveGroup);
        }
    }
    if (item) {
        QAction* paste = menu.addAction("&Paste");
        paste->setEnabled(!cut_.empty() && groups_.CanMove(cutFrom_, group));
        // The first cut link is read for the rebuild before the list is cleared. The cut list is
        // dropped whether or not the move succeeded.
        connect(paste, &QAction::triggered, this, [this, group] {
            if (groups_.Move(site_, cutFrom_, cut_, group)) Rebuild(Q(cut_.front()));
            cut_.clear();
        });
    }
    menu.addSeparator();
    menu.addAction("Ca&ncel\tEsc");
    menu.exec(tree_->viewport()->mapToGlobal(at));
}

// Drops arrive at the viewport, not the tree, so the filter is installed there. Setting
// IgnoreAction, accepting and returning true keeps the tree's InternalMove from moving or removing
// rows itself. A drop on empty space changes nothing.
bool GDlgFixAll::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_->viewport() && event->type() == QEvent::Drop) {
        // A drop of links on a group (or one of its links) moves them there by the group
        // rules; the tree never moves its rows itself.
        auto* drop = static_cast<QDropEvent*>(event);
        QTreeWidgetItem* onto = tree_->itemAt(drop->position().toPoint());
        if (onto) MoveSelectedTo(GroupOf(onto));
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tw::dialogs
