// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

namespace tw {
enum class RedirectFormat;
class ECommand;
class EAppSite;
}  // namespace tw

namespace tw::cli {

// tidewright mv | rename | cp | dup | mkdir | rm | ln: `command` names which; argv holds the
// arguments after it. Returns the exit status.
int RunFileCommand(const char* command, int argc, char** argv);
bool IsFileCommand(const char* command);

// Runs a command on a loaded site, prints what it did (`format`: text or json) and records it
// in the journal for undo; with `redirects`, leaves redirects from the old places of what it
// moved (undone with it). Returns the exit status.
int RunJournaled(const std::string& verb, const std::string& format, EAppSite& site,
                 std::unique_ptr<ECommand> command, const RedirectFormat* redirects = nullptr);

}  // namespace tw::cli
