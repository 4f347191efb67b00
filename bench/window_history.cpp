// SPDX-License-Identifier: Apache-2.0
// The window's history without its window: the site read as the window reads it, then one
// undo or redo taken by the window's history (the same class the Edit menu uses), changes
// taken into the loaded site. For bench/undo-thirty --alternate, which undoes and redoes in
// turns from the window's history and from the command line.
//
//   window_history undo|redo SITE_DIR [HOME_PAGE]
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cli/SiteChoice.h"
#include "core/log/Log.h"
#include "engine/commands/History.h"
#include "engine/model/Site.h"
#include "engine/model/SiteLoader.h"
#include "engine/model/SiteRegistry.h"
#include "engine/services/ConsoleServices.h"

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "undo") != 0 && std::strcmp(argv[1], "redo") != 0)) {
        std::fprintf(stderr, "usage: window_history undo|redo SITE_DIR [HOME_PAGE]\n");
        return 2;
    }
    const bool undo = std::strcmp(argv[1], "undo") == 0;
    const std::string dir = tw::cli::Real(argv[2]) + "/";
    const std::string home = dir + (argc > 3 ? argv[3] : "index.html");
    tw::ScopedLog quietLog(std::make_unique<tw::cli::QuietLog>());
    tw::ScopedUiServices services(std::make_unique<tw::EConsoleServices>());
    tw::EAppSite* site = tw::ESiteRegistry::Instance().AdoptSite(
        std::make_unique<tw::EAppSite>("site", dir, home, "", "index.html"));
    tw::LoadOptions quiet;
    quiet.reportSyntaxErrors = false;
    quiet.showLoadErrors = false;
    if (!tw::LoadSite(*site, quiet)) return 2;
    tw::ECommandHistory history;
    const std::string name = undo ? history.UndoMenuText() : history.RedoMenuText();
    if (!(undo ? history.CanUndo() : history.CanRedo())) {
        std::fprintf(stderr, "window_history: nothing to %s\n", argv[1]);
        return 2;
    }
    const bool ok = undo ? history.Undo() : history.Redo();
    std::string why;
    if (!site->IsConsistent(&why)) {
        std::fprintf(stderr, "window_history: the site's web is not what the disk says: %s\n",
                     why.c_str());
        return 1;
    }
    std::printf("%s: %s\n", ok ? "done" : "failed", name.c_str());
    return ok ? 0 : 1;
}
