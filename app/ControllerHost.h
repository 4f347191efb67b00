// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the site and file controllers need of the window, and no more: a way to run commands
// (through the history, so they can be undone), a status line, and a few notices. Tests hand
// in plain functions and no window at all.

#include <QString>
#include <QWidget>
#include <functional>

#include "app/CommandTable.h"
#include "dialogs/CommandRunner.h"

namespace tw::app {

struct ControllerHost {
    dialogs::CommandRunner run;
    // A message in the status line; `flash` draws the eye to a refusal or an error.
    std::function<void(const QString& text, bool flash)> status;
    // The panes read the disk again.
    std::function<void()> refresh;
    // Sites were added, removed, reloaded or switched on or off: watch their folders again.
    std::function<void()> sitesChanged;
    // A command to run once the dialog that asked for it has closed.
    std::function<void(CommandId)> runLater;
    // The parent of the dialogs they open (none in tests).
    QWidget* parent = nullptr;
};

}  // namespace tw::app
