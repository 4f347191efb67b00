// SPDX-License-Identifier: Apache-2.0
#include "engine/maintenance/TakeIn.h"

#include <set>

#include "core/platform/FileUtils.h"
#include "core/strings/CaseFold.h"
#include "core/strings/PathText.h"
#include "engine/commands/SiteCommands.h"
#include "engine/html/LinkWeb.h"
#include "engine/html/UrlText.h"
#include "engine/model/Changes.h"
#include "engine/model/Iterators.h"
#include "engine/model/Site.h"

namespace tw {
namespace {

// A load passes over hidden files and folders (and all below one): so does taking in.
bool HiddenInSite(const EAppSite& site, const std::string& path) {
    const std::string_view folder = StripTrailingSep(site.GetDirectory());
    for (std::size_t at = folder.size(); at < path.size(); ++at)
        if (path[at] == kPathSep && at + 1 < path.size() && path[at + 1] == '.') return true;
    return false;
}

// The paths the changes name, each once, in the order first named.
std::vector<std::string> ChangedPaths(const EAppSite& site,
                                      const std::vector<FolderChange>& changes) {
    std::vector<std::string> paths;
    std::set<std::string> seen;
    const auto note = [&](const std::string& path) {
        if (path.empty() || !site.Contains(path) || HiddenInSite(site, path)) return;
        if (StripTrailingSep(path) == StripTrailingSep(site.GetDirectory())) return;
        if (seen.insert(path).second) paths.push_back(path);
    };
    for (const FolderChange& change : changes) {
        note(change.path);
        if (change.kind == FolderChange::Moved) note(change.to);
    }
    return paths;
}

// The pages whose links name `path` (or, for a folder, a place below it) and are broken or
// untracked: a node made there resolves them.
void PagesWaitingFor(const EAppSite& site, const std::string& path, std::set<ENode*>& pages) {
    const std::string key = SiteRelativePathOf(path, site.GetDirectory());
    const std::string below = key + "/";
    const auto under = [&](const std::string& linked) {
        return EqualsNoCase(std::string_view(linked).substr(0, below.size()), below);
    };
    for (const ELinkMap* map : {&site.brokenLinks, &site.untrackedLinks}) {
        auto [from, to] = map->equal_range(key);
        for (auto it = from; it != to; ++it) pages.insert(it->second.page);
        for (auto it = map->lower_bound(below); it != map->end() && under(it->first); ++it)
            pages.insert(it->second.page);
    }
}

}  // namespace

TakeInOutcome TakeInChanges(EAppSite& site, const std::vector<FolderChange>& changes,
                            std::size_t limit) {
    TakeInOutcome outcome;
    const std::vector<std::string> paths = ChangedPaths(site, changes);
    if (paths.size() > limit) return outcome;
    // A file that became a folder (or the other way round) under the same name: rare enough
    // to leave to a load.
    for (const std::string& path : paths)
        if (ENode* node = site.FindExactNode(path);
            node && PathExists(path) && node->IsFolder() != IsFolder(path))
            return outcome;
    outcome.taken = true;
    EChanges& announce = EChanges::Instance();
    EChanges::Batch batch;
    std::set<ENode*> relinked;  // pages whose links changed status
    std::set<ENode*> fresh;     // made here: read as they were made
    // What went first: a file that came back under another name must not find its old node.
    for (const std::string& path : paths) {
        ENode* node = site.FindExactNode(path);
        if (!node || PathExists(path)) continue;
        for (ENode* page : site.backLinks.PagesOf(node)) relinked.insert(page);
        for (ENode* gone : NodesBelow(node)) relinked.erase(gone);
        site.RemovePath(path);
        outcome.removed.push_back(path);
        announce.Removed(path);
    }
    for (const std::string& path : paths) {
        if (site.FindExactNode(path) || !PathExists(path)) continue;
        PagesWaitingFor(site, path, relinked);
        AddNewNodes({path}, site);
        ENode* node = site.FindExactNode(path);
        if (!node) continue;
        for (ENode* made : NodesBelow(node)) fresh.insert(made);
        outcome.added.push_back(path);
        announce.Added(path);
    }
    // Pages changed in place are read again: their own links may lead elsewhere now.
    for (const std::string& path : paths) {
        auto* page = dynamic_cast<EHtmlNode*>(site.FindExactNode(path));
        if (!page || !page->IsLinkSource() || fresh.count(page)) continue;
        site.RefreshPageLinks(page);
        outcome.pagesRead.push_back(path);
        relinked.insert(page);
    }
    for (ENode* page : relinked) announce.PageLinksChanged(page->GetPath());
    outcome.orphansChanged = site.RecomputeOrphans();
    if (outcome.orphansChanged) announce.OrphansChanged();
    return outcome;
}

}  // namespace tw
