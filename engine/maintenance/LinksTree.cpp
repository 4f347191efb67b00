// SPDX-License-Identifier: Apache-2.0
#include "engine/maintenance/LinksTree.h"

#include <algorithm>
#include <fstream>
#include <map>

#include "core/log/Log.h"
#include "core/platform/FileUtils.h"
#include "core/strings/CaseFold.h"
#include "core/strings/PathText.h"
#include "core/strings/Strings.h"
#include "engine/model/Site.h"
#include "engine/model/SiteLoader.h"

namespace tw {
namespace {

constexpr int kBroken = 348, kFixed = 349, kIgnore = 363, kFiltered = 337, kSeparator = 350,
              kNewGroup = 352, kCounts = 353, kOpenFailed = 30016, kWriteFailed = 30018;

// User groups have no fixed name, so the result is empty for them.
std::string NameOf(GLinksTree::Kind kind) {
    switch (kind) {
        case GLinksTree::Kind::Broken:
            return std::string(LoadString(kBroken));
        case GLinksTree::Kind::Fixed:
            return std::string(LoadString(kFixed));
        case GLinksTree::Kind::Ignore:
            return std::string(LoadString(kIgnore));
        case GLinksTree::Kind::Filtered:
            return std::string(LoadString(kFiltered));
        case GLinksTree::Kind::User:
            break;
    }
    return {};
}

// The links of a map, each once, with the sum of its pages' occurrences (keys compare without
// regard to case, so one spelling stands for all).
std::map<std::string, int, NoCaseLess> Summed(const ELinkMap& map) {
    std::map<std::string, int, NoCaseLess> links;
    // Counts are summed under one key per spelling. For example, "/a.gif" in one page with 2 and
    // "/A.GIF" in another with 3 give a single entry with 5.
    for (const auto& [path, entry] : map) links[path] += entry.count;
    return links;
}

// Orders links by path, ignoring letter case. With upper_bound, a new link lands after any equal
// ones.
bool SortedBefore(const GLinksTree::Link& a, const GLinksTree::Link& b) {
    return CompareNoCase(a.path, b.path) < 0;
}

}  // namespace

void GLinksTree::Fill(EAppSite& site) {
    FillFrom(site, LinksFilePath(site));
}

void GLinksTree::FillFrom(EAppSite& site, const std::string& linksFile) {
    // The three fixed groups always start in the order Broken, Fixed, Ignore. User groups are
    // added by NewGroup, and Filtered is added at the end when needed.
    groups_.clear();
    for (Kind kind : {Kind::Broken, Kind::Fixed, Kind::Ignore})
        groups_.push_back({kind, NameOf(kind), {}});
    auto broken = Summed(site.brokenLinks);
    auto ignored = Summed(site.ignoredLinks);
    // The index of the group that the following entries belong to; npos makes them be skipped.
    std::size_t current = std::string::npos;
    const std::string folder(StripTrailingSep(site.GetDirectory()));
    ReadLinksFile(linksFile, [&](bool header, const std::string& text) {
        // A Fixed header collects entries for the Fixed group. Broken, Ignore and Filtered headers
        // leave current at npos, because those groups are rebuilt from the site's maps. Any other
        // header names a user group, taken from the text before " (".
        if (header) {
            current = std::string::npos;
            if (text.starts_with(NameOf(Kind::Fixed))) {
                current = Find(Kind::Fixed);
            } else if (!text.starts_with(NameOf(Kind::Broken)) &&
                       !text.starts_with(NameOf(Kind::Ignore)) &&
                       !text.starts_with(NameOf(Kind::Filtered))) {
                std::string name = text.substr(0, text.find(" ("));
                current = Find(name);
                // An existing group is reused only when it is a user group with exactly that name;
                // otherwise a new group is made.
                if (current == std::string::npos || groups_[current].kind != Kind::User)
                    current = NewGroup(name);
            }
            return;
        }
        if (current == std::string::npos) return;
        const LinksFileEntry entry = ParseLinksFileEntry(text);
        if (entry.link.empty()) return;
        // A link into a folder that is gone or not tracked is dropped.
        std::string named = folder + entry.link;
        if (kPathSep != '/') std::replace(named.begin(), named.end(), '/', kPathSep);
        if (!site.IsPathTracked(named)) return;
        // The broken map is consulted before the ignored one.
        auto* from = broken.count(entry.link)    ? &broken
                     : ignored.count(entry.link) ? &ignored
                                                 : nullptr;
        // A saved link found in neither map goes to Fixed with its saved count, whatever header it
        // stood under.
        if (!from) {  // no longer broken: it was fixed
            groups_[Find(Kind::Fixed)].links.push_back({entry.link, entry.count});
            return;
        }
        // A link that is found takes the map's spelling and current sum. It is erased so it is
        // listed only once, and the links left over are added below.
        auto it = from->find(entry.link);
        // A link saved as fixed that is broken again goes back to Broken.
        std::size_t group = groups_[current].kind == Kind::Fixed ? Find(Kind::Broken) : current;
        groups_[group].links.push_back({it->first, it->second});
        from->erase(it);
    });
    // Broken and ignored links the file did not list are appended in the maps' case-insensitive
    // order.
    for (const auto& [path, count] : broken)
        groups_[Find(Kind::Broken)].links.push_back({path, count});
    for (const auto& [path, count] : ignored)
        groups_[Find(Kind::Ignore)].links.push_back({path, count});
    // The Filtered group is made only when at least one untracked link exists.
    for (const auto& [path, count] : Summed(site.untrackedLinks))
        groups_[Ensure(Kind::Filtered)].links.push_back({path, count});
}

std::string GLinksTree::Label(const Group& group) {
    int total = 0;
    for (const Link& link : group.links) total += link.count;
    // The counts format receives the number of links and the sum of their occurrences.
    return group.name + FormatPrintf(std::string(LoadString(kCounts)).c_str(),
                                     static_cast<int>(group.links.size()), total);
}

std::string GLinksTree::Text() const {
    std::string out;
    bool any = false;
    for (const Group& group : groups_) any = any || !group.links.empty();
    // When every group is empty the text is empty. Otherwise every group is written, empty ones
    // included.
    if (!any) return out;
    const std::string separator(LoadString(kSeparator));
    for (const Group& group : groups_) {
        out += separator + Label(group) + separator;
        for (const Link& link : group.links)
            out += link.path + " (" + std::to_string(link.count) + " instances)\n";
        out += "\n\n";
    }
    return out;
}

bool GLinksTree::Save(const std::string& path) const {
    // Binary mode writes "\n" unchanged on each platform, and trunc replaces the old file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        ELog::Instance().LogErrorFile(kOpenFailed, path);
        return false;
    }
    out << Text();
    // The stream is closed before the check, so a failed flush is reported as a write failure.
    out.close();
    if (!out) {
        ELog::Instance().LogErrorFile(kWriteFailed, path);
        return false;
    }
    return true;
}

