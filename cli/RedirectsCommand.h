// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace tw::cli {

// tidewright redirects [DIR]: prints the redirects for the moves in the site's history (for a
// server configured elsewhere). Exit status: 0, 2 bad usage or a site that cannot be loaded.
int RunRedirects(int argc, char** argv);

}  // namespace tw::cli
