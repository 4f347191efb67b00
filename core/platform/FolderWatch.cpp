// SPDX-License-Identifier: Apache-2.0
#include "core/platform/FolderWatch.h"

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "core/strings/PathText.h"

namespace tw {
namespace {

constexpr std::uint32_t kEvents =
    IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF;

}  // namespace

FolderWatch::FolderWatch(const std::string& root) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ >= 0) Add(std::string(StripTrailingSep(root)));
}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
}

void FolderWatch::Add(const std::string& folder) {
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), kEvents | IN_ONLYDIR);
    if (wd < 0) return;
    folders_[wd] = folder;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        const std::string path = JoinPath(folder, entry->d_name);
        struct ::stat st;
        // Folders only, and not through links (a link to /usr is not the site).
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Add(path);
    }
    ::closedir(dir);
}

bool FolderWatch::Drain() {
    alignas(inotify_event) char buffer[16384];
    bool any = false;
    while (true) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) return any;
        any = true;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // A folder made (or moved in) is watched too.
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) &&
                event->len > 0)
                if (const auto it = folders_.find(event->wd); it != folders_.end())
                    Add(JoinPath(it->second, event->name));
            if (event->mask & IN_IGNORED) folders_.erase(event->wd);
        }
    }
}

bool FolderWatch::WaitForBurst(int quietMs, const std::function<bool()>& cancelled) {
    using Clock = std::chrono::steady_clock;
    bool changed = false;
    Clock::time_point last{};
    while (!cancelled()) {
        pollfd waiting{fd_, POLLIN, 0};
        ::poll(&waiting, 1, 100);
        if (Drain()) {
            changed = true;
            last = Clock::now();
        }
        if (changed && Clock::now() - last >= std::chrono::milliseconds(quietMs)) return true;
    }
    return false;
}

}  // namespace tw
