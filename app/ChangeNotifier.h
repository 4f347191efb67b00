// SPDX-License-Identifier: Apache-2.0
#pragma once
// Watches the tracked sites' folders (inotify: each folder and every folder below it, folders
// made later included) and reports changes in bursts: many changes close together are one
// report, so that a build that rewrites a hundred pages is taken in once.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <memory>
#include <vector>

#include "core/platform/FolderWatch.h"

class QSocketNotifier;

namespace tw::app {

class ChangeNotifier : public QObject {
    Q_OBJECT
  public:
    explicit ChangeNotifier(int quietMs = 400);
    ~ChangeNotifier() override;
    // Watches the folder and everything below it; `site` is passed back with each report.
    void Install(const QString& folder, void* site);
    void RemoveAll();
    // The changes made to the site's folder since the last time; `overflowed` set when the
    // kernel dropped some (then anything may have changed).
    std::vector<FolderChange> TakeChanges(void* site, bool* overflowed);
    // Forgets what changed until now: the program's own commands keep the sites up to date.
    void Discard();
    // Reports again, after the quiet time, the sites whose changes were not taken (a report
    // came while the window could not take them in).
    void Resume();

  signals:
    // Something changed in the watched folders of these sites since the last report.
    void Changed(const QList<void*>& sites);

  private:
    struct Watched {
        std::unique_ptr<FolderWatch> watch;
        std::unique_ptr<QSocketNotifier> ready;
    };
    QHash<void*, std::shared_ptr<Watched>> watched_;
    QSet<void*> pending_;
    QTimer quiet_;
};

}  // namespace tw::app
