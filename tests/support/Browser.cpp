// SPDX-License-Identifier: Apache-2.0
#include "tests/support/Browser.h"

#include <cstdio>

#include "core/platform/FileUtils.h"

namespace tw::test {

// Tries the two usual install paths in turn and returns the first that exists, so a system that
// names the program chromium-browser is still found.
const char* FindChromium() {
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (PathExists(candidate)) return candidate;
    return nullptr;
}

std::string DumpDom(const char* browser, const std::string& page) {
    const std::string command = std::string(browser) +
                                " --headless --disable-gpu --no-sandbox --dump-dom 'file://" +
                                page + "' 2>/dev/null";
    // Standard error goes to /dev/null in the command, so only the dumped document comes through
    // the pipe; a browser that cannot be started yields an empty string, not an error.
    std::string dom;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        // Reads until fread returns 0, at end or on error, appending only the n bytes each read
        // actually filled.
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) dom.append(buf, n);
        ::pclose(pipe);
    }
    return dom;
}

}  // namespace tw::test
