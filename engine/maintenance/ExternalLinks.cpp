// SPDX-License-Identifier: Apache-2.0
#include "engine/maintenance/ExternalLinks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <ctime>
#include <optional>
#include <unordered_map>

#include "core/platform/WholeFile.h"
#include "core/strings/CaseFold.h"
#include "core/strings/Columns.h"
#include "engine/html/AttributeText.h"
#include "engine/html/UrlText.h"
#include "engine/maintenance/ExternalCache.h"
#include "engine/model/Iterators.h"
#include "engine/model/Node.h"
#include "engine/model/Progress.h"
#include "engine/model/Url.h"

namespace tw {
namespace {

// InfoOf and ExternalSummary index this by the numeric value of ExternalStatus, so its twelve rows
// must keep the enum's order.
constexpr ExternalStatusInfo kInfo[] = {
    {"ok", "Good external link", false},
    {"permanent-redirect", "Moved external link", false},
    {"temporary-redirect", "Redirected external link", false},
    {"broken", "Broken external link", true},
    {"broken-fragment", "Missing external place", true},
    {"timeout", "Timed out external link", true},
    {"not-resolved", "Unknown external host", true},
    {"tls-error", "TLS error on external link", true},
    {"refused", "Refused external link", true},
    {"failed", "Failed external link", true},
    {"skipped", "Ignored external link", false},
    {"unchecked", "Unchecked external link", false},
};

enum class Kind { Other, Http, Mail };

Kind KindOf(std::string_view url) {
    const std::string head = AsciiLower(url.substr(0, 8));
    if (head.starts_with("http://") || head.starts_with("https://") || url.starts_with("//"))
        return Kind::Http;
    if (head.starts_with("mailto:")) return Kind::Mail;
    return Kind::Other;
}

std::string_view FragmentOf(std::string_view url) {
    // The text after the first '#', so "p#a#b" gives "a#b"; empty when there is no '#'.
    const std::size_t hash = url.find('#');
    return hash == std::string_view::npos ? std::string_view() : url.substr(hash + 1);
}

bool Accepted(int code, const ExternalCheckSettings& settings) {
    // Ranges are inclusive and any one may match; with an empty accept list every code is
    // rejected.
    for (const auto& [low, high] : settings.accept)
        if (code >= low && code <= high) return true;
    return false;
}

// Characters an address may hold in its local part without quotes (RFC 5322's atext and dot).
bool LocalChar(char c) {
    // Bytes of 0x80 and above are let through, so UTF-8 local parts pass.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-/=?^_`{|}~.").find(c) != std::string_view::npos ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool ValidAddress(std::string_view address) {
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos || at == 0 || at + 1 >= address.size()) return false;
    const std::string_view local = address.substr(0, at), domain = address.substr(at + 1);
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos)
        return false;
    if (!std::all_of(local.begin(), local.end(), LocalChar)) return false;
    // A host name of labels, or an address literal in brackets.
    if (domain.front() == '[') return domain.back() == ']';
    std::size_t from = 0;
    // Each pass takes the label up to the next dot or the end. After the last label, from passes
    // the size and the loop stops. A trailing dot, as in "b.org.", leaves an empty label and
    // fails.
    while (from <= domain.size()) {
        const std::size_t dot = std::min(domain.find('.', from), domain.size());
        const std::string_view label = domain.substr(from, dot - from);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' ||
                  static_cast<unsigned char>(c) >= 0x80))
                return false;
        from = dot + 1;
    }
    return true;
}

}  // namespace

const ExternalStatusInfo& InfoOf(ExternalStatus status) {
    return kInfo[static_cast<int>(status)];
}

std::string ExternalOutcome(const ExternalLink& link) {
    switch (link.status) {
        case ExternalStatus::PermanentRedirect:
        case ExternalStatus::TemporaryRedirect:
            return "moved to " + link.finalUrl;
        case ExternalStatus::Broken:
            // A Broken link with no status, such as an invalid mailto:, shows its detail instead
            // of a code.
            return link.code ? std::to_string(link.code) : link.detail;
        case ExternalStatus::BrokenFragment:
        case ExternalStatus::Ok:
        case ExternalStatus::Skipped:
        case ExternalStatus::Unchecked:
            return {};
        // The network failures, Timeout through Failed, show the failure's own words.
        default:
            return link.detail;
    }
}

