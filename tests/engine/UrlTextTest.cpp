// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/html/UrlText.h"

namespace tw {
namespace {

// Tests the URL text functions without a site: percent decoding and encoding, splitting a URL into
// host and path, path normalisation, making URLs absolute, deciding local or external, and turning
// URLs into file paths and back. The local-or-external and path tests build a UrlContext, whose
// server, siteDirectory, baseDirectory and pageFolder fields are all these functions read from the
// page. One test checks ResolveToFilePath against NormalizeUrlPath on 20000 random joined paths,
// so the two must stay in step.
TEST(UrlText, DecodeAndEncode) {
    struct Case {
        const char* in;
        const char* out;
    } decode[] = {
        {"a%2520b", "a%20b"},
        {"my%20page.htm", "my page.htm"},
        {"%41%42", "AB"},
        {"100%", "100%"},
        {"%zz%4", "%zz%4"},
        {"a\r\nb", "ab"},
        {"%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
        {"%2%41", "*"},
    };
    // "a%2520b" gives "a%20b": a decoded '%' does not start a new escape. "%2%41" gives '*'
    // because a hex digit may itself be escaped: %41 is 'A', so the escape reads as %2A. A '%'
    // without two hex digits stays as written, and CR and LF are dropped.
    for (const Case& c : decode) EXPECT_EQ(DecodeUrl(c.in), c.out) << c.in;
    EXPECT_EQ(EncodeUrl("http://h/a b", false), "http://h/a%20b");
    // With true, '/' is escaped as well; the colon after the scheme is not.
    EXPECT_EQ(EncodeUrl("http://h/a b", true), "http:%2F%2Fh%2Fa%20b");
    EXPECT_EQ(EncodeUrl("MAILTO:x y", false), "MAILTO:x%20y");
    // Quote, backtick, tilde, '#' and '%' are all escaped.
    EXPECT_EQ(EncodeUrl("a\"b`c~d#e%f", false), "a%22b%60c%7Ed%23e%25f");
    EXPECT_EQ(EncodeUrl("caf\xC3\xA9.htm", false), "caf\xC3\xA9.htm");  // UTF-8 bytes stay
    // EncodesTo accepts EncodeUrl's exact output and nothing longer. The raw text passes only
    // where encoding leaves it unchanged.
    for (const char* text : {"http://h/a b", "MAILTO:x y", "a\"b`c~d#e%f", "plain/path.htm",
                             "http:", "", "caf\xC3\xA9 x.htm", "a\r\nb c"}) {
        std::string encoded = EncodeUrl(text, false);
        EXPECT_TRUE(EncodesTo(text, encoded)) << text;
        EXPECT_FALSE(EncodesTo(text, encoded + "x")) << text;
        EXPECT_EQ(EncodesTo(text, text), encoded == text) << text;
    }
}

// HostOf lower-cases the host and is empty without a scheme. PathPartOf keeps what follows the
// host, or the colon for a scheme such as mailto. StripFragmentOrQuery cuts at whichever of '?' or
// '#' comes first.
TEST(UrlText, Parts) {
    EXPECT_EQ(HostOf("HTTP://Srv1/a"), "srv1");
    EXPECT_EQ(HostOf("a/b"), "");
    EXPECT_EQ(PathPartOf("HTTP://Srv1/a"), "/a");
    EXPECT_EQ(PathPartOf("http://srv1"), "");
    EXPECT_EQ(PathPartOf("mailto:me@x"), "me@x");
    EXPECT_EQ(PathPartOf("sub/a.htm"), "sub/a.htm");
    EXPECT_EQ(StripFragmentOrQuery("a.htm?x=1#top"), "a.htm");
    EXPECT_EQ(StripFragmentOrQuery("a.htm#top?x"), "a.htm");
    EXPECT_EQ(StripFragmentOrQuery("#top"), "");
    // NormalizeServer drops the scheme and a trailing '/' or '\'.
    EXPECT_EQ(NormalizeServer("http://srv1/~me/"), "srv1/~me");
    EXPECT_EQ(NormalizeServer("srv1\\"), "srv1");
    EXPECT_TRUE(HasScheme("ftp://x"));
    EXPECT_TRUE(HasUrlScheme("javascript:void(0)"));
    EXPECT_TRUE(HasUrlScheme("data:image/png;base64,AAA"));
    // A colon after a '/' or at the start does not make a scheme.
    EXPECT_FALSE(HasUrlScheme("a/b:c"));
    EXPECT_FALSE(HasUrlScheme(":x"));
}

// Only whole "." and ".." segments count: "x./y" and "ab../c" stay. A ".." with nothing left to
// remove is kept, even after a root, as in "/s/d/../../../e" becoming "/../e".
TEST(UrlText, NormalizeUrlPath) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a/b/../c", "a/c"}, {"../x/../y", "../y"}, {"a/b/..", "a"},
        {"b/..", ""},        {"./a/./b", "a/b"},    {"../../a", "../../a"},
        {"/../a", "/../a"},  {"a/../..", ".."},     {"/a/..", "/"},
        {"x./y", "x./y"},    {"ab../c", "ab../c"},  {"/s/d/../../../e", "/../e"},
        {"./../x", "../x"},  {"a/./../b", "b"},     {"/s/./../legal", "/legal"},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalizeUrlPath(c.in, '/'), c.out) << c.in;
}

TEST(UrlText, MakeAbsolute) {
    EXPECT_EQ(MakeAbsoluteUrl("b.htm", "http://h/d/"), "http://h/d/b.htm");
    EXPECT_EQ(MakeAbsoluteUrl("../b.htm", "http://h/d/e/"), "http://h/d/b.htm");
    EXPECT_EQ(MakeAbsoluteUrl("/b.htm", "http://h/d/"), "http://h/b.htm");
    EXPECT_EQ(MakeAbsoluteUrl("//other/x", "http://h/"), "http://other/x");
    EXPECT_EQ(MakeAbsoluteUrl("https://x/./y", "http://h/"), "https://x/y");
    EXPECT_EQ(MakeAbsoluteUrl("MAILTO:me", "http://h/"), "MAILTO:me");
    EXPECT_EQ(MakeAbsoluteUrl("x.htm", "srv"), "http:/x.htm");
}

// With server "srv1/~me", a URL is local only under /~me on srv1. Host and path compare without
// case, so "/b.htm" and the same host outside ~me are external.
TEST(UrlText, LocalOrExternalBySiteServer) {
    UrlContext page;
    page.server = "srv1/~me";
    page.siteDirectory = "/site/";
    page.baseDirectory = "/site/sub/";
    page.pageFolder = "/site/sub/";
    struct Case {
        const char* url;
        bool local;
    } cases[] = {
        {"http://srv1/~me/a.htm", true},
        {"http://srv1/b.htm", false},
        {"/~me/a.htm", true},
        {"/b.htm", false},
        {"a.htm", true},
        {"mailto:x@y", false},
        {"javascript:void(0)", false},
        {"data:image/gif;base64,R0", false},
        {"file:///etc/passwd", false},
        {"//cdn.example/x.js", false},
        {"HTTP://SRV1/~ME/x", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLocalUrl(page, c.url), c.local) << c.url;
    UrlContext based = page;
    based.baseDirectory = "http://elsewhere/d/";
    // A base that names another server makes even a plain relative URL external.
    EXPECT_FALSE(IsLocalUrl(based, "a.htm"));
    UrlContext noServer;
    // With no server, no absolute http URL is local, but a root-relative one still is.
    EXPECT_FALSE(IsLocalUrl(noServer, "http://srv1/a.htm"));
    EXPECT_TRUE(IsLocalUrl(noServer, "/a.htm"));
}

TEST(UrlText, LocalPathsAndResolution) {
    UrlContext page;
    page.server = "srv1";
    page.siteDirectory = "/site/";
    page.baseDirectory = "/site/sub/";
    page.pageFolder = "/site/sub/";
    // LocalUrlPath drops the scheme and host, and also the server's own path prefix such as
    // "/~me".
    EXPECT_EQ(LocalUrlPath(page, "http://srv1/d/a.htm"), "/d/a.htm");
    EXPECT_EQ(LocalUrlPath(page, "x/y.htm"), "x/y.htm");
    UrlContext me = page;
    me.server = "srv1/~me";
    EXPECT_EQ(LocalUrlPath(me, "/~me/a.htm"), "/a.htm");

    // A relative URL joins the base folder and a leading '/' joins the site folder. Surplus ".."
    // climbs above the root ("/../x") instead of stopping there, and an empty URL gives the folder
    // itself.
    EXPECT_EQ(ResolveToFilePath("a.htm", "/site/sub/", "/site/"), "/site/sub/a.htm");
    EXPECT_EQ(ResolveToFilePath("/img/a.gif", "/site/sub/", "/site/"), "/site/img/a.gif");
    EXPECT_EQ(ResolveToFilePath("../b/./c.htm", "/site/sub/", "/site/"), "/site/b/c.htm");
    EXPECT_EQ(ResolveToFilePath("../../../x", "/site/sub/", "/site/"), "/../x");
    EXPECT_EQ(ResolveToFilePath("", "/site/sub/", "/site/"), "/site/sub/");

    EXPECT_EQ(SiteRelativeDir(page), "/sub/");
    // The URL is decoded and its ".." resolved from "/sub/", so "../img/A%20b.gif" becomes "/img/A
    // b.gif".
    EXPECT_EQ(SiteRelativeUrlPath(page, "../img/A%20b.gif"), "/img/A b.gif");
    EXPECT_EQ(SiteRelativeUrlPath(page, "/x.htm"), "/x.htm");
    EXPECT_EQ(SiteRelativePathOf("/site/sub/a.htm", "/site/"), "/sub/a.htm");
    // The site folder written without its slash still maps to "/".
    EXPECT_EQ(SiteRelativePathOf("/site", "/site/"), "/");
}

// A relative path joined to its folder resolves as the whole joined path normalises, whatever
// mix of "..", ".", empty and odd segments either holds (a short cut serves the plain cases).
TEST(UrlText, ResolutionAgreesWithNormalisingTheJoinedPath) {
    const std::string_view baseParts[] = {"a", "b.", "..b", "", "c", ".."};
    const std::string_view relParts[] = {"x", ".", "..", "", "y.", "..z"};
    // The fixed seed makes every failing case come back on each run.
    std::mt19937 random(11);
    auto pick = [&](auto& parts) { return parts[random() % std::size(parts)]; };
    for (int n = 0; n < 20000; ++n) {
        std::string base = "/";
        for (int k = static_cast<int>(random() % 5); k > 0; --k)
            base.append(pick(baseParts)) += '/';
        // Half the bases lose their trailing slash, so both forms of folder are tested.
        if (random() % 2 && base.size() > 1) base.pop_back();
        std::string relative;
        for (int k = static_cast<int>(random() % 4); k > 0; --k) relative += "../";
        for (int k = static_cast<int>(random() % 3); k > 0; --k) {
            relative.append(pick(relParts));
            // The last segment sometimes gets no slash, so URLs ending in a file and in a folder
            // both occur.
            if (k > 1 || random() % 2) relative += '/';
        }
        if (relative.empty() || relative.front() == '/') continue;  // from the site, not the folder
        // A slash is added only when the base lacks one, so the join never holds "//".
        std::string expected =
            NormalizeUrlPath(base + (base.back() == '/' ? "" : "/") + relative, '/');
        if (expected.find("../") == std::string::npos)
            for (std::size_t i; (i = expected.find("/./")) != std::string::npos;)
                expected.erase(i + 1, 2);
        ASSERT_EQ(ResolveToFilePath(relative, base, "/"), expected) << base << " + " << relative;
    }
}

// RelativeUrl works from baseDirectory and reads '\' as '/', so "\img\a.gif" gives the same URL as
// "/img/a.gif".
TEST(UrlText, RelativeUrlFromPageToTarget) {
    UrlContext page;
    page.siteDirectory = "/site/";
    page.baseDirectory = "/site/sub/";
    EXPECT_EQ(RelativeUrl(page, "/img/a.gif"), "../img/a.gif");
    EXPECT_EQ(RelativeUrl(page, "\\img\\a.gif"), "../img/a.gif");
    EXPECT_EQ(RelativeUrl(page, "/sub/b.htm"), "b.htm");
    EXPECT_EQ(RelativeUrl(page, "/sub/deeper/c.htm"), "deeper/c.htm");
    page.baseDirectory = "/site/";
    EXPECT_EQ(RelativeUrl(page, "/a.htm"), "a.htm");
    EXPECT_EQ(ServerUrl("/a.htm", "srv1"), "http://srv1/a.htm");
    EXPECT_EQ(ServerUrl("/a.htm", "https://srv1"), "https://srv1/a.htm");
}

}  // namespace
}  // namespace tw
