// SPDX-License-Identifier: Apache-2.0
#pragma once
// Changes below a folder, as the kernel reports them (inotify): files written, made, removed
// or moved, in the folder and every folder below it (folders made later included). The
// changes are kept in the order they came until taken; the two halves of a rename inside the
// watched tree come out as one move.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct inotify_event;

namespace tw {

struct FolderChange {
    enum Kind { Written, Made, Removed, Moved };
    Kind kind = Written;
    std::string path;  // for a move, where it was
    std::string to;    // for a move, where it is now
    bool folder = false;
};

class FolderWatch {
  public:
    explicit FolderWatch(const std::string& root);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool Ok() const { return fd_ >= 0; }
    // For an event loop of its own: readable when changes wait (then call Drain).
    int Fd() const { return fd_; }
    // Reads what is waiting and keeps it; true when anything was.
    bool Drain();
    // Waits for a burst of changes to end (`quietMs` without another); false when
    // `cancelled()` turns true first.
    bool WaitForBurst(int quietMs, const std::function<bool()>& cancelled);
    bool HasChanges() const { return !changes_.empty() || overflowed_; }
    // The changes kept so far, oldest first; the watch starts a new list.
    std::vector<FolderChange> TakeChanges();
    // Whether the kernel dropped changes since the last TakeChanges (its queue overflowed):
    // the list is then incomplete and anything below the root may have changed.
    bool Overflowed() const { return overflowed_; }

  private:
    void Add(const std::string& folder);     // the folder and the folders below it
    void Forget(const std::string& folder);  // stops watching it and the folders below it
    void Moved(const std::string& from, const std::string& to);  // watches follow a folder
    void Note(const ::inotify_event& event);

    int fd_ = -1;
    std::map<int, std::string> folders_;  // watch descriptor -> folder
    std::vector<FolderChange> changes_;
    std::map<std::uint32_t, std::size_t> halfMoves_;  // cookie -> its "moved from" change
    bool overflowed_ = false;
};

}  // namespace tw
