// SPDX-License-Identifier: Apache-2.0
#pragma once
// The modern report of a check: one self-contained page (no network) with the summary in
// figures, broken links grouped by the file they miss, orphans grouped by folder, case
// mismatches, broken fragments, syntax errors and a chart of page weights; tables sort on a
// click and a search box filters every list. Paths are relative to the report's folder, so
// the page can be published beside the site (a CI artifact).

#include <cstdio>
#include <string>

#include "engine/report/Findings.h"

namespace tw::cli {

// `reportFolder`: where the page will be (paths and links are relative to it).
void WriteHtmlReport(const CheckResult& result, const std::string& reportFolder, std::FILE* out);

}  // namespace tw::cli
