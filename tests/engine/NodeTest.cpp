// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/FileUtils.h"
#include "core/settings/UserExtensibleList.h"
#include "core/strings/CaseFold.h"
#include "engine/model/Node.h"
#include "tests/support/TestHome.h"

namespace tw {
namespace {

using test::TestHome;

class NodeTest : public TestHome {};

// Each case names a file, its bytes, and whether it should become an HTML node and count as ASCII.
// Uppercase ".HTM" is enough by extension. For a .txt file both markers are needed, in any case.
// The "late.txt" case shows that markers past the first 600 bytes are not seen.
TEST_F(NodeTest, ClassifiesFromOneProbe) {
    struct Case {
        const char* name;
        std::string content;
        bool html;
        bool ascii;
    } cases[] = {
        {"page.HTM", "plain", true, true},
        {"page.txt", "x <HTML> y <HeAd> z", true, true},
        {"only.txt", "<html> without the other", false, true},
        {"e9.dat", "caf\xe9", false, false},
        {"a9.dat", "\xa9 2001", false, true},
        {"utf8.html", "caf\xc3\xa9", true, true},  // HTML is text whatever its bytes
        {"noext", "<head><html>", true, true},
        {"late.txt", std::string(600, ' ') + "<html><head>", false, true},
        {"dotted.dir.x/file", "x", false, true},
    };
    // One creator serves every case, so nothing carried over from an earlier file may change how a
    // later one is classified.
    ENodeCreator creator;
    for (const Case& c : cases) {
        std::string path = WriteFile(std::string("c/") + c.name, c.content);
        auto node = creator.Create(path);
        auto* page = dynamic_cast<EHtmlNode*>(node.get());
        EXPECT_EQ(page != nullptr, c.html) << c.name;
        auto* file = dynamic_cast<EFileNode*>(node.get());
        // Every case, HTML or not, must also cast to EFileNode, so an HTML node is always a file
        // node too.
        ASSERT_NE(file, nullptr) << c.name;
        EXPECT_EQ(file->IsAscii(), c.ascii) << c.name;
        // IsHtmlFile must reach the same verdict as the creator for the same path.
        EXPECT_EQ(IsHtmlFile(path), c.html) << c.name;
    }
    EXPECT_TRUE(dynamic_cast<EDirNode*>(creator.Create(PathOf("c")).get()));
    // A missing path still yields a node. It reports that it does not exist and has zero
    // attributes, rather than being null.
    auto missing = creator.Create(PathOf("missing.htm"));
    EXPECT_FALSE(missing->Exists());
    EXPECT_EQ(missing->GetAttributes(), 0u);
    EXPECT_FALSE(IsHtmlFile(PathOf("c")));
}

// Building the first HTML node stores the default extension and marker lists, each entry followed
// by ';'. Once a user list holding only "shtml" is saved, ".asp" stops being HTML. The extension
// match ignores case, as "b.SHTML" shows.
TEST_F(NodeTest, DefaultListsAreStoredAndUserListsAreHonoured) {
    EHtmlNode first(WriteFile("a.asp", "x"));
    EXPECT_TRUE(first.IsHtml());
    EXPECT_EQ(ReadJoined("HtmlExtensions", ';'), "html;htm;cfm;asp;php3;");
    EXPECT_EQ(ReadJoined("LiteralHtmlText", ';'), "<html>;<head>;");
    GUserExtensibleList ext({"shtml"}, "HtmlExtensions", false);
    ext.Save();
    EXPECT_FALSE(EHtmlNode(PathOf("a.asp")).IsHtml());
    EXPECT_TRUE(EHtmlNode(WriteFile("b.SHTML", "x")).IsHtml());
}

// Children are kept ordered with case ignored, and "A.htm" sorts before "a.htm". FindChild accepts
// a bare name or a full path, and a null out pointer when only the yes or no is wanted.
TEST_F(NodeTest, ChildrenStaySortedWithoutRegardToCase) {
    EDirNode dir(MakeFolder("d"));
    for (const char* name : {"b.htm", "A.htm", "c", "a.htm"})
        dir.AddChild(std::make_unique<EFileNode>(WriteFile(std::string("d/") + name, "")));
    std::string order;
    for (const auto& child : dir.Children()) order += child->GetName() + " ";
    EXPECT_EQ(order, "A.htm a.htm b.htm c ");
    ENode* found = nullptr;
    ASSERT_TRUE(dir.FindChild("A.HTM", &found));
    EXPECT_EQ(found->GetName(), "A.htm");  // first in order without an exact match
    ASSERT_TRUE(dir.FindChild("a.htm", &found));
    EXPECT_EQ(found->GetName(), "a.htm");  // the exact match wins
    ASSERT_TRUE(dir.FindChild(PathOf("d/B.HTM"), &found));
    EXPECT_EQ(found->GetName(), "b.htm");
    EXPECT_FALSE(dir.FindChild("zzz", nullptr));

    // RemoveChild hands ownership back and clears the parent link. Removing a node that is no
    // longer a child yields nothing.
    auto removed = dir.RemoveChild(found);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->GetParent(), nullptr);
    EXPECT_EQ(dir.Children().size(), 3u);
    EXPECT_FALSE(dir.RemoveChild(removed.get()));
}

// GetPath returns a stored path, while RebuildPath composes one from the parent chain. After a
// folder rename, children keep their stored path until RecomputePath is called.
TEST_F(NodeTest, PathsRenamesAndRebuilds) {
    EDirNode root(MakeFolder("site"));
    auto sub = std::make_unique<EDirNode>(MakeFolder("site/sub"));
    EDirNode* subNode = sub.get();
    root.AddChild(std::move(sub));
    auto file = std::make_unique<EFileNode>(WriteFile("site/sub/a.htm", "x"));
    EFileNode* fileNode = file.get();
    subNode->AddChild(std::move(file));
    EXPECT_EQ(fileNode->RebuildPath(), PathOf("site/sub/a.htm"));
    EXPECT_EQ(fileNode->GetDirectory(), PathOf("site/sub"));

    ASSERT_TRUE(subNode->Rename("renamed"));
    EXPECT_EQ(subNode->GetPath(), PathOf("site/renamed"));
    EXPECT_EQ(fileNode->GetPath(), PathOf("site/sub/a.htm"));  // not yet recomputed
    EXPECT_EQ(fileNode->RebuildPath(), PathOf("site/renamed/a.htm"));
    fileNode->RecomputePath();
    EXPECT_EQ(fileNode->GetPath(), PathOf("site/renamed/a.htm"));
    EXPECT_TRUE(PathExists(fileNode->GetPath()));

    // A rename fails when the source is missing or the target name is already taken, and the
    // node's path is then left as it was.
    EXPECT_FALSE(EFileNode(PathOf("nothing")).Rename("x"));
    WriteFile("site/renamed/taken", "");
    EXPECT_FALSE(fileNode->Rename("taken"));
    EXPECT_EQ(fileNode->GetPath(), PathOf("site/renamed/a.htm"));
}

// A leading dot reads as "hidden" and a FIFO as "system". A plain file has no attribute text, so
// GetAttributeText returns false.
TEST_F(NodeTest, AttributesAndWritability) {
    EFileNode hidden(WriteFile(".hidden.htm", ""));
    std::string text;
    EXPECT_TRUE(hidden.GetAttributeText(text));
    EXPECT_EQ(text, "hidden");
    ::mkfifo(PathOf("fifo").c_str(), 0600);
    EFileNode fifo(PathOf("fifo"));
    EXPECT_TRUE(fifo.IsSystem());
    EXPECT_TRUE(fifo.GetAttributeText(text));
    EXPECT_EQ(text, "system");
    EFileNode plain(WriteFile("p.htm", "abc"));
    EXPECT_FALSE(plain.GetAttributeText(text));
    EXPECT_EQ(plain.GetFileSize(), 3);
    ASSERT_TRUE(plain.SetWritable(false));
    EXPECT_TRUE(plain.IsReadOnly());
    ASSERT_TRUE(plain.SetWritable(true));
    EXPECT_FALSE(plain.IsReadOnly());
    EXPECT_TRUE(EDirNode(Root()).IsFolder());
}

TEST_F(NodeTest, LineTableCountsCrLfOnceAtTheCr) {
    EFileNode node(WriteFile("l.txt", "a\r\nb\r\n"));
    ASSERT_TRUE(node.BuildLineTable());
    EXPECT_EQ(node.LineTable(), (std::vector<std::int32_t>{1, 4, 6}));
    struct Case {
        std::uint32_t offset, line;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {5, 3}, {6, 3}, {99, 3}};
    for (const Case& c : cases) EXPECT_EQ(node.LineFromOffset(c.offset), c.line) << c.offset;
    // A CR met after whole blocks of LF-only lines: each end counted once all the same.
    EFileNode late(WriteFile("late.txt", "0123456789\n0123456789\nab\r\ncd"));
    ASSERT_TRUE(late.BuildLineTable());
    // LF ends at 10 and 21, the CR at 24, and the 28-byte length closes the table.
    EXPECT_EQ(late.LineTable(), (std::vector<std::int32_t>{10, 21, 24, 28}));

    // Asked with a hint, in order and out of it, over many lines (the search steps a few
    // entries, then halves): the same answers.
    std::string lines;
    for (int k = 0; k < 100; ++k) lines += std::string(static_cast<std::size_t>(k % 7), 'x') + "\n";
    EFileNode many(WriteFile("many.txt", lines));
    // The same hint variable goes to every call, so the offsets below exercise forward jumps,
    // repeats and backward jumps.
    std::size_t hint = 0;
    for (std::uint32_t offset : {0u, 3u, 3u, 40u, 41u, 150u, 2u, 320u, 321u, 99999u, 5u}) {
        const std::uint32_t expected = many.LineFromOffset(offset);
        EXPECT_EQ(many.LineFromOffset(offset, hint), expected) << offset;
    }
    // Line k holds k%7 x's plus an LF, so line ends fall at 0, 2, 5, 9, 14, 20, 27, 28, 30, 33 and
    // 37. Line twelve spans offsets 38 to 42.
    EXPECT_EQ(many.LineFromOffset(41), 12u);  // eleven line ends before it

    // The explicit length keeps the embedded NUL in the string instead of ending it at "a".
    EFileNode nul(WriteFile("nul.txt", std::string("a\0b\nc\n", 6)));
    EXPECT_EQ(nul.LineFromOffset(4), 2u);  // a NUL does not hide the line ends after it
    EFileNode gone(PathOf("gone.txt"));
    EXPECT_EQ(gone.LineFromOffset(10), 1u);
    EXPECT_NE(Errors().find("File open failed"), std::string::npos);
}

// Parsed tags are kept. Deleting the file does not matter until ClearTags forces a fresh read,
// which then reports Unreadable and leaves TagsParsed false.
TEST_F(NodeTest, ParseTagsCachesAndReportsUnreadableFiles) {
    std::string path = WriteFile("p.htm", "<a href=x>");
    EHtmlNode page(path);
    EXPECT_EQ(page.ParseTags(nullptr), ParseResult::Ok);
    EXPECT_TRUE(page.TagsParsed());
    ::unlink(path.c_str());
    EXPECT_EQ(page.ParseTags(nullptr), ParseResult::Ok);  // cached
    page.ClearTags();
    EXPECT_TRUE(page.Tags().empty());
    EXPECT_EQ(page.ParseTags(nullptr), ParseResult::Unreadable);
    EXPECT_FALSE(page.TagsParsed());
}

// Without a base tag, the answer is the parent folder with a trailing separator. A set baseHref
// wins when false is passed. With true and a base node set, the folder path is returned instead of
// the href.
TEST_F(NodeTest, BaseDirectoryComesFromTheBaseTagOrTheFolder) {
    EDirNode root(MakeFolder("s"));
    auto page = std::make_unique<EHtmlNode>(WriteFile("s/p.htm", "<html>"));
    EHtmlNode* p = page.get();
    root.AddChild(std::move(page));
    EXPECT_EQ(p->GetBaseDirectory(false), PathOf("s/"));
    p->baseHref = "http://example.com/docs/";
    EXPECT_EQ(p->GetBaseDirectory(false), "http://example.com/docs/");
    p->baseNode = &root;
    EXPECT_EQ(p->GetBaseDirectory(true), PathOf("s/"));
}

}  // namespace
}  // namespace tw

