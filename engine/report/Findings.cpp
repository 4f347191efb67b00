// SPDX-License-Identifier: Apache-2.0
#include "engine/report/Findings.h"

#include <algorithm>
#include <climits>
#include <map>

#include "core/platform/FileUtils.h"
#include "core/strings/Columns.h"

namespace tw {

void CheckResult::Sort() {
    // Page, then line, then offset; the stable sort keeps findings at the same place in the order
    // they were added.
    auto byPlace = [](const LinkFinding& a, const LinkFinding& b) {
        if (a.page != b.page) return a.page < b.page;
        if (a.line != b.line) return a.line < b.line;
        return a.offset < b.offset;
    };
    for (auto* list : {&broken, &untracked, &ignored, &caseMismatches, &spaced})
        std::stable_sort(list->begin(), list->end(), byPlace);
    std::stable_sort(brokenFragments.begin(), brokenFragments.end(),
                     [](const FragmentLinkFinding& a, const FragmentLinkFinding& b) {
                         if (a.page != b.page) return a.page < b.page;
                         if (a.line != b.line) return a.line < b.line;
                         return a.offset < b.offset;
                     });
    // Syntax errors have no offset, so page and line alone order them.
    std::stable_sort(syntaxErrors.begin(), syntaxErrors.end(), [](const auto& a, const auto& b) {
        return a.page != b.page ? a.page < b.page : a.line < b.line;
    });
    std::sort(orphans.begin(), orphans.end());
    std::sort(pages.begin(), pages.end());
    std::stable_sort(fileErrors.begin(), fileErrors.end(),
                     [](const FileError& a, const FileError& b) { return a.path < b.path; });
}

// Counts the external links whose status InfoOf marks as failing.
std::size_t CheckResult::ExternalFailures() const {
    return static_cast<std::size_t>(
        std::count_if(external.begin(), external.end(),
                      [](const ExternalLink& link) { return InfoOf(link.status).fails; }));
}

void CheckResult::FillColumns() {
    // Every finding that has an offset and no column yet (the reading of the page notes most),
    // grouped by page.
    std::map<std::string_view, std::vector<std::pair<unsigned, unsigned*>>> places;
    for (auto* list : {&broken, &untracked, &ignored, &caseMismatches, &spaced})
        for (LinkFinding& f : *list)
            if (f.column == 0) places[f.page].push_back({f.offset, &f.column});
    for (FragmentLinkFinding& f : brokenFragments)
        if (f.column == 0) places[f.page].push_back({f.offset, &f.column});
    std::string text;
    for (auto& [page, offsets] : places) {
        // Sorting puts the largest offset last, so it bounds the read: offsets 12, 300 and 40 read
        // up to 300, a 301-byte buffer.
        std::sort(offsets.begin(), offsets.end());
        // Only the bytes up to the last place are needed (a big page's first lines, often).
        const int upTo = static_cast<int>(std::min<unsigned>(offsets.back().first, INT_MAX - 1));
        text.resize(static_cast<std::size_t>(upTo) + 1);
        const int got = ReadFileChunk(page, text.data(), upTo, 0);
        if (got < 0) continue;  // gone since: no column
        // Shrunk to the bytes actually read, so ColumnCounter sees only real content.
        text.resize(static_cast<std::size_t>(got));
        ColumnCounter columns(text);
        // Each column is written through the stored pointer into its finding.
        for (auto& [offset, out] : offsets) *out = columns.At(offset);
    }
}

}  // namespace tw
