// SPDX-License-Identifier: Apache-2.0
// check --external and fix --redirects as a user runs them, against a loopback server.
#include <gtest/gtest.h>

#include <map>

#include "core/platform/Shell.h"
#include "tests/support/Json.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestServer.h"

namespace tw {
namespace {

// Each test gets a two-page site whose external links all point at a loopback server, plus one
// mailto link and one relative link; the same moved URL with "#intro" sits in both pages, so it is
// one distinct link found in two places.
class ExternalCommandTest : public test::TestHome {
  protected:
    // The base SetUp runs first so that the test folder exists before WriteFile. Every external
    // link needs the server, so the test stops if it is not running.
    void SetUp() override {
        TestHome::SetUp();
        ASSERT_TRUE(server_.Running()) << "python3 tests/net/server.py did not start";
        WriteFile(
            "site/index.html",
            "<p><a href=\"" + server_.Url("/ok") + "\">a</a>\n<a href=\"" +
                server_.Url("/moved?x=1&amp;y=2") + "#intro\">b</a>\n<a href=\"" +
                server_.Url("/missing") + "\">c</a>\n<a href=\"" + server_.Url("/forbidden") +
                "\">d</a> <a href=\"mailto:me@example.org\">e</a>\n<a href=\"other.html\">f</a>\n");
        WriteFile("site/other.html",
                  "<a href=\"" + server_.Url("/moved?x=1&amp;y=2") + "#intro\">again</a>\n");
    }
    // The options go after the caller's arguments: with a 2-second timeout and no retries, a slow
    // or failing answer shows at once. If the program could not be started, the output reads "<did
    // not run>".
    Run Tw(std::vector<std::string> args) {
        args.insert(args.begin(), TW_CLI);
        args.insert(args.end(), {"--timeout", "2", "--retries", "0"});
        Run r;
        r.out = RunCapture(args, &r.status).value_or("<did not run>");
        return r;
    }

