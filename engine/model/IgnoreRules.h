// SPDX-License-Identifier: Apache-2.0
#pragma once
// Links and files a site's own settings file tells the checks to pass over: exact paths,
// globs and regular expressions, each with the reason it was written down for.

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct IgnoreRule {
    enum class Kind { Exact, Glob, Regex };
    Kind kind = Kind::Exact;
    std::string pattern;  // as written, without the "re:" of a regular expression
    std::string reason;
    std::regex regex;  // a regular expression's compiled form
};

// A pattern as the settings file writes it: "re:..." a regular expression (ECMAScript),
// anything with '*', '?' or '[' a glob, the rest an exact path; nothing, with the reason in
// `problem`, when the regular expression does not compile.
std::optional<IgnoreRule> MakeIgnoreRule(std::string text, std::string reason,
                                         std::string& problem);

// A glob match: '*' any run of characters but '/', "**" any run at all, '?' one character
// but '/', "[abc]" one of a set; `slashes` lets '*' cross '/' too.
bool GlobMatches(std::string_view pattern, std::string_view text, bool slashes = false);

struct IgnoreRules {
    std::vector<IgnoreRule> links, orphans;

    bool Empty() const { return links.empty() && orphans.empty(); }
    // A link: its URL as written or its path from the site's root ("/a/b.html") matches
    // ('*' crossing '/').
    const IgnoreRule* MatchLink(std::string_view url, std::string_view sitePath) const;
    // A file, by its path below the site's folder ("a/b.png"); a pattern without '/' matches
    // its name at any depth.
    const IgnoreRule* MatchFile(std::string_view relativePath) const;
};

}  // namespace tw
