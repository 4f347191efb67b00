// SPDX-License-Identifier: Apache-2.0
#include "app/ChangeNotifier.h"

#include <QSocketNotifier>
#include <cstring>

#include "core/log/Log.h"

namespace tw::app {

// The timer is single-shot and every change restarts it, so Changed fires only after quietMs pass
// with no new change: with 400 ms, changes at 0, 100 and 350 ms give one report at about 750 ms.
ChangeNotifier::ChangeNotifier(int quietMs) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietMs);
    connect(&quiet_, &QTimer::timeout, this, [this] {
        // The set is copied and cleared before the signal goes out, so changes that arrive while
        // the receivers work are gathered for the next report and not lost with this one.
        const QList<void*> sites(pending_.begin(), pending_.end());
        pending_.clear();
        if (!sites.isEmpty()) emit Changed(sites);
    });
}

ChangeNotifier::~ChangeNotifier() = default;

void ChangeNotifier::Install(const QString& folder, void* site) {
    // The watch and its notifier are held together by site; a second Install for the same site
    // replaces the old entry and destroys its watch and notifier.
    auto watched = std::make_shared<Watched>();
    watched->watch = std::make_unique<FolderWatch>(folder.toStdString());
    // When the folder cannot be watched, errno is logged and nothing is stored, so that site never
    // reports.
    if (!watched->watch->Ok()) {
        ELog::Instance().WriteLogFile("Error in Notify(): " + folder.toStdString() + ": " +
                                      std::strerror(errno));
        return;
    }
    watched->ready = std::make_unique<QSocketNotifier>(watched->watch->Fd(), QSocketNotifier::Read);
    FolderWatch* watch = watched->watch.get();
    // The raw watch pointer stays valid: the connection belongs to the notifier, which is
    // destroyed before the watch of the same entry.
    connect(watched->ready.get(), &QSocketNotifier::activated, this, [this, watch, site] {
        // A wake-up for which Drain returns false adds no site and leaves the timer as it was.
        if (!watch->Drain()) return;
        pending_.insert(site);
        quiet_.start();  // restarted by every change of the burst
    });
    watched_.insert(site, std::move(watched));
    ELog::Instance().WriteLogFile("# Notifier installed (" + folder.toStdString() + ")");
}

void ChangeNotifier::RemoveAll() {
    watched_.clear();
    pending_.clear();
    quiet_.stop();
}

// An unknown site returns no changes and leaves `*overflowed` unwritten, so the caller should set
// it first.
std::vector<FolderChange> ChangeNotifier::TakeChanges(void* site, bool* overflowed) {
    const auto it = watched_.find(site);
    if (it == watched_.end()) return {};
    FolderWatch& watch = *it.value()->watch;
    watch.Drain();  // what came since the report belongs to the same burst
    *overflowed = watch.Overflowed();
    return watch.TakeChanges();
}

// Each watch's queued changes are read and thrown away, and no report stays pending.
void ChangeNotifier::Discard() {
    // The kernel has queued a command's changes by the time its calls return.
    for (const auto& watched : std::as_const(watched_)) {
        watched->watch->Drain();
        watched->watch->TakeChanges();
    }
    pending_.clear();
    quiet_.stop();
}

// Only sites whose watch still holds changes after draining are queued; if there are none, the
// timer is not started.
void ChangeNotifier::Resume() {
    for (auto it = watched_.cbegin(); it != watched_.cend(); ++it) {
        FolderWatch& watch = *it.value()->watch;
        watch.Drain();
        if (watch.HasChanges()) pending_.insert(it.key());
    }
    if (!pending_.isEmpty()) quiet_.start();
}

}  // namespace tw::app
