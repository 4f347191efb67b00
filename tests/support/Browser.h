// SPDX-License-Identifier: Apache-2.0
#pragma once
// Pages tried in the browser people open reports with: headless Chromium, when installed.

#include <string>

namespace tw::test {

// The Chromium program, or null when none is installed (the test is then skipped).
const char* FindChromium();
// The page's document as the browser leaves it once its scripts have run.
std::string DumpDom(const char* browser, const std::string& page);

}  // namespace tw::test
