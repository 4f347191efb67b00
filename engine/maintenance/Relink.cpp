// SPDX-License-Identifier: Apache-2.0
#include "engine/maintenance/Relink.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "core/platform/FileUtils.h"
#include "core/platform/ProgramFolders.h"
#include "core/platform/Shell.h"
#include "core/platform/WholeFile.h"
#include "core/strings/CaseFold.h"
#include "core/strings/PathText.h"
#include "engine/html/UrlText.h"
#include "engine/model/Iterators.h"
#include "engine/model/Node.h"
#include "engine/model/Site.h"

namespace tw {
namespace {

constexpr std::string_view kHeader = "# tidewright files 1";

// Lines of NUL-separated output.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = std::min(text.find(separator, from), text.size());
        if (end > from) parts.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return parts;
}

// What git knows of the moves below the site's folder, when it lies in a work tree: renames
// it detected among staged changes, and files gone from the index's places whose content now
// stands in files git does not track yet (a plain mv).
void AddGitMoves(const std::string& siteDir, std::map<std::string, std::set<std::string>>& moves) {
    std::optional<std::string> top =
        RunCapture({"git", "-C", siteDir, "rev-parse", "--show-toplevel"});
    if (!top) return;
    while (!top->empty() && (top->back() == '\n' || top->back() == '\r')) top->pop_back();
    const std::string site(StripTrailingSep(siteDir));
    const std::string realSite = RealPath(site);
    if (!realSite.starts_with(*top)) return;
    const std::string prefix = realSite.substr(top->size());  // "" or "/sub/site"
    // A path of the work tree as a path of the site ("/a.html"), or empty outside it.
    const auto inSite = [&](const std::string& path) -> std::string {
        const std::string full = "/" + path;
        if (!full.starts_with(prefix + "/")) return {};
        return full.substr(prefix.size());
    };
    const std::string pathspec = prefix.empty() ? "." : prefix.substr(1);
    if (std::optional<std::string> status =
            RunCapture({"git", "-C", *top, "status", "--porcelain=v2", "-M", "-z",
                        "--untracked-files=no", "--", pathspec})) {
        // "2 XY sub mH mI mW hH hI Rscore PATH" NUL "ORIGINAL"
        const std::vector<std::string> items = Split(*status, '\0');
        for (std::size_t i = 0; i + 1 < items.size(); ++i) {
            if (!items[i].starts_with("2 ")) continue;
            std::size_t field = 0, at = 0;
            while (field < 9 && at != std::string::npos) {
                at = items[i].find(' ', at + 1);
                ++field;
            }
            if (at == std::string::npos) continue;
            const std::string to = inSite(items[i].substr(at + 1)), from = inSite(items[i + 1]);
            if (!to.empty() && !from.empty()) moves[from].insert(to);
            ++i;
        }
    }
    // The index's content of files that are gone, against the content of untracked files.
    std::map<std::string, std::vector<std::string>> goneByBlob;
    if (std::optional<std::string> staged =
            RunCapture({"git", "-C", *top, "ls-files", "-s", "-z", "--", pathspec})) {
        for (const std::string& item : Split(*staged, '\0')) {
            // "MODE BLOB STAGE\tPATH"
            const std::size_t tab = item.find('\t');
            const std::size_t space = item.find(' ');
            if (tab == std::string::npos || space == std::string::npos) continue;
            const std::string path = item.substr(tab + 1);
            if (PathExists(*top + "/" + path)) continue;
            goneByBlob[item.substr(space + 1, 40)].push_back(path);
        }
    }
    if (goneByBlob.empty()) return;
    std::optional<std::string> untracked = RunCapture(
        {"git", "-C", *top, "ls-files", "-o", "--exclude-standard", "-z", "--", pathspec});
    if (!untracked) return;
    const std::vector<std::string> fresh = Split(*untracked, '\0');
    for (std::size_t from = 0; from < fresh.size(); from += 256) {
        std::vector<std::string> args = {"git", "-C", *top, "hash-object", "--"};
        const std::size_t to = std::min(fresh.size(), from + 256);
        args.insert(args.end(), fresh.begin() + static_cast<std::ptrdiff_t>(from),
                    fresh.begin() + static_cast<std::ptrdiff_t>(to));
        std::optional<std::string> hashes = RunCapture(args);
        if (!hashes) continue;
        const std::vector<std::string> lines = Split(*hashes, '\n');
        for (std::size_t k = 0; k < lines.size() && from + k < to; ++k) {
            const auto gone = goneByBlob.find(lines[k]);
            if (gone == goneByBlob.end()) continue;
            for (const std::string& path : gone->second) {
                const std::string a = inSite(path), b = inSite(fresh[from + k]);
                if (!a.empty() && !b.empty()) moves[a].insert(b);
            }
        }
    }
}

}  // namespace

