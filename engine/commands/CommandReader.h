// SPDX-License-Identifier: Apache-2.0
#pragma once
// The one reader of the journal: any entry turned back into the command it records, on the
// site it ran on, for a redo (and for its name in a history or a notice).

#include <memory>
#include <string>

namespace tw {

class ECommand;
class EAppSite;
struct JournalEntry;

// The command the entry records, ready to run again on `site` (which may be null when only
// its name is wanted); null when the entry's line is of no command known here. Redirects
// the command left are part of it: it leaves them again.
std::unique_ptr<ECommand> CommandFromEntry(const JournalEntry& entry, EAppSite* site);

// A command's name for people ("move 3 items"), from its journal line ("(Undo)" and a tab
// before it: "undo of ...").
std::string CommandNameOf(const std::string& line);

}  // namespace tw