std::string ExternalSummary(const std::vector<ExternalLink>& links, bool cancelled) {
    // One counter per status, indexed by its value as kInfo is.
    std::array<std::size_t, std::size(kInfo)> counts{};
    std::size_t cached = 0, failed = 0;
    for (const ExternalLink& link : links) {
        ++counts[static_cast<std::size_t>(link.status)];
        cached += link.cached;
        // Every status marked fails adds to one broken total, so a 404, a time-out and a missing
        // fragment all count. Six good links, two 404s and a time-out give "6 good, 3 broken".
        failed += InfoOf(link.status).fails;
    }
    const auto count = [&](ExternalStatus status) {
        return std::to_string(counts[static_cast<std::size_t>(status)]);
    };
    std::string text = std::to_string(links.size()) +
                       " distinct external links: " + count(ExternalStatus::Ok) + " good, " +
                       std::to_string(failed) + " broken, " +
                       count(ExternalStatus::PermanentRedirect) + " moved permanently, " +
                       count(ExternalStatus::TemporaryRedirect) + " redirected, " +
                       count(ExternalStatus::Skipped) + " ignored";
    if (cached) {
        text += "; ";
        text += std::to_string(cached);
        text += " answered from the cache";
    }
    if (cancelled)
        text += std::string("\nThe check was cancelled: ") + count(ExternalStatus::Unchecked) +
                " were not checked";
    return text;
}

std::string ExternalMessage(const ExternalLink& link) {
    std::string text(InfoOf(link.status).text);
    // Only the first byte is lowered: "Broken external link" becomes "broken external link".
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    text += " \"";
    text += link.url;
    text += '"';
    if (const std::string outcome = ExternalOutcome(link); !outcome.empty()) {
        text += " (";
        text += outcome;
        text += ')';
    }
    return text;
}

void EExternalCollector::Add(const EHtmlNode& page, const EUrl& url) {
    // Only positions are kept here; Finish reads the text again from the page file.
    if (!url.IsExternal() || KindOf(url.text) == Kind::Other) return;
    byPage_[page.GetPath()].push_back(
        {url.start, url.end, url.line, static_cast<std::uint8_t>(url.source), url.IsIgnored()});
}

std::vector<ExternalLink> EExternalCollector::Finish() {
    std::vector<ExternalLink> links;
    std::unordered_map<std::string, std::size_t> index;
    std::string content;
    for (auto& [page, seen] : byPage_) {
        // Sorted by offset, so each page's places, and the order in which URLs are first met,
        // follow the file.
        std::sort(seen.begin(), seen.end(),
                  [](const Seen& a, const Seen& b) { return a.offset < b.offset; });
        content.clear();  // the read appends
        // A page that cannot be read yields empty content, so every one of its places is skipped
        // below.
        if (!ReadWholeFile(page, content)) content.clear();
        ColumnCounter columns(content);
        for (const Seen& s : seen) {
            if (s.end >= content.size()) continue;  // the page changed since it was read
            EUrl probe;
            probe.start = s.offset;
            probe.end = s.end;
            probe.source = static_cast<UrlSource>(s.source);
            // The parsed URL stops before query and fragment. WholeUrlEnd finds the offset of the
            // last byte of the whole written URL; that end is inclusive, hence the + 1.
            const std::uint32_t end = WholeUrlEnd(content, probe);
            const std::string_view written(content.data() + s.offset, end - s.offset + 1);
            // Character references are decoded and surrounding white space is trimmed. A query
            // written with "&amp;" or a padded attribute value then gives the same key as the
            // plain text.
            std::string text = DecodeCharacterReferences(written, s.offset).text;
            const auto [first, last] = TrimmedRange(text);
            text = text.substr(first, last - first);
            // index maps each distinct text to its position in links. byPage_ is ordered by path,
            // so the result runs by page, then by offset.
            const auto [it, fresh] = index.try_emplace(text, links.size());
            if (fresh) {
                links.emplace_back();
                links.back().url = text;
            }
            ExternalLink& link = links[it->second];
            // A link is ignored when any one of its places is.
            link.ignored = link.ignored || s.ignored;
            link.places.push_back({page, s.line, s.offset, end, columns.At(s.offset)});
        }
    }
    // Emptied, so a later Finish starts from nothing.
    byPage_.clear();
    return links;
}

