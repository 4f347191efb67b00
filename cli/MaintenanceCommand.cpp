// SPDX-License-Identifier: Apache-2.0
#include "cli/MaintenanceCommand.h"

#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CheckCommand.h"
#include "cli/ExternalOptions.h"
#include "cli/FileCommand.h"
#include "cli/Formatters.h"
#include "cli/SiteChoice.h"
#include "core/platform/FileUtils.h"
#include "core/platform/ProgramFolders.h"
#include "core/platform/WholeFile.h"
#include "core/strings/CaseFold.h"
#include "core/strings/PathText.h"
#include "core/strings/Strings.h"
#include "engine/commands/SiteCommands.h"
#include "engine/html/UrlText.h"
#include "engine/maintenance/FixLinks.h"
#include "engine/maintenance/LinksTree.h"
#include "engine/maintenance/Orphans.h"
#include "engine/model/Iterators.h"
#include "engine/model/SiteLoader.h"
#include "engine/report/Overview.h"
#include "engine/report/StatisticsReport.h"
#include "engine/services/ConsoleServices.h"
#include "engine/services/Launcher.h"
#include "net/HttpChecker.h"

namespace tw::cli {
namespace {

// Settings shared by the five maintenance verbs; each verb reads only the fields its options fill.
struct Options {
    std::string verb;
    SiteOptions where;
    std::string format = "text";
    bool dryRun = false;
    // orphans
    bool trash = false;
    std::string moveTo;
    // fix, ignore
    std::vector<std::string> urls;
    std::string page;
    bool suggest = false;
    bool redirects = false;
    ExternalOptions external;
    bool list = false;
    bool remove = false;
    // report
    std::string output, html;
    bool open = false;
};

// Writes the bytes as given, with no newline added.
void Emit(const std::string& out) {
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// ---- orphans ----

int Orphans(const Options& o, EAppSite& site) {
    // Orphans can only be judged when the whole site was loaded; otherwise the command fails with
    // a stored message.
    if (!site.IsWholeSite()) return Fail(o.verb, std::string(LoadString(354)));
    const OrphanReview review = ReviewOrphans(site);
    // `--trash` or `--move-to` changes files; with neither, the review is only listed.
    if (o.trash || !o.moveTo.empty()) {
        if (review.remove.empty()) {
            std::puts(LoadString(355).data());
            return kDone;
        }
        // A dry run lists what would be trashed or moved, plus the files kept because a staying
        // page names them, and changes nothing.
        if (o.dryRun) {
            std::string out;
            for (const std::string& path : review.remove)
                out += (o.trash ? "would trash " : "would move ") + Relative(site, path) + "\n";
            for (const std::string& path : review.referenced)
                out += "would keep " + Relative(site, path) + " (referenced)\n";
            Emit(out);
            return kDone;
        }
        if (o.trash)
            return RunJournaled(
                o.verb, o.format, site,
                std::make_unique<ETrashOrphansCommand>(review.remove, site.GetDirectory()));
        std::string target = Absolute(o.moveTo);
        // The target may not be an orphan or lie inside one. With orphan "/s/old", a target of
        // "/s/old/keep" matches `"/s/old" + kPathSep` and is refused, while "/s/older" is not.
        for (const std::string& path : review.remove)
            if (target == path || target.starts_with(path + kPathSep))
                return Fail(o.verb, o.moveTo + " lies in an orphan folder that is to move");
        return RunJournaled(
            o.verb, o.format, site,
            std::make_unique<EMoveOrphansCommand>(
                review.remove, std::string(StripTrailingSep(site.GetDirectory())), target));
    }
    std::string out;
    if (o.format == "json") {
        out = "{\"orphans\": " + JsonStrings(review.remove) +
              ", \"ignored\": " + JsonStrings(review.ignored) +
              ", \"referenced\": " + JsonStrings(review.referenced) + "}\n";
    } else {
        for (const std::string& path : review.remove)
            out += "orphan   " + Relative(site, path) + "\n";
        for (const std::string& path : review.ignored)
            out += "ignored  " + Relative(site, path) + "\n";
        for (const std::string& path : review.referenced)
            out +=
                "kept     " + Relative(site, path) + " (referenced: a page that stays names it)\n";
        // The stored "nothing found" message is printed only when all three lists are empty.
        if (review.remove.empty() && review.ignored.empty() && review.referenced.empty())
            out += std::string(LoadString(355)) + "\n";
    }
    Emit(out);
    return kDone;
}

// ---- fix ----

// A link as the site's maps key it: "/dir/name.htm".
std::string SiteRelative(const std::string& url) {
    return url.starts_with('/') ? url : "/" + url;
}

// The new target: a site-relative path, a path below the site's folder, or a file's path.
std::string TargetOf(const EAppSite& site, const std::string& text) {
    // A `/`-led text that is not an existing file is taken as a site-relative path as written.
    if (text.starts_with('/') && !PathExists(text)) return text;
    const std::string path = Real(InSite(text, site.GetDirectory()));
    // An existing file inside the site becomes its site-relative path, so "docs/a.htm" under the
    // site's folder gives "/docs/a.htm"; anything else simply gets a leading `/`.
    if (PathExists(path) && Inside(site, path))
        return SiteRelativePathOf(path, site.GetDirectory());
    return SiteRelative(text);
}

// Files whose name is the broken link's last part, letter case aside: the same case first,
// then the ones sharing most folders with the link, then the shorter paths.
std::vector<std::string> Suggestions(const EAppSite& site, const std::string& link) {
    // The name is the link's last part before any `?` or `#`: "/a/Page.htm#top" gives "Page.htm".
    const std::string name(PathName(link.substr(0, link.find_first_of("?#"))));
    struct Candidate {
        std::string path;
        bool sameCase;
        int shared;
    };
    std::vector<Candidate> found;
    if (name.empty() || !site.Root()) return {};
    TIterPreOrderTyped it(site.Root());
    for (it.First(); !it.IsDone(); it.Next()) {
        ENode* node = it.CurrentItem();
        // Folders are skipped, and names are compared without regard to letter case; `sameCase`
        // records an exact match.
        if (node->IsFolder() || !EqualsNoCase(node->GetName(), name)) continue;
        const std::string path = SiteRelativePathOf(node->GetPath(), site.GetDirectory());
        int shared = 0;
        // Counts the `/` characters in the common prefix. Link "/a/b/x.htm" and path "/a/c/x.htm"
        // share "/a/", so `shared` is 2.
        for (std::size_t i = 0; i < path.size() && i < link.size() && path[i] == link[i]; ++i)
            if (path[i] == '/') ++shared;
        found.push_back({path, node->GetName() == name, shared});
    }
    // The final comparison by path makes the order total, so ties in case, shared folders and
    // length still sort the same way every time.
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.sameCase != b.sameCase) return a.sameCase;
        if (a.shared != b.shared) return a.shared > b.shared;
        if (a.path.size() != b.path.size()) return a.path.size() < b.path.size();
        return a.path < b.path;
    });
    std::vector<std::string> paths;
    for (const Candidate& c : found) paths.push_back(c.path);
    return paths;
}

