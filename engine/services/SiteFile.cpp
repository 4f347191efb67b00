// SPDX-License-Identifier: Apache-2.0
#include "engine/services/SiteFile.h"

#include <toml++/toml.h>

#include "core/platform/FileUtils.h"
#include "core/strings/PathText.h"
#include "engine/maintenance/ExternalLinks.h"

namespace tw {
namespace {

// Reports one fault of the file at the line where it stands.
class Reader {
  public:
    // The path is kept so that every message can start with the file it concerns.
    explicit Reader(std::string path) : path_(std::move(path)) {}

    // Builds "path:line: problem" from the line where the offending node begins, keeps only that
    // latest message and returns false, so callers can stop with a single `return Fail(...)`.
    bool Fail(const toml::source_region& where, const std::string& problem) {
        problem_ = path_ + ":" + std::to_string(where.begin.line) + ": " + problem;
        return false;
    }
    const std::string& Problem() const { return problem_; }

    // The message names the key, not the node type: `home = 3` on the second line gives
    // ".../tidewright.toml:2: home must be a string".
    bool String(const toml::node& node, std::string_view key, std::string& out) {
        const auto* text = node.as_string();
        if (!text) return Fail(node.source(), std::string(key) + " must be a string");
        out = text->get();
        return true;
    }

    // Items are appended as they are read. A non-string item fails at its own line under the
    // list's key, and the items before it stay in `out`.
    bool Strings(const toml::node& node, std::string_view key, std::vector<std::string>& out) {
        const auto* list = node.as_array();
        if (!list) return Fail(node.source(), std::string(key) + " must be a list of strings");
        for (const toml::node& item : *list) {
            std::string text;
            if (!String(item, key, text)) return false;
            out.push_back(std::move(text));
        }
        return true;
    }

    // A list of patterns: each a string, or { pattern = "...", reason = "..." }.
    bool Rules(const toml::node& node, std::string_view key, std::vector<IgnoreRule>& out) {
        const auto* list = node.as_array();
        if (!list) return Fail(node.source(), std::string(key) + " must be a list of patterns");
        for (const toml::node& item : *list) {
            std::string pattern, reason;
            // Table form: only the keys pattern and reason are allowed. Any other key fails at
            // that value's line and names the two allowed keys.
            if (const auto* table = item.as_table()) {
                for (auto&& [name, value] : *table) {
                    if (name.str() == "pattern") {
                        if (!String(value, "pattern", pattern)) return false;
                    } else if (name.str() == "reason") {
                        if (!String(value, "reason", reason)) return false;
                    } else {
                        return Fail(value.source(), "unknown key \"" + std::string(name.str()) +
                                                        "\" (a pattern has pattern and reason)");
                    }
                }
                // A table given only a reason, or one with pattern = "", is rejected here at the
                // table's line. An empty plain string goes on to MakeIgnoreRule instead.
                if (pattern.empty()) return Fail(item.source(), "a pattern without pattern");
            } else if (!String(item, key, pattern)) {
                return false;
            }
            // MakeIgnoreRule judges the pattern itself and puts its reason in `problem`; Fail adds
            // the file and the item's line to it.
            std::string problem;
            std::optional<IgnoreRule> rule = MakeIgnoreRule(pattern, reason, problem);
            if (!rule) return Fail(item.source(), problem);
            out.push_back(std::move(*rule));
        }
        return true;
    }

