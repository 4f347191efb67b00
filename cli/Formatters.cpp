// SPDX-License-Identifier: Apache-2.0
#include "cli/Formatters.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>
#include <string>
#include <string_view>

#include "core/strings/CaseFold.h"

namespace tw::cli {

// Appends a JSON string literal. The output is always UTF-8: each byte that is not part of a
// UTF-8 sequence becomes U+FFFD (the text format keeps the bytes as they are).
void JsonString(std::string& out, std::string_view s) {
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    if (c < 0x20) {
                        char buf[8];
                        std::snprintf(buf, sizeof buf, "\\u%04x", c);
                        out += buf;
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        char32_t cp = 0;
        // DecodeUtf8 returns the length of a valid sequence starting at i, or 0 when there is
        // none. A valid sequence is copied unchanged; for example, "\xC3\xA9" copies two bytes.
        if (std::size_t len = DecodeUtf8(s, i, cp)) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            // Only the byte that failed is skipped; decoding resumes at the next byte.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
}

namespace {

// One JSON list of findings: "name": [{...}, ...], each object written by `fields`.
template <typename Finding, typename Fields>
void JsonList(std::string& b, std::FILE* out, const char* name, const std::vector<Finding>& list,
              Fields fields) {
    // Each object starts with page and line. `fields` appends the rest to the same buffer, which
    // is why the callers' lambdas capture b.
    b += ",\n  \"";
    b += name;
    b += "\": [";
    for (std::size_t i = 0; i < list.size(); ++i) {
        b += i ? ",\n    {\"page\": " : "\n    {\"page\": ";
        JsonString(b, list[i].page);
        b += ", \"line\": " + std::to_string(list[i].line);
        fields(list[i]);
        b += "}";
        // Flushing after each object keeps b around 64 KiB however long the list grows.
        Flush(b, out);
    }
    // An empty list closes as "[]" on the same line; a nonempty one puts "]" on its own indented
    // line.
    b += list.empty() ? "]" : "\n  ]";
}

void JsonLinks(std::string& b, std::FILE* out, const char* name,
               const std::vector<LinkFinding>& links, bool withFile = false) {
    // Only case mismatches pass withFile, to add the file that was actually found.
    JsonList(b, out, name, links, [&](const LinkFinding& f) {
        b += ", \"url\": ";
        JsonString(b, f.url);
        b += ", \"path\": ";
        JsonString(b, f.path);
        if (!withFile) return;
        b += ", \"file\": ";
        JsonString(b, f.file);
    });
}

// One finding per line, whatever the bytes: a control byte in a URL is written percent-encoded
// (as "%00", which is how the page wrote it), one in a path or message as "\xHH". Everything
// else, invalid UTF-8 included, stays as it is, so a path names its file exactly.
std::string Shown(std::string_view s, bool url = false) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Bytes from 0x20 to 0x7E and every byte from 0x80 up pass through; control bytes and DEL
        // are escaped. For example, a tab shows as "\x09" in a path and as "%09" in a URL.
        if (c >= 0x20 && c != 0x7F) {
            out += ch;
            continue;
        }
        char buf[8];
        std::snprintf(buf, sizeof buf, url ? "%%%02X" : "\\x%02X", c);
        out += buf;
    }
    return out;
}

enum class Colour { None, Red, Yellow, Cyan, Dim };

// "TEXT" (built by appending: GCC 12 at -O3 warns falsely of `"\"" + std::string`).
std::string Quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

// How the text report writes: paths as the user asked, kinds coloured on a terminal.
struct TextStyle {
    // Maps a path to the form the user asked to see; it is held by reference, so it must outlive
    // the style.
    const PathShown& shown;
    bool colour;
    std::FILE* out;

    // "PAGE:LINE:COL: KIND rest" (the column when known); KIND coloured by how bad it is.
    void Line(const std::string& page, unsigned line, unsigned column, std::string_view kind,
              Colour colourOf, const std::string& rest) const {
        // Appended piece by piece: GCC 12 at -O3 warns falsely of `":" + std::to_string(n)`.
        std::string text = Shown(shown(page));
        for (unsigned number : {line, column}) {
            if (!number) continue;
            text += ':';
            text += std::to_string(number);
        }
        text += ": ";
        text += Painted(kind, colourOf);
        // Syntax errors pass an empty kind and orphans an empty rest; in either case no stray
        // space is added.
        if (!kind.empty() && !rest.empty()) text += ' ';
        text += rest;
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), out);
    }

    std::string Painted(std::string_view text, Colour colourOf) const {
        // Colour is applied only when enabled, for a colour other than None, and to nonempty text.
        // Each painted piece ends with the reset code, so the text after it is plain.
        if (!colour || colourOf == Colour::None || text.empty()) return std::string(text);
        const char* code = colourOf == Colour::Red      ? "\033[1;31m"
                           : colourOf == Colour::Yellow ? "\033[33m"
                           : colourOf == Colour::Cyan   ? "\033[36m"
                                                        : "\033[2m";
        return code + std::string(text) + "\033[0m";
    }

    void Links(std::string_view kind, Colour colourOf,
               const std::vector<LinkFinding>& links) const {
        for (const LinkFinding& f : links)
            Line(f.page, f.line, f.column, kind, colourOf, Quoted(Shown(f.url, true)));
    }
};

