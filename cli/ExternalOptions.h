// SPDX-License-Identifier: Apache-2.0
#pragma once
// The options that say how external links are checked, shared by check --external and
// fix --redirects.

#include <string>

#include <CLI/CLI.hpp>

#include "engine/maintenance/ExternalLinks.h"

namespace tw {
class ESite;
}

namespace tw::cli {

struct ExternalOptions {
    std::string accept;
    std::string maxAge = "1d";
    bool noCache = false;
    ExternalCheckSettings network;

    // Adds --accept, --max-age, --no-cache, --timeout, --retries, --parallel, --per-host and
    // --cacert under `group`.
    void Add(CLI::App& app, const std::string& group);
    // The settings, the site's own accept list where --accept gives none; false with the
    // reason in `problem` on a bad value.
    bool Settle(const ESite& site, std::string& problem);
};

}  // namespace tw::cli
