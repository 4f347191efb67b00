// SPDX-License-Identifier: Apache-2.0
#include "cli/CheckCommand.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/CiFormats.h"
#include "cli/ExternalOptions.h"
#include "cli/Formatters.h"
#include "cli/HtmlReport.h"
#include "cli/PathShown.h"
#include "cli/SiteChoice.h"
#include "core/log/Log.h"
#include "core/platform/FileUtils.h"
#include "core/platform/FolderWatch.h"
#include "core/platform/Terminal.h"
#include "core/platform/WholeFile.h"
#include "core/strings/CaseFold.h"
#include "core/strings/PathText.h"
#include "engine/html/Fragments.h"
#include "engine/html/UrlText.h"
#include "engine/maintenance/ExternalLinks.h"
#include "engine/maintenance/Orphans.h"
#include "engine/maintenance/Relink.h"
#include "engine/model/Iterators.h"
#include "engine/model/SiteLoader.h"
#include "engine/model/Traverse.h"
#include "engine/report/Findings.h"
#include "engine/report/Overview.h"
#include "engine/services/Browse.h"
#include "engine/services/ConsoleServices.h"
#include "net/HttpChecker.h"

namespace tw::cli {
namespace {

constexpr int kExitClean = 0, kExitBroken = 1, kExitUsage = 2, kExitCancelled = 130;

struct CheckOptions {
    SiteOptions where;
    bool totalOrphans = false;
    bool syntax = true;
    bool fragments = true;
    bool strictCase = false;
    std::string format = "text";
    std::string output;
    bool absolute = false;
    int jobs = 0;
    // External links.
    std::optional<bool> external;
    ExternalOptions externalOptions;
    bool watch = false;
};

// Collects syntax errors as data; the text of the report goes nowhere.
class SyntaxSection : public ESection {
  public:
    explicit SyntaxSection(std::vector<SyntaxFinding>& out)
        : ESection(ELog::kSyntaxSectionId, Stream::None), out_(out) {}
    void RecordSyntaxError(std::string_view path, int line, std::string_view message) override {
        out_.push_back({std::string(path), line, std::string(message)});
    }

  private:
    std::vector<SyntaxFinding>& out_;
};

// The log of a check: file errors go to standard error and become findings, syntax errors
// become findings, and other report sections are dropped so that standard output carries
// only the results.
class CheckLog : public ELog {
  public:
    CheckLog(std::vector<SyntaxFinding>& syntax, std::vector<FileError>& fileErrors)
        : syntax_(syntax), discard_(0, ESection::Stream::None), fileErrors_(fileErrors) {}
    void LogErrorFile(std::string_view text, std::string_view path) override {
        ELog::LogErrorFile(text, path);
        fileErrors_.push_back({std::string(path), std::string(text)});
    }
    ESection* OpenSection(int titleId) override {
        if (titleId == kErrorSectionId) return ELog::OpenSection(titleId);
        if (titleId == kSyntaxSectionId) return &syntax_;
        return &discard_;
    }
    void CloseSection(ESection* section) override {
        if (section != &syntax_ && section != &discard_) ELog::CloseSection(section);
    }

