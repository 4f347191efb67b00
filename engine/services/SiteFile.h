// SPDX-License-Identifier: Apache-2.0
#pragma once
// A site's own settings, kept in its folder as "tidewright.toml" so that they travel with the
// site (into its repository, into CI):
//
//     home = "index.html"
//     server = "example.org/~me"
//     defaults = ["index.html", "index.htm"]
//     exclude = ["drafts"]
//     orphans = "unreached"            # or "unlinked"
//     external = true                  # check http(s) links too
//     accept = "200..299,403"          # the status codes that count as a good external link
//     [ignore]
//     links = ["/calendar*", "re:^https://example\\.org/", "mailto:*"]
//     orphans = ["_sources/**", { pattern = "*.bak", reason = "editor backups" }]

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/IgnoreRules.h"

namespace tw {

inline constexpr const char* kSiteFileName = "tidewright.toml";

struct SiteFile {
    bool present = false;
    std::optional<std::string> home, server;
    std::optional<std::vector<std::string>> defaults;
    std::vector<std::string> exclude;
    // "unlinked": an orphan is a file no file links to; "unreached": one the home page does
    // not reach.
    std::optional<bool> totalOrphans;
    std::optional<bool> external;
    std::vector<std::pair<int, int>> accept;  // empty: the default (200..299)
    IgnoreRules ignore;
};

// Reads DIR/tidewright.toml. True when it is absent (nothing `present`) or read; false with
// the reason, naming the file and line, in `problem`: a syntax error, an unknown key, a value
// of the wrong type, a bad pattern.
bool ReadSiteFile(const std::string& directory, SiteFile& out, std::string& problem);

// A commented tidewright.toml for a site: the settings given, the rest shown as comments.
std::string SiteFileText(const std::string& home, const std::string& server,
                         const std::vector<std::string>& defaults);

}  // namespace tw
