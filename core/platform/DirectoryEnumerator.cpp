// SPDX-License-Identifier: Apache-2.0
#include "core/platform/DirectoryEnumerator.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <climits>
#include <vector>

#include "core/platform/Drives.h"
#include "core/strings/PathText.h"

namespace tw {
namespace {

struct DrivePosition {
    std::vector<std::string> drives;
    std::size_t index = 0;
};

// One drive position for the whole process, made on first use and shared by every enumerator that
// lists the drives.
DrivePosition& Position() {
    static DrivePosition position;
    return position;
}

}  // namespace

DirectoryEnumerator::DirectoryEnumerator(std::string folder, std::string pattern)
    : folder_(std::move(folder)), pattern_(std::move(pattern)) {
    // Appends the separator so Next can join folder_ and an entry name by plain concatenation;
    // "/tmp" becomes "/tmp/".
    if (!folder_.empty() && folder_.back() != kPathSep) folder_ += kPathSep;
}

bool DirectoryEnumerator::NextDrive(std::string& out) {
    DrivePosition& pos = Position();
    // The drive list is read afresh at the start of each pass and kept until that pass ends.
    if (pos.index == 0) pos.drives = DriveRoots();
    if (pos.index >= pos.drives.size()) {
        // Rewinds at the end, so the next caller starts a new pass.
        pos.index = 0;
        return false;
    }
    out = pos.drives[pos.index++];
    return true;
}

bool DirectoryEnumerator::Next(std::string& out, bool fullPath) {
    if (folder_.empty()) return NextDrive(out);
    // The folder is opened on the first call only; once the listing ends dir_ is reset while
    // started_ stays true, so later calls return false.
    if (!started_) {
        started_ = true;
        dir_.reset(::opendir(folder_.c_str()));
        openFailed_ = !dir_;
    }
    if (!dir_) return false;
    while (dirent* entry = ::readdir(dir_.get())) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (pattern_ != "*" && ::fnmatch(pattern_.c_str(), entry->d_name, 0) != 0) continue;
        // Keeps room for the terminating NUL: with a PATH_MAX of 4096, a joined length of 4095
        // passes and 4096 is skipped.
        if (fullPath && folder_.size() + name.size() > PATH_MAX - 1) {
            ++skippedTooLong_;
            continue;
        }
        out = fullPath ? folder_ + std::string(name) : std::string(name);
        lastWasLink_ = entry->d_type == DT_LNK;
        // Some file systems leave d_type unknown; lstat on the entry then tells whether it is a
        // link.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            lastWasLink_ =
                ::lstat((folder_ + std::string(name)).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        }
        return true;
    }
    dir_.reset();
    return false;
}

}  // namespace tw
