// SPDX-License-Identifier: Apache-2.0
#include "core/log/AppLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "core/log/MessageBox.h"
#include "core/platform/ProgramFolders.h"
#include "core/settings/DebugProfile.h"
#include "core/strings/Strings.h"

namespace tw {
namespace {

constexpr int kStatisticsId = 140;

struct SectionStyle {
    int id;
    const char* anchor;  // forced anchor, or null for the caller's
    bool h2;
};

// Each entry gives a title a fixed anchor, which replaces whatever the caller passed, and says
// whether its heading is h2 rather than h3. Titles absent from the table keep the caller's anchor
// and get an h3 heading.
constexpr SectionStyle kStyles[] = {
    {ELog::kErrorSectionId, "errors", true},
    {140, nullptr, true},
    {ELog::kSyntaxSectionId, "syntax", false},
    {28435, "brokenlinks", false},
    {302, "orphans", false},
    {28439, "external", false},
    {28441, "mailtos", false},
    {28442, "loadtimes", false},
};

const SectionStyle* StyleOf(int id) {
    for (const auto& s : kStyles)
        if (s.id == id) return &s;
    return nullptr;
}

// Sections with these two titles are swallowed: OpenAnchoredSection hands back the discarding
// section before any temporary file is made.
bool IsDiscarded(int id) {
    return id == 28438 || id == 28440;
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    char buf[64];
    // ctime_r ends its text with a line end, which the loop strips; if ctime_r fails, the stamp is
    // empty.
    std::string text = ctime_r(&now, buf) ? buf : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Keeps only the last `keep` bytes of a file that has grown beyond `max`.
void CutBack(const std::string& path, long max, long keep) {
    struct stat st;
    // A missing file, or one no bigger than `max`, is left alone. Because the file is larger than
    // `max`, seeking back `keep` bytes lands inside it as long as `keep` is not above `max`.
    if (::stat(path.c_str(), &st) != 0 || st.st_size <= max) return;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    // With the log limits, a 250000-byte log.txt keeps its final 163840 bytes; the cut can fall in
    // the middle of a line.
    std::vector<char> tail(static_cast<std::size_t>(keep));
    bool ok = std::fseek(f, -keep, SEEK_END) == 0 &&
              std::fread(tail.data(), 1, tail.size(), f) == tail.size();
    std::fclose(f);
    // If the tail could not be read whole, the file is never reopened for writing, so a failed
    // read does not truncate it.
    if (!ok) return;
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(tail.data(), 1, tail.size(), out);
        std::fclose(out);
    }
}

}  // namespace

EAppLog::EAppLog() : discardSection_(std::make_unique<ESection>(0, ESection::Stream::None)) {
    if (DebugProfile::ReadBool("1EnableLogging")) SetLogFileEnabled(true);
}

EAppLog::~EAppLog() {
    // Each temporary file is closed by the reset before it is unlinked; sections without a path
    // leave nothing behind.
    for (auto* owned : {&reportSection_, &errorOwned_}) {
        if (!*owned) continue;
        std::string path = (*owned)->Path();
        owned->reset();
        if (!path.empty()) ::unlink(path.c_str());
    }
    // errorSection_ pointed into errorOwned_, which was destroyed just above, so it is cleared
    // before the base destructor runs.
    errorSection_ = nullptr;
    discardSection_.reset();
    // Still inside EAppLog's destructor, this call resolves to EAppLog's own SetLogFileEnabled,
    // which writes the "Stopped" line before log.txt closes.
    SetLogFileEnabled(false);
}

std::string EAppLog::LogFilePath() {
    return ProgramSubfolder(LoadString(30050)) + "log.txt";
}

std::string EAppLog::RecaseTitle(std::string_view title) {
    std::string out;
    std::size_t i = 0;
    while (i < title.size()) {
        while (i < title.size() && title[i] == ' ') ++i;
        if (i >= title.size()) break;
        std::size_t end = title.find(' ', i);
        if (end == std::string_view::npos) end = title.size();
        std::string word(title.substr(i, end - i));
        // Words starting with a byte below 'a' (capitals, digits, punctuation) are lowercased and
        // then given a capital first letter, while words already starting in lowercase are kept;
        // for example "mailto LINKS" gives "mailto Links ". Every word, the last included, is
        // followed by one space.
        if (word != "HTML" && word != "URL" && static_cast<unsigned char>(word[0]) < 'a') {
            for (char& c : word)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            if (word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
        }
        out += word;
        out += ' ';
        i = end;
    }
    return out;
}

std::unique_ptr<EHtmlSection> EAppLog::NewTempSection(int titleId) {
    std::string path = CreateTempFile("tw_");
    auto section = std::make_unique<EHtmlSection>(titleId, path);
    // The user is told through ShowMessageBox; either way the caller gets a non-null section.
    if (!section->IsOpen()) {
        ShowMessageBox(LoadString(30032));
        // Without a file the text has nowhere to go: the section discards it.
        section = std::make_unique<EHtmlSection>(titleId, ESection::Stream::None);
        if (!path.empty()) ::unlink(path.c_str());
    }
    return section;
}

ESection* EAppLog::OpenAnchoredSection(std::string_view anchor, int titleId) {
    std::string_view title = LoadString(titleId);
    while (!title.empty() && title.back() == ' ') title.remove_suffix(1);
    if (IsDiscarded(titleId)) return discardSection_.get();

    ESection* section;
    // Opening the error title again empties the existing error file rather than making a new one,
    // so it holds only what was logged since its last opening; errorSection_ ends up on
    // errorOwned_ in both branches.
    if (titleId == kErrorSectionId) {
        if (errorSection_)
            errorSection_->Reset();
        else
            errorOwned_ = NewTempSection(titleId);
        errorSection_ = errorOwned_.get();
        section = errorSection_;
    } else {
        // Every other title shares one report file. Only the statistics title empties it, so that
        // title starts a new report and the sections opened after it append in turn.
        if (reportSection_ && titleId == kStatisticsId) reportSection_->Reset();
        if (!reportSection_) reportSection_ = NewTempSection(titleId);
        section = reportSection_.get();
    }

    const SectionStyle* style = StyleOf(titleId);
    if (style && style->anchor) anchor = style->anchor;
    if (!anchor.empty()) section->WriteRes(312, anchor);
    if (title.empty()) {
        section->WriteLine("<p>&nbsp;</p>");
    } else {
        bool h2 = style && style->h2;
        section->Write(h2 ? "<h2>" : "<h3>");
        section->Write(RecaseTitle(title));
        section->Write(h2 ? "</h2><p>" : "</h3><p>");
    }
    // The heading does not count as content, so CloseSection adds its closing markup only when
    // something was written after it.
    section->ClearContentFlag();
    return section;
}

void EAppLog::CloseSection(ESection* /*section*/) {
    // The argument is ignored: whichever section is closed, only the shared report file gets the
    // paragraph end, and only when it has content.
    if (reportSection_ && reportSection_->HasContent()) reportSection_->Write("</p><p>&nbsp;</p>");
}

void EAppLog::SetLogFileEnabled(bool on) {
    // Enabling twice or disabling twice does nothing; log.txt is trimmed each time it is opened.
    if (on && !logFileSection_) {
        std::string path = LogFilePath();
        CutBack(path, kLogMaxBytes, kLogKeepBytes);
        logFileSection_ = std::make_unique<ESection>(0, path);
        if (!logFileSection_->IsOpen()) {
            ShowMessageBox(LoadString(30032));
            // When log.txt cannot be opened, this discarding fallback still makes IsLogFileOpen
            // true, so later lines are dropped.
            logFileSection_ = std::make_unique<ESection>(0, ESection::Stream::None);
        }
        WriteLogFile("#" + std::string(60, '-'));
        WriteLogFile("# Started: " + TimeStamp());
    } else if (!on && logFileSection_) {
        WriteLogFile("# Stopped: " + TimeStamp());
        logFileSection_.reset();
    }
}

void EAppLog::WriteLogFile(std::string_view line) {
    if (!logFileSection_) return;
    // Lines starting with '#' are written as they are. Any other line, an empty one included, gets
    // a line end before it, which leaves a blank line between logged entries.
    if (line.empty() || line.front() != '#') logFileSection_->EndLine();
    logFileSection_->WriteLine(line);
}

}  // namespace tw
