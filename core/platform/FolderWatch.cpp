// SPDX-License-Identifier: Apache-2.0
#include "core/platform/FolderWatch.h"

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <utility>

#include "core/strings/PathText.h"

namespace tw {
namespace {

// IN_CLOSE_WRITE reports a written file once, when the writer closes it, rather than at every
// write.
constexpr std::uint32_t kEvents =
    IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF;

}  // namespace

// IN_NONBLOCK lets Drain read until the queue is empty without blocking. When init fails, fd_
// stays negative, Ok is false and nothing is watched.
FolderWatch::FolderWatch(const std::string& root) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ >= 0) Add(std::string(StripTrailingSep(root)));
}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
}

void FolderWatch::Add(const std::string& folder) {
    // IN_ONLYDIR makes the watch fail on anything but a folder, and a failed watch stops the
    // descent there.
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

void FolderWatch::Forget(const std::string& folder) {
    // The appended separator keeps "a/bc" from being taken as below "a/b".
    const std::string below = folder + kPathSep;
    for (auto it = folders_.begin(); it != folders_.end();) {
        if (it->second == folder || it->second.starts_with(below)) {
            ::inotify_rm_watch(fd_, it->first);
            it = folders_.erase(it);
        } else {
            ++it;
        }
    }
}

void FolderWatch::Moved(const std::string& from, const std::string& to) {
    // The kernel's watches follow the folder; only the names kept here change.
    const std::string below = from + kPathSep;
    for (auto& [wd, folder] : folders_) {
        // For example, moving "a/b" to "x" renames "a/b" to "x" and "a/b/c" to "x/c".
        if (folder == from)
            folder = to;
        else if (folder.starts_with(below))
            folder = to + folder.substr(from.size());
    }
}

void FolderWatch::Note(const ::inotify_event& event) {
    // The overflow event carries no folder; it only marks the list incomplete.
    if (event.mask & IN_Q_OVERFLOW) overflowed_ = true;
    // IN_IGNORED comes when a watch ends (folder removed or watch dropped). Erasing the entry
    // makes the lookup below miss.
    if (event.mask & IN_IGNORED) folders_.erase(event.wd);
    const auto it = folders_.find(event.wd);
    // A watched folder's own removal is reported by its parent too, by name.
    if (it == folders_.end() || event.len == 0) return;
    const std::string path = JoinPath(it->second, event.name);
    const bool folder = (event.mask & IN_ISDIR) != 0;
    const auto note = [&](FolderChange::Kind kind) {
        changes_.push_back({kind, path, {}, folder});
    };
    if (event.mask & IN_CLOSE_WRITE) note(FolderChange::Written);
    if (event.mask & IN_DELETE) note(FolderChange::Removed);
    if (event.mask & IN_CREATE) {
        note(FolderChange::Made);
        if (folder) Add(path);
    }
    if (event.mask & IN_MOVED_FROM) {
        // Keeps the index of this Removed change so that the matching IN_MOVED_TO can turn it into
        // a Moved. An unmatched one stays Removed.
        halfMoves_[event.cookie] = changes_.size();
        note(FolderChange::Removed);
    }
    if (event.mask & IN_MOVED_TO) {
        const auto half = halfMoves_.find(event.cookie);
        // No "moved from" with this cookie was seen: the item came from outside the tree.
        if (half == halfMoves_.end()) {
            note(FolderChange::Made);
            if (folder) Add(path);  // moved in from outside: watched from now on
            return;
        }
        FolderChange& move = changes_[half->second];
        halfMoves_.erase(half);
        move.kind = FolderChange::Moved;
        move.to = path;
        // A moved folder's kept names, and those of every folder below it, follow it.
        if (folder) Moved(move.path, path);
    }
}

bool FolderWatch::Drain() {
    // The buffer is aligned for inotify_event so that the cast below reads aligned records.
    alignas(inotify_event) char buffer[16384];
    bool any = false;
    while (true) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        // On the non-blocking descriptor an empty queue makes read fail, ending the loop.
        if (got <= 0) return any;
        any = true;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is the fixed header followed by len bytes of name, so the next one
            // starts there.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            Note(*event);
        }
    }
}

std::vector<FolderChange> FolderWatch::TakeChanges() {
    // A folder moved out of the tree keeps its watches in the kernel: they would report
    // changes under a name it no longer has.
    for (const auto& [cookie, at] : halfMoves_)
        if (changes_[at].folder) Forget(changes_[at].path);
    halfMoves_.clear();
    overflowed_ = false;
    return std::exchange(changes_, {});
}

bool FolderWatch::WaitForBurst(int quietMs, const std::function<bool()>& cancelled) {
    using Clock = std::chrono::steady_clock;
    bool changed = false;
    // Set on every drained batch, so the quiet period is measured from the last change.
    Clock::time_point last{};
    while (!cancelled()) {
        pollfd waiting{fd_, POLLIN, 0};
        ::poll(&waiting, 1, 100);
        if (Drain()) {
            changed = true;
            last = Clock::now();
        }
        // With quietMs 500 and changes at 0 and 300 ms, this returns on the first pass at or after
        // 800 ms.
        if (changed && Clock::now() - last >= std::chrono::milliseconds(quietMs)) return true;
    }
    return false;
}

}  // namespace tw
