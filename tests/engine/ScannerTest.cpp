// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "engine/html/Scanner.h"
#include "tests/support/TestHome.h"

namespace tw {
namespace {

using test::TestHome;

class ScannerTest : public TestHome {
  protected:
    std::string Digits(std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
        return s;
    }
};

TEST_F(ScannerTest, FileWindowsKeepTheCursorBlockAndReadEachBlockOnce) {
    EScannerFile s(WriteFile("f", Digits(1000)), 512);
    ASSERT_TRUE(s.IsOpen());
    EXPECT_EQ(s.Peek(-1), 0);  // before the start
    s.Advance(10);
    EXPECT_EQ(s.Peek(0), '0');
    EXPECT_EQ(s.ReadCount(), 1);
    EXPECT_EQ(s.Peek(590), '0');  // offset 600 loads block 512 into the other window
    EXPECT_EQ(s.ReadCount(), 2);
    EXPECT_EQ(s.Peek(-5), '5');  // back at 5: still loaded
    EXPECT_EQ(s.ReadCount(), 2);
    EXPECT_EQ(s.Peek(990), 0);  // past the end
}

TEST_F(ScannerTest, SkipToAndReadUntilCrossBlocks) {
    std::string text = std::string(700, 'a') + "<tag>";
    EScannerFile s(WriteFile("f", text), 512);
    std::string out;
    EXPECT_EQ(s.ReadUntil(out, ByteSet("<")), 700u);
    EXPECT_EQ(out, std::string(700, 'a'));
    EXPECT_EQ(s.SkipTo(ByteSet("#")), 705u);
    EXPECT_TRUE(s.IsAtEnd());
    EXPECT_EQ(s.ReadCount(), 2);
}

TEST_F(ScannerTest, ExtractAndAdvanceClamp) {
    for (int kind = 0; kind < 2; ++kind) {
        std::string text = Digits(100);
        EScannerFile file(WriteFile("f", text), 16);
        EScannerString str(text);
        EScanner& s = kind ? static_cast<EScanner&>(file) : str;
        s.Advance(50);
        std::string out;
        EXPECT_EQ(s.Extract(out, 10, 20), "0123456789");
        EXPECT_EQ(s.GetPosition(), 50u);
        out.clear();
        EXPECT_EQ(s.Extract(out, 95, 200), "56789");
        EXPECT_EQ(s.Advance(-80), 0u);
        EXPECT_EQ(s.Advance(500), 100u);
        EXPECT_TRUE(s.IsAtEnd());
    }
}

// A file read through windows gives the columns a count over its whole text gives, and a
// place far down it costs a look at the blocks around it, not a reading of those before.
TEST_F(ScannerTest, ColumnsOfABigFileAreReadAroundThePlace) {
    std::string text;
    for (int line = 0; line < 400; ++line)
        text += std::string(static_cast<std::size_t>(line % 37), 'x') + "\xC3\xA9y\r\n";
    const std::string path = WriteFile("big", text);
    const std::uint32_t last = static_cast<std::uint32_t>(text.size()) - 3;
    EScannerFile whole(path);
    ColumnCounter expected = whole.Columns();
    EScannerFile windowed(path, 512);
    ColumnCounter columns = windowed.Columns();
    EXPECT_EQ(columns.At(last), expected.At(last));
    EXPECT_LE(windowed.ReadCount(), 3);  // of the 18 blocks
    for (std::uint32_t offset : {0u, 5u, 511u, 512u, 513u, 2000u, 4100u, last})
        EXPECT_EQ(windowed.Columns().At(offset), whole.Columns().At(offset)) << offset;
    EXPECT_EQ(windowed.Columns().At(last + 4), 0u);  // past the end
}

TEST_F(ScannerTest, UnopenableFileLogsOneEntry) {
    EScannerFile s(PathOf("missing.htm"));
    EXPECT_FALSE(s.IsOpen());
    EXPECT_TRUE(s.IsAtEnd());
    EXPECT_NE(Errors().find("During scan, File open failed<br>\n\t<a href=\"" +
                            FileUrl(PathOf("missing.htm"))),
              std::string::npos)
        << Errors();
}

TEST_F(ScannerTest, FileThatShrinksWhileReadEndsEarly) {
    std::string path = WriteFile("f", Digits(2000));
    EScannerFile s(path, 512);
    EXPECT_EQ(s.Peek(0), '0');
    ASSERT_EQ(::truncate(path.c_str(), 700), 0);
    EXPECT_EQ(s.SkipTo(ByteSet("#")), 700u);
    EXPECT_TRUE(s.IsAtEnd());
    EXPECT_NE(Errors().find("During scan, File read failed"), std::string::npos);
}

TEST(StreamScanner, PeekAtTheEndGivesEndOfFile) {
    std::istringstream in("ab");
    EScannerIstream s(in);
    EXPECT_EQ(s.Length(), 2u);
    EXPECT_EQ(s.Peek(1), 'b');
    s.Advance(2);
    EXPECT_EQ(s.Peek(0), -1);
    EXPECT_EQ(s.Peek(1), 0);
    EXPECT_EQ(s.Peek(-1), 'b');
    EXPECT_TRUE(s.IsAtEnd());
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Offsets in a page are 32-bit: a larger page is read up to 2 GiB, and the log says so.
TEST_F(ScannerTest, APageOverTwoGibibytesIsReportedNotCutSilently) {
    std::string path = WriteFile("huge.html", "<a href=x>");
    ASSERT_EQ(::truncate(path.c_str(), (std::int64_t{1} << 31) + 100), 0);  // sparse
    EScannerFile scanner(path);
    EXPECT_EQ(scanner.Length(), static_cast<std::uint32_t>(INT32_MAX));
    EXPECT_NE(Errors().find("Larger than 2 GiB"), std::string::npos) << Errors();
    EXPECT_NE(Errors().find(path), std::string::npos);
}

// The searches sixteen bytes at a time find what byte-by-byte ones find: every place of a
// byte; the reader's own sets, sets of one to nine random bytes and their complements, from
// every offset; in every fixture and in random bytes where the searched bytes are frequent.
TEST(ByteSetTest, WideSearchAgreesWithTheByteByByteOne) {
    std::vector<std::string> inputs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TW_FIXTURES))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            inputs.emplace_back(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
        }
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = random() % 4 ? static_cast<char>(random() % 256) : "<>= \t\r\n\"'"[random() % 9];
    inputs.push_back(noise);