#include "engine/model/PathIndex.h"

namespace tw {
namespace {

// 3000 nodes are spread over 50 directory names, and every third one is a folder. The index must
// grow past these counts and still find each node.
TEST(PathIndex, FindsEveryNodeThroughGrowthAndRemoval) {
    std::vector<std::unique_ptr<ENode>> nodes;
    EPathIndex index;
    for (int i = 0; i < 3000; ++i) {
        std::string path = "/nowhere/Dir" + std::to_string(i % 50) + "/Item" + std::to_string(i);
        if (i % 3 == 0)
            nodes.push_back(std::make_unique<EDirNode>(path));
        else
            nodes.push_back(std::make_unique<EFileNode>(path));
        index.Insert(nodes.back().get());
    }
    EXPECT_EQ(index.size(), 3000u);
    for (const auto& node : nodes) {
        // The flag starts as the opposite of the right answer, so the check proves that Find
        // writes it.
        bool isFolder = !node->IsFolder();
        // The lookup key is case-folded and carries a trailing '/', yet it still finds the node
        // stored under its plain path.
        EXPECT_EQ(index.Find(FoldCase(node->GetPath()) + "/", &isFolder), node.get());
        EXPECT_EQ(isFolder, node->IsFolder());
    }
    // Even-indexed nodes are erased. The loop after this expects only odd-indexed ones to be
    // found.
    for (std::size_t i = 0; i < nodes.size(); i += 2)
        index.Erase(nodes[i].get(), nodes[i]->GetPath());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(index.Find(nodes[i]->GetPath()), i % 2 ? nodes[i].get() : nullptr) << i;
    EXPECT_EQ(index.Find("/nowhere/none"), nullptr);
}

}  // namespace
}  // namespace tw