bool GatherExternalLinks(ENode* root, std::vector<ExternalLink>& links, GUIProgress* progress) {
    EExternalCollector collector;
    for (EHtmlNode* each : PagesBelow(root)) {
        EHtmlNode& page = *each;
        if (progress) {
            bool cancel = false;
            progress->SetFolder(page.GetPath(), &cancel);
            // A cancel returns at once and leaves links untouched.
            if (cancel) return false;
        }
        // URL lists are cleared before and after parsing, so no page still holds one once the
        // gathering ends.
        page.ClearUrls();
        page.ParseUrls(nullptr);
        for (const EUrl& url : page.Urls()) collector.Add(page, url);
        page.ClearUrls();
    }
    links = collector.Finish();
    return true;
}

bool ValidMailto(std::string_view url) {
    // The first seven bytes are taken to be "mailto:", and everything from '?' on is dropped.
    // "mailto:?subject=x" leaves nothing and fails.
    std::string_view rest = url.substr(std::min<std::size_t>(7, url.size()));  // "mailto:"
    rest = rest.substr(0, rest.find('?'));
    if (rest.empty()) return false;
    // Percent escapes are decoded before splitting, so an encoded comma also separates addresses.
    const std::string decoded = DecodeUrl(rest);
    std::string_view list = decoded;
    while (true) {
        const std::size_t comma = list.find(',');
        std::string_view address = list.substr(0, comma);
        while (!address.empty() && address.front() == ' ') address.remove_prefix(1);
        while (!address.empty() && address.back() == ' ') address.remove_suffix(1);
        // Each comma-separated address, with spaces trimmed, must pass. A trailing comma leaves an
        // empty address, which fails.
        if (!ValidAddress(address)) return false;
        if (comma == std::string_view::npos) return true;
        list.remove_prefix(comma + 1);
    }
}

std::string FetchAddress(std::string_view url) {
    url = url.substr(0, url.find('#'));
    std::string out = url.starts_with("//") ? "http:" : "";
    for (char c : url) {
        const auto b = static_cast<unsigned char>(c);
        // Control bytes, space, DEL and every byte above DEL are percent-encoded. '%' itself is
        // not, so existing escapes stay as written.
        if (b <= 0x20 || b >= 0x7f) {
            static const char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

bool ParseAcceptList(std::string_view text, std::vector<std::pair<int, int>>& ranges,
                     std::string& error) {
    ranges.clear();
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // An item is "low..high" or a single code, which is read as both ends.
        const std::size_t dots = item.find("..");
        const std::string_view lowText = item.substr(0, dots);
        const std::string_view highText =
            dots == std::string_view::npos ? lowText : item.substr(dots + 2);
        int low = 0, high = 0;
        const auto lowEnd = std::from_chars(lowText.data(), lowText.data() + lowText.size(), low);
        const auto highEnd =
            std::from_chars(highText.data(), highText.data() + highText.size(), high);
        // Both numbers must use their whole text and satisfy 100 <= low <= high <= 999. "404..400"
        // and "20x" fail, as does the empty item in ",200". A trailing comma, as in "200,", leaves
        // no further item and is accepted.
        if (item.empty() || lowEnd.ec != std::errc{} ||
            lowEnd.ptr != lowText.data() + lowText.size() || highEnd.ec != std::errc{} ||
            highEnd.ptr != highText.data() + highText.size() || low < 100 || high > 999 ||
            low > high) {
            error = std::string("\"") + std::string(item) +
                    "\" is not a status code or a range of them (such as 200..299)";
            return false;
        }
        ranges.emplace_back(low, high);
    }
    // An empty text gives no ranges and is refused.
    if (ranges.empty()) {
        error = "no status codes given";
        return false;
    }
    return true;
}

bool ParseAge(std::string_view text, long long& seconds) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || value < 0) return false;
    // Whatever follows the number is the unit. "1.5h" leaves ".5h", which is no unit, so it fails.
    const std::string_view unit(end, text.data() + text.size() - end);
    const long long scale = unit.empty() || unit == "s" ? 1
                            : unit == "m"               ? 60
                            : unit == "h"               ? 3600
                            : unit == "d"               ? 86400
                            : unit == "w"               ? 604800
                                                        : 0;
    if (!scale) return false;
    // Example: "2w" gives 2 * 604800 = 1209600 seconds.
    seconds = value * scale;
    return true;
}

