// SPDX-License-Identifier: Apache-2.0
#include "app/FolderTrail.h"

#include <algorithm>

namespace tw::app {

void FolderTrail::Visit(const std::string& folder) {
    // An empty name, or the folder that is already current, leaves the trail unchanged, so
    // selecting the same folder again adds nothing.
    if (folder.empty() || (!folders_.empty() && folders_[at_] == folder)) return;
    // Everything after the current entry is cut off before the new folder is added.
    if (!folders_.empty()) folders_.resize(at_ + 1);
    folders_.push_back(folder);
    // Keeps at most kKeep entries: the 101st visit erases the oldest, and at_ then becomes 99.
    if (folders_.size() > kKeep) folders_.erase(folders_.begin());
    at_ = folders_.size() - 1;
}

std::string FolderTrail::Back() {
    if (!CanGoBack()) return {};
    // at_ moves first, so the folder returned is the new current one.
    return folders_[--at_];
}

std::string FolderTrail::Forward() {
    if (!CanGoForward()) return {};
    return folders_[++at_];
}

void FolderTrail::Forget(const std::string& folder) {
    // The loop walks backwards so erasing does not skip an entry. at_ is pulled down for each
    // match at or before it, and stays at 0 at least.
    for (std::size_t i = folders_.size(); i-- > 0;) {
        if (folders_[i] != folder) continue;
        folders_.erase(folders_.begin() + static_cast<std::ptrdiff_t>(i));
        if (at_ >= i && at_ > 0) --at_;
    }
}

}  // namespace tw::app