// fix --redirects: the site's external links are checked (answers from the cache where it has
// them), and those that moved for good are given their new address.
int FixRedirects(Options& o, EAppSite& site) {
    std::string problem;
    // The external-link settings must settle before anything is checked; if they cannot, the
    // command fails with their message.
    if (!o.external.Settle(site, problem)) return Fail(o.verb, problem);
    std::unique_ptr<GUIProgress> progress =
        EUiServices::Instance().CreateProgress(ProgressKind::Dialog);
    std::vector<ExternalLink> links;
    std::unique_ptr<EHttpChecker> checker = net::MakeHttpChecker(&problem);
    if (!checker) return Fail(o.verb, problem);
    // A false return from gathering or checking is taken as cancellation; no command exists yet,
    // so nothing has been changed.
    if (!GatherExternalLinks(site.Root(), links, progress.get()) ||
        !CheckExternalLinks(links, *checker, o.external.network, progress.get()))
        return Fail(o.verb, "cancelled: nothing was changed", kCancelled);
    std::vector<ESiteFixRedirectsCommand::Move> moves;
    std::vector<std::string> holding;
    // Only permanent redirects become moves from `url` to `finalUrl`; every page holding such a
    // link is recorded from its places.
    for (const ExternalLink& link : links) {
        if (link.status != ExternalStatus::PermanentRedirect) continue;
        moves.push_back({link.url, link.finalUrl});
        for (const ExternalPlace& place : link.places) holding.push_back(place.page);
    }
    if (moves.empty()) {
        std::puts("no link of the site has moved for good");
        return kDone;
    }
    // Sorted and deduplicated so a page holding several moved links is listed once.
    std::sort(holding.begin(), holding.end());
    holding.erase(std::unique(holding.begin(), holding.end()), holding.end());
    auto command =
        std::make_unique<ESiteFixRedirectsCommand>(&site, std::move(moves), std::move(holding));
    // A dry run prints a line diff for each file the command's preview would change, and applies
    // nothing.
    if (o.dryRun) {
        std::string out;
        for (const auto& p : command->Preview()) {
            const std::string name = Relative(site, p.path);
            out += LineDiff(name, name, p.oldContent, p.newContent);
        }
        Emit(out);
        return kDone;
    }
    return RunJournaled(o.verb, o.format, site, std::move(command));
}

