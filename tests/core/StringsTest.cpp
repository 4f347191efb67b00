// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "core/strings/CaseFold.h"
#include "core/strings/Columns.h"
#include "core/strings/PathText.h"
#include "core/strings/Strings.h"

namespace tw {
namespace {

TEST(StringTable, LooksUpByNumber) {
    EXPECT_EQ(LoadString(30016), "File open failed");
    EXPECT_EQ(LoadString(28697), "HTML syntax error, no closing \">\" near");
    EXPECT_EQ(LoadString(30000), "Define...");
    EXPECT_EQ(LoadString(1), "");
    EXPECT_EQ(LoadString(99999), "");
}

TEST(MessageRule, FillsTemplates) {
    struct Case {
        const char* templ;
        std::initializer_list<std::string_view> args;
        const char* expected;
    } cases[] = {
        {"a %1 b %2", {"x", "y"}, "a x b y"},
        {"%2%1", {"x", "y"}, "yx"},
        {"%3 missing", {"x"}, "? missing"},
        {"%1 empty", {""}, " empty"},
        {"100% sure %d %%", {"x"}, "100% sure %d %%"},
        {"%9", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "9"},
        {"%0 stays", {"x"}, "%0 stays"},
        {"trailing %", {}, "trailing %"},
        {"%1%1", {"ab"}, "abab"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatMessage(c.templ, c.args), c.expected) << c.templ;
    EXPECT_EQ(LoadMessage(313, {"/a b/c.htm"}), "<a href=\"file:////a b/c.htm\">/a b/c.htm</a>");
}

TEST(CaseFold, FoldsUtf8LettersNotOnlyAscii) {
    EXPECT_EQ(FoldCase("INDEX.HTM"), "index.htm");
    EXPECT_EQ(FoldCase("ÄÖÜ-Été"), "äöü-été");
    EXPECT_TRUE(EqualsNoCase("Straße/ÉCOLE.html", "straße/école.HTML"));
    EXPECT_LT(CompareNoCase("A.htm", "b.htm"), 0);
    EXPECT_GT(CompareNoCase("c", "B"), 0);
    EXPECT_EQ(FoldCase(std::string("\xff\xc3", 2)), std::string("\xff\xc3", 2));  // invalid kept
    EXPECT_EQ(AsciiLower("ÉA"), "Éa");
    // ASCII is folded eight bytes at a time: every byte value below 0x80, at every place in
    // a word, and a letter outside ASCII after whole words of it.
    std::string ascii;
    for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
    for (std::size_t from = 0; from < 8; ++from)
        EXPECT_EQ(FoldCase(ascii.substr(from)), AsciiLower(ascii.substr(from))) << from;
    EXPECT_EQ(FoldCase("/USR/Share/Doc/API-Überblick.HTML"), "/usr/share/doc/api-überblick.html");
}

TEST(PathText, SplitsNativePaths) {
    EXPECT_EQ(PathName("/site/docs/a.htm"), "a.htm");
    EXPECT_EQ(PathDirectory("/site/docs/a.htm"), "/site/docs");
    EXPECT_EQ(StripTrailingSep("/site//"), "/site");
    EXPECT_EQ(StripTrailingSep("/"), "/");
    EXPECT_EQ(JoinPath("/site/", "a"), "/site/a");
    EXPECT_EQ(PathExtension("/x.y/file.HTM"), "HTM");
    EXPECT_EQ(PathExtension("/x.y/file"), "");
}

// Columns count UTF-8 characters since the last '\n' (a lone CR begins no line), whatever the
// order offsets are asked in; the answer is the one a count from the text's start gives.
TEST(ColumnCounterTest, CountsCharactersSinceTheLastLineFeedInAnyOrder) {
    const std::string text =
        "ab\ncd\r\nx\xC3\xA9y\rz\n\n\xE2\x82\xAC<a href=q>" + std::string(40, 'w');
    auto expected = [&](std::size_t offset) {
        unsigned column = 1;
        for (std::size_t i = 0; i < offset; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            column = c == '\n' ? 1 : column + ((c & 0xC0) != 0x80);
        }
        return column;
    };
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k <= text.size(); ++k) order.push_back(k);
    for (std::size_t k = text.size() + 1; k-- > 0;) order.push_back(k);  // then backwards
    // The same text fetched in pieces (as a page too big to hold is) answers the same.
    auto inPieces = [&](std::size_t piece) {
        return ColumnCounter(
            [&](std::size_t from, std::size_t to) {
                return std::string_view(text).substr(std::min(from, text.size()), to - from);
            },
            piece);
    };
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
        for (std::size_t step : {1u, 7u}) {
            ColumnCounter columns = piece ? inPieces(piece) : ColumnCounter(text);
            for (std::size_t i = 0; i < order.size(); i += step)
                EXPECT_EQ(columns.At(order[i]), expected(order[i]))
                    << "offset " << order[i] << " piece " << piece;
        }
    }
    EXPECT_EQ(ColumnCounter(text).At(6), 4u);  // "cd\r": the CR of a CR LF is a character
    EXPECT_EQ(ColumnCounter(text).At(text.size() + 1), 0u);
    EXPECT_EQ(inPieces(3).At(text.size() + 1), 0u);
}

}  // namespace
}  // namespace tw
