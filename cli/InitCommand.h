// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace tw::cli {

// tidewright init [DIR]: writes a commented tidewright.toml for the site in DIR (the current
// folder by default) with what it finds there. Exit status: 0 written, 2 refused (one exists,
// no home page, a write that failed).
int RunInit(int argc, char** argv);

}  // namespace tw::cli