EExternalResults& EExternalResults::Instance() {
    // Created on first use and shared for the life of the program.
    static EExternalResults results;
    return results;
}

void EExternalResults::Keep(const std::string& siteDirectory, std::vector<ExternalLink> links) {
    // byPlace_ holds pointers into the vector about to be replaced, so every place under this
    // site's directory is removed first. The match is on the prefix of the page path.
    std::erase_if(byPlace_,
                  [&](const auto& entry) { return entry.first.first.starts_with(siteDirectory); });
    std::vector<ExternalLink>& kept = bySite_[siteDirectory] = std::move(links);
    // These pointers into kept stay valid until the next Keep for this site replaces the vector.
    for (const ExternalLink& link : kept)
        for (const ExternalPlace& place : link.places) byPlace_[{place.page, place.offset}] = &link;
}

const ExternalLink* EExternalResults::At(const std::string& page, std::uint32_t offset,
                                         std::string_view text) const {
    const auto it = byPlace_.find({page, offset});
    if (it == byPlace_.end()) return nullptr;
    // The record names the same address, its scheme aside ("//host" is read as http:).
    std::string written = DecodeUrl(StripFragmentOrQueryView(it->second->url));
    if (const std::size_t colon = written.find("//"); colon != std::string::npos)
        written.erase(0, colon);
    // A different URL now written at the same offset does not end with the record's address, so
    // the result is null.
    return text.ends_with(written) ? it->second : nullptr;
}

const std::vector<ExternalLink>* EExternalResults::Of(const std::string& siteDirectory) const {
    const auto it = bySite_.find(siteDirectory);
    return it == bySite_.end() ? nullptr : &it->second;
}

void Judge(ExternalLink& link, const HttpAnswer& answer, std::string_view fragment,
           const ExternalCheckSettings& settings) {
    // Code, final URL and detail are copied for every answer, whether it failed or not.
    link.code = answer.code;
    link.finalUrl = answer.finalUrl;
    link.detail = answer.detail;
    // A transfer failure decides the status on its own; only an answer that arrived goes on to the
    // checks below.
    switch (answer.error) {
        case TransferError::Timeout:
            link.status = ExternalStatus::Timeout;
            return;
        case TransferError::NotResolved:
            link.status = ExternalStatus::NotResolved;
            return;
        case TransferError::Tls:
            link.status = ExternalStatus::TlsError;
            return;
        case TransferError::Refused:
            link.status = ExternalStatus::Refused;
            return;
        case TransferError::Failed:
            link.status = ExternalStatus::Failed;
            return;
        case TransferError::None:
            break;
    }
    // Acceptance is checked first, so a 404 reached through a permanent redirect is Broken, not
    // PermanentRedirect.
    if (!Accepted(answer.code, settings)) {
        link.status = ExternalStatus::Broken;
        return;
    }
    const auto& missing = answer.missingFragments;
    // Only this link's fragment counts. If a request asked for "a" and "b" and only "b" is
    // missing, the "#a" link stays good.
    if (!fragment.empty() && std::find(missing.begin(), missing.end(), fragment) != missing.end()) {
        link.status = ExternalStatus::BrokenFragment;
        return;
    }
    // A 200 after a permanent redirect is PermanentRedirect; with no redirect it is Ok.
    link.status = answer.redirects == RedirectKind::Permanent   ? ExternalStatus::PermanentRedirect
                  : answer.redirects == RedirectKind::Temporary ? ExternalStatus::TemporaryRedirect
                                                                : ExternalStatus::Ok;
}

