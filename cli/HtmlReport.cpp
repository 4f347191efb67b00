// SPDX-License-Identifier: Apache-2.0
#include "cli/HtmlReport.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <vector>

#include "cli/Formatters.h"
#include "cli/PathShown.h"
#include "core/log/Section.h"
#include "core/strings/CaseFold.h"
#include "core/strings/PathText.h"
#include "core/strings/Strings.h"
#include "engine/model/Site.h"

namespace tw::cli {
namespace {

// Inlined into the page's <style>. The .figure classes bad, warn and good colour the headline
// counts. .hidden is the class the script toggles for filtering and for the section checkboxes;
// `!important` lets it override any display set elsewhere. The aria-sort rules add a marker to
// whichever heading the script last sorted by.
constexpr const char* kStyle = R"CSS(
:root { --fg: #1d2330; --muted: #5d6678; --line: #dde2ea; --bg: #f6f8fb; --card: #fff;
        --bad: #c0392b; --warn: #b7791f; --note: #2b6cb0; --good: #2f855a; }
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.45 system-ui, -apple-system, "Segoe UI", sans-serif;
       color: var(--fg); background: var(--bg); }
header { padding: 20px 28px 8px; }
h1 { margin: 0 0 4px; font-size: 22px; }
header p { margin: 0; color: var(--muted); }
main { padding: 8px 28px 40px; max-width: 1200px; }
.figures { display: grid; grid-template-columns: repeat(auto-fill, minmax(150px, 1fr));
           gap: 10px; margin: 14px 0 18px; }
.figure { background: var(--card); border: 1px solid var(--line); border-radius: 8px;
          padding: 10px 14px; }
.figure b { display: block; font-size: 24px; }
.figure span { color: var(--muted); font-size: 13px; }
.figure.bad b { color: var(--bad); } .figure.warn b { color: var(--warn); }
.figure.good b { color: var(--good); }
.tools { position: sticky; top: 0; background: var(--bg); padding: 8px 0; z-index: 1;
         display: flex; gap: 12px; align-items: center; flex-wrap: wrap; }
.tools input[type=search] { flex: 1; min-width: 220px; padding: 7px 10px; font: inherit;
                            border: 1px solid var(--line); border-radius: 6px; }
.tools label { color: var(--muted); font-size: 13px; }
section { background: var(--card); border: 1px solid var(--line); border-radius: 8px;
          margin: 14px 0; padding: 4px 16px 12px; }
section h2 { font-size: 17px; margin: 12px 0 8px; }
section h2 small { color: var(--muted); font-weight: normal; }
table { border-collapse: collapse; width: 100%; font-size: 14px; }
th, td { text-align: left; padding: 5px 8px; border-bottom: 1px solid var(--line);
         vertical-align: top; }
th { cursor: pointer; user-select: none; white-space: nowrap; color: var(--muted); }
th[aria-sort=ascending]::after { content: " \25B2"; }
th[aria-sort=descending]::after { content: " \25BC"; }
td.n, th.n { text-align: right; font-variant-numeric: tabular-nums; }
code { font: 13px ui-monospace, "DejaVu Sans Mono", monospace; word-break: break-all; }
details { border-bottom: 1px solid var(--line); padding: 6px 0; }
summary { cursor: pointer; }
summary .count { color: var(--muted); margin-left: 6px; }
details ul { margin: 6px 0 2px; padding-left: 22px; }
.empty { color: var(--good); margin: 4px 0 8px; }
.hidden { display: none !important; }
svg text { font-size: 11px; fill: var(--muted); }
svg rect { fill: var(--note); }
)CSS";

// Sorting (a click on a column's heading; a second click turns the order round, equal keys
// keep their order) and filtering (every row, list item and group whose text holds the
// words typed).
constexpr const char* kScript = R"JS(
(function () {
  function key(cell) {
    var v = cell.getAttribute("data-key");
    if (v === null) v = cell.textContent;
    var n = parseFloat(v);
    return isNaN(n) || cell.className.indexOf("n") < 0 ? v.toLowerCase() : n;
  }
  document.querySelectorAll("table.sortable").forEach(function (table) {
    var heads = table.querySelectorAll("th");
    heads.forEach(function (th, column) {
      th.addEventListener("click", function () {
        var descending = th.getAttribute("aria-sort") === "ascending";
        heads.forEach(function (h) { h.removeAttribute("aria-sort"); });
        th.setAttribute("aria-sort", descending ? "descending" : "ascending");
        var body = table.tBodies[0];
        var rows = Array.prototype.slice.call(body.rows).map(function (row) {
          return { row: row, key: key(row.cells[column]) };
        });
        rows.sort(function (a, b) {
          var order = a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
          return descending ? -order : order;
        });
        var fragment = document.createDocumentFragment();
        rows.forEach(function (r) { fragment.appendChild(r.row); });
        body.appendChild(fragment);
      });
    });
  });
  var search = document.getElementById("search");
  var items = Array.prototype.slice.call(document.querySelectorAll("[data-text]"));
  var texts = items.map(function (item) { return item.getAttribute("data-text").toLowerCase(); });
  function filter() {
    var words = search.value.toLowerCase().split(/\s+/).filter(Boolean);
    for (var i = 0; i < items.length; i++) {
      var shown = words.every(function (w) { return texts[i].indexOf(w) >= 0; });
      items[i].classList.toggle("hidden", !shown);
    }
  }
  search.addEventListener("input", filter);
  document.querySelectorAll("input[data-section]").forEach(function (box) {
    box.addEventListener("change", function () {
      document.getElementById(box.getAttribute("data-section")).classList.toggle("hidden", !box.checked);
    });
  });
})();
)JS";

