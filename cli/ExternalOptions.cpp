// SPDX-License-Identifier: Apache-2.0
#include "cli/ExternalOptions.h"

#include "engine/model/Site.h"

namespace tw::cli {

// Each option writes straight into a field of this struct when CLI11 parses. The ranges on
// --timeout, --retries, --parallel and --per-host and the file check on --cacert are enforced at
// parse time, so Settle only has to turn the two text options into values.
void ExternalOptions::Add(CLI::App& app, const std::string& group) {
    // The accept list stays as raw text here; Settle parses it once the site is known.
    app.add_option("--accept", accept,
                   "status codes that count as good, such as 200..299,403 (default 200..299)")
        ->group(group);
    app.add_option("--max-age", maxAge,
                   "use answers kept from earlier checks up to this age: 90s, 30m, 12h, 1d "
                   "(the default), 2w, or 0")
        ->group(group);
    app.add_flag("--no-cache", noCache, "ask every server again and keep nothing")->group(group);
    app.add_option("--timeout", network.timeoutSeconds, "seconds a request may take (20)")
        ->check(CLI::Range(0.1, 3600.0))
        ->group(group);
    app.add_option("--retries", network.retries,
                   "tries after 429, 502, 503, a time-out or a dropped connection (3)")
        ->check(CLI::Range(0, 10))
        ->group(group);
    app.add_option("--parallel", network.parallel, "requests at once (64)")
        ->check(CLI::Range(1, 1024))
        ->group(group);
    app.add_option("--per-host", network.perHost, "requests at once to one host (4)")
        ->check(CLI::Range(1, 64))
        ->group(group);
    app.add_option("--cacert", network.caCert,
                   "trust the certificates in FILE (PEM) instead of the system's")
        ->check(CLI::ExistingFile)
        ->group(group);
}

bool ExternalOptions::Settle(const ESite& site, std::string& problem) {
    // A nonempty --accept wins over the site's own list. When both are empty, network.accept keeps
    // whatever ExternalCheckSettings starts with.
    if (!accept.empty()) {
        std::string why;
        if (!ParseAcceptList(accept, network.accept, why)) {
            problem = "--accept: " + why;
            return false;
        }
    } else if (!site.acceptCodes.empty()) {
        network.accept = site.acceptCodes;
    }
    // maxAge defaults to "1d", so this parse runs even without --max-age. A failed parse returns
    // before useCache is set.
    if (!ParseAge(maxAge, network.maxAgeSeconds)) {
        problem = "--max-age: \"" + maxAge + "\" is not an age (such as 90s, 30m, 12h, 1d, 2w)";
        return false;
    }
    network.useCache = !noCache;
    return true;
}

}  // namespace tw::cli
