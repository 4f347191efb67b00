// SPDX-License-Identifier: Apache-2.0
#include "engine/model/IgnoreRules.h"

namespace tw {
namespace {

// Turns the user's ignore patterns into rules and matches links and site files against them.
// MakeIgnoreRule makes a pattern a regular expression when it begins with "re:", a glob when it
// holds '*', '?' or '[', and an exact text otherwise. GlobMatchesAt walks the pattern and the text
// together and, at each run of stars, tries every split point recursively. `slashes` decides
// whether '*' and '?' may cross a '/'. MatchLink tries each link rule on the URL and then on the
// site path. MatchFile applies orphan rules that contain no '/' to the file name alone, and the
// others to the whole relative path.
bool Matches(const IgnoreRule& rule, std::string_view text, bool slashes) {
    switch (rule.kind) {
        case IgnoreRule::Kind::Exact:
            return text == rule.pattern;
        case IgnoreRule::Kind::Glob:
            return GlobMatches(rule.pattern, text, slashes);
        case IgnoreRule::Kind::Regex:
            // A regex may match anywhere in the text, not only the whole of it.
            return std::regex_search(text.begin(), text.end(), rule.regex);
    }
    return false;
}

// "[abc]", "[a-z]", "[!abc]" at `p` (just past '['): whether `c` is in it; `p` moves past ']'.
bool InSet(std::string_view pattern, std::size_t& p, char c) {
    const bool negated = p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^');
    if (negated) ++p;
    bool found = false;
    // A ']' right after '[' or the negation is a member, so "[]a]" holds ']' and 'a'.
    for (bool first = true; p < pattern.size() && (first || pattern[p] != ']'); first = false) {
        const char low = pattern[p];
        char high = low;
        // A '-' just before the closing ']' is a plain member, so "[a-]" holds 'a' and '-'.
        if (p + 2 < pattern.size() && pattern[p + 1] == '-' && pattern[p + 2] != ']') {
            high = pattern[p + 2];
            p += 2;
        }
        found = found || (c >= low && c <= high);
        ++p;
    }
    // An unclosed set ends at the end of the pattern.
    if (p < pattern.size()) ++p;  // the ']'
    return found != negated;
}

bool GlobMatchesAt(std::string_view pattern, std::size_t p, std::string_view text, std::size_t t,
                   bool slashes) {
    while (p < pattern.size()) {
        const char c = pattern[p];
        if (c == '*') {
            std::size_t after = p;
            while (after < pattern.size() && pattern[after] == '*') ++after;
            // A single '*' stops at '/' unless slashes is set, while two or more stars always
            // cross folders.
            const bool any = slashes || after - p > 1;
            // "**/" stands for no folder at all too.
            if (after - p > 1 && after < pattern.size() && pattern[after] == '/' &&
                GlobMatchesAt(pattern, after + 1, text, t, slashes))
                return true;
            for (std::size_t k = t;; ++k) {
                if (GlobMatchesAt(pattern, after, text, k, slashes)) return true;
                // The star may take the text up to its end, but not past a '/' unless it may cross
                // them.
                if (k == text.size() || (text[k] == '/' && !any)) return false;
            }
        }
        if (t == text.size()) return false;
        if (c == '?') {
            if (text[t] == '/' && !slashes) return false;
            ++p;
        } else if (c == '[') {
            ++p;
            if (!InSet(pattern, p, text[t])) return false;
        } else {
            if (c != text[t]) return false;
            ++p;
        }
        ++t;
    }
    // The pattern is used up, so it matches only if the text is used up too.
    return t == text.size();
}

}  // namespace

bool GlobMatches(std::string_view pattern, std::string_view text, bool slashes) {
    return GlobMatchesAt(pattern, 0, text, 0, slashes);
}

std::optional<IgnoreRule> MakeIgnoreRule(std::string text, std::string reason,
                                         std::string& problem) {
    IgnoreRule rule;
    rule.reason = std::move(reason);
    if (text.starts_with("re:")) {
        rule.kind = IgnoreRule::Kind::Regex;
        rule.pattern = text.substr(3);
        try {
            rule.regex = std::regex(rule.pattern, std::regex::ECMAScript | std::regex::optimize);
        } catch (const std::regex_error& e) {
            problem = "bad regular expression \"" + rule.pattern + "\": " + e.what();
            return std::nullopt;
        }
        return rule;
    }
    if (text.empty()) {
        problem = "an empty pattern";
        return std::nullopt;
    }
    // "index.html" becomes Exact, while "*.bak" and "draft[0-9]" become Glob.
    rule.kind = text.find_first_of("*?[") == std::string::npos ? IgnoreRule::Kind::Exact
                                                               : IgnoreRule::Kind::Glob;
    rule.pattern = std::move(text);
    return rule;
}

const IgnoreRule* IgnoreRules::MatchLink(std::string_view url, std::string_view sitePath) const {
    for (const IgnoreRule& rule : links)
        if (Matches(rule, url, true) || (!sitePath.empty() && Matches(rule, sitePath, true)))
            return &rule;
    return nullptr;
}

const IgnoreRule* IgnoreRules::MatchFile(std::string_view relativePath) const {
    const std::size_t slash = relativePath.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? relativePath : relativePath.substr(slash + 1);
    for (const IgnoreRule& rule : orphans) {
        // "*.bak" has no '/' and so matches "old/x.bak" by its name; a regex is always tried on
        // the whole relative path.
        const bool anyDepth =
            rule.kind != IgnoreRule::Kind::Regex && rule.pattern.find('/') == std::string::npos;
        std::string_view pattern = rule.pattern;
        // "/drafts/**" and "drafts/**" both start at the site's folder.
        if (!anyDepth && pattern.starts_with('/') && rule.kind != IgnoreRule::Kind::Regex) {
            IgnoreRule rooted = rule;
            rooted.pattern.erase(0, 1);
            if (Matches(rooted, relativePath, false)) return &rule;
            continue;
        }
        if (Matches(rule, anyDepth ? name : relativePath, false)) return &rule;
    }
    return nullptr;
}

}  // namespace tw
