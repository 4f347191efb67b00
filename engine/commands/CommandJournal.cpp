// SPDX-License-Identifier: Apache-2.0
#include "engine/commands/CommandJournal.h"

#include <cstdlib>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "core/platform/ProgramFolders.h"
#include "core/platform/WholeFile.h"
#include "core/strings/PathText.h"
#include "core/strings/Strings.h"
#include "engine/commands/SiteLock.h"
#include "engine/commands/Transfer.h"
#include "engine/commands/WriteAhead.h"

namespace tw {

// The path is rebuilt on each call, so a journal built without its own path follows the Config
// folder wherever it is at that moment.
std::string ECommandJournal::DefaultPath() {
    return ProgramSubfolder("Config") + "journal.txt";
}

// A wait of -1 seconds means no time limit. The lock is taken on JournalLockPath(), not on the
// journal file itself. It is returned by value and stays held for as long as the caller keeps it.
EFileLock ECommandJournal::Lock() {
    EFileLock lock;
    LockWait forever;
    forever.seconds = -1;
    lock.Acquire(JournalLockPath(), forever);
    return lock;
}

namespace {

// The first line of a journal whose entries carry checksums (older journals have none).
constexpr std::string_view kHeader = "@journal 2";

// Write and Read must feed this the same bytes for a sum to match: the entry's lines from its
// "@entry" line through the line before "check", each ending in '\n'.
std::string ChecksumOf(std::string_view lines) {
    return ContentCheck::Of(lines).ToText();
}

}  // namespace

// Each line is split at its first space into a key and a value, and keys not handled here are
// skipped. A line other than the header before the first "@entry" makes the whole file fail to
// read as a journal.
bool ECommandJournal::Read(std::vector<JournalEntry>& entries) const {
    entries.clear();
    std::string text;
    // A file that cannot be read counts as an empty journal only when it does not exist; an
    // existing file that cannot be read gives false.
    if (!ReadWholeFile(Path(), text)) return !StampOf(Path()).exists;
    std::istringstream in(text);
    std::string line;
    JournalEntry* entry = nullptr;
    bool checked = false;       // the journal's entries carry checksums
    std::string entryLines;     // the current entry's lines, as its checksum covers them
    bool entryChecked = false;  // the current entry's checksum was read (and matched or not)
    // Runs when an entry ends, at the next "@entry" or at the end of the file. In a checksummed
    // journal, an entry that reached neither is marked damaged because no "check" line was found
    // for it.
    const auto finish = [&] {
        if (entry && checked && !entryChecked) entry->damaged = true;  // cut before its sum
    };
    while (std::getline(in, line)) {
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        // Once an entry is damaged, a later matching sum does not clear the mark. A "check" line
        // before any entry falls through to the test for a line outside any entry, and the read
        // fails.
        if (key == "check" && entry) {
            entry->damaged = entry->damaged || value != ChecksumOf(entryLines);
            entryChecked = true;
            continue;
        }
        // Any line after an entry's sum, other than the next "@entry", marks that entry damaged.
        if (entryChecked && key != "@entry") entry->damaged = true;  // lines after its sum
        // Every line except "check" is added before the key is looked at. This is why the header
        // must be cleared again just below.
        entryLines += line + '\n';
        // The header counts only before the first entry. Journals without it are read with checked
        // false, so none of their entries is marked damaged for lacking a sum.
        if (line == kHeader && !entry) {
            checked = true;
            entryLines.clear();
        } else if (key == "@entry") {
            finish();
            entries.emplace_back();
            entry = &entries.back();
            // The entry's text restarts at its own "@entry" line, which is the same offset Write
            // starts its sum from.
            entryLines = line + '\n';
            entryChecked = false;
        } else if (!entry) {
            return false;
        } else if (key == "undone") {
            entry->undone = value == "1";
        } else if (key == "command") {
            entry->command = UnescapeField(value);
        } else if (key == "site") {
            entry->site = UnescapeField(value);
        } else if (key == "home") {
            entry->homePage = UnescapeField(value);
        } else if (key == "server") {
            entry->server = UnescapeField(value);
        } else if (key == "time") {
            // A value strtoll cannot parse gives 0, which the entry treats as a time not known.
            entry->time = std::strtoll(value.c_str(), nullptr, 10);
        } else if (key == "origin") {
            entry->origin = UnescapeField(value);
        } else if (key == "answers") {
            entry->answers = UnescapeField(value);
        } else if (key == "redirects") {
            entry->redirects = UnescapeField(value);
        } else if (key == "step") {
            // The step lines are joined back into one text, one '\n' after each, which reverses
            // how Write splits steps into lines.
            entry->steps += value + '\n';
        } else if (key == "page") {
            // PATH, stamp, and (since journals carry checksums) the bytes the command left.
            const std::size_t tab = value.find('\t');
            // The value is "PATH\tSTAMP" or "PATH\tSTAMP\tCHECK". For "p\ts\tc": tab=1 and
            // second=3, so the stamp is "s" and the check is "c". With no second tab, second - tab
            // - 1 wraps to a huge count, so the stamp takes the rest of the value and the check
            // stays empty.
            if (tab == std::string::npos) return false;
            const std::size_t second = value.find('\t', tab + 1);
            entry->pages.push_back({UnescapeField(value.substr(0, tab)),
                                    FileStamp::FromText(value.substr(tab + 1, second - tab - 1)),
                                    {},
                                    second == std::string::npos
                                        ? ContentCheck{}
                                        : ContentCheck::FromText(value.substr(second + 1))});
        } else if (key == "splice") {
            // A splice belongs to the page read last, so a splice before any page makes the read
            // fail.
            if (entry->pages.empty()) return false;
            std::istringstream fields(value);
            Splice splice;
            std::string hex;
            // The fields are "START END HEX", split on whitespace, and the hex is turned back into
            // the old bytes.
            fields >> splice.start >> splice.end >> hex;
            splice.text = BytesOfHex(hex);
            entry->pages.back().undo.push_back(std::move(splice));
        }
    }
    // This closes the last entry, so a journal cut inside its final entry still marks that entry
    // damaged.
    finish();
    return true;
}

// The header is always written, so a journal written here is always checked on the next Read.
bool ECommandJournal::Write(const std::vector<JournalEntry>& entries) const {
    std::string text = std::string(kHeader) + '\n';
    // Only the newest kKeep entries are kept. With 53 entries, first = 3, so entries 3..52 are
    // written and the oldest three are lost.
    const std::size_t first = entries.size() > kKeep ? entries.size() - kKeep : 0;
    for (std::size_t i = first; i < entries.size(); ++i) {
        const JournalEntry& e = entries[i];
        // This offset marks where the entry's "@entry" line begins, so the sum covers that entry
        // alone.
        const std::size_t start = text.size();
        text += "@entry\nundone " + std::string(e.undone ? "1" : "0") + "\ncommand " +
                EscapeField(e.command) + "\nsite " + EscapeField(e.site) + "\nhome " +
                EscapeField(e.homePage) + "\nserver " + EscapeField(e.server) + "\ntime " +
                std::to_string(e.time) + "\n";
        // Optional fields are written only when not empty, and Read leaves them empty when they
        // are missing.
        if (!e.origin.empty()) text += "origin " + EscapeField(e.origin) + "\n";
        if (!e.redirects.empty()) text += "redirects " + EscapeField(e.redirects) + "\n";
        if (!e.answers.empty()) text += "answers " + EscapeField(e.answers) + "\n";
        std::istringstream steps(e.steps);
        // Empty steps write no "step" lines.
        for (std::string step; std::getline(steps, step);) text += "step " + step + "\n";
        for (const JournalEntry::Page& page : e.pages) {
            text += "page " + EscapeField(page.path) + "\t" + page.stamp.ToText() + "\t" +
                    page.after.ToText() + "\n";
            for (const Splice& s : page.undo)
                text += "splice " + std::to_string(s.start) + " " + std::to_string(s.end) + " " +
                        HexOfBytes(s.text) + "\n";
        }
        // The sum covers the text from start up to this line, not the check line itself, which
        // matches the entryLines that Read builds.
        text += "check " + ChecksumOf(std::string_view(text).substr(start)) + "\n";
    }
    // Beside the journal, flushed, then renamed over it: the old or the new, never half. A
    // command in progress keeps the old one until it is complete.
    const std::string path = Path();
    // If KeepOld fails, the journal is not written at all. The file is written with mode 0600.
    return EWriteAhead::Instance().KeepOld(path) && WriteFileAtomically(path, text, 0600);
}

// The whole read, change and write happens under the lock, so entries added at the same moment by
// another command are not lost.
bool ECommandJournal::Add(JournalEntry entry) const {
    const EFileLock lock = Lock();
    std::vector<JournalEntry> entries;
    Read(entries);
    const std::string site = RealPath(entry.site);
    // Entries of this site that were undone are removed, so they can no longer be redone after a
    // new command. Entries of other sites keep theirs.
    std::erase_if(entries, [&](const JournalEntry& e) { return e.undone && OnSite(e, site); });
    entries.push_back(std::move(entry));
    return Write(entries);
}

void ECommandJournal::Restamp(std::vector<JournalEntry>& entries,
                              const std::vector<std::string>& paths) {
    std::vector<FileStamp> stamps;
    // Stamps are taken once, before the walk, from the files as they are now.
    for (const std::string& path : paths) stamps.push_back(StampOf(path));
    // Newest first, each entry knows a file where the entries before it left it: a page
    // renamed by a later command is found under its name of then. Each entry's steps are read
    // and written once, for all the paths.
    std::vector<std::string> known = paths;
    // The walk goes from newest to oldest and skips undone entries, because their changes are not
    // on the disk.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->undone) continue;
        ETransferJournal steps;
        steps.Load(it->steps);
        // The keys are views into the paths of it->pages. The vector is not resized inside this
        // loop, so they stay valid. When a path appears twice, the later index wins.
        std::unordered_map<std::string_view, std::size_t> pageAt;
        for (std::size_t p = 0; p < it->pages.size(); ++p) pageAt[it->pages[p].path] = p;
        for (std::size_t i = 0; i < known.size(); ++i) {
            steps.Restamp(known[i], stamps[i]);
            if (auto page = pageAt.find(known[i]); page != pageAt.end())
                it->pages[page->second].stamp = stamps[i];
            // The path becomes the name the file had before this entry, so that older entries
            // match it under the name they knew.
            known[i] = steps.Origin(known[i]);
        }
        it->steps = steps.Save();
    }
}

