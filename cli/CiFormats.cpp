// SPDX-License-Identifier: Apache-2.0
#include "cli/CiFormats.h"

#include <algorithm>
#include <array>
#include <map>

#include "cli/Formatters.h"
#include "core/log/Section.h"
#include "core/strings/CaseFold.h"
#include "core/strings/Strings.h"

namespace tw::cli {
namespace {

// One row of the rule table. The id is what findings and SARIF's ruleId use, name and summary go
// into SARIF's rule list, title is the GitHub annotation title, and severity becomes the level of
// every issue made for that rule.
struct Rule {
    std::string_view id, name, title, summary;
    Severity severity;
};

// The rules in the order SARIF lists them (a result names its rule by index too).
constexpr std::array<Rule, 9> kRules{{
    {"broken-link", "BrokenLink", "Broken link",
     "A link names a file or folder the site does not have.", Severity::Error},
    {"broken-fragment", "BrokenFragment", "Broken fragment",
     "A link's #part names no id (or <a name>) of the page it leads to.", Severity::Warning},
    {"case-mismatch", "CaseMismatch", "Case mismatch",
     "A link finds its file only when letter case is ignored: a server that tells case apart "
     "will not find it.",
     Severity::Warning},
    {"url-whitespace", "UrlWhitespace", "White space around a URL",
     "A URL is written with white space around it; browsers drop it, other programs may not.",
     Severity::Warning},
    {"orphan", "Orphan", "Orphan file", "No page leads to this file from the home page.",
     Severity::Note},
    {"syntax-error", "HtmlSyntaxError", "HTML syntax error", "The page's HTML is malformed here.",
     Severity::Warning},
    {"unreadable-file", "UnreadableFile", "Unreadable file",
     "The file or folder could not be read: the report is incomplete.", Severity::Error},
    {"broken-external-link", "BrokenExternalLink", "Broken external link",
     "A link to another server did not answer well: an error status, a missing #part, a "
     "time-out, an unknown host, a TLS error or a refused connection.",
     Severity::Error},
    {"moved-external-link", "MovedExternalLink", "Permanently moved external link",
     "A link to another server answers with a permanent redirect: tidewright fix --redirects "
     "writes the new address.",
     Severity::Warning},
}};

// A linear search over the nine rows. An unknown id falls back to index 0, so it would take
// broken-link's severity and title. Every id this file passes is in the table.
std::size_t RuleIndex(std::string_view id) {
    for (std::size_t i = 0; i < kRules.size(); ++i)
        if (kRules[i].id == id) return i;
    return 0;
}

// SARIF level names. Note becomes "note" here, whereas WriteGitHub maps Note to "notice" itself,
// since workflow commands use that word.
std::string_view LevelName(Severity severity) {
    return severity == Severity::Error     ? "error"
           : severity == Severity::Warning ? "warning"
                                           : "note";
}

// Severity always comes from kRules, so editing a row there changes both the SARIF default level
// and every issue of that rule. The rule is kept as a string_view, so callers pass string literals
// that outlive the Issue.
Issue Make(std::string_view rule, std::string path, unsigned line, unsigned column,
           std::string message) {
    return {
        rule, kRules[RuleIndex(rule)].severity, std::move(path), line, column, std::move(message)};
}

// Text as XML 1.0 character data: what may not stand there (bytes that are no UTF-8, control
// characters other than tab and newline) becomes U+FFFD, then the markup characters are
// escaped.
std::string Xml(std::string_view text) {
    // Bytes below 0x80 are taken one at a time; higher bytes are decoded as UTF-8, and a length of
    // 0 means no valid sequence starts there. Carriage return is replaced too, because only tab
    // and newline pass. Example: "a\x01b" becomes "a", U+FFFD, "b".
    std::string valid;
    valid.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        const std::size_t length = c >= 0x80 ? DecodeUtf8(text, i, cp) : 1;
        if (length == 0 || (c < 0x20 && c != '\t' && c != '\n'))
            valid += "\xEF\xBF\xBD";
        else
            valid.append(text.substr(i, length));
        // Skipping one byte after a failed decode keeps the loop moving, so a bad lead byte yields
        // exactly one U+FFFD.
        i += length ? length : 1;
    }
    // Escaping runs after the replacement, so the inserted U+FFFD bytes are never touched by it.
    return EscapeHtml(valid);
}

// A GitHub workflow command's message (and, with `property`, a property value) escaped.
std::string GitHubEscaped(std::string_view text, bool property) {
    // '%' is encoded first, in the same pass, so a literal "%0A" in the text stays text rather
    // than turning into a newline. Property values also encode ':' and ',', which separate
    // properties: "a:b,c" becomes "a%3Ab%2Cc". The message follows the last "::", so it keeps
    // them.
    std::string out;
    for (char c : text) {
        if (c == '%')
            out += "%25";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else if (property && c == ':')
            out += "%3A";
        else if (property && c == ',')
            out += "%2C";
        else
            out += c;
    }
    return out;
}

}  // namespace

