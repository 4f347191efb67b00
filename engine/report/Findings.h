// SPDX-License-Identifier: Apache-2.0
#pragma once
// What a check of a site found, as data: each front end (the command line's text and JSON,
// the window's lists) formats the same findings.

#include <string>
#include <vector>

#include "engine/maintenance/ExternalLinks.h"
#include "engine/report/Overview.h"

namespace tw {

struct LinkFinding {
    std::string page;  // full path of the page
    unsigned line = 0;
    unsigned offset = 0;  // of the URL's first byte in the file
    unsigned column = 0;  // its first character's, counted in characters from 1 (FillColumns)
    std::string url;      // the URL's text as recorded
    std::string path;     // its site-relative path
    std::string file;     // for a case mismatch: the name of the file it resolved to
};

// A "#part" that names no place of its page.
struct FragmentLinkFinding {
    std::string page;
    unsigned line = 0;
    unsigned offset = 0;
    unsigned column = 0;
    std::string url;  // as written, fragment included
    std::string fragment;
};

struct SyntaxFinding {
    std::string page;
    int line = 0;
    std::string message;
};

// A file or folder that could not be read: its findings are missing from the report.
struct FileError {
    std::string path;
    std::string message;
};

struct CheckResult {
    std::string name, directory, homePage, server;
    SiteSummaryCounts summary;
    bool wholeSite = true;
    std::vector<LinkFinding> broken, untracked, ignored, caseMismatches;
    std::vector<LinkFinding> spaced;  // URLs written with white space around them
    std::vector<FragmentLinkFinding> brokenFragments;
    std::vector<std::string> orphans;
    std::vector<SyntaxFinding> syntaxErrors;
    std::vector<FileError> fileErrors;
    std::vector<std::string> pages;  // every page checked (full paths, sorted)
    // With the external check: each distinct URL, what it answered and where it is written.
    bool externalChecked = false;
    bool externalCancelled = false;  // the check stopped early: some are Unchecked
    std::vector<ExternalLink> external;

    // External URLs that count as broken links.
    std::size_t ExternalFailures() const;

    // Page, then line, then position: the order every output lists findings in.
    void Sort();
    // The column of each link finding, from its byte offset: one read of each page that has
    // findings (the load keeps no page's text).
    void FillColumns();
};

}  // namespace tw
