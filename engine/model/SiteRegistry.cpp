// SPDX-License-Identifier: Apache-2.0
#include "engine/model/SiteRegistry.h"

#include <algorithm>
#include <utility>

#include "core/platform/FileUtils.h"
#include "core/settings/SettingsStore.h"
#include "core/strings/PathText.h"
#include "core/strings/Strings.h"
#include "engine/html/TagReader.h"
#include "engine/model/Changes.h"
#include "engine/model/SiteLoader.h"
#include "engine/services/UiServices.h"

namespace tw {

namespace {

// Message numbers handed to LoadMessage, with the page's file name, when LoadPageInfo's parse
// reports syntax errors or an unreadable file.
constexpr int kSyntaxErrorsIn = 514, kUnreadable = 515;

}  // namespace

// A function-local static, built on the first call, so every caller shares the one registry.
ESiteRegistry& ESiteRegistry::Instance() {
    static ESiteRegistry registry;
    return registry;
}

// Sites are read until one fails to load or loads with an empty name; that one is discarded and
// ends the list. The id counter starts at 1 for the reads and is then set one past the count, so
// three sites read leave it at 4.
void ESiteRegistry::LoadAllSites() {
    sites_.clear();
    changedSites_.clear();
    ESite::SetNextId(1);
    for (;;) {
        auto site = std::make_unique<EAppSite>();
        if (!site->Load() || site->GetName().empty()) break;
        sites_.push_back(std::move(site));
    }
    ESite::SetNextId(static_cast<int>(sites_.size()) + 1);
}

// List position becomes section number: removing the second of three sites saves the remaining two
// as 1 and 2, and the empty record goes to 3, where the old third section was.
void ESiteRegistry::SaveAllSites() {
    int id = 1;
    for (auto& site : sites_) site->SaveAs(id++);
    // The section a removed site left behind: an empty record deletes its values.
    EAppSite empty;
    empty.SaveAs(id);
}

// Null is ignored; a site added here is written to the profile at once, together with every other
// listed site.
void ESiteRegistry::AddSite(std::unique_ptr<EAppSite> site) {
    if (!site) return;
    sites_.push_back(std::move(site));
    SaveAllSites();
}

// The registry owns the site; the pointer returned stays valid until the site is removed or the
// list is cleared or reloaded.
EAppSite* ESiteRegistry::AdoptSite(std::unique_ptr<EAppSite> site) {
    if (!site) return nullptr;
    sites_.push_back(std::move(site));
    return sites_.back().get();
}

// Sites are matched by pointer, and an unknown pointer changes nothing. The directory is copied
// before the erase destroys the site, and the site leaves changedSites_ first so that set keeps no
// pointer to a destroyed site.
void ESiteRegistry::RemoveSite(EAppSite* site) {
    auto it =
        std::find_if(sites_.begin(), sites_.end(), [&](const auto& s) { return s.get() == site; });
    if (it == sites_.end()) return;
    std::string directory = site->GetDirectory();
    changedSites_.erase(site);
    sites_.erase(it);
    SaveAllSites();
    EChanges::Instance().FolderChanged(directory);
}

void ESiteRegistry::ReloadAllSites() {
    if (sites_.empty()) return;
    SettingsStore& settings = SettingsStore::Instance();
    // Ticking "don't ask" turns the setting off for later calls; any answer but Ok leaves every
    // site as it was.
    if (settings.ReadBool("1WarnBeginTracking")) {
        bool dontAsk = false;
        Answer answer = EUiServices::Instance().WarnBeginTracking(&dontAsk);
        settings.WriteBool("1WarnBeginTracking", !dontAsk);
        if (answer != Answer::Ok) return;
    }
    // Loads in list order; after the first failure the sites further down are not loaded.
    for (auto& site : sites_)
        if (!LoadSite(*site)) break;
}

// The first site in list order that is tracked and contains the path; a site that is not tracked
// is skipped even when it contains the path.
EAppSite* ESiteRegistry::FindTrackedSite(std::string_view path) const {
    for (const auto& site : sites_)
        if (site->IsTracking() && site->Contains(path)) return site.get();
    return nullptr;
}

bool ESiteRegistry::IsTrackedPath(std::string_view path) const {
    EAppSite* site = FindTrackedSite(path);
    return site && site->IsPathTracked(path);
}

bool ESiteRegistry::IsOrphanPath(std::string_view path) const {
    // The site is looked up from the parent folder, after a trailing separator is stripped:
    // "/s/docs/" gives "/s/docs", whose folder is "/s". Only a whole site reports orphans.
    std::string_view folder = PathDirectory(StripTrailingSep(path));
    EAppSite* site = FindTrackedSite(folder);
    if (!site || !site->IsWholeSite()) return false;
    ENode* node = site->FindExactNode(path);
    return node && site->IsOrphan(node);
}

int ESiteRegistry::GetBrokenLinkCount(std::string_view path) const {
    EAppSite* site = FindTrackedSite(path);
    if (!site) return -1;
    ENode* node = site->FindExactNode(path);
    // A file's count is its own entry; a page with no entry has no broken links and gives 0.
    if (node && !node->IsFolder()) {
        auto it = site->brokenCountByPage.find(node);
        return it == site->brokenCountByPage.end() ? 0 : it->second;
    }
    // A folder, or a path with no node, sums the pages below it. The separator in the prefix keeps
    // "/s/docsx/a.htm" out of "/s/docs", and the size check leaves out a page whose path is the
    // prefix itself.
    std::string prefix = std::string(StripTrailingSep(path)) + kPathSep;
    int total = 0;
    for (const auto& [page, count] : site->brokenCountByPage)
        if (page->GetPath().size() > prefix.size() && page->GetPath().starts_with(prefix))
            total += count;
    return total;
}

void ESiteRegistry::CheckReload() {
    // The flag is cleared before anything else, so each batch of changes is handled once; with no
    // changed site nothing is asked.
    if (!changed_) return;
    changed_ = false;
    if (changedSites_.empty()) return;
    SettingsStore& settings = SettingsStore::Instance();
    // Yes when the question is off, so changed sites are then reloaded without asking.
    Answer answer = Answer::Yes;
    if (settings.ReadBool("1WarnReloadSite")) {
        bool dontAsk = false;
        answer = EUiServices::Instance().ConfirmReloadSite(&dontAsk);
        settings.WriteBool("1WarnReloadSite", !dontAsk);
    }
    // In list order, so that a failure stops the reloads of the sites after it.
    bool failed = false;
    for (auto& site : sites_) {
        if (!changedSites_.count(site.get())) continue;
        if (failed) {
            // Once a reload has failed, the later changed sites are untracked instead of loaded.
            site->SetTracking(false);
        } else if (answer == Answer::Yes) {
            if (!LoadSite(*site)) {
                site->SetTracking(false);
                failed = true;
            }
        } else if (answer == Answer::Cancel) {
            site->SetTracking(false);
        } else if (site->GetLoadState() == LoadState::Loaded) {
            site->SetLoadState(LoadState::Stale);  // until it is loaded again
        }
    }
    // Emptied so that the next call sees only sites changed after this one.
    changedSites_.clear();
}

namespace {

// The page of a path: the node of the tracked site that holds it, or a temporary node.
struct PageOf {
    // Null when the path is no HTML page: the node is of another kind, or IsHtml says no.
    EHtmlNode* page = nullptr;
    // Owns the node made for a path that no tracked site has a node for; it goes with the PageOf.
    std::unique_ptr<EHtmlNode> temporary;
    EAppSite* site = nullptr;

