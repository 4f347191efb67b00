// SPDX-License-Identifier: Apache-2.0
#pragma once
// Changes other programs made to a loaded site's files (an editor saving a page, a file
// copied in or deleted), taken into the site's link web without loading the site again: each
// changed page is read alone, a file that appeared resolves the links waiting for it, one that
// went breaks the links to it, and the orphans follow.

#include <cstddef>
#include <string>
#include <vector>

#include "core/platform/FolderWatch.h"

namespace tw {

class EAppSite;

struct TakeInOutcome {
    // False when the changes were too many (or the list is incomplete): nothing was taken in,
    // and the site is to be loaded again.
    bool taken = false;
    std::vector<std::string> pagesRead;  // pages whose links were read again
    std::vector<std::string> added;      // files and folders that gained nodes
    std::vector<std::string> removed;    // ... that lost theirs
    bool orphansChanged = false;
    bool Empty() const { return pagesRead.empty() && added.empty() && removed.empty(); }
};

// More changed paths than this in one burst are better served by a load.
inline constexpr std::size_t kTakeInLimit = 500;

// Takes the changes into the site (which must be loaded and tracked) and announces what
// changed to the views. The disk decides: a path is looked at as it is now, whatever the
// change said of it.
TakeInOutcome TakeInChanges(EAppSite& site, const std::vector<FolderChange>& changes,
                            std::size_t limit = kTakeInLimit);

}  // namespace tw
