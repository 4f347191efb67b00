// SPDX-License-Identifier: Apache-2.0
// The patterns of a site's settings file: globs, exact paths and regular expressions, for
// links (matched against the URL as written and its path from the site's root) and for
// files that are never orphans.

#include <gtest/gtest.h>

#include "engine/model/IgnoreRules.h"

namespace tw {
namespace {

TEST(IgnoreRulesTest, GlobsMatchAsShellsAndGitDo) {
    struct Case {
        const char* pattern;
        const char* text;
        bool slashes, matches;
    } cases[] = {
        {"*.bak", "a.bak", false, true},
        {"*.bak", "d/a.bak", false, false},  // '*' stops at '/'
        {"*.bak", "d/a.bak", true, true},    // ...unless told to cross it
        {"_sources/**", "_sources/a/b.txt", false, true},
        {"_sources/**", "_sourcesx/a", false, false},
        {"**/x.png", "x.png", false, true},  // "**/" is no folder too
        {"**/x.png", "a/b/x.png", false, true},
        {"/calendar*", "/calendar/2024.html", true, true},
        {"/calendar*", "/cal.html", true, false},
        {"a?c", "abc", false, true},
        {"a?c", "a/c", false, false},
        {"[a-c]x", "bx", false, true},
        {"[!a-c]x", "bx", false, false},
        {"mailto:*", "mailto:me@example.org", true, true},
        {"", "", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlobMatches(c.pattern, c.text, c.slashes), c.matches)
            << c.pattern << " ~ " << c.text;
}

TEST(IgnoreRulesTest, LinksAndFilesMatchTheirRules) {
    std::string problem;
    IgnoreRules rules;
    for (const char* text : {"/calendar*", "re:^https://example\\.org/", "/exact.html"})
        rules.links.push_back(*MakeIgnoreRule(text, "", problem));
    for (const char* text : {"*.bak", "/drafts/**"})
        rules.orphans.push_back(*MakeIgnoreRule(text, "why", problem));
    EXPECT_TRUE(rules.MatchLink("calendar.html", "/calendar.html"));
    EXPECT_TRUE(rules.MatchLink("https://example.org/x", "https://example.org/x"));
    EXPECT_FALSE(rules.MatchLink("https://example.org.evil/x", ""));
    EXPECT_TRUE(rules.MatchLink("../exact.html", "/exact.html"));
    EXPECT_FALSE(rules.MatchLink("exact.htm", "/exact.htm"));
    EXPECT_EQ(rules.MatchFile("a/b/c.bak")->reason, "why");  // a name at any depth
    EXPECT_TRUE(rules.MatchFile("drafts/x.html"));
    EXPECT_FALSE(rules.MatchFile("other/drafts/x.html"));  // rooted at the site
    EXPECT_FALSE(MakeIgnoreRule("re:(", "", problem));
    EXPECT_NE(problem.find("bad regular expression"), std::string::npos);
}

}  // namespace
}  // namespace tw