    // site stays set when a tracked site contains the path but has no node for it, so the
    // temporary node is then counted as inside that site.
    PageOf(const ESiteRegistry& registry, std::string_view path) {
        site = registry.FindTrackedSite(path);
        ENode* node = site ? site->FindExactNode(path) : nullptr;
        if (node) {
            page = dynamic_cast<EHtmlNode*>(node);
        } else {
            temporary = std::make_unique<EHtmlNode>(path);
            page = temporary.get();
        }
        if (page && !page->IsHtml()) page = nullptr;
    }
    ~PageOf() {
        // A node of the site keeps no tags or URLs after the read, so a page viewed does not hold
        // its parse in memory; a temporary is freed whole.
        if (page && !temporary) {
            page->ClearTags();
            page->ClearUrls();
        }
    }
};

}  // namespace

void ESiteRegistry::LoadPageInfo(std::string_view path) {
    // An empty path or a folder leaves the previous page information as it was.
    if (path.empty() || IsFolder(path)) return;
    {
        // Scoped so that PageOf clears the node, or frees the temporary, before the generation is
        // read below.
        PageOf of(*this, path);
        if (!of.page) return;
        // Cleared first so that a node of the site starts from no earlier tags or URLs.
        of.page->ClearTags();
        of.page->ClearUrls();
        ParseResult r = of.page->ParseUrls(nullptr);
        // Only these two results reach the status bar; other parse results pass silently.
        if (r == ParseResult::SyntaxErrors || r == ParseResult::Unreadable) {
            std::string name(PathName(path));
            int message = r == ParseResult::SyntaxErrors ? kSyntaxErrorsIn : kUnreadable;
            EUiServices::Instance().ShowStatusMessage(LoadMessage(message, {name}), true);
        }
        const auto& urls = of.page->Urls();
        pageUrlCount = static_cast<int>(urls.size());
        pageExternalCount = static_cast<int>(
            std::count_if(urls.begin(), urls.end(), [](const EUrl& u) { return u.IsExternal(); }));
        // -1 outside any tracked site, as GetBrokenLinkCount gives there.
        pageBrokenCount =
            of.site ? static_cast<int>(std::count_if(urls.begin(), urls.end(),
                                                     [](const EUrl& u) { return u.IsBroken(); }))
                    : -1;
        pageTitle = GetTitle(*of.page);
        // The URLs are copied here, while the node still holds them; the generation and stamp are
        // filled in after the scope.
        lastRead_ = {std::string(path), urls, of.page->GetBaseDirectory(false), 0, {}};
    }
    // Taken once the page read for a page outside the sites has gone again.
    lastRead_.generation = ENode::Generation();
    lastRead_.stamp = StampOf(path);
}

std::string ESiteRegistry::GetPageUrls(std::string_view path, std::vector<EUrl>& urls,
                                       std::vector<std::uint32_t>& lines) {
    // An empty path or a folder returns before the output vectors are cleared, leaving them as the
    // caller passed them.
    if (path.empty() || IsFolder(path)) return {};
    urls.clear();
    lines.clear();
    // The cached read is taken out whether it matches or not, so it serves at most one call.
    ReadPage last = std::exchange(lastRead_, {});
    // Reused only for the same path, with no change to the node generation, a file that existed
    // when read and an unchanged file stamp.
    if (last.path == path && last.generation == ENode::Generation() && last.stamp.exists &&
        StampOf(path).SameAs(last.stamp)) {
        urls = std::move(last.urls);
        for (const EUrl& url : urls) lines.push_back(url.line);
        return last.base;
    }
    PageOf of(*this, path);
    if (!of.page) return {};
    of.page->ParseUrls(nullptr);
    // Copied out of the node before PageOf's destructor clears its URLs.
    for (const EUrl& url : of.page->Urls()) {
        urls.push_back(url);
        lines.push_back(url.line);
    }
    return of.page->GetBaseDirectory(false);
}

}  // namespace tw
