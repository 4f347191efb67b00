// SPDX-License-Identifier: Apache-2.0
#include "net/HttpChecker.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>

#include "core/strings/PathText.h"

namespace tw::net {
namespace {

using MakeFunction = void (*)(std::unique_ptr<EHttpChecker>*);

// Reads the /proc/self/exe link. readlink adds no terminator, so the string is built from the byte
// count, and it is empty when the link cannot be read.
std::string ProgramPath() {
    char path[PATH_MAX];
    const ssize_t got = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return got > 0 ? std::string(path, static_cast<std::size_t>(got)) : std::string();
}

// The module's maker, loaded once for the life of the program (never unloaded: the
// checkers it made run its code until they go).
MakeFunction LoadMaker(std::string* why) {
    static std::once_flag once;
    static MakeFunction maker = nullptr;
    static std::string failure;
    // call_once means a failed load is not tried again, so every later call reports the same
    // failure.
    std::call_once(once, [] {
        const std::string exe = ProgramPath();
        // The installed layout is tried first, then the build tree.
        for (const bool installed : {true, false}) {
            const std::string module = ModuleBeside(exe, installed);
            void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                // Only the first dlopen error is kept, unless a later module opens but lacks the
                // entry point.
                if (failure.empty()) failure = ::dlerror();
                continue;
            }
            maker = reinterpret_cast<MakeFunction>(::dlsym(handle, "tw_net_make_checker"));
            if (maker) return;
            failure = module + ": not Tidewright's network module";
        }
    });
    if (!maker && why)
        *why =
            "external links cannot be checked: the network module did not load (" + failure + ")";
    return maker;
}

}  // namespace

std::string ModuleBeside(const std::string& exe, bool installed) {
    // For /usr/bin/tidewright, folder is /usr/bin and prefix is /usr.
    const std::string folder(PathDirectory(exe));
    const std::string prefix(PathDirectory(folder));
    // Installed: PREFIX/bin/tidewright and PREFIX/LIBDIR/tidewright/tidewright-net.so; built:
    // BUILD/cli/tidewright (or app/, tests/) and BUILD/net/tidewright-net.so.
    return installed ? prefix + "/" TW_NET_LIBDIR "/tidewright/tidewright-net.so"
                     : prefix + "/net/tidewright-net.so";
}

std::unique_ptr<EHttpChecker> MakeHttpChecker(std::string* why) {
    const MakeFunction maker = LoadMaker(why);
    if (!maker) return nullptr;
    std::unique_ptr<EHttpChecker> checker;
    // The maker fills the pointer with a checker built by the module's own code.
    maker(&checker);
    return checker;
}

}  // namespace tw::net
