// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/PathShown.h"
#include "engine/report/Findings.h"

namespace tw::cli {

// One line per finding ("PAGE:LINE:COL: broken link "URL"", ...), then the overview; the
// kinds coloured when `colour`; without `overview`, the findings alone.
void WriteText(const CheckResult& result, const PathShown& shown, bool colour, std::FILE* out,
               bool overview = true);
// One JSON object (the contract is in docs/user-guide.md).
void WriteJson(const CheckResult& result, std::FILE* out);
// Appends `text` as a JSON string literal, always valid UTF-8.
void JsonString(std::string& out, std::string_view text);
// Writes out a report's buffer once it holds 64 KiB (or whatever it holds, with `force`), so a
// big report never sits whole in memory.
void Flush(std::string& buffer, std::FILE* out, bool force = false);
// A site as JSON: {"name", "directory", "homePage", "server"}.
std::string SiteJson(std::string_view name, std::string_view directory, std::string_view homePage,
                     std::string_view server);
// The counts of a site summary as JSON members ("files": N, ..., "orphans": N).
std::string SummaryJsonFields(const SiteSummaryCounts& counts);
// A JSON array of strings.
std::string JsonStrings(const std::vector<std::string>& items);
// A unified diff of a page whose rewrite changes lines but never adds or removes one: each
// changed line as a hunk of its own.
std::string LineDiff(const std::string& before, const std::string& after,
                     const std::string& oldContent, const std::string& newContent);

}  // namespace tw::cli
