// SPDX-License-Identifier: Apache-2.0
#pragma once
// The icons on any Linux desktop: the desktop's own icon theme when its session names one;
// otherwise the first complete theme installed, with the style's built-in icons standing in
// for any the theme lacks. (Without a desktop's platform theme Qt already draws with Fusion.)

#include <QString>
#include <QStringList>

namespace tw::app {

// The icon theme to use: `current` when a desktop chose it, else the first well-known full
// theme found under `searchPaths`; empty when there is none (the built-in icons serve).
QString ChooseIconTheme(const QString& current, const QStringList& searchPaths);

// Applies the choice to the running application; before any window is made.
void SettleDesktopLook();

}  // namespace tw::app