// Every piece of text or attribute value taken from the result passes through this, since page
// paths, URLs and messages can hold characters that are special in HTML.
std::string H(std::string_view text) {
    return EscapeHtml(text);
}

// Writer builds the page into `b` and hands it to `out` as it goes. Each section method appends
// its markup and calls Flush after every group or row, so `b` stays near the 64 KiB threshold
// rather than holding the whole report. It is brace-initialised in WriteHtmlReport, so that call
// must list its values in this field order: r, shown, b, out.
struct Writer {
    const CheckResult& r;
    PathShown shown;
    std::string b;
    std::FILE* out;

    // Without `force`, cli::Flush writes only once the buffer holds 64 KiB; the final call in
    // WriteHtmlReport passes true to write out the rest.
    void Flush(bool force = false) { cli::Flush(b, out, force); }

    // The path as this writer's PathShown renders it; labels, data-text and hrefs all go through
    // it, so one page reads the same everywhere in the report.
    std::string Path(const std::string& path) const { return shown(path); }
    // A link to a file of the site, relative so the page works wherever it is published.
    std::string Link(const std::string& path, const std::string& label) const {
        // A shown path that is still absolute becomes a file URL; any other is percent-encoded and
        // used as a relative href. Both are escaped again because they sit inside an attribute.
        const std::string shownPath = Path(path);
        const std::string href =
            shownPath.starts_with('/') ? FileUrl(shownPath) : PercentEncodePath(shownPath);
        return "<a href=\"" + H(href) + "\"><code>" + H(label) + "</code></a>";
    }

    // A zero count always takes the class "good", whatever `kind` says, so an empty category is
    // coloured as a success. The label is not escaped; every caller passes a literal.
    void Figure(const char* kind, std::size_t count, const char* label) {
        b += "<div class=\"figure " + std::string(count ? kind : "good") + "\"><b>" +
             std::to_string(count) + "</b><span>" + label + "</span></div>";
    }

    // The id is written unescaped and must equal a `data-section` value from the checkbox list in
    // WriteHtmlReport, or that checkbox hides nothing. The caller must close the <section>.
    void SectionStart(const char* id, const std::string& title, std::size_t count) {
        b += "<section id=\"" + std::string(id) + "\"><h2>" + H(title) + " <small>" +
             std::to_string(count) + "</small></h2>\n";
    }

