// SPDX-License-Identifier: Apache-2.0
#include "app/ScreenshotTour.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>

#include "app/MainFrame.h"
#include "core/settings/SettingsStore.h"
#include "dialogs/GDlgEditor.h"
#include "dialogs/GDlgFindTarget.h"
#include "dialogs/GDlgReports.h"
#include "dialogs/GDlgSites.h"
#include "dialogs/GDlgWarn.h"
#include "engine/model/SiteRegistry.h"
#include "engine/services/Browse.h"
#include "ui/components/DefineList.h"

namespace tw::app {
namespace {

// The first site in the registry's order, or null when none is defined; the steps that need a real
// folder do nothing without one.
const EAppSite* FirstSite() {
    const auto& sites = ESiteRegistry::Instance().Sites();
    return sites.empty() ? nullptr : sites.front().get();
}

}  // namespace

// Returns without saving a picture when there is no site, the root has no subfolder, or the tree
// has no item for it. The subfolder used is the first one in QDir's listing.
void PictureDragInProgress(CMainFrame& window, const QString& file) {
    const EAppSite* site = FirstSite();
    if (!site) return;
    const QString root = QString::fromStdString(site->GetDirectory());
    const QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    views::GViewTree* tree = window.Tree();
    // The folder name is appended with no separator, so this relies on the site's directory ending
    // in one, as the directories SiteController builds do.
    QStandardItem* target = folders.isEmpty() ? nullptr : tree->ItemOf(root + folders.front());
    if (!target) return;
    // The parent is expanded and the row scrolled into view so that visualRect gives the row's
    // real place, which is where the drag is pointed.
    tree->expand(target->parent()->index());
    tree->scrollTo(target->index());
    // The dragged data is the site's home page as a local file URL, as a page dragged from a file
    // manager would carry.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(site->GetHomePage()))});
    const QPoint at = tree->visualRect(target->index()).center();
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction | Qt::LinkAction;
    // Enter, then move, both sent synchronously to the viewport; the picture is grabbed after the
    // move so the drop highlight is in it, and the leave event then ends the drag without a drop.
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    window.grab().save(file);
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree->viewport(), &leave);
}

// The steps hold the window by reference, so it must outlive them; each blocks in its dialog's
// exec until closed.
std::vector<std::function<void()>> DialogTour(CMainFrame& window) {
    std::vector<std::function<void()>> steps;
    const auto run = [&window](CommandId id) { return [&window, id] { window.Run(id); }; };
    // The site's dialogs: fixing, the warning before removing orphans, then (warning off)
    // Remove Orphans, the delete warning, the site definitions.
    steps.push_back(run(kFixAllLinks));
    steps.push_back(run(kRemoveOrphans));
    // With the setting off, RemoveOrphans skips its warning and this step pictures the Orphans
    // dialog itself; the tour does not switch the setting back on.
    steps.push_back([&window] {
        SettingsStore::Instance().WriteBool("1WarnFixLinksFirst", false);
        window.Run(kRemoveOrphans);
    });
    for (CommandId id : {kDeleteFiles, kManageSites, kTrackSite}) steps.push_back(run(id));
    steps.push_back([&window] {
        if (const EAppSite* site = FirstSite()) {
            // An example list holding the site's "old" subfolder, so the dialog shows one entry.
            dialogs::GDlgFilterFolders sections(QString::fromStdString(site->GetDirectory()),
                                                {site->GetDirectory() + "old"}, &window);
            sections.exec();
        }
    });
    // Options and the reports.
    for (CommandId id : {kViewOptions, kOverview, kStatistics}) steps.push_back(run(id));
    steps.push_back([&window] { dialogs::SelectTrackedSite(&window, {}, {}); });
    steps.push_back([&window] {
        dialogs::GDlgEditor chooser(true, &window);
        chooser.exec();
    });
    // The remaining warnings, Find Target and Define List.
    steps.push_back([&window] {
        // The tick box's answer is written into a local and thrown away; only the dialog's look
        // matters here.
        bool ticked = false;
        dialogs::WarnBeginTracking(&window, &ticked);
    });
    steps.push_back([&window] {
        bool ticked = false;
        dialogs::ConfirmReloadSite(&window, &ticked);
    });
    steps.push_back([&window] {
        bool ticked = false;
        dialogs::WarnNotTracked(&window, &ticked);
    });
    steps.push_back([&window] {
        bool ticked = false;
        // The sample error is HTML with its angle brackets escaped, so the dialog shows them as
        // text.
        dialogs::ShowLoadErrors(&window,
                                "<p><b>HTML SYNTAX ERRORS:</b></p><p>products/item.html (line 4): "
                                "HTML syntax error, no starting \"&lt;\" near "
                                "\"&lt;body&gt;&lt;p&gt;Length &gt; 4 metres\"</p>",
                                &ticked);
    });
    steps.push_back([&window] {
        if (const EAppSite* site = FirstSite()) {
            dialogs::GDlgFindTarget find(QString::fromStdString(site->GetDirectory()), "*.html", {},
                                         &window);
            // Searched before exec so the results are already listed when the dialog is pictured.
            find.Search();
            find.exec();
        }
    });
    steps.push_back([&window] {
        // The list is filled by splitting kServerDefaultNames at each ';'.
        GUserExtensibleList pages({}, "Server Defaults", false);
        pages.SetFromText(kServerDefaultNames, ';');
        ui::GDefineListDlg editor(pages, &window);
        editor.exec();
    });
    return steps;
}

}  // namespace tw::app