  private:
    std::string path_, problem_;
};

}  // namespace

// `out` is reset first, so an absent file leaves nothing from an earlier read. On failure `out`
// may hold the keys read before the bad one.
bool ReadSiteFile(const std::string& directory, SiteFile& out, std::string& problem) {
    out = SiteFile();
    const std::string path = JoinPath(StripTrailingSep(directory), kSiteFileName);
    // A missing file is not an error: `present` stays false and every optional stays empty.
    if (!PathExists(path)) return true;
    out.present = true;
    toml::table document;
    // toml++ reports syntax errors by throwing parse_error. They are formatted like Reader's
    // messages, with the error's first line.
    try {
        document = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        problem = path + ":" + std::to_string(e.source().begin.line) + ": " +
                  std::string(e.description());
        return false;
    }
    Reader reader(path);
    // Keys are handled in the document's order, and the first failing key ends the read.
    for (auto&& [key, value] : document) {
        const std::string_view name = key.str();
        bool ok = true;
        std::string text;
        if (name == "home" || name == "server") {
            ok = reader.String(value, name, text);
            (name == "home" ? out.home : out.server) = text;
        } else if (name == "defaults") {
            // The optional is emplaced before reading, so `defaults = []` yields a present empty
            // list, which is distinct from the key being absent (nullopt).
            out.defaults.emplace();
            ok = reader.Strings(value, name, *out.defaults);
        } else if (name == "exclude") {
            // `exclude` is a plain vector, so an absent key and an empty list look the same.
            ok = reader.Strings(value, name, out.exclude);
        } else if (name == "orphans") {
            ok = reader.String(value, name, text);
            // Only the two words are accepted. "unlinked" sets totalOrphans to true and
            // "unreached" sets it to false; if the key is absent, it stays nullopt.
            if (ok && text != "unreached" && text != "unlinked")
                ok = reader.Fail(value.source(), "orphans must be \"unreached\" or \"unlinked\"");
            out.totalOrphans = text == "unlinked";
        } else if (name == "external") {
            // Only a TOML boolean is accepted; the string "true" fails.
            if (const auto* flag = value.as_boolean())
                out.external = flag->get();
            else
                ok = reader.Fail(value.source(), "external must be true or false");
        } else if (name == "accept") {
            std::string why;
            ok = reader.String(value, name, text);
            // ParseAcceptList fills out.accept (ranges such as 200..299) and explains a failure in
            // `why`, which is then prefixed with "accept: ".
            if (ok && !ParseAcceptList(text, out.accept, why))
                ok = reader.Fail(value.source(), "accept: " + why);
        } else if (name == "ignore") {
            // Accepts either an [ignore] section or an inline table, since both parse as tables.
            const auto* table = value.as_table();
            if (!table) {
                ok = reader.Fail(value.source(), "ignore must be a table ([ignore])");
            } else {
                for (auto&& [kind, list] : *table) {
                    if (kind.str() == "links")
                        ok = reader.Rules(list, "ignore.links", out.ignore.links);
                    else if (kind.str() == "orphans")
                        ok = reader.Rules(list, "ignore.orphans", out.ignore.orphans);
                    else
                        ok = reader.Fail(kind.source(), "unknown key \"ignore." +
                                                            std::string(kind.str()) +
                                                            "\" (known: links, orphans)");
                    // The break is needed because each iteration overwrites `ok`: without it, a
                    // later good key would set `ok` back to true and lose the failure.
                    if (!ok) break;
                }
            }
        } else {
            // The error uses the key's own line, and the message lists every known key.
            ok = reader.Fail(key.source(), "unknown key \"" + std::string(name) +
                                               "\" (known: home, server, defaults, exclude, "
                                               "orphans, external, accept, ignore)");
        }
        if (!ok) {
            problem = reader.Problem();
            return false;
        }
    }
    return true;
}

std::string SiteFileText(const std::string& home, const std::string& server,
                         const std::vector<std::string>& defaults) {
    // Escapes only '"' and '\\': a"b becomes "a\"b". Every other character is copied as it is.
    const auto quoted = [](const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    };
    std::string list;
    // Joins the quoted names with ", ": {"index.html", "index.htm"} gives "index.html",
    // "index.htm". An empty vector writes defaults = [].
    for (const std::string& name : defaults) list += (list.empty() ? "" : ", ") + quoted(name);
    // server is written only when it is non-empty; otherwise a commented example stands in its
    // place. Every uncommented key here is one that ReadSiteFile accepts.
    std::string text =
        "# Tidewright's settings for this site. Options given on the command line override them.\n"
        "\n"
        "# The home page, from which orphans are counted.\n"
        "home = " +
        quoted(home) +
        "\n"
        "\n"
        "# The address the site is published under: absolute links to it are links into the\n"
        "# site.\n" +
        (server.empty() ? "# server = \"example.org/~me\"\n"
                        : "server = " + quoted(server) + "\n") +
        "\n"
        "# The names the server serves for a folder's URL, in order.\n"
        "defaults = [" +
        list +
        "]\n"
        "\n"
        "# Folders left out of tracking (the site is then checked in sections).\n"
        "# exclude = [\"drafts\"]\n"
        "\n"
        "# An orphan is a file the home page does not reach (\"unreached\") or one no file links\n"
        "# to (\"unlinked\").\n"
        "orphans = \"unreached\"\n"
        "\n"
        "# Check links to other servers over the network too (tidewright check --external), and\n"
        "# the status codes that count as good.\n"
        "# external = true\n"
        "# accept = \"200..299\"\n"
        "\n"
        "[ignore]\n"
        "# Links not to report: exact paths, globs (* ? ** [abc]) and, after re:, regular\n"
        "# expressions; matched against the URL as written and its path from the site's root.\n"
        "# A pattern may carry its reason: { pattern = \"/calendar*\", reason = \"made by the "
        "server\" }\n"
        "links = []\n"
        "# Files never to count as orphans, by their path below the site's folder (a pattern\n"
        "# without / matches a name at any depth).\n"
        "orphans = []\n";
    return text;
}

}  // namespace tw