    // Broken links by the file they miss (its path from the site's root, letter case aside):
    // one missing file written three ways in eighteen pages is one group.
    void BrokenLinks() {
        // With NoCaseLess, "Img/A.png" and "img/a.png" share one entry, and std::map keeps the
        // spelling of the first finding inserted as the group's key.
        std::map<std::string, std::vector<const LinkFinding*>, NoCaseLess> groups;
        for (const LinkFinding& f : r.broken) groups[f.path].push_back(&f);
        SectionStart("broken", "Broken links, by the file they miss", groups.size());
        if (groups.empty()) b += "<p class=\"empty\">No broken links.</p>\n";
        // The map is ordered by name; the stable sort by size keeps that name order among equal
        // counts. Example: a.html (2 links), B.html (5), c.html (2) come out as B.html, a.html,
        // c.html.
        std::vector<std::pair<std::string, std::vector<const LinkFinding*>>> ordered(groups.begin(),
                                                                                     groups.end());
        // The groups with the most occurrences first: fixing them mends the most.
        std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
            return a.second.size() > b.second.size();
        });
        for (const auto& [target, links] : ordered) {
            // The filter shows an element only if every typed word occurs in its data-text.
            // Putting the target, each page and each URL here lets a search for any one page find
            // the whole group.
            std::string text = target;
            for (const LinkFinding* f : links) {
                text += ' ';
                text += Path(f->page);
                text += ' ';
                text += f->url;
            }
            b += "<details data-text=\"" + H(text) + "\"><summary><code>" + H(target) +
                 "</code><span class=\"count\">" + std::to_string(links.size()) +
                 (links.size() == 1 ? " link" : " links") + "</span></summary><ul>";
            for (const LinkFinding* f : links)
                b += "<li>" + Link(f->page, Path(f->page)) + ":" + std::to_string(f->line) + ":" +
                     std::to_string(f->column) + " <code>" + H(f->url) + "</code></li>";
            b += "</ul></details>\n";
            // Flushing after each group keeps the buffer bounded however many broken links there
            // are.
            Flush();
        }
        b += "</section>\n";
    }

    // External links that failed or moved for good, one group per URL with its places.
    void ExternalLinks() {
        // This local vector hides the member of the same name for the rest of the method; Path()
        // still uses the member PathShown. Only failing links and permanent redirects are listed.
        std::vector<const ExternalLink*> shown;
        for (const ExternalLink& link : r.external)
            if (InfoOf(link.status).fails || link.status == ExternalStatus::PermanentRedirect)
                shown.push_back(&link);
        // The broken first, then by how often they are written.
        std::stable_sort(shown.begin(), shown.end(),
                         [](const ExternalLink* a, const ExternalLink* b) {
                             // Failing links come before redirects. Within the same state, links
                             // with more places come first, and stable_sort keeps the order of
                             // r.external among ties.
                             if (InfoOf(a->status).fails != InfoOf(b->status).fails)
                                 return InfoOf(a->status).fails;
                             return a->places.size() > b->places.size();
                         });
        SectionStart("external", "External links, broken or moved", shown.size());
        // This summary covers every external link checked, not only the ones listed below, and is
        // written even when the list is empty.
        b += "<p>" + H(ExternalSummary(r.external, r.externalCancelled)) + "</p>\n";
        for (const ExternalLink* link : shown) {
            std::string text = link->url + ' ' + std::string(InfoOf(link->status).text);
            for (const ExternalPlace& place : link->places) {
                text += ' ';
                text += Path(place.page);
            }
            // The outcome is added in parentheses only when ExternalOutcome returns something.
            const std::string outcome = ExternalOutcome(*link);
            b += "<details data-text=\"" + H(text) + "\"><summary>" +
                 H(std::string(InfoOf(link->status).text)) + " <code>" + H(link->url) + "</code>" +
                 (outcome.empty() ? "" : " (" + H(outcome) + ")") + "<span class=\"count\">" +
                 std::to_string(link->places.size()) +
                 (link->places.size() == 1 ? " place" : " places") + "</span></summary><ul>";
            for (const ExternalPlace& place : link->places)
                b += "<li>" + Link(place.page, Path(place.page)) + ":" +
                     std::to_string(place.line) + ":" + std::to_string(place.column) + "</li>";
            b += "</ul></details>\n";
            Flush();
        }
        b += "</section>\n";
    }

    void Orphans() {
        // Folders are keyed case-sensitively on the shown path's directory and come out in name
        // order. The files in each folder keep the order of r.orphans.
        std::map<std::string, std::vector<std::string>> folders;
        for (const std::string& orphan : r.orphans)
            folders[std::string(PathDirectory(Path(orphan)))].push_back(orphan);
        // The heading counts orphan files, whereas BrokenLinks counts groups.
        SectionStart("orphans", "Orphan files, by folder", r.orphans.size());
        if (r.orphans.empty()) b += "<p class=\"empty\">No orphans.</p>\n";
        for (const auto& [folder, files] : folders) {
            std::string text = folder;
            for (const std::string& file : files) {
                text += ' ';
                text += Path(file);
            }
            // An orphan with no directory in its shown path is listed under "./".
            b += "<details data-text=\"" + H(text) + "\"><summary><code>" +
                 H(folder.empty() ? "." : folder) + "/</code><span class=\"count\">" +
                 std::to_string(files.size()) + "</span></summary><ul>";
            for (const std::string& file : files)
                b += "<li>" + Link(file, std::string(PathName(file))) + "</li>";
            b += "</ul></details>\n";
            Flush();
        }
        b += "</section>\n";
    }

    // A sortable table: a row per finding, its page linked, its place and its text.
    template <typename List, typename Cells>
    void Table(const char* id, const char* title, const List& list, const char* heads,
               Cells cells) {
        // `cells` must return a whole <tr> row and `heads` is raw header markup. An empty list
        // closes the section early with "None." and no table, so the script finds nothing to sort
        // there.
        SectionStart(id, title, list.size());
        if (list.empty()) {
            b += "<p class=\"empty\">None.</p></section>\n";
            return;
        }
        b +=
            "<table class=\"sortable\"><thead><tr>" + std::string(heads) + "</tr></thead><tbody>\n";
        for (const auto& f : list) {
            b += cells(f);
            Flush();
        }
        b += "</tbody></table></section>\n";
    }

    // The line and column cells carry class "n", which makes the script sort them as numbers.
    // `rest` is appended as it is, so callers escape its contents.
    std::string PlaceCells(const std::string& page, unsigned line, unsigned column,
                           const std::string& rest) const {
        return "<td>" + Link(page, Path(page)) + "</td><td class=\"n\">" + std::to_string(line) +
               "</td><td class=\"n\">" + std::to_string(column) + "</td>" + rest;
    }

    void Weights() {
        // Page sizes, heaviest first: a bar each for the 25 heaviest, then the whole table.
        std::vector<std::pair<std::uint64_t, const std::string*>> pages;
        // stat uses the page's own path rather than the shown one, and a page it cannot stat
        // counts as 0 bytes.
        for (const std::string& page : r.pages) {
            struct ::stat st;
            const std::uint64_t bytes =
                ::stat(page.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
            pages.push_back({bytes, &page});
        }
        // Pages are sorted heaviest first; pages of equal size keep their order in r.pages.
        std::stable_sort(pages.begin(), pages.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        SectionStart("weights", "Page weights", pages.size());
        const std::size_t bars = std::min<std::size_t>(pages.size(), 25);
        if (bars) {
            // Bars are scaled to the heaviest page. Clamping the divisor to 1 avoids dividing by
            // zero when every page is 0 bytes.
            const double most = static_cast<double>(std::max<std::uint64_t>(pages[0].first, 1));
            b += "<svg role=\"img\" aria-label=\"The heaviest pages\" width=\"100%\" height=\"" +
                 std::to_string(bars * 18 + 4) + "\" viewBox=\"0 0 900 " +
                 std::to_string(bars * 18 + 4) + "\" preserveAspectRatio=\"xMinYMin meet\">";
            for (std::size_t i = 0; i < bars; ++i) {
                // Example: with the heaviest page at 120000 bytes, a page of 30000 bytes gets 600
                // × 30000 / 120000 = 150 units. A width of 0 is drawn as 1, while the size label
                // still starts at 266 + width.
                const int width =
                    static_cast<int>(600.0 * static_cast<double>(pages[i].first) / most);
                // Each bar takes an 18-unit row: the rectangle starts 2 below the row's top and
                // the text baseline sits at 14. The SVG is bars × 18 + 4 tall, for example 25 bars
                // give 454.
                const std::string y = std::to_string(i * 18 + 2);
                b += "<text x=\"0\" y=\"" + std::to_string(i * 18 + 14) + "\">" +
                     H(Path(*pages[i].second).substr(0, 40)) + "</text><rect x=\"260\" y=\"" + y +
                     "\" width=\"" + std::to_string(std::max(width, 1)) +
                     "\" height=\"13\"></rect><text x=\"" + std::to_string(266 + width) +
                     "\" y=\"" + std::to_string(i * 18 + 14) + "\">" +
                     H(SizeLabel(pages[i].first)) + "</text>";
            }
            b += "</svg>\n";
        }
        // Every page gets a row here, not only the 25 with bars. data-key holds the exact byte
        // count, so sorting by Bytes compares numbers rather than labels like "1.5 KB".
        b += "<table class=\"sortable\"><thead><tr><th>Page</th><th class=\"n\">Bytes</th></tr>"
             "</thead><tbody>\n";
        for (const auto& [bytes, page] : pages) {
            b += "<tr data-text=\"" + H(Path(*page)) + "\"><td>" + Link(*page, Path(*page)) +
                 "</td><td class=\"n\" data-key=\"" + std::to_string(bytes) + "\">" +
                 H(SizeLabel(bytes)) + "</td></tr>\n";
            Flush();
        }
        b += "</tbody></table></section>\n";
    }

    // Below 1024 the label is whole bytes ("512 B"); from 1024 up it is KB with one decimal (1536
    // gives "1.5 KB"), however large the file.
    static std::string SizeLabel(std::uint64_t bytes) {
        char text[32];
        if (bytes < 1024)
            std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
        else
            std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024.0);
        return text;
    }
};

