// SPDX-License-Identifier: Apache-2.0
#pragma once
// The window's history: the sites' journal (SiteHistory.h), shown as one Undo and one Redo.
// Every command the window runs is recorded there, so that it can be undone after a restart
// or from the command line, and a command the command line ran can be undone here. The next
// undo is the newest command not undone of the window's sites (the tracked sites, and items
// in no site, which only the window works on); the next redo, the oldest undone one. An undo
// changes the disk from the journal, then takes the change into the loaded site. Every run,
// undo and redo holds the locks of the window's sites, is one batch of changes for the
// views (Changes.h) and one line in the application log; the outcome goes to the status line.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/FileUtils.h"
#include "engine/commands/Command.h"
#include "engine/commands/SiteHistory.h"

namespace tw {

class ECommandHistory {
  public:
    // `journal`: the journal's file (the Config folder's by default).
    explicit ECommandHistory(ECommandJournal journal = {});
    ECommandHistory(const ECommandHistory&) = delete;
    ECommandHistory& operator=(const ECommandHistory&) = delete;

    // Runs a new command, and records it in the journal when it left something to undo.
    bool ExecuteCommand(std::unique_ptr<ECommand> command);
    bool Undo();
    bool Redo();
    bool CanUndo() const { return Next(true) != nullptr; }
    bool CanRedo() const { return Next(false) != nullptr; }
    // "&Undo NAME\tCtrl+Z" / "&Redo NAME\tCtrl+Y"; "&Undo \tCtrl+Z" when there is none.
    std::string UndoMenuText() const;
    std::string RedoMenuText() const;
    // The entries the next undo and redo take (null: none), and every entry of the window's
    // sites, oldest first, for a list of the history.
    const JournalEntry* Next(bool undo) const;
    std::vector<const JournalEntry*> Entries() const;
    // Called once the sites' locks are held, before a command, an undo or a redo changes
    // anything: it brings the loaded sites up to date with what other programs changed on the
    // disk, or says why it cannot (`why`), and nothing is done. A command never rewrites pages
    // from a reading of the site older than the disk.
    using CatchUp = std::function<bool(std::string& why)>;
    void SetCatchUp(CatchUp catchUp) { catchUp_ = std::move(catchUp); }

    // The last command run, kept until the next one, so that its caller may read what it did.
    const ECommand* LastCommand() const { return last_.get(); }
    void Clear() { last_.reset(); }

  private:
    // The journal as it is on the disk now: read again only when its file changed.
    const std::vector<JournalEntry>& Read() const;
    // Whether the entry is of a site this window works on (a tracked site, or no site).
    static bool Mine(const JournalEntry& entry);
    // An undo or redo that failed: the status line and a message say so, with the errors.
    static void ReportFailure(const std::string& what, const std::string& why);

    // Locks the window's sites and brings them up to date; false (told) when it cannot.
    bool Prepare(std::vector<EFileLock>& locks) const;

    ESiteHistory history_;
    CatchUp catchUp_;
    std::unique_ptr<ECommand> last_;
    mutable std::vector<JournalEntry> entries_;
    mutable FileStamp read_;  // the journal's stamp when it was read
    mutable bool readOnce_ = false;
};

}  // namespace tw
