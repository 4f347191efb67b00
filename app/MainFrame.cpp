// SPDX-License-Identifier: Apache-2.0
#include "app/MainFrame.h"

#include <algorithm>
#include <map>

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "app/Choosers.h"
#include "app/DropRules.h"
#include "app/HelpViewer.h"
#include "app/Interrupted.h"
#include "app/QuickStart.h"
#include "core/platform/Drives.h"
#include "core/platform/FileUtils.h"
#include "core/platform/ProgramFolders.h"
#include "core/platform/SizeText.h"
#include "core/settings/SettingsStore.h"
#include "core/strings/PathText.h"
#include "core/strings/Strings.h"
#include "dialogs/GDlgOptions.h"
#include "engine/commands/CommandJournal.h"
#include "engine/commands/SiteLock.h"
#include "engine/html/UrlText.h"
#include "engine/maintenance/RedirectingCommand.h"
#include "engine/model/SiteLoader.h"
#include "engine/model/SiteRegistry.h"
#include "engine/services/UiServices.h"
#include "ui/components/Clipboard.h"
#include "ui/components/QtText.h"
#include "ui/components/SelectionCoordinator.h"

namespace tw::app {

using ui::ClipboardPaths;
using ui::OfferPaths;
using ui::Q;
using ui::S;
using ui::SelectionCoordinator;

namespace {

// The smallest width ShowRightPane and RestoreLayout give a pane; e.g. a stored RightWidth of 30
// opens at 50.
constexpr int kMinPane = 50;

// The part of a menu text before its key ("&Undo move\tCtrl+Z" -> "&Undo move").
QString TextPart(std::string_view text) {
    // With no tab, find returns npos and substr keeps the whole text.
    return Q(text.substr(0, text.find('\t')));
}

// The key after the tab comes first, so setShortcuts makes it the primary one, shown in the menu;
// moreKeys add further keys for the same action.
QList<QKeySequence> KeysOf(const MenuCommand& command) {
    QList<QKeySequence> keys;
    const std::size_t tab = command.text.find('\t');
    if (tab != std::string_view::npos) keys << QKeySequence(Q(command.text.substr(tab + 1)));
    for (std::string_view key : command.moreKeys) keys << QKeySequence(Q(key));
    return keys;
}

// The theme icon by its freedesktop name, or the style's standard pixmap where the theme has none.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

bool IsHtmlOrImage(const QString& path) {
    // The suffix is lowercased, so "Index.HTML" counts as a page.
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == "htm" || ext == "html" || IsImageFile(S(path));
}

}  // namespace

// Both controllers get a host whose callbacks call back into this window, running commands through
// ExecuteCommand.
CMainFrame::CMainFrame() : sites_(Host()), fileOps_(Host()) {
    setWindowTitle("Tidewright");
    setMinimumSize(400, 300);
    // Bindings come first: BuildMenus takes icons from them, and UpdateCommands enables only bound
    // commands.
    bindings_ = MakeBindings();
    BuildMenus();
    BuildToolBars();
    // The panes come after the menus and toolbars because they take the pane actions from
    // actions_.
    BuildPanes();
    status_ = new QLabel(this);
    drive_ = new QLabel(this);
    statusBar()->addWidget(status_, 1);
    statusBar()->addPermanentWidget(drive_);
    // Each tick is 500 ms, and two ticks end the flash.
    flash_.setInterval(500);
    connect(&flash_, &QTimer::timeout, this, [this] {
        // Active-caption colours, then the menu colours, then active-caption again to stay.
        ++flashStep_;
        status_->setBackgroundRole(flashStep_ == 1 ? QPalette::Window : QPalette::Highlight);
        status_->setForegroundRole(flashStep_ == 1 ? QPalette::WindowText
                                                   : QPalette::HighlightedText);
        if (flashStep_ >= 2) flash_.stop();
    });
    connect(&SelectionCoordinator::Instance(), &SelectionCoordinator::Changed, this,
            &CMainFrame::OnSelectionChanged);
    connect(&notifier_, &ChangeNotifier::Changed, this, &CMainFrame::OnSitesChanged);
    // The command history is given CatchUpWithDisk, which answers false with a reason when the
    // sites cannot be worked on yet.
    history_.SetCatchUp([this](std::string& why) { return CatchUpWithDisk(why); });
    // The journal's stamp is taken now, so OnSitesChanged can tell whether a command-line command
    // wrote to it since.
    journalSeen_ = StampOf(ECommandJournal().Path());
    // Activation is tracked so that a reload question waits for the user's return to this program.
    connect(qApp, &QApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) { SetApplicationActive(s == Qt::ApplicationActive); });
    // RestoreLayout sets the check marks of actions that BuildMenus made, so it must come after.
    RestoreLayout();
    UpdateCommands();
    // OnChanges uses the views built above, so the subscription is taken last.
    EChanges::Instance().Subscribe(this);
}

CMainFrame::~CMainFrame() {
    // Done first, so no change batch reaches the views while the window is being torn down.
    EChanges::Instance().Unsubscribe(this);
    notifier_.RemoveAll();
    folderCount_.Stop();
    fileCount_.Stop();
}

// ---- building ----

void CMainFrame::BuildMenus() {
    // One menu for each distinct menu name, made when a command first names it, so the menus
    // follow the order of first mention.
    QHash<QString, QMenu*> menus;
    for (const MenuCommand& command : MenuCommands()) {
        const QString name = Q(command.menu);
        QMenu*& menu = menus[name];
        if (!menu) {
            menu = menuBar()->addMenu(name);
            // Enabled states are worked out again just before any menu opens.
            connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
        }
        if (command.id == kSeparator) {
            menu->addSeparator();
            continue;
        }
        auto* action = menu->addAction(TextPart(command.text));
        action->setShortcuts(KeysOf(command));
        // WindowShortcut makes the keys work in whichever pane of this window has the focus.
        action->setShortcutContext(Qt::WindowShortcut);
        // Only these two are checkable. Their bindings read isChecked, which the click has already
        // toggled.
        action->setCheckable(command.id == kShowTitles || command.id == kShowRight);
        const CommandId id = command.id;
        // The id is copied into each lambda, so each action runs its own command.
        connect(action, &QAction::triggered, this, [this, id] { Run(id); });
        actions_.insert(id, action);
    }
    // The pane toolbars' own commands, which no menu lists.
    const std::pair<CommandId, const char*> toolbarOnly[] = {{kViewDetails, "View details"},
                                                             {kViewLinks, "View links"}};
    // The group is exclusive, so checking one page view unchecks the other.
    auto* pageViews = new QActionGroup(this);
    for (const auto& [id, text] : toolbarOnly) {
        auto* action = new QAction(text, this);
        const CommandId command = id;
        connect(action, &QAction::triggered, this, [this, command] { Run(command); });
        actions_.insert(id, action);
        action->setCheckable(true);
        pageViews->addAction(action);
    }
    // The check starts from the stored preference, which ChooseThirdPaneView writes back.
    actions_
        .value(SettingsStore::Instance().ReadBool("0PreferLinkView") ? kViewLinks : kViewDetails)
        ->setChecked(true);
    // An icon is set only where a row gives a theme name; rows with a null name stay text only.
    for (const CommandBinding& binding : bindings_)
        if (QAction* action = actions_.value(binding.id); action && binding.icon)
            action->setIcon(ThemeIcon(binding.icon, binding.fallback));
}

