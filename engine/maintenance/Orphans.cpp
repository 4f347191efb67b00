// SPDX-License-Identifier: Apache-2.0
#include "engine/maintenance/Orphans.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_set>

#include "core/platform/WholeFile.h"
#include "core/settings/SettingsStore.h"
#include "core/strings/CaseFold.h"
#include "core/strings/PathText.h"
#include "engine/commands/SiteCommands.h"
#include "engine/html/UrlText.h"
#include "engine/maintenance/Redirects.h"
#include "engine/model/Iterators.h"
#include "engine/model/Site.h"
#include "engine/model/Traverse.h"
#include "engine/services/SiteFile.h"

namespace tw {

EGatherOrphans::EGatherOrphans(const EAppSite& site)
    : EGatherOrphans(
          site, site.totalOrphans.value_or(SettingsStore::Instance().ReadBool("0TotalOrphans"))) {}

EGatherOrphans::EGatherOrphans(const EAppSite& site, bool totalOrphans)
    : site_(site), totalOrphans_(totalOrphans) {}

// Shared by all three visit methods, so files, pages and folders meet one rule. `found` is a set,
// so a node visited twice is held once. True is returned for every node, whether or not it was
// noted.
bool EGatherOrphans::Note(ENode* node) {
    // The orphan rule holds only inside a fully tracked site, and never for its root, whose
    // folder lies outside it.
    if (site_.IsWholeSite() && node != site_.Root() && site_.IsOrphan(node, totalOrphans_))
        found.insert(node);
    return true;
}

bool EGatherOrphans::VisitFile(EFileNode* node) {
    return Note(node);
}
bool EGatherOrphans::VisitHtml(EHtmlNode* node) {
    return Note(node);
}
bool EGatherOrphans::VisitDir(EDirNode* node) {
    return Note(node);
}

namespace {

// Whether a byte may belong to a file name as pages write it: URLs and script strings split
// names at slashes, quotes, brackets, spaces, "?", "#" and the like.
bool NameByte(unsigned char c) {
    // Example: in "img/cat.png?x=1" the bytes '/', '?' and '=' end tokens, giving "img",
    // "cat.png", "x" and "1". Bytes at or above 0x80 count as name bytes, so a UTF-8 name stays
    // whole, and '%' keeps an encoded name in one token.
    return std::isalnum(c) || c >= 0x80 || std::strchr("._-~+%!$@,", c) != nullptr;
}

// The pages whose text names one of `names` (lower case), by the names they hold.
std::set<std::string> NamesMentioned(const std::vector<ENode*>& pages,
                                     const std::unordered_set<std::string>& names) {
    std::set<std::string> mentioned;
    std::string content, token;
    for (ENode* page : pages) {
        content.clear();
        // A page that cannot be read is skipped and names nothing.
        if (!ReadWholeFile(page->GetPath(), content)) continue;
        // Each round first skips separator bytes, then takes one run of name bytes as a token.
        for (std::size_t i = 0; i < content.size();) {
            while (i < content.size() && !NameByte(static_cast<unsigned char>(content[i]))) ++i;
            std::size_t start = i;
            while (i < content.size() && NameByte(static_cast<unsigned char>(content[i]))) ++i;
            // An empty token happens only at the end of the content, where the first inner loop
            // ran out; continuing then ends the loop.
            if (i == start) continue;
            token.assign(content, start, i - start);
            for (char& c : token)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Only whole tokens count: "cat.png" matches the text "cat.png" but not "mycat.png".
            if (names.count(token)) mentioned.insert(token);
        }
    }
    return mentioned;
}

std::vector<ENode*> NodesFrom(ENode* top) {
    std::vector<ENode*> nodes;
    TIterPreOrderTyped it(top);
    for (it.First(); !it.IsDone(); it.Next()) nodes.push_back(it.CurrentItem());
    return nodes;
}

// Walks up the directories above `path`, never the path itself, so a folder is not below itself.
// Example: "/s/a/b/c.html" tries "/s/a/b", "/s/a", then "/s".
bool Below(const std::string& path, const std::set<std::string>& folders) {
    for (std::string_view at = PathDirectory(path); !at.empty(); at = PathDirectory(at)) {
        if (folders.count(std::string(at))) return true;
        // A directory holding no separator has no parent left to try.
        if (at.find(kPathSep) == std::string_view::npos) break;
    }
    return false;
}

}  // namespace

bool OrphanIgnoredByRule(const EAppSite& site, const ENode& node) {
    const std::string folder(StripTrailingSep(site.GetDirectory()));
    const std::string& path = node.GetPath();
    // A node outside the site's folder is never passed over by rule.
    if (!path.starts_with(folder + kPathSep)) return false;
    // Example: folder "/s" and path "/s/_sources/a.txt" give "_sources/a.txt", the form the ignore
    // rules are matched against.
    const std::string relative = path.substr(folder.size() + 1);
    // The settings file itself is the site's, not a page's; so are the redirects moves left.
    if (relative == kSiteFileName || IsRedirectFile(site, node)) return true;
    // With no orphan rules, only the settings file and redirect files are passed over.
    if (site.ignoreRules.orphans.empty()) return false;
    // A folder is passed over when its contents are ("_sources/**").
    return site.ignoreRules.MatchFile(relative) ||
           (node.IsFolder() && site.ignoreRules.MatchFile(relative + kPathSep));
}

OrphanReview ReviewOrphans(EAppSite& site) {
    OrphanReview review;
    if (!site.IsWholeSite() || !site.Root()) return review;
    EGatherOrphans gather(site);
    TTraverse<TIterPreOrderTyped>(site.Root(), gather).Run("", 50);
    // The user's saved list comes first. Orphans passed over by rule join it below, so they too
    // end up in `review.ignored`.
    std::set<std::string> ignore;
    for (const std::string& path : SettingsStore::Instance().LoadStringList("IgnoreOrphanFile"))
        ignore.insert(path);

    std::vector<ENode*> candidates;
    std::set<ENode*> leaving;
    std::set<std::string> orphanFolders;  // the ones that go
    for (ENode* node : gather.found)
        if (OrphanIgnoredByRule(site, *node)) ignore.insert(node->GetPath());
    // Only folders that are not ignored go whole. The contents of an ignored folder are still
    // looked at one by one.
    for (ENode* node : gather.found)
        if (node->IsFolder() && !ignore.count(node->GetPath()))
            orphanFolders.insert(node->GetPath());
    for (ENode* node : gather.found) {
        // An orphan folder goes whole: what lies below it is not listed again.
        if (Below(node->GetPath(), orphanFolders)) continue;
        if (ignore.count(node->GetPath())) {
            review.ignored.push_back(node->GetPath());
            continue;
        }
        candidates.push_back(node);
        leaving.insert(node);
    }
    // A node leaves when it is a candidate or lies below a folder that goes. This covers files
    // inside such a folder that were never listed on their own.
    auto leaves = [&](ENode* node) {
        return leaving.count(node) || Below(node->GetPath(), orphanFolders);
    };
    // The pages that stay, and the names of the files that would go.
    std::vector<ENode*> staying;
    std::unordered_set<std::string> names;
    // One walk of the whole site gathers both sets. The pages searched are those that stay and are
    // link sources. The names searched for are every leaving file's name, lower-cased, both as
    // written and URL-encoded.
    for (ENode* node : NodesFrom(site.Root())) {
        auto* page = dynamic_cast<EHtmlNode*>(node);
        if (page && page->IsLinkSource() && !leaves(node)) staying.push_back(node);
        if (!node->IsFolder() && leaves(node)) {
            names.insert(AsciiLower(node->GetName()));
            names.insert(AsciiLower(EncodeUrl(node->GetName(), true)));
        }
    }
    const std::set<std::string> mentioned = NamesMentioned(staying, names);
    // A back link counts only when it comes from a page that stays; links from pages that also go
    // do not keep a file. The text match is by name alone, so a same-named file elsewhere in the
    // site also counts.
    auto referenced = [&](ENode* file) {
        for (ENode* page : site.backLinks.PagesOf(file))
            if (!leaves(page)) return true;
        return mentioned.count(AsciiLower(file->GetName())) ||
               mentioned.count(AsciiLower(EncodeUrl(file->GetName(), true)));
    };
    for (ENode* node : candidates) {
        bool kept = false;
        // A folder is kept whole when any file anywhere below it is referenced. Its unreferenced
        // files are then not removed either.
        if (node->IsFolder()) {
            for (ENode* below : NodesFrom(node))
                if (!below->IsFolder() && referenced(below)) kept = true;
        } else {
            kept = referenced(node);
        }
        (kept ? review.referenced : review.remove).push_back(node->GetPath());
    }
    for (auto* list : {&review.remove, &review.ignored, &review.referenced})
        std::sort(list->begin(), list->end());
    return review;
}

std::unique_ptr<ECommand> OrphanRemoval(const EAppSite& site,
                                        const std::vector<std::string>& ticked,
                                        const std::vector<std::string>& unticked, bool toTrash,
                                        const std::string& folder) {
    SettingsStore& settings = SettingsStore::Instance();
    // The unticked paths replace the saved list, rather than adding to it.
    settings.SaveStringList("IgnoreOrphanFile", unticked);
    settings.WriteBool("SendOrphansToRecycleBin", toTrash);
    settings.WriteString(SettingsStore::kSection, "SendOrphansToDirectory", folder);
    // The settings are saved even when nothing is ticked and no command is made.
    if (ticked.empty()) return nullptr;
    if (toTrash) return std::make_unique<ETrashOrphansCommand>(ticked, site.GetDirectory());
    return std::make_unique<EMoveOrphansCommand>(
        ticked, std::string(StripTrailingSep(site.GetDirectory())), folder);
}

}  // namespace tw
