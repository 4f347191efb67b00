// SPDX-License-Identifier: Apache-2.0
#pragma once
// Site work asked for in the window: defining, editing, removing, loading and tracking sites;
// the overview and the statistics report; Fix All, Remove Orphans and the repair of one link.
// Changes go through the host's command runner; the window is told only what to show.

#include <QString>
#include <functional>
#include <memory>

#include "app/ControllerHost.h"

namespace tw {
class EAppSite;
class EHttpChecker;
struct EUrl;
}  // namespace tw

namespace tw::app {

class SiteController {
  public:
    explicit SiteController(ControllerHost host);

    // The site of the current file, else the only site; null when neither.
    EAppSite* CurrentSite() const;
    // Site, Track Web Site: the current file's site edited, else a new site proposed.
    void TrackWebSite();
    // "Define Web Site" for a new site of a folder (or of a file's folder, the file its home
    // page); the site defined and loaded, or null.
    EAppSite* ProposeNewSite(const QString& path);
    // A site for a folder (its home page the folder's default page), defined and loaded
    // without asking.
    EAppSite* TrackSite(const QString& folder);
    // A defined site added, loaded, watched and its home page selected; null when the load
    // failed or was cancelled.
    EAppSite* AddSite(std::unique_ptr<EAppSite> site);
    // "Define Web Site" for a site; the dialog's result (removal and reloading done).
    int EditSite(EAppSite* site);
    // Only the definition goes; no file is touched.
    void RemoveSite(EAppSite* site);
    // Tracking switched on (the site loaded) or off; whether the site is as asked.
    bool SetTracking(EAppSite* site, bool on);
    void ManageSites();
    // Every defined site loaded (asking first when the settings say so).
    void LoadSites();
    // The current site read again from the disk.
    void ReloadCurrent();
    void ShowOverview();
    void GatherStatistics();
    // Every http(s) and mailto: link of a site checked (a progress window with Cancel); the
    // answers go to the links list and Fix All, the counts to the status line.
    void CheckExternalLinks();
    void FixAllLinks();
    void RemoveOrphans();
    // The Replace Link dialog for a link of a page; "Edit Full File..." goes to `edit`.
    void RepairLink(const QString& page, const EUrl& url,
                    const std::function<void(const QString&)>& edit);

    // The site a site command works on: the current one, the only one, or one the user picks
    // ("Select a Tracked Site"); null when there is none or the user cancelled.
    EAppSite* ChooseTrackedSite();
    // A folder asked for, then "Define Web Site" for it; the new site or null.
    EAppSite* DefineNewSite();

    // What asks the network (tests give a fake).
    std::function<std::unique_ptr<EHttpChecker>()> makeChecker;

  private:
    ControllerHost host_;
};

}  // namespace tw::app
