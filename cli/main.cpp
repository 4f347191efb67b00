// SPDX-License-Identifier: Apache-2.0
// tidewright: the command-line front end.

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CheckCommand.h"
#include "cli/FileCommand.h"
#include "cli/InitCommand.h"
#include "cli/LinksCommand.h"
#include "cli/MaintenanceCommand.h"
#include "cli/RecoverCommand.h"
#include "cli/RedirectsCommand.h"
#include "cli/RelinkCommand.h"

namespace {

void PrintHelp() {
    std::puts(
        "Usage: tidewright COMMAND [options]\n"
        "\n"
        "Tidewright understands web sites kept as files on your disk.\n"
        "\n"
        "Commands:\n"
        "  check DIR       load a site and report broken links, orphans and syntax errors\n"
        "  mv SRC... DEST  move items inside a site, rewriting every link to them\n"
        "  rename OLD NEW  rename an item inside a site, rewriting every link to it\n"
        "  cp, dup, ln     copy, duplicate in place, make shortcuts (symbolic links)\n"
        "  mkdir, rm       make a folder; send items to the trash\n"
        "  undo, redo      undo or redo the last command (history lists them)\n"
        "  orphans         list the files no page reaches; --trash or --move-to removes them\n"
        "  fix URL NEW     give a broken link a new target in every page (--suggest: targets)\n"
        "  relink [DIR]    give links to files moved by other programs the files' new places\n"
        "  redirects [DIR] the redirects for what the site's history moved (htaccess, nginx...)\n"
        "  ignore URL...   keep broken links on the site's ignore list (--list, --remove)\n"
        "  report          write the site's statistics report (-o FILE.html, --open)\n"
        "  overview        count the site's files, links, broken links and orphans\n"
        "  links PAGE...   every URL of the pages: line, bytes, kind, status and target\n"
        "  recover         roll back a command a crash or a full disk interrupted\n"
        "  init [DIR]      write the site's own settings file, tidewright.toml\n"
        "\n"
        "Options:\n"
        "  --help          show this help (tidewright help COMMAND, or tidewright COMMAND\n"
        "                  --help, for a command's)\n"
        "  -V, --version   show the version\n");
}

// Runs a command with its arguments; a word that names none is bad usage.
int Dispatch(const std::string& verb, int argc, char** argv) {
    // Verbs with a command of their own are tried first, then the maintenance group, then the
    // file-command group, so a word that both groups claim runs as a maintenance command. Each Run
    // function receives only the arguments after the verb, never the program name or the verb
    // itself.
    if (verb == "check") return tw::cli::RunCheck(argc, argv);
    if (verb == "links") return tw::cli::RunLinks(argc, argv);
    if (verb == "recover") return tw::cli::RunRecover(argc, argv);
    if (verb == "init") return tw::cli::RunInit(argc, argv);
    if (verb == "relink") return tw::cli::RunRelink(argc, argv);
    if (verb == "redirects") return tw::cli::RunRedirects(argc, argv);
    if (tw::cli::IsMaintenanceCommand(verb.c_str()))
        return tw::cli::RunMaintenanceCommand(verb.c_str(), argc, argv);
    if (tw::cli::IsFileCommand(verb.c_str()))
        return tw::cli::RunFileCommand(verb.c_str(), argc, argv);
    // A word that matches nothing is reported on standard error with a pointer to the help, and
    // gives status 2, the same value as kUsage.
    std::fprintf(stderr, "tidewright: unknown command '%s'\nTry 'tidewright --help'.\n",
                 verb.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Large buffers (a big page's line table, its URL list) are given back to the system
    // when freed: without a fixed threshold glibc raises it after the first big free and
    // keeps later big buffers on the heap, so each big page would add to the peak.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // With no command at all the help is shown, but the run still counts as bad usage.
    if (argc < 2) {
        PrintHelp();
        return 2;
    }
    std::string command = argv[1];
    // Only reached when at least one word follows "help"; any words after that first one are
    // ignored.
    if (command == "help" && argc > 2) {
        // "help CMD" is "CMD --help".
        char help[] = "--help";
        // The argument vector is built from a writable char array because the commands take
        // char**. A word after "help" that names no command gets the same unknown-command message
        // as usual.
        char* args[] = {help};
        return Dispatch(argv[2], 1, args);
    }
    // A bare "help" ends up here because the form with a command name was handled just above.
    if (command == "--help" || command == "-h" || command == "help") {
        PrintHelp();
        return 0;
    }
    if (command == "--version" || command == "-V") {
        std::printf("tidewright %s\n", TW_VERSION);
        return 0;
    }
    // Only these three verbs get WarnIfPending before they run; every other verb goes straight to
    // Dispatch.
    if (command == "check" || command == "links" || command == "history") tw::cli::WarnIfPending();
    // argc - 2 and argv + 2 drop the program name and the verb; for example "tidewright mv a b"
    // passes 2 and {"a", "b"}.
    return Dispatch(argv[1], argc - 2, argv + 2);
}
