// SPDX-License-Identifier: Apache-2.0
#include "core/settings/DebugProfile.h"

#include <sys/stat.h>

#include "core/platform/ProgramFolders.h"
#include "core/settings/SettingsStore.h"
#include "core/strings/Strings.h"

namespace tw {

std::string DebugProfile::Path() {
    // Message 30050 gives the subfolder name. The path is worked out again on every call, and
    // ReadBool and WriteBool each open a fresh SettingsStore, so nothing is cached here.
    return ProgramSubfolder(LoadString(30050)) + "debug.ini";
}

bool DebugProfile::Exists() {
    struct stat st;
    // Only a regular file counts, so a folder named debug.ini does not switch the options on.
    return ::stat(Path().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DebugProfile::ReadBool(std::string_view key) {
    return SettingsStore(Path()).ReadBool(key);
}

void DebugProfile::WriteBool(std::string_view key, bool value) {
    SettingsStore(Path()).WriteBool(key, value);
}

}  // namespace tw