    std::vector<ByteSet> sets{ByteSet("<>"),         ByteSet("> \t\r\n<"),
                              ByteSet("= \t\r\n><"), ByteSet("\"><"),
                              ByteSet("'><"),        ByteSet::AllBut(" \t\n\v\f\r")};
    for (int n = 1; n <= 9; ++n) {
        std::string bytes;
        for (int k = 0; k < n; ++k) bytes += static_cast<char>(random() % 256);
        sets.push_back(ByteSet(bytes));
        sets.push_back(ByteSet::AllBut(bytes));
    }
    for (const std::string& input : inputs) {
        // Every byte found, in order, unless the stop byte comes: then false, and only bytes
        // before the stop were reported.
        for (auto [c, stop] : {std::pair{'\n', '\r'}, {'<', '\x01'}, {'\xE9', '>'}}) {
            std::vector<std::size_t> wide, plain;
            const bool whole = ForEachByte(input.data(), input.size(), c, stop,
                                           [&](std::size_t i) { wide.push_back(i); });
            const std::size_t stopAt = input.find(stop);
            for (std::size_t i = 0; i < input.size() && i < stopAt; ++i)
                if (input[i] == c) plain.push_back(i);
            ASSERT_EQ(whole, stopAt == std::string::npos);
            if (whole) {
                ASSERT_EQ(wide, plain);
            } else {
                ASSERT_LE(wide.size(), plain.size());
                ASSERT_TRUE(std::equal(wide.begin(), wide.end(), plain.begin()));
            }
        }
        const std::size_t starts = std::min<std::size_t>(input.size(), 600);
        for (std::size_t k = 0; k < sets.size(); ++k) {
            for (std::size_t from = 0; from < starts; ++from) {
                const char* data = input.data() + from;
                const std::size_t size = input.size() - from;
                ASSERT_EQ(sets[k].Find(data, size), sets[k].FindPortable(data, size))
                    << "set " << k << " from " << from;
            }
        }
    }
}

}  // namespace
}  // namespace tw
