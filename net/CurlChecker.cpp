// SPDX-License-Identifier: Apache-2.0
#include "net/CurlChecker.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/strings/CaseFold.h"
#include "engine/html/AttributeText.h"
#include "engine/html/Scanner.h"
#include "engine/html/Tag.h"
#include "engine/html/TagReader.h"

namespace tw::net {
namespace {

using Clock = std::chrono::steady_clock;

// A page read for its ids is read up to here: enough for any real page, bounded for a
// link to a disk image that answers text/html.
constexpr std::size_t kBodyLimit = std::size_t{16} << 20;
// A server asking for a longer pause than this is answered with its status instead.
constexpr long long kLongestRetryAfter = 60;

struct CurlLibrary {
    CurlLibrary() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlLibrary() { curl_global_cleanup(); }
};

struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiFree {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// A transfer handle and its error text, lent to one job at a time: a site of 100,000 external
// links holds as many handles as run at once, not one per link.
struct Transfer {
    std::unique_ptr<CURL, EasyFree> easy{curl_easy_init()};
    char error[CURL_ERROR_SIZE] = {};
};

struct Job {
    std::size_t index = 0;
    std::string url;   // the address asked now, after the redirects so far
    std::string host;  // scheme://authority: what the per-host limit counts
    const std::vector<std::string>* fragments = nullptr;
    bool get = false;  // HEAD was refused, or the page's ids are needed
    int redirects = 0;
    RedirectKind kind = RedirectKind::None;
    int attempt = 0;
    std::string body;
    bool stopped = false;  // the transfer was ended here on purpose, once its status was known
    std::unique_ptr<Transfer> transfer;  // while it runs

    bool WantsBody() const { return fragments && !fragments->empty(); }
};

std::string HostKey(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return AsciiLower(url);
    const std::size_t end = url.find_first_of("/?#", scheme + 3);
    return AsciiLower(url.substr(0, end));
}

bool IsHttp(std::string_view url) {
    const std::string head = AsciiLower(url.substr(0, 8));
    return head.starts_with("http://") || head.starts_with("https://");
}

// The body is wanted only for a page that answered well and is HTML; anything else ends the
// transfer at its first byte (the status is known by then).
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    Job& job = *static_cast<Job*>(user);
    const std::size_t bytes = size * count;
    if (job.body.empty()) {
        long code = 0;
        char* type = nullptr;
        curl_easy_getinfo(job.transfer->easy.get(), CURLINFO_RESPONSE_CODE, &code);
        curl_easy_getinfo(job.transfer->easy.get(), CURLINFO_CONTENT_TYPE, &type);
        const bool html = type && AsciiLower(type).find("html") != std::string::npos;
        if (!job.WantsBody() || code < 200 || code >= 300 || !html) {
            job.stopped = true;
            return 0;
        }
    }
    if (job.body.size() + bytes > kBodyLimit) {
        job.stopped = true;
        return 0;
    }
    job.body.append(data, bytes);
    return bytes;
}

TransferError Classify(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return TransferError::Timeout;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return TransferError::NotResolved;
        case CURLE_COULDNT_CONNECT:
            return TransferError::Refused;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_USE_SSL_FAILED:
            return TransferError::Tls;
        default:
            return TransferError::Failed;
    }
}

// Failures that the next attempt may not meet: a time-out, a connection dropped midway.
bool Transient(CURLcode code) {
    return code == CURLE_OPERATION_TIMEDOUT || code == CURLE_RECV_ERROR ||
           code == CURLE_SEND_ERROR || code == CURLE_GOT_NOTHING || code == CURLE_PARTIAL_FILE ||
           code == CURLE_HTTP2 || code == CURLE_HTTP2_STREAM;
}

std::vector<std::string> MissingFragments(const Job& job) {
    static const TagInterest kNothing{[](std::string_view, std::string_view) { return false; },
                                      [](const ETag&) { return false; }};
    std::vector<std::uint32_t> anchors;
    EScannerView scanner(job.body);
    ReadAllTags(
        scanner, [](ETag&) {}, nullptr, nullptr, 0, &kNothing, &anchors);
    std::sort(anchors.begin(), anchors.end());
    std::vector<std::string> missing;
    for (const std::string& fragment : *job.fragments)
        if (AsciiLower(fragment) != "top" &&
            !std::binary_search(anchors.begin(), anchors.end(), HashFragment(fragment)))
            missing.push_back(fragment);
    return missing;
}

// The jobs waiting to start, per host, handed out in turn so that no host gets more than
// its share and every host gets its turn.
class HostQueues {
  public:
    explicit HostQueues(int perHost) : perHost_(perHost) {}

