// SPDX-License-Identifier: Apache-2.0
#pragma once
// The dialogs `--screenshot` pictures for the documentation, in order: each step opens one
// (through the window's commands where there is one) and returns when it is closed.

#include <QString>
#include <functional>
#include <vector>

namespace tw::app {

class CMainFrame;

std::vector<std::function<void()>> DialogTour(CMainFrame& window);

// The window with a page dragged over the first subfolder of the first site in the folder
// tree (the drop target highlighted), saved to `file`; the drag then leaves without a drop.
void PictureDragInProgress(CMainFrame& window, const QString& file);

}  // namespace tw::app
