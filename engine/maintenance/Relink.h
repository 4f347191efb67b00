// SPDX-License-Identifier: Apache-2.0
#pragma once
// Moves made by other programs (mv, git mv, a file manager) told afterwards, so that the links
// they broke can be pointed at the files' new places. Two witnesses: what Tidewright last saw
// of the site's files (each one's device, inode and size, kept after every load and command),
// and, in a git work tree, git's own rename detection and the index's content of the files
// that went.

#include <sys/stat.h>

#include <cstdint>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/platform/WholeFile.h"
#include "engine/maintenance/FixLinks.h"

namespace tw {

class EAppSite;
class ENode;
class ESite;

// One file or folder of a site as Tidewright last saw it.
struct FileMark {
    std::string path;  // from the site's folder, with a leading separator: "/a/b.html"
    std::uint64_t device = 0, inode = 0, size = 0;
    bool folder = false;
};

// What was seen of a file's entry on disk (a link's own, not what it names).
struct EntryStatus {
    std::uint64_t device = 0, inode = 0, size = 0;
    bool folder = false;

    static EntryStatus Of(const struct ::stat& status);
};
// Each node's entry as the load listed it: the record made right after needs no new look.
using SeenEntries = std::pmr::unordered_map<const ENode*, EntryStatus>;

// The record's file: NAME_files.tsv in the Config folder (NAME the site's links key).
std::string FilesRecordPath(const ESite& site);
// The site's files and folders as they are now (its tree's nodes, each looked up on disk).
std::vector<FileMark> MarksOf(const EAppSite& site);
// The record of the site's files as they are now (keeping what the last record knew of files
// that are now elsewhere), made before it is put in place: a check makes it beside its load,
// on a core of its own, and keeps it only when the load ends well.
class SiteFilesRecord {
  public:
    // With `seen`, a node found there is not looked up on disk again.
    explicit SiteFilesRecord(const EAppSite& site, const SeenEntries* seen = nullptr);
    // Puts the record in place; false when it could not be written.
    bool Commit() { return out_.Commit(0644); }

  private:
    AtomicFileWriter out_;
};
// Writes the record of the site's files as they are now; false when it could not.
bool RememberSiteFiles(const EAppSite& site);
// The record last written; empty when there is none.
std::vector<FileMark> ReadSiteFiles(const ESite& site);

// A file or folder gone from its place, and where it may have gone (one place: a move).
struct MovedOutside {
    std::string from;
    std::vector<std::string> to;
};
// Compares `before` with the site as it is now; adds what git tells when the site is in a
// git work tree, and the renames the kernel reported as they happened (`seen`: from, to).
// Paths as in FileMark.
std::vector<MovedOutside> FindMovesOutside(
    const EAppSite& site, const std::vector<FileMark>& before,
    const std::vector<std::pair<std::string, std::string>>& seen = {});

struct RelinkPlan {
    std::vector<ESiteRelinkCommand::Move> moves;  // broken links and their new targets
    // Broken links whose file went to more than one candidate: listed, never guessed.
    std::vector<std::pair<std::string, std::vector<std::string>>> ambiguous;
    int links = 0;  // link occurrences the moves will mend
    int files = 0;  // moved files and folders they lead to
};
// The site's broken links that name a moved file's old place (or a place below a moved
// folder), with the new place.
RelinkPlan PlanRelink(const EAppSite& site, const std::vector<MovedOutside>& moves);

}  // namespace tw
