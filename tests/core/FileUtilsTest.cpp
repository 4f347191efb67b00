// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "core/platform/DirectoryEnumerator.h"
#include "core/platform/FileUtils.h"
#include "core/platform/ProgramFolders.h"
#include "core/platform/Shell.h"
#include "core/platform/SizeText.h"
#include "core/platform/WholeFile.h"
#include "tests/support/TestHome.h"

namespace tw {
namespace {

using test::TestHome;

// Adds nothing to TestHome; every test here relies on the helpers it inherits (PathOf, WriteFile,
// MakeFolder, ReadFile, Errors and log_).
class FileUtilsTest : public TestHome {};

// Returns the entry names of a folder, without paths, sorted and each followed by one space, so a
// folder holding "sub" and "a.htm" gives "a.htm sub " and an empty or missing folder gives "".
std::string Names(const std::string& folder) {
    DirectoryEnumerator e(folder, "*");
    std::vector<std::string> names;
    std::string name;
    while (e.Next(name, false)) names.push_back(name);
    // Sorting makes the result independent of the order in which the enumerator returns entries.
    std::sort(names.begin(), names.end());
    std::string all;
    for (auto& n : names) all += n + " ";
    return all;
}

// Shows that "*" also matches dot-names and subfolders, that a pattern narrows the match, and that
// passing true to Next gives full paths. The folder is given both with and without a trailing
// slash.
TEST_F(FileUtilsTest, EnumeratorListsNamesOrFullPathsWithPattern) {
    WriteFile("d/a.htm", "");
    WriteFile("d/.hidden", "");
    MakeFolder("d/sub");
    EXPECT_EQ(Names(PathOf("d/")), ".hidden a.htm sub ");
    DirectoryEnumerator e(PathOf("d"), "*.htm");
    std::string out;
    ASSERT_TRUE(e.Next(out, true));
    EXPECT_EQ(out, PathOf("d/a.htm"));
    // After its only match, the enumerator reports the end instead of repeating the entry.
    EXPECT_FALSE(e.Next(out, true));
    // A folder that does not exist gives an enumerator that ends at once; it does not fail.
    DirectoryEnumerator missing(PathOf("nothing/"), "*");
    EXPECT_FALSE(missing.Next(out, false));
}

// An empty folder string enumerates the drives, which start with "/" here. A second enumerator
// lists them again from the start, so the listing does not wear out after one pass.
TEST_F(FileUtilsTest, DrivesAreListedOnceThenStartOver) {
    std::vector<std::string> first, second;
    std::string d;
    for (DirectoryEnumerator e("", "*"); e.Next(d, false);) first.push_back(d);
    for (DirectoryEnumerator e("", "*"); e.Next(d, false);) second.push_back(d);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), "/");
    EXPECT_EQ(first, second);
}

// Mode 0444 makes the file read-only, and mode 0555 removes write permission from folder b.
// RemoveFolderTree must still delete c.txt from that folder and then delete the whole tree.
TEST_F(FileUtilsTest, RemoveFolderTreeTakesReadOnlyItemsAndReportsMissingAsDone) {
    WriteFile("t/a/b/c.txt", "x");
    std::string ro = WriteFile("t/a/ro.txt", "x");
    ::chmod(ro.c_str(), 0444);
    ::chmod(PathOf("t/a/b").c_str(), 0555);
    EXPECT_TRUE(RemoveFolderTree(PathOf("t/")));
    EXPECT_FALSE(PathExists(PathOf("t")));
    // A path that does not exist counts as already removed.
    EXPECT_TRUE(RemoveFolderTree(PathOf("never")));
    // No error was logged, either for the protected items or for the missing tree.
    EXPECT_FALSE(log_->HasErrors());
}

// The path contains a space, and the logged message must contain it unchanged, next to the failure
// text.
TEST_F(FileUtilsTest, RemoveFileLogsFailures) {
    EXPECT_FALSE(RemoveFile(PathOf("missing file.htm")));
    EXPECT_NE(Errors().find("Failed to delete file"), std::string::npos);
    EXPECT_NE(Errors().find(PathOf("missing file.htm")), std::string::npos);
}

