// SPDX-License-Identifier: Apache-2.0
#include "app/FileController.h"

#include <QCursor>
#include <QFileInfo>
#include <QMenu>

#include "core/platform/FileUtils.h"
#include "core/settings/SettingsStore.h"
#include "core/strings/PathText.h"
#include "core/strings/Strings.h"
#include "dialogs/GDlgEditor.h"
#include "dialogs/GDlgWarn.h"
#include "engine/commands/SiteCommands.h"
#include "engine/commands/UniqueNames.h"
#include "engine/model/Node.h"
#include "ui/components/Clipboard.h"
#include "ui/components/QtText.h"

namespace tw::app {

using ui::Q;
using ui::S;

namespace {

// The drop menu, at the mouse; its first item is the default.
DropEffect AskWithDropMenu(QWidget* parent) {
    // The menu is built on the stack and run modally by exec, so it ends when this function
    // returns.
    QMenu menu(parent);
    QAction* move = menu.addAction("&Move Here");
    QAction* copy = menu.addAction("&Copy Here");
    QAction* link = menu.addAction("Make a &Shortcut Here");
    menu.addSeparator();
    // No action is kept for Cancel: choosing it, pressing Esc or clicking elsewhere all fall
    // through to None below.
    menu.addAction("Ca&ncel\tEsc");
    menu.setDefaultAction(move);
    // exec returns null when the menu is dismissed without a choice, which also gives None.
    QAction* chosen = menu.exec(QCursor::pos());
    return chosen == move   ? DropEffect::Move
           : chosen == copy ? DropEffect::Copy
           : chosen == link ? DropEffect::Link
                            : DropEffect::None;
}

}  // namespace

FileController::FileController(ControllerHost host) : host_(std::move(host)) {
    // The lambda captures this, so it is valid only while the controller lives. It is a public
    // member and can be replaced with another chooser.
    askDrop = [this] { return AskWithDropMenu(host_.parent); };
}

bool FileController::RenameTo(const QString& path, const QString& newName) {
    // The new name goes in the same folder as the old one. newName is taken as a bare name, which
    // is why a '/' in it is refused below.
    const QString target = QFileInfo(path).absolutePath() + "/" + newName;
    // Another item of that name (not the same one in other letter case), or a name no file can
    // have.
    const char* problem = nullptr;
    // Only an empty name, '/', "." and ".." are refused here; any other characters are left to the
    // rename command.
    if (newName.isEmpty() || newName.contains('/') || newName == "." || newName == "..")
        problem = "Error: an invalid character for a file name was entered";
    else if (QFileInfo::exists(target) && target.compare(path, Qt::CaseInsensitive) != 0)
        problem = "Error: the file or folder name you entered was already in use";
    if (problem) {
        // The message flashes in the status line. The caller gets false and can reopen the editor.
        host_.status(problem, true);
        return false;
    }
    // The command's own result is not looked at, so true means only that the name passed the
    // checks above.
    host_.run(std::make_unique<ESiteRenameCommand>(S(path), S(target)));
    return true;
}

void FileController::Drop(const QStringList& paths, const QString& folder,
                          Qt::KeyboardModifiers keys) {
    // Ask is resolved before the refusal test, so a move or copy chosen from the menu is checked
    // as well.
    DropEffect effect = DecideDropEffect(paths, keys, folder);
    if (effect == DropEffect::Ask) effect = askDrop();
    // Shortcuts are never refused, even into the folder the items came from.
    if (effect == DropEffect::Move || effect == DropEffect::Copy) {
        if (const int refusal = DropRefusal(paths, folder)) {
            // The refusal number doubles as the number of the message string loaded.
            host_.status(Q(LoadString(refusal)), true);
            return;
        }
    }
    switch (effect) {
        case DropEffect::Move:
            host_.run(std::make_unique<ESiteMoveCommand>(S(paths), S(folder)));
            break;
        case DropEffect::Copy:
            host_.run(std::make_unique<ESiteCopyCommand>(S(paths), S(folder)));
            break;
        case DropEffect::Link:
            host_.run(std::make_unique<ESiteShortcutCommand>(S(paths), S(folder)));
            break;
        // None ends here: a drop DecideDropEffect rules out, or a menu closed without a choice.
        default:
            host_.status("Drag and drop cancelled", true);
            break;
    }
}

void FileController::Paste(const QString& folder) {
    QStringList paths;
    bool copy = true;
    // Nothing happens when the clipboard holds no files. copy comes back false for a cut.
    if (!ui::ClipboardPaths(paths, copy)) return;
    // The source folder gets a trailing "/" to match `folder`, which carries one. E.g. clipboard
    // "/s/a.htm" and folder "/s/" are equal, ignoring case.
    const QString from = QFileInfo(paths.front()).absolutePath() + "/";
    if (from.compare(folder, Qt::CaseInsensitive) == 0) {
        // Pasting a copy into its own folder makes duplicates. A cut there is refused with message
        // 269.
        if (copy)
            host_.run(std::make_unique<ESiteDuplicateCommand>(S(paths)));
        else
            host_.status(Q(LoadString(269)), true);
        return;
    }
    if (copy)
        host_.run(std::make_unique<ESiteCopyCommand>(S(paths), S(folder)));
    else
        host_.run(std::make_unique<ESiteMoveCommand>(S(paths), S(folder)));
}

void FileController::PasteShortcut(const QString& folder) {
    QStringList paths;
    bool copy = true;
    // The copy flag is not consulted: a cut and a copy both yield shortcuts.
    if (ui::ClipboardPaths(paths, copy))
        host_.run(std::make_unique<ESiteShortcutCommand>(S(paths), S(folder)));
}

void FileController::Delete(const QStringList& paths) {
    // Also stops when the user declines the confirmation.
    if (paths.isEmpty() || !dialogs::ConfirmFileDelete(host_.parent, paths)) return;
    // The folder of the first path is passed along with the list.
    host_.run(std::make_unique<ESiteTrashCommand>(S(paths),
                                                  std::string(PathDirectory(S(paths.front())))));
}

void FileController::Duplicate(const QStringList& paths) {
    if (!paths.isEmpty()) host_.run(std::make_unique<ESiteDuplicateCommand>(S(paths)));
}

QString FileController::NewFolder(const QString& folder) {
    // A name not yet used in the folder, built from string 286 with an empty extension.
    const std::string path = MakeUniqueName(S(folder), LoadString(286), "");
    // The path is returned only when the command succeeds; callers test for the empty string.
    return host_.run(std::make_unique<ENewDirCommand>(path)) ? Q(path) : QString();
}

void FileController::Open(const QStringList& paths) {
    // Folders are skipped. Each file gets its own launch command, so each runs through the host
    // separately.
    for (const QString& path : paths)
        if (!QFileInfo(path).isDir()) host_.run(std::make_unique<ELaunchAppCommand>(S(path)));
}

void FileController::Edit(const QStringList& paths) {
    for (const QString& path : paths) EditFile(path);
}

void FileController::EditFile(const QString& path) {
    // The picture test comes first. A file that is neither a picture nor a page is passed over
    // silently.
    const bool picture = IsImageFile(S(path));
    if (!picture && !IsHtmlFile(S(path))) return;
    SettingsStore& settings = SettingsStore::Instance();
    const char* key = picture ? "GraphicsEditor" : "HtmlEditor";
    // The first edit of its kind asks which editor; Cancel skips the file.
    if (settings.ReadString(SettingsStore::kSection, key, "").empty()) {
        // The chooser is told which kind is wanted: true for pages, false for pictures.
        dialogs::GDlgEditor chooser(!picture, host_.parent);
        if (chooser.exec() != QDialog::Accepted) return;
    }
    // The setting is read again, not reused, so the editor the chooser just stored is the one
    // launched.
    host_.run(std::make_unique<ELaunchAppCommand>(
        S(path), settings.ReadString(SettingsStore::kSection, key, "")));
}

}  // namespace tw::app
