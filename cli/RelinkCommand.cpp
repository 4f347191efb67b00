// SPDX-License-Identifier: Apache-2.0
#include "cli/RelinkCommand.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "cli/FileCommand.h"
#include "cli/Formatters.h"
#include "cli/SiteChoice.h"
#include "core/platform/FileUtils.h"
#include "engine/maintenance/Relink.h"
#include "engine/model/SiteLoader.h"
#include "engine/services/ConsoleServices.h"

namespace tw::cli {

// The command opens the site, reads the record of its files, loads the site and plans the relink.
// It lists the ambiguous links and the moves, then either prints diffs (--dry-run) or runs the
// command through the journal.
int RunRelink(int argc, char** argv) {
    SiteOptions where;
    bool dryRun = false;
    std::string format = "text";
    CLI::App app(
        "Tidewright relink: finds the site's files moved by other programs (mv, git mv, a file "
        "manager) since Tidewright last saw the site, and gives the links they broke the files' "
        "new places, keeping each link's form; undo takes it back. A file that may have gone "
        "to several places is listed, never guessed. Moves are told by what Tidewright "
        "recorded of the files at its last command or check, and in a git work tree by git.",
        "tidewright relink");
    AddSiteOptions(app, where);
    AddSiteFolder(app, where);
    AddWaitOption(app, where);
    app.add_flag("--dry-run", dryRun, "change nothing; show the moves found and the page diffs");
    app.add_option("--format", format, "text or json")->check(CLI::IsMember({"text", "json"}));
    if (std::optional<int> status = Parse(app, argc, argv)) return *status;
    where.lock = !dryRun;

    ScopedLog log(std::make_unique<QuietLog>());
    ScopedUiServices services(std::make_unique<EConsoleServices>());
    std::string problem;
    // The record is read before the load, which writes the site's files as they are now.
    EAppSite* site = OpenSite(where, Real("."), problem, false);
    if (!site) return Fail("relink", problem, problem == "cancelled" ? kCancelled : kUsage);
    // An empty record means Tidewright had never recorded this site's files; the message below
    // depends on that.
    const std::vector<FileMark> before = ReadSiteFiles(*site);
    LoadOptions options;
    options.showLoadErrors = false;
    options.reportSyntaxErrors = false;
    // Any load failure is reported as a cancel.
    if (!LoadSite(*site, options)) return Fail("relink", "cancelled", kCancelled);

    const RelinkPlan plan = PlanRelink(*site, FindMovesOutside(*site, before));
    for (const auto& [link, candidates] : plan.ambiguous) {
        std::string text = "left " + link + ": its file may have gone to";
        for (const std::string& candidate : candidates) text += " " + candidate;
        std::printf("%s\n", text.c_str());
    }
    // Links with several candidate places are only listed, and they make the exit status kProblems
    // even when the rest succeeds.
    int status = plan.ambiguous.empty() ? kDone : kProblems;
    // With nothing to move, the record is refreshed so that a later relink compares with the files
    // as they are now.
    if (plan.moves.empty()) {
        if (before.empty())
            std::printf(
                "Tidewright had no record of this site's files (it keeps one from now "
                "on), and git told of no moves: nothing to relink\n");
        else
            std::printf("no broken link names a file moved outside Tidewright\n");
        RememberSiteFiles(*site);
        return status;
    }
    for (const ESiteRelinkCommand::Move& move : plan.moves) {
        // An empty page marks a file moved outside Tidewright. Otherwise the move fixes a relative
        // link inside a page that was itself moved.
        if (move.page.empty())
            std::printf("moved outside: %s -> %s\n", move.from.c_str(), move.to.c_str());
        else  // a moved page's own relative link
            std::printf("moved with %s: %s -> %s\n", move.page.c_str(), move.from.c_str(),
                        move.to.c_str());
    }
    auto command = std::make_unique<ESiteRelinkCommand>(site, plan.moves);
    // A dry run writes no page and leaves the record as it was. It prints a diff for each page the
    // command would rewrite, named relative to the site folder.
    if (dryRun) {
        std::string out;
        for (const auto& p : command->Preview()) {
            const std::string name = Relative(*site, p.path);
            out += LineDiff(name, name, p.oldContent, p.newContent);
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        return status;
    }
    const int ran = RunJournaled("relink", format, *site, std::move(command));
    // A failing status from the journaled run takes precedence; otherwise the status set by the
    // ambiguous links stands.
    return ran != kDone ? ran : status;
}

}  // namespace tw::cli
