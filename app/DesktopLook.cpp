// SPDX-License-Identifier: Apache-2.0
#include "app/DesktopLook.h"

#include <QFileInfo>
#include <QIcon>

namespace tw::app {

QString ChooseIconTheme(const QString& current, const QStringList& searchPaths) {
    // "hicolor" is only the shared base every theme inherits: with it alone there are no
    // folder or document icons, which is what a bare X session or a minimal window manager
    // gives.
    if (!current.isEmpty() && current != "hicolor") return current;
    static const char* const kComplete[] = {"Adwaita", "breeze",      "Papirus", "elementary",
                                            "Yaru",    "Humanity",    "Tango",   "gnome",
                                            "oxygen",  "Adwaita-dark"};
    for (const char* theme : kComplete)
        for (const QString& root : searchPaths)
            if (QFileInfo::exists(root + "/" + theme + "/index.theme")) return theme;
    return {};
}

void SettleDesktopLook() {
    const QString theme = ChooseIconTheme(QIcon::themeName(), QIcon::themeSearchPaths());
    if (!theme.isEmpty() && theme != QIcon::themeName()) QIcon::setThemeName(theme);
}

}  // namespace tw::app
