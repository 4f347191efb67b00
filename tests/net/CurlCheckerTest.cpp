// SPDX-License-Identifier: Apache-2.0
// The network layer against a server of its own on 127.0.0.1: each kind of answer a real
// server gives, the politeness rules, the cache and a cancel. Nothing leaves the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "engine/maintenance/ExternalCache.h"
#include "engine/maintenance/ExternalLinks.h"
#include "engine/model/Progress.h"
#include "net/CurlChecker.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestServer.h"

namespace tw {
namespace {

using test::TestServer;

class CurlCheckerTest : public test::TestHome {
  protected:
    // ctest runs each case in a process of its own, several at once: each makes its
    // certificate in a folder of its own, or one would replace another's under its server.
    static void SetUpTestSuite() {
        std::string folder = testing::TempDir() + "tw-cert-XXXXXX";
        if (::mkdtemp(folder.data())) {
            certFolder_ = folder;
            haveCert_ = test::MakeCertificate(folder);
        }
        server_ = std::make_unique<TestServer>(haveCert_ ? folder + "/cert.pem" : "",
                                               haveCert_ ? folder + "/key.pem" : "");
    }
    static void TearDownTestSuite() {
        server_.reset();
        if (!certFolder_.empty()) std::filesystem::remove_all(certFolder_);
        certFolder_.clear();
    }
    void SetUp() override {
        TestHome::SetUp();
        ASSERT_TRUE(server_->Running()) << "python3 tests/net/server.py did not start";
        settings_.timeoutSeconds = 1;
        settings_.retries = 1;
        settings_.useCache = false;
        settings_.cacheFile = PathOf("cache.tsv");
    }

    // Checks the URLs as links written once each.
    std::vector<ExternalLink> Check(const std::vector<std::string>& urls,
                                    GUIProgress* progress = nullptr, bool* finished = nullptr) {
        std::vector<ExternalLink> links;
        for (const std::string& url : urls) {
            links.emplace_back();
            links.back().url = url;
            links.back().places.push_back({"/site/index.html", 1, 0, 0, 1});
        }
        net::CurlChecker checker;
        const bool done = CheckExternalLinks(links, checker, settings_, progress);
        if (finished) *finished = done;
        return links;
    }