int Fix(Options& o, EAppSite& site) {
    // `--redirects` is handled first; its clashes with URLs, `--suggest` and `--page` were already
    // refused before the site was opened.
    if (o.redirects) return FixRedirects(o, site);
    if (o.urls.empty()) return Fail(o.verb, "expects URL NEW_URL (or URL --suggest)");
    EHtmlNode* page = nullptr;
    // `--page` limits the change to one page, which must be a node of the site that holds links.
    if (!o.page.empty()) {
        page =
            dynamic_cast<EHtmlNode*>(site.FindExactNode(Real(InSite(o.page, site.GetDirectory()))));
        if (!page || !page->IsLinkSource())
            return Fail(o.verb, o.page + ": not a page of the site");
    }
    // Without `--page` the link is a path from the site's root, given a leading `/`; with it, the
    // link is taken as that page writes it.
    const std::string from = page ? o.urls[0] : SiteRelative(o.urls[0]);
    if (o.suggest) {
        // With a page, a local link is first resolved against that page to a site path, so
        // suggestions compare whole site paths.
        const std::string link =
            page && IsLocalUrl(*page, from) ? SiteRelativeUrlPath(*page, from) : from;
        const std::vector<std::string> found = Suggestions(site, link);
        if (o.format == "json") {
            Emit("{\"link\": " +
                 [&] {
                     std::string s;
                     JsonString(s, link);
                     return s;
                 }() +
                 ", \"suggestions\": " + JsonStrings(found) + "}\n");
        } else {
            std::string out;
            for (const std::string& path : found) out += path + "\n";
            if (found.empty()) out = "no file of the site is named like " + link + "\n";
            Emit(out);
        }
        // Finding no similar file is reported through the exit status as `kProblems`.
        return found.empty() ? kProblems : kDone;
    }
    if (o.urls.size() != 2) return Fail(o.verb, "expects URL NEW_URL");
    const std::string to = TargetOf(site, o.urls[1]);
    // The new target must resolve to a node of the site; pointing a link at nothing would leave it
    // broken.
    if (!site.FindNode(ResolveToFilePath(to, site.GetDirectory(), site.GetDirectory())))
        return Fail(o.verb,
                    o.urls[1] + ": no file of the site is there; the link would stay broken");
    auto command = std::make_unique<ESiteFixLinksCommand>(&site, page, from, to, page == nullptr);
    if (o.dryRun) {
        std::string out;
        for (const auto& p : command->Preview()) {
            const std::string name = Relative(site, p.path);
            out += LineDiff(name, name, p.oldContent, p.newContent);
        }
        // An empty preview means no page holds the old link, so the dry run fails instead of
        // printing nothing.
        if (out.empty()) return Fail(o.verb, "no page holds the link " + command->FromUrl());
        Emit(out);
        return kDone;
    }
    const int status = RunJournaled(o.verb, o.format, site, std::move(command));
    // From this command, a `kUsage` status is explained as the link being held by no page.
    if (status == kUsage)
        std::fprintf(stderr, "tidewright fix: no page holds the link %s\n", from.c_str());
    return status;
}

// ---- ignore ----