// Creating "n/é 1/-x/" makes three new folders, so the counter reads 3. The names include a
// non-ASCII letter, a space and a leading dash.
TEST_F(FileUtilsTest, CreateFoldersCountsLevelsAndFailsOnFiles) {
    int levels = 0;
    EXPECT_TRUE(CreateFolders(PathOf("n/é 1/-x/"), &levels));
    EXPECT_EQ(levels, 3);
    // "n" already exists, so nothing is made. The counter stays at 3, which shows it is not reset
    // to zero.
    EXPECT_TRUE(CreateFolders(PathOf("n"), &levels));
    EXPECT_EQ(levels, 3);
    // An empty path fails, and a null counter pointer is accepted.
    EXPECT_FALSE(CreateFolders("", nullptr));
    WriteFile("file", "x");
    // A path that runs through a regular file cannot be created, and the failure is logged.
    EXPECT_FALSE(CreateFolders(PathOf("file/sub"), nullptr));
    EXPECT_NE(Errors().find("Failed to create directory"), std::string::npos);
}

// With append false, the longer destination is cut down to the source's 5 bytes. With append true,
// the source is added after the existing text, giving "shortshort".
TEST_F(FileUtilsTest, CopyFileContentTruncatesOrAppends) {
    std::string src = WriteFile("src.htm", "short");
    std::string dst = WriteFile("dst.htm", "a much longer existing text");
    EXPECT_TRUE(CopyFileContent(src, dst, false));
    EXPECT_EQ(ReadFile(dst), "short");
    EXPECT_TRUE(CopyFileContent(src, dst, true));
    EXPECT_EQ(ReadFile(dst), "shortshort");
    std::string big(200000, 'q');
    std::string bigSrc = WriteFile("big", big);
    // A 200000-byte source is copied to a new name containing a space and must arrive whole.
    EXPECT_TRUE(CopyFileContent(bigSrc, PathOf("big copy"), false));
    EXPECT_EQ(ReadFile(PathOf("big copy")), big);
    // A missing source returns false and logs an open failure.
    EXPECT_FALSE(CopyFileContent(PathOf("none"), dst, false));
    EXPECT_NE(Errors().find("File open failed"), std::string::npos);
}

// A flat copy takes only the top-level files, so "sub" is not copied. A recursive copy recreates
// subfolders, and trailing slashes are accepted on either path.
TEST_F(FileUtilsTest, CopyFolderTreeRecursiveOrFlat) {
    WriteFile("s/a.htm", "A");
    WriteFile("s/sub/b.htm", "B");
    MakeFolder("flat");
    MakeFolder("deep");
    EXPECT_TRUE(CopyFolderTree(PathOf("s"), PathOf("flat"), false));
    EXPECT_EQ(Names(PathOf("flat/")), "a.htm ");
    EXPECT_TRUE(CopyFolderTree(PathOf("s/"), PathOf("deep/"), true));
    EXPECT_EQ(ReadFile(PathOf("deep/sub/b.htm")), "B");
    // The destination folder is not created by the copy; a missing one makes it fail.
    EXPECT_FALSE(CopyFolderTree(PathOf("s"), PathOf("missing"), true));
}

// Links are copied as links: a loop is not followed, and a copy onto a link replaces the
// link, never the file it points to.
TEST_F(FileUtilsTest, CopiesKeepSymbolicLinksAsLinks) {
    WriteFile("s/a.htm", "A");
    // The link "loop" points at the folder that contains it, so a copy that followed links would
    // descend without end.
    ASSERT_EQ(::symlink(PathOf("s").c_str(), PathOf("s/loop").c_str()), 0);
    // The link target is relative, so after the copy it resolves against the new folder.
    ASSERT_EQ(::symlink("a.htm", PathOf("s/to-a").c_str()), 0);
    MakeFolder("d");
    EXPECT_TRUE(CopyFolderTree(PathOf("s"), PathOf("d"), true));
    EXPECT_TRUE(IsSymbolicLink(PathOf("d/loop")));
    EXPECT_TRUE(IsSymbolicLink(PathOf("d/to-a")));
    EXPECT_EQ(ReadFile(PathOf("d/to-a")), "A");  // relative: now the copy's own a.htm

    std::string target = WriteFile("keep.htm", "keep");
    ASSERT_EQ(::symlink(target.c_str(), PathOf("link.htm").c_str()), 0);
    // The destination is a link to keep.htm. The copy must replace the link itself with a regular
    // file and leave keep.htm unchanged.
    EXPECT_TRUE(CopyFileContent(WriteFile("new.htm", "new"), PathOf("link.htm"), false));
    EXPECT_EQ(ReadFile(target), "keep");
    EXPECT_FALSE(IsSymbolicLink(PathOf("link.htm")));
    EXPECT_EQ(ReadFile(PathOf("link.htm")), "new");
    // With no writer on the other end, opening a FIFO for reading would block; the expectation is
    // a false return.
    ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0644), 0);
    EXPECT_FALSE(CopyFileContent(PathOf("fifo"), PathOf("fifo copy"), false));  // no wait
}

