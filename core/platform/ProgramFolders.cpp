// SPDX-License-Identifier: Apache-2.0
#include "core/platform/ProgramFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/strings/PathText.h"

namespace tw {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string UserHome() {
    std::string home = Env("HOME");
    // An unset or empty HOME falls back to the root folder.
    return home.empty() ? std::string(1, kPathSep) : home;
}

// An XDG base directory: the variable when it names an absolute path, else HOME + fallback.
std::string XdgDir(const char* var, std::string_view fallback) {
    std::string v = Env(var);
    // A relative value is ignored. With XDG_CONFIG_HOME=cfg and HOME=/home/u, the result is
    // /home/u/.config.
    if (!v.empty() && v.front() == kPathSep) return v;
    return JoinPath(UserHome(), fallback);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ProfileFilePath() {
    std::string home = Env("TIDEWRIGHT_HOME");
    // With TIDEWRIGHT_HOME=DIR this is DIR/Tidewright.ini; otherwise it is, for example,
    // /home/u/.config/Tidewright/Tidewright.ini.
    if (!home.empty()) return JoinPath(home, "Tidewright.ini");
    return JoinPath(JoinPath(XdgDir("XDG_CONFIG_HOME", ".config"), "Tidewright"), "Tidewright.ini");
}

std::string ProgramDataRoot() {
    std::string home = Env("TIDEWRIGHT_HOME");
    if (!home.empty()) return std::string(StripTrailingSep(home));
    return JoinPath(XdgDir("XDG_DATA_HOME", ".local/share"), "Tidewright");
}

std::string ProgramSubfolder(std::string_view name) {
    std::string folder = JoinPath(ProgramDataRoot(), name);
    // The result of MakeFolders is not checked, so the path is returned even when the folder could
    // not be made.
    MakeFolders(folder);
    folder += kPathSep;
    return folder;
}

std::string CacheFolder() {
    std::string home = Env("TIDEWRIGHT_HOME");
    if (!home.empty()) return JoinPath(home, "cache");
    return JoinPath(XdgDir("XDG_CACHE_HOME", ".cache"), "Tidewright");
}

std::string TempDirectory() {
    std::string dir = Env("TMPDIR");
    // A TMPDIR that is not an existing folder is replaced by /tmp.
    if (dir.empty() || !IsFolder(dir)) dir = "/tmp";
    return dir;
}

std::string CreateTempFile(std::string_view prefix) {
    std::string templ = JoinPath(TempDirectory(), prefix) + "XXXXXX";
    // mkstemp rewrites the XXXXXX in place, so it needs a writable copy ending in a zero byte.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd < 0) return {};
    ::close(fd);
    return std::string(buf.data());
}

bool MakeFolders(std::string_view path) {
    std::string p(StripTrailingSep(path));
    if (p.empty()) return false;
    if (IsFolder(p)) return true;
    std::string parent(PathDirectory(p));
    // Parents are made first, by recursion, down to the first one that exists.
    if (!parent.empty() && !IsFolder(parent) && !MakeFolders(parent)) return false;
    // EEXIST with a folder now there covers another process making it between the check and mkdir.
    // The 0777 mode is reduced by the umask.
    return ::mkdir(p.c_str(), 0777) == 0 || (errno == EEXIST && IsFolder(p));
}

}  // namespace tw