// Issues are gathered in kRules order, one loop per kind of finding. The stable sort below then
// keeps that order among issues at the same path, line and column.
std::vector<Issue> IssuesOf(const CheckResult& r) {
    std::vector<Issue> issues;
    for (const LinkFinding& f : r.broken)
        issues.push_back(
            Make("broken-link", f.page, f.line, f.column, "broken link \"" + f.url + "\""));
    for (const FragmentLinkFinding& f : r.brokenFragments)
        issues.push_back(
            Make("broken-fragment", f.page, f.line, f.column, "broken fragment \"" + f.url + "\""));
    for (const LinkFinding& f : r.caseMismatches)
        issues.push_back(Make("case-mismatch", f.page, f.line, f.column,
                              "case mismatch \"" + f.url + "\" (file is \"" + f.file + "\")"));
    for (const LinkFinding& f : r.spaced)
        issues.push_back(Make("url-whitespace", f.page, f.line, f.column,
                              "white space around \"" + f.url + "\""));
    for (const std::string& orphan : r.orphans)
        issues.push_back(Make("orphan", orphan, 0, 0, "orphan"));
    // A negative syntax-error line is clamped to 0, which every writer treats as "no line".
    for (const SyntaxFinding& f : r.syntaxErrors)
        issues.push_back(
            Make("syntax-error", f.page, static_cast<unsigned>(std::max(0, f.line)), 0, f.message));
    for (const FileError& e : r.fileErrors)
        issues.push_back(Make("unreadable-file", e.path, 0, 0, e.message));
    for (const ExternalLink& link : r.external) {
        // Only failing links and permanent redirects are reported; failure wins if a status were
        // both. Each place that links to the URL gets its own issue with the same message.
        const bool fails = InfoOf(link.status).fails;
        if (!fails && link.status != ExternalStatus::PermanentRedirect) continue;
        for (const ExternalPlace& place : link.places)
            issues.push_back(Make(fails ? "broken-external-link" : "moved-external-link",
                                  place.page, place.line, place.column, ExternalMessage(link)));
    }
    // File by file, then by place; within one place, in the order of the rules above.
    std::stable_sort(issues.begin(), issues.end(), [](const Issue& a, const Issue& b) {
        if (a.path != b.path) return a.path < b.path;
        if (a.line != b.line) return a.line < b.line;
        return a.column < b.column;
    });
    return issues;
}

// The JSON is built by hand in b: the rule list first, then one result per issue. b goes to Flush
// after each result and once more, with true, at the end.
void WriteSarif(const CheckResult& r, const PathShown& shown, std::FILE* out) {
    std::string b =
        "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
        "  \"version\": \"2.1.0\",\n  \"runs\": [{\n"
        "    \"tool\": {\"driver\": {\"name\": \"tidewright\", \"version\": \"" TW_VERSION
        "\",\n      \"rules\": [";
    for (std::size_t i = 0; i < kRules.size(); ++i) {
        const Rule& rule = kRules[i];
        // A comma goes before every entry but the first; the same pattern is used for results.
        b += i ? ",\n        {\"id\": " : "\n        {\"id\": ";
        JsonString(b, rule.id);
        b += ", \"name\": ";
        JsonString(b, rule.name);
        b += ", \"shortDescription\": {\"text\": ";
        JsonString(b, rule.summary);
        b += "}, \"defaultConfiguration\": {\"level\": \"";
        b += LevelName(rule.severity);
        b += "\"}}";
    }
    b += "]}},\n    \"originalUriBaseIds\": {\"SRCROOT\": {\"uri\": ";
    // Relative result URIs resolve against SRCROOT, the shown paths' base written as a file URL.
    JsonString(b, FileUrl(shown.Base()));
    b += "}},\n    \"columnKind\": \"unicodeCodePoints\",\n    \"results\": [";
    const std::vector<Issue> issues = IssuesOf(r);
    for (std::size_t i = 0; i < issues.size(); ++i) {
        const Issue& issue = issues[i];
        const std::string path = shown(issue.path);
        b += i ? ",\n      {\"ruleId\": " : "\n      {\"ruleId\": ";
        JsonString(b, issue.rule);
        b += ", \"ruleIndex\": " + std::to_string(RuleIndex(issue.rule)) + ", \"level\": \"";
        b += LevelName(issue.severity);
        b += "\", \"message\": {\"text\": ";
        JsonString(b, issue.message);
        b += "},\n       \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": ";
        // A shown path that starts with '/' is absolute and gets a full file URL with no base. Any
        // other path is percent-encoded and tied to SRCROOT.
        if (!path.empty() && path.front() == '/') {
            JsonString(b, FileUrl(path));
        } else {
            JsonString(b, PercentEncodePath(path));
            b += ", \"uriBaseId\": \"SRCROOT\"";
        }
        b += "}";
        if (issue.line) {
            b += ", \"region\": {\"startLine\": " + std::to_string(issue.line);
            if (issue.column) b += ", \"startColumn\": " + std::to_string(issue.column);
            b += "}";
        }
        b += "}}]}";
        Flush(b, out);
    }
    // With no results the array closes right after "[", giving "[]"; otherwise the closing bracket
    // goes on its own line.
    b += issues.empty() ? "]\n  }]\n}\n" : "\n    ]\n  }]\n}\n";
    Flush(b, out, true);
}