void CMainFrame::BuildToolBars() {
    QToolBar* web = addToolBar("Web");
    // findChild in RestoreLayout and ApplySwitches finds these bars by these names.
    web->setObjectName("WebToolbar");
    for (CommandId id : {kManageSites, kTrackSite, kSeparator, kFixAllLinks, kRemoveOrphans,
                         kOverview, kStatistics}) {
        if (id == kSeparator)
            web->addSeparator();
        else
            web->addAction(actions_.value(id));
    }
    QToolBar* view = addToolBar("View");
    view->setObjectName("ViewToolbar");
    view->addAction(actions_.value(kViewOptions));
    // "Window configurations": a click toggles the third pane, its arrow offers the presets.
    auto* presets = new QMenu(this);
    presets->addAction(actions_.value(kShowRight));
    presets->addAction(actions_.value(kShowTitles));
    presets->addSeparator();
    const char* names[] = {"Basic &File Manager", "&Basic Web Manager", "Expert &Web Manager"};
    // i is captured by value, so each preset item applies its own index 0, 1 or 2.
    for (int i = 0; i < 3; ++i)
        connect(presets->addAction(names[i]), &QAction::triggered, this,
                [this, i] { ApplyPreset(i); });
    auto* configurations =
        new QAction(ThemeIcon("view-split-left-right", QStyle::SP_FileDialogContentsView),
                    "Window configurations", this);
    configurations->setMenu(presets);
    connect(configurations, &QAction::triggered, this, [this] { Run(kWindowConfigurations); });
    actions_.insert(kWindowConfigurations, configurations);
    view->addAction(configurations);
    // A split button: its main part triggers the toggle, its arrow opens the preset menu.
    if (auto* button = qobject_cast<QToolButton*>(view->widgetForAction(configurations)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    view->addSeparator();
    view->addAction(actions_.value(kContextHelp));
}

void CMainFrame::BuildPanes() {
    // The splitter's order (tree, file list, third pane) gives the indices 0, 1 and 2 that Pane,
    // the sizes and the stretch factors use.
    splitter_ = new QSplitter(Qt::Horizontal, this);
    tree_ = new ui::GFrameTree(splitter_);
    files_ = new ui::GFrameFile(splitter_);
    links_ = new ui::GFrameLink(splitter_);
    treeView_ = new views::GViewTree;
    tree_->SetView(treeView_);
    fileStack_ = new QStackedWidget;
    fileView_ = new views::GViewFile(fileStack_);
    computerView_ = new views::GViewComputer(fileStack_);
    fileStack_->addWidget(fileView_);
    fileStack_->addWidget(computerView_);
    // The focus proxy starts on the list and follows the visible page in OnSelectionChanged.
    fileStack_->setFocusProxy(fileView_);
    files_->SetView(fileStack_);
    // Renames from both views go through RenameTo, which checks the name and reopens the editor
    // when it is refused.
    connect(fileView_, &views::GViewFile::RenameRequested, this, &CMainFrame::RenameTo);
    connect(treeView_, &views::GViewTree::RenameRequested, this, &CMainFrame::RenameTo);
    connect(fileView_, &views::GViewFile::ContextMenuRequested, this,
            [this](const QStringList& paths, const QPoint& at) { ShowContextMenu(paths, at); });
    connect(treeView_, &views::GViewTree::ContextMenuRequested, this,
            [this](const QString& path, const QPoint& at) {
                if (!path.isEmpty()) ShowContextMenu({path}, at);
            });
    // The drive list has its own small menu; Refresh reads the drives again.
    connect(computerView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* refresh = menu.addAction("&Refresh");
        menu.addAction("Ca&ncel\tEsc");
        if (menu.exec(computerView_->viewport()->mapToGlobal(at)) == refresh) computerView_->Fill();
    });
    computerView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fileView_, &views::GViewFile::UpOneLevelRequested, this, [this] { Run(kUpOneLevel); });
    connect(treeView_, &views::GViewTree::UpOneLevelRequested, this, [this] { Run(kUpOneLevel); });
    connect(treeView_, &views::GViewTree::DeleteRequested, this, [this] { Run(kDeleteFiles); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        // Another cut or copy, here or elsewhere, ends the faded look of the last cut.
        QStringList paths;
        bool copy = true;
        // Marks go only when the clipboard no longer holds a cut of files. A new cut keeps them,
        // because CutOrCopy marks the new items.
        if (!ClipboardPaths(paths, copy) || copy) {
            fileView_->ClearCutMarks();
            treeView_->ClearCutMarks();
        }
    });
    // Drops and opens from every view go through fileOps_, so the same commands and checks apply.
    const auto drop = [this](const QStringList& paths, const QString& folder,
                             Qt::KeyboardModifiers keys) { fileOps_.Drop(paths, folder, keys); };
    const auto open = [this](const QString& path) { fileOps_.Open({path}); };
    // While a drag goes on, the cursor shows what a drop would do here.
    const auto preview = [](const QStringList& paths, const QString& folder,
                            Qt::KeyboardModifiers keys) {
        // The same rules as Drop, but Ask is not resolved, so the cursor shows the menu's default.
        const DropEffect effect = DecideDropEffect(paths, keys, folder);
        // A shortcut is shown even where DropRefusal would object, as Drop checks refusals only
        // for moves and copies.
        if (effect == DropEffect::Link) return Qt::LinkAction;
        // E.g. dragging a file over its own folder gives refusal 268 and a no-drop cursor.
        if (effect == DropEffect::None || DropRefusal(paths, folder)) return Qt::IgnoreAction;
        // Asked for in a menu at the drop, whose first choice is a move.
        return effect == DropEffect::Copy ? Qt::CopyAction : Qt::MoveAction;
    };
    // The same rule is set on both views, so the tree and the list preview drops alike.
    fileView_->dropActionFor = preview;
    treeView_->dropActionFor = preview;
    connect(fileView_, &views::GViewFile::DropRequested, this, drop);
    connect(treeView_, &views::GViewTree::DropRequested, this, drop);
    connect(fileView_, &views::GViewFile::OpenRequested, this, open);
    const views::PaneActions paneActions{actions_.value(kTrackSite), actions_.value(kViewDetails),
                                         actions_.value(kViewLinks)};
    thirdPane_ = new views::GThirdPane(paneActions);
    links_->SetView(thirdPane_);
    connect(thirdPane_, &views::GThirdPane::KindChanged, this, &CMainFrame::ApplyPaneBars);
    connect(thirdPane_, &views::GThirdPane::OpenRequested, this, open);
    connect(thirdPane_, &views::GThirdPane::FileChosen, this,
            [](const QString& path) { SelectionCoordinator::Instance().SelectFile(path); });
    connect(thirdPane_, &views::GThirdPane::RepairRequested, this,
            [this](const QString& page, int urlIndex) {
                const std::vector<EUrl>& urls = thirdPane_->Links()->List()->Urls();
                // The index is checked against the list as it is now, which may differ from when
                // the request was made.
                if (urlIndex < 0 || static_cast<std::size_t>(urlIndex) >= urls.size()) return;
                // Repairing may open the page in the chosen editor through EditFile.
                sites_.RepairLink(page, urls[static_cast<std::size_t>(urlIndex)],
                                  [this](const QString& path) { fileOps_.EditFile(path); });
            });
    // An application-wide filter sees Tab presses before any widget does; see eventFilter.
    qApp->installEventFilter(this);
    auto* next = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(next, &QShortcut::activated, this, [this] { FocusNextPane(true); });
    auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
    connect(previous, &QShortcut::activated, this, [this] { FocusNextPane(false); });
    // The folder and file panes share the same count setup; each passes its own counter and
    // subfolder flag.
    AddCountParts(tree_, folderCount_, folderRecursive_);
    AddCountParts(files_, fileCount_, fileRecursive_);
    links_->SetParts(4);
    // Only the third pane can be collapsed by dragging the splitter.
    for (int i = 0; i < 3; ++i) splitter_->setCollapsible(i, i == 2);
    BuildPaneToolBars();
    // The bar that offers to mend links broken by moves made elsewhere, above the panes.
    auto* centre = new QWidget(this);
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    relinkBar_ = new RelinkBar(centre);
    column->addWidget(relinkBar_);
    column->addWidget(splitter_, 1);
    connect(relinkBar_, &RelinkBar::UpdateRequested, this,
            [this](EAppSite* site, const RelinkPlan& plan) {
                // The plan may name a site removed since it was offered, so the pointer is looked
                // up in the registry first.
                const auto& sites = ESiteRegistry::Instance().Sites();
                if (std::none_of(sites.begin(), sites.end(),
                                 [site](const auto& each) { return each.get() == site; }))
                    return;  // removed meanwhile
                // The status message only on success; the panes are refreshed either way.
                if (ExecuteCommand(std::make_unique<ESiteRelinkCommand>(site, plan.moves)))
                    ShowStatusMessage(QString("Updated %1 %2 to the moved files' new places")
                                          .arg(plan.links)
                                          .arg(plan.links == 1 ? "link" : "links"),
                                      false);
                RefreshPanes();
            });
    setCentralWidget(centre);
}