    void Add(std::size_t job, const std::string& host) {
        Host& h = hosts_[host];
        h.pending.push_back(job);
        List(h);
    }
    std::optional<std::size_t> Next() {
        while (!ready_.empty()) {
            Host& h = *ready_.front();
            ready_.pop_front();
            h.listed = false;
            if (h.pending.empty() || h.active >= perHost_) continue;
            const std::size_t job = h.pending.front();
            h.pending.pop_front();
            ++h.active;
            List(h);
            return job;
        }
        return std::nullopt;
    }
    void Done(const std::string& host) {
        Host& h = hosts_[host];
        --h.active;
        List(h);
    }
    // A host that cannot be reached: its waiting jobs, handed back to be answered alike.
    std::vector<std::size_t> Close(const std::string& host) {
        Host& h = hosts_[host];
        h.closed = true;
        std::vector<std::size_t> jobs(h.pending.begin(), h.pending.end());
        h.pending.clear();
        return jobs;
    }
    bool Closed(const std::string& host) const {
        const auto it = hosts_.find(host);
        return it != hosts_.end() && it->second.closed;
    }

  private:
    struct Host {
        std::deque<std::size_t> pending;
        int active = 0;
        bool listed = false;
        bool closed = false;
    };
    void List(Host& h) {
        if (h.listed || h.pending.empty() || h.active >= perHost_) return;
        ready_.push_back(&h);  // the map's nodes never move
        h.listed = true;
    }
    int perHost_;
    std::unordered_map<std::string, Host> hosts_;
    std::deque<Host*> ready_;
};

class Run {
  public:
    Run(const std::vector<HttpRequest>& requests, const ExternalCheckSettings& settings,
        const std::function<void(std::size_t, HttpAnswer)>& answered)
        : settings_(settings),
          answered_(answered),
          multi_(curl_multi_init()),
          queues_(std::max(1, settings.perHost)),
          jobs_(requests.size()) {
        curl_multi_setopt(multi_.get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
        userAgent_ = settings.userAgent.empty() ? DefaultUserAgent() : settings.userAgent;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            Job& job = jobs_[i];
            job.index = i;
            job.url = requests[i].url;
            job.host = HostKey(job.url);
            job.fragments = &requests[i].fragments;
            job.get = job.WantsBody();
            queues_.Add(i, job.host);
        }
    }
    ~Run() {
        for (Job& job : jobs_)
            if (job.transfer) curl_multi_remove_handle(multi_.get(), job.transfer->easy.get());
    }

    void Go(const std::function<bool()>& cancelled) {
        left_ = jobs_.size();
        int active = 0;
        while (left_ > 0 && !cancelled()) {
            const Clock::time_point now = Clock::now();
            while (!later_.empty() && later_.top().first <= now) {
                const std::size_t j = later_.top().second;
                later_.pop();
                Queue(jobs_[j]);
            }
            while (active < std::max(1, settings_.parallel)) {
                const std::optional<std::size_t> j = queues_.Next();
                if (!j) break;
                Start(jobs_[*j]);
                ++active;
            }
            int running = 0;
            curl_multi_perform(multi_.get(), &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                Job* job = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &job);
                const CURLcode result = message->data.result;
                curl_multi_remove_handle(multi_.get(), message->easy_handle);
                --active;
                queues_.Done(job->host);
                Finished(*job, result);
                idle_.push_back(std::move(job->transfer));
            }
            curl_multi_poll(multi_.get(), nullptr, 0, WaitMs(), nullptr);
        }
    }

