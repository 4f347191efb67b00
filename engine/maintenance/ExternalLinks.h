// SPDX-License-Identifier: Apache-2.0
#pragma once
// External links: every http(s) and mailto: URL of a site, gathered with the places it is
// written, checked once each, and judged. The engine knows no network: it asks an
// EHttpChecker (the network layer's, or a test's fake) for answers and keeps them in a cache
// between runs, so a second check costs next to nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

class EHtmlNode;
class ENode;
class GUIProgress;
struct EUrl;

enum class ExternalStatus {
    Ok,
    PermanentRedirect,  // 301 or 308 all the way: fixable in the pages
    TemporaryRedirect,
    Broken,          // an HTTP status not accepted (or an address that is no address)
    BrokenFragment,  // the page is there, its "#part" is not
    Timeout,
    NotResolved,  // the host name has no address
    TlsError,
    Refused,    // the connection was refused
    Failed,     // any other network failure (reset, too many redirects, ...)
    Skipped,    // excluded by an ignore rule
    Unchecked,  // the check was cancelled before it came to this one
};

struct ExternalStatusInfo {
    std::string_view name;  // the command line's and the JSON's: "broken", "timeout", ...
    std::string_view text;  // for people: "Broken external link", ...
    bool fails;             // counts as a broken link
};
const ExternalStatusInfo& InfoOf(ExternalStatus status);

// Where an external URL is written.
struct ExternalPlace {
    std::string page;  // full path
    std::uint32_t line = 0;
    std::uint32_t offset = 0;  // of the URL's first byte
    std::uint32_t end = 0;     // of its last byte, query and fragment included
    std::uint32_t column = 0;  // filled by CheckResult::FillColumns
};

// One distinct URL as written, and what its check found.
struct ExternalLink {
    std::string url;  // character references decoded, white space trimmed
    std::vector<ExternalPlace> places;
    bool ignored = false;  // an ignore rule names it
    ExternalStatus status = ExternalStatus::Unchecked;
    int code = 0;          // the last HTTP status, 0 when none came
    std::string finalUrl;  // where redirects led
    std::string detail;    // the failure's own words
    bool cached = false;   // the answer came from the cache
};

// What came back, for people: "404", "moved to https://…", the failure's own words; empty
// for a plain success.
std::string ExternalOutcome(const ExternalLink& link);
// "N distinct external links: N good, N broken, N moved permanently, ..." (and, after a
// cancel, how many were not checked), without a final line end.
std::string ExternalSummary(const std::vector<ExternalLink>& links, bool cancelled);
// "broken external link \"URL\" (404)": one line of a report.
std::string ExternalMessage(const ExternalLink& link);

// ---- the network's side ----

// One address to fetch (without fragment) and the fragments of it the site names.
struct HttpRequest {
    std::string url;
    std::vector<std::string> fragments;  // decoded
};

enum class TransferError { None, Timeout, NotResolved, Tls, Refused, Failed };
enum class RedirectKind { None, Permanent, Temporary };

struct HttpAnswer {
    TransferError error = TransferError::None;
    int code = 0;
    RedirectKind redirects = RedirectKind::None;
    std::string finalUrl;
    std::string detail;
    std::vector<std::string> missingFragments;  // of the request's, those its page lacks
};

struct ExternalCheckSettings {
    int parallel = 64;  // requests at once
    int perHost = 4;    // requests at once to one host
    double timeoutSeconds = 20;
    int retries = 3;  // after 429, 502, 503 and time-outs
    int maxRedirects = 10;
    std::string caCert;  // a file of certificates to trust besides the system's
    std::string userAgent;
    std::vector<std::pair<int, int>> accept = {{200, 299}};  // codes that count as ok
    long long maxAgeSeconds = 86400;                         // of a cached answer
    bool useCache = true;
    std::string cacheFile;  // empty: ExternalCacheFile()
};

class EHttpChecker {
  public:
    virtual ~EHttpChecker() = default;
    // Answers each request, calling `answered(index, answer)` on this thread as each one is
    // known; returns early, leaving the rest unanswered, once `cancelled()` says so.
    virtual void Check(const std::vector<HttpRequest>& requests,
                       const ExternalCheckSettings& settings,
                       const std::function<void(std::size_t, HttpAnswer)>& answered,
                       const std::function<bool()>& cancelled) = 0;
};

// ---- gathering ----

// Collects the external URLs of pages as they are read, then reads the pages that hold any
// for the whole written text (the reading keeps no query or fragment).
class EExternalCollector {
  public:
    // Takes `url` when it is an http(s), protocol-relative or mailto: URL.
    void Add(const EHtmlNode& page, const EUrl& url);
    // The distinct URLs in the order first met, each with its places (page, then offset).
    std::vector<ExternalLink> Finish();

  private:
    struct Seen {
        std::uint32_t offset, end, line;
        std::uint8_t source;
        bool ignored;
    };
    std::map<std::string, std::vector<Seen>> byPage_;
};

// Parses every page below `root` (a loaded site's) for its external URLs (the window's sites
// keep no URL lists); false when cancelled.
bool GatherExternalLinks(ENode* root, std::vector<ExternalLink>& links, GUIProgress* progress);

// "re:"-free syntax check of a mailto: URL's addresses ("mailto:a@b.org,c@d.net?subject=x").
bool ValidMailto(std::string_view url);
// The address as a client must send it: the fragment dropped, "//host" given its scheme,
// spaces and bytes above 0x7f percent-encoded.
std::string FetchAddress(std::string_view url);
// "200..299,403" → {{200, 299}, {403, 403}}; false (and `error` says why) on a bad list.
bool ParseAcceptList(std::string_view text, std::vector<std::pair<int, int>>& ranges,
                     std::string& error);
// "90s", "30m", "12h", "1d", "2w" or plain seconds; false on a bad value.
bool ParseAge(std::string_view text, long long& seconds);

// Checks every link (cache first, then `checker` for the rest, each address once, mailto:
// by syntax), filling status, code, finalUrl and detail; answers worth keeping go back to
// the cache. `progress` counts answers and carries the cancel; false when cancelled (the
// links not reached stay Unchecked).
bool CheckExternalLinks(std::vector<ExternalLink>& links, EHttpChecker& checker,
                        const ExternalCheckSettings& settings, GUIProgress* progress);

// The last check's answers of each site, kept for the window: its links list shows each
// external link's answer, Fix All lists the broken and the moved ones.
class EExternalResults {
  public:
    static EExternalResults& Instance();
    // The answers of a site's check, replacing the ones before.
    void Keep(const std::string& siteDirectory, std::vector<ExternalLink> links);
    // The answer for the URL written at `offset` in `page` whose recorded text (decoded, no
    // query or fragment) is `text`; null when none is known (or the page changed since).
    const ExternalLink* At(const std::string& page, std::uint32_t offset,
                           std::string_view text) const;
    // Every answer of a site's last check; null when it had none.
    const std::vector<ExternalLink>* Of(const std::string& siteDirectory) const;

  private:
    std::map<std::string, std::vector<ExternalLink>> bySite_;
    std::map<std::pair<std::string, std::uint32_t>, const ExternalLink*> byPlace_;
};

// The judgement of one answer for a URL written with `fragment` (empty: none).
void Judge(ExternalLink& link, const HttpAnswer& answer, std::string_view fragment,
           const ExternalCheckSettings& settings);

}  // namespace tw
