// SPDX-License-Identifier: Apache-2.0
#pragma once
// A command's life, the same from either program. The history runs a new command under its
// write-ahead record (a crash midway is rolled back later) and the broken-link watch, then
// appends the command's own record to the site's journal, so that the window and the
// command line can both undo and redo it, in this run or a later one. An undo gives the
// rewritten pages their old bytes and reverses the file steps, pointing back the links
// written since to what the command moved; a redo reads the entry back into its command and
// runs it again. Each either does all it says or nothing, and says which.
//
// The caller holds the site's lock (SiteLock.h) for the whole of a run, an undo or a redo.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/commands/BrokenSince.h"
#include "engine/commands/CommandJournal.h"
#include "engine/commands/CommandRecord.h"

namespace tw {

class ECommand;
class EAppSite;

struct HistoryOutcome {
    enum class Status {
        Done,      // done, maybe with problems (ok false, record.problems)
        Refused,   // nothing was done: `why`
        Failed,    // nothing was done, for a write that failed (a full disk): `why`
        Reversed,  // begun, then taken back whole: `why` (empty: the user cancelled)
    };
    Status status = Status::Done;
    bool ok = false;   // done, and all that was asked
    std::string name;  // the command's name for people
    std::string why;
    CommandRecord record;                                  // what it did
    std::vector<BrokenLink> broken;                        // links it broke
    std::vector<std::pair<std::string, int>> pointedBack;  // an undo's pages pointed back
    std::vector<std::string> changed;  // an undo's pages written and items moved back
    std::vector<MovedPath> movedBack;  // an undo's moves, in the order it made them
    bool Done() const { return status == Status::Done; }
};

class ESiteHistory {
  public:
    // The site an undo or redo works on, loaded as its entry says (directory, home page,
    // server); null with the reason in `problem` when it cannot be.
    using SiteOpener = std::function<EAppSite*(const JournalEntry& entry, const std::string& home,
                                               std::string& problem)>;

    // `origin` names where the commands are made ("window", "command line").
    explicit ESiteHistory(std::string origin, ECommandJournal journal = {})
        : origin_(std::move(origin)), journal_(std::move(journal)) {}

    // Runs a new command. On `site`, or (null) on the tracked site that holds what it acted
    // on, every loaded tracked site watched for links it breaks; an item in no site makes an
    // entry of no site, which only the window undoes.
    HistoryOutcome Run(ECommand& command, EAppSite* site = nullptr);
    // Undoes the newest command not undone of the site whose real folder is `folder` ("": the
    // entries of no site); redoes its oldest undone one.
    HistoryOutcome Undo(const std::string& folder, const SiteOpener& open);
    HistoryOutcome Redo(const std::string& folder, const SiteOpener& open);

    const ECommandJournal& Journal() const { return journal_; }

    // The entry an undo (or redo) of the folder's site would take; null when none.
    static const JournalEntry* NextEntry(const std::vector<JournalEntry>& entries, bool undo,
                                         const std::string& folder);

  private:
    // The entry an undo (or redo) of the folder's site works on, read from the journal (the
    // caller holds its lock); null, with `out` saying why, when there is none to take.
    JournalEntry* Take(std::vector<JournalEntry>& entries, bool undo, const std::string& folder,
                       HistoryOutcome& out) const;
    // The journal entry of a command that ran (its site already in `entry`): what it
    // recorded, when and where.
    void Fill(JournalEntry& entry, const ECommand& command, const CommandRecord& record) const;
    // Runs the command on the disk and the site, watched; false (with `out` saying why) when
    // it took itself back.
    bool Execute(ECommand& command, EAppSite* site, HistoryOutcome& out);
    // The journal could not keep the command: it is reversed, or the problem is told.
    void Unrecorded(ECommand& command, HistoryOutcome& out, const std::string& why);
    // Whether an interrupted command's record is waiting to be rolled back (`out` refused).
    static bool Pending(HistoryOutcome& out);

    std::string origin_;
    ECommandJournal journal_;
};

}  // namespace tw
