// SPDX-License-Identifier: Apache-2.0
#pragma once
// The application's only top-level window: the three panes side by side in a splitter, the
// menus of the command table, the web and view toolbars, the status bar with the last
// command's outcome and the drive line, and the command history with Undo and Redo. Its
// layout (size, maximised, pane widths, third pane, titles) is kept in the settings.

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "app/ChangeNotifier.h"
#include "app/CommandTable.h"
#include "app/FileController.h"
#include "app/FolderTrail.h"
#include "app/RelinkBar.h"
#include "app/SiteController.h"
#include "app/SizeCounter.h"
#include "core/settings/SettingsStore.h"
#include "engine/commands/History.h"
#include "engine/maintenance/TakeIn.h"
#include "engine/model/Changes.h"
#include "ui/components/PaneFrame.h"
#include "views/GPathCB.h"
#include "views/GThirdPane.h"
#include "views/GViewComputer.h"
#include "views/GViewFile.h"
#include "views/GViewTree.h"

namespace tw::app {

class CMainFrame : public QMainWindow, public IChangeListener {
    Q_OBJECT
  public:
    CMainFrame();
    ~CMainFrame() override;

    QAction* Action(CommandId id) const { return actions_.value(id); }
    ECommandHistory& History() { return history_; }
    // Runs a command through the history and brings the menus up to date.
    bool ExecuteCommand(std::unique_ptr<ECommand> command);
    void Run(CommandId id);
    // What the window forwards site work and file operations to.
    SiteController& Sites() { return sites_; }
    FileController& FileOps() { return fileOps_; }
    // The panes read the disk again (F5, and after a load).
    void RefreshPanes();
    // After a command, an undo or a redo: the panes show what the engine says it changed.
    void OnChanges(const ChangeBatch& batch) override;
    // Enables every command by the table and the current state; sets the Undo/Redo texts.
    void UpdateCommands();
    CommandState CurrentState() const;

    void ShowRightPane(bool show);
    void ShowTitles(bool on);
    bool RightPaneShown() const { return rightShown_; }
    // "Basic File Manager" (0), "Basic Web Manager" (1), "Expert Web Manager" (2).
    void ApplyPreset(int preset);
    // The bars, titles and third pane as these switches say, and the switches kept.
    void ApplySwitches(const WindowSwitches& switches);
    WindowSwitches CurrentSwitches() const;
    void ShowStatusMessage(const QString& text, bool flash);
    QString StatusMessage() const { return status_->text(); }
    QSplitter* Splitter() const { return splitter_; }
    ui::PaneFrame* Pane(int index) const;
    views::GViewTree* Tree() const { return treeView_; }
    views::GViewFile* Files() const { return fileView_; }
    views::GViewComputer* Drives() const { return computerView_; }
    views::GThirdPane* ThirdPane() const { return thirdPane_; }
    RelinkBar* Relinks() const { return relinkBar_; }

    // Tab and Shift+Tab (F6 and Shift+F6 too) move the focus tree -> file list -> third pane
    // -> tree; false when the key is not for the panes.
    bool FocusNextPane(bool forward);
    // "Quick Start Guide"; at start-up it turns itself off only when asked to.
    void RunQuickStart(bool atStartup);
    // Activation as the window system reports it; public for tests, which have no focus.
    void SetApplicationActive(bool active);
    // The watcher of the tracked sites' folders (its reports, for tests).
    const ChangeNotifier& Notifier() const { return notifier_; }
    // More changed files than this in one burst ask for a reload instead of being taken in.
    void SetTakeInLimit(std::size_t limit) { takeInLimit_ = limit; }

