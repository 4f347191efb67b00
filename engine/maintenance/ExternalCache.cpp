// SPDX-License-Identifier: Apache-2.0
#include "engine/maintenance/ExternalCache.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "core/platform/ProgramFolders.h"
#include "core/platform/WholeFile.h"
#include "core/strings/PathText.h"
#include "engine/html/UrlText.h"

namespace tw {
namespace {

constexpr std::string_view kHeader = "# tidewright external links 1";

// Fields are separated by tabs and entries by line ends: both, and '%', are percent-encoded
// (DecodeUrl reads them back).
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Each byte listed here becomes '%' and two upper-case hex digits, so a tab turns into
        // "%09". Space and '=' are escaped as well, because the fragments field uses them as
        // separators.
        if (c == '%' || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '=') {
            static const char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Splits on every tab and keeps empty fields, so "a\t\tb" gives three. A line ending in a tab
// gives an empty last field, which is how an entry with no fragments still has six fields.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab - from));
        if (tab == std::string_view::npos) return fields;
        from = tab + 1;
    }
}

template <typename T>
bool Number(std::string_view text, T& value) {
    // True when from_chars reads a number at the start of the text; an empty field fails.
    return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc{};
}

}  // namespace

std::string ExternalCacheFile() {
    return JoinPath(CacheFolder(), "external-links.tsv");
}

bool EExternalCache::WorthKeeping(const HttpAnswer& answer) {
    // Only answers that arrived and carry a status from 1 to 499, other than 429, are kept. A 404
    // is kept; a 503 or a time-out is not.
    return answer.error == TransferError::None && answer.code > 0 && answer.code < 500 &&
           answer.code != 429;
}

void EExternalCache::Load() {
    std::string text;
    if (!ReadWholeFile(path_, text)) return;
    std::string_view rest = text;
    // Only the first line is compared with kHeader. A mismatch leaves the cache empty, and a later
    // Save replaces that file with this form.
    bool first = true;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (first && line != kHeader) return;  // another program's file, or a newer form
        first = false;
        if (line.empty() || line.front() == '#') continue;
        // URL, time, code, redirects, final URL, fragments ("name=1 other=0").
        const std::vector<std::string_view> f = Fields(line);
        if (f.size() != 6) continue;
        Entry entry;
        int redirects = 0;
        // The redirect number must be 0, 1 or 2, the three RedirectKind values; any other value
        // drops the line.
        if (!Number(f[1], entry.time) || !Number(f[2], entry.answer.code) ||
            !Number(f[3], redirects) || redirects < 0 || redirects > 2)
            continue;
        entry.answer.redirects = static_cast<RedirectKind>(redirects);
        entry.answer.finalUrl = DecodeUrl(f[4]);
        std::string_view fragments = f[5];
        while (!fragments.empty()) {
            const std::size_t space = fragments.find(' ');
            const std::string_view item = fragments.substr(0, space);
            fragments =
                space == std::string_view::npos ? std::string_view() : fragments.substr(space + 1);
            // Names have their '=' escaped, so the last '=' separates the name from its flag; only
            // "1" means found.
            const std::size_t equals = item.rfind('=');
            if (equals == std::string_view::npos) continue;
            entry.fragments.emplace_back(DecodeUrl(item.substr(0, equals)),
                                         item.substr(equals + 1) == "1");
        }
        // A later line for the same URL replaces an earlier one.
        entries_[DecodeUrl(f[0])] = std::move(entry);
    }
}

std::optional<HttpAnswer> EExternalCache::Find(const HttpRequest& request, long long maxAge,
                                               long long now) const {
    const auto it = entries_.find(request.url);
    // A miss when the URL is unknown, older than maxAge, or stamped in the future. Stored at 1000
    // with maxAge 86400, it misses at now 87401, since 86401 exceeds the limit.
    if (it == entries_.end() || now - it->second.time > maxAge || it->second.time > now)
        return std::nullopt;
    HttpAnswer answer = it->second.answer;
    for (const std::string& fragment : request.fragments) {
        const auto& known = it->second.fragments;
        const auto seen = std::find_if(known.begin(), known.end(),
                                       [&](const auto& f) { return f.first == fragment; });
        if (seen == known.end()) return std::nullopt;  // never asked: the page is needed
        // A fragment kept as absent is reported missing without a fetch. Kept fragments that were
        // not asked for are left out.
        if (!seen->second) answer.missingFragments.push_back(fragment);
    }
    return answer;
}

void EExternalCache::Store(const HttpRequest& request, const HttpAnswer& answer, long long now) {
    if (!WorthKeeping(answer)) return;
    Entry entry;
    entry.time = now;
    entry.answer = answer;
    // The kept fragment list stands in for missingFragments, and detail is dropped. A cached
    // answer therefore carries neither until Find rebuilds the missing list.
    entry.answer.missingFragments.clear();
    entry.answer.detail.clear();
    for (const std::string& fragment : request.fragments) {
        const auto& missing = answer.missingFragments;
        entry.fragments.emplace_back(
            fragment, std::find(missing.begin(), missing.end(), fragment) == missing.end());
    }
    // Replaces any earlier entry, so fragments recorded before but not asked this time are
    // forgotten.
    entries_[request.url] = std::move(entry);
}

bool EExternalCache::Save(long long now) const {
    // 30 days, that is 2592000 seconds. Older entries are left out of the file but stay in memory.
    constexpr long long kKept = 30LL * 86400;
    std::string text(kHeader);
    text += '\n';
    // Sorted, so that the file reads the same after every run that found the same answers.
    std::vector<const std::pair<const std::string, Entry>*> sorted;
    // Pointers into entries_, so sorting moves no entries.
    for (const auto& entry : entries_)
        if (now - entry.second.time <= kKept) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* item : sorted) {
        const Entry& e = item->second;
        text += Escape(item->first);
        text += '\t';
        text += std::to_string(e.time);
        text += '\t';
        text += std::to_string(e.answer.code);
        text += '\t';
        text += std::to_string(static_cast<int>(e.answer.redirects));
        text += '\t';
        text += Escape(e.answer.finalUrl);
        text += '\t';
        for (std::size_t i = 0; i < e.fragments.size(); ++i) {
            if (i) text += ' ';
            text += Escape(e.fragments[i].first);
            text += e.fragments[i].second ? "=1" : "=0";
        }
        text += '\n';
    }
    // False when the folder cannot be made or the write fails.
    if (!MakeFolders(PathDirectory(path_))) return false;
    return WriteFileAtomically(path_, text, 0644);
}

}  // namespace tw
