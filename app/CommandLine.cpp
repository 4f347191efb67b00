// SPDX-License-Identifier: Apache-2.0
#include "app/CommandLine.h"

namespace tw::app {

// Arguments are read from left to right, and the first deciding one ends the scan: "--help
// --bogus" gives Help, while "--bogus --help" gives Refuse. With nothing to decide, the action
// stays Run and `problem` stays empty.
GuiCommandLine ReadGuiCommandLine(const std::vector<std::string>& arguments) {
    GuiCommandLine out;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            out.action = GuiCommandLine::Action::Help;
            return out;
        }
        if (argument == "--version" || argument == "-V") {
            out.action = GuiCommandLine::Action::Version;
            return out;
        }
        // The next argument is taken as the value whatever it looks like, so "--screenshot --help"
        // runs rather than printing help. Only a missing value at the end is refused.
        if (argument == "--track" || argument == "--screenshot") {
            if (i + 1 >= arguments.size()) {
                out.action = GuiCommandLine::Action::Refuse;
                out.problem = argument + " needs a value";
                return out;
            }
            ++i;
            continue;
        }
        // "--" is only skipped, and arguments after it are still checked as options.
        if (argument == "--nosplash" || argument == "--startup-time" || argument == "--") continue;
        // Arguments with a single dash, such as Qt's "-style", and plain paths fall through and
        // pass; only unknown two-dash options are refused.
        if (argument.starts_with("--")) {
            out.action = GuiCommandLine::Action::Refuse;
            out.problem = "unknown option '" + argument + "'";
            return out;
        }
    }
    return out;
}

// The text lists the same options that ReadGuiCommandLine accepts.
std::string GuiHelpText() {
    return "Usage: tidewright-gui [options] [PATH]\n"
           "\n"
           "Tidewright's desktop program: a file manager that understands web sites kept as\n"
           "files on your disk, and keeps their links valid while you move, rename, copy and\n"
           "delete. A second start hands its arguments to the window already open.\n"
           "\n"
           "  PATH              a folder to open, or a file to select in its folder\n"
           "  --track DIR       track DIR as a site (its home page the folder's default page)\n"
           "                    and select its home page\n"
           "  --nosplash        start without the splash screen\n"
           "  --screenshot FILE save pictures of the window and its dialogs beside FILE, then\n"
           "                    quit (for the documentation)\n"
           "  --startup-time    print how long the start took until the window was usable,\n"
           "                    then quit\n"
           "  -h, --help        show this help\n"
           "  -V, --version     show the version\n"
           "\n"
           "Qt's own options (-style NAME, -platform NAME, ...) are taken as well. The command\n"
           "line program is tidewright (tidewright --help).\n";
}

}  // namespace tw::app
