// SPDX-License-Identifier: Apache-2.0
#include "cli/FileCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/Formatters.h"
#include "cli/RecoverCommand.h"
#include "cli/SiteChoice.h"
#include "core/log/Log.h"
#include "core/platform/FileUtils.h"
#include "core/platform/WholeFile.h"
#include "core/strings/PathText.h"
#include "engine/commands/CommandJournal.h"
#include "engine/commands/CommandReader.h"
#include "engine/commands/LinkUpdate.h"
#include "engine/commands/SiteCommands.h"
#include "engine/commands/SiteHistory.h"
#include "engine/maintenance/RedirectingCommand.h"
#include "engine/maintenance/Redirects.h"
#include "engine/model/SiteLoader.h"
#include "engine/model/SiteRegistry.h"
#include "engine/services/ConsoleServices.h"

namespace tw::cli {
namespace {

// The parsed command line of one file or history command. RunJournaled fills only verb and format,
// which are all that Print and Status read.
struct Options {
    std::string verb;
    SiteOptions where;
    // dryRun is offered to mv, rename and rm only; force is offered to rm only.
    bool dryRun = false, force = false;
    // Offered to mv and cp only; it is mapped onto the console's overwrite policy before the site
    // is opened.
    std::string overwrite;
    std::string format = "text";
    std::string redirects;  // mv, rename: the form of the redirects left behind
    // The paths as typed; RunFileCommand resolves each with AsNamed before checking it against the
    // site.
    std::vector<std::string> paths;
};

// Where the journal says these commands were made.
constexpr const char* kOrigin = "command line";

// What a move or rename would do, as a unified diff of every page it would rewrite.
int DryRun(EAppSite& site, const std::vector<MovedPath>& moves) {
    // Prepare is given only the old places; the new places reach the link update through Preview.
    std::vector<std::string> sources;
    for (const MovedPath& m : moves) sources.push_back(m.from);
    ELinkUpdate update(site);
    update.Prepare(sources);
    std::string out;
    // The planned moves are listed first, then one diff per rewritten page. Everything is buffered
    // and written to stdout in one call.
    for (const MovedPath& m : moves)
        out += "would move " + Relative(site, m.from) + " -> " + Relative(site, m.to) + "\n";
    for (const auto& page : update.Preview(moves)) {
        out += LineDiff(Relative(site, page.before), Relative(site, page.after), page.oldContent,
                        page.newContent);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    // A failed flush, such as on a closed stdout, turns into kUsage rather than kDone.
    return std::fflush(stdout) == 0 ? kDone : kUsage;
}

// What the command did, as text or JSON; `verb` names it in the JSON.
void Print(const Options& o, const EAppSite* site, const HistoryOutcome& outcome) {
    // Paths are shown relative to the site when one is given. Redo can pass null, and then full
    // paths are printed.
    const CommandRecord& record = outcome.record;
    const auto shown = [&](const std::string& path) { return site ? Relative(*site, path) : path; };
    std::vector<std::pair<std::string, int>> pages;
    // Only pages with at least one rewritten link are listed. They are sorted by path, so the
    // output order does not follow the record's order.
    for (const PageChange& page : record.pages)
        if (page.links > 0) pages.emplace_back(page.path, page.links);  // not redirect files
    std::sort(pages.begin(), pages.end());
    std::string out;
    if (o.format == "json") {
        out = "{\"command\": ";
        JsonString(out, o.verb);
        // "done" mirrors outcome.ok. The key order is fixed: command, done, items, pages,
        // problems, broken.
        out += ", \"done\": " + std::string(outcome.ok ? "true" : "false") + ", \"items\": [";
        for (std::size_t i = 0; i < record.done.size(); ++i) {
            // The separator goes before every object but the first, which gives "[{...}, {...}]"
            // with no trailing comma.
            out += i ? ", {\"from\": " : "{\"from\": ";
            JsonString(out, record.done[i].from);
            out += ", \"to\": ";
            JsonString(out, record.done[i].to);
            out += "}";
        }
        out += "], \"pages\": [";
        for (std::size_t i = 0; i < pages.size(); ++i) {
            out += i ? ", {\"path\": " : "{\"path\": ";
            JsonString(out, pages[i].first);
            out += ", \"links\": " + std::to_string(pages[i].second) + "}";
        }
        // In JSON, refused items and problems share one "problems" array, refused ones first. The
        // text form instead sends refused items to stderr.
        std::vector<std::string> problems = record.refused;
        problems.insert(problems.end(), record.problems.begin(), record.problems.end());
        out += "], \"problems\": " + JsonStrings(problems) + ", \"broken\": [";
        for (std::size_t i = 0; i < outcome.broken.size(); ++i) {
            out += i ? ", {\"page\": " : "{\"page\": ";
            JsonString(out, outcome.broken[i].page);
            out += ", \"line\": " + std::to_string(outcome.broken[i].line) + ", \"url\": ";
            JsonString(out, outcome.broken[i].url);
            out += "}";
        }
        out += "]}\n";
    } else {
        for (const MovedPath& m : record.done) {
            out += record.word + " " + shown(m.from);
            // An item whose `to` is empty is printed without an arrow.
            if (!m.to.empty()) out += " -> " + shown(m.to);
            out += "\n";
        }
        for (const auto& [page, links] : pages)
            out += "rewrote " + shown(page) + " (" + std::to_string(links) +
                   (links == 1 ? " link)\n" : " links)\n");
        for (const std::string& problem : record.problems) out += "problem: " + problem + "\n";
        for (const BrokenLink& link : outcome.broken)
            out += shown(link.page) + ":" + std::to_string(link.line) + ": now broken \"" +
                   link.url + "\"\n";
        for (const std::string& note : record.notes) out += note + "\n";
        // Each item left alone says why, where errors go.
        for (const std::string& refused : record.refused)
            std::fprintf(stderr, "tidewright %s: %s\n", o.verb.c_str(), shown(refused).c_str());
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// A history outcome as an exit status: what was refused or reversed says why.
int Status(const Options& o, const HistoryOutcome& outcome) {
    // Each state other than Done returns through Fail with its own exit code; Refused uses Fail's
    // default code.
    switch (outcome.status) {
        case HistoryOutcome::Status::Refused:
            return Fail(o.verb, outcome.why);
        case HistoryOutcome::Status::Failed:
            return Fail(o.verb, outcome.why, kProblems);
        case HistoryOutcome::Status::Reversed:
            // A reversal with no reason counts as a cancellation: it exits with kCancelled and a
            // fixed message.
            if (outcome.why.empty())
                return Fail(o.verb, "cancelled: nothing was changed", kCancelled);
            return Fail(o.verb, outcome.why, kProblems);
        case HistoryOutcome::Status::Done:
            break;
    }
    // Even a Done outcome exits with kProblems when it was not fully ok, reported problems, or
    // left links broken.
    return outcome.ok && outcome.record.problems.empty() && outcome.broken.empty() ? kDone
                                                                                   : kProblems;
}

// The site an undo or redo works on, loaded as the entry says.
ESiteHistory::SiteOpener Opener(bool lock) {
    // The journal entry supplies the site folder and server, the caller supplies the home, and
    // `lock` sets the lock flag. Undo passes false and Redo passes true.
    return [lock](const JournalEntry& entry, const std::string& home, std::string& problem) {
        SiteOptions where;
        where.directory = entry.site;
        where.home = home;
        where.server = entry.server;
        where.lock = lock;
        // entry.site is used both as the folder in `where` and as the path OpenSite is given.
        return OpenSite(where, entry.site, problem);
    };
}

// Runs again the oldest command undone: on its site, as it was first run.
int Redo(const Options& o, const std::string& folder) {
    // kOrigin is what the journal records as the origin of the entry; History prints it in its
    // origin column.
    ESiteHistory history(kOrigin);
    const HistoryOutcome outcome = history.Redo(folder, Opener(true));
    // A refused, failed or reversed redo prints no summary and exits through Status.
    if (!outcome.Done()) return Status(o, outcome);
    std::printf("redid %s in %s\n", outcome.name.c_str(), folder.c_str());
    // When FindTrackedSite gives null, Print shows full paths instead of site-relative ones.
    Print(o, ESiteRegistry::Instance().FindTrackedSite(folder + kPathSep), outcome);
    // Status decides the exit code again, so problems or broken links after a redo give kProblems.
    return Status(o, outcome);
}

// Undoes the newest command not undone yet: every rewritten page gets its old bytes, every
// step is reversed; nothing is done when any of those files changed since.
int Undo(const Options& o, const std::string& folder) {
    ESiteHistory history(kOrigin);
    const HistoryOutcome outcome = history.Undo(folder, Opener(false));
    if (!outcome.Done()) return Status(o, outcome);
    // Problems are reported on stderr. The exit code below depends on outcome.ok alone, not on
    // this list.
    for (const std::string& problem : outcome.record.problems)
        std::fprintf(stderr, "tidewright undo: %s\n", problem.c_str());
    std::printf("undid %s in %s\n", outcome.name.c_str(), folder.c_str());
    // Paths inside the site lose the folder prefix; other paths print in full. With folder
    // "/w/site", "/w/site/a/b.html" prints as "a/b.html".
    for (const auto& [page, links] : outcome.pointedBack)
        std::printf(
            "pointed back %s (%d %s)\n",
            page.starts_with(folder + kPathSep) ? page.c_str() + folder.size() + 1 : page.c_str(),
            links, links == 1 ? "link" : "links");
    return outcome.ok ? kDone : kProblems;
}

// By the time this is called, verb is one of mv, rename, cp, dup, ln, mkdir or rm, so the final
// return serves rm. rename and mkdir read `paths`; the other verbs read `sources` and `target`.
std::unique_ptr<ECommand> MakeCommand(const std::string& verb,
                                      const std::vector<std::string>& paths,
                                      const std::vector<std::string>& sources,
                                      const std::string& target) {
    if (verb == "mv") return std::make_unique<ESiteMoveCommand>(sources, target);
    if (verb == "rename") return std::make_unique<ESiteRenameCommand>(paths[0], paths[1]);
    if (verb == "cp") return std::make_unique<ESiteCopyCommand>(sources, target);
    if (verb == "dup") return std::make_unique<ESiteDuplicateCommand>(sources);
    if (verb == "ln") return std::make_unique<ESiteShortcutCommand>(sources, target);
    if (verb == "mkdir") return std::make_unique<ENewDirCommand>(paths[0]);
    // The trash command is given the folder of the first source as its second argument.
    return std::make_unique<ESiteTrashCommand>(sources,
                                               std::string(PathDirectory(sources.front())));
}

std::string TimeText(std::int64_t seconds) {
    // Zero or negative seconds print as "-" in the history's time column.
    if (seconds <= 0) return "-";
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // localtime_r is the POSIX reentrant form. The 19-character result of this format fits the
    // 32-byte buffer.
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The positions of the site's entries in the journal, oldest first.
std::string NameOf(const JournalEntry& entry) {
    // The command's name as stored in the journal entry, used by the history listing and by the
    // drop message.
    return CommandNameOf(entry.command);
}

std::vector<std::size_t> EntriesOf(const std::vector<JournalEntry>& entries,
                                   const std::string& folder) {
    std::vector<std::size_t> of;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (ECommandJournal::OnSite(entries[i], folder)) of.push_back(i);
    return of;
}

int History(const std::vector<JournalEntry>& entries, const std::string& folder) {
    std::printf("history of %s\n", folder.c_str());
    const std::vector<std::size_t> of = EntriesOf(entries, folder);
    for (std::size_t n = 0; n < of.size(); ++n) {
        const JournalEntry& e = entries[of[n]];
        // The columns are: number (from 1), done or undone, local time, origin ("-" when empty)
        // and command name, with " (damaged)" appended for a damaged entry.
        std::printf("%3zu  %-7s %-19s  %-12s  %s%s\n", n + 1, e.undone ? "undone" : "done",
                    TimeText(e.time).c_str(), e.origin.empty() ? "-" : e.origin.c_str(),
                    NameOf(e).c_str(), e.damaged ? " (damaged)" : "");
    }
    return kDone;
}

// history --drop N: the entry leaves the history, so that the older ones can be undone past it
// (a delete whose items were emptied from the trash, a command whose pages were edited since).
int Drop(std::vector<JournalEntry>& entries, const std::string& folder, int n) {
    const std::vector<std::size_t> of = EntriesOf(entries, folder);
    // n is the 1-based number that History shows. For example, with 3 entries, --drop 4 or --drop
    // -1 fails with a message that names the count. 0 never arrives here, because the caller
    // treats it as no --drop.
    if (n < 1 || static_cast<std::size_t>(n) > of.size())
        return Fail("history", "--drop " + std::to_string(n) + ": the history of " + folder +
                                   " has " + std::to_string(of.size()) + " entries");
    const std::string name = NameOf(entries[of[static_cast<std::size_t>(n) - 1]]);
    // The entry is removed from the list in memory, and then the whole list is written back. A
    // failed write reports the journal path and the errno text.
    ECommandJournal::Drop(entries, of[static_cast<std::size_t>(n) - 1]);
    if (!ECommandJournal().Write(entries))
        return Fail("history",
                    "the undo journal " + ECommandJournal::DefaultPath() +
                        " could not be written (" + std::strerror(errno) + ")",
                    kProblems);
    std::printf("dropped %d  %s: its changes stay; undo goes on with the command before it\n", n,
                name.c_str());
    return kDone;
}

// The real folder of the site whose history is meant: the one named, else the one holding
// the current folder (a defined site, or one with a history); empty, with the reason in
// `problem`, when none is.
std::string HistorySite(const SiteOptions& where, const std::vector<JournalEntry>& entries,
                        std::string& problem) {
    // --site-dir wins outright and is used even when no defined site or history knows the folder.
    if (!where.directory.empty()) return Real(where.directory);
    std::vector<std::string> folders;
    for (const auto& site : DefinedSites()) {
        // A named site returns as soon as it is found. Meanwhile the loop collects every defined
        // folder for the search by current folder.
        if (!where.site.empty() && site->GetName() == where.site) return Real(site->GetDirectory());
        folders.push_back(Real(site->GetDirectory()));
    }
    if (!where.site.empty()) {
        problem = "no site named \"" + where.site + "\" is defined";
        return {};
    }
    // Folders that appear only in the journal count too, so a site with a history but no
    // definition is still found.
    for (const JournalEntry& e : entries)
        if (!e.site.empty()) folders.push_back(Real(e.site));
    std::sort(folders.begin(), folders.end());
    // Sorting and unique remove a folder listed both as a defined site and in the journal, or
    // listed several times.
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    const std::string here = Real(".");
    std::string best;
    for (const std::string& folder : folders)
        if ((here == folder || here.starts_with(folder + kPathSep)) && folder.size() > best.size())
            best = folder;
    if (!best.empty()) return best;
    problem = "the current folder is in no site; name one with --site NAME or --site-dir DIR";
    // The failure message lists every known folder so the user can name one.
    if (!folders.empty()) {
        problem += " (sites:";
        for (const std::string& folder : folders) problem += " " + folder;
        problem += ")";
    }
    return {};
}

// What each file command does, for its --help.
std::string FileCommandHelp(const std::string& verb) {
    const char* what =
        verb == "mv"       ? "Moves items into a folder (or, given one item and a name that does "
                             "not exist yet, renames it\nthere, as mv does); every page that links "
                             "to them, and every link of theirs, is rewritten."
        : verb == "rename" ? "Renames an item in its folder (letter case alone too); every page "
                             "that links to it is\nrewritten."
        : verb == "cp"     ? "Copies items into a folder; the copies' own links are rewritten to "
                             "lead where the\noriginals' did."
        : verb == "dup"    ? "Duplicates items in their own folder (\"Copy of NAME\"), their links "
                             "rewritten to lead where\nthe originals' did."
        : verb == "mkdir"  ? "Makes a folder (and the folders above it that are missing)."
        : verb == "ln"     ? "Makes symbolic links to items in a folder."
        : verb == "rm"     ? "Sends items to the trash (undo brings them back). Items that pages "
                             "link to stay unless\n--force; --dry-run lists the links that would "
                             "break."
                           : "";
    // Every file command's help ends with the same note on broken links and undo; an unknown verb
    // gets only that note.
    return std::string(what) +
           "\nLinks the command cannot keep valid are listed (PAGE:LINE: now broken) and the "
           "exit status is 1;\nundo gives every byte back.";
}

const char* HistoryHelp(const std::string& verb) {
    if (verb == "undo")
        return "Undoes the newest command of a site not undone yet: every page it rewrote gets "
               "its old bytes,\nevery item goes back (items it sent to the trash come back from "
               "it), and links written\nsince to what it moved are pointed back. Nothing is done "
               "when a page or item changed\nsince the command; it says which. The site is the "
               "one named, or the one holding the\ncurrent folder.";
    if (verb == "redo")
        return "Does again the oldest command of a site that was undone, as it was first run. "
               "The site is\nthe one named, or the one holding the current folder.";
    // Any verb other than undo and redo gets the history help.
    return "Lists a site's commands that can be undone or redone, oldest first: number, state, "
           "time and\ncommand. --drop N takes entry N out of the history (its changes stay), so "
           "that older\nentries can be undone past it. The site is the one named, or the one "
           "holding the current\nfolder.";
}

// undo | redo | history. An undo or redo holds the lock of its site, then the journal's, in
// that order (as every command does), reading the journal again under both: another command
// may have ended in between.
int RunHistoryCommand(Options& o, int argc, char** argv) {
    CLI::App app(HistoryHelp(o.verb), "tidewright " + o.verb);
    app.add_option("--site", o.where.site, "a site defined in the settings, by name");
    app.add_option("--site-dir", o.where.directory, "the site's folder");
    AddSiteFolder(app, o.where);
    // 0 means no --drop, so the bare history command lists entries.
    int drop = 0;
    // Only history has --drop; undo and redo get the wait option instead, which the site lock
    // below uses.
    if (o.verb == "history")
        app.add_option("--drop", drop, "take entry N out of the history (its changes stay)");
    else
        AddWaitOption(app, o.where);
    // A status from Parse ends the command with that status.
    if (std::optional<int> status = Parse(app, argc, argv)) return *status;
    ScopedLog log(std::make_unique<QuietLog>());
    ScopedUiServices scope(std::make_unique<EConsoleServices>());
    std::vector<JournalEntry> entries;
    std::string folder;
    // On the first pass, the journal is read under its lock and the site is found. When there is
    // an entry to act on, the journal lock is released, the site lock is taken, and the loop runs
    // again to reread the journal under both locks.
    for (bool locked = false;;) {
        EFileLock journal = ECommandJournal::Lock();
        if (!ECommandJournal().Read(entries)) return Fail(o.verb, "the journal cannot be read");
        std::string problem;
        // The folder found on the first pass is kept; the second pass only rereads the entries.
        if (folder.empty()) folder = HistorySite(o.where, entries, problem);
        if (folder.empty()) return Fail(o.verb, problem);
        if (o.verb == "history")
            return drop ? Drop(entries, folder, drop) : History(entries, folder);
        if (int status = RefuseWhilePending(o.verb)) return status;
        // With both locks held, or with no entry to act on, Undo or Redo runs at once; in the
        // second case it runs without taking the site lock.
        if (locked || !ESiteHistory::NextEntry(entries, o.verb == "undo", folder))
            return o.verb == "undo" ? Undo(o, folder) : Redo(o, folder);
        // The journal is released first so that the site lock is always taken before the journal
        // lock.
        journal.Release();
        if (!HoldSiteLock(folder, o.where.wait, problem))
            return Fail(o.verb, problem, problem == "cancelled" ? kCancelled : kUsage);
        locked = true;
    }
}

}  // namespace

bool IsFileCommand(const char* command) {
    // undo, redo and history count as file commands too; RunFileCommand hands them to
    // RunHistoryCommand.
    for (const char* verb :
         {"mv", "rename", "cp", "dup", "mkdir", "rm", "ln", "undo", "redo", "history"})
        if (std::strcmp(command, verb) == 0) return true;
    return false;
}

int RunFileCommand(const char* verb, int argc, char** argv) {
    Options o;
    o.verb = verb;
    if (o.verb == "undo" || o.verb == "redo" || o.verb == "history")
        return RunHistoryCommand(o, argc, argv);
    CLI::App app(FileCommandHelp(o.verb), "tidewright " + o.verb);
    AddSiteOptions(app, o.where);
    AddWaitOption(app, o.where);
    // CLI11 rejects anything other than text or json at parse time.
    app.add_option("--format", o.format, "text or json")->check(CLI::IsMember({"text", "json"}));
    if (o.verb == "mv" || o.verb == "rename") {
        app.add_flag("--dry-run", o.dryRun, "change nothing; show the moves and the page diffs");
        app.add_option("--redirects", o.redirects,
                       "for a published site, leave redirects from the old places: htaccess "
                       "(Redirect 301 rules in .htaccess), nginx (rewrite rules in "
                       "redirects.conf), netlify (_redirects) or stub (a page at each old place "
                       "that sends the browser on); undo takes them away")
            ->check(CLI::IsMember({"htaccess", "nginx", "netlify", "stub"}));
    }
    if (o.verb == "rm") {
        app.add_flag("--dry-run", o.dryRun,
                     "change nothing; show what would be trashed and which links would break");
        app.add_flag("--force", o.force, "trash items that pages link to (their links break)");
    }
    if (o.verb == "mv" || o.verb == "cp")
        app.add_option("--overwrite", o.overwrite,
                       "when a name is taken: trash, skip, older, rename")
            ->check(CLI::IsMember({"trash", "skip", "older", "rename"}));
    // The same text is the positional help and, below, the "expects" message when the path count
    // is wrong.
    const char* pathsHelp =
        o.verb == "rename"  ? "OLD NEW (a new name, or a path in the same folder)"
        : o.verb == "mkdir" ? "FOLDER"
        : (o.verb == "mv" || o.verb == "cp" || o.verb == "ln") ? "SRC... DEST_FOLDER"
                                                               : "SRC...";
    app.add_option("paths", o.paths, pathsHelp)->required();
    if (std::optional<int> status = Parse(app, argc, argv)) return *status;
    // mv OLD NEW where NEW does not exist: a rename, as mv(1) does it.
    if (o.verb == "mv" && o.paths.size() == 2 && !o.paths[1].ends_with(kPathSep) &&
        !StampOf(AsNamed(o.paths[1])).exists && StampOf(AsNamed(o.paths[0])).exists) {
        // A rename across folders is refused rather than split into a move and a rename.
        if (PathDirectory(AsNamed(o.paths[0])) != PathDirectory(AsNamed(o.paths[1])))
            return Fail(o.verb, o.paths[1] +
                                    ": no such folder (to move and rename, mv into the folder, "
                                    "then rename)");
        o.verb = "rename";
    }
    const bool hasTarget = o.verb == "mv" || o.verb == "cp" || o.verb == "ln";
    // mv, cp and ln need at least one source plus a target, rename exactly two paths, and mkdir
    // exactly one. For dup and rm, the required positional already ensures at least one.
    if ((hasTarget && o.paths.size() < 2) || (o.verb == "rename" && o.paths.size() != 2) ||
        (o.verb == "mkdir" && o.paths.size() != 1))
        return Fail(o.verb, std::string("expects ") + pathsHelp);

    // Checked before the site is opened, so nothing is loaded or locked when the command is
    // refused.
    if (int status = RefuseWhilePending(o.verb)) return status;
    // A dry run opens the site without its lock.
    o.where.lock = !o.dryRun;
    ScopedLog log(std::make_unique<QuietLog>());
    ScopedUiServices scope(std::make_unique<EConsoleServices>());
    // The cast holds because the scope on the line above installed EConsoleServices.
    auto& console = static_cast<EConsoleServices&>(EUiServices::Instance());
    if (!o.overwrite.empty())
        console.SetOverwritePolicy(o.overwrite == "trash"   ? OverwritePolicy::Overwrite
                                   : o.overwrite == "skip"  ? OverwritePolicy::Skip
                                   : o.overwrite == "older" ? OverwritePolicy::OverwriteOlder
                                                            : OverwritePolicy::Rename);
    std::string problem;
    // The first path typed is what OpenSite is given, together with `where`, to find the site.
    EAppSite* site = OpenSite(o.where, o.paths.front(), problem);
    if (!site) return Fail(o.verb, problem, problem == "cancelled" ? kCancelled : kUsage);

    // Everything named must lie in the site: a move out of it could not keep its links.
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < o.paths.size(); ++i) {
        // The new name of a rename and the folder of mkdir are the only paths allowed not to exist
        // yet.
        const bool mayBeNew = (o.verb == "rename" && i == 1) || o.verb == "mkdir";
        std::string path = AsNamed(o.paths[i]);
        // A bare new name is placed beside the old one: "rename docs/a.html b.html" checks
        // docs/b.html. paths.front() already holds the resolved old path here, because i is 1.
        if (o.verb == "rename" && i == 1 && o.paths[i].find(kPathSep) == std::string::npos)
            path = JoinPath(PathDirectory(paths.front()), o.paths[i]);
        if (!mayBeNew && !StampOf(path).exists)
            return Fail(o.verb, o.paths[i] + ": " + WhyNot(path, "no such file or folder"));
        // Every path, including a new name, must resolve inside the site's folder.
        if (!Inside(*site, path))
            return Fail(o.verb, o.paths[i] + " lies outside the site " + site->GetDirectory());
        paths.push_back(path);
    }
    // For mv, cp and ln the last path is the target and the rest are sources; for the other verbs
    // every path is a source.
    std::vector<std::string> sources(paths.begin(), hasTarget ? paths.end() - 1 : paths.end());
    const std::string target = hasTarget ? paths.back() : std::string();
    if (hasTarget && !IsFolder(target)) return Fail(o.verb, o.paths.back() + " is not a folder");
    // A NEW given with a separator must still resolve into OLD's folder.
    if (o.verb == "rename" && PathDirectory(paths[0]) != PathDirectory(paths[1]))
        return Fail(o.verb, "NEW must be a name, or a path in the folder of OLD (use mv to move)");
    if (o.verb == "rename") {
        // The same file under another case (a case-insensitive file system) is no other item.
        const FileStamp from = StampOf(paths[0]), to = StampOf(paths[1]);
        // A taken name is accepted only when it is the same file (same device and inode), as when
        // only the letter case differs.
        if (to.exists && !(to.device == from.device && to.inode == from.inode))
            return Fail(o.verb, o.paths[1] + ": that name is taken; nothing was done");
    }
    // mkdir refuses a path that exists, whether it is a file or a folder.
    if (o.verb == "mkdir" && StampOf(paths.back()).exists)
        return Fail(o.verb, o.paths.back() + ": exists already; nothing was done");

    if (o.verb == "rm") {
        // Links into what goes would break: said first, and done only when asked.
        const std::vector<BrokenLink> inbound = LinksInto(*site, sources);
        std::string lines;
        for (const BrokenLink& link : inbound)
            lines += Relative(*site, link.page) + ":" + std::to_string(link.line) + ": " +
                     (o.dryRun ? "would break" : "links to it") + " \"" + link.url + "\"\n";
        if (o.dryRun) {
            std::string items;
            for (const std::string& source : sources)
                items += "would trash " + Relative(*site, source) + "\n";
            // The dry-run output lists the items to trash first, then the links that would break.
            lines.insert(0, items);
            std::fwrite(lines.data(), 1, lines.size(), stdout);
            return std::fflush(stdout) == 0 ? kDone : kUsage;
        }
        // With --force, the trash goes ahead and the broken links are left as they are.
        if (!inbound.empty() && !o.force)
            return Fail(o.verb, "pages link to what would be trashed:\n" + lines +
                                    "nothing was trashed (--force trashes it all the same; "
                                    "undo brings it back)");
    }
    // Only mv and rename reach here with dryRun set: rm returned above, and the other verbs have
    // no --dry-run.
    if (o.dryRun) {
        std::vector<MovedPath> moves;
        if (o.verb == "rename")
            moves.push_back({paths[0], paths[1]});
        else
            for (const std::string& s : sources)
                moves.push_back({s, JoinPath(target, PathName(s))});
        return DryRun(*site, moves);
    }

    RedirectFormat redirects{};
    const bool leave = !o.redirects.empty();
    // Maps the checked name onto RedirectFormat; a failed lookup stops before anything runs.
    if (leave && !RedirectFormatNamed(o.redirects, redirects))
        return Fail(o.verb, "--redirects " + o.redirects +
                                ": the forms are htaccess, nginx, netlify and stub");
    // The command, with its redirect form when one was given, goes through the journal.
    return RunJournaled(o.verb, o.format, *site, MakeCommand(o.verb, paths, sources, target),
                        leave ? &redirects : nullptr);
}

int RunJournaled(const std::string& verb, const std::string& format, EAppSite& site,
                 std::unique_ptr<ECommand> command, const RedirectFormat* redirects) {
    Options o;
    o.verb = verb;
    o.format = format;
    // Checked again here because other callers can reach RunJournaled directly.
    if (int status = RefuseWhilePending(verb)) return status;
    // Redirects left at the old places are part of the command: undone and redone with it.
    if (redirects)
        command = std::make_unique<ERedirectingCommand>(std::move(command), &site, *redirects);
    ESiteHistory history(kOrigin);
    const HistoryOutcome outcome = history.Run(*command, &site);
    if (!outcome.Done()) return Status(o, outcome);
    Print(o, &site, outcome);
    // A failed flush gives kUsage even though the command has already run and been recorded.
    if (std::fflush(stdout) != 0) return kUsage;
    // A record with nothing in it exits with kUsage after printing.
    if (outcome.record.Empty()) return kUsage;
    return Status(o, outcome);
}

}  // namespace tw::cli
