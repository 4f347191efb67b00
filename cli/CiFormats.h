// SPDX-License-Identifier: Apache-2.0
#pragma once
// The outputs CI systems read: SARIF 2.1.0 (code scanning), JUnit XML (test reports) and
// GitHub Actions workflow commands (annotations on the changed lines).

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/PathShown.h"
#include "engine/report/Findings.h"

namespace tw::cli {

enum class Severity { Error, Warning, Note };

// One finding as CI tools list them: a rule, a file, a place in it (0 when none), a message.
struct Issue {
    std::string_view rule;
    Severity severity = Severity::Error;
    std::string path;
    unsigned line = 0, column = 0;
    std::string message;
};

// The findings of a check that CI reports carry (broken links and fragments, case
// mismatches, orphans, syntax errors, unreadable files), file by file in the report's order.
std::vector<Issue> IssuesOf(const CheckResult& result);

void WriteSarif(const CheckResult& result, const PathShown& shown, std::FILE* out);
void WriteJUnit(const CheckResult& result, const PathShown& shown, std::FILE* out);
void WriteGitHub(const CheckResult& result, const PathShown& shown, std::FILE* out);

}  // namespace tw::cli
