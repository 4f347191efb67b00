// SPDX-License-Identifier: Apache-2.0
#include "cli/RedirectsCommand.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/SiteChoice.h"
#include "core/platform/FileUtils.h"
#include "engine/commands/CommandJournal.h"
#include "engine/maintenance/Redirects.h"
#include "engine/services/ConsoleServices.h"

namespace tw::cli {

// The command opens the site without loading it and reads the journal. It folds every move of the
// site's commands that are not undone into one map, then prints the rules in the chosen format.
int RunRedirects(int argc, char** argv) {
    SiteOptions where;
    std::string format = "htaccess";
    CLI::App app(
        "Tidewright redirects: the redirects from the old places of everything the site's "
        "history moved (commands not undone, moves one after another followed to the end), "
        "for a server configured elsewhere. mv and rename leave them in the site themselves "
        "with --redirects.",
        "tidewright redirects");
    AddSiteOptions(app, where);
    AddSiteFolder(app, where);
    app.add_option("--format", format,
                   "htaccess (Redirect 301 rules), nginx (rewrite rules) or netlify (_redirects "
                   "lines)")
        ->check(CLI::IsMember({"htaccess", "nginx", "netlify"}));
    if (std::optional<int> status = Parse(app, argc, argv)) return *status;
    RedirectFormat form{};
    // The returned flag is not checked: --format is already limited to the three accepted names.
    RedirectFormatNamed(format, form);

    ScopedLog log(std::make_unique<QuietLog>());
    ScopedUiServices services(std::make_unique<EConsoleServices>());
    std::string problem;
    EAppSite* site = OpenSite(where, Real("."), problem);
    if (!site) return Fail("redirects", problem, problem == "cancelled" ? kCancelled : kUsage);
    std::vector<JournalEntry> entries;
    if (!ECommandJournal().Read(entries)) return Fail("redirects", "the journal cannot be read");
    // Each item from the place it had before the history to the place it has now.
    const std::string folder = Real(site->GetDirectory());
    // The map is keyed by current place. Because it is a std::map, the rules come out sorted by
    // that place.
    std::map<std::string, std::string> origin;  // place now -> first place
    for (const JournalEntry& entry : entries) {
        // Undone commands and entries for other sites add no moves, and an entry whose steps do
        // not load is skipped.
        if (entry.undone || !ECommandJournal::OnSite(entry, folder)) continue;
        ETransferJournal steps;
        if (!steps.Load(entry.steps)) continue;
        for (const MovedPath& move : steps.Moves()) {
            // Moves are chained: after a->b, origin[b]=a. A later b->c finds b, keeps a as the
            // first place, erases b and sets origin[c]=a, so a single rule runs a->c.
            const auto earlier = origin.find(move.from);
            const std::string first = earlier == origin.end() ? move.from : earlier->second;
            if (earlier != origin.end()) origin.erase(earlier);
            origin[move.to] = first;
        }
    }
    std::vector<MovedPath> moves;
    for (const auto& [now, first] : origin)
        if (now != first && PathExists(now)) moves.push_back({first, now});
    const std::string text = RedirectText(form, RedirectRulesFor(*site, moves));
    std::fwrite(text.data(), 1, text.size(), stdout);
    // A failed flush of the printed rules gives kUsage.
    return std::fflush(stdout) == 0 ? kDone : kUsage;
}

}  // namespace tw::cli