  private:
    void Start(Job& job) {
        if (idle_.empty()) {
            job.transfer = std::make_unique<Transfer>();
        } else {
            job.transfer = std::move(idle_.back());
            idle_.pop_back();
        }
        CURL* easy = job.transfer->easy.get();
        curl_easy_reset(easy);
        job.body.clear();
        job.stopped = false;
        job.transfer->error[0] = '\0';
        const long timeout = static_cast<long>(settings_.timeoutSeconds * 1000);
        curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &job);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job.transfer->error);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent_.c_str());
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
        curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job);
        if (job.get) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");  // any the library decodes
        } else {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        }
        if (!settings_.caCert.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.caCert.c_str());
        curl_multi_add_handle(multi_.get(), easy);
    }

    // The job gets its answer, or is queued again (now or later).
    void Finished(Job& job, CURLcode result) {
        if (result == CURLE_WRITE_ERROR && job.stopped) result = CURLE_OK;
        if (result != CURLE_OK) {
            if (Transient(result) && job.attempt < settings_.retries) return Retry(job, -1);
            HttpAnswer answer;
            answer.error = Classify(result);
            const char* error = job.transfer->error;
            answer.detail = error[0] ? error : curl_easy_strerror(result);
            // A host that has no address, refuses, fails its TLS or never connects answers
            // its other links the same: they are not asked one by one (a site with a thousand
            // links to a host that is down would wait a time-out for each).
            curl_off_t connected = 0;
            curl_easy_getinfo(job.transfer->easy.get(), CURLINFO_CONNECT_TIME_T, &connected);
            if (answer.error != TransferError::Failed && connected == 0) {
                for (std::size_t other : queues_.Close(job.host)) Answer(jobs_[other], answer);
                hostAnswers_[job.host] = answer;
            }
            return Answer(job, std::move(answer));
        }
        long code = 0;
        curl_easy_getinfo(job.transfer->easy.get(), CURLINFO_RESPONSE_CODE, &code);
        if (code >= 300 && code < 400) {
            char* location = nullptr;
            curl_easy_getinfo(job.transfer->easy.get(), CURLINFO_REDIRECT_URL, &location);
            if (location) return Redirect(job, static_cast<int>(code), location);
        }
        if ((code == 429 || code == 502 || code == 503) && job.attempt < settings_.retries) {
            curl_off_t after = -1;
            curl_easy_getinfo(job.transfer->easy.get(), CURLINFO_RETRY_AFTER, &after);
            if (after <= kLongestRetryAfter) return Retry(job, after > 0 ? after * 1000 : -1);
        }
        // Some servers refuse HEAD (405, 501) or answer it wrongly: GET decides.
        if (!job.get && code >= 400 && code != 429 && code != 502 && code != 503) {
            job.get = true;
            job.attempt = 0;
            return Queue(job);
        }
        HttpAnswer answer;
        answer.code = static_cast<int>(code);
        answer.redirects = job.kind;
        if (job.redirects) answer.finalUrl = job.url;
        if (job.WantsBody() && code >= 200 && code < 300 && !job.body.empty())
            answer.missingFragments = MissingFragments(job);
        return Answer(job, std::move(answer));
    }

    void Redirect(Job& job, int code, const char* location) {
        if (++job.redirects > settings_.maxRedirects) {
            HttpAnswer answer;
            answer.error = TransferError::Failed;
            answer.code = code;
            answer.detail =
                std::string("more than ") + std::to_string(settings_.maxRedirects) + " redirects";
            return Answer(job, std::move(answer));
        }
        if (!IsHttp(location)) {
            HttpAnswer answer;
            answer.error = TransferError::Failed;
            answer.code = code;
            answer.detail = std::string("redirected to ") + location + ", not an HTTP address";
            return Answer(job, std::move(answer));
        }
        // A chain is permanent only when every hop is.
        const bool permanent = code == 301 || code == 308;
        job.kind = permanent && job.kind != RedirectKind::Temporary ? RedirectKind::Permanent
                                                                    : RedirectKind::Temporary;
        job.url = location;
        job.host = HostKey(job.url);
        job.get = job.WantsBody();
        job.attempt = 0;
        Queue(job);
    }

    // Queued to its host, or answered at once when the host could not be reached before.
    void Queue(Job& job) {
        if (!queues_.Closed(job.host)) return queues_.Add(job.index, job.host);
        Answer(job, hostAnswers_[job.host]);
    }

    // Again after `delayMs` (negative: 0.5 s doubled with each attempt).
    void Retry(Job& job, long long delayMs) {
        if (delayMs < 0) delayMs = 500LL << job.attempt;
        ++job.attempt;
        later_.emplace(Clock::now() + std::chrono::milliseconds(delayMs), job.index);
    }

    void Answer(Job& job, HttpAnswer answer) {
        job.body.clear();
        job.body.shrink_to_fit();
        --left_;
        answered_(job.index, std::move(answer));
    }

    // The poll wakes at the next retry's time, and often enough to see a cancel.
    int WaitMs() const {
        int wait = 100;
        if (!later_.empty()) {
            const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(
                later_.top().first - Clock::now());
            wait = static_cast<int>(std::clamp<long long>(until.count(), 0, wait));
        }
        return wait;
    }

    using Timed = std::pair<Clock::time_point, std::size_t>;
    const ExternalCheckSettings& settings_;
    const std::function<void(std::size_t, HttpAnswer)>& answered_;
    std::unique_ptr<CURLM, MultiFree> multi_;
    HostQueues queues_;
    std::vector<Job> jobs_;  // never resized: the library holds pointers to them
    std::vector<std::unique_ptr<Transfer>> idle_;
    std::size_t left_ = 0;                                     // jobs not answered yet
    std::unordered_map<std::string, HttpAnswer> hostAnswers_;  // of hosts that were closed
    std::priority_queue<Timed, std::vector<Timed>, std::greater<>> later_;
    std::string userAgent_;
};

}  // namespace

CurlChecker::CurlChecker() {
    static CurlLibrary library;
}

CurlChecker::~CurlChecker() = default;

void CurlChecker::Check(const std::vector<HttpRequest>& requests,
                        const ExternalCheckSettings& settings,
                        const std::function<void(std::size_t, HttpAnswer)>& answered,
                        const std::function<bool()>& cancelled) {
    if (requests.empty()) return;
    Run run(requests, settings, answered);
    run.Go(cancelled);
}

std::string DefaultUserAgent() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return std::string("Tidewright/") + TW_VERSION + " (link checker; libcurl/" +
           (info && info->version ? info->version : "?") + ")";
}

}  // namespace tw::net
