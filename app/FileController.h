// SPDX-License-Identifier: Apache-2.0
#pragma once
// File operations asked for in the window — rename in place, drop, paste, delete, duplicate,
// new folder, open and edit — each turned into the site command that keeps links valid and
// run through the host's command runner.

#include <QStringList>
#include <Qt>
#include <functional>

#include "app/ControllerHost.h"
#include "app/DropRules.h"

namespace tw::app {

class FileController {
  public:
    explicit FileController(ControllerHost host);

    // An in-place rename checked, then run; false (the reason in the status line) when no
    // file may have that name here, so the editor can open again.
    bool RenameTo(const QString& path, const QString& newName);
    // Files dropped on a folder: moved, copied or linked as the drop rules say (asking with
    // `askDrop` when the settings leave it to the user).
    void Drop(const QStringList& paths, const QString& folder, Qt::KeyboardModifiers keys);
    // The clipboard's files into a folder (with a trailing separator): copied or moved; into
    // the folder they came from a copy becomes a duplicate and a cut is refused.
    void Paste(const QString& folder);
    // Links to the clipboard's files made in a folder.
    void PasteShortcut(const QString& folder);
    // To the trash, after the confirmation the settings ask for.
    void Delete(const QStringList& paths);
    void Duplicate(const QStringList& paths);
    // "New Folder" (or "New Folder(2)"...) made in a folder; its path, or empty on failure.
    QString NewFolder(const QString& folder);
    // Files opened with the desktop's program for each (folders passed over).
    void Open(const QStringList& paths);
    // Pages and pictures in the chosen editors (asked for the first time of each kind).
    void Edit(const QStringList& paths);
    void EditFile(const QString& path);

    // How the drop is asked when the settings say "Always popup menu": the drop menu at the
    // mouse by default.
    std::function<DropEffect()> askDrop;

  private:
    ControllerHost host_;
};

}  // namespace tw::app
