// SPDX-License-Identifier: Apache-2.0
// External links in the engine, without a network: gathering them from a site as written,
// judging answers, and asking a (fake) checker once per address.
#include <gtest/gtest.h>

#include <map>

#include "engine/maintenance/ExternalLinks.h"
#include "tests/support/SiteBuilder.h"

namespace tw {
namespace {

// Answers from a table by address, and remembers what it was asked.
class FakeChecker : public EHttpChecker {
  public:
    // Addresses missing from the table are looked up with operator[], so they get a default-built
    // HttpAnswer and are added to the table.
    std::map<std::string, HttpAnswer> answers;
    // Each request is kept in the order it was asked; the second test checks that only two
    // requests were made.
    std::vector<HttpRequest> asked;

    // Each request is recorded, its answer is looked up by URL, and every fragment other than
    // "here" is listed as missing; the answer is then reported under the request's index. The
    // settings and the last callback are ignored.
    void Check(const std::vector<HttpRequest>& requests, const ExternalCheckSettings&,
               const std::function<void(std::size_t, HttpAnswer)>& answered,
               const std::function<bool()>&) override {
        for (std::size_t i = 0; i < requests.size(); ++i) {
            asked.push_back(requests[i]);
            HttpAnswer answer = answers[requests[i].url];
            // In the second test, the request for /p carries "here" and "gone", so only "gone"
            // comes back as missing, and links[1] becomes BrokenFragment.
            for (const std::string& fragment : requests[i].fragments)
                if (fragment != "here") answer.missingFragments.push_back(fragment);
            answered(i, answer);
        }
    }
};

class ExternalLinksTest : public test::SiteTest {};

// The page has six hrefs but yields four links. The padded copy of the first URL becomes a second
// place of the same link. The local "local.htm" and "sub/" links and the ftp link are not
// gathered. "&amp;" is decoded to "&".
TEST_F(ExternalLinksTest, TheLoadGathersEachUrlAsWrittenWithItsPlaces) {
    MakeSite({{"index.htm",
               "<a href=\"https://example.org/a?x=1&amp;y=2#here\">1</a>\n"
               "<a href=\" https://example.org/a?x=1&amp;y=2#here \">2</a>\n"
               "<img src=\"//cdn.example.org/p.png\">\n"
               "<a href=\"mailto:me@example.org\">m</a> <a href=\"ftp://example.org/f\">f</a>\n"
               "<a href=\"local.htm\">l</a> <a href=\"sub/\">s</a>\n"},
              {"local.htm", "<a href=\"https://example.org/b\">b</a>"},
              {"sub/index.htm", "x"},
              {"tidewright.toml", "[ignore]\nlinks = [\"https://example.org/b\"]\n"}});
    EExternalCollector collector;
    LoadOptions options;
    // Load calls this hook for each external URL it meets, passing the page that holds it.
    options.onExternal = [&](const EHtmlNode& page, const EUrl& url) { collector.Add(page, url); };
    ASSERT_TRUE(Load(options));
    const std::vector<ExternalLink> links = collector.Finish();
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0].url, "https://example.org/a?x=1&y=2#here");
    ASSERT_EQ(links[0].places.size(), 2u);  // white space around the second is not its own
    EXPECT_EQ(links[0].places[1].line, 2u);
    EXPECT_EQ(links[0].places[1].column, 11u);
    EXPECT_EQ(links[1].url, "//cdn.example.org/p.png");
    EXPECT_EQ(links[2].url, "mailto:me@example.org");
    EXPECT_EQ(links[3].url, "https://example.org/b");
    // It is ignored because of the [ignore] list in tidewright.toml, yet it is still gathered
    // along with its place.
    EXPECT_TRUE(links[3].ignored);
    EXPECT_EQ(links[3].places[0].page, SitePath("local.htm"));
}

