// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>

#include "bench/SiteGenerator.h"
#include "core/platform/FileUtils.h"
#include "core/platform/Shell.h"
#include "core/strings/CaseFold.h"
#include "tests/support/Browser.h"
#include "tests/support/Json.h"
#include "tests/support/TestHome.h"

namespace tw {
namespace {

using test::TestHome;

class CheckCommandTest : public TestHome {
  protected:
    struct Run {
        int status = -1;
        std::string out;
    };
    Run Check(std::vector<std::string> args) {
        args.insert(args.begin(), {TW_CLI, "check"});
        Run r;
        r.out = RunCapture(args, &r.status).value_or("<did not run>");
        return r;
    }
    static std::string Replace(std::string text, const std::string& from, const std::string& to) {
        for (std::size_t i = 0; (i = text.find(from, i)) != std::string::npos; i += to.size())
            text.replace(i, from.size(), to);
        return text;
    }
    // Runs a shell script with the program as $0 and `args` as $1, $2, ...: for what a plain
    // run cannot do (standard error, signals, another user, a full device).
    Run Sh(const std::string& script, std::vector<std::string> args = {}) {
        args.insert(args.begin(), {"/bin/sh", "-c", script, TW_CLI});
        Run r;
        r.out = RunCapture(args, &r.status).value_or("<did not run>");
        return r;
    }
    // The demo site copied into the test's folder, so the test cannot change the original.
    std::string DemoSite() {
        std::string site = MakeFolder("demo-site");
        EXPECT_TRUE(CopyFolderTree(std::string(TW_SOURCE) + "/examples/demo-site", site, true));
        return site;
    }
};

TEST_F(CheckCommandTest, JsonOfTheDemoSiteIsTheContract) {
    std::string site = DemoSite();
    Run r = Check({site, "--format", "json"});
    EXPECT_EQ(r.status, 1);
    std::string golden = ReadFile(std::string(TW_FIXTURES) + "/demo-site.json");
    EXPECT_EQ(Replace(r.out, site, "$SITE"), golden);
}

TEST_F(CheckCommandTest, TextListsEachProblemThenTheOverview) {
    std::string site = DemoSite();
    Run r = Check({site});
    EXPECT_EQ(r.status, 1);
    std::string out = Replace(r.out, site, "$SITE");
    EXPECT_EQ(out.substr(0, out.find("OVERVIEW:")),
              "$SITE/index.html:21:18: broken link \"calendar.html\"\n"
              "$SITE/news.html:6:14: case mismatch \"Images/Photo.jpg\" (file is \"photo.jpg\")\n"
              "$SITE/about/index.htm:5:72: broken fragment \"../products/list.html#prices\"\n"
              "$SITE/old/forgotten.html: orphan\n"
              "$SITE/products/item.html:4: HTML syntax error, no starting \"<\" near "
              "\"<body><p>Length > 4 metres\"\n\n");
    EXPECT_NE(out.find("     1 broken links         1 orphan files\n"), std::string::npos) << out;
}

// What CI systems read, run from the folder above the site as a CI job would: every finding
// once, with its rule, its place (line and column) and a path relative to that folder.
TEST_F(CheckCommandTest, CiFormatsCarryEveryFindingWithItsPlace) {
    DemoSite();
    const auto run = [&](const std::string& format) {
        return Sh("cd \"$1\" && exec \"$0\" check demo-site --format " + format, {Root()});
    };
    struct Expected {
        const char* rule;
        const char* level;
        const char* uri;
        int line, column;
    } expected[] = {
        {"broken-fragment", "warning", "demo-site/about/index.htm", 5, 72},
        {"broken-link", "error", "demo-site/index.html", 21, 18},
        {"case-mismatch", "warning", "demo-site/news.html", 6, 14},
        {"orphan", "note", "demo-site/old/forgotten.html", 0, 0},
        {"syntax-error", "warning", "demo-site/products/item.html", 4, 0},
    };

    Run sarif = run("sarif");
    EXPECT_EQ(sarif.status, 1);
    std::optional<test::Json> doc = test::ParseJson(sarif.out);
    ASSERT_TRUE(doc) << sarif.out;
    using K = test::Json::Kind;
    // The shape SARIF 2.1.0 requires of a run, its rules and its results.
    for (auto [path, kind] : std::vector<std::pair<const char*, K>>{
             {"$schema", K::String},
             {"version", K::String},
             {"runs/0/tool/driver/name", K::String},
             {"runs/0/tool/driver/rules", K::Array},
             {"runs/0/results", K::Array},
             {"runs/0/originalUriBaseIds/SRCROOT/uri", K::String}})
        ASSERT_TRUE(doc->At(path) && doc->At(path)->Is(kind)) << path;
    EXPECT_EQ(doc->At("version")->text, "2.1.0");
    const test::Json& rules = *doc->At("runs/0/tool/driver/rules");
    for (const test::Json& rule : rules.items) {
        ASSERT_TRUE(rule.At("id") && rule.At("shortDescription/text"));
        const std::string level = rule.At("defaultConfiguration/level")->text;
        EXPECT_TRUE(level == "error" || level == "warning" || level == "note") << level;
    }
    const test::Json& results = *doc->At("runs/0/results");
    ASSERT_EQ(results.items.size(), std::size(expected));
    for (std::size_t i = 0; i < results.items.size(); ++i) {
        const test::Json& result = results.items[i];
        const Expected& want = expected[i];
        const std::size_t index = static_cast<std::size_t>(result.At("ruleIndex")->number);
        ASSERT_LT(index, rules.items.size());
        EXPECT_EQ(rules.items[index].At("id")->text, result.At("ruleId")->text);
        EXPECT_EQ(result.At("ruleId")->text, want.rule);
        EXPECT_EQ(result.At("level")->text, want.level);
        EXPECT_TRUE(result.At("message/text")->Is(K::String));
        const test::Json* where = result.At("locations/0/physicalLocation");
        ASSERT_TRUE(where);
        EXPECT_EQ(where->At("artifactLocation/uri")->text, want.uri);
        EXPECT_EQ(where->At("artifactLocation/uriBaseId")->text, "SRCROOT");
        const test::Json* line = where->At("region/startLine");
        const test::Json* column = where->At("region/startColumn");
        EXPECT_EQ(line ? static_cast<int>(line->number) : 0, want.line) << want.uri;
        EXPECT_EQ(column ? static_cast<int>(column->number) : 0, want.column) << want.uri;
    }

    Run github = run("github");
    EXPECT_EQ(github.status, 1);
    EXPECT_EQ(github.out,
              "::warning file=demo-site/about/index.htm,line=5,col=72,title=Broken fragment::"
              "broken fragment \"../products/list.html#prices\"\n"
              "::error file=demo-site/index.html,line=21,col=18,title=Broken link::"
              "broken link \"calendar.html\"\n"
              "::warning file=demo-site/news.html,line=6,col=14,title=Case mismatch::"
              "case mismatch \"Images/Photo.jpg\" (file is \"photo.jpg\")\n"
              "::notice file=demo-site/old/forgotten.html,title=Orphan file::orphan\n"
              "::warning file=demo-site/products/item.html,line=4,title=HTML syntax error::"
              "HTML syntax error, no starting \"<\" near \"<body><p>Length > 4 metres\"\n");

    // JUnit: one test case per page, valid against the schema CI systems follow.
    Run junit =
        Sh("cd \"$1\" && \"$0\" check demo-site --format junit -o report.xml; echo $?", {Root()});
    EXPECT_EQ(junit.out, "1\n");
    const std::string xml = ReadFile(PathOf("report.xml"));
    EXPECT_NE(xml.find("<testsuites name=\"tidewright check\" tests=\"7\" failures=\"1\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<testcase classname=\"demo-site\" name=\"demo-site/index.html\""),
              std::string::npos);
    if (Sh("command -v xmllint >/dev/null").status != 0) GTEST_SKIP() << "no xmllint";
    Run valid = Sh("xmllint --noout --schema \"$1\" \"$2\" 2>&1",
                   {std::string(TW_FIXTURES) + "/junit.xsd", PathOf("report.xml")});
    EXPECT_EQ(valid.status, 0) << valid.out;
}

// Paths relative to the current folder unless --absolute; -o writes a file (or, with -, the
// standard output); no colour escapes reach a pipe.
TEST_F(CheckCommandTest, PathsFollowTheCurrentFolderAndOutputGoesWhereAsked) {
    DemoSite();
    Run inside = Sh("cd \"$1\"/demo-site/about && exec \"$0\" check ..", {Root()});
    // Below the current folder relative, elsewhere in full.
    EXPECT_NE(inside.out.find("\n" + PathOf("demo-site/news.html") + ":6:14: case mismatch"),
              std::string::npos)
        << inside.out;
    EXPECT_NE(inside.out.find("\nindex.htm:5:72: broken fragment"), std::string::npos);
    EXPECT_EQ(inside.out.find('\033'), std::string::npos);
    Run absolute = Sh("cd \"$1\" && exec \"$0\" check --site-dir demo-site --absolute", {Root()});
    EXPECT_EQ(absolute.out.rfind(PathOf("demo-site/index.html:21:18: broken link"), 0), 0u)
        << absolute.out;
    Run toStdout = Sh("cd \"$1\" && exec \"$0\" check demo-site -o -", {Root()});
    Run toFile = Sh("cd \"$1\" && exec \"$0\" check demo-site -o out.txt", {Root()});
    EXPECT_EQ(toFile.status, 1);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadFile(PathOf("out.txt")), toStdout.out);
    // On a terminal (script(1) gives one) the kinds are coloured; NO_COLOR takes colour away,
    // TERM=dumb every escape code, the progress line's included.
    if (Sh("command -v script >/dev/null").status == 0) {
        const auto onTerminal = [&](const std::string& env) {
            return Sh("cd \"$1\" && " + env +
                          " script -qec '\"'\"$0\"'\" check demo-site' /dev/null",
                      {Root()})
                .out;
        };
        EXPECT_NE(onTerminal("TERM=xterm").find("\033[1;31mbroken link\033[0m"), std::string::npos);
        EXPECT_EQ(onTerminal("NO_COLOR=1 TERM=xterm").find("\033[1;31m"), std::string::npos);
        EXPECT_EQ(onTerminal("TERM=dumb").find('\033'), std::string::npos);
    }
    // Both ways of naming the folder at once is a mistake.
    EXPECT_EQ(Sh("cd \"$1\" && exec \"$0\" check demo-site --site-dir demo-site", {Root()}).status,
              2);
}

// White space around a URL is dropped by browsers: the link works, and the check warns.
TEST_F(CheckCommandTest, WhiteSpaceAroundAUrlIsAWarning) {
    WriteFile("spaced/index.html", "<a href=\" a.html \">a</a>\n<a href=\"a.html\">b</a>\n");
    WriteFile("spaced/a.html", "");
    Run r = Sh("cd \"$1\" && exec \"$0\" check spaced", {Root()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find("\n\n")),
              "spaced/index.html:1:11: white space around \"a.html\"");
    Run github = Sh("cd \"$1\" && exec \"$0\" check spaced --format github", {Root()});
    EXPECT_EQ(github.out,
              "::warning file=spaced/index.html,line=1,col=11,title=White space around a URL::"
              "white space around \"a.html\"\n");
}

// The modern report, in a browser: it loads without a script error, groups the broken
// links by the file they miss, sorts a table on a click (turned round on a second) and
// filters every list by the words typed; its links are relative to the page.
TEST_F(CheckCommandTest, TheModernReportSortsAndFiltersInABrowser) {
    const char* browser = test::FindChromium();
    std::string site = DemoSite();
    // One missing file written two ways: one group.
    WriteFile("demo-site/more.html",
              "<a href=\"/calendar.html\">c</a> <a href=\"news.html\">n</a>");
    WriteFile("demo-site/index.html",
              ReadFile(PathOf("demo-site/index.html")) + "<a href=\"more.html\">more</a>\n");
    Run report = Sh("cd \"$1\" && exec \"$0\" report demo-site --html out/links.html", {Root()});
    EXPECT_EQ(report.status, 0) << report.out;
    const std::string html = ReadFile(PathOf("out/links.html"));
    EXPECT_NE(html.find("<code>/calendar.html</code><span class=\"count\">2 links</span>"),
              std::string::npos);
    EXPECT_NE(html.find("<a href=\"../demo-site/news.html\">"), std::string::npos);
    EXPECT_EQ(html.find("http"), std::string::npos);  // nothing fetched from the network
    if (!browser) GTEST_SKIP() << "no chromium to open the report with";
    const std::string page = WriteFile(
        "out/tried.html",
        "<script>window.errors = []; window.onerror = function (m) { errors.push(m); };"
        "</script>\n" +
            html +
            "<script>function rows() { var out = [];"
            "  document.querySelectorAll('#weights tbody tr').forEach(function (r) {"
            "    out.push(r.cells[0].textContent.replace('../demo-site/', '')); });"
            "  return out.slice(0, 2).join(','); }"
            "function note(id, text) { var pre = document.createElement('pre'); pre.id = id;"
            "  pre.textContent = text; document.body.appendChild(pre); }"
            "var bytes = document.querySelector('#weights th.n');"
            "bytes.click(); note('up', rows()); bytes.click(); note('down', rows());"
            "var search = document.getElementById('search'); search.value = 'calendar';"
            "search.dispatchEvent(new Event('input'));"
            "note('shown', document.querySelectorAll('#broken details:not(.hidden)').length + '/' +"
            "  document.querySelectorAll('#weights tbody tr:not(.hidden)').length);"
            "note('errors', '[' + errors.join('|') + ']');</script>\n");
    const std::string dom = test::DumpDom(browser, page);
    EXPECT_NE(dom.find("<pre id=\"errors\">[]</pre>"), std::string::npos) << dom.substr(0, 400);
    // The lightest pages first, then the heaviest first.
    EXPECT_NE(dom.find("<pre id=\"up\">more.html,old/forgotten.html</pre>"), std::string::npos)
        << dom.substr(dom.size() > 1500 ? dom.size() - 1500 : 0);
    EXPECT_NE(dom.find("<pre id=\"down\">index.html,"), std::string::npos);
    // "calendar": the broken link's group, and no page (no page's name holds it).
    EXPECT_NE(dom.find("<pre id=\"shown\">1/0</pre>"), std::string::npos);
}

TEST_F(CheckCommandTest, OptionsChangeWhatIsReported) {
    std::string site = DemoSite();
    Run noSyntax = Check({site, "--no-syntax", "--format=json"});
    EXPECT_NE(noSyntax.out.find("\"syntaxErrors\": []"), std::string::npos);
    Run sections = Check({site, "--exclude", "old", "--format", "json"});
    EXPECT_NE(sections.out.find("\"orphans\": []"), std::string::npos) << sections.out;
    Run home = Check({site, "--home", "old/forgotten.html", "--format", "json"});
    EXPECT_NE(home.out.find("\"orphans\": 0"), std::string::npos) << home.out;
    WriteFile("demo-site/calendar.html", "<html>");
    Run fixed = Check({site});
    EXPECT_EQ(fixed.status, 0);
    // Two pages that link to each other but not from the home page: orphans only when
    // counted from the home page.
    WriteFile("demo-site/island1.htm", "<a href=island2.htm>");
    WriteFile("demo-site/island2.htm", "<a href=island1.htm>");
    Run reach = Check({site, "--format", "json"});
    EXPECT_NE(reach.out.find("\"orphans\": 3"), std::string::npos) << reach.out;
    Run total = Check({site, "--total-orphans", "--format", "json"});
    EXPECT_NE(total.out.find("\"orphans\": [\n    \"" + site + "/old/forgotten.html\"\n  ]"),
              std::string::npos)
        << total.out;
}

TEST_F(CheckCommandTest, BadUsageAndUnloadableSitesExitWithTwo) {
    std::string empty = MakeFolder("empty");
    WriteFile("textonly/index.html", "");
    WriteFile("textonly/notes.txt", "just text");
    struct Case {
        std::vector<std::string> args;
    } cases[] = {
        {{}},
        {{PathOf("missing")}},
        {{empty}},
        {{PathOf("textonly"), "--home", "notes.txt"}},
        {{empty, "--format", "xml"}},
        {{empty, "--bogus"}},
        {{"--site", "nothing-defined"}},
        {{empty, PathOf("textonly")}},
        // The home page must lie inside the site once the path is resolved.
        {{PathOf("textonly"), "--home", "../demo2/index.html"}},
        {{PathOf("textonly"), "--home", PathOf("demo2/index.html")}},
        // A folder to leave out that is not there would check the site in sections.
        {{PathOf("textonly"), "--exclude", "nothere"}},
    };
    WriteFile("demo2/index.html", "");
    for (const Case& c : cases) {
        Run r = Check(c.args);
        EXPECT_EQ(r.status, 2) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(r.out, "");
    }
    Run help = Check({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--total-orphans"), std::string::npos);
    Run helpCheck = Sh("exec \"$0\" help check");
    EXPECT_EQ(helpCheck.status, 0);
    EXPECT_EQ(helpCheck.out, help.out);
    // After "--" a folder may start with '-'.
    WriteFile("-odd/index.html", "<a href=gone.html>");
    Run odd = Sh("cd \"$1\" && exec \"$0\" check -- -odd", {Root()});
    EXPECT_EQ(odd.status, 1);
    EXPECT_NE(odd.out.find("broken link \"gone.html\""), std::string::npos) << odd.out;
}

// Pages and folders that cannot be read are findings: on standard error, in the report, in
// its summary, and in the exit status. A home page that cannot be read stops the check.
TEST_F(CheckCommandTest, UnreadableFilesMakeTheReportIncomplete) {
    std::string site = MakeFolder("site");
    WriteFile("site/index.html", "<a href=a.html><a href=sub/b.html>");
    WriteFile("site/a.html", "<a href=gone.html>");
    WriteFile("site/sub/b.html", "");
    ASSERT_EQ(::chmod(Root().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(PathOf("site/a.html").c_str(), 0), 0);
    ASSERT_EQ(::chmod(PathOf("site/sub").c_str(), 0), 0);
    // Permissions do not bind root: run as nobody then.
    const std::string as =
        ::getuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    Run r = Sh(as + "\"$0\" check \"$1\" 2>\"$2\"", {site, PathOf("stderr")});
    Run json = Sh(as + "\"$0\" check \"$1\" --format json 2>/dev/null", {site});
    ::chmod(PathOf("site/sub").c_str(), 0755);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(site + "/a.html: error: File open failed\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(site + "/sub: error: Folder could not be read\n"), std::string::npos);
    EXPECT_NE(r.out.find("     2 files or folders could not be read"), std::string::npos) << r.out;
    EXPECT_NE(ReadFile(PathOf("stderr")).find(site + "/a.html"), std::string::npos);
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"fileErrors\": 2}"), std::string::npos) << json.out;

    ASSERT_EQ(::chmod(PathOf("site/index.html").c_str(), 0), 0);
    Run home = Sh(as + "\"$0\" check \"$1\" 2>&1", {site});
    EXPECT_EQ(home.status, 2);
    EXPECT_NE(home.out.find("index.html cannot be read"), std::string::npos) << home.out;
}

// Whatever the bytes of names and URLs, JSON stays UTF-8 and text keeps one finding a line;
// a report that cannot be written is a failure, not a success.
TEST_F(CheckCommandTest, OutputIsExactAndReachesItsReader) {
    std::string site = MakeFolder("site");
    WriteFile("site/index.html",
              "<a href=\"x%00y.html\"><a href=\"caf\xE9.html\">"
              "<a href=\"\xED\xA0\x80.html\"><a href=\"\xC0\xAF.html\">");
    WriteFile("site/\xFFodd.html", "<a href=gone.html>");  // an orphan with a Latin-1 name
    Run text = Check({site});
    EXPECT_NE(text.out.find("broken link \"x%00y.html\"\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(site + "/\xFFodd.html: orphan\n"), std::string::npos);
    Run json = Check({site, "--format", "json"});
    EXPECT_EQ(json.status, 1);
    for (std::size_t i = 0; i < json.out.size();) {
        char32_t cp = 0;
        std::size_t n =
            static_cast<unsigned char>(json.out[i]) < 0x80 ? 1 : DecodeUtf8(json.out, i, cp);
        ASSERT_NE(n, 0u) << "not UTF-8 at byte " << i << ": " << json.out;
        i += n;
    }
    EXPECT_NE(json.out.find("\"url\": \"x\\u0000y.html\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("/\xEF\xBF\xBDodd.html\""), std::string::npos);

    Run fullStatus = Sh("\"$0\" check \"$1\" >/dev/full 2>/dev/null", {site});
    EXPECT_EQ(fullStatus.status, 2);
}

// With no place to keep settings, a check gives the same report, and says why once.
TEST_F(CheckCommandTest, SettingsThatCannotBeSavedChangeNothing) {
    std::string site = DemoSite();
    Run normal = Check({site});
    std::string file = WriteFile("not-a-folder", "x");
    Run r =
        Sh("TIDEWRIGHT_HOME=\"$2\" \"$0\" check \"$1\" 2>\"$3\"", {site, file, PathOf("stderr")});
    EXPECT_EQ(r.status, normal.status);
    EXPECT_EQ(r.out, normal.out);
    std::string err = ReadFile(PathOf("stderr"));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("settings cannot be saved"), std::string::npos) << err;
}

// Ctrl+C while the report is being written (here: while its reader waits) is a cancel too.
TEST_F(CheckCommandTest, InterruptWhileWritingTheReportExitsWith130) {
    bench::SiteParams params;
    params.pages = 400;
    params.brokenPercent = 30;  // a report far larger than a pipe holds
    std::string site = PathOf("generated");
    ASSERT_EQ(bench::GenerateSite(params, site), 400);
    Run r =
        Sh("mkfifo \"$2\" && { \"$0\" check \"$1\" --format json >\"$2\" 2>/dev/null & pid=$!; "
           "exec 3<\"$2\"; head -c 16 <&3 >/dev/null; kill -INT $pid; cat <&3 >/dev/null; "
           "wait $pid; echo $?; }",
           {site, PathOf("fifo")});
    EXPECT_EQ(r.out, "130\n");
}

TEST_F(CheckCommandTest, DefinedSitesAreCheckedByName) {
    std::string site = DemoSite();
    // A site whose folder is gone (a drive not mounted today) must not hide the ones after it.
    WriteFile("home/Tidewright.ini",
              "[Site1]\nName=Gone\nDirectory=/nonexistent/x/\nHomePage=/nonexistent/x/i.htm\n"
              "[Site2]\nName=Club\nDirectory=" +
                  site + "\nHomePage=" + site +
                  "/index.html\nServer=www.example.org\nServerDefaults=index.htm\n");
    EXPECT_EQ(Check({"--site", "gone"}).status, 2);
    Run r = Check({"--site", "club", "--format", "json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\"name\": \"Club\""), std::string::npos);
    EXPECT_NE(r.out.find("\"server\": \"www.example.org\""), std::string::npos);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A generated site's whole report, kept as a file: speed work must not change a byte of it.
TEST_F(CheckCommandTest, GeneratedSiteReportIsUnchanged) {
    bench::SiteParams params;
    params.pages = 150;
    params.images = 10;
    params.otherFiles = 5;
    params.brokenPercent = 5;
    params.seed = 42;
    std::string site = PathOf("generated");
    ASSERT_EQ(bench::GenerateSite(params, site), 150);
    Run r = Check({site, "--format", "json"});
    EXPECT_EQ(r.status, 1);
    std::string golden = ReadFile(std::string(TW_FIXTURES) + "/synthetic-150.json");
    EXPECT_EQ(Replace(r.out, site, "$SITE"), golden);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Pages read on several cores give the report of one core, byte for byte: syntax errors, file
// errors and problems in the same order, for the walk from the home page, the orphans, and a
// site checked in sections.
TEST_F(CheckCommandTest, ReadingOnSeveralCoresChangesNoByte) {
    bench::SiteParams params;
    params.pages = 300;
    params.images = 10;
    params.brokenPercent = 10;
    params.seed = 7;
    std::string site = PathOf("generated");
    ASSERT_EQ(bench::GenerateSite(params, site), 300);
    for (int i = 0; i < 5; ++i)  // pages with syntax errors, some of them orphans
        WriteFile("generated/bad" + std::to_string(i) + ".html",
                  "<p><b>bold\n<a href=\"index.html\" title=\"x>home</a>\n<img src=\"gone.gif\"");
    WriteFile("generated/index.html", ReadFile(site + "/index.html") +
                                          "<a href=\"bad0.html\">b</a><a href=\"bad1.html\">b</a>");
    ASSERT_EQ(::mkfifo(PathOf("generated/fifo.html").c_str(), 0644), 0);  // no page: a file
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, {"--format", "json"}, {"--exclude", site + "/d1"}}) {
        std::vector<std::string> args{site};
        args.insert(args.end(), extra.begin(), extra.end());
        auto with = [&](const char* jobs) {
            std::vector<std::string> a = args;
            a.insert(a.end(), {"--jobs", jobs});
            return Check(a);
        };
        const Run one = with("1");
        EXPECT_NE(one.out.find("syntax"), std::string::npos);
        for (const char* jobs : {"2", "4"}) {
            const Run many = with(jobs);
            EXPECT_EQ(many.status, one.status);
            EXPECT_EQ(many.out, one.out)
                << "--jobs " << jobs << (extra.empty() ? "" : " " + extra[0]);
        }
    }
}

// The site's own tidewright.toml: its ignore rules and orphan patterns apply, the command
// line overrides its settings, its faults stop the check naming the line, and init writes one
// the check reads back.
TEST_F(CheckCommandTest, TheSitesOwnSettingsFileIsReadAndChecked) {
    std::string site = DemoSite();
    WriteFile("demo-site/tidewright.toml",
              "home = \"index.html\"\n"
              "[ignore]\n"
              "links = [{ pattern = \"/calendar*\", reason = \"made by the server\" }]\n"
              "orphans = [\"old/**\"]\n");
    Run ruled = Check({site});
    EXPECT_EQ(ruled.status, 0) << ruled.out;
    EXPECT_NE(ruled.out.find("ignored broken link \"calendar.html\""), std::string::npos);
    EXPECT_EQ(ruled.out.find(": orphan"), std::string::npos) << ruled.out;
    // The command line wins: another home page reaches nothing, so its orphans show.
    Run home = Check({site, "--home", "news.html", "--format", "json"});
    EXPECT_NE(home.out.find("\"homePage\": \"" + site + "/news.html\""), std::string::npos);

    struct Case {
        const char* file;
        const char* said;
    } faults[] = {
        {"hme = \"index.html\"\n", "tidewright.toml:1: unknown key \"hme\""},
        {"home = 3\n", "tidewright.toml:1: home must be a string"},
        {"\n[ignore]\nlinks = [\"re:(\"]\n", "tidewright.toml:3: bad regular expression"},
        {"orphans = \"all\"\n", "tidewright.toml:1: orphans must be"},
        {"[ignore]\npages = []\n", "tidewright.toml:2: unknown key \"ignore.pages\""},
        {"home = \n", "tidewright.toml:1: "},
    };
    for (const Case& c : faults) {
        WriteFile("demo-site/tidewright.toml", c.file);
        Run r = Sh("exec \"$0\" check \"$1\" 2>&1", {site});
        EXPECT_EQ(r.status, 2) << c.file;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    }

    ASSERT_EQ(std::remove(PathOf("demo-site/tidewright.toml").c_str()), 0);
    Run init = Sh("exec \"$0\" init \"$1\"", {site});
    EXPECT_EQ(init.status, 0) << init.out;
    EXPECT_NE(ReadFile(PathOf("demo-site/tidewright.toml")).find("home = \"index.html\""),
              std::string::npos);
    EXPECT_EQ(Check({site}).status, 1);  // read back: the same findings as without it
    EXPECT_EQ(Sh("exec \"$0\" init \"$1\"", {site}).status, 2);  // never over one that exists
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST_F(CheckCommandTest, WatchPrintsTheFindingsThatComeAndGoUntilCtrlC) {
    const std::string site = MakeFolder("site");
    WriteFile("site/index.html", "<a href=\"a.html\">a</a>\n");
    WriteFile("site/a.html", "a\n");
    // The script waits for each line it expects (never a fixed time), then Ctrl+C.
    Run r =
        Sh("cd \"$1\"; out=\"$1/out.txt\"; \"$0\" check site --watch >\"$out\" 2>&1 & pid=$!\n"
           "wait_for() { for i in $(seq 600); do grep -qF -- \"$1\" \"$out\" && return 0; "
           "sleep 0.05; done; echo \"missing: $1\"; cat \"$out\"; kill $pid; exit 9; }\n"
           "wait_for 'OVERVIEW'\n"
           "echo '<a href=\"gone.html\">g</a>' >>\"$1/site/a.html\"\n"
           "wait_for '+ site/a.html:2:10: broken link \"gone.html\"'\n"
           "rm \"$1/site/a.html\"\n"
           "wait_for '- site/a.html:2:10: broken link \"gone.html\"'\n"
           "wait_for '+ site/index.html:1:10: broken link \"a.html\"'\n"
           "kill -INT $pid; wait $pid; echo \"status $?\"",
           {Root()});
    EXPECT_NE(r.out.find("status 130"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tw