// The external links worth a line: those that fail, and permanent redirects (fixable with
// fix --redirects); one line for each place they are written. True when any was written.
bool ExternalLines(const CheckResult& r, const TextStyle& style) {
    bool any = false;
    for (const ExternalLink& link : r.external) {
        const ExternalStatusInfo& info = InfoOf(link.status);
        // Permanent redirects are listed although they do not fail, in yellow; failures are red.
        if (!info.fails && link.status != ExternalStatus::PermanentRedirect) continue;
        std::string kind(info.text);
        // Only the first letter of the status text is lowered, so it reads like the other kinds,
        // such as "broken link".
        kind[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(kind[0])));
        std::string rest = Quoted(Shown(link.url, true));
        // The outcome is appended in parentheses only when ExternalOutcome gives one.
        if (const std::string outcome = ExternalOutcome(link); !outcome.empty()) {
            rest += " (";
            rest += Shown(outcome, true);
            rest += ')';
        }
        // One line per place: a URL written on three pages gives three lines.
        for (const ExternalPlace& place : link.places)
            style.Line(place.page, place.line, place.column, kind,
                       info.fails ? Colour::Red : Colour::Yellow, rest);
        // `any` is set per link, not per line, so a link with no places still sets it.
        any = true;
    }
    return any;
}

}  // namespace

void WriteText(const CheckResult& r, const PathShown& shown, bool colour, std::FILE* out,
               bool overview) {
    const TextStyle style{shown, colour, out};
    // The report order is: link findings, case and fragment problems, spaced URLs, orphans, syntax
    // errors, unreadable files, then external links.
    style.Links("broken link", Colour::Red, r.broken);
    style.Links("untracked link", Colour::Dim, r.untracked);
    style.Links("ignored broken link", Colour::Dim, r.ignored);
    for (const LinkFinding& f : r.caseMismatches)
        style.Line(f.page, f.line, f.column, "case mismatch", Colour::Yellow,
                   Quoted(Shown(f.url, true)) + " (file is " + Quoted(Shown(f.file)) + ")");
    for (const FragmentLinkFinding& f : r.brokenFragments)
        style.Line(f.page, f.line, f.column, "broken fragment", Colour::Yellow,
                   Quoted(Shown(f.url, true)));
    style.Links("white space around", Colour::Yellow, r.spaced);
    for (const std::string& orphan : r.orphans)
        style.Line(orphan, 0, 0, "orphan", Colour::Cyan, "");
    // Syntax errors have no column and no kind; the message takes the place of the rest.
    for (const SyntaxFinding& f : r.syntaxErrors)
        style.Line(f.page, static_cast<unsigned>(f.line), 0, "", Colour::None, Shown(f.message));
    for (const FileError& e : r.fileErrors)
        style.Line(e.path, 0, 0, "error:", Colour::Red, Shown(e.message));
    const bool externalLines = ExternalLines(r, style);
    if (!overview) return;
    // The blank line separates findings from the summary and is written only when at least one
    // finding was.
    if (!r.broken.empty() || !r.untracked.empty() || !r.ignored.empty() || !r.spaced.empty() ||
        !r.caseMismatches.empty() || !r.brokenFragments.empty() || !r.orphans.empty() ||
        !r.syntaxErrors.empty() || !r.fileErrors.empty() || externalLines)
        std::fputc('\n', out);
    std::fputs(FormatSiteSummary(r.summary, 295, r.wholeSite).c_str(), out);
    // When files could not be read, a warning under the summary says the counts are incomplete.
    if (!r.fileErrors.empty())
        std::fprintf(out, "%6zu files or folders could not be read: the report is incomplete\n",
                     r.fileErrors.size());
    // The external summary appears only when an external check ran; externalCancelled is passed so
    // it can account for a cancelled check.
    if (r.externalChecked)
        std::fputs((ExternalSummary(r.external, r.externalCancelled) + '\n').c_str(), out);
}

