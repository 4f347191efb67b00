// SPDX-License-Identifier: Apache-2.0
// The network module's one entry point, looked up by name when the module is loaded.
#include <memory>

#include "net/CurlChecker.h"

extern "C" __attribute__((visibility("default"))) void tw_net_make_checker(
    std::unique_ptr<tw::EHttpChecker>* out) {
    *out = std::make_unique<tw::net::CurlChecker>();
}
