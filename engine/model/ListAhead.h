// SPDX-License-Identifier: Apache-2.0
#pragma once
// Listing a site's folders on another core ahead of the making of its tree. Making a node
// takes the entry's status, one system call per file; a worker lists the folders (their
// entries and statuses) in the order the tree's pre-order walk asks for them, while the walk
// makes the nodes of the folders before. A folder the worker has not listed (it got no room,
// or never meant to: a hidden one, which gets no node) is listed by the walk itself, so the
// tree is the same either way. At most a window of entries is listed ahead.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/platform/FolderListing.h"

namespace tw {

class EListAhead {
  public:
    // `root` without a trailing separator. With `countBytes`, the bytes of every regular
    // file below it are counted too, hidden folders' included (listed last, for that alone).
    EListAhead(std::string root, bool countBytes, std::size_t window = 16384);
    ~EListAhead();
    EListAhead(const EListAhead&) = delete;
    EListAhead& operator=(const EListAhead&) = delete;

    // The folder's listing, waited for while the worker may still give it; nullopt when it
    // will not (the caller lists the folder itself).
    std::optional<FolderListing> Take(const std::string& folder);
    // The bytes counted (with `countBytes`), once the worker is done. No listing is taken
    // after this.
    std::uint64_t Bytes();

  private:
    void Work();
    // Keeps a listing for Take, waiting for room; false when the work is to stop.
    bool Keep(const std::string& folder, FolderListing listing);

    const std::string root_;
    const bool countBytes_;
    const std::size_t window_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::unordered_map<std::string, FolderListing> listed_;  // not taken yet
    std::unordered_set<std::string> taken_;  // asked for: not to be kept if listed after
    std::size_t entriesKept_ = 0;
    bool waitingForRoom_ = false;
    bool takesOver_ = false;
    bool listingDone_ = false;
    bool bytesDone_ = false;
    bool stopping_ = false;
    std::uint64_t bytes_ = 0;
    std::thread thread_;
};

}  // namespace tw
