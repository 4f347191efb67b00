// SPDX-License-Identifier: Apache-2.0
#include "engine/report/Overview.h"

#include <cmath>

#include "core/platform/FileUtils.h"
#include "core/platform/FolderListing.h"
#include "core/strings/PathText.h"
#include "core/strings/Strings.h"
#include "engine/model/Site.h"
#include "engine/model/Traverse.h"

namespace tw {

// Counts a file as an image only by what IsImageFile says of its path; it always returns true, so
// no file stops the walk.
bool ESiteOverview::VisitFile(EFileNode* node) {
    if (IsImageFile(node->GetPath())) ++imageFiles;
    return true;
}

bool ESiteOverview::VisitHtml(EHtmlNode* page) {
    // Only nodes whose IsHtml holds count as HTML files, but the link counts below are added for
    // every node visited here.
    if (page->IsHtml()) ++htmlFiles;
    // A page that was never parsed holds -1: it has no links counted.
    externalLinks += std::max(page->externalUrlCount, 0);
    internalLinks += std::max(page->localUrlCount, 0);
    return true;
}

std::uint64_t SiteFolderBytes(std::string_view folder) {
    return FileBytesBelow(std::string(StripTrailingSep(folder)));
}

// The folder, file and broken-link counts come from the site itself; the walk from the site's root
// node only gathers the HTML, image and link counts, so a site whose directory has no node keeps
// those at zero.
SiteSummaryCounts CountSite(const EAppSite& site, std::optional<std::uint64_t> bytes) {
    SiteSummaryCounts c;
    c.brokenLinks = site.TotalBrokenCount();
    ESiteOverview overview;
    if (ENode* root = site.FindNode(site.GetDirectory()))
        TTraverse<TIterPreOrderTyped>(root, overview).Run("", 50);
    // Given bytes are used as they stand; otherwise the folder is summed now.
    c.bytes = bytes ? *bytes : SiteFolderBytes(site.GetDirectory());
    // Every node that is not a folder counts as a file.
    c.files = site.NodeCount() - site.FolderCount();
    c.folders = site.FolderCount();
    c.htmlFiles = overview.htmlFiles;
    c.imageFiles = overview.imageFiles;
    // What is left once HTML and image files are taken away; for example, 40 files with 12 pages
    // and 10 images give 18.
    c.otherFiles = c.files - c.htmlFiles - c.imageFiles;
    c.internalLinks = overview.internalLinks;
    c.externalLinks = overview.externalLinks;
    // Orphans are only reported for a whole site.
    c.orphans = site.IsWholeSite() ? static_cast<int>(site.orphans.size()) : 0;
    return c;
}

std::string FormatSiteSummary(const SiteSummaryCounts& c, int templateId, bool wholeSite) {
    // Rounded up to whole kilobytes: 1500 bytes give 2 KB, 1024 give 1 KB, and 0 give 0 KB.
    std::string size = FormatPrintf("%.0f KB", std::ceil(static_cast<double>(c.bytes) / 1024.0));
    std::string orphanText =
        wholeSite ? FormatPrintf(std::string(LoadString(357)).c_str(), c.orphans) : "";
    // The ten arguments go in the order the template's conversions expect, the orphan text last;
    // when only sections are tracked that text is empty.
    return FormatPrintf(std::string(LoadString(templateId)).c_str(), c.files, c.folders,
                        size.c_str(), c.htmlFiles, c.imageFiles, c.otherFiles, c.internalLinks,
                        c.externalLinks, c.brokenLinks, orphanText.c_str());
}

// Either out-pointer may be null and is then left alone.
std::string SiteSummary(const EAppSite& site, int templateId, int* orphansOut, int* brokenOut) {
    SiteSummaryCounts c = CountSite(site);
    if (orphansOut) *orphansOut = c.orphans;
    if (brokenOut) *brokenOut = c.brokenLinks;
    return FormatSiteSummary(c, templateId, site.IsWholeSite());
}

}  // namespace tw
