// SPDX-License-Identifier: Apache-2.0
#include "engine/report/ReportPasses.h"

#include <cmath>

#include "core/log/Log.h"
#include "core/log/Section.h"
#include "core/strings/Strings.h"
#include "engine/model/Node.h"

namespace tw {
namespace {

// Ids of string resources, read through LoadString, WriteRes and WriteResLine.
constexpr int kBrokenLinks = 28435, kInFile = 28680, kExternalPlain = 28438, kExternalHtml = 28439,
              kMailtoPlain = 28440, kMailtoHtml = 28441, kRepeated = 28692, kNoExternal = 28717,
              kNoMailto = 28718, kDownloadTimes = 28442, kTimesNote = 28723, kExternalMark = 28727,
              kBrokenMark = 28728, kSizesFor = 28725, kRow = 28732;

// Divides and rounds up: 10000 bytes at 1800 per second give 5.56, written as 6.
int RoundedUp(std::uint64_t bytes, double perSecond) {
    return static_cast<int>(std::ceil(static_cast<double>(bytes) / perSecond));
}

}  // namespace

// ---- EReportBrokenLinks ----

EReportBrokenLinks::EReportBrokenLinks() {
    // The pass's lifetime brackets its section: it is opened here and closed by the destructor.
    section = ELog::Instance().OpenSection(kBrokenLinks);
}

EReportBrokenLinks::~EReportBrokenLinks() {
    ELog::Instance().CloseSection(section);
}

// The "in file" heading is written once per page, just before its first broken URL. count counts
// pages with broken links, not links, and the return value says whether this page wrote any.
bool EReportBrokenLinks::VisitHtml(EHtmlNode* page) {
    bool written = false;
    for (const EUrl& url : page->Urls()) {
        if (!url.IsBroken()) continue;
        if (!written) {
            section->EndLine();
            section->WriteRes(kInFile);
            section->WriteFileRefLine(page->GetPath());
            written = true;
        }
        section->WriteLineAt(static_cast<int>(url.line), section->Escape(url.text));
    }
    if (written) ++count;
    return written;
}

// ---- EReportExternal ----

EReportExternal::EReportExternal(int kind) : kind_(kind) {
    ELog& log = ELog::Instance();
    // Each kind fills two sections side by side, one plain and one HTML.
    section = log.OpenSection(kind == kExternal ? kExternalPlain : kMailtoPlain);
    htmlSection_ = log.OpenSection(kind == kExternal ? kExternalHtml : kMailtoHtml);
}

EReportExternal::~EReportExternal() {
    // When no page wrote anything, both sections say so before they close.
    if (count == 0) {
        const int none = kind_ == kExternal ? kNoExternal : kNoMailto;
        for (ESection* s : {section, htmlSection_}) {
            s->EndLine();
            s->WriteResLine(none);
        }
    }
    ELog::Instance().CloseSection(section);
    ELog::Instance().CloseSection(htmlSection_);
}

bool EReportExternal::VisitHtml(EHtmlNode* page) {
    bool written = false;
    for (const EUrl& url : page->Urls()) {
        // Exactly "mailto:": a scheme written in capitals counts as an external URL.
        if (!url.IsExternal() || url.text.starts_with("mailto:") != (kind_ == kMailto)) continue;
        const int line = static_cast<int>(url.line);
        // The same escaped text serves as both the link's href and its visible text.
        const std::string text = htmlSection_->Escape(url.text);
        if (!written) {
            section->EndLine();
            section->WriteRes(kInFile);
            section->WriteFileRefLine(page->GetPath());
            htmlSection_->EndLine();
            htmlSection_->Write("<b>");
            htmlSection_->WriteRes(kInFile);
            htmlSection_->WriteFileRefLine(page->GetPath());
            htmlSection_->WriteLine("</b>");
            written = true;
        }
        section->WriteLineAt(line, section->Escape(url.text));
        // listed_ lasts for the whole pass and is keyed by the raw URL text, so a URL already
        // linked on any earlier page is written again without a link, followed by the repeated
        // note.
        if (listed_.count(url.text)) {
            htmlSection_->WriteAt(line, text);
            htmlSection_->WriteResLine(kRepeated);
        } else {
            htmlSection_->WriteLineAt(line, "<a href=\"" + text + "\">" + text + "</a>");
            listed_.insert(url.text);
        }
    }
    if (written) ++count;
    return written;
}

// ---- EReportDownloadTimes ----

namespace {

// Frames within frames are followed only so deep: a frameset that holds itself (directly or
// through others) would never end.
constexpr int kFrameDepth = 8;

PageWeight WeightAt(EHtmlNode& page, bool withFrames, int depth);

}  // namespace

// The walk starts at depth 0, so frames nest at most kFrameDepth levels below the page.
PageWeight EmbeddedWeight(EHtmlNode& page, bool withFrames) {
    return WeightAt(page, withFrames, 0);
}

namespace {

// Adds the page's own size, then handles each embedded URL: an external one or one with no target
// only sets its flag; an ordinary target adds its size; a frame's page adds its whole weight when
// frames are followed. Only the framed page's bytes come back, not its flags.
PageWeight WeightAt(EHtmlNode& page, bool withFrames, int depth) {
    PageWeight weight;
    // A negative file size is taken as 0 bytes.
    weight.bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(page.GetFileSize(), 0));
    for (const EUrl& url : page.Urls()) {
        if (!url.IsEmbedded()) continue;
        if (url.IsExternal()) {
            weight.externalEmbedded = true;
        } else if (!url.target) {
            weight.brokenEmbedded = true;
        } else if (!url.Has(EUrl::kInFrame)) {
            weight.bytes +=
                static_cast<std::uint64_t>(std::max<std::int64_t>(url.target->GetFileSize(), 0));
        } else if (withFrames && depth < kFrameDepth) {
            // A frame whose target is not an HTML node adds nothing.
            if (auto* framed = dynamic_cast<EHtmlNode*>(url.target))
                weight.bytes += WeightAt(*framed, true, depth + 1).bytes;
        }
    }
    return weight;
}

}  // namespace