// Local time to the minute, shown in the page header.
std::string Now() {
    std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", std::localtime(&now));
    return text;
}

}  // namespace

// Writes the whole page in order: the head with its inline style, the header, the count figures,
// the filter bar, the sections and finally the script. Everything goes through w.b and is written
// out progressively.
void WriteHtmlReport(const CheckResult& r, const std::string& reportFolder, std::FILE* out) {
    Writer w{r, PathShown(false, reportFolder), {}, out};
    std::string& b = w.b;
    // TW_VERSION is joined to the neighbouring literals at compile time, so it must expand to a
    // string literal.
    b = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Links of " +
        H(r.name) + "</title>\n<style>" + kStyle +
        "</style></head>\n<body>\n"
        "<header><h1>" +
        H(r.name) + "</h1><p>" + H(w.Path(r.directory)) + " · home page " + H(w.Path(r.homePage)) +
        " · checked " + Now() +
        " by Tidewright " TW_VERSION "</p></header>\n<main>\n<div class=\"figures\">";
    // Missing files are counted with the same case-insensitive grouping as BrokenLinks, so this
    // figure matches the count in that section's heading.
    std::map<std::string, int, NoCaseLess> missing;
    for (const LinkFinding& f : r.broken) ++missing[f.path];
    w.Figure("bad", r.broken.size(), "broken links");
    w.Figure("bad", missing.size(), "missing files");
    w.Figure("warn", r.caseMismatches.size(), "case mismatches");
    w.Figure("warn", r.brokenFragments.size(), "broken fragments");
    w.Figure("warn", r.orphans.size(), "orphan files");
    w.Figure("warn", r.syntaxErrors.size(), "syntax errors");
    if (r.externalChecked) w.Figure("bad", r.ExternalFailures(), "broken external links");
    // These totals get no kind class, so they are never coloured.
    b += "<div class=\"figure\"><b>" + std::to_string(r.summary.htmlFiles) +
         "</b><span>pages</span></div><div class=\"figure\"><b>" +
         std::to_string(r.summary.internalLinks) +
         "</b><span>internal links</span></div><div class=\"figure\"><b>" +
         std::to_string(r.summary.externalLinks) + "</b><span>external links</span></div>";
    b += "</div>\n<div class=\"tools\"><input id=\"search\" type=\"search\" "
         "placeholder=\"Filter: words in a page, a link or a file\" autofocus>";
    // One checkbox per section, in page order. The external checkbox is added only when the
    // external section will exist; its change handler looks the section up by id and would
    // otherwise find nothing.
    std::vector<std::pair<const char*, const char*>> sections = {{"broken", "Broken links"}};
    if (r.externalChecked) sections.push_back({"external", "External"});
    sections.insert(sections.end(), {{"orphans", "Orphans"},
                                     {"case", "Case"},
                                     {"fragments", "Fragments"},
                                     {"syntax", "Syntax"},
                                     {"weights", "Weights"}});
    for (const auto& [id, label] : sections)
        b += "<label><input type=\"checkbox\" checked data-section=\"" + std::string(id) + "\"> " +
             label + "</label>";
    b += "</div>\n";
    // Sections are written in the same order as the checkboxes above.
    w.BrokenLinks();
    if (r.externalChecked) w.ExternalLinks();
    w.Orphans();
    w.Table("case", "Case mismatches", r.caseMismatches,
            "<th>Page</th><th class=\"n\">Line</th><th class=\"n\">Col</th><th>Link</th>"
            "<th>File is</th>",
            [&](const LinkFinding& f) {
                return "<tr data-text=\"" + H(w.Path(f.page) + " " + f.url + " " + f.file) + "\">" +
                       w.PlaceCells(f.page, f.line, f.column,
                                    "<td><code>" + H(f.url) + "</code></td><td><code>" + H(f.file) +
                                        "</code></td>") +
                       "</tr>\n";
            });
    w.Table("fragments", "Broken fragments", r.brokenFragments,
            "<th>Page</th><th class=\"n\">Line</th><th class=\"n\">Col</th><th>Link</th>",
            [&](const FragmentLinkFinding& f) {
                return "<tr data-text=\"" + H(w.Path(f.page) + " " + f.url) + "\">" +
                       w.PlaceCells(f.page, f.line, f.column,
                                    "<td><code>" + H(f.url) + "</code></td>") +
                       "</tr>\n";
            });
    // Syntax findings carry only a line, so this table uses Link directly instead of PlaceCells.
    w.Table("syntax", "HTML syntax errors", r.syntaxErrors,
            "<th>Page</th><th class=\"n\">Line</th><th>Error</th>", [&](const SyntaxFinding& f) {
                return "<tr data-text=\"" + H(w.Path(f.page) + " " + f.message) + "\"><td>" +
                       w.Link(f.page, w.Path(f.page)) + "</td><td class=\"n\">" +
                       std::to_string(f.line) + "</td><td>" + H(f.message) + "</td></tr>\n";
            });
    w.Weights();
    // The script runs as soon as it is parsed and queries the search box, tables and data-text
    // elements. It therefore has to come after all of them.
    b += "</main>\n<script>" + std::string(kScript) + "</script>\n</body></html>\n";
    // Forces out whatever is left in the buffer, which may be less than 64 KiB.
    w.Flush(true);
}

}  // namespace tw::cli