int Ignore(const Options& o, EAppSite& site) {
    GLinksTree tree;
    // The tree groups the site's links; `ignore` is the index of the ignore group, used both for
    // listing and as the destination.
    tree.Fill(site);
    const std::size_t ignore = tree.Find(GLinksTree::Kind::Ignore);
    // With `--list` or no URLs, the ignore group is only printed, as JSON objects with a link and
    // its instance count, or as text lines.
    if (o.list || o.urls.empty()) {
        const auto& links = tree.Groups()[ignore].links;
        std::string out;
        if (o.format == "json") {
            out = "[";
            for (std::size_t i = 0; i < links.size(); ++i) {
                out += i ? ", {\"link\": " : "{\"link\": ";
                JsonString(out, links[i].path);
                out += ", \"instances\": " + std::to_string(links[i].count) + "}";
            }
            out += "]\n";
        } else {
            for (const auto& link : links)
                out += link.path + " (" + std::to_string(link.count) + " instances)\n";
        }
        Emit(out);
        return kDone;
    }
    std::vector<std::string> problems;
    for (const std::string& url : o.urls) {
        const std::string link = SiteRelative(url);
        bool moved = false;
        for (std::size_t g = 0; g < tree.Groups().size() && !moved; ++g) {
            // Adding searches every group but the ignore group and moves the link into it;
            // `--remove` searches only the ignore group and moves the link to the broken group.
            // Paths match without regard to case, and the first group that can move and holds the
            // link wins.
            const bool wanted = o.remove ? g == ignore : g != ignore;
            if (!wanted ||
                !tree.CanMove(g, o.remove ? tree.Find(GLinksTree::Kind::Broken) : ignore))
                continue;
            const auto& links = tree.Groups()[g].links;
            if (std::none_of(links.begin(), links.end(),
                             [&](const auto& l) { return EqualsNoCase(l.path, link); }))
                continue;
            tree.Move(site, g, {link}, o.remove ? tree.Find(GLinksTree::Kind::Broken) : ignore);
            moved = true;
        }
        if (moved)
            std::printf("%s %s\n", o.remove ? "no longer ignored:" : "ignored:", link.c_str());
        else
            problems.push_back(link + (o.remove ? " is not on the ignore list"
                                                : " is not a broken link of the site"));
    }
    // The links file is saved even when nothing moved; a failed save counts as one more problem.
    if (!tree.Save(LinksFilePath(site))) problems.push_back("the links file could not be written");
    for (const std::string& p : problems)
        std::fprintf(stderr, "tidewright ignore: %s\n", p.c_str());
    // Every URL failing gives `kUsage`, some failing gives `kProblems`. With one URL that moved
    // but a save that failed, the problem count of 1 equals the URL count of 1, so the result is
    // `kUsage`.
    if (problems.size() == o.urls.size()) return kUsage;
    return problems.empty() ? kDone : kProblems;
}

// ---- report, overview ----

int Report(const Options& o, EAppSite& site) {
    std::string path = o.output;
    if (path == "-") {
        // To standard output: made in a file of its own first (the report is written whole or
        // not at all), then copied.
        path = ProgramSubfolder("temp") + "report-" + std::to_string(::getpid()) + ".html";
        ReportOptions options;
        // `load` lets the report read the site itself, because the site was opened without
        // loading.
        options.load = true;
        std::string text;
        const bool made = GenerateReport(site, path, options) && ReadWholeFile(path, text);
        std::remove(path.c_str());
        if (!made) return Fail(o.verb, "the report could not be made", kProblems);
        Emit(text);
        return std::fflush(stdout) == 0 ? kDone : kProblems;
    }
    // With no output given, the report goes to the temporary folder under the site's name.
    if (path.empty()) {
        path = ProgramSubfolder("temp") + site.GetName() + ".html";
    } else {
        const std::string ext = AsciiLower(PathExtension(path));
        // Any other extension is kept and ".html" is added after it ("out.txt" becomes
        // "out.txt.html"); the file's folders are created first.
        if (ext != "htm" && ext != "html") path += ".html";
        path = Absolute(path);
        CreateFolders(PathDirectory(path));
    }
    ReportOptions options;
    options.load = true;
    if (!GenerateReport(site, path, options)) {
        return Fail(o.verb, "the report could not be written to " + path, kProblems);
    }
    std::printf("%s\n", path.c_str());
    if (o.open) {
        auto launcher = EUiServices::Instance().CreateLauncher();
        // The report is already written by this point, so a launcher that is missing or fails
        // gives `kProblems`, not a write failure.
        if (!launcher || launcher->OpenDocument(path) != LaunchResult::Done)
            return Fail(o.verb, "written, but no program opened " + path, kProblems);
    }
    return kDone;
}

