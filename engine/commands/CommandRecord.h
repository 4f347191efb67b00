// SPDX-License-Identifier: Apache-2.0
#pragma once
// What a command did, as it tells it after a run: the items it acted on, the pages it
// rewrote (with the old bytes of every changed span), the file steps an undo reverses, and
// what it could not do. The history writes it into the command's journal entry; the front
// ends show it.

#include <string>
#include <vector>

#include "engine/commands/PageRewrite.h"
#include "engine/commands/Transfer.h"

namespace tw {

struct CommandRecord {
    // Each item acted on: from -> to (`to` empty: an item made, or one sent to the trash).
    std::vector<MovedPath> done;
    std::string word = "moved";         // what was done to each, for people
    std::vector<PageChange> pages;      // pages rewritten (links == 0: a redirects file)
    std::vector<std::string> problems;  // what could not be done ("PATH: why")
    std::vector<std::string> refused;   // items left where they were ("ITEM: why")
    ETransferJournal steps;             // what an undo reverses, file by file
    std::string redirects;              // the form of the redirects left ("": none)
    std::string answers;                // ECommand::Answers of the run
    std::vector<std::string> notes;     // further lines for people ("left 3 redirects in ...")

    // Whether the run changed anything the journal must know.
    bool Empty() const { return done.empty() && pages.empty() && steps.Empty(); }
};

}  // namespace tw
