// SPDX-License-Identifier: Apache-2.0
#include "cli/LinksCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/Formatters.h"
#include "cli/PathShown.h"
#include "cli/SiteChoice.h"
#include "core/platform/FileUtils.h"
#include "core/platform/WholeFile.h"
#include "core/strings/Columns.h"
#include "core/strings/PathText.h"
#include "engine/html/Fragments.h"
#include "engine/html/UrlText.h"
#include "engine/model/LinkStatus.h"
#include "engine/model/Node.h"
#include "engine/model/SiteLoader.h"
#include "engine/services/Browse.h"
#include "engine/services/ConsoleServices.h"

namespace tw::cli {
namespace {

// Command-line settings of `links`: the site choice, the positional pages, the output format, the
// raw comma-separated `--status` text and whether paths print in full.
struct Options {
    SiteOptions where;
    std::vector<std::string> pages;
    std::string format = "text";
    std::string statuses;
    bool absolute = false;
};

struct Row {
    // `status` is a link status name from `InfoOf`; `target` stays empty for external URLs.
    std::string url, fragment, status, source, target;
    // `start` and `end` are byte offsets in the file, with `end` inclusive (`url` is `end - start
    // + 1` bytes), and `column` comes from the `ColumnCounter` over the same bytes.
    std::uint32_t line = 0, column = 0, start = 0, end = 0;
};

// One requested page's real path with its rows, in the order the page's URLs were parsed.
struct PageRows {
    std::string page;
    std::vector<Row> rows;
};

// Reads one page and judges its URLs: the pages its fragments point into are read for their
// ids, nothing else of the site.
std::vector<Row> RowsOf(EAppSite& site, EHtmlNode& page) {
    // Only references made from this page are kept, keyed by the URL's start offset, which is how
    // each row later learns whether its own fragment is broken.
    std::set<std::uint32_t> brokenFragments;  // starts of URLs whose "#part" names no place
    EFragmentCheck fragments([&](EHtmlNode& from, const FragmentRef& ref) {
        if (&from == &page) brokenFragments.insert(ref.start);
    });
    // Fragment collection is on only while this page and the pages it points into are parsed; it
    // is switched off again once their ids have been handed to the checker.
    site.SetCollectFragments(true);
    page.ClearUrls();
    page.ParseUrls(nullptr);
    // A set, so a page pointed into many times is parsed once; the page itself is left out because
    // it was already parsed just above.
    std::set<EHtmlNode*> targets;
    for (const FragmentRef& ref : page.FragmentRefs())
        if (auto* target = dynamic_cast<EHtmlNode*>(ref.target); target && target != &page)
            targets.insert(target);
    fragments.OnPageParsed(page);  // takes the page's ids and references, not its URLs
    // Each target is parsed only so the checker gets its ids; its URLs are cleared again at once,
    // so only the requested page keeps parsed URLs.
    for (EHtmlNode* target : targets) {
        target->ClearUrls();
        target->ParseUrls(nullptr);
        fragments.OnPageParsed(*target);
        target->ClearUrls();
    }
    site.SetCollectFragments(false);

    std::string content;
    // The file's bytes give each URL its column and its exact text; if nothing is read, `content`
    // is empty and every row falls back to the parsed `url.text` and `url.end`.
    ReadWholeFile(page.GetPath(), content);
    std::vector<Row> rows;
    ColumnCounter columns(content);
    for (const EUrl& url : page.Urls()) {
        if (url.IsBaseHref()) continue;
        Row row;
        row.line = url.line;
        row.column = columns.At(url.start);
        row.start = url.start;
        // Only when the parsed end lies inside the bytes is the URL's whole extent taken from the
        // file; otherwise the parser's own text and end stand.
        row.end = url.end < content.size() ? WholeUrlEnd(content, url) : url.end;
        row.url = url.end < content.size() ? content.substr(url.start, row.end - url.start + 1)
                                           : url.text;
        // The fragment is everything after the first `#`, so "a.htm#" gives an empty fragment;
        // `Print` tells this apart from no fragment by looking for `#` in the URL.
        if (const std::size_t hash = row.url.find('#'); hash != std::string::npos)
            row.fragment = row.url.substr(hash + 1);
        row.source = UrlSourceName(url.source);
        // The site's tree is read, so its links are judged as in a tracked site.
        row.status =
            std::string(InfoOf(ClassifyLink(url, true, brokenFragments.count(url.start))).name);
        // A local URL that resolved to a node shows that node's site path; one that resolved to
        // nothing shows the path its text names relative to the page.
        if (!url.IsExternal())
            row.target = url.target ? site.SiteRelativePath(url.target)
                                    : SiteRelativeUrlPath(page, url.text);
        rows.push_back(std::move(row));
    }
    // Cleared so the page holds no parsed URLs after the rows are taken.
    page.ClearUrls();
    return rows;
}

// The whole output is built in one string and written with a single `fwrite`. JSON gives
// `{"pages": [...]}`, with a null fragment when the URL has no `#` and a null target when none was
// found; text gives one "page:line:column: status "url" -> target" line per URL.
void Print(const Options& o, const std::vector<PageRows>& pages) {
    std::string out;
    if (o.format == "json") {
        out = "{\"pages\": [";
        for (std::size_t p = 0; p < pages.size(); ++p) {
            // A comma goes before every element but the first.
            out += p ? ", {\"page\": " : "{\"page\": ";
            JsonString(out, pages[p].page);
            out += ", \"urls\": [";
            for (std::size_t i = 0; i < pages[p].rows.size(); ++i) {
                const Row& r = pages[p].rows[i];
                out += i ? ", {\"url\": " : "{\"url\": ";
                JsonString(out, r.url);
                out += ", \"line\": " + std::to_string(r.line) +
                       ", \"column\": " + std::to_string(r.column) +
                       ", \"start\": " + std::to_string(r.start) +
                       ", \"end\": " + std::to_string(r.end) + ", \"source\": ";
                JsonString(out, r.source);
                out += ", \"fragment\": ";
                if (r.url.find('#') == std::string::npos)
                    out += "null";
                else
                    JsonString(out, r.fragment);
                out += ", \"status\": ";
                JsonString(out, r.status);
                out += ", \"target\": ";
                if (r.target.empty())
                    out += "null";
                else
                    JsonString(out, r.target);
                out += "}";
            }
            out += "]}";
        }
        out += "]}\n";
    } else {
        // Page paths print relative to the current folder unless `--absolute` is given.
        const PathShown shown(o.absolute);
        for (const PageRows& page : pages)
            for (const Row& r : page.rows) {
                out += shown(page.page) + ":" + std::to_string(r.line) + ":" +
                       std::to_string(r.column) + ": " + r.status + " \"" + r.url + "\"";
                if (!r.target.empty()) out += " -> " + r.target;
                out += "\n";
            }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

// The site is chosen from the first page alone, so every later page must belong to that same site.
// Exit status: `kProblems` when any URL is broken, `kUsage` when output cannot be flushed,
// otherwise `kDone`.
int RunLinks(int argc, char** argv) {
    Options o;
    CLI::App app(
        "Tidewright links: every URL of the pages given, with its line, its bytes in the file, "
        "where it was found, its status and its target.",
        "tidewright links");
    AddSiteOptions(app, o.where);
    app.add_option("--format", o.format, "text or json")->check(CLI::IsMember({"text", "json"}));
    app.add_option("--status", o.statuses,
                   "only these, comma-separated: good, broken, external, untracked, ignored, "
                   "case, fragment");
    app.add_flag("--absolute", o.absolute,
                 "print full paths, not paths relative to the current folder");
    app.add_option("pages", o.pages, "PAGE...: pages or stylesheets of the site")->required();
    if (std::optional<int> status = Parse(app, argc, argv)) return *status;

    std::set<std::string> wanted;
    // Each comma-separated name must be a known link status, or the command fails before opening
    // the site. For "broken,case": "broken" ends at 6, `at` moves to 7, and "case" runs to the
    // end. No `--status` leaves the set empty, meaning every status is kept.
    for (std::size_t at = 0; at < o.statuses.size();) {
        std::size_t comma = o.statuses.find(',', at);
        if (comma == std::string::npos) comma = o.statuses.size();
        const std::string one = o.statuses.substr(at, comma - at);
        if (LinkStatus status; !LinkStatusNamed(one, status))
            return Fail("links", "--status: no status \"" + one + "\"");
        wanted.insert(one);
        at = comma + 1;
    }

    ScopedLog log(std::make_unique<QuietLog>());
    ScopedUiServices scope(std::make_unique<EConsoleServices>());
    const std::string first = Real(o.pages.front());
    std::string problem;
    SiteOptions where = o.where;
    // Without a site given: the defined one that holds the page, else the page's folder.
    EAppSite* site = OpenSite(where, first, problem, false);
    // The fallback is tried only when neither `--site` nor `--site-dir` was given; an explicit
    // choice that fails is reported as it is.
    if (!site && where.site.empty() && where.directory.empty()) {
        where.directory = std::string(PathDirectory(first));
        // A folder without a home page of its own: the page stands for it.
        if (!PathExists(DefaultPage(where.directory))) where.home = first;
        site = OpenSite(where, first, problem, false);
    }
    if (!site) return Fail("links", problem);
    // The whole tree is loaded so local links are judged against every file of the site; a false
    // return is treated as a cancellation.
    if (!LoadSiteTree(*site)) return Fail("links", "cancelled", kCancelled);

    std::vector<PageRows> pages;
    bool broken = false;
    for (const std::string& given : o.pages) {
        // Each page is resolved against the site's folder and made real so it matches the node
        // paths that `FindExactNode` looks up.
        const std::string path = Real(InSite(given, site->GetDirectory()));
        auto* page = dynamic_cast<EHtmlNode*>(site->FindExactNode(path));
        if (!page || !page->IsLinkSource())
            return Fail("links",
                        given + ": not a page or stylesheet of the site " + site->GetDirectory());
        PageRows rows{path, {}};
        for (Row& row : RowsOf(*site, *page)) {
            // This is checked before the `--status` filter, so the exit status still reports
            // broken links even when they are filtered out of the output.
            broken = broken || row.status == "broken";
            if (wanted.empty() || wanted.count(row.status)) rows.rows.push_back(std::move(row));
        }
        pages.push_back(std::move(rows));
    }
    Print(o, pages);
    if (std::fflush(stdout) != 0) return kUsage;
    return broken ? kProblems : kDone;
}

}  // namespace tw::cli