// Links 0 to 2 share one address, so there is a single request for /p with fragments "here" and
// "gone" in order. The mailto link and the ignored link are never sent, which leaves two requests:
// /p and /old.
TEST_F(ExternalLinksTest, OneRequestPerAddressAndEachLinkJudgedByItsOwnFragment) {
    std::vector<ExternalLink> links(6);
    links[0].url = "https://example.org/p#here";
    links[1].url = "https://example.org/p#gone";
    links[2].url = "https://example.org/p";
    links[3].url = "https://example.org/old";
    links[4].url = "mailto:not an address";
    links[5].url = "https://example.org/skip";
    links[5].ignored = true;
    FakeChecker checker;
    checker.answers["https://example.org/p"].code = 200;
    // The answer for /old is a 200 with a permanent redirect to /new, which is judged
    // PermanentRedirect.
    checker.answers["https://example.org/old"] = {
        TransferError::None, 200, RedirectKind::Permanent, "https://example.org/new", "", {}};
    ExternalCheckSettings settings;
    settings.useCache = false;
    ASSERT_TRUE(CheckExternalLinks(links, checker, settings, nullptr));
    ASSERT_EQ(checker.asked.size(), 2u);
    EXPECT_EQ(checker.asked[0].url, "https://example.org/p");
    EXPECT_EQ(checker.asked[0].fragments, (std::vector<std::string>{"here", "gone"}));
    EXPECT_EQ(links[0].status, ExternalStatus::Ok);
    EXPECT_EQ(links[1].status, ExternalStatus::BrokenFragment);
    EXPECT_EQ(links[2].status, ExternalStatus::Ok);
    EXPECT_EQ(links[3].status, ExternalStatus::PermanentRedirect);
    EXPECT_EQ(ExternalMessage(links[3]),
              "moved external link \"https://example.org/old\" (moved to "
              "https://example.org/new)");
    EXPECT_EQ(links[4].status, ExternalStatus::Broken);
    EXPECT_EQ(links[5].status, ExternalStatus::Skipped);
}

TEST(ExternalTextTest, AddressesCodesAndAges) {
    // Accepted forms include a query, a comma-separated list, and a bracketed IP domain. Rejected
    // forms are an empty or missing local part or domain, doubled dots, a label starting with a
    // hyphen, and spaces.
    for (const char* good : {"mailto:me@example.org", "mailto:a.b+c@sub.example.org?subject=x",
                             "mailto:a@b.org,%20c@d.net", "mailto:x@[127.0.0.1]"})
        EXPECT_TRUE(ValidMailto(good)) << good;
    for (const char* bad :
         {"mailto:", "mailto:me", "mailto:@example.org", "mailto:me@", "mailto:a..b@example.org",
          "mailto:me@-x.org", "mailto:me@a..org", "mailto:not an address"})
        EXPECT_FALSE(ValidMailto(bad)) << bad;

    std::vector<std::pair<int, int>> ranges;
    std::string error;
    // A single code becomes a range of itself, so 403 gives {403, 403}.
    ASSERT_TRUE(ParseAcceptList("200..299,403", ranges, error));
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{200, 299}, {403, 403}}));
    // Rejected: an empty list, a non-number, a reversed range, an open end, 99, and an empty item.
    for (const char* bad : {"", "2xx", "299..200", "200..", "99", "200,,403"})
        EXPECT_FALSE(ParseAcceptList(bad, ranges, error)) << bad;

    long long seconds = 0;
    // The units are s, m, h, d and w. For example, 2w = 2 × 7 × 86400 = 1209600. A bare "0" is
    // allowed.
    for (const auto& [text, expected] :
         std::vector<std::pair<const char*, long long>>{{"0", 0},
                                                        {"90s", 90},
                                                        {"30m", 1800},
                                                        {"12h", 43200},
                                                        {"1d", 86400},
                                                        {"2w", 1209600}}) {
        ASSERT_TRUE(ParseAge(text, seconds)) << text;
        EXPECT_EQ(seconds, expected) << text;
    }
    EXPECT_FALSE(ParseAge("1y", seconds));
    EXPECT_FALSE(ParseAge("-1d", seconds));

    // A protocol-relative address gets "http:", the fragment is dropped, and a space becomes %20.
    // UTF-8 bytes are percent-encoded in upper-case hex.
    EXPECT_EQ(FetchAddress("//cdn.example.org/a b.png#x"), "http://cdn.example.org/a%20b.png");
    EXPECT_EQ(FetchAddress("https://example.org/caf\xC3\xA9"), "https://example.org/caf%C3%A9");
}

}  // namespace
}  // namespace tw