void WriteJson(const CheckResult& r, std::FILE* out) {
    // The document is built in b, flushed whenever b passes 64 KiB, and forced out at the end; the
    // key order here is the JSON order.
    std::string b = "{\n  \"site\": " + SiteJson(r.name, r.directory, r.homePage, r.server) +
                    ",\n  \"summary\": {" + SummaryJsonFields(r.summary) +
                    ", \"fileErrors\": " + std::to_string(r.fileErrors.size()) + "}";
    JsonLinks(b, out, "brokenLinks", r.broken);
    JsonLinks(b, out, "untrackedLinks", r.untracked);
    JsonLinks(b, out, "ignoredLinks", r.ignored);
    JsonLinks(b, out, "caseMismatches", r.caseMismatches, true);
    JsonLinks(b, out, "spacedUrls", r.spaced);
    JsonList(b, out, "brokenFragments", r.brokenFragments, [&](const FragmentLinkFinding& f) {
        b += ", \"url\": ";
        JsonString(b, f.url);
        b += ", \"fragment\": ";
        JsonString(b, f.fragment);
    });
    b += ",\n  \"orphans\": [";
    for (std::size_t i = 0; i < r.orphans.size(); ++i) {
        b += i ? ",\n    " : "\n    ";
        JsonString(b, r.orphans[i]);
        Flush(b, out);
    }
    b += r.orphans.empty() ? "]" : "\n  ]";
    JsonList(b, out, "syntaxErrors", r.syntaxErrors, [&](const SyntaxFinding& f) {
        b += ", \"message\": ";
        JsonString(b, f.message);
    });
    b += ",\n  \"fileErrors\": [";
    for (std::size_t i = 0; i < r.fileErrors.size(); ++i) {
        b += i ? ",\n    {\"path\": " : "\n    {\"path\": ";
        JsonString(b, r.fileErrors[i].path);
        b += ", \"message\": ";
        JsonString(b, r.fileErrors[i].message);
        b += "}";
    }
    b += r.fileErrors.empty() ? "]" : "\n  ]";
    // externalCheck and externalLinks appear only when an external check ran; otherwise both keys
    // are absent.
    if (r.externalChecked) {
        b += ",\n  \"externalCheck\": {\"cancelled\": ";
        b += r.externalCancelled ? "true" : "false";
        b += ", \"broken\": " + std::to_string(r.ExternalFailures()) + "}";
        b += ",\n  \"externalLinks\": [";
        for (std::size_t i = 0; i < r.external.size(); ++i) {
            const ExternalLink& link = r.external[i];
            b += i ? ",\n    {\"url\": " : "\n    {\"url\": ";
            JsonString(b, link.url);
            b += ", \"status\": ";
            JsonString(b, InfoOf(link.status).name);
            b += ", \"code\": " + std::to_string(link.code);
            if (!link.finalUrl.empty()) {
                b += ", \"finalUrl\": ";
                JsonString(b, link.finalUrl);
            }
            if (!link.detail.empty()) {
                b += ", \"detail\": ";
                JsonString(b, link.detail);
            }
            // cached is always written; finalUrl and detail only when they are nonempty.
            b += link.cached ? ", \"cached\": true" : ", \"cached\": false";
            b += ", \"places\": [";
            for (std::size_t p = 0; p < link.places.size(); ++p) {
                b += p ? ", {\"page\": " : "{\"page\": ";
                JsonString(b, link.places[p].page);
                b += ", \"line\": " + std::to_string(link.places[p].line) +
                     ", \"column\": " + std::to_string(link.places[p].column) + "}";
            }
            b += "]}";
            Flush(b, out);
        }
        b += r.external.empty() ? "]" : "\n  ]";
    }
    b += "\n}\n";
    // force writes whatever is left, even when it is under the threshold.
    Flush(b, out, true);
}

void Flush(std::string& buffer, std::FILE* out, bool force) {
    // 1u << 16 is 65536 bytes; below that, an unforced call writes nothing and the buffer keeps
    // growing. Writing and clearing together mean no byte is written twice.
    if (!force && buffer.size() < (1u << 16)) return;
    std::fwrite(buffer.data(), 1, buffer.size(), out);
    buffer.clear();
}

std::string SiteJson(std::string_view name, std::string_view directory, std::string_view homePage,
                     std::string_view server) {
    std::string out = "{\"name\": ";
    JsonString(out, name);
    out += ", \"directory\": ";
    JsonString(out, directory);
    out += ", \"homePage\": ";
    JsonString(out, homePage);
    out += ", \"server\": ";
    JsonString(out, server);
    out += '}';
    return out;
}

// Returns the fields without braces; WriteJson wraps them and adds fileErrors.
std::string SummaryJsonFields(const SiteSummaryCounts& s) {
    return "\"files\": " + std::to_string(s.files) + ", \"folders\": " + std::to_string(s.folders) +
           ", \"htmlFiles\": " + std::to_string(s.htmlFiles) +
           ", \"imageFiles\": " + std::to_string(s.imageFiles) +
           ", \"otherFiles\": " + std::to_string(s.otherFiles) +
           ", \"internalLinks\": " + std::to_string(s.internalLinks) +
           ", \"externalLinks\": " + std::to_string(s.externalLinks) +
           ", \"brokenLinks\": " + std::to_string(s.brokenLinks) +
           ", \"orphans\": " + std::to_string(s.orphans);
}

// An empty vector gives "[]".
std::string JsonStrings(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        JsonString(out, items[i]);
    }
    return out + "]";
}

std::string LineDiff(const std::string& before, const std::string& after,
                     const std::string& oldContent, const std::string& newContent) {
    // getline splits on '\n' and drops it. A last line without a newline is kept, and a trailing
    // newline adds no empty line.
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    std::string out = "--- a/" + before + "\n+++ b/" + after + "\n";
    std::vector<std::string> a = lines(oldContent), b = lines(newContent);
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] == b[i]) continue;
        out += "@@ -" + std::to_string(i + 1) + ",1 +" + std::to_string(i + 1) + ",1 @@\n-" + a[i] +
               "\n+" + b[i] + "\n";
    }
    return out;
}

}  // namespace tw::cli
