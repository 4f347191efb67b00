// SPDX-License-Identifier: Apache-2.0
#include "engine/commands/History.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/log/Log.h"
#include "core/settings/SettingsStore.h"
#include "core/strings/PathText.h"
#include "core/strings/Strings.h"
#include "engine/commands/CommandReader.h"
#include "engine/commands/SiteLock.h"
#include "engine/maintenance/TakeIn.h"
#include "engine/model/Changes.h"
#include "engine/model/Iterators.h"
#include "engine/model/Node.h"
#include "engine/model/Site.h"
#include "engine/model/SiteRegistry.h"
#include "engine/services/UiServices.h"

namespace tw {
namespace {

constexpr int kSuccess = 31020, kFailed = 31021, kUndoText = 31022, kRedoText = 31023;
constexpr const char* kOrigin = "window";

// The wait cursor for the lifetime of the object.
struct Busy {
    Busy() { EUiServices::Instance().SetBusy(true); }
    ~Busy() { EUiServices::Instance().SetBusy(false); }
};

// The locks of every site the window knows, held while one command, undo or redo runs: a
// command of the command line on one of them meanwhile would work from a stale reading. A
// busy site is waited for briefly, then the user is told and nothing is done.
bool LockKnownSites(std::vector<EFileLock>& locks) {
    std::vector<std::string> folders;
    for (const auto& site : ESiteRegistry::Instance().Sites())
        if (!site->GetDirectory().empty()) folders.push_back(site->GetDirectory());
    LockWait patience;
    patience.seconds = std::min(2.0, SiteLockPatience());  // the window waits less
    patience.waiting = [](long pid) {
        EUiServices::Instance().ShowStatusMessage(WaitingText(pid), false);
    };
    long holder = 0;
    if (LockSites(folders, patience, locks, &holder)) return true;
    EUiServices::Instance().MessageBox(
        "Another command is changing this site" +
        (holder > 0 ? " (pid " + std::to_string(holder) + ")" : std::string()) +
        ", so nothing was done. Try again when it has ended.");
    return false;
}

std::string MenuText(int templateId, const JournalEntry* next) {
    std::string text(LoadString(templateId));
    if (next) return FormatMessage(text, {CommandNameOf(next->command)});
    std::erase_if(text, [](char c) { return c == '%' || c == '1'; });
    return text;
}

std::string Folded(const std::string& path) {
    return std::string(StripTrailingSep(RealPath(path)));
}

// The window's loaded site at the entry's folder: an undo points back the links written
// since the command in it.
EAppSite* LoadedSite(const JournalEntry& entry, const std::string& /*home*/, std::string& problem) {
    const std::string folder = Folded(entry.site);
    for (const auto& site : ESiteRegistry::Instance().Sites())
        if (site->IsTracking() && site->GetLoadState() == LoadState::Loaded &&
            Folded(site->GetDirectory()) == folder)
            return site.get();
    problem = "the site " + entry.site + " is not loaded";
    return nullptr;
}

// The items an undo moved back, moved back in the loaded site too, so that their nodes (and
// what the views show of them) stay; the pages that link to them are read again.
void MoveNodesBack(EAppSite& site, const std::vector<MovedPath>& movedBack,
                   std::vector<FolderChange>& changes) {
    EChanges& announce = EChanges::Instance();
    for (const MovedPath& move : movedBack) {
        ENode* node = site.FindExactNode(move.from);
        if (!node || !site.Contains(move.to) || site.FindExactNode(move.to)) continue;
        std::vector<ENode*> below = NodesBelow(node);
        for (ENode* n : below)
            for (ENode* page : site.backLinks.PagesOf(n))
                changes.push_back({FolderChange::Written, page->GetPath(), {}, false});
        if (!site.MoveNode(node, move.to)) continue;
        // What moved is read again too: its own relative links lead elsewhere from its place.
        for (ENode* n : below) changes.push_back({FolderChange::Written, n->GetPath(), {}, false});
        announce.Renamed(move.from, move.to);
        announce.FolderChanged(PathDirectory(move.from));
        announce.FolderChanged(PathDirectory(move.to));
        // Links that waited, broken, for the name it has again lead to it.
        for (ENode* n : below)
            for (ENode* page : site.ResolveWaitingLinks(n))
                changes.push_back({FolderChange::Written, page->GetPath(), {}, false});
    }
}

// A page reached through a symbolic link shows the bytes of the page it leads to: when the undo
// gave that page back, the link's node is read again too (its links resolve from its own
// folder).
void LinkedPages(EAppSite& site, std::vector<FolderChange>& changes) {
    std::set<std::string> given;
    for (const FolderChange& change : changes) given.insert(RealPath(change.path));
    changes.clear();
    if (!site.Root()) return;
    for (ENode* node : NodesBelow(site.Root())) {
        auto* page = dynamic_cast<EHtmlNode*>(node);
        if (page && page->IsLinkSource() && IsSymbolicLink(page->GetPath()) &&
            given.count(RealPath(page->GetPath())))
            changes.push_back({FolderChange::Written, page->GetPath(), {}, false});
    }
}

// After a run or a redo: the pages reached through symbolic links to the pages it rewrote.
void ReadLinkedPagesAgain(const std::vector<PageChange>& pages) {
    std::map<EAppSite*, std::vector<FolderChange>> bySite;
    for (const PageChange& page : pages)
        if (EAppSite* site = ESiteRegistry::Instance().FindTrackedSite(page.path);
            site && site->GetLoadState() == LoadState::Loaded)
            bySite[site].push_back({FolderChange::Written, page.path, {}, false});
    for (auto& [site, changes] : bySite) {
        LinkedPages(*site, changes);
        if (!changes.empty()) TakeInChanges(*site, changes, changes.size());
    }
}

// What an undo changed on the disk, taken into the loaded sites (no load) and shown.
void TakeIn(const HistoryOutcome& out) {
    std::map<EAppSite*, std::vector<FolderChange>> bySite;
    EChanges& announce = EChanges::Instance();
    const auto loadedSiteOf = [](const std::string& path) -> EAppSite* {
        EAppSite* site = ESiteRegistry::Instance().FindTrackedSite(path);
        return site && site->GetLoadState() == LoadState::Loaded ? site : nullptr;
    };
    for (const MovedPath& move : out.movedBack)
        if (EAppSite* site = loadedSiteOf(move.from)) MoveNodesBack(*site, {move}, bySite[site]);
    for (const std::string& path : out.changed) {
        if (EAppSite* site = loadedSiteOf(path)) {
            bySite[site].push_back({FolderChange::Written, path, {}, false});
            continue;
        }
        // An item in no site: its folder is shown again.
        if (PathExists(path))
            announce.Added(path);
        else
            announce.Removed(path);
        announce.FolderChanged(PathDirectory(path));
    }
    for (auto& [site, changes] : bySite) {
        std::vector<FolderChange> linked = changes;
        LinkedPages(*site, linked);
        changes.insert(changes.end(), linked.begin(), linked.end());
        if (!TakeInChanges(*site, changes, changes.size()).taken) announce.Everything();
    }
}

}  // namespace

ECommandHistory::ECommandHistory(ECommandJournal journal) : history_(kOrigin, std::move(journal)) {}

const std::vector<JournalEntry>& ECommandHistory::Read() const {
    const FileStamp now = StampOf(history_.Journal().Path());
    if (readOnce_ && now.SameAs(read_) && now.exists == read_.exists) return entries_;
    if (!history_.Journal().Read(entries_)) entries_.clear();
    read_ = now;
    readOnce_ = true;
    return entries_;
}

bool ECommandHistory::Mine(const JournalEntry& entry) {
    if (entry.site.empty()) return true;
    const std::string folder = Folded(entry.site);
    for (const auto& site : ESiteRegistry::Instance().Sites())
        if (site->IsTracking() && Folded(site->GetDirectory()) == folder) return true;
    return false;
}

const JournalEntry* ECommandHistory::Next(bool undo) const {
    const std::vector<JournalEntry>& entries = Read();
    const auto next = [&](const JournalEntry& e) { return e.undone != undo && Mine(e); };
    if (undo) {
        auto it = std::find_if(entries.rbegin(), entries.rend(), next);
        return it == entries.rend() ? nullptr : &*it;
    }
    auto it = std::find_if(entries.begin(), entries.end(), next);
    return it == entries.end() ? nullptr : &*it;
}

std::vector<const JournalEntry*> ECommandHistory::Entries() const {
    std::vector<const JournalEntry*> mine;
    for (const JournalEntry& entry : Read())
        if (Mine(entry)) mine.push_back(&entry);
    return mine;
}

bool ECommandHistory::Prepare(std::vector<EFileLock>& locks) const {
    if (!LockKnownSites(locks)) return false;
    std::string why;
    if (!catchUp_ || catchUp_(why)) return true;
    EUiServices::Instance().ShowStatusMessage("Nothing was done: " + why, true);
    EUiServices::Instance().MessageBox(why + "\n\nNothing was done.");
    return false;
}

bool ECommandHistory::ExecuteCommand(std::unique_ptr<ECommand> command) {
    if (!command) return false;
    Busy busy;
    std::vector<EFileLock> locks;
    if (!Prepare(locks)) return false;
    EChanges::Batch batch;
    last_ = std::move(command);
    const HistoryOutcome out = history_.Run(*last_);
    ReadLinkedPagesAgain(out.record.pages);
    EUiServices& ui = EUiServices::Instance();
    ELog& log = ELog::Instance();
    if (out.status == HistoryOutcome::Status::Refused ||
        out.status == HistoryOutcome::Status::Failed) {
        ui.ShowStatusMessage(std::string(LoadString(kFailed)) + out.name, true);
        ui.MessageBox(out.why);
        EChanges::Instance().Everything();
        return false;
    }
    // A command that did not do all it was asked is reported as failed, logged errors or not.
    const bool failed = !out.ok || out.status == HistoryOutcome::Status::Reversed;
    std::string status = std::string(LoadString(failed ? kFailed : kSuccess)) + out.name;
    const std::vector<BrokenLink>& broken = out.broken;
    if (!broken.empty()) {
        // Said where the user looks, every one in the log: links the command could not keep.
        status += " — it broke " + std::to_string(broken.size()) +
                  (broken.size() == 1 ? " link: " : " links, the first: ") + broken[0].page + ":" +
                  std::to_string(broken[0].line) + " \"" + broken[0].url + "\"";
        for (const BrokenLink& link : broken)
            log.WriteLogFile("# Now broken:\t" + link.page + ":" + std::to_string(link.line) +
                             "\t" + link.url);
    }
    ui.ShowStatusMessage(status, failed || !broken.empty());
    if (failed) {
        SettingsStore& settings = SettingsStore::Instance();
        if (log.HasErrors() && settings.ReadBool("1WarnOnFileError")) {
            bool dontWarnAgain = false;
            ui.WarnFileErrors(log.ErrorText(), &dontWarnAgain);
            if (dontWarnAgain) settings.WriteBool("1WarnOnFileError", false);
        } else if (!out.why.empty()) {
            ui.MessageBox(out.why);
        }
        EChanges::Instance().Everything();
    }
    return out.ok && out.status == HistoryOutcome::Status::Done;
}

bool ECommandHistory::Undo() {
    const JournalEntry* next = Next(true);
    if (!next) return true;
    const std::string folder = next->site;
    Busy busy;
    std::vector<EFileLock> locks;
    if (!Prepare(locks)) return false;
    EChanges::Batch batch;
    const HistoryOutcome out = history_.Undo(folder, LoadedSite);
    if (!out.Done()) {
        // Refused or stopped: the command stays where it was, to be undone once the user has
        // seen why (a page changed since, an item no longer in the trash).
        ReportFailure("Undo failed: " + out.name, out.why);
        return false;
    }
    TakeIn(out);
    if (!out.ok) {
        ReportFailure("Undo failed: " + out.name, "");
        return false;
    }
    EUiServices::Instance().ShowStatusMessage("Undone: " + out.name, false);
    return true;
}

bool ECommandHistory::Redo() {
    const JournalEntry* next = Next(false);
    if (!next) return true;
    const std::string folder = next->site;
    Busy busy;
    std::vector<EFileLock> locks;
    if (!Prepare(locks)) return false;
    EChanges::Batch batch;
    const HistoryOutcome out = history_.Redo(folder, LoadedSite);
    ReadLinkedPagesAgain(out.record.pages);
    if (!out.Done() || !out.ok) {
        ReportFailure("Redo failed: " + out.name, out.why);
        return false;
    }
    EUiServices::Instance().ShowStatusMessage("Redone: " + out.name, false);
    return true;
}

void ECommandHistory::ReportFailure(const std::string& what, const std::string& why) {
    EUiServices& ui = EUiServices::Instance();
    ui.ShowStatusMessage(what, true);
    std::string errors = why.empty() ? ELog::Instance().ErrorText() : why;
    ui.MessageBox(errors.empty() ? what : what + "\n\n" + errors);
    EChanges::Instance().Everything();
}

std::string ECommandHistory::UndoMenuText() const {
    return MenuText(kUndoText, Next(true));
}

std::string ECommandHistory::RedoMenuText() const {
    return MenuText(kRedoText, Next(false));
}

}  // namespace tw