bool GLinksTree::CanMove(std::size_t from, std::size_t to) const {
    if (from >= groups_.size() || to >= groups_.size() || from == to) return false;
    auto fixedOrFiltered = [&](std::size_t g) {
        return groups_[g].kind == Kind::Fixed || groups_[g].kind == Kind::Filtered;
    };
    // Links move only between the Broken, Ignore and user groups. Fixed and Filtered are filled
    // from the site's state alone.
    return !fixedOrFiltered(from) && !fixedOrFiltered(to);
}

bool GLinksTree::Move(EAppSite& site, std::size_t from, const std::vector<std::string>& links,
                      std::size_t to) {
    if (!CanMove(from, to)) return false;
    std::vector<Link>& source = groups_[from].links;
    // Paths are matched ignoring case, and unknown paths are skipped. The result is true even when
    // nothing moved.
    for (const std::string& path : links) {
        auto it = std::find_if(source.begin(), source.end(),
                               [&](const Link& l) { return EqualsNoCase(l.path, path); });
        if (it == source.end()) continue;
        // The site's ignore list follows the groups: a link moved into Ignore is ignored, and one
        // moved out of it is unignored.
        if (groups_[to].kind == Kind::Ignore) site.IgnoreBrokenLink(it->path);
        if (groups_[from].kind == Kind::Ignore) site.UnignoreBrokenLink(it->path);
        // Moved links are appended at the end, not sorted in.
        groups_[to].links.push_back(*it);
        source.erase(it);
    }
    return true;
}

bool GLinksTree::MarkFixed(std::size_t group, const std::string& link) {
    if (group >= groups_.size()) return false;
    std::vector<Link>& source = groups_[group].links;
    auto it = std::find_if(source.begin(), source.end(),
                           [&](const Link& l) { return EqualsNoCase(l.path, link); });
    if (it == source.end()) return false;
    Link fixed = *it;
    source.erase(it);
    // Ensure makes the Fixed group when it is missing, and the link is inserted at its sorted
    // place.
    std::vector<Link>& target = groups_[Ensure(Kind::Fixed)].links;
    target.insert(std::upper_bound(target.begin(), target.end(), fixed, SortedBefore),
                  std::move(fixed));
    return true;
}

std::size_t GLinksTree::NewGroup(std::string name) {
    if (name.empty()) name = LoadString(kNewGroup);
    // A new group goes before the first group that is not Filtered and whose name sorts after it,
    // ignoring case. When there is no such group, it is appended at the end.
    auto at = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) {
        return g.kind != Kind::Filtered && CompareNoCase(name, g.name) < 0;
    });
    return static_cast<std::size_t>(groups_.insert(at, Group{Kind::User, std::move(name), {}}) -
                                    groups_.begin());
}

bool GLinksTree::RenameGroup(std::size_t group, const std::string& name) {
    if (group >= groups_.size() || groups_[group].kind != Kind::User) return false;
    // A label typed with its counts keeps only the name.
    groups_[group].name = name.substr(0, name.find(" ("));
    return true;
}

bool GLinksTree::RemoveGroup(std::size_t group) {
    if (group >= groups_.size() || groups_[group].kind != Kind::User) return false;
    std::vector<Link> links = std::move(groups_[group].links);
    groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(group));
    // The Broken group is looked up after the erase, because the indices behind the removed group
    // shift down by one.
    std::vector<Link>& broken = groups_[Find(Kind::Broken)].links;
    for (Link& link : links)
        broken.insert(std::upper_bound(broken.begin(), broken.end(), link, SortedBefore),
                      std::move(link));
    return true;
}

// Returns the first group of that kind, or npos when there is none.
std::size_t GLinksTree::Find(Kind kind) const {
    for (std::size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].kind == kind) return i;
    return std::string::npos;
}

// Group names are compared exactly, with letter case, unlike links.
std::size_t GLinksTree::Find(const std::string& name) const {
    for (std::size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].name == name) return i;
    return std::string::npos;
}

std::size_t GLinksTree::Ensure(Kind kind) {
    std::size_t at = Find(kind);
    if (at != std::string::npos) return at;
    // A missing group is appended at the end, with its fixed name.
    groups_.push_back({kind, NameOf(kind), {}});
    return groups_.size() - 1;
}

}  // namespace tw
