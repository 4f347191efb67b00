// SPDX-License-Identifier: Apache-2.0
#include "app/SizeCounter.h"

#include <chrono>
#include <string>
#include <vector>

#include "core/platform/DirectoryEnumerator.h"
#include "core/platform/FileUtils.h"
#include "core/strings/PathText.h"

namespace tw::app {

// Stopping here joins the worker, so the thread, which uses this object, never outlives it.
SizeCounter::~SizeCounter() {
    Stop();
}

// The flag is reset after the join so each Start makes its own; the worker keeps its own copy of
// the shared pointer.
void SizeCounter::Stop() {
    if (stop_) *stop_ = true;
    if (worker_.joinable()) worker_.join();
    stop_.reset();
}

void SizeCounter::Start(const QStringList& paths, bool recursive) {
    Stop();
    // The zero report clears the pane's totals at once; only an empty list makes it the final one,
    // with done true.
    emit Counted(0, 0, paths.isEmpty());
    if (paths.isEmpty()) return;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::string> pending;
    // The paths are copied to std::string on this thread and moved into the worker, so the worker
    // reads no Qt list.
    for (const QString& path : paths) pending.push_back(path.toStdString());
    worker_ = std::thread([this, stop = stop_, pending = std::move(pending), recursive]() mutable {
        using Clock = std::chrono::steady_clock;
        qint64 files = 0, bytes = 0;
        auto reported = Clock::now();
        // The totals go to the window a few times a second, not after every file.
        auto report = [&](bool done) {
            // Reports come at most every 100 ms, except the final one, which always goes.
            if (!done && Clock::now() - reported < std::chrono::milliseconds(100)) return;
            reported = Clock::now();
            QMetaObject::invokeMethod(
                this, [this, files, bytes, done] { emit Counted(files, bytes, done); },
                Qt::QueuedConnection);
        };
        std::vector<std::pair<std::string, bool>> work;  // path, whether it was asked for
        // Pushed in reverse so that pop_back takes the paths in the order given; the stack makes
        // the walk depth-first.
        for (auto it = pending.rbegin(); it != pending.rend(); ++it) work.emplace_back(*it, true);
        while (!work.empty() && !*stop) {
            auto [path, top] = std::move(work.back());
            work.pop_back();
            const FileStamp stamp = StampOf(path);
            // A link counts as a file even when it points at a folder, so linked folders are not
            // entered.
            if (!stamp.isFolder || stamp.isLink) {
                ++files;
                bytes += stamp.size;
                report(false);
                continue;
            }
            // A chosen folder is always listed, but without `recursive` its subfolders are skipped
            // uncounted: folder A holding file f and folder B counts 1 file.
            if (!top && !recursive) continue;
            DirectoryEnumerator entries(std::string(StripTrailingSep(path)) + kPathSep, "*");
            std::string entry;
            while (!*stop && entries.Next(entry, true)) work.emplace_back(entry, false);
        }
        // A stopped count sends no final report, so done never arrives for it.
        if (!*stop) report(true);
    });
}

}  // namespace tw::app