  signals:
    // A reload check ran after changes made while the application was inactive.
    void ReloadChecked();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // A command's icon and what it does, in one row (its menu, text, keys and enabling rule
    // are in CommandTable).
    struct CommandBinding {
        CommandId id;
        const char* icon;  // the icon theme's name; null for none
        QStyle::StandardPixmap fallback;
        std::function<void()> run;  // empty: not carried out here yet, so never enabled
    };
    std::vector<CommandBinding> MakeBindings();
    bool Bound(CommandId id) const;
    // The controllers' way back to the window: its history, status line and panes.
    ControllerHost Host();
    // An in-place rename from either view, through the file controller; the renamed item
    // stays selected.
    void RenameTo(const QString& path, const QString& newName);
    void ChooseThirdPaneView(CommandId id);
    void CutOrCopy(const QStringList& paths, bool copy);
    void NewFolder();
    // Back (or Forward) to the folder before (after) the current one in the trail.
    void StepThroughTrail(bool back);
    void BuildMenus();
    void BuildToolBars();
    void BuildPanes();
    void BuildPaneToolBars();
    // The pane toolbars and status bars as their switches say; the link pane's only while it
    // shows a page.
    void ApplyPaneBars();
    void ShowPageCounts();
    // The menu of a right click on items (their paths) or on the file list's background.
    void ShowContextMenu(const QStringList& paths, const QPoint& at);
    void RestoreLayout();
    void SaveLayout();
    // Changes other programs made to the sites' files: taken in where they are few enough, a
    // reload asked about where not.
    void OnSitesChanged(const QList<void*>& sites);
    // What other programs changed in the sites, taken in before a command of the window runs
    // (the history calls it once it holds the sites' locks); false, with the reason, when a
    // site must be loaded again first.
    bool CatchUpWithDisk(std::string& why);
    // Paths this program changed outside a command (a rollback), taken into the loaded sites;
    // a site that cannot take them in is loaded again.
    void TakeInPaths(const std::vector<std::string>& paths);
    static QString TakenInText(const TakeInOutcome& outcome);
    // The reload question for the sites changed too much to take in; the views follow.
    void AskReload();
    void OnSelectionChanged(QObject* source = nullptr);
    // The current page read again: the link pane's counts and the third pane.
    void RefreshPage();
    // Watched again after sites change; the tree marks tracked folders.
    void WatchSites();
    // Files of the tracked sites moved by other programs since the last look: offered for
    // relinking in the bar above the panes (all sites, or `only`, with the renames `seen` as
    // they happened). Each site's files are remembered anew.
    void LookForMovesOutside(EAppSite* only = nullptr,
                             const std::vector<std::pair<std::string, std::string>>& seen = {});
    // The renames among the changes, as site paths ("/a/b.html").
    static std::vector<std::pair<std::string, std::string>> RenamesIn(
        const EAppSite& site, const std::vector<FolderChange>& changes);
    // "Set Display Options"; what it changed shows at once.
    void ViewOptions();
    QString ContextPage() const;
    void StartCounts();
    void AddCountParts(ui::PaneFrame* pane, SizeCounter& counter, bool& recursive);

    ECommandHistory history_;
    SiteController sites_;
    FileController fileOps_;
    std::vector<CommandBinding> bindings_;
    FolderTrail trail_;      // Back and Forward
    bool stepping_ = false;  // a selection made by Back or Forward is no new visit
    QHash<int, QAction*> actions_;
    QSplitter* splitter_ = nullptr;
    RelinkBar* relinkBar_ = nullptr;  // files of a site moved by other programs
    ui::GFrameTree* tree_ = nullptr;
    views::GViewTree* treeView_ = nullptr;
    views::GViewFile* fileView_ = nullptr;
    views::GViewComputer* computerView_ = nullptr;
    QStackedWidget* fileStack_ = nullptr;  // the file list, or the drives at the computer level
    views::GThirdPane* thirdPane_ = nullptr;
    views::GPathCB* historyBox_ = nullptr;
    ui::GFrameFile* files_ = nullptr;
    ui::GFrameLink* links_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* drive_ = nullptr;
    QTimer flash_;
    int flashStep_ = 0;
    bool rightShown_ = true;
    int leftWidth_ = 200, middleWidth_ = 370, rightWidth_ = 320;
    bool showRightAtStart_ = true, layoutApplied_ = false;
    bool active_ = true;
    ChangeNotifier notifier_;
    std::size_t takeInLimit_ = kTakeInLimit;
    FileStamp journalSeen_;  // the journal when changes were last taken in
    // While one lives, nothing is taken in: the window is at work on the sites (a command, a
    // load, a dialog). What another program changed meanwhile is taken in after; what a
    // command changed (`own`: a command, an undo, a redo) is the program's own and dropped
    // when it ends, the command having kept the sites up to date itself.
    int busy_ = 0;
    struct OwnChanges {
        CMainFrame& frame;
        bool own;
        OwnChanges(CMainFrame& f, bool ownChanges) : frame(f), own(ownChanges) { ++frame.busy_; }
        ~OwnChanges() {
            // The kernel has queued a command's changes by the time its calls return.
            if (own) frame.notifier_.Discard();
            if (--frame.busy_ == 0) frame.notifier_.Resume();
        }
        OwnChanges(const OwnChanges&) = delete;
        OwnChanges& operator=(const OwnChanges&) = delete;
    };
    // The folder pane's and the file pane's counts, and whether each descends into subfolders.
    SizeCounter folderCount_, fileCount_;
    bool folderRecursive_ = false, fileRecursive_ = false;
};

}  // namespace tw::app