// The modern report and the JSON one come from a check of the site: its load, its findings.
int ReportOfCheck(const Options& o) {
    std::vector<std::string> args;
    const SiteOptions& w = o.where;
    // Only non-empty values become arguments, so `check` applies its own defaults for the rest.
    const auto add = [&](const char* name, const std::string& value) {
        if (!value.empty()) args.insert(args.end(), {name, value});
    };
    add("--site", w.site);
    add("--site-dir", w.directory);
    add("--home", w.home);
    add("--server", w.server);
    if (w.defaults) add("--defaults", *w.defaults);
    for (const std::string& folder : w.excluded) add("--exclude", folder);
    const bool html = !o.html.empty();
    if (html) CreateFolders(PathDirectory(Absolute(o.html)));  // as the classic report does
    // `--html` writes the modern page to its path; otherwise JSON goes to `--output`, or to
    // standard output ("-") when none is given.
    args.insert(args.end(), {"--format", html ? "html" : "json", "-o",
                             html ? o.html : (o.output.empty() ? "-" : o.output)});
    std::vector<char*> argv;
    // The pointers refer to `args`' strings, which outlive the `RunCheck` call.
    for (std::string& arg : args) argv.push_back(arg.data());
    const int status = RunCheck(static_cast<int>(argv.size()), argv.data());
    // Broken links are what the report is for, not a failure to write it.
    if (status != kDone && status != kProblems) return status;
    if (html) std::printf("%s\n", Absolute(o.html).c_str());
    if (html && o.open) {
        // This path returns before `RunMaintenanceCommand` installs its services, so the launcher
        // needs a scope of its own.
        ScopedUiServices scope(std::make_unique<EConsoleServices>());
        auto launcher = EUiServices::Instance().CreateLauncher();
        if (!launcher || launcher->OpenDocument(Absolute(o.html)) != LaunchResult::Done)
            return Fail(o.verb, "written, but no program opened " + o.html, kProblems);
    }
    return kDone;
}

int Overview(const Options& o, EAppSite& site) {
    if (o.format == "json") {
        // The JSON output carries the site's identity, whether the whole site was loaded, and the
        // summary counts plus the total bytes.
        const SiteSummaryCounts counts = CountSite(site);
        std::string out =
            "{\"site\": " +
            SiteJson(site.GetName(), site.GetDirectory(), site.GetHomePage(), site.GetServer()) +
            ", \"wholeSite\": " + (site.IsWholeSite() ? "true" : "false") + ", \"summary\": {" +
            SummaryJsonFields(counts) + ", \"bytes\": " + std::to_string(counts.bytes) + "}}\n";
        Emit(out);
        return kDone;
    }
    std::string text = LoadMessage(
        296, {site.GetName(), site.GetDirectory(), std::string(PathName(site.GetHomePage()))});
    // A site that was not loaded whole gets a stored note added before its summary.
    if (!site.IsWholeSite()) text += "\n" + std::string(LoadString(356)) + "\n";
    text += "\n" + SiteSummary(site, 295);
    Emit(text);
    return kDone;
}

// Any verb other than the four named ones gets the overview's help.
const char* HelpOf(const std::string& verb) {
    if (verb == "orphans")
        return "Tidewright orphans: the files no page reaches from the home page; with --trash "
               "or --move-to, removes them (a move can be undone).";
    if (verb == "fix")
        return "Tidewright fix: gives a broken link a new target in every page that holds it "
               "(or in one page), keeping each URL's form; --suggest lists files named like it; "
               "--redirects gives links to other servers that moved for good their new address.";
    if (verb == "ignore")
        return "Tidewright ignore: the site's ignore list of broken links (kept in its links "
               "file).";
    if (verb == "report") return "Tidewright report: writes the site's statistics report.";
    return "Tidewright overview: counts of the site's files, links, broken links and orphans.";
}

}  // namespace

bool IsMaintenanceCommand(const char* command) {
    // Only an exact, case-sensitive match of the five verbs counts.
    for (const char* verb : {"orphans", "fix", "ignore", "report", "overview"})
        if (std::strcmp(command, verb) == 0) return true;
    return false;
}