  private:
    SyntaxSection syntax_;
    ESection discard_;
    std::vector<FileError>& fileErrors_;
};

int Fail(const std::string& problem) {
    return cli::Fail("check", problem);
}

int Cancelled() {
    std::fprintf(stderr, "tidewright check: cancelled\n");
    return kExitCancelled;
}

constexpr const char* kCheckHelp =
    "Loads a web site from disk the way tracking it does and reports every broken link, every\n"
    "broken fragment (#part), every link whose case does not match its file, every untracked\n"
    "and ignored link, every orphan file, every HTML syntax error, and an overview of the\n"
    "site; with --external, every link to another server too. Text lines read\n"
    "PAGE:LINE:COL: WHAT, with paths relative to the current folder.\n";

constexpr const char* kCheckFooter =
    "Exit status: 0 no broken links, 1 broken links found (external ones with --external; or\n"
    "files that could not be read),\n"
    "2 bad usage or a site that cannot be loaded, 130 cancelled (Ctrl+C).";

void AddExternalOptions(CLI::App& app, CheckOptions& o) {
    const std::string group = "External links (checked over the network with --external)";
    // Two flags, so that neither given leaves the site's own settings to decide.
    app.add_flag_callback(
           "--external", [&o] { o.external = true; },
           "check every http(s) link once (HEAD, else GET) and mailto: addresses by their "
           "form; broken ones count toward the exit status (also: external = true in "
           "tidewright.toml)")
        ->group(group);
    app.add_flag_callback(
           "--no-external", [&o] { o.external = false; }, "do not, whatever tidewright.toml says")
        ->group(group);
    o.externalOptions.Add(app, group);
}

void AddCheckOptions(CLI::App& app, CheckOptions& o) {
    AddSiteOptions(app, o.where);
    AddSiteFolder(app, o.where);
    app.add_flag("--total-orphans", o.totalOrphans,
                 "an orphan is a file no file links to (default: a file the home page does not "
                 "reach)");
    app.add_flag("!--no-syntax", o.syntax, "do not report HTML syntax errors");
    app.add_flag("--fragments,!--no-fragments", o.fragments,
                 "check that \"page.html#part\" and \"#part\" name an id (or <a name>) of "
                 "their page (the default)");
    app.add_flag("--strict-case", o.strictCase,
                 "count links that resolve only when case is ignored as broken (they are always "
                 "listed as \"case mismatch\")");
    app.add_option("--format", o.format,
                   "text, json, sarif (SARIF 2.1.0), junit (JUnit XML), github (GitHub "
                   "Actions annotations) or html (a report page, paths relative to its folder)")
        ->check(CLI::IsMember({"text", "json", "sarif", "junit", "github", "html"}));
    app.add_option("-o,--output", o.output,
                   "write the report to FILE instead (- for standard output)");
    app.add_flag("--absolute", o.absolute,
                 "print full paths, not paths relative to the current folder");
    app.add_option("--jobs", o.jobs,
                   "read pages on N cores (0: every core); the report is the same whatever N")
        ->check(CLI::Range(0, 1024));
    AddExternalOptions(app, o);
    app.add_flag("--watch", o.watch,
                 "stay running: after each burst of changes in the site's folder, check again "
                 "and print the findings that came (+) and went (-); Ctrl+C ends it");
    app.footer(kCheckFooter);
}

LinkFinding Finding(EHtmlNode& page, const EUrl& url) {
    LinkFinding f{page.GetPath(),
                  url.line,
                  url.start,
                  url.column,
                  url.text,
                  SiteRelativeUrlPath(page, url.text),
                  {}};
    if (url.target) f.file = url.target->GetName();
    return f;
}

// The report in its format, to standard output or the -o file (written whole or not at all).
int Write(const CheckResult& result, const CheckOptions& options) {
    const bool toFile = !options.output.empty() && options.output != "-";
    std::FILE* out = stdout;
    std::string temporary;
    if (toFile) {
        temporary = options.output + ".tw-part";
        out = std::fopen(temporary.c_str(), "wb");
        if (!out) return Fail(options.output + ": " + std::strerror(errno));
    }
    const PathShown shown(options.absolute);
    const std::string& format = options.format;
    if (format == "json")
        WriteJson(result, out);
    else if (format == "sarif")
        WriteSarif(result, shown, out);
    else if (format == "junit")
        WriteJUnit(result, shown, out);
    else if (format == "github")
        WriteGitHub(result, shown, out);
    else if (format == "html")
        WriteHtmlReport(
            result, toFile ? std::string(PathDirectory(Absolute(options.output))) : shown.Base(),
            out);
    else
        WriteText(result, shown, !toFile && ColourWanted(STDOUT_FILENO), out);
    // A report that did not reach its reader (a full disk, a closed pipe) is a failure.
    const bool written = std::fflush(out) == 0 && !std::ferror(out);
    const int error = errno;
    if (toFile) {
        const bool closed = std::fclose(out) == 0;
        if (!written || !closed || std::rename(temporary.c_str(), options.output.c_str()) != 0) {
            const int why = errno;
            std::remove(temporary.c_str());
            return Fail(options.output +
                        ": the report could not be written: " + std::strerror(why));
        }
        return 0;
    }
    if (!written)
        return Fail(std::string("the report could not be written: ") + std::strerror(error));
    return 0;
}

// One check of the site: its report written (unless `quiet`), and with `text` given, the lines
// of its findings kept there. The exit status.
int CheckOnce(CheckOptions options, std::string* text = nullptr, bool quiet = false) {
    CheckResult result;
    ScopedLog log(std::make_unique<CheckLog>(result.syntaxErrors, result.fileErrors));

    std::string problem;
    std::unique_ptr<EAppSite> site = MakeSite(options.where, problem);
    if (!site) return Fail(problem);
    if (!PathExists(site->GetHomePage()))
        return Fail("home page " + site->GetHomePage() + " does not exist");
    if (int fd = OpenRegularFile(site->GetHomePage()); fd < 0)
        return Fail("home page " + site->GetHomePage() +
                    " cannot be read: " + std::strerror(errno));
    else
        ::close(fd);
    if (!IsHtmlFile(site->GetHomePage()))
        return Fail("home page " + site->GetHomePage() + " is not an HTML file");
    // Compared as real paths: "site2/x.html" is not inside "site", and "site/../x.html" is not.
    if (!Absolute(site->GetHomePage())
             .starts_with(std::string(StripTrailingSep(Absolute(site->GetDirectory()))) + kPathSep))
        return Fail("home page " + site->GetHomePage() + " lies outside " + site->GetDirectory());

    // A defined site's settings file is read here, not at its load: it may ask for the
    // network, which the load must know of.
    LoadSiteFileRules(*site);
    const bool external = options.external.value_or(site->checkExternal.value_or(false));
    if (external && !options.externalOptions.Settle(*site, problem)) return Fail(problem);
    EExternalCollector externalUrls;

    LoadOptions load;
    load.reportSyntaxErrors = options.syntax;
    if (external)
        load.onExternal = [&](const EHtmlNode& page, const EUrl& url) {
            externalUrls.Add(page, url);
        };
    load.jobs = options.jobs;
    load.showLoadErrors = false;
    load.onProblem = [&](EHtmlNode& page, const EUrl& url, LinkProblem kind) {
        auto& list = kind == LinkProblem::Broken         ? result.broken
                     : kind == LinkProblem::Untracked    ? result.untracked
                     : kind == LinkProblem::CaseMismatch ? result.caseMismatches
                     : kind == LinkProblem::Spaced       ? result.spaced
                                                         : result.ignored;
        list.push_back(Finding(page, url));
    };
    if (options.fragments) {
        load.onBrokenFragment = [&](EHtmlNode& page, const FragmentRef& ref) {
            FragmentFinding f = DescribeFragment(page, ref);
            result.brokenFragments.push_back({page.GetPath(), f.line, ref.start, f.column,
                                              std::move(f.url), std::move(f.fragment)});
        };
    }
    // The folder's size, hidden files' included, counted by the load's walk over the disk.
    std::uint64_t folderBytes = 0;
    load.folderBytes = &folderBytes;
    // What the site's files are now, so that a move made by another program after this can be
    // told: written beside the reading of the links, kept only when the load ends well, and
    // told from what the load's listing of the folders saw.
    struct Seen {
        // Its entries in blocks of their own: given back at once, they leave no holes among
        // the site's nodes for the links to fill (a big site's are megabytes).
        std::pmr::monotonic_buffer_resource pool;
        SeenEntries entries{&pool};
    };
    auto seen = std::make_unique<Seen>();
    load.onNodeMade = [&seen](const ENode& node, const struct ::stat& own) {
        seen->entries.emplace(&node, EntryStatus::Of(own));
    };
    std::optional<SiteFilesRecord> record;
    load.besideLinks = [&] {
        record.emplace(*site, &seen->entries);
        seen.reset();
    };
    if (!LoadSite(*site, load) || EConsoleServices::CancelRequested()) {
        if (site->GetLoadState() == LoadState::OutOfMemory)
            return Fail("out of memory while loading the site; nothing was checked");
        return Cancelled();
    }
    seen.reset();

    // Flushed to the disk while the report is made.
    std::future<bool> remembered =
        std::async(std::launch::async, [&record] { return record && record->Commit(); });
    if (site->IsWholeSite() && site->Root()) {
        EGatherOrphans gather(*site, options.totalOrphans || site->totalOrphans.value_or(false));
        TTraverse<TIterPreOrderTyped>(site->Root(), gather).Run("", 50);
        // Files only: a folder of orphans is implied by its files.
        for (ENode* node : gather.found)
            if (!node->IsFolder() && !OrphanIgnoredByRule(*site, *node))
                result.orphans.push_back(node->GetPath());
    }
    result.name = site->GetName();
    result.directory = site->GetDirectory();
    result.homePage = site->GetHomePage();
    result.server = site->GetServer();
    result.wholeSite = site->IsWholeSite();
    result.summary = CountSite(*site, folderBytes);
    result.summary.orphans = static_cast<int>(result.orphans.size());
    if (options.strictCase) {
        // A server that tells case apart will not find these: they are broken there.
        result.broken.insert(result.broken.end(), result.caseMismatches.begin(),
                             result.caseMismatches.end());
        result.summary.brokenLinks += static_cast<int>(result.caseMismatches.size());
    }
    if (site->Root()) {
        TIterPreOrderTyped walk(site->Root());
        for (walk.First(); !walk.IsDone(); walk.Next())
            if (auto* page = dynamic_cast<EHtmlNode*>(walk.CurrentItem()); page && page->IsHtml())
                result.pages.push_back(page->GetPath());
    }
    result.Sort();
    result.FillColumns();
    if (external) {
        result.external = externalUrls.Finish();
        result.externalChecked = true;
        std::string why;
        std::unique_ptr<EHttpChecker> checker = net::MakeHttpChecker(&why);
        if (!checker) return Fail(why);
        std::unique_ptr<GUIProgress> progress =
            EUiServices::Instance().CreateProgress(ProgressKind::Dialog);
        // A cancel still reports what was checked by then.
        result.externalCancelled = !CheckExternalLinks(
            result.external, *checker, options.externalOptions.network, progress.get());
    }
    if (text) {
        char* bytes = nullptr;
        std::size_t size = 0;
        if (std::FILE* memory = ::open_memstream(&bytes, &size)) {
            WriteText(result, PathShown(options.absolute), false, memory, false);
            std::fclose(memory);
            text->assign(bytes, size);
            std::free(bytes);
        }
    }
    if (!quiet)
        if (int status = Write(result, options)) return status;
    if (EConsoleServices::CancelRequested()) return Cancelled();
    // Files that could not be read leave the report incomplete: never a clean result.
    return result.broken.empty() && result.fileErrors.empty() && result.ExternalFailures() == 0
               ? kExitClean
               : kExitBroken;
}

std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        lines.insert(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

// check --watch: a first report, then after each burst of changes in the site's folder the
// findings that came ("+ ") and went ("- "), until Ctrl+C.
int Watch(const CheckOptions& options) {
    // The folder is watched from before the first check: a change made while that check runs
    // (seconds, on a big site) starts the next one, instead of waiting unseen for another.
    std::string problem;
    const std::unique_ptr<EAppSite> site = MakeSite(options.where, problem);
    if (!site) return CheckOnce(options);  // which says why, as without --watch
    FolderWatch watch(site->GetDirectory());
    const int watchError = errno;
    std::string text;
    // The first report whole, as a check without --watch writes it.
    int status = CheckOnce(options, &text);
    if (status == kExitCancelled) return status;
    if (!watch.Ok())
        return Fail(site->GetDirectory() + ": cannot be watched: " + std::strerror(watchError));
    std::set<std::string> before = Lines(text);
    while (watch.WaitForBurst(300, EConsoleServices::CancelRequested)) {
        watch.TakeChanges();  // the whole site is checked again, whatever changed
        text.clear();
        status = CheckOnce(options, &text, true);
        if (status == kExitCancelled) return status;
        const std::set<std::string> now = Lines(text);
        std::string out;
        for (const std::string& line : before)
            if (!now.count(line)) out += "- " + line + "\n";
        for (const std::string& line : now)
            if (!before.count(line)) out += "+ " + line + "\n";
        const std::time_t when = std::time(nullptr);
        char stamp[16];
        std::strftime(stamp, sizeof stamp, "%H:%M:%S", std::localtime(&when));
        out += std::string(stamp) + " checked again: " + std::to_string(now.size()) +
               (now.size() == 1 ? " finding" : " findings") +
               (out.empty() ? ", none changed\n" : "\n");
        std::fputs(out.c_str(), stdout);
        std::fflush(stdout);
        before = now;
    }
    return Cancelled();
}

}  // namespace

int RunCheck(int argc, char** argv) {
    CheckOptions options;
    CLI::App app(kCheckHelp, "tidewright check");
    AddCheckOptions(app, options);
    if (std::optional<int> status = Parse(app, argc, argv)) return *status;
    if (options.where.directory.empty() == options.where.site.empty())
        return Fail(
            "name the site's folder (DIR or --site-dir DIR) or a defined site (--site "
            "NAME)\nTry 'tidewright check --help'.");
    ScopedUiServices services(std::make_unique<EConsoleServices>());
    if (!options.watch) return CheckOnce(options);
    if (options.format != "text" || !options.output.empty())
        return Fail("--watch writes its text to standard output: no --format, no -o");
    return Watch(options);
}

}  // namespace tw::cli