void WriteJUnit(const CheckResult& r, const PathShown& shown, std::FILE* out) {
    // One test case per page: it fails with the page's broken links (what makes the check's
    // exit status 1); its other findings are its output. Pages without findings pass.
    std::map<std::string, std::vector<Issue>> byPage;
    // Every page gets an entry even without issues, so it becomes a passing test case.
    for (const std::string& page : r.pages) byPage[page];
    std::vector<Issue> others;  // orphans and unreadable files: not pages
    for (Issue& issue : IssuesOf(r)) {
        auto found = byPage.find(issue.path);
        // Orphans stay out of page test cases even when their path is a page. Issues on paths that
        // are not pages, such as unreadable files, also go to the suite's output.
        if (found != byPage.end() && issue.rule != "orphan")
            found->second.push_back(std::move(issue));
        else
            others.push_back(std::move(issue));
    }
    // This counts pages, not issues: any_of adds 0 or 1 per page. Error severity covers
    // broken-link, unreadable-file and broken-external-link issues.
    std::size_t failures = 0;
    for (const auto& [page, issues] : byPage)
        failures += std::any_of(issues.begin(), issues.end(), [](const Issue& issue) {
            return issue.severity == Severity::Error;
        });
    // The errors attribute counts only unreadable-file issues that were not placed on a page.
    const std::size_t unreadable = static_cast<std::size_t>(
        std::count_if(others.begin(), others.end(),
                      [](const Issue& issue) { return issue.rule == "unreadable-file"; }));
    const std::string counts = " tests=\"" + std::to_string(byPage.size()) + "\" failures=\"" +
                               std::to_string(failures) + "\" errors=\"" +
                               std::to_string(unreadable) + "\"";
    std::string b =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"tidewright "
        "check\"" +
        counts + ">\n  <testsuite name=\"" + Xml(r.name) + "\"" + counts + " skipped=\"0\">\n";
    const auto line = [&](const Issue& issue) {
        std::string text = shown(issue.path);
        for (unsigned number : {issue.line, issue.column}) {
            if (!number) continue;
            text += ':';  // piece by piece: see Formatters.cpp
            text += std::to_string(number);
        }
        text += ": ";
        text += issue.message;
        text += '\n';
        return text;
    };
    for (const auto& [page, issues] : byPage) {
        const std::string name = Xml(shown(page));
        b += "    <testcase classname=\"" + Xml(r.name) + "\" name=\"" + name + "\" file=\"" +
             name + "\"";
        if (issues.empty()) {
            b += "/>\n";
            continue;
        }
        b += ">\n";
        std::string errors, output;
        std::size_t errorCount = 0;
        for (const Issue& issue : issues) {
            (issue.severity == Severity::Error ? errors : output) += line(issue);
            errorCount += issue.severity == Severity::Error;
        }
        // The count covers every Error issue on the page: 2 gives "2 broken links" and 1 gives "1
        // broken link".
        if (errorCount)
            b += "      <failure type=\"broken-link\" message=\"" + std::to_string(errorCount) +
                 (errorCount == 1 ? " broken link" : " broken links") + "\">" + Xml(errors) +
                 "</failure>\n";
        if (!output.empty()) b += "      <system-out>" + Xml(output) + "</system-out>\n";
        b += "    </testcase>\n";
    }
    std::string rest;
    for (const Issue& issue : others) rest += line(issue);
    // Issues not tied to a page test case go into a system-out element at suite level.
    if (!rest.empty()) b += "    <system-out>" + Xml(rest) + "</system-out>\n";
    b += "  </testsuite>\n</testsuites>\n";
    // The whole document is built in memory first and written with one call.
    std::fwrite(b.data(), 1, b.size(), out);
}

void WriteGitHub(const CheckResult& r, const PathShown& shown, std::FILE* out) {
    for (const Issue& issue : IssuesOf(r)) {
        const std::string_view level = issue.severity == Severity::Error     ? "error"
                                       : issue.severity == Severity::Warning ? "warning"
                                                                             : "notice";
        std::string text =
            "::" + std::string(level) + " file=" + GitHubEscaped(shown(issue.path), true);
        // GitHub accepts an annotation without line or column, so 0 values are omitted.
        if (issue.line) text += ",line=" + std::to_string(issue.line);
        if (issue.column) text += ",col=" + std::to_string(issue.column);
        // The title is the rule's human-readable title from kRules, escaped as a property value.
        text += ",title=" + GitHubEscaped(kRules[RuleIndex(issue.rule)].title, true);
        text += "::" + GitHubEscaped(issue.message, false) + "\n";
        std::fwrite(text.data(), 1, text.size(), out);
    }
}

}  // namespace tw::cli
