// SPDX-License-Identifier: Apache-2.0
#pragma once
// The answers external links gave, kept between runs in a text file (one address a line),
// so that a second check within the maximum age asks the network nothing. Only definite
// answers are kept: a time-out, a refused connection, 429 or a 5xx is asked again next time.

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/maintenance/ExternalLinks.h"

namespace tw {

// The cache's file: external-links.tsv in CacheFolder().
std::string ExternalCacheFile();

class EExternalCache {
  public:
    explicit EExternalCache(std::string path) : path_(std::move(path)) {}

    // Reads the file; a missing or unreadable one is an empty cache, a line that cannot be
    // read is left out.
    void Load();
    // The kept answer when it is at most `maxAge` seconds old and names every fragment asked.
    std::optional<HttpAnswer> Find(const HttpRequest& request, long long maxAge,
                                   long long now) const;
    void Store(const HttpRequest& request, const HttpAnswer& answer, long long now);
    // Writes the whole file (through a temporary one); entries older than 30 days go.
    bool Save(long long now) const;

    static bool WorthKeeping(const HttpAnswer& answer);

  private:
    struct Entry {
        long long time = 0;
        HttpAnswer answer;
        std::vector<std::pair<std::string, bool>> fragments;  // checked: found or not
    };
    std::string path_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace tw
