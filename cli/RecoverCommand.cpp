// SPDX-License-Identifier: Apache-2.0
#include "cli/RecoverCommand.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>

#include "cli/FileCommand.h"
#include "cli/Formatters.h"
#include "cli/SiteChoice.h"
#include "engine/commands/CommandJournal.h"
#include "engine/commands/CommandReader.h"
#include "engine/commands/Recovery.h"
#include "engine/services/ConsoleServices.h"

namespace tw::cli {
namespace {

// Both the notices and the recover report name an interrupted command by its command name and the
// time it started.
std::string Describe(const PendingCommand& pending) {
    return CommandNameOf(pending.command) + " (started " + pending.started + ")";
}

// The notice for each interrupted command; false when there is none.
bool TellPending(const char* closing) {
    // Each interrupted command gets one line on the error stream; the closing advice follows once,
    // after all of them, and only when at least one was found.
    const std::vector<PendingCommand> pending = FindPendingCommands();
    for (const PendingCommand& p : pending)
        std::fprintf(stderr, "tidewright: an interrupted command left its work half done: %s\n",
                     Describe(p).c_str());
    if (!pending.empty()) std::fprintf(stderr, "%s", closing);
    return !pending.empty();
}

}  // namespace

// A return of 0 means nothing is pending and the caller goes on. Otherwise the notice and a
// "nothing was done" line are printed, and kProblems is returned for the caller to stop with.
int RefuseWhilePending(const std::string& verb) {
    if (!TellPending("Run 'tidewright recover' to roll it back ('tidewright recover --show' "
                     "tells what that would do).\n"))
        return 0;
    std::fprintf(stderr, "tidewright %s: nothing was done\n", verb.c_str());
    return kProblems;
}

void WarnIfPending() {
    TellPending("The site may look half changed until 'tidewright recover' rolls it back.\n");
}

// The flow is: parse the options, find the interrupted commands, lock their sites, then forget,
// preview or roll back each one. A text or JSON report follows, and the exit status reflects
// whether every one succeeded.
int RunRecover(int argc, char** argv) {
    bool show = false, forget = false, wait = false;
    std::string format = "text";
    CLI::App app(
        "Tidewright recover: rolls back every command a crash, a kill or a full disk "
        "interrupted, so that each file is as it was before that command.",
        "tidewright recover");
    app.add_flag("--show", show, "change nothing; tell what the rollback would do");
    app.add_flag("--forget", forget,
                 "drop the records of interrupted commands, leaving the files as they are now");
    app.add_option("--format", format, "text or json")->check(CLI::IsMember({"text", "json"}));
    app.add_flag("--wait", wait,
                 "when another command is changing a site to roll back, wait until it ends");
    if (std::optional<int> status = Parse(app, argc, argv)) return *status;
    // Each flag picks a different action in the loop below, so the two cannot be given together.
    if (show && forget) return Fail("recover", "--show and --forget exclude each other");

    std::vector<PendingCommand> pending = FindPendingCommands();
    // A rollback changes the sites the interrupted commands held: nobody else may meanwhile.
    if (!show) {
        ScopedUiServices scope(std::make_unique<EConsoleServices>());
        for (const PendingCommand& p : pending)
            for (const std::string& site : p.sites) {
                std::string problem;
                if (!HoldSiteLock(site, wait, problem))
                    return Fail("recover", problem, problem == "cancelled" ? kCancelled : kUsage);
            }
    }
    bool allDone = true;
    std::string json = "[";
    for (PendingCommand& p : pending) {
        RollbackReport report;
        bool ok = true;
        // --forget drops the record and leaves the report empty. --show calls RollBack with its
        // last argument true rather than Recover.
        if (forget)
            ok = ForgetPending(p);
        else if (show)
            ok = RollBack(p, report, true);
        else
            ok = Recover(p, report);
        // One failure makes allDone false for good, so the exit status becomes kProblems even when
        // later commands succeed.
        allDone = allDone && ok;
        if (format == "json") {
            // json starts as "[" (size 1), so the separator goes only before the second and later
            // objects.
            if (json.size() > 1) json += ", ";
            json += "{\"command\": ";
            JsonString(json, CommandNameOf(p.command));
            json += ", \"finishedBefore\": " + std::string(p.complete ? "true" : "false");
            json += ", \"started\": ";
            JsonString(json, p.started);
            json += ", \"done\": " + JsonStrings(report.done) +
                    ", \"problems\": " + JsonStrings(report.problems) +
                    ", \"finished\": " + (ok && !show ? "true" : "false") + "}";
            continue;
        }
        // The choices are checked in this order. Under --forget the verb is "forgot" even for a
        // command that had completed. A failed command's verb is replaced by "could not wholly
        // roll back" just below.
        const char* verb = forget ? "forgot"
                           : p.complete
                               ? "finished before it was interrupted, nothing to roll back:"
                           : show ? "would roll back"
                                  : "rolled back";
        std::printf("%s %s\n", ok ? verb : "could not wholly roll back", Describe(p).c_str());
        for (const std::string& step : report.done)
            std::printf("  %s%s\n", show ? "would have " : "", step.c_str());
        for (const std::string& problem : report.problems)
            std::printf("  problem: %s\n", problem.c_str());
    }
    if (format == "json")
        std::printf("%s]\n", json.c_str());
    else if (pending.empty())
        std::printf("no interrupted command\n");
    else if (!allDone && !show)
        std::printf(
            "Run 'tidewright recover' again once the problems are solved, or 'tidewright "
            "recover --forget' to keep the files as they are.\n");
    return allDone ? kDone : kProblems;
}

}  // namespace tw::cli
