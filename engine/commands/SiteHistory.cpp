// SPDX-License-Identifier: Apache-2.0
#include "engine/commands/SiteHistory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

#include "core/log/Log.h"
#include "core/platform/WholeFile.h"
#include "core/strings/PathText.h"
#include "core/strings/Strings.h"
#include "engine/commands/Command.h"
#include "engine/commands/CommandReader.h"
#include "engine/commands/LinkUpdate.h"
#include "engine/commands/Recovery.h"
#include "engine/commands/RewritePass.h"
#include "engine/commands/WriteAhead.h"
#include "engine/maintenance/Relink.h"
#include "engine/model/SiteRegistry.h"

namespace tw {
namespace {

HistoryOutcome& Refuse(HistoryOutcome& out, std::string why,
                       HistoryOutcome::Status status = HistoryOutcome::Status::Refused) {
    out.status = status;
    out.why = std::move(why);
    return out;
}

HistoryOutcome& WriteFailed(HistoryOutcome& out, std::string why) {
    return Refuse(out, std::move(why), HistoryOutcome::Status::Failed);
}

std::string NoRecordText() {
    return "nothing was changed: the command's record could not be written in " +
           EWriteAhead::Folder() + " (" + std::strerror(errno) + ")";
}

// Why an undo was refused, as the check that refused it logged it.
std::string RefusalText() {
    std::string why = ELog::Instance().ErrorText();
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    return why.empty() ? "nothing was undone" : why + "\nnothing was undone";
}

std::string Folded(const std::string& path) {
    return path.empty() ? std::string() : std::string(StripTrailingSep(RealPath(path)));
}

// The tracked site that holds what the command acted on.
EAppSite* SiteOfRecord(const CommandRecord& record) {
    std::string item;
    if (!record.done.empty())
        item = record.done.front().from;
    else if (!record.pages.empty())
        item = record.pages.front().path;
    return item.empty() ? nullptr : ESiteRegistry::Instance().FindTrackedSite(item);
}

// The moves whose links an undo points back: not one that replaced an item (sent to the trash
// first, to come back with the undo), since the links that lead to that place are the
// replaced item's own and stay with it.
std::vector<MovedPath> PointedBackMoves(const ETransferJournal& steps) {
    const std::vector<std::string> replaced = steps.TrashedPlaces();
    std::vector<MovedPath> moves;
    for (const MovedPath& move : steps.Moves())
        if (std::find(replaced.begin(), replaced.end(), move.to) == replaced.end())
            moves.push_back(move);
    return moves;
}

}  // namespace

bool ESiteHistory::Pending(HistoryOutcome& out) {
    const std::vector<PendingCommand> pending = FindPendingCommands();
    if (pending.empty()) return false;
    Refuse(out, "an interrupted command left its work half done (" +
                    CommandNameOf(pending.front().command) + ", started " +
                    pending.front().started +
                    "): it must be rolled back first (tidewright recover); nothing was done");
    return true;
}

bool ESiteHistory::Execute(ECommand& command, EAppSite* site, HistoryOutcome& out) {
    // The broken links of the sites before the command, so that the links it breaks are told.
    std::vector<EBrokenLinksWatch> watches;
    if (site) {
        watches.emplace_back(*site);
    } else {
        for (const auto& known : ESiteRegistry::Instance().Sites())
            if (known->IsTracking() && known->GetLoadState() == LoadState::Loaded)
                watches.emplace_back(*known);
    }
    out.ok = command.Execute();
    if (command.ReversedItself()) {
        out.status = HistoryOutcome::Status::Reversed;
        // A cancel leaves no error; a write that failed (a full disk) says which.
        if (ELog::Instance().HasErrors())
            out.why = "a write failed, so the command was reversed; nothing was changed:\n" +
                      ELog::Instance().ErrorText();
        return false;
    }
    for (const EBrokenLinksWatch& watch : watches)
        for (BrokenLink& link : watch.NewlyBroken()) out.broken.push_back(std::move(link));
    command.Record(out.record);
    out.ok = out.ok && !ELog::Instance().HasErrors();
    return true;
}

void ESiteHistory::Unrecorded(ECommand& command, HistoryOutcome& out, const std::string& why) {
    // Without its entry the command could never be undone: it is reversed instead.
    if (command.IsUndoable() && command.Unexecute()) {
        out.status = HistoryOutcome::Status::Reversed;
        out.why = "the undo journal " + journal_.Path() + " could not be written (" + why +
                  "), so the command was reversed: nothing was changed";
        return;
    }
    out.ok = false;
    out.record.problems.push_back("the undo journal " + journal_.Path() +
                                  " could not be written (" + why +
                                  "): undo will not know this command");
}

HistoryOutcome ESiteHistory::Run(ECommand& command, EAppSite* site) {
    HistoryOutcome out;
    out.name = command.GetName();
    ELog::Instance().ClearErrors();
    if (Pending(out)) return out;
    // What the command is about to do is on the disk before it does it, so that a crash
    // midway can be rolled back.
    EWriteAhead::Scope record(command.Serialize());
    if (!record.Ok()) return WriteFailed(out, NoRecordText());
    // The site as the command found it: a redo opens it so (a renamed home page is back).
    JournalEntry entry;
    if (site) {
        entry.site = site->GetDirectory();
        entry.homePage = site->GetHomePage();
        entry.server = site->GetServer();
    }
    try {
        if (!Execute(command, site, out)) return out;
    } catch (const std::bad_alloc&) {
        // The write-ahead record stays: the next start rolls back what was half done.
        return Refuse(out, std::string(LoadString(138)));
    }
    if (!site) {
        if (EAppSite* holder = SiteOfRecord(out.record)) {
            entry.site = holder->GetDirectory();
            entry.homePage = holder->GetHomePage();
            entry.server = holder->GetServer();
            site = holder;
        }
    }
    if (site) RememberSiteFiles(*site);
    if (out.record.Empty() || !command.IsUndoable()) return out;
    Fill(entry, command, out.record);
    if (!journal_.Add(std::move(entry))) Unrecorded(command, out, std::strerror(errno));
    return out;
}

void ESiteHistory::Fill(JournalEntry& entry, const ECommand& command,
                        const CommandRecord& record) const {
    entry.command = command.Serialize();
    entry.time = std::time(nullptr);
    entry.origin = origin_;
    entry.redirects = record.redirects;
    entry.answers = record.answers;
    entry.steps = record.steps.Save();
    for (const PageChange& page : record.pages)
        entry.pages.push_back({page.path, page.stamp, page.undo, page.after});
}

const JournalEntry* ESiteHistory::NextEntry(const std::vector<JournalEntry>& entries, bool undo,
                                            const std::string& folder) {
    const std::string real = Folded(folder);
    const auto mine = [&](const JournalEntry& e) {
        return e.undone != undo && Folded(e.site) == real;
    };
    if (undo) {
        auto it = std::find_if(entries.rbegin(), entries.rend(), mine);
        return it == entries.rend() ? nullptr : &*it;
    }
    auto it = std::find_if(entries.begin(), entries.end(), mine);
    return it == entries.end() ? nullptr : &*it;
}

JournalEntry* ESiteHistory::Take(std::vector<JournalEntry>& entries, bool undo,
                                 const std::string& folder, HistoryOutcome& out) const {
    ELog::Instance().ClearErrors();
    const char* verb = undo ? "undo" : "redo";
    if (!journal_.Read(entries)) {
        Refuse(out, "the journal cannot be read");
        return nullptr;
    }
    const JournalEntry* next = NextEntry(entries, undo, folder);
    if (!next) {
        Refuse(out, std::string("nothing to ") + verb + " in " +
                        (folder.empty() ? "this window" : folder));
        return nullptr;
    }
    JournalEntry& entry = entries[static_cast<std::size_t>(next - entries.data())];
    out.name = CommandNameOf(entry.command);
    if (entry.damaged) {
        Refuse(out, "the journal's entry for " + out.name + " in " + journal_.Path() +
                        " is damaged (cut short or changed since it was written): nothing was " +
                        (undo ? "undone" : "done again"));
        return nullptr;
    }
    return Pending(out) ? nullptr : &entry;
}

HistoryOutcome ESiteHistory::Undo(const std::string& folder, const SiteOpener& open) {
    HistoryOutcome out;
    const EFileLock lock = ECommandJournal::Lock();
    std::vector<JournalEntry> entries;
    JournalEntry* taken = Take(entries, true, folder, out);
    if (!taken) return out;
    JournalEntry& entry = *taken;
    ETransferJournal steps;
    if (!steps.Load(entry.steps)) return Refuse(out, "the journal cannot be read");
    if (const std::unique_ptr<ECommand> command = CommandFromEntry(entry, nullptr);
        command && !command->MayUndoFromRecord(steps))
        return Refuse(out, RefusalText());
    if (!steps.CanReverse()) return Refuse(out, RefusalText());
    // An undo the journal could not record would leave a history that neither undoes nor
    // redoes: the journal is written once first (as it is), so that a folder that cannot take
    // it (a full disk) stops the undo before anything changed.
    if (!journal_.Write(entries))
        return WriteFailed(out, "the undo journal " + journal_.Path() + " could not be written (" +
                                    std::strerror(errno) + "): nothing was undone");
    ELog::Instance().WriteLogFile("(Undo)\t" + entry.command);
    EWriteAhead::Scope record("(Undo)\t" + entry.command);
    if (!record.Ok()) return WriteFailed(out, NoRecordText());
    bool ok = true;
    EPageWriter writer;
    // Each page is read once: its content decides whether it is as the command left it (an
    // edit that keeps size and time is still an edit; entries of older journals have only the
    // stamp), and is what its old bytes are spliced into. One that is not stops the undo
    // before anything changed (the writer drops what it staged).
    std::string content;
    for (const JournalEntry::Page& page : entry.pages) {
        content.clear();
        const bool read = ReadWholeFile(page.path, content);
        if (!read || (page.after == ContentCheck{} ? !StampOf(page.path).SameAs(page.stamp)
                                                   : ContentCheck::Of(content) != page.after))
            return Refuse(out, page.path + " changed since the command: nothing was undone");
        if (!writer.Stage(page.path, content, page.undo)) ok = false;
    }
    // Links written since the command to what it moved are pointed back (the site is read for
    // them), once the command's own pages are known to be as it left them.
    const std::vector<MovedPath> moves = steps.Moves();
    const std::vector<MovedPath> pointed = PointedBackMoves(steps);
    if (!pointed.empty() && !writer.WriteFailed() && !entry.site.empty()) {
        std::string problem;
        std::vector<std::string> restored;
        for (const JournalEntry::Page& page : entry.pages) restored.push_back(page.path);
        // What the command made goes with the undo: its links are not pointed back.
        for (std::string& made : steps.MadePaths()) restored.push_back(std::move(made));
        if (EAppSite* site = open(entry, FollowedPath(entry.homePage, moves), problem)) {
            const RewriteOutcome back = PointLinksBack(*site, pointed, restored);
            if (!back.Finished())
                return back.cancelled ? Refuse(out, "cancelled: nothing was undone")
                                      : WriteFailed(out, "a write failed; nothing was undone:\n" +
                                                             ELog::Instance().ErrorText());
            for (const PageChange& change : back.changes) {
                out.pointedBack.emplace_back(change.path, change.links);
                out.changed.push_back(change.path);
            }
        } else if (problem != "cancelled") {
            out.record.problems.push_back("links written since the command were not looked at (" +
                                          problem + ")");
        }
    }
    // A page that cannot be written (a full disk) stops the undo before anything changed.
    std::vector<std::string> notReplaced;
    if (!writer.WriteFailed()) notReplaced = writer.Commit();
    if (!notReplaced.empty()) ok = false;
    if (writer.WriteFailed())
        return WriteFailed(out,
                           "a write failed; nothing was undone:\n" + ELog::Instance().ErrorText());
    std::vector<std::string> restored;  // where the pages will be once the items are back
    for (const JournalEntry::Page& page : entry.pages) {
        steps.Restamp(page.path);
        restored.push_back(steps.Origin(page.path));
        out.changed.push_back(restored.back());  // read again where the undo puts it
    }
    for (const std::string& link : steps.RelinkedLinks()) restored.push_back(link);
    for (std::string& path : steps.Paths()) out.changed.push_back(std::move(path));
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
        out.movedBack.push_back({it->to, it->from});
    ok = steps.Reverse() && ok;
    entry.undone = true;
    // The pages given back are as the commands before left them: their stamps are taken anew.
    ECommandJournal::Restamp(entries, restored);
    if (!journal_.Write(entries)) {
        ok = false;
        out.record.problems.push_back("the undo journal " + journal_.Path() +
                                      " could not be written (" + std::strerror(errno) + ")");
    }
    out.ok = ok;
    return out;
}

HistoryOutcome ESiteHistory::Redo(const std::string& folder, const SiteOpener& open) {
    HistoryOutcome out;
    const EFileLock lock = ECommandJournal::Lock();
    std::vector<JournalEntry> entries;
    JournalEntry* taken = Take(entries, false, folder, out);
    if (!taken) return out;
    JournalEntry& entry = *taken;
    std::string problem;
    EAppSite* site = nullptr;
    if (!entry.site.empty()) {
        site = open(entry, entry.homePage, problem);
        if (!site) return Refuse(out, problem);
    }
    std::unique_ptr<ECommand> command = CommandFromEntry(entry, site);
    if (!command) return Refuse(out, "the journal cannot be read");
    EWriteAhead::Scope record(command->Serialize());
    if (!record.Ok()) return WriteFailed(out, NoRecordText());
    if (!Execute(*command, site, out)) return out;
    if (out.record.Empty()) return Refuse(out, "nothing could be done again");
    if (site) RememberSiteFiles(*site);
    JournalEntry again;
    again.site = entry.site;
    again.homePage = entry.homePage;
    again.server = entry.server;
    Fill(again, *command, out.record);
    const JournalEntry undone = std::exchange(entry, std::move(again));
    if (!journal_.Write(entries)) {
        // The journal would still call the command undone.
        entry = undone;
        Unrecorded(*command, out, std::strerror(errno));
    }
    return out;
}

}  // namespace tw
