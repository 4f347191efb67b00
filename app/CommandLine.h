// SPDX-License-Identifier: Apache-2.0
#pragma once
// What tidewright-gui is asked on its command line, read before any window (or display) is
// needed: --help and --version answer and end there, an unknown option is refused.

#include <string>
#include <vector>

namespace tw::app {

struct GuiCommandLine {
    enum class Action { Run, Help, Version, Refuse } action = Action::Run;
    std::string problem;  // for Refuse
};

// The arguments after the program's name. Qt's own options (-style, -platform, ...) and
// paths pass; options of two dashes must be ours.
GuiCommandLine ReadGuiCommandLine(const std::vector<std::string>& arguments);

// The text --help prints.
std::string GuiHelpText();

}  // namespace tw::app
