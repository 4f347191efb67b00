// SPDX-License-Identifier: Apache-2.0
#pragma once
// Changes below a folder, as the kernel reports them (inotify): files written, made, removed
// or moved, in the folder and every folder below it (folders made later included).

#include <functional>
#include <map>
#include <string>

namespace tw {

class FolderWatch {
  public:
    explicit FolderWatch(const std::string& root);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool Ok() const { return fd_ >= 0; }
    // Waits for a burst of changes to end (`quietMs` without another); false when
    // `cancelled()` turns true first.
    bool WaitForBurst(int quietMs, const std::function<bool()>& cancelled);

  private:
    void Add(const std::string& folder);  // the folder and the folders below it
    // Reads what is waiting; true when anything was.
    bool Drain();

    int fd_ = -1;
    std::map<int, std::string> folders_;  // watch descriptor -> folder
};

}  // namespace tw