EReportDownloadTimes::EReportDownloadTimes(ENode* homePage) : homePage_(homePage) {
    section = ELog::Instance().OpenSection(kDownloadTimes);
    // The notes and marker legend come first. The script then opens the data array, which each
    // visited page extends by one row and the destructor closes.
    section->WriteResLine(kTimesNote);
    section->EndLine();
    section->WriteResLine(kExternalMark);
    section->WriteResLine(kBrokenMark);
    section->EndLine();
    section->WriteResLine(kSizesFor);
    section->EndLine();
    section->Write("<SCRIPT LANGUAGE=\"JavaScript\">\n");
    section->Write(
        "var buttons = new "
        "Array(\"KBytes\",\"@14.4\",\t\t\t\t\t\t\t\"@28.8\",\"@33.6\",\"@56\",\"Filename\")\n");
    section->Write("var data = new Array(\n");
}

bool EReportDownloadTimes::VisitHtml(EHtmlNode* page) {
    // Nodes that are not HTML pages add no row, and false is returned for them.
    if (!page->IsHtml()) return false;
    // Frames are not followed here: each row shows only the page and what it embeds directly.
    const PageWeight w = EmbeddedWeight(*page, false);
    std::string name;
    // A two-character prefix, "!" and then "*", or a space in place of either.
    name += w.brokenEmbedded ? '!' : ' ';
    name += w.externalEmbedded ? '*' : ' ';
    // The name lands in a script string whose text the table writes into the page: it is
    // escaped as HTML first (no "<" can end the script or open an element), then as a string.
    for (char c : EscapeHtml(page->GetPath())) {
        // Each backslash or double quote gets a backslash before it, so a path holding a\b is
        // written as a\\b inside the string.
        if (c == '\\' || c == '"') name += '\\';
        name += c;
    }
    // A comma goes before every row but the first, so the array has no trailing comma.
    if (count > 0) section->Write(",\n");
    // Five numbers, one for each numeric button label in the same order, then the name. For 10000
    // bytes the row holds 10, 6, 3, 3 and 2.
    section->Write(FormatPrintf(std::string(LoadString(kRow)).c_str(), RoundedUp(w.bytes, 1024),
                                RoundedUp(w.bytes, 1800), RoundedUp(w.bytes, 3600),
                                RoundedUp(w.bytes, 4200), RoundedUp(w.bytes, 7000), name.c_str()));
    // The home page's row index is count before it is incremented, counted from 0.
    if (page == homePage_) homeRow_ = count;
    ++count;
    return true;
}

EReportDownloadTimes::~EReportDownloadTimes() {
    section->Write(")\n");
    section->Write(FormatPrintf(
        "var table = new SortableTable(\"times\", %d, 6, 1,\"100%%\",\"LEFT\")\n", count));
    section->Write("table.setData(data)\n");
    // homeRow_ stays -1 when the home page was not visited, and then no row is highlighted.
    if (homeRow_ >= 0)
        for (int column = 0; column < 6; ++column)
            section->Write(FormatPrintf("table.setAttributes (%d, %d,'BGCOLOR=\"lime\"')\n",
                                        homeRow_, column));
    section->Write("table.setButtons(buttons)\n");
    // Only the first five columns sort as numbers; the sixth, the file name, sorts as text.
    for (int column = 0; column < 5; ++column)
        section->Write(FormatPrintf("table.setNumeric(%d)\n", column));
    section->Write("table.display()\n");
    section->Write("</SCRIPT>\n");
    ELog::Instance().CloseSection(section);
}

// ---- EClearCachedTags ----

bool EClearCachedTags::VisitHtml(EHtmlNode* page) {
    // Drops the tags and URLs that the earlier passes needed each page to keep.
    page->ClearTags();
    page->ClearUrls();
    return true;
}

}  // namespace tw