// Renaming onto an existing file fails and leaves the target's content untouched. The logged
// message names both paths, in the form "Failed to rename file", tab, source, "to", tab, target.
TEST_F(FileUtilsTest, RenameNeverReplacesAnExistingItem) {
    std::string a = WriteFile("a.htm", "A");
    std::string b = WriteFile("b.htm", "B");
    EXPECT_FALSE(RenamePath(a, b));
    EXPECT_EQ(ReadFile(b), "B");
    EXPECT_NE(Errors().find("Failed to rename file\n\t" + a + "\nto\n\t" + b), std::string::npos);
    // The new names contain single and double quotes, a non-ASCII letter and a leading dash; each
    // must arrive unchanged.
    EXPECT_TRUE(RenamePath(a, PathOf("'quoted' \"name\" é.htm")));
    EXPECT_EQ(ReadFile(PathOf("'quoted' \"name\" é.htm")), "A");
    EXPECT_TRUE(RenamePath(PathOf("'quoted' \"name\" é.htm"), PathOf("-leading.htm")));
    // A case-only rename on a case-sensitive file system is a plain rename.
    EXPECT_TRUE(RenamePath(PathOf("-leading.htm"), PathOf("-LEADING.htm")));
    EXPECT_TRUE(PathExists(PathOf("-LEADING.htm")));
}

// The arguments are (path, buffer, count, offset). The result is the number of bytes read, and the
// buffer is NUL-terminated, which is why a count of 7 fits the 8-byte buffer.
TEST_F(FileUtilsTest, ReadFileChunkReadsFromAnOffset) {
    std::string f = WriteFile("c.txt", "0123456789");
    char buf[8];
    EXPECT_EQ(ReadFileChunk(f, buf, 4, 3), 4);
    EXPECT_STREQ(buf, "3456");
    // At offset 8 of the 10-byte file only "89" remains, so 2 of the 7 requested bytes are
    // returned.
    EXPECT_EQ(ReadFileChunk(f, buf, 7, 8), 2);
    EXPECT_STREQ(buf, "89");
    // An offset exactly at the end reads 0 bytes; an offset past the end, or a missing file, gives
    // -1.
    EXPECT_EQ(ReadFileChunk(f, buf, 7, 10), 0);
    EXPECT_EQ(ReadFileChunk(f, buf, 7, 11), -1);
    EXPECT_EQ(ReadFileChunk(PathOf("none"), buf, 7, 0), -1);
}

// Lines longer than a block and lines that straddle blocks come whole; a last line without a
// line feed and empty lines count.
TEST_F(FileUtilsTest, LinesOfAFileComeWholeAcrossBlocks) {
    // The lengths sit on both sides of 65536 and reach about twice that. Each line repeats the
    // letter 'a' + n % 26, so a line that comes back short or merged shows up; for example, 65535
    // gives 'p' and 65536 gives 'q'.
    std::vector<std::string> lines{"", "short"};
    for (std::size_t n : {65535u, 65536u, 70000u, 1u, 140000u, 3u})
        lines.push_back(std::string(n, 'a' + n % 26));
    lines.push_back("");
    lines.push_back("last, without a line feed");
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    // Dropping the final line feed leaves the last line unterminated. The empty first line and the
    // empty line before it must still be reported.
    text.pop_back();
    const std::string path = WriteFile("lines.txt", text);
    std::vector<std::string> read;
    // Each view is copied into a string before the next line arrives.
    ASSERT_TRUE(ForEachLineOf(path, [&](std::string_view line) { read.emplace_back(line); }));
    EXPECT_EQ(read, lines);
    // A missing file makes ForEachLineOf return false.
    EXPECT_FALSE(ForEachLineOf(PathOf("missing.txt"), [](std::string_view) {}));
}