int RunMaintenanceCommand(const char* verb, int argc, char** argv) {
    Options o;
    o.verb = verb;
    CLI::App app(HelpOf(o.verb), "tidewright " + o.verb);
    AddSiteOptions(app, o.where);
    // The site's folder may stand alone where the command takes no other argument.
    if (o.verb == "orphans" || o.verb == "report" || o.verb == "overview")
        AddSiteFolder(app, o.where);
    if (o.verb == "report")
        app.add_option("--format", o.format,
                       "json: the findings of a check, as check --format json writes them")
            ->check(CLI::IsMember({"text", "json"}));
    else
        app.add_option("--format", o.format, "text or json")
            ->check(CLI::IsMember({"text", "json"}));
    // Only `orphans` and `fix` change files, and only they get the wait option.
    if (o.verb == "orphans" || o.verb == "fix") AddWaitOption(app, o.where);
    if (o.verb == "orphans") {
        app.add_flag("--trash", o.trash, "send the orphans to the trash");
        app.add_option("--move-to", o.moveTo,
                       "move the orphans to this folder, keeping their folders (may lie outside "
                       "the site)");
        app.add_flag("--dry-run", o.dryRun, "change nothing; show what would be removed");
    } else if (o.verb == "fix") {
        app.add_option("urls", o.urls,
                       "URL NEW_URL: the broken link (as a path from the site's "
                       "root, or as PAGE writes it) and its new target");
        app.add_option("--page", o.page, "fix the link in this page only");
        app.add_flag("--suggest", o.suggest, "list the files named like the link, best first");
        app.add_flag("--dry-run", o.dryRun, "change nothing; show the diff of every page");
        app.add_flag("--redirects", o.redirects,
                     "check the site's external links (as check --external does) and give each "
                     "one that answers with a permanent redirect (301, 308) its new address; "
                     "the site's folder may then stand as the only argument");
        o.external.Add(app, "External links (with --redirects)");
    } else if (o.verb == "ignore") {
        app.add_option("urls", o.urls, "the broken links to ignore (paths from the site's root)");
        app.add_flag("--list", o.list, "list the ignored links");
        app.add_flag("--remove", o.remove, "stop ignoring the links given");
    } else if (o.verb == "report") {
        app.add_option("-o,--output", o.output,
                       "the report file (FILE.html; - for standard output)");
        app.add_flag("--open", o.open, "open the report in the browser");
        app.add_option("--html", o.html,
                       "write the modern report instead: one page with the findings grouped, "
                       "searchable and sortable, paths relative to it");
    }
    if (std::optional<int> status = Parse(app, argc, argv)) return *status;
    if (o.redirects) {
        // With `--redirects`, a single positional argument stands for the site's folder, as long
        // as no site was chosen in another way.
        if (o.urls.size() == 1 && o.where.directory.empty() && o.where.site.empty())
            o.where.directory = o.urls[0];
        else if (!o.urls.empty())
            return Fail(o.verb, "--redirects takes no URL: it fixes every link that moved");
        if (o.suggest || !o.page.empty())
            return Fail(o.verb, "--redirects goes with neither --suggest nor --page");
    }
    // These reports run a check that opens the site itself, so they branch off before the site is
    // opened here.
    if (o.verb == "report" && (!o.html.empty() || o.format == "json")) return ReportOfCheck(o);
    if (o.trash && !o.moveTo.empty()) return Fail(o.verb, "give --trash or --move-to, not both");
    // Only runs that change files take the site's lock: orphans with `--trash` or `--move-to`, and
    // fix without `--suggest` (including `--redirects`), never a dry run.
    o.where.lock = !o.dryRun && ((o.verb == "orphans" && (o.trash || !o.moveTo.empty())) ||
                                 (o.verb == "fix" && !o.suggest));

    ScopedLog log(std::make_unique<QuietLog>());
    ScopedUiServices scope(std::make_unique<EConsoleServices>());
    std::string problem;
    // The report loads the site itself, so that each page is read once.
    EAppSite* site = OpenSite(o.where, Real("."), problem, o.verb != "report");
    // A problem text of exactly "cancelled" maps to `kCancelled`; any other failure to open maps
    // to `kUsage`.
    if (!site) return Fail(o.verb, problem, problem == "cancelled" ? kCancelled : kUsage);
    if (o.verb == "orphans") return Orphans(o, *site);
    if (o.verb == "fix") return Fix(o, *site);
    if (o.verb == "ignore") return Ignore(o, *site);
    if (o.verb == "report") return Report(o, *site);
    // Any verb not matched above reaches the overview.
    return Overview(o, *site);
}

}  // namespace tw::cli