    static inline std::unique_ptr<TestServer> server_;
    static inline std::string certFolder_;  // empty when none could be made
    static inline bool haveCert_ = false;
    ExternalCheckSettings settings_;
};

struct Case {
    const char* path;
    ExternalStatus status;
    int code;
    const char* finalPath;  // where redirects led, "" when none
};

TEST_F(CurlCheckerTest, EachKindOfAnswerIsJudged) {
    const Case cases[] = {
        {"/ok", ExternalStatus::Ok, 200, ""},
        {"/moved", ExternalStatus::PermanentRedirect, 200, "/ok"},
        {"/moved-twice", ExternalStatus::PermanentRedirect, 200, "/ok"},  // 308 then 301
        {"/found", ExternalStatus::TemporaryRedirect, 200, "/ok"},
        {"/missing", ExternalStatus::Broken, 404, ""},
        {"/gone", ExternalStatus::Broken, 410, ""},
        {"/no-head", ExternalStatus::Ok, 200, ""},  // 405 to HEAD: GET decides
        {"/busy", ExternalStatus::Ok, 200, ""},     // 429 with Retry-After, then 200
        {"/flaky", ExternalStatus::Ok, 200, ""},    // 503, then 200
        {"/slow", ExternalStatus::Timeout, 0, ""},
        {"/reset", ExternalStatus::Failed, 0, ""},
        {"/loop", ExternalStatus::Failed, 301, ""},
        {"/page.html#intro", ExternalStatus::Ok, 200, ""},
        {"/page.html#a%20b", ExternalStatus::Ok, 200, ""},  // <a name="a b">
        {"/page.html#top", ExternalStatus::Ok, 200, ""},    // every page has its top
        {"/page.html#nowhere", ExternalStatus::BrokenFragment, 200, ""},
    };
    std::vector<std::string> urls;
    for (const Case& c : cases) urls.push_back(server_->Url(c.path));
    const std::vector<ExternalLink> links = Check(urls);
    ASSERT_EQ(links.size(), std::size(cases));
    for (std::size_t i = 0; i < links.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(InfoOf(links[i].status).name, InfoOf(cases[i].status).name) << links[i].detail;
        EXPECT_EQ(links[i].code, cases[i].code);
        EXPECT_EQ(links[i].finalUrl, *cases[i].finalPath ? server_->Url(cases[i].finalPath) : "");
        EXPECT_FALSE(links[i].cached);
    }
    // One fetch for the three fragments of page.html, and GET for it (its ids are needed).
    const std::string hits = server_->Hits();
    EXPECT_NE(hits.find("GET /page.html 1\n"), std::string::npos) << hits;
    EXPECT_EQ(hits.find("HEAD /page.html"), std::string::npos) << hits;
    EXPECT_NE(hits.find("agent Tidewright/" TW_VERSION " "), std::string::npos) << hits;
}

TEST_F(CurlCheckerTest, RefusedConnectionsAndAcceptedCodes) {
    // Port 1 of the loopback address: nobody listens there. Its links after the first few are
    // answered from theirs, each link with an answer of its own.
    std::vector<std::string> urls = {server_->Url("/forbidden")};
    for (int i = 0; i < 12; ++i) urls.push_back("http://127.0.0.1:1/" + std::to_string(i));
    settings_.perHost = 2;
    std::vector<ExternalLink> links = Check(urls);
    EXPECT_EQ(links[0].status, ExternalStatus::Broken);
    EXPECT_EQ(links[0].code, 403);
    for (std::size_t i = 1; i < links.size(); ++i)
        EXPECT_EQ(links[i].status, ExternalStatus::Refused) << links[i].url;
    settings_.accept = {{200, 299}, {403, 403}};
    links = Check({server_->Url("/forbidden")});
    EXPECT_EQ(links[0].status, ExternalStatus::Ok);
}

TEST_F(CurlCheckerTest, HttpsIsTrustedThroughTheGivenCertificatesOnly) {
    ASSERT_TRUE(haveCert_) << "openssl could not make a certificate";
    std::vector<ExternalLink> links = Check({server_->TlsUrl("/ok")});
    EXPECT_EQ(links[0].status, ExternalStatus::TlsError) << links[0].detail;
    settings_.caCert = certFolder_ + "/cert.pem";
    links = Check({server_->TlsUrl("/ok")});
    EXPECT_EQ(links[0].status, ExternalStatus::Ok) << links[0].detail;
}

TEST_F(CurlCheckerTest, NoHostGetsMoreThanItsShareAndEachAddressIsAskedOnce) {
    TestServer slow({}, {}, 150);
    ASSERT_TRUE(slow.Running());
    std::vector<std::string> urls;
    for (int i = 0; i < 24; ++i) urls.push_back(slow.Url("/share/" + std::to_string(i)));
    urls.push_back(slow.Url("/share/0#intro"));  // the same address, its fragment looked for
    settings_.perHost = 3;
    const std::vector<ExternalLink> links = Check(urls);
    for (const ExternalLink& link : links) EXPECT_EQ(link.status, ExternalStatus::Ok) << link.url;
    const std::string hits = slow.Hits();
    const std::size_t most = hits.find("most-at-once 127.0.0.1 ");
    ASSERT_NE(most, std::string::npos) << hits;
    EXPECT_LE(std::atoi(hits.c_str() + most + 23), 3) << hits;
    EXPECT_NE(hits.find("GET /share/0 1\n"), std::string::npos) << hits;
    EXPECT_EQ(hits.find("HEAD /share/0 "), std::string::npos) << hits;
    EXPECT_NE(hits.find("HEAD /share/23 1\n"), std::string::npos) << hits;
}

TEST_F(CurlCheckerTest, TheCacheAnswersASecondRunAndKeepsNoPassingFailure) {
    settings_.useCache = true;
    const std::vector<std::string> urls = {server_->Url("/ok#intro"), server_->Url("/missing"),
                                           server_->Url("/moved"), server_->Url("/slow")};
    std::vector<ExternalLink> first = Check(urls);
    const std::string before = server_->Hits();
    std::vector<ExternalLink> second = Check(urls);
    for (std::size_t i = 0; i < urls.size(); ++i) {
        SCOPED_TRACE(urls[i]);
        EXPECT_EQ(second[i].status, first[i].status);
        EXPECT_EQ(second[i].code, first[i].code);
        EXPECT_EQ(second[i].finalUrl, first[i].finalUrl);
        // A time-out may not happen next time: it is asked again.
        EXPECT_EQ(second[i].cached, first[i].status != ExternalStatus::Timeout);
    }
    const std::string after = server_->Hits();
    const auto count = [](const std::string& hits, const std::string& line) {
        const std::size_t at = hits.find(line);
        return at == std::string::npos ? 0 : std::atoi(hits.c_str() + at + line.size());
    };
    EXPECT_EQ(count(after, "GET /ok "), count(before, "GET /ok "));
    EXPECT_EQ(count(after, "HEAD /missing "), count(before, "HEAD /missing "));
    EXPECT_GT(count(after, "HEAD /slow "), count(before, "HEAD /slow "));
    // A fragment the cache never saw asked for the page again; an age of 0 asks everything.
    EXPECT_FALSE(Check({server_->Url("/ok#other")})[0].cached);
    EExternalCache cache(settings_.cacheFile);
    cache.Load();
    const long long now = std::time(nullptr);
    EXPECT_TRUE(cache.Find({server_->Url("/missing"), {}}, 86400, now).has_value());
    EXPECT_FALSE(cache.Find({server_->Url("/missing"), {}}, 0, now + 5).has_value());
}

// Cancels once `after` answers have come.
class CancelAfter : public GUIProgress {
  public:
    explicit CancelAfter(int after) : after_(after) {}
    void Step(std::string_view, int) override { ++steps_; }
    void SetFolder(std::string_view, bool* cancel) override { *cancel = steps_ >= after_; }
    int steps_ = 0;

  private:
    int after_;
};

TEST_F(CurlCheckerTest, ACancelStopsAndKeepsWhatWasAnswered) {
    settings_.parallel = 1;
    CancelAfter progress(1);
    bool finished = true;
    const std::vector<ExternalLink> links = Check(
        {server_->Url("/ok"), server_->Url("/gone"), server_->Url("/slow")}, &progress, &finished);
    EXPECT_FALSE(finished);
    EXPECT_EQ(links[0].status, ExternalStatus::Ok);
    EXPECT_EQ(links[2].status, ExternalStatus::Unchecked);
}

}  // namespace
}  // namespace tw
