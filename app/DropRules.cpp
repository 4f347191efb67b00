// SPDX-License-Identifier: Apache-2.0
#include "app/DropRules.h"

#include <QDir>
#include <QFileInfo>

#include "core/platform/Drives.h"
#include "core/platform/FileUtils.h"
#include "core/settings/SettingsStore.h"

namespace tw::app {

// The rules are tried in a fixed order, and the first that applies decides: nothing to drop or no
// target, a CD-ROM target, an item dropped onto itself, a whole drive, the held keys, and last the
// drop settings.
DropEffect DecideDropEffect(const QStringList& paths, Qt::KeyboardModifiers keys,
                            const QString& targetFolder) {
    if (paths.isEmpty() || targetFolder.isEmpty()) return DropEffect::None;
    // Looked up once, then used for the CD-ROM test here and the mount-point and drive-type tests
    // below.
    const MountEntry target = MountOf(targetFolder.toStdString());
    if (DriveTypeOf(target) == DriveType::CdRom) return DropEffect::None;
    // The comparison is of absolute paths without regard to letter case, so "/a/Docs" dropped on
    // "/a/docs" gives None.
    const QString bareTarget = QFileInfo(targetFolder).absoluteFilePath();
    for (const QString& path : paths)
        if (QFileInfo(path).absoluteFilePath().compare(bareTarget, Qt::CaseInsensitive) == 0)
            return DropEffect::None;  // a folder onto itself
    const std::string first = paths.front().toStdString();
    // Only the first path is tested. A path equal to its own mount point is a drive root, e.g.
    // "/media/usb" mounted at "/media/usb", and a drive is always linked, whatever keys are held.
    if (MountOf(first).mountPoint == first) return DropEffect::Link;  // a whole drive
    const bool shift = keys & Qt::ShiftModifier, control = keys & Qt::ControlModifier;
    if (shift && control) return DropEffect::Link;
    if (shift) return DropEffect::Move;
    if (control) return DropEffect::Copy;
    // The setting to read: one program file wins even across mount points; otherwise a different
    // mount point picks the removable or the other-drive setting; otherwise the same-file-system
    // one.
    const char* key = "0DnDSame";
    if (paths.size() == 1 && IsProgramFile(first))
        key = "0DnDExe";
    else if (MountOf(first).mountPoint != target.mountPoint)
        key = DriveTypeOf(target) == DriveType::Removable ? "1DnDRemovable" : "0DnDDiff";
    // Stored values 1, 2 and 3 give copy, shortcut and ask. 0 and any other value give a move.
    switch (SettingsStore::Instance().ReadInt(key)) {
        case 1:
            return DropEffect::Copy;
        case 2:
            return DropEffect::Link;
        case 3:
            return DropEffect::Ask;
        default:
            return DropEffect::Move;
    }
}

int DropRefusal(const QStringList& paths, const QString& targetFolder) {
    // An empty list is never refused.
    if (paths.isEmpty()) return 0;
    // Folders are named with or without a trailing separator.
    const QString first = QDir::cleanPath(QFileInfo(paths.front()).absoluteFilePath());
    const QString target = QDir::cleanPath(QFileInfo(targetFolder).absoluteFilePath());
    // 268 when the first item's parent folder is the target, or when the item is the target
    // itself; e.g. "/s/a.htm" dropped into "/s/".
    if (QFileInfo(first).absolutePath() == target || first == target) return 268;
    // The added "/" keeps "/s/ab" from counting as inside "/s/a"; e.g. folder "/s/a" dropped onto
    // "/s/a/b" gives 267.
    if (QFileInfo(first).isDir() && target.startsWith(first + "/")) return 267;
    return 0;
}

}  // namespace tw::app
