// SPDX-License-Identifier: Apache-2.0
#pragma once
// A folder's entries read in one go: each name with the status of the entry itself (a link's
// own, not its target's), looked up by name in the open folder. What walks a tree (the site's
// load, the count of its bytes) reads each folder this way, on whichever thread.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

struct ListedEntry {
    std::string name;
    bool found = false;  // the status could be read (the entry may have gone since)
    struct ::stat status {};

    bool IsLink() const { return found && S_ISLNK(status.st_mode); }
    bool IsFolder() const { return found && S_ISDIR(status.st_mode); }
};

struct FolderListing {
    std::vector<ListedEntry> entries;  // in the order the folder lists them
    bool openFailed = false;
    int skippedTooLong = 0;  // entries whose full path would be longer than the platform allows
};

// `folder` without a trailing separator; "." and ".." are left out.
FolderListing ListFolder(const std::string& folder);

// The bytes of the listing's regular files (a link or a folder counts nothing).
std::uint64_t RegularFileBytes(const FolderListing& listing);
// The bytes of every regular file below `folder` at any depth, hidden ones too, each counted
// once: links are not followed.
std::uint64_t FileBytesBelow(const std::string& folder);

}  // namespace tw