void CMainFrame::BuildPaneToolBars() {
    // The folder pane: the folder history box, stretched to the pane's width.
    historyBox_ = new views::GPathCB;
    historyBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tree_->ToolBar()->addWidget(historyBox_);
    connect(historyBox_, &views::GPathCB::FolderChosen, this, [this](const QString& path) {
        // A folder chosen from the list or typed; a typed file is selected in its folder.
        SelectionCoordinator& selection = SelectionCoordinator::Instance();
        const QFileInfo info(path);
        if (info.isDir())
            selection.SelectDir(path);
        else if (info.exists())
            selection.SelectFile(path);
        else
            ShowStatusMessage("There is no folder or file " + path, true);
    });
    // The same QAction objects as the menus, so enabled states and shortcuts are shared.
    for (CommandId id :
         {kBack, kForward, kUpOneLevel, kOpenFiles, kEditFiles, kPrintFile, kSeparator, kNewFolder,
          kNewShortcut, kSeparator, kDeleteFiles, kRenameFile}) {
        if (id == kSeparator)
            files_->ToolBar()->addSeparator();
        else
            files_->ToolBar()->addAction(actions_.value(id));
    }
    QToolBar* linkBar = links_->ToolBar();
    linkBar->addAction(actions_.value(kViewDetails));
    linkBar->addAction(actions_.value(kViewLinks));
    linkBar->addSeparator();
    linkBar->addActions(thirdPane_->FilterActions());
    // Pane(i) runs over the tree, the file list and the third pane.
    for (int i = 0; i < 3; ++i) Pane(i)->ToolBar()->setIconSize(QSize(16, 16));
}

void CMainFrame::ApplyPaneBars() {
    // Indices as used here and in RestoreLayout: 0 the main status bar, 1 to 3 the panes' status
    // bars, 4 and 5 the Web and View bars, 6 to 8 the panes' toolbars.
    const WindowSwitches switches = SettingsStore::Instance().ReadWindowSwitches();
    for (int i = 0; i < 3; ++i) {
        // The link pane's bars speak of a page: elsewhere they would only take room.
        const bool applies = i != 2 || thirdPane_->ShowsPage();
        // E.g. the file pane (i = 1) uses bars[2] and bars[7].
        Pane(i)->StatusBar()->setVisible(applies && switches.bars[1 + static_cast<std::size_t>(i)]);
        Pane(i)->ToolBar()->setVisible(applies && switches.bars[6 + static_cast<std::size_t>(i)]);
    }
}

void CMainFrame::ShowPageCounts() {
    const ESiteRegistry& registry = ESiteRegistry::Instance();
    links_->Part(1)->setText(QString("%1 links").arg(registry.pageUrlCount));
    links_->Part(2)->setText(registry.pageBrokenCount < 0
                                 ? QString("?? bad")
                                 : QString("%1 bad").arg(registry.pageBrokenCount));
    links_->Part(3)->setText(QString("%1 external").arg(registry.pageExternalCount));
}

void CMainFrame::AddCountParts(ui::PaneFrame* pane, SizeCounter& counter, bool& recursive) {
    // A two-state button that counts subfolders too, then "%d items" and the size in KB.
    auto* subfolders = new QToolButton(pane->StatusBar());
    subfolders->setText("NO SUB");
    subfolders->setCheckable(true);
    subfolders->setAutoRaise(true);
    subfolders->setToolTip("Count the files in subfolders too");
    pane->StatusBar()->addWidget(subfolders);
    pane->SetParts(2);
    // recursive refers to a member of this window, so the reference stays valid as long as the
    // connection. A toggle restarts both counts, not only this pane's.
    connect(subfolders, &QToolButton::toggled, this, [this, subfolders, &recursive](bool on) {
        subfolders->setText(on ? "SUB" : "NO SUB");
        recursive = on;
        StartCounts();
    });
    // The pane is the connection's context, so the connection ends with the pane. The third value
    // is ignored.
    connect(&counter, &SizeCounter::Counted, pane, [pane](qint64 files, qint64 bytes, bool) {
        pane->Part(0)->setText(files == 1 ? QString("1 item") : QString("%1 items").arg(files));
        pane->Part(1)->setText(Q(SizeText(static_cast<std::uint64_t>(bytes), 1)));
    });
}

