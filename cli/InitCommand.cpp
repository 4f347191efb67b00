// SPDX-License-Identifier: Apache-2.0
#include "cli/InitCommand.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/SiteChoice.h"
#include "core/platform/FileUtils.h"
#include "core/platform/WholeFile.h"
#include "core/strings/PathText.h"
#include "engine/services/Browse.h"
#include "engine/services/SiteFile.h"

namespace tw::cli {

// Each refusal happens before anything is written, so a failed run leaves the folder as it was;
// `--force` only lifts the refusal for an existing file, while every other check still applies.
int RunInit(int argc, char** argv) {
    std::string folder = ".", home, server;
    bool force = false;
    CLI::App app(
        "Writes tidewright.toml into a site's folder: its home page, server address, default "
        "pages,\nfolders to leave out, orphan rule and ignore rules, filled in with what is "
        "found there and\ncommented, for the site's repository. Every command that is given "
        "the folder reads it.",
        "tidewright init");
    app.add_option("DIR", folder, "the site's folder (default: the current folder)");
    app.add_option("--home", home, "the home page (default: the folder's default page)");
    app.add_option("--server", server, "the address the site is published under");
    app.add_flag("--force", force, "replace a tidewright.toml that exists");
    if (std::optional<int> status = Parse(app, argc, argv)) return *status;
    if (!IsFolder(folder)) return Fail("init", folder + ": no such folder");
    const std::string directory = Absolute(folder);
    // The file always goes at the top of the absolute folder; the trailing separator is stripped
    // before the file name is joined on.
    const std::string path = JoinPath(StripTrailingSep(directory), kSiteFileName);
    if (PathExists(path) && !force)
        return Fail("init", path + " exists already; nothing was written (--force replaces it)");
    if (home.empty()) {
        // With no `--home`, the folder's default page must exist, and only its last path part is
        // written, so the file names the home page relative to the folder.
        const std::string page = DefaultPage(directory);
        if (!PathExists(page))
            return Fail("init", folder + " has no home page; name it with --home PAGE");
        home = std::string(PathName(page));
    } else if (!PathExists(InSite(home, directory))) {
        return Fail("init", home + ": no such page in " + directory);
    }
    std::vector<std::string> defaults;
    const std::string names = kServerDefaultNames;
    // Splits the `;`-separated names and skips empty pieces. For "a;;b": the first piece "a" ends
    // at 1; the piece at 2 is empty; the last piece, "b", ends at size 4; `at` becomes 5 and the
    // loop stops. The `<=` lets the final piece be read.
    for (std::size_t at = 0; at <= names.size();) {
        std::size_t end = names.find(';', at);
        if (end == std::string::npos) end = names.size();
        if (end > at) defaults.push_back(names.substr(at, end - at));
        at = end + 1;
    }
    // The text is written atomically with mode 0644, so an interrupted write leaves no
    // half-written settings file.
    if (!WriteFileAtomically(path, SiteFileText(home, server, defaults), 0644))
        return Fail("init", path + " could not be written");
    std::printf("wrote %s\n", path.c_str());
    return kDone;
}

}  // namespace tw::cli
