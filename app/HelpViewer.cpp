// SPDX-License-Identifier: Apache-2.0
#include "app/HelpViewer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>

#include "app/Choosers.h"
#include "engine/services/UiServices.h"

namespace tw::app {
namespace {

// A function-local static: the folder found lasts for the program's life and is shared by
// FindFolder and HelpFolder.
QString& Found() {
    static QString folder;
    return folder;
}

// A folder counts only when main.htm is in it.
bool HasPages(const QString& folder) {
    return QFileInfo::exists(folder + "/main.htm");
}

QString FindFolder(QWidget* parent) {
    // Once a folder is known, nothing is searched or asked again.
    if (!Found().isEmpty()) return Found();
    const QString exe = QApplication::applicationDirPath();
    // Beside an installed program, then the source tree the program was built from.
    for (const QString& candidate :
         {exe + "/../share/tidewright/help", exe + "/help", QString(TW_HELP_DIR)}) {
        // The first candidate with the pages wins and is stored as an absolute path.
        if (HasPages(candidate)) return Found() = QDir(candidate).absolutePath();
    }
    const std::string question = "Cannot find the help file " + exe.toStdString() +
                                 "/help/main.htm.\nWould you like to locate it yourself?";
    // On No nothing is stored, so the next request searches and asks again.
    if (!EUiServices::Instance().AskYesNo(question)) return {};
    const QString chosen = BrowseFolderFrom(parent, exe);
    // A chosen folder without main.htm is not kept, and the empty result makes ShowHelpTopic
    // return false.
    if (!chosen.isEmpty() && HasPages(chosen)) Found() = chosen;
    return Found();
}

}  // namespace

QString HelpFolder() {
    return Found();
}

bool ShowHelpTopic(QWidget* parent, const QString& page) {
    // QPointer becomes null when the window deletes itself on close, so the next call builds a new
    // one.
    static QPointer<QTextBrowser> viewer;
    const QString folder = FindFolder(parent);
    if (folder.isEmpty()) return false;
    if (!viewer) {
        viewer = new QTextBrowser;  // a window of its own, deleted when closed
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setWindowTitle("Tidewright Help");
        viewer->setOpenExternalLinks(true);
        // Relative links in the pages resolve against the folder found when the window was made.
        viewer->setSearchPaths({folder});
        viewer->resize(720, 560);
    }
    viewer->setSource(QUrl::fromLocalFile(folder + "/" + page));
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return true;
}

}  // namespace tw::app