bool ECommandJournal::OnSite(const JournalEntry& entry, const std::string& folder) {
    // Only the entry's site is resolved through RealPath, so `folder` must already be a real path.
    // Trailing separators are stripped on both sides, so "/s/" matches "/s".
    return StripTrailingSep(RealPath(entry.site)) == StripTrailingSep(folder);
}

// `dropped` must be a valid index. Only entries older than it, not undone and on the same site,
// are changed. Newer entries are left as they are.
void ECommandJournal::Drop(std::vector<JournalEntry>& entries, std::size_t dropped) {
    ETransferJournal gone;
    gone.Load(entries[dropped].steps);
    // These are the moves of the dropped entry. Both the steps and the page paths of the older
    // entries follow them, so that their undos look where the items are now.
    const std::vector<MovedPath> moves = gone.Moves(true);
    const std::string site = RealPath(entries[dropped].site);
    for (std::size_t i = 0; i < dropped; ++i) {
        JournalEntry& older = entries[i];
        if (older.undone || !OnSite(older, site)) continue;
        ETransferJournal steps;
        steps.Load(older.steps);
        steps.FollowMoves(moves);
        older.steps = steps.Save();
        for (JournalEntry::Page& page : older.pages) page.path = FollowedPath(page.path, moves);
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(dropped));
}

bool ECommandJournal::Restamp(const std::vector<std::string>& paths) const {
    const EFileLock lock = Lock();
    std::vector<JournalEntry> entries;
    // Unlike Add, this stops when the journal cannot be read, and then it does not write.
    if (!Read(entries)) return false;
    Restamp(entries, paths);
    return Write(entries);
}

}  // namespace tw