// A writer replaces the file only when committed, and never leaves its temporary file.
TEST_F(FileUtilsTest, AFileWrittenPieceByPieceReplacesTheOldOnlyWhenCommitted) {
    const std::string path = WriteFile("w/record.tsv", "old\n");
    // The lambda lists the folder again on each call, so it shows whether a temporary file was
    // left behind.
    const auto files = [&] { return Names(PathOf("w/")); };
    {
        // This writer goes out of scope without Commit, so the old file must keep "old\n" and no
        // extra file may remain in the folder.
        AtomicFileWriter out(path);
        ASSERT_TRUE(out.Ok());
        out.Append(std::string(100000, 'x'));
    }  // not committed
    EXPECT_EQ(ReadFile(path), "old\n");
    EXPECT_EQ(files(), "record.tsv ");
    std::string expected;
    AtomicFileWriter out(path);
    for (int i = 0; i < 20000; ++i) {
        const std::string piece = std::to_string(i) + "\n";
        out.Append(piece);
        expected += piece;
    }
    // Commit puts the 20000 appended pieces in place of the old file and applies the given mode.
    ASSERT_TRUE(out.Commit(0640));
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(files(), "record.tsv ");
    struct ::stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Masking with 0777 ignores the file-type bits and compares only the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A writer in a folder that does not exist reports not Ok, and Commit fails as well.
    AtomicFileWriter nowhere(PathOf("no/such/folder/file"));
    EXPECT_FALSE(nowhere.Ok());
    EXPECT_FALSE(nowhere.Commit(0644));
}

// IsPlainFile is true only for the ordinary, non-executable page. The executable script, the
// shortcut, a folder and a missing path all give false.
TEST_F(FileUtilsTest, FileKinds) {
    std::string page = WriteFile("Page.HTM", "x");
    std::string prog = WriteFile("run.sh", "#!/bin/sh\n");
    ::chmod(prog.c_str(), 0755);
    ASSERT_TRUE(CreateShortcutFile(page, PathOf("Page Shortcut")));
    EXPECT_TRUE(IsPlainFile(page));
    EXPECT_FALSE(IsPlainFile(prog));
    EXPECT_FALSE(IsPlainFile(PathOf("Page Shortcut")));
    EXPECT_FALSE(IsPlainFile(Root()));
    EXPECT_FALSE(IsPlainFile(PathOf("none")));
    // Extensions match regardless of case, and "ping" counts as an image extension. A bare "gif"
    // has no extension, so it is not an image.
    for (const char* image : {"a.GIF", "b.jpg", "c.jpeg", "d.png", "e.ping"})
        EXPECT_TRUE(IsImageFile(image));
    EXPECT_FALSE(IsImageFile("a.svg"));
    EXPECT_FALSE(IsImageFile("gif"));

    EXPECT_EQ(FileAttributes(Root()) & kAttrDirectory, kAttrDirectory);
    // A file whose name begins with a dot gets exactly the hidden bit and no other bit.
    EXPECT_EQ(FileAttributes(WriteFile(".dot", "")), kAttrHidden);
    // exists starts as true, so the check below shows that FileAttributes writes false into it for
    // a missing path, while the attribute value is 0.
    bool exists = true;
    EXPECT_EQ(FileAttributes(PathOf("none"), &exists), 0u);
    EXPECT_FALSE(exists);
    EXPECT_EQ(FileSize(page), 1);
    // A missing file has size -1, which is distinct from the 1 byte of the page.
    EXPECT_EQ(FileSize(PathOf("none")), -1);
}

