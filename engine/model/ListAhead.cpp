// SPDX-License-Identifier: Apache-2.0
#include "engine/model/ListAhead.h"

#include <algorithm>

#include "core/strings/PathText.h"
#include "engine/model/Node.h"

namespace tw {

EListAhead::EListAhead(std::string root, bool countBytes, std::size_t window)
    : root_(std::move(root)), countBytes_(countBytes), window_(window) {
    thread_ = std::thread([this] { Work(); });
}

EListAhead::~EListAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void EListAhead::Work() {
    // The tree's pre-order: a folder, then each of its folders (sorted as the tree sorts
    // them) with all below it. Hidden folders get no node: they are counted at the end.
    std::vector<std::string> stack{root_};
    std::vector<std::string> hidden;
    std::uint64_t bytes = 0;
    while (!stack.empty()) {
        const std::string folder = std::move(stack.back());
        stack.pop_back();
        FolderListing listing = ListFolder(folder);
        bytes += RegularFileBytes(listing);
        const std::size_t below = stack.size();
        for (const ListedEntry& entry : listing.entries)
            if (entry.IsFolder())
                (entry.name.front() == '.' ? hidden : stack)
                    .push_back(folder + kPathSep + entry.name);
        // The first in the tree's order on top.
        std::sort(
            stack.begin() + static_cast<std::ptrdiff_t>(below), stack.end(),
            [](const std::string& a, const std::string& b) { return EDirNode::PathLess(b, a); });
        if (!Keep(folder, std::move(listing))) return;
    }
    {
        std::lock_guard lock(mutex_);
        listingDone_ = true;
    }
    changed_.notify_all();
    if (countBytes_)
        for (const std::string& folder : hidden) {
            if (std::lock_guard lock(mutex_); stopping_) return;
            bytes += FileBytesBelow(folder);
        }
    {
        std::lock_guard lock(mutex_);
        bytes_ = bytes;
        bytesDone_ = true;
    }
    changed_.notify_all();
}

bool EListAhead::Keep(const std::string& folder, FolderListing listing) {
    std::unique_lock lock(mutex_);
    // Not kept when the walk listed it itself meanwhile, or asks for nothing more.
    if (taken_.erase(folder) || takesOver_) return !stopping_;
    if (entriesKept_ >= window_) {
        // The walk lists what it asks for itself while this waits, so it never waits for it.
        waitingForRoom_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return stopping_ || takesOver_ || entriesKept_ < window_; });
        waitingForRoom_ = false;
    }
    if (stopping_) return false;
    if (takesOver_) return true;
    entriesKept_ += listing.entries.size();
    listed_.emplace(folder, std::move(listing));
    changed_.notify_all();
    return true;
}

std::optional<FolderListing> EListAhead::Take(const std::string& folder) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (auto it = listed_.find(folder); it != listed_.end()) {
            FolderListing listing = std::move(it->second);
            listed_.erase(it);
            entriesKept_ -= listing.entries.size();
            changed_.notify_all();
            return listing;
        }
        if (listingDone_ || waitingForRoom_) {
            if (!listingDone_) taken_.insert(folder);
            return std::nullopt;
        }
        changed_.wait(lock);
    }
}

std::uint64_t EListAhead::Bytes() {
    std::unique_lock lock(mutex_);
    // Listings not taken by now never will be (a folder the walk found inside itself): they
    // must not hold the worker up.
    takesOver_ = true;
    listed_.clear();
    changed_.notify_all();
    changed_.wait(lock, [this] { return bytesDone_ || stopping_; });
    return bytes_;
}

}  // namespace tw