    test::TestServer server_;
};

// The five distinct links are /ok, /moved, /missing, /forbidden and mailto. Mailto and /ok are
// good, 404 and 403 are broken, and /moved is moved, which gives the 2, 2, 1 expected below.
TEST_F(ExternalCommandTest, CheckReportsEachPlaceAndCountsBrokenOnesInItsStatus) {
    const std::string site = PathOf("site");
    // Without --external the network is never asked, and the site is clean.
    EXPECT_EQ(Tw({"check", site}).status, 0);
    // No request for "/ok" in the server's hits shows that the network was never asked without
    // --external.
    EXPECT_EQ(server_.Hits().find("/ok"), std::string::npos);

    Run text = Tw({"check", site, "--external"});
    EXPECT_EQ(text.status, 1) << text.out;
    EXPECT_NE(text.out.find("index.html:3:10: broken external link \"" + server_.Url("/missing") +
                            "\" (404)"),
              std::string::npos)
        << text.out;
    // The report shows the URL with "&amp;" decoded to "&", keeps its fragment, and names the
    // target it moved to.
    const std::string moved = "moved external link \"" + server_.Url("/moved?x=1&y=2") +
                              "#intro\" (moved to " + server_.Url("/ok") + ")";
    EXPECT_NE(text.out.find("index.html:2:10: " + moved), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("other.html:1:10: " + moved), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("5 distinct external links: 2 good, 2 broken, 1 moved permanently"),
              std::string::npos)
        << text.out;

    // The site's own settings: checked without the option, 403 counted as good; the second
    // run is answered from the cache.
    WriteFile("site/tidewright.toml", "external = true\naccept = \"200..299,403\"\n");
    // The settings file alone turns the external check on. 403 is accepted now, but /missing is
    // still broken, so the status stays 1. The run at 614 filled the cache, so every http link
    // must come back cached.
    Run json = Tw({"check", site, "--format", "json"});
    EXPECT_EQ(json.status, 1);
    std::optional<test::Json> doc = test::ParseJson(json.out);
    ASSERT_TRUE(doc) << json.out;
    const test::Json* links = doc->At("externalLinks");
    ASSERT_TRUE(links && links->items.size() == 5u) << json.out;
    std::map<std::string, std::string> status;
    for (const test::Json& link : links->items) {
        const std::string url = link.At("url")->text;
        status[url] = link.At("status")->text;
        EXPECT_TRUE(link.At("cached")->boolean || url.starts_with("mailto:")) << url;
    }
    EXPECT_EQ(status[server_.Url("/forbidden")], "ok");
    EXPECT_EQ(status[server_.Url("/missing")], "broken");
    EXPECT_EQ(status["mailto:me@example.org"], "ok");

    // CI formats name the rules.
    Run sarif = Tw({"check", site, "--format", "sarif"});
    EXPECT_NE(sarif.out.find("\"ruleId\": \"broken-external-link\""), std::string::npos);
    EXPECT_NE(sarif.out.find("\"ruleId\": \"moved-external-link\""), std::string::npos);
    // --no-external wins over "external = true" in the file, so only the clean internal links
    // count.
    EXPECT_EQ(Tw({"check", site, "--no-external"}).status, 0);
    // "2xx" is not a form the accept option takes, so this is a usage error with status 2.
    EXPECT_EQ(Tw({"check", site, "--accept", "2xx"}).status, 2);
}

TEST_F(ExternalCommandTest, FixRedirectsRewritesEveryPageAndUndoGivesItsBytesBack) {
    const std::string site = PathOf("site");
    const std::string index = ReadFile(PathOf("site/index.html"));
    // A dry run prints the would-be changes as "+" lines and must leave each page's bytes as they
    // were.
    Run dry = Tw({"fix", "--redirects", site, "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.out;
    EXPECT_NE(dry.out.find("+<a href=\"" + server_.Url("/ok") + "#intro\">again</a>"),
              std::string::npos)
        << dry.out;
    EXPECT_EQ(ReadFile(PathOf("site/index.html")), index);

    // The rewrite keeps the fragment "#intro" and reaches both pages that hold the moved link.
    Run fix = Tw({"fix", "--redirects", site});
    EXPECT_EQ(fix.status, 0) << fix.out;
    EXPECT_NE(ReadFile(PathOf("site/index.html"))
                  .find("<a href=\"" + server_.Url("/ok") + "#intro\">b</a>"),
              std::string::npos);
    EXPECT_NE(ReadFile(PathOf("site/other.html")).find(server_.Url("/ok") + "#intro"),
              std::string::npos);
    // After the fix no link redirects any more, so a second run has nothing to change.
    Run again = Tw({"fix", "--redirects", site});
    EXPECT_NE(again.out.find("no link of the site has moved for good"), std::string::npos);

    // RunProgram is used rather than Tw, so undo gets no --timeout or --retries appended. It must
    // give index.html back byte for byte.
    Run undo = RunProgram({TW_CLI, "undo", site});
    EXPECT_EQ(undo.status, 0) << undo.out;
    EXPECT_EQ(ReadFile(PathOf("site/index.html")), index);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The network module is loaded beside the program; a program without it says why, and checks
// nothing rather than calling every external link good.
class NetworkModuleTest : public test::TestHome {};

TEST_F(NetworkModuleTest, AProgramWithoutItsModuleRefusesToCheckExternalLinks) {
    // A copy of the program alone in its own folder cannot find the module that is loaded beside
    // the program.
    const std::string bin = MakeFolder("alone/bin");
    const std::string copy = bin + "/tidewright";
    ASSERT_EQ(RunProgram({"cp", TW_CLI, copy}).status, 0);
    // Port 9 on loopback is closed, so a check that wrongly skipped the module would still have a
    // link to judge.
    WriteFile("site/index.html", "<a href=\"http://127.0.0.1:9/\">closed</a>\n");
    const Run run =
        RunProgram({"sh", "-c", "\"$0\" check \"$1\" --external 2>&1", copy, PathOf("site")});
    // The run must refuse with status 2 and a reason, not exit 0 as if every link were good.
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("the network module did not load"), std::string::npos) << run.out;
    // Without --external it never needs the module.
    EXPECT_EQ(RunProgram({copy, "check", PathOf("site")}).status, 0);
}

}  // namespace
}  // namespace tw
