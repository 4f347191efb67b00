// SPDX-License-Identifier: Apache-2.0
#include "app/Choosers.h"

#include <QFileDialog>
#include <QFileInfo>

namespace tw::app {
namespace {

// A function-local static, so every chooser shares it for the whole run; it stays empty until the
// first choice that is not cancelled.
QString& Last() {
    static QString folder;
    return folder;
}

QString StartAt(const QString& path) {
    return path.isEmpty() ? Last() : path;
}

// A cancelled dialog gives an empty path and leaves the last folder as it was; a chosen file
// stores its folder, so "/srv/site/index.html" makes "/srv/site" the next start.
QString Chosen(const QString& path, bool isFolder) {
    if (!path.isEmpty()) Last() = isFolder ? path : QFileInfo(path).absolutePath();
    return path;
}

}  // namespace

QString LastFolder() {
    return Last();
}

QString SaveAsFrom(QWidget* parent, const QString& title, const QString& path,
                   const QString& filter) {
    // An empty filter falls back to "All Files (*)", and the title always gets the program's
    // prefix.
    return Chosen(QFileDialog::getSaveFileName(parent, "Tidewright: " + title, StartAt(path),
                                               filter.isEmpty() ? "All Files (*)" : filter),
                  false);
}

QString OpenFrom(QWidget* parent, const QString& title, const QString& path,
                 const QString& filter) {
    return Chosen(QFileDialog::getOpenFileName(parent, "Tidewright: " + title, StartAt(path),
                                               filter.isEmpty() ? "All Files (*)" : filter),
                  false);
}

QString BrowseFolderFrom(QWidget* parent, const QString& folder) {
    return Chosen(
        QFileDialog::getExistingDirectory(parent, "Tidewright: Select Directory", StartAt(folder)),
        true);
}

}  // namespace tw::app