// Shortcuts are symbolic links. Resolving follows a chain to its end, and a path that is not a
// link resolves to itself.
TEST_F(FileUtilsTest, ShortcutsAreSymbolicLinks) {
    std::string target = WriteFile("t.htm", "x");
    ASSERT_TRUE(CreateShortcutFile(target, PathOf("one")));
    EXPECT_EQ(ResolveShortcut(PathOf("one")), target);
    // A shortcut made from a shortcut points where the first one points.
    ASSERT_TRUE(CreateShortcutFile(PathOf("one"), PathOf("two")));
    EXPECT_EQ(ResolveShortcut(PathOf("two")), target);
    EXPECT_EQ(ResolveShortcut(target), target);
    ::symlink("rel/x.htm", PathOf("rel-link").c_str());
    // A relative link target is resolved against the link's own folder, even though the target
    // does not exist.
    EXPECT_EQ(ResolveShortcut(PathOf("rel-link")), PathOf("rel/x.htm"));
}

// Turning writing off clears all three write bits (0222); turning it on sets at least the owner's
// bit (0200). A missing file gives false.
TEST_F(FileUtilsTest, SetWritableTogglesWritePermission) {
    std::string f = WriteFile("w.htm", "x");
    ASSERT_TRUE(SetWritable(f, false));
    struct stat st;
    ::stat(f.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    ASSERT_TRUE(SetWritable(f, true));
    ::stat(f.c_str(), &st);
    EXPECT_NE(st.st_mode & 0200, 0u);
    EXPECT_FALSE(SetWritable(PathOf("none"), true));
}

// Unit 4 chooses the unit itself: 999 bytes stays in bytes, and 1000 becomes KB. The expected KB
// texts are whole numbers of 1024 rounded up: 1025/1024 ≈ 1.001 gives "2 KB", and 1023000/1024 ≈
// 999.02 gives "1000 KB". GB uses 1024³ with two decimals, so 5000000000/1073741824 ≈ 4.657 gives
// "4.66 GB".
TEST(SizeText, UnitsAndAutomaticChoice) {
    struct Case {
        std::uint64_t bytes;
        int unit;
        const char* text;
    } cases[] = {
        {999, 4, "999 bytes"},   {1000, 4, "1 KB"},
        {1023000, 4, "1000 KB"}, {1048576000, 4, "0.98 GB"},
        {1025, 1, "2 KB"},       {0, 1, "0 KB"},
        {1572864, 2, "1.5 MB"},  {5000000000ull, 4, "4.66 GB"},
        {7, 0, "7 bytes"},       {3ull << 40, 4, "3072.00 GB"},
    };
    // Streaming the byte count names the failing case in the test output.
    for (const Case& c : cases) EXPECT_EQ(SizeText(c.bytes, c.unit), c.text) << c.bytes;
}

// The program is taken from Exec in the [Desktop Entry] group. The field code is dropped, and
// quotes keep a path with spaces whole. An Exec line in an action group alone gives "", and a bare
// "sh" is expanded to a full path.
TEST(Desktop, ExecLineNamesTheProgram) {
    EXPECT_EQ(DesktopExecProgram("[Desktop Entry]\nName=X\nExec=/opt/x/bin/x %U\n"),
              "/opt/x/bin/x");
    EXPECT_EQ(DesktopExecProgram("[Desktop Entry]\nExec=\"/opt/my app/x\" %f\n"), "/opt/my app/x");
    EXPECT_EQ(DesktopExecProgram("[Desktop Action new]\nExec=/no\n"), "");
    EXPECT_TRUE(DesktopExecProgram("[Desktop Entry]\nExec=sh -c x\n").ends_with("/sh"));
}

TEST(Launch, RunsProgramsWithoutAShell) {
    // "$(x)" and ";rm" come back literally, which shows the arguments reach printf without shell
    // parsing.
    auto out = RunCapture({"printf", "%s|", "a b", "$(x)", ";rm"});
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "a b|$(x)|;rm|");
    // "false" runs but exits with a failure status, and that too gives no value.
    EXPECT_FALSE(RunCapture({"false"}));
    EXPECT_FALSE(RunCapture({"no-such-program-tw"}));
}

}  // namespace
}  // namespace tw
