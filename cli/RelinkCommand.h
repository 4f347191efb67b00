// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace tw::cli {

// tidewright relink [DIR]: finds the site's files moved by other programs since Tidewright
// last saw them and gives the links they broke the files' new places. Exit status: 0 done
// (or nothing to do), 1 some links were left (a file with several candidates, a page that
// could not be written), 2 bad usage or a site that cannot be loaded, 130 cancelled.
int RunRelink(int argc, char** argv);

}  // namespace tw::cli
