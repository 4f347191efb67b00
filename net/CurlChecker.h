// SPDX-License-Identifier: Apache-2.0
#pragma once
// External links over HTTP(S): libcurl's multi interface on the calling thread, many
// requests at once within a global and a per-host limit, connections kept and reused
// (HTTP/2 where the server offers it). HEAD first, GET when HEAD is refused or a fragment
// must be looked for; redirects followed one hop at a time, so that permanent ones are told
// from temporary ones; 429, 502, 503, time-outs and dropped connections tried again after
// an exponential pause (or the server's Retry-After).

#include "engine/maintenance/ExternalLinks.h"

namespace tw::net {

class CurlChecker final : public EHttpChecker {
  public:
    CurlChecker();
    ~CurlChecker() override;
    CurlChecker(const CurlChecker&) = delete;
    CurlChecker& operator=(const CurlChecker&) = delete;

    void Check(const std::vector<HttpRequest>& requests, const ExternalCheckSettings& settings,
               const std::function<void(std::size_t, HttpAnswer)>& answered,
               const std::function<bool()>& cancelled) override;
};

// "Tidewright/VERSION (link checker; libcurl/VERSION)".
std::string DefaultUserAgent();

}  // namespace tw::net