void CMainFrame::StartCounts() {
    const SelectionCoordinator& selection = SelectionCoordinator::Instance();
    const QString folder = selection.CurrentFolder();
    // At the computer level there is no folder, and an empty list is counted.
    folderCount_.Start(folder.isEmpty() ? QStringList() : QStringList{folder}, folderRecursive_);
    // A folder chosen as such leaves the file pane's count empty until files are selected.
    fileCount_.Start(selection.FolderOnly() ? QStringList() : selection.Selection(),
                     fileRecursive_);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a bare Tab counts, so Ctrl+Tab and the like pass through. Shift+Tab arrives as
        // Backtab, whatever its modifiers.
        const bool tab = key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier;
        const bool backtab = key->key() == Qt::Key_Backtab;
        // The key is consumed only when the focus moved between panes; otherwise it gets Qt's own
        // handling.
        if ((tab || backtab) && FocusNextPane(tab)) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::FocusNextPane(bool forward) {
    QWidget* focus = QApplication::focusWidget();
    int current = -1;
    // Finds which pane holds the focus. Focus outside all three, e.g. in a dialog, returns false.
    for (int i = 0; i < 3 && focus; ++i)
        if (Pane(i)->isAncestorOf(focus) || Pane(i) == focus) current = i;
    if (current < 0) return false;
    // The third pane's own controls would take Tab among themselves; today its list is its
    // one control (its first and its last), so the focus leaves from it.
    int target = (current + (forward ? 1 : 2)) % 3;
    // A hidden third pane is skipped: forward from 1 lands on 0, backward from 0 lands on 1.
    if (target == 2 && !rightShown_) target = forward ? 0 : 1;
    Pane(target)->View()->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Arriving in the tree selects its folder again.
    if (target == 0)
        SelectionCoordinator::Instance().SelectDir(
            SelectionCoordinator::Instance().CurrentFolder());
    return true;
}

ui::PaneFrame* CMainFrame::Pane(int index) const {
    // Any index other than 0 or 1 gives the third pane.
    return index == 0   ? static_cast<ui::PaneFrame*>(tree_)
           : index == 1 ? static_cast<ui::PaneFrame*>(files_)
                        : static_cast<ui::PaneFrame*>(links_);
}

// ---- layout and its persistence ----

void CMainFrame::RestoreLayout() {
    SettingsStore& settings = SettingsStore::Instance();
    // Stored as left, top, right and bottom edges, as SaveLayout writes them.
    const Rect rect = settings.ReadRect("AppRect");
    // Never larger than the screen it opens on (a small screen, or a large scale factor).
    const QRect room = screen() ? screen()->availableGeometry() : QRect(0, 0, 1100, 700);
    // The position is kept and the size clipped; e.g. a stored width of 1600 on a 1280-wide screen
    // opens 1280 wide.
    if (!rect.IsEmpty())
        setGeometry(QRect(rect.left, rect.top, std::min(rect.Width(), room.width()),
                          std::min(rect.Height(), room.height())));
    else
        resize(std::min(1100, room.width()), std::min(700, room.height()));
    const WindowSwitches switches = settings.ReadWindowSwitches();
    statusBar()->setVisible(switches.bars[0]);
    findChild<QToolBar*>("WebToolbar")->setVisible(switches.bars[4]);
    findChild<QToolBar*>("ViewToolbar")->setVisible(switches.bars[5]);
    ApplyPaneBars();
    // The widths are kept in members until showEvent applies them.
    middleWidth_ = settings.ReadNonNegativeInt("370MidWidth");
    // A stored width below 50 still opens the pane 50 wide; none stored gives it room to read.
    const bool rightStored = !settings.ReadString(SettingsStore::kSection, "RightWidth").empty();
    rightWidth_ = rightStored ? std::max(settings.ReadNonNegativeInt("RightWidth"), kMinPane) : 320;
    leftWidth_ = settings.ReadNonNegativeInt("200LeftWidth");
    ShowTitles(switches.showTitles);
    // Only the check mark is set here; showEvent shows or hides the pane.
    showRightAtStart_ = switches.showRight;
    actions_.value(kShowRight)->setChecked(showRightAtStart_);
    // The outer panes keep their widths when the window is resized; the file list takes the rest.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Widths are applied at the first show only.
    if (layoutApplied_) return;
    // The widths apply once the window has its size: before, the splitter would scale them.
    layoutApplied_ = true;
    splitter_->setSizes({leftWidth_, middleWidth_, rightWidth_});
    // Set first because the splitter has just been given all three widths, and
    // ShowRightPane(false) acts only when rightShown_ is true.
    rightShown_ = true;
    if (!showRightAtStart_) ShowRightPane(false);
}

void CMainFrame::SaveLayout() {
    SettingsStore& settings = SettingsStore::Instance();
    settings.WriteBool("1ShowTitles", actions_.value(kShowTitles)->isChecked());
    // normalGeometry is the size the window has when not maximized; where it is not valid, the
    // current geometry is saved.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    // QRect's right and bottom are inclusive, so 1 is added; e.g. left 0 and width 800 give
    // right() 799, stored as 800.
    settings.WriteRect("AppRect",
                       {normal.left(), normal.top(), normal.right() + 1, normal.bottom() + 1});
    settings.WriteBool("1Maximized", isMaximized());
    const QList<int> sizes = splitter_->sizes();
    settings.WriteInt("200LeftWidth", sizes.value(0));
    // While the third pane is hidden, the widths it had are the ones to keep.
    settings.WriteInt("370MidWidth", rightShown_ ? sizes.value(1) : middleWidth_);
    settings.WriteInt("RightWidth", rightShown_ ? sizes.value(2) : rightWidth_);
    settings.WriteBool("1ShowRight", rightShown_);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    SaveLayout();
    fileView_->SaveLayout();
    history_.Clear();
    event->accept();
}

void CMainFrame::ShowRightPane(bool show) {
    QList<int> sizes = splitter_->sizes();
    if (show && !rightShown_) {
        // E.g. a middle of 600 with a right of 320 becomes 280 and 320. A middle of 300 would fall
        // below, so it is held at 50.
        const int right = std::max(rightWidth_, kMinPane);
        sizes[1] = std::max(sizes[1] - right, kMinPane);
        sizes[2] = right;
        // The pane is shown before the sizes are set, so the splitter gives it the width.
        links_->show();
        splitter_->setSizes(sizes);
    } else if (!show && rightShown_) {
        // The middle pane takes the third pane's width, and gives it back when it returns.
        middleWidth_ = sizes[1];
        rightWidth_ = sizes[2];
        sizes[1] += sizes[2];
        sizes[2] = 0;
        splitter_->setSizes(sizes);
        // The pane is hidden after the middle pane has taken its width.
        links_->hide();
    }
    // The flag and the check mark are set even when nothing changed, keeping the two in step.
    rightShown_ = show;
    actions_.value(kShowRight)->setChecked(show);
}

void CMainFrame::ShowTitles(bool on) {
    for (int i = 0; i < 3; ++i) Pane(i)->ShowTitle(on);
    actions_.value(kShowTitles)->setChecked(on);
}

void CMainFrame::ApplyPreset(int preset) {
    // The index is 0, 1 or 2 from the presets menu; it is not range-checked here.
    ApplySwitches(WindowPresets()[static_cast<std::size_t>(preset)].switches);
}

WindowSwitches CMainFrame::CurrentSwitches() const {
    // The stored switches, with the two the window holds itself taken from it as they are now.
    WindowSwitches switches = SettingsStore::Instance().ReadWindowSwitches();
    switches.showTitles = actions_.value(kShowTitles)->isChecked();
    switches.showRight = rightShown_;
    return switches;
}

void CMainFrame::ApplySwitches(const WindowSwitches& switches) {
    // Updates are off, so the bars and panes change in one repaint.
    setUpdatesEnabled(false);
    // Written first, because ApplyPaneBars reads the switches back from the settings.
    SettingsStore::Instance().WriteWindowSwitches(switches);
    statusBar()->setVisible(switches.bars[0]);
    findChild<QToolBar*>("WebToolbar")->setVisible(switches.bars[4]);
    findChild<QToolBar*>("ViewToolbar")->setVisible(switches.bars[5]);
    ApplyPaneBars();
    ShowTitles(switches.showTitles);
    ShowRightPane(switches.showRight);
    setUpdatesEnabled(true);
}

// ---- status ----

void CMainFrame::ShowStatusMessage(const QString& text, bool flash) {
    status_->setText(text);
    // The background is painted only while flashing; a plain message has none.
    status_->setAutoFillBackground(flash);
    // A running flash is stopped and restarted from step 0, so each new message flashes its whole
    // cycle.
    flash_.stop();
    flashStep_ = 0;
    status_->setBackgroundRole(flash ? QPalette::Highlight : QPalette::Window);
    status_->setForegroundRole(flash ? QPalette::HighlightedText : QPalette::WindowText);
    if (flash) flash_.start();
}

// ---- commands ----

CommandState CMainFrame::CurrentState() const {
    const SelectionCoordinator& selection = SelectionCoordinator::Instance();
    CommandState state;
    const std::string folder = S(selection.CurrentFolder());
    const std::string file = S(selection.CurrentFile());
    state.hasFolder = !folder.empty();
    // "/" is the only folder taken as a drive root.
    state.folderIsDriveRoot = folder == "/";
    state.hasFile = !file.empty();
    // single needs a current file as well as exactly one selected path.
    state.single = state.hasFile && selection.Selection().size() == 1;
    state.fileIsDriveRoot = file == "/";
    // One selected path that is not a folder, or one page or picture, is enough to set each flag.
    for (const QString& path : selection.Selection()) {
        if (!QFileInfo(path).isDir()) state.anyNonFolder = true;
        if (IsHtmlOrImage(path)) state.anyEditable = true;
    }
    QStringList clipboard;
    bool copy = true;
    state.clipboardHasFiles = ClipboardPaths(clipboard, copy);
    state.canUndo = history_.CanUndo();
    state.canRedo = history_.CanRedo();
    state.canGoBack = trail_.CanGoBack();
    state.canGoForward = trail_.CanGoForward();
    // Whether the current file lies in a tracked site; the other selected paths are not looked at.
    state.inSite = state.hasFile && ESiteRegistry::Instance().FindTrackedSite(file);
    return state;
}

void CMainFrame::UpdateCommands() {
    const CommandState state = CurrentState();
    for (auto it = actions_.begin(); it != actions_.end(); ++it) {
        const auto id = static_cast<CommandId>(it.key());
        // An action is enabled only when it has a handler and the rules allow it; unbound ones are
        // always disabled.
        it.value()->setEnabled(Bound(id) && CommandEnabled(id, state));
    }
    // Undo and Redo take their text from the history, without the key part, which is set as a
    // shortcut instead.
    actions_.value(kUndo)->setText(TextPart(history_.UndoMenuText()));
    actions_.value(kRedo)->setText(TextPart(history_.RedoMenuText()));
    drive_->setText(Q(DriveStatusText(S(SelectionCoordinator::Instance().CurrentFolder()))));
}

bool CMainFrame::ExecuteCommand(std::unique_ptr<ECommand> command) {
    // Pages of a published site that move leave redirects behind, when the options say so.
    RedirectFormat redirects{};
    // Wrapped only when the setting names a redirect format.
    if (command && RedirectFormatNamed(SettingsStore::Instance().ReadString(SettingsStore::kSection,
                                                                            "RedirectsOnMove", ""),
                                       redirects))
        command = ERedirectingCommand::Around(std::move(command), redirects);
    // The panes follow through OnChanges, which the command's changes reach as it ends.
    bool ok = false;
    {
        // The OwnChanges scope ends before the site records below are taken.
        OwnChanges own(*this, true);
        ok = history_.ExecuteCommand(std::move(command));
    }
    // What the sites' files are now, so that a move made elsewhere after this can be told.
    for (const auto& site : ESiteRegistry::Instance().Sites())
        if (site->IsTracking()) RememberSiteFiles(*site);
    UpdateCommands();
    return ok;
}

ControllerHost CMainFrame::Host() {
    ControllerHost host;
    host.run = [this](std::unique_ptr<ECommand> command) {
        return ExecuteCommand(std::move(command));
    };
    host.status = [this](const QString& text, bool flash) { ShowStatusMessage(text, flash); };
    host.refresh = [this] { RefreshPanes(); };
    host.sitesChanged = [this] { WatchSites(); };
    // Run is posted on a zero-time timer, so it starts after the current call has returned.
    host.runLater = [this](CommandId id) { QTimer::singleShot(0, this, [this, id] { Run(id); }); };
    host.parent = this;
    return host;
}

void CMainFrame::OnChanges(const ChangeBatch& batch) {
    // Both views apply the batch, then the page counts, the third pane and the commands are
    // refreshed.
    treeView_->Apply(batch);
    fileView_->Apply(batch);
    RefreshPage();
    UpdateCommands();
}

void CMainFrame::RenameTo(const QString& path, const QString& newName) {
    // Read before the rename, as it decides below whether the new name is selected as a folder or
    // as a file.
    const bool fromTree = treeView_->hasFocus();
    // On refusal nothing is selected. The rename command is posted, not run at once, so it starts
    // after the closing editor has finished.
    if (!fileOps_.RenameTo(path, newName)) {
        // The editor opens again; the reason is in the status bar.
        QTimer::singleShot(0, this, [this] { Run(kRenameFile); });
        return;
    }
    // The same path FileController::RenameTo built for the command.
    const QString target = QFileInfo(path).absolutePath() + "/" + newName;
    // A folder renamed in the tree stays the current folder under its new name.
    if (fromTree)
        SelectionCoordinator::Instance().SelectDir(target);
    else
        SelectionCoordinator::Instance().SelectFile(target);
}

void CMainFrame::RefreshPanes() {
    // What a command changed on disk shows: the folders read again, the list refilled, the
    // page in the third pane read again.
    const SelectionCoordinator& selection = SelectionCoordinator::Instance();
    treeView_->RefreshFolder(selection.CurrentFolder());
    treeView_->RefreshIcons();  // the counts of broken links up to the site's folder
    // The selection is saved before ShowFolder refills the list, then restored.
    const QStringList selected = fileView_->SelectedPaths();
    fileView_->ShowFolder(selection.CurrentFolder());
    fileView_->SelectPaths(selected);
    RefreshPage();
    UpdateCommands();
}

void CMainFrame::RefreshPage() {
    // Page info is read again for the current file; ShowPageCounts and the third pane read from
    // it.
    ESiteRegistry::Instance().LoadPageInfo(S(SelectionCoordinator::Instance().CurrentFile()));
    ShowPageCounts();
    thirdPane_->RefreshView();
}

// ---- commands ----

std::vector<CMainFrame::CommandBinding> CMainFrame::MakeBindings() {
    // Each command's icon (the theme's name, the style's stand-in) and what it does: one row
    // each. A command without a row, or with no handler, stays disabled.
    const auto selected = [] { return SelectionCoordinator::Instance().Selection(); };
    // selected and folder are lambdas, so each command reads the selection when it runs, not when
    // the bindings are built.
    const auto folder = [] { return SelectionCoordinator::Instance().CurrentFolder(); };
    // Each help row gets its own closure; the page is a string literal, so the pointer stays
    // valid.
    const auto help = [this](const char* page) {
        return [this, page] { ShowHelpTopic(this, page); };
    };
    // A reference to the singleton, captured by reference in the up-one-level row.
    SelectionCoordinator& selection = SelectionCoordinator::Instance();
    return {
        {kExit, "application-exit", QStyle::SP_DialogCloseButton, [this] { close(); }},
        {kUndo, "edit-undo", QStyle::SP_ArrowBack,
         [this] {
             // Undo and Redo run inside the same OwnChanges scope as ExecuteCommand uses.
             OwnChanges own(*this, true);
             history_.Undo();
         }},
        {kRedo, "edit-redo", QStyle::SP_ArrowForward,
         [this] {
             OwnChanges own(*this, true);
             history_.Redo();
         }},
        // Checkable items: their state has changed already.
        {kShowTitles,
         nullptr,
         {},
         [this] { ShowTitles(actions_.value(kShowTitles)->isChecked()); }},
        {kShowRight,
         nullptr,
         {},
         [this] { ShowRightPane(actions_.value(kShowRight)->isChecked()); }},
        {kWindowConfigurations, nullptr, {}, [this] { ShowRightPane(!rightShown_); }},
        {kRefresh, "view-refresh", QStyle::SP_BrowserReload, [this] { RefreshPanes(); }},
        {kViewDetails, "document-properties", QStyle::SP_FileDialogInfoView,
         [this] { ChooseThirdPaneView(kViewDetails); }},
        {kViewLinks, "view-list-details", QStyle::SP_FileDialogDetailedView,
         [this] { ChooseThirdPaneView(kViewLinks); }},
        {kUpOneLevel, "go-up", QStyle::SP_FileDialogToParent,
         [&selection] { selection.SelectDir(QFileInfo(selection.CurrentFile()).absolutePath()); }},
        {kBack, "go-previous", QStyle::SP_ArrowBack, [this] { StepThroughTrail(true); }},
        {kForward, "go-next", QStyle::SP_ArrowForward, [this] { StepThroughTrail(false); }},
        {kLocation, nullptr, {}, [this] { historyBox_->EditLocation(); }},
        {kTrackSite, "list-add", QStyle::SP_FileDialogNewFolder, [this] { sites_.TrackWebSite(); }},
        {kManageSites, "folder", QStyle::SP_DirIcon, [this] { sites_.ManageSites(); }},
        {kViewOptions, "preferences-system", QStyle::SP_FileDialogListView,
         [this] { ViewOptions(); }},
        {kReloadSite, nullptr, {}, [this] { sites_.ReloadCurrent(); }},
        {kOverview, "dialog-information", QStyle::SP_MessageBoxInformation,
         [this] { sites_.ShowOverview(); }},
        {kCheckExternal, "network-workgroup", QStyle::SP_DriveNetIcon,
         [this] { sites_.CheckExternalLinks(); }},
        {kFixAllLinks, "tools-check-spelling", QStyle::SP_DialogApplyButton,
         [this] { sites_.FixAllLinks(); }},
        {kRemoveOrphans, "edit-clear", QStyle::SP_DialogDiscardButton,
         [this] { sites_.RemoveOrphans(); }},
        {kStatistics, "x-office-spreadsheet", QStyle::SP_FileDialogDetailedView,
         [this] { sites_.GatherStatistics(); }},
        {kOpenFiles, "document-open", QStyle::SP_DialogOpenButton,
         [this, selected] { fileOps_.Open(selected()); }},
        {kEditFiles, "document-edit", QStyle::SP_FileIcon,
         [this, selected] { fileOps_.Edit(selected()); }},
        {kPrintFile, "document-print", QStyle::SP_FileIcon, {}},
        {kNewShortcut, "insert-link", QStyle::SP_FileLinkIcon, {}},
        {kDeleteFiles, "edit-delete", QStyle::SP_TrashIcon,
         [this, selected] { fileOps_.Delete(selected()); }},
        {kDuplicateFiles, nullptr, {}, [this, selected] { fileOps_.Duplicate(selected()); }},
        {kSelectAll, nullptr, {}, [this] { fileView_->SelectAll(); }},
        {kInvertSelection, nullptr, {}, [this] { fileView_->InvertSelection(); }},
        {kRenameFile, "edit-rename", QStyle::SP_FileLinkIcon,
         [this] {
             // The pane the user works in renames: the tree its folder, the list its row.
             if (treeView_->hasFocus())
                 treeView_->BeginRename();
             else
                 fileView_->BeginRename();
         }},
        {kCut, nullptr, {}, [this, selected] { CutOrCopy(selected(), false); }},
        {kCopy, nullptr, {}, [this, selected] { CutOrCopy(selected(), true); }},
        {kPaste, nullptr, {}, [this, folder] { fileOps_.Paste(folder()); }},
        {kPasteShortcut, nullptr, {}, [this, folder] { fileOps_.PasteShortcut(folder()); }},
        {kNewFolder, "folder-new", QStyle::SP_FileDialogNewFolder, [this] { NewFolder(); }},
        {kHelpTopics, "help-contents", QStyle::SP_DialogHelpButton, help("main.htm")},
        {kTutorial, nullptr, {}, help("tutorial.htm")},
        {kLegend, nullptr, {}, help("legend.htm")},
        {kShortcuts, nullptr, {}, help("shortcuts.htm")},
        {kVersionFaq, nullptr, {}, help("version.htm")},
        {kContextHelp, "help-contextual", QStyle::SP_TitleBarContextHelpButton,
         [this] { ShowHelpTopic(this, ContextPage()); }},
        {kQuickStart, nullptr, {}, [this] { RunQuickStart(false); }},
        {kAbout, "help-about", QStyle::SP_MessageBoxInformation,
         [this] {
             // " Version " and TW_VERSION are joined as adjacent string literals, so TW_VERSION
             // must be a string literal.
             QMessageBox::about(this, "About Tidewright",
                                Q(std::string(LoadString(142)) + " Version " TW_VERSION) +
                                    "\n\nA file manager that understands web sites.");
         }},
    };
}

bool CMainFrame::Bound(CommandId id) const {
    // A row with an empty handler counts as unbound; e.g. kPrintFile and kNewShortcut stay
    // disabled.
    return std::any_of(bindings_.begin(), bindings_.end(), [id](const CommandBinding& binding) {
        return binding.id == id && binding.run;
    });
}

void CMainFrame::ChooseThirdPaneView(CommandId id) {
    // Stored, so the next start checks the same view in BuildMenus.
    SettingsStore::Instance().WriteBool("0PreferLinkView", id == kViewLinks);
    actions_.value(id)->setChecked(true);
    thirdPane_->RefreshView();
}

void CMainFrame::CutOrCopy(const QStringList& paths, bool copy) {
    // A copy clears the faded marks in both views; a cut marks exactly the items cut.
    OfferPaths(paths, copy);
    // Cut items look faded until they are pasted or the clipboard takes something else.
    fileView_->MarkCut(copy ? QStringList() : paths);
    treeView_->MarkCut(copy ? QStringList() : paths);
}

void CMainFrame::NewFolder() {
    // Made in the current folder, then named in place.
    const QString path = fileOps_.NewFolder(SelectionCoordinator::Instance().CurrentFolder());
    if (path.isEmpty()) return;
    // The new folder is selected, then made current, so BeginRename edits that row.
    fileView_->SelectPaths({path});
    fileView_->setCurrentIndex(fileView_->selectionModel()->selectedRows().value(0));
    fileView_->BeginRename();
}

void CMainFrame::Run(CommandId id) {
    {
        // The handler runs inside an OwnChanges scope, which ends before the commands are updated.
        OwnChanges busy(*this, false);
        for (const CommandBinding& binding : bindings_)
            if (binding.id == id && binding.run) binding.run();
    }
    UpdateCommands();
}

QString CMainFrame::ContextPage() const {
    // The pane under the mouse: left of the file list the tree, right of it the third pane.
    const QPoint at = files_->mapFromGlobal(QCursor::pos());
    if (at.x() < 0) return "tree.htm";
    if (at.x() >= files_->width() && rightShown_) return "details.htm";
    return "file.htm";
}

void CMainFrame::RunQuickStart(bool atStartup) {
    const CommandId asked = ShowQuickStart(this, atStartup);
    // Its buttons close it first, then their command runs.
    if (asked != kSeparator) QTimer::singleShot(0, this, [this, asked] { Run(asked); });
}

void CMainFrame::ViewOptions() {
    // The list's layout as it stands is what the File View page starts from.
    fileView_->SaveLayout();
    // Through these callbacks the dialog reads and applies the window switches while it is open.
    dialogs::GDlgOptions::Host host;
    host.currentSwitches = [this] { return CurrentSwitches(); };
    host.applySwitches = [this](const WindowSwitches& switches) { ApplySwitches(switches); };
    dialogs::GDlgOptions dialog(host, this);
    // Cancel leaves the list, the link list and the third pane as they were.
    if (dialog.exec() != QDialog::Accepted) return;
    // After OK the list takes the saved layout, shows its folder again, and the link list is
    // refilled.
    fileView_->LoadLayout();
    fileView_->ShowFolder(fileView_->Folder());
    thirdPane_->Links()->List()->Fill(true);
    thirdPane_->RefreshView();
}

void CMainFrame::WatchSites() {
    treeView_->RefreshIcons();  // tracked folders are marked
    // All watches are removed and one installed for each tracking site, so sites no longer tracked
    // stop being watched.
    notifier_.RemoveAll();
    for (const auto& site : ESiteRegistry::Instance().Sites())
        if (site->IsTracking())
            notifier_.Install(Q(StripTrailingSep(site->GetDirectory())), site.get());
    // Moves made while a site was not watched are looked for at once.
    LookForMovesOutside();
}

void CMainFrame::LookForMovesOutside(EAppSite* only,
                                     const std::vector<std::pair<std::string, std::string>>& seen) {
    for (const auto& site : ESiteRegistry::Instance().Sites()) {
        // A null only means every tracking site.
        if (!site->IsTracking() || (only && site.get() != only)) continue;
        // The site's files now are compared with the last record; seen gives renames already known
        // from the change list.
        RelinkPlan plan = PlanRelink(*site, FindMovesOutside(*site, ReadSiteFiles(*site), seen));
        // The record is renewed even when no plan results, so the same moves are not offered
        // again.
        RememberSiteFiles(*site);
        if (!plan.moves.empty()) relinkBar_->Offer(site.get(), std::move(plan));
    }
}

void CMainFrame::ShowContextMenu(const QStringList& paths, const QPoint& at) {
    // Updated first, so add() below sees current enabled states.
    UpdateCommands();
    QMenu menu(this);
    const auto add = [&](CommandId id) {
        QAction* action = actions_.value(id);
        // Disabled or missing commands are left out, not greyed.
        if (action && action->isEnabled()) menu.addAction(action);
    };
    if (paths.isEmpty()) {
        // The list's background: the folder shown.
        QAction* refresh = menu.addAction("&Refresh Folder");
        connect(refresh, &QAction::triggered, this, [this] { Run(kRefresh); });
        QAction* newFolder = menu.addAction("Create &New Folder");
        connect(newFolder, &QAction::triggered, this, [this] { Run(kNewFolder); });
        QAction* paste = menu.addAction("&Paste Files");
        connect(paste, &QAction::triggered, this, [this] { Run(kPaste); });
        QAction* shortcut = menu.addAction("Paste &Shortcut to File");
        connect(shortcut, &QAction::triggered, this, [this] { Run(kPasteShortcut); });
        // Refresh and New Folder are always enabled; the paste items follow their actions' state.
        paste->setEnabled(actions_.value(kPaste)->isEnabled());
        shortcut->setEnabled(actions_.value(kPasteShortcut)->isEnabled());
    } else {
        const bool folder = paths.size() == 1 && QFileInfo(paths.front()).isDir();
        add(kOpenFiles);
        if (std::any_of(paths.begin(), paths.end(), IsHtmlOrImage)) add(kEditFiles);
        // The first item added becomes the default: Open when it is enabled.
        menu.setDefaultAction(menu.actions().value(0));
        menu.addSeparator();
        add(kCut);
        add(kCopy);
        // Offered only for one folder, and only while there is something to paste.
        if (folder && actions_.value(kPaste)->isEnabled()) {
            // Into the folder clicked, which need not be the one shown.
            const QString into = paths.front();
            connect(menu.addAction("&Paste"), &QAction::triggered, this,
                    [this, into] { fileOps_.Paste(into + "/"); });
        }
        menu.addSeparator();
        add(kNewShortcut);
        add(kDuplicateFiles);
        add(kDeleteFiles);
        add(kRenameFile);
        if (folder) {
            menu.addSeparator();
            add(kTrackSite);
        }
        add(kAttributes);
    }
    menu.addSeparator();
    menu.addAction("Ca&ncel\tEsc");
    menu.exec(at);
}

// ---- selection, activation, changes on disk ----

void CMainFrame::OnSelectionChanged(QObject* source) {
    const SelectionCoordinator& selection = SelectionCoordinator::Instance();
    // The tree is not reselected when it caused the change itself.
    if (source != treeView_) treeView_->SelectFolder(selection.CurrentFolder());
    // At the computer level the file pane lists the drives.
    const bool computer = selection.CurrentFolder().isEmpty();
    // The drives are read only on entering the computer view, not on every change while it is
    // shown.
    if (computer && fileStack_->currentWidget() != computerView_) computerView_->Fill();
    fileStack_->setCurrentWidget(computer ? static_cast<QWidget*>(computerView_) : fileView_);
    // The focus proxy follows the visible page, so moving between panes focuses what is shown.
    fileStack_->setFocusProxy(fileStack_->currentWidget());
    if (source != fileView_ && !computer) {
        // The folder is matched with or without a trailing "/", e.g. "/s" and "/s/", so the same
        // folder is not loaded again.
        if (fileView_->Folder() + "/" != selection.CurrentFolder() &&
            fileView_->Folder() != selection.CurrentFolder())
            fileView_->ShowFolder(selection.CurrentFolder());
        fileView_->SelectPaths(selection.FolderOnly() ? QStringList() : selection.Selection());
    }
    ShowPageCounts();
    StartCounts();
    historyBox_->Remember(selection.CurrentFolder());
    // Back and Forward set stepping_, so their own moves do not add to the trail.
    if (!stepping_) trail_.Visit(selection.CurrentFolder().toStdString());
    thirdPane_->Update(selection.CurrentFile(), selection.Selection(), selection.IsFolder());
    UpdateCommands();
}

void CMainFrame::StepThroughTrail(bool back) {
    // Folders removed since are passed over.
    for (;;) {
        // An empty name means nothing lies further that way.
        const std::string folder = back ? trail_.Back() : trail_.Forward();
        if (folder.empty()) break;
        // A folder removed since is forgotten, and the loop steps again in the same direction.
        if (!QFileInfo(Q(folder)).isDir()) {
            trail_.Forget(folder);
            continue;
        }
        // Set only around SelectDir, so the selection change it causes is not recorded as a visit.
        stepping_ = true;
        SelectionCoordinator::Instance().SelectDir(Q(folder));
        stepping_ = false;
        break;
    }
    UpdateCommands();
}

void CMainFrame::OnSitesChanged(const QList<void*>& sites) {
    // Not while the window is at work on the sites: taken in when it is done (Resume).
    if (busy_ > 0) return;
    ESiteRegistry& registry = ESiteRegistry::Instance();
    const auto& known = registry.Sites();
    QStringList said;
    // A command of the command line says in the journal what it changed: however many pages
    // that is, it is taken in, not loaded again.
    const FileStamp journal = StampOf(ECommandJournal().Path());
    // Any change in the journal's stamp or presence counts as recorded work, which lifts the limit
    // on how much is taken in.
    const bool recorded = !journal.SameAs(journalSeen_) || journal.exists != journalSeen_.exists;
    journalSeen_ = journal;
    const std::size_t limit = recorded ? SIZE_MAX : takeInLimit_;
    for (void* each : sites) {
        const auto it = std::find_if(known.begin(), known.end(),
                                     [each](const auto& site) { return site.get() == each; });
        // The signal may name a site removed or untracked since, so each pointer is looked up in
        // the registry.
        if (it == known.end() || !(*it)->IsTracking()) continue;  // removed or untracked since
        EAppSite& site = **it;
        // Another program's command still at work on the site (it holds the site's lock):
        // its half-done state is not taken in, but all of it once it has ended.
        std::vector<EFileLock> lock;
        // LockWait{} asks for the lock with default waiting. When it fails, the site is passed
        // over and the notifier resumed half a second later.
        if (!LockSites({site.GetDirectory()}, LockWait{}, lock)) {
            QTimer::singleShot(500, this, [this] { notifier_.Resume(); });
            continue;
        }
        bool overflowed = false;
        const std::vector<FolderChange> changes = notifier_.TakeChanges(each, &overflowed);
        TakeInOutcome outcome;
        // After an overflow, no partial list is taken in.
        if (!overflowed) outcome = TakeInChanges(site, changes, limit);
        if (!outcome.taken) {
            // Too much at once: the site is loaded again, once the user says so.
            registry.SetChanged(true);
            registry.AddChangedSite(&site);
            continue;
        }
        if (outcome.Empty()) continue;
        // Files that went may have gone elsewhere: the links to them can follow. The record of
        // the site's files is kept up with what came and went.
        if (!outcome.removed.empty() || !outcome.added.empty())
            LookForMovesOutside(&site, RenamesIn(site, changes));
        said << TakenInText(outcome);
    }
    if (!said.isEmpty()) {
        ShowStatusMessage("Changes made outside Tidewright taken in: " + said.join("; "), false);
        RefreshPanes();
    }
    // Asked only while this program is active; otherwise SetApplicationActive asks on the user's
    // return.
    if (active_ && registry.IsChanged()) AskReload();
}

bool CMainFrame::CatchUpWithDisk(std::string& why) {
    ESiteRegistry& registry = ESiteRegistry::Instance();
    // Half-done work of an interrupted command first: rolled back (and taken in) or kept.
    std::vector<std::string> rolledBack;
    // Interrupted work is settled before anything else. Leaving it unanswered blocks the command
    // with the reason given.
    if (!SettleInterrupted(this, rolledBack)) {
        why =
            "An interrupted command left its work half done, and it was neither rolled back "
            "nor kept.";
        return false;
    }
    // Paths a rollback changed are taken into their sites first.
    TakeInPaths(rolledBack);
    for (const auto& site : registry.Sites()) {
        if (!site->IsTracking()) continue;
        // Changes waiting for their burst to end are the disk's too.
        bool overflowed = false;
        // Changes still held back for a burst are taken out now, so none are missed.
        const std::vector<FolderChange> changes = notifier_.TakeChanges(site.get(), &overflowed);
        // Only a loaded site is checked. An overflow, or changes too many to take in, makes it
        // stale.
        if (site->GetLoadState() == LoadState::Loaded && (overflowed || !changes.empty()) &&
            (overflowed || !TakeInChanges(*site, changes, takeInLimit_).taken)) {
            registry.SetChanged(true);
            registry.AddChangedSite(site.get());
            site->SetLoadState(LoadState::Stale);
        }
        // Stale now or from before: the command is stopped with a reason naming the site.
        if (site->GetLoadState() == LoadState::Stale) {
            why = "The site \"" + site->GetName() +
                  "\" was changed on the disk by another program more than Tidewright has "
                  "taken in, so its pages would be rewritten from an old reading of them. "
                  "Reload it first (Site, Reload Currently Tracked Site).";
            return false;
        }
    }
    return true;
}

void CMainFrame::TakeInPaths(const std::vector<std::string>& paths) {
    std::map<EAppSite*, std::vector<FolderChange>> bySite;
    for (const std::string& path : paths)
        if (EAppSite* site = ESiteRegistry::Instance().FindTrackedSite(path))
            bySite[site].push_back({FolderChange::Written, path, {}, false});
    for (auto& [site, changes] : bySite) {
        // Sites not loaded are skipped.
        if (site->GetLoadState() != LoadState::Loaded) continue;
        // The limit equals the number of changes, so none is refused for their number. A failure
        // loads the site anew.
        if (!TakeInChanges(*site, changes, changes.size()).taken) LoadSite(*site);
    }
    if (!paths.empty()) RefreshPanes();
}

std::vector<std::pair<std::string, std::string>> CMainFrame::RenamesIn(
    const EAppSite& site, const std::vector<FolderChange>& changes) {
    std::vector<std::pair<std::string, std::string>> renames;
    for (const FolderChange& change : changes)
        if (change.kind == FolderChange::Moved && site.Contains(change.path) &&
            site.Contains(change.to))
            renames.emplace_back(SiteRelativePathOf(change.path, site.GetDirectory()),
                                 SiteRelativePathOf(change.to, site.GetDirectory()));
    return renames;
}

QString CMainFrame::TakenInText(const TakeInOutcome& outcome) {
    const auto count = [](std::size_t n, const char* one, const char* many) {
        // E.g. one page read and three items added give "1 page read again, 3 items added".
        return QString("%1 %2").arg(n).arg(n == 1 ? one : many);
    };
    QStringList parts;
    if (!outcome.pagesRead.empty())
        parts << count(outcome.pagesRead.size(), "page", "pages") + " read again";
    if (!outcome.added.empty()) parts << count(outcome.added.size(), "item", "items") + " added";
    if (!outcome.removed.empty())
        parts << count(outcome.removed.size(), "item", "items") + " removed";
    return parts.join(", ");
}

void CMainFrame::AskReload() {
    // The window is restored first, so the question is not hidden.
    if (isMinimized()) showNormal();
    ESiteRegistry::Instance().CheckReload();
    // The watches are rebuilt, as the reload may have changed the tracked sites.
    WatchSites();
    emit ReloadChecked();
    // The panes and counts are brought up to date with the reloaded sites.
    OnSelectionChanged();
}

void CMainFrame::SetApplicationActive(bool active) {
    // Repeated reports of the same state are ignored.
    if (active == active_) return;
    active_ = active;
    // Changes too large to take in wait for the user's return to ask about a reload.
    if (active && ESiteRegistry::Instance().IsChanged()) AskReload();
}

}  // namespace tw::app
