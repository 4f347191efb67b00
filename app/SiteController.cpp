// SPDX-License-Identifier: Apache-2.0
#include "app/SiteController.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

#include "app/Choosers.h"
#include "app/Interrupted.h"
#include "core/platform/FileUtils.h"
#include "core/settings/SettingsStore.h"
#include "core/strings/PathText.h"
#include "dialogs/GDlgFixAll.h"
#include "dialogs/GDlgFixLink.h"
#include "dialogs/GDlgOrphans.h"
#include "dialogs/GDlgReports.h"
#include "dialogs/GDlgSites.h"
#include "dialogs/GDlgWarn.h"
#include "engine/maintenance/ExternalLinks.h"
#include "engine/model/SiteLoader.h"
#include "engine/model/SiteRegistry.h"
#include "engine/report/StatisticsReport.h"
#include "engine/services/Browse.h"
#include "engine/services/UiServices.h"
#include "net/HttpChecker.h"
#include "ui/components/QtText.h"
#include "ui/components/SelectionCoordinator.h"

namespace tw::app {

using ui::Q;
using ui::S;
using ui::SelectionCoordinator;

// By default each call makes a real checker and asks for no failure reason; tests replace
// makeChecker.
SiteController::SiteController(ControllerHost host)
    : makeChecker([] { return net::MakeHttpChecker(nullptr); }), host_(std::move(host)) {}

// The tracked site holding the current file wins; otherwise a site is returned only when exactly
// one is defined. With two sites and a current file outside both, the result is null.
EAppSite* SiteController::CurrentSite() const {
    ESiteRegistry& registry = ESiteRegistry::Instance();
    if (EAppSite* site =
            registry.FindTrackedSite(S(SelectionCoordinator::Instance().CurrentFile())))
        return site;
    const auto& sites = registry.Sites();
    return sites.size() == 1 ? sites.front().get() : nullptr;
}

void SiteController::TrackWebSite() {
    // The site of the current file is edited; elsewhere a site is proposed for the current
    // folder, or for a folder the user picks when there is none.
    const QString current = SelectionCoordinator::Instance().CurrentFile();
    if (EAppSite* site = ESiteRegistry::Instance().FindTrackedSite(S(current))) {
        EditSite(site);
        return;
    }
    // With nothing selected the user is asked for a folder first.
    if (current.isEmpty())
        DefineNewSite();
    else
        ProposeNewSite(current);
}

// A folder becomes the site's directory with its default page as home; a file gives its own folder
// as directory and itself as home. Strip then append means "/w/site" and "/w/site/" both give
// "/w/site" plus one separator.
EAppSite* SiteController::ProposeNewSite(const QString& path) {
    const bool folder = QFileInfo(path).isDir();
    const std::string directory =
        std::string(StripTrailingSep(S(folder ? path : QFileInfo(path).absolutePath()))) + kPathSep;
    const std::string home = folder ? DefaultPage(directory) : S(path);
    auto site = std::make_unique<EAppSite>(std::string(PathName(StripTrailingSep(directory))),
                                           directory, home, "", kServerDefaultNames);
    // The unique_ptr owns the site until AddSite: on Cancel or Manage Sites it is destroyed here
    // and the registry is never touched.
    dialogs::GDlgDefineOneSite dialog(*site, true, host_.parent);
    const int result = dialog.exec();
    // Queued through runLater, so Manage Sites opens after this dialog has closed rather than
    // nested in it.
    if (result == dialogs::GDlgDefineOneSite::kShowManageSites) {
        host_.runLater(kManageSites);
        return nullptr;
    }
    if (result != QDialog::Accepted) return nullptr;
    return AddSite(std::move(site));
}

EAppSite* SiteController::TrackSite(const QString& folder) {
    const std::string directory = std::string(StripTrailingSep(S(folder))) + kPathSep;
    const std::string name(PathName(StripTrailingSep(directory)));
    return AddSite(std::make_unique<EAppSite>(name, directory, DefaultPage(directory), "",
                                              kServerDefaultNames));
}

// The raw pointer is taken before ownership moves to the registry. A site whose load fails stays
// registered and listed, since sitesChanged runs either way; only the return value is null.
EAppSite* SiteController::AddSite(std::unique_ptr<EAppSite> site) {
    EAppSite* added = site.get();
    // An interrupted command may have left this folder half changed: settled before it is read.
    std::vector<std::string> rolledBack;
    SettleInterrupted(host_.parent, rolledBack);
    ESiteRegistry::Instance().AddSite(std::move(site));
    const bool loaded = LoadSite(*added);
    host_.sitesChanged();
    if (!loaded) return nullptr;
    SelectionCoordinator::Instance().SelectFile(Q(added->GetHomePage()));
    host_.status("Tracking " + Q(added->GetName()), false);
    return added;
}

// The result is returned so Manage Sites can react to it. After kRemoveSite the site is gone from
// the registry and the caller must not use the pointer.
int SiteController::EditSite(EAppSite* site) {
    dialogs::GDlgDefineOneSite dialog(*site, false, host_.parent);
    const int result = dialog.exec();
    if (result == dialogs::GDlgDefineOneSite::kRemoveSite) {
        RemoveSite(site);
    } else if (result == dialogs::GDlgDefineOneSite::kShowManageSites) {
        host_.runLater(kManageSites);
    } else if (result == QDialog::Accepted) {
        ESiteRegistry::Instance().SaveAllSites();
        // The site is read again only when the dialog says a loading setting changed; other edits
        // are just saved.
        if (dialog.LoadingChanged()) {
            LoadSite(*site);
            host_.sitesChanged();
        }
        host_.refresh();
    }
    return result;
}

void SiteController::RemoveSite(EAppSite* site) {
    ESiteRegistry::Instance().RemoveSite(site);
    host_.sitesChanged();
    host_.refresh();
}

bool SiteController::SetTracking(EAppSite* site, bool on) {
    const bool ok = site->SetTracking(on);
    host_.sitesChanged();
    host_.refresh();
    // True only when the call succeeded and the site's state now matches what was asked.
    return ok && site->IsTracking() == on;
}

// Manage Sites gets this controller's own methods as its actions, so its buttons take the same
// paths as the menu commands; it opens on the site of the current folder, which may be null.
void SiteController::ManageSites() {
    dialogs::GDlgDefineSites::Actions actions;
    actions.propose = [this] { return DefineNewSite(); };
    actions.edit = [this](EAppSite* site) { return EditSite(site); };
    actions.remove = [this](EAppSite* site) { RemoveSite(site); };
    actions.track = [this](EAppSite* site, bool on) { return SetTracking(site, on); };
    dialogs::GDlgDefineSites dialog(actions,
                                    ESiteRegistry::Instance().FindTrackedSite(
                                        S(SelectionCoordinator::Instance().CurrentFolder())),
                                    host_.parent);
    dialog.exec();
}

void SiteController::LoadSites() {
    ESiteRegistry::Instance().ReloadAllSites();
    host_.sitesChanged();
}

void SiteController::ReloadCurrent() {
    if (EAppSite* site = CurrentSite()) {
        LoadSite(*site);
        host_.sitesChanged();
    }
}

void SiteController::ShowOverview() {
    EAppSite* site = ChooseTrackedSite();
    if (!site) return;
    dialogs::GDlgWebOverview dialog(*site, host_.parent);
    dialog.exec();
}

void SiteController::GatherStatistics() {
    dialogs::GDlgWebStats dialog(
        SelectionCoordinator::Instance().CurrentFolder(), [this] { return DefineNewSite(); },
        host_.parent);
    // The dialog may define a new site through DefineNewSite; nothing happens unless a site was
    // chosen and accepted.
    if (dialog.exec() != QDialog::Accepted || !dialog.ChosenSite()) return;
    EAppSite* site = dialog.ChosenSite();
    if (!site->IsTracking() && !site->SetTracking(true)) return;
    const QString path = dialog.ReportPath()->text();
    // The report is opened in the desktop's viewer only when GenerateReport succeeded.
    if (GenerateReport(*site, S(path))) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Gathering can be cancelled and then nothing is checked. When makeChecker gives no checker,
// MakeHttpChecker is called again only to get the reason text for the status line.
void SiteController::CheckExternalLinks() {
    EAppSite* site = ChooseTrackedSite();
    if (!site || !site->Root()) return;
    std::unique_ptr<GUIProgress> progress =
        EUiServices::Instance().CreateProgress(ProgressKind::Dialog);
    std::vector<ExternalLink> links;
    if (!GatherExternalLinks(site->Root(), links, progress.get())) {
        host_.status("The check of external links was cancelled", true);
        return;
    }
    ExternalCheckSettings settings;
    // The site's accepted codes replace the defaults only when it lists any.
    if (!site->acceptCodes.empty()) settings.accept = site->acceptCodes;
    std::unique_ptr<EHttpChecker> checker = makeChecker();
    if (!checker) {
        std::string why;
        net::MakeHttpChecker(&why);
        host_.status(Q(why), true);
        return;
    }
    const bool finished = tw::CheckExternalLinks(links, *checker, settings, progress.get());
    // The progress window is closed before the summary goes to the status line.
    progress.reset();
    const std::string summary = ExternalSummary(links, !finished);
    // Computed before the links are moved into EExternalResults below; after that move the vector
    // must not be read.
    const bool failed = std::any_of(links.begin(), links.end(), [](const ExternalLink& link) {
        return InfoOf(link.status).fails;
    });
    EExternalResults::Instance().Keep(site->GetDirectory(), std::move(links));
    QString text = Q(site->GetName()) + ": " + Q(summary);
    // The summary's lines are joined with "; " so it fits the one-line status bar: "3 ok\n1
    // failed" shows as "<site>: 3 ok; 1 failed".
    text.replace('\n', "; ");
    host_.status(text, failed || !finished);
    host_.refresh();
}

void SiteController::FixAllLinks() {
    EAppSite* site = ChooseTrackedSite();
    if (!site) return;
    dialogs::GDlgFixAll dialog(*site, host_.run, host_.parent);
    dialog.exec();
    // Refreshed after the dialog because its changes went through host_.run while it was open.
    host_.refresh();
}

void SiteController::RemoveOrphans() {
    EAppSite* site = ChooseTrackedSite();
    if (!site) return;
    // Fixing links first may bring orphans back into the site.
    if (SettingsStore::Instance().ReadBool("1WarnFixLinksFirst") && !site->brokenLinks.empty()) {
        const int answer = dialogs::ConfirmRemoveOrphansNow(host_.parent);
        // Choosing the other answer queues Fix All and ends this command; only OK goes on to the
        // Orphans dialog.
        if (answer == dialogs::kWarnOther) host_.runLater(kFixAllLinks);
        if (answer != dialogs::kWarnOk) return;
    }
    dialogs::GDlgOrphans dialog(*site, host_.run, host_.parent);
    dialog.exec();
}

void SiteController::RepairLink(const QString& page, const EUrl& url,
                                const std::function<void(const QString&)>& edit) {
    // The focused widget is remembered and given focus back after the modal dialog, which moves
    // focus away.
    QWidget* focus = QApplication::focusWidget();
    dialogs::GDlgFixLink dialog(page, url, host_.run, host_.parent);
    // The connection's context is the dialog, so edit requests reach `edit` only while the dialog
    // exists.
    QObject::connect(&dialog, &dialogs::GDlgFixLink::EditRequested, &dialog, edit);
    dialog.exec();
    if (focus) focus->setFocus();
}

EAppSite* SiteController::ChooseTrackedSite() {
    // The current site is used only when it is tracking; otherwise the user picks one, and a
    // picked site that is not tracking is switched on, null when that fails.
    if (EAppSite* site = CurrentSite(); site && site->IsTracking()) return site;
    EAppSite* site =
        dialogs::SelectTrackedSite(host_.parent, SelectionCoordinator::Instance().CurrentFolder(),
                                   [this] { return DefineNewSite(); });
    if (site && !site->IsTracking() && !site->SetTracking(true)) return nullptr;
    return site;
}

EAppSite* SiteController::DefineNewSite() {
    const QString folder =
        BrowseFolderFrom(host_.parent, SelectionCoordinator::Instance().CurrentFolder());
    // An empty folder from the browser, meaning the user cancelled, ends with null.
    return folder.isEmpty() ? nullptr : ProposeNewSite(folder);
}

}  // namespace tw::app