bool CheckExternalLinks(std::vector<ExternalLink>& links, EHttpChecker& checker,
                        const ExternalCheckSettings& settings, GUIProgress* progress) {
    // One request per address: "page#a" and "page#b" are one fetch that looks for both.
    std::vector<HttpRequest> requests;
    std::vector<std::vector<std::size_t>> linksOf;  // per request, the links it answers
    std::unordered_map<std::string, std::size_t> byAddress;
    for (std::size_t i = 0; i < links.size(); ++i) {
        ExternalLink& link = links[i];
        // Every link starts Unchecked, so a cancel leaves the links it never reached marked that
        // way.
        link.status = ExternalStatus::Unchecked;
        if (link.ignored) {
            link.status = ExternalStatus::Skipped;
            continue;
        }
        // mailto: links are judged by syntax alone and never fetched.
        if (KindOf(link.url) == Kind::Mail) {
            const bool valid = ValidMailto(link.url);
            link.status = valid ? ExternalStatus::Ok : ExternalStatus::Broken;
            if (!valid) link.detail = "not a valid e-mail address";
            continue;
        }
        const auto [it, fresh] = byAddress.try_emplace(FetchAddress(link.url), requests.size());
        if (fresh) {
            requests.push_back({it->first, {}});
            linksOf.emplace_back();
        }
        HttpRequest& request = requests[it->second];
        const std::string fragment = DecodeUrl(FragmentOf(link.url));
        // Each fragment is asked for once per request.
        if (!fragment.empty() && std::find(request.fragments.begin(), request.fragments.end(),
                                           fragment) == request.fragments.end())
            request.fragments.push_back(fragment);
        linksOf[it->second].push_back(i);
    }

    // One clock reading serves every age test and every stored time in this run.
    const long long now = static_cast<long long>(std::time(nullptr));
    EExternalCache cache(settings.cacheFile.empty() ? ExternalCacheFile() : settings.cacheFile);
    if (settings.useCache) cache.Load();
    // Judges every link of request r, each against its own decoded fragment.
    const auto judgeAll = [&](std::size_t r, const HttpAnswer& answer, bool cached) {
        for (std::size_t i : linksOf[r]) {
            Judge(links[i], answer, DecodeUrl(FragmentOf(links[i].url)), settings);
            links[i].cached = cached;
        }
    };
    // asked[k] is the requests index of toFetch[k], because the checker numbers its answers by
    // their place in toFetch.
    std::vector<std::size_t> asked;  // requests the cache could not answer
    std::vector<HttpRequest> toFetch;
    for (std::size_t r = 0; r < requests.size(); ++r) {
        if (settings.useCache)
            if (std::optional<HttpAnswer> kept =
                    cache.Find(requests[r], settings.maxAgeSeconds, now)) {
                judgeAll(r, *kept, true);
                continue;
            }
        asked.push_back(r);
        toFetch.push_back(requests[r]);
    }

    // The progress counts only the fetches, not the answers that came from the cache.
    if (progress)
        progress->Begin("Checking external links", static_cast<int>(toFetch.size()), nullptr);
    int answered = 0;
    bool cancelled = false;
    checker.Check(
        toFetch, settings,
        [&](std::size_t index, HttpAnswer answer) {
            const std::size_t r = asked[index];
            judgeAll(r, answer, false);
            // Store keeps only the answers that WorthKeeping accepts.
            if (settings.useCache) cache.Store(requests[r], answer, now);
            ++answered;
            if (progress) progress->Step(requests[r].url, 1);
        },
        [&] {
            // Without a progress nothing can cancel; once set, cancelled stays true.
            if (!progress) return false;
            bool cancel = false;
            progress->SetFolder({}, &cancel);
            cancelled = cancelled || cancel;
            return cancelled;
        });
    if (progress) progress->End();
    // What was answered is kept even after a cancel: the next run starts from there.
    if (settings.useCache && answered > 0) cache.Save(now);
    // False whenever the cancel callback has seen a cancel.
    return !cancelled;
}

}  // namespace tw
