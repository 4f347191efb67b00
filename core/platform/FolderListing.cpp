// SPDX-License-Identifier: Apache-2.0
#include "core/platform/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>

#include <climits>
#include <memory>

#include "core/strings/PathText.h"

namespace tw {

FolderListing ListFolder(const std::string& folder) {
    FolderListing listing;
    struct Closer {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    // The Closer deleter closes the folder on every return path.
    const std::unique_ptr<DIR, Closer> dir(::opendir(folder.c_str()));
    if (!dir) {
        listing.openFailed = true;
        return listing;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // The joined path folder + separator + name must leave room for the ending zero. With
        // PATH_MAX 4096, a 4090-character folder and a 6-character name give 4097 > 4095, so the
        // entry is counted in skippedTooLong and not listed.
        if (folder.size() + 1 + name.size() > PATH_MAX - 1) {
            ++listing.skippedTooLong;
            continue;
        }
        ListedEntry& listed = listing.entries.emplace_back();
        listed.name = name;
        // By name in the folder held open: a whole path would be walked by the kernel folder
        // by folder again for every entry.
        listed.found =
            ::fstatat(::dirfd(dir.get()), entry->d_name, &listed.status, AT_SYMLINK_NOFOLLOW) == 0;
    }
    return listing;
}

std::uint64_t RegularFileBytes(const FolderListing& listing) {
    std::uint64_t total = 0;
    for (const ListedEntry& entry : listing.entries)
        if (entry.found && S_ISREG(entry.status.st_mode))
            total += static_cast<std::uint64_t>(entry.status.st_size);
    return total;
}

std::uint64_t FileBytesBelow(const std::string& folder) {
    const FolderListing listing = ListFolder(folder);
    std::uint64_t total = RegularFileBytes(listing);
    for (const ListedEntry& entry : listing.entries)
        if (entry.IsFolder()) total += FileBytesBelow(folder + kPathSep + entry.name);
    return total;
}

}  // namespace tw