EntryStatus EntryStatus::Of(const struct ::stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::uint64_t>(status.st_size), S_ISDIR(status.st_mode)};
}

std::string FilesRecordPath(const ESite& site) {
    return ProgramSubfolder("Config") + site.LinksKey() + "_files.tsv";
}

namespace {

// Calls `f(path from the site's folder, entry status)` for each file and folder of the site's
// tree that is on disk, in the tree's order; a node in `seen` is taken from there.
template <class F>
void ForEachMark(const EAppSite& site, F&& f, const SeenEntries* seen = nullptr) {
    if (!site.Root()) return;
    const std::string& directory = site.GetDirectory();
    // Each file is looked up in its folder, held open, rather than by its whole path: the
    // kernel then walks one name, not every folder above it, for each of thousands of files.
    UniqueFd folder;
    const ENode* folderNode = nullptr;
    for (ENode* node : NodesBelow(site.Root())) {
        if (node == site.Root()) continue;
        if (seen) {
            if (const auto it = seen->find(node); it != seen->end()) {
                f(SiteRelativePathOf(node->GetPath(), directory), it->second);
                continue;
            }
        }
        if (node->GetParent() != folderNode) {
            folderNode = node->GetParent();
            folder.Reset(::open(folderNode->GetPath().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        struct ::stat st;
        const bool found = folder.get() >= 0 ? ::fstatat(folder.get(), node->GetName().c_str(), &st,
                                                         AT_SYMLINK_NOFOLLOW) == 0
                                             : ::lstat(node->GetPath().c_str(), &st) == 0;
        if (found) f(SiteRelativePathOf(node->GetPath(), directory), EntryStatus::Of(st));
    }
}

// A line of the record, read in place.
struct RecordLine {
    std::string_view path;
    std::uint64_t device = 0, inode = 0, size = 0;
    bool folder = false;
};

// The line's fields, when it is a well-formed line of the record.
std::optional<RecordLine> ParseRecordLine(std::string_view line) {
    if (line.empty() || line.front() == '#') return std::nullopt;
    RecordLine mark;
    std::size_t at = 0;
    for (std::uint64_t* field : {&mark.device, &mark.inode, &mark.size}) {
        const std::size_t tab = line.find('\t', at);
        if (tab == std::string_view::npos ||
            std::from_chars(line.data() + at, line.data() + tab, *field).ec != std::errc{})
            return std::nullopt;
        at = tab + 1;
    }
    if (at + 2 > line.size()) return std::nullopt;
    mark.folder = line[at] == 'd';
    mark.path = line.substr(at + 2);
    return mark;
}

// Calls `f` with each well-formed line of the record last written, read a block at a time:
// a big site's record runs to megabytes.
template <class F>
void ForEachRecordLine(const ESite& site, F&& f) {
    bool first = true, known = false;
    ForEachLineOf(FilesRecordPath(site), [&](std::string_view line) {
        if (std::exchange(first, false)) known = line.starts_with(kHeader);
        if (!known) return;
        if (const std::optional<RecordLine> mark = ParseRecordLine(line)) f(*mark, line);
    });
}

void AppendNumber(AtomicFileWriter& out, std::uint64_t value, char after) {
    char text[24];
    char* end = std::to_chars(text, text + sizeof text - 1, value).ptr;
    *end++ = after;
    out.Append({text, static_cast<std::size_t>(end - text)});
}

}  // namespace

std::vector<FileMark> MarksOf(const EAppSite& site) {
    std::vector<FileMark> marks;
    ForEachMark(site, [&](std::string path, const EntryStatus& status) {
        marks.push_back({std::move(path), status.device, status.inode, status.size, status.folder});
    });
    return marks;
}

SiteFilesRecord::SiteFilesRecord(const EAppSite& site, const SeenEntries* seen)
    : out_(FilesRecordPath(site)) {
    out_.Append(kHeader);
    out_.Append("\n");
    // What is here now, for the lines kept from the last record below: paths by their hash
    // (two paths of a site sharing a 64-bit hash would cost only a kept witness), inodes whole.
    std::vector<std::uint64_t> paths;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> inodes;
    ForEachMark(
        site,
        [&](const std::string& path, const EntryStatus& status) {
            // Path last: it is the only field that may hold a tab (never a line end: the load
            // gives such names no node).
            AppendNumber(out_, status.device, '\t');
            AppendNumber(out_, status.inode, '\t');
            AppendNumber(out_, status.size, '\t');
            out_.Append(status.folder ? "d\t" : "f\t");
            out_.Append(path);
            out_.Append("\n");
            paths.push_back(std::hash<std::string_view>{}(path));
            inodes.emplace_back(status.device, status.inode);
        },
        seen);
    std::sort(paths.begin(), paths.end());
    std::sort(inodes.begin(), inodes.end());
    // What the last record holds of a file that is now elsewhere stays: the next command
    // must not wipe out the witness of a move made outside before it.
    ForEachRecordLine(site, [&](const RecordLine& old, std::string_view line) {
        if (!std::binary_search(paths.begin(), paths.end(),
                                std::hash<std::string_view>{}(old.path)) &&
            std::binary_search(inodes.begin(), inodes.end(), std::pair{old.device, old.inode})) {
            out_.Append(line);
            out_.Append("\n");
        }
    });
}

bool RememberSiteFiles(const EAppSite& site) {
    return SiteFilesRecord(site).Commit();
}

std::vector<FileMark> ReadSiteFiles(const ESite& site) {
    std::vector<FileMark> marks;
    ForEachRecordLine(site, [&](const RecordLine& mark, std::string_view) {
        marks.push_back({std::string(mark.path), mark.device, mark.inode, mark.size, mark.folder});
    });
    return marks;
}

std::vector<MovedOutside> FindMovesOutside(
    const EAppSite& site, const std::vector<FileMark>& before,
    const std::vector<std::pair<std::string, std::string>>& seen) {
    std::map<std::string, std::set<std::string>> moves;
    // A rename seen as it happened names its file for certain, wherever the file came from.
    for (const auto& [from, to] : seen)
        if (PathExists(JoinPath(StripTrailingSep(site.GetDirectory()), to.substr(1))))
            moves[from].insert(to);
    const std::vector<FileMark> now = MarksOf(site);
    std::set<std::string> nowPaths;
    std::map<std::string, const FileMark*> beforeByPath;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<const FileMark*>> byInode;
    for (const FileMark& mark : now) {
        nowPaths.insert(mark.path);
        byInode[{mark.device, mark.inode}].push_back(&mark);
    }
    for (const FileMark& mark : before) beforeByPath[mark.path] = &mark;
    for (const FileMark& old : before) {
        if (nowPaths.count(old.path)) continue;
        const auto found = byInode.find({old.device, old.inode});
        if (found == byInode.end()) continue;
        for (const FileMark* candidate : found->second) {
            // An inode is given again to the next new file: the same kind, and the same size
            // or the same name, tell the same file.
            // A place that held another file before is not where this one went.
            const auto was = beforeByPath.find(candidate->path);
            if ((was != beforeByPath.end() &&
                 (was->second->device != old.device || was->second->inode != old.inode)) ||
                candidate->folder != old.folder)
                continue;
            if (old.folder || candidate->size == old.size ||
                PathName(candidate->path) == PathName(old.path))
                moves[old.path].insert(candidate->path);
        }
    }
    AddGitMoves(site.GetDirectory(), moves);
    std::vector<MovedOutside> out;
    for (auto& [from, to] : moves) out.push_back({from, {to.begin(), to.end()}});
    return out;
}

namespace {

class Planner {
  public:
    Planner(const EAppSite& site, const std::vector<MovedOutside>& moves) : site_(site) {
        for (const MovedOutside& move : moves) {
            byPlace_[move.from] = &move;
            if (move.to.size() == 1) origins_[move.to.front()] = move.from;
        }
    }

    // Where a thing at `path` now went, when one place is known: itself or a folder above.
    // `several` receives the candidates when there are more.
    std::optional<std::string> NewPlace(const std::string& link,
                                        std::vector<std::string>* several = nullptr) const {
        std::string path(StripTrailingSep(link));
        std::string rest;
        while (!path.empty()) {
            if (const auto it = byPlace_.find(path); it != byPlace_.end()) {
                const std::string tail = rest + (link.ends_with('/') && link.size() > 1 ? "/" : "");
                if (it->second->to.size() != 1) {
                    if (several)
                        for (const std::string& to : it->second->to) several->push_back(to + tail);
                    return std::nullopt;
                }
                // Below a moved folder, the file itself must be there (it may have moved
                // again).
                const std::string to = it->second->to.front() + tail;
                if (!rest.empty() && !Exists(to)) return std::nullopt;
                return to;
            }
            const std::size_t slash = path.rfind('/');
            if (slash == std::string::npos || slash == 0) break;
            rest = path.substr(slash) + rest;
            path.resize(slash);
        }
        return std::nullopt;
    }

    // Where a page that is now at `path` was before, when it moved (or its folder did).
    std::optional<std::string> OldPlace(const std::string& path) const {
        std::string at = path, rest;
        while (!at.empty()) {
            if (const auto it = origins_.find(at); it != origins_.end()) return it->second + rest;
            const std::size_t slash = at.rfind('/');
            if (slash == std::string::npos || slash == 0) break;
            rest = at.substr(slash) + rest;
            at.resize(slash);
        }
        return std::nullopt;
    }

    bool Exists(const std::string& sitePath) const {
        const std::string& dir = site_.GetDirectory();
        return site_.FindNode(ResolveToFilePath(sitePath, dir, dir)) != nullptr;
    }

  private:
    const EAppSite& site_;
    std::map<std::string, const MovedOutside*, NoCaseLess> byPlace_;
    std::map<std::string, std::string> origins_;  // new place -> old place
};

}  // namespace

RelinkPlan PlanRelink(const EAppSite& site, const std::vector<MovedOutside>& moves) {
    RelinkPlan plan;
    const Planner planner(site, moves);
    std::set<std::string, NoCaseLess> done;
    std::map<std::string, std::string, NoCaseLess> mended;  // link -> its new place
    for (const auto& [link, entry] : site.brokenLinks) {
        // A page that moved itself: its relative links resolve from its new folder now; what
        // they named from the old one is what they are to name (where that went, if it did).
        const std::string page = entry.page ? site.SiteRelativePath(entry.page) : std::string();
        if (const std::optional<std::string> old = planner.OldPlace(page)) {
            const std::string meant = NormalizeUrlPath(
                std::string(PathDirectory(*old)) + "/" + RelativeUrlFrom(PathDirectory(page), link),
                '/');
            std::string target =
                planner.Exists(meant) ? meant : planner.NewPlace(meant).value_or("");
            if (!target.empty()) {
                if (link.ends_with('/') && !target.ends_with('/')) target += '/';
                plan.moves.push_back({link, target, page});
                plan.links += entry.count;
                continue;
            }
        }
        if (const auto it = mended.find(link); it != mended.end()) {
            plan.links += entry.count;  // another page's links to the same place
            continue;
        }
        if (!done.insert(link).second) continue;
        std::vector<std::string> several;
        if (const std::optional<std::string> to = planner.NewPlace(link, &several)) {
            plan.moves.push_back({link, *to});
            mended.emplace(link, *to);
            plan.links += entry.count;
        } else if (!several.empty()) {
            plan.ambiguous.emplace_back(link, std::move(several));
        }
    }
    std::set<std::string> files;
    for (const MovedOutside& move : moves)
        if (move.to.size() == 1) files.insert(move.from);
    plan.files = static_cast<int>(files.size());
    return plan;
}

}  // namespace tw
