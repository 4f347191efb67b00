// SPDX-License-Identifier: Apache-2.0
// Changes made by other programs, taken into a loaded site without loading it again: the web
// must come out as a fresh load of the same files would make it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "core/platform/FileUtils.h"
#include "core/platform/FolderWatch.h"
#include "engine/maintenance/Relink.h"
#include "engine/maintenance/TakeIn.h"
#include "tests/support/SiteBuilder.h"

namespace tw {
namespace {

class TakeInTest : public test::SiteTest {
  protected:
    void SetUp() override {
        test::SiteTest::SetUp();
        MakeSite({{"index.htm", "<a href=a.htm><a href=gone.htm><a href=pic.gif>"},
                  {"a.htm", "<a href=b.htm>"},
                  {"b.htm", "<a href=a.htm><a href=index.htm>"},
                  {"pic.gif", "GIF"},
                  {"lost.htm", "<a href=a.htm>"}});
        ASSERT_TRUE(Load());
    }
    TakeInOutcome TakeIn(std::vector<FolderChange> changes) {
        TakeInOutcome outcome = TakeInChanges(*site_, changes);
        ExpectConsistent();  // links, counts and orphans as a load would have them
        return outcome;
    }
    FolderChange Change(FolderChange::Kind kind, const std::string& path,
                        const std::string& to = {}) {
        return {kind, SitePath(path), to.empty() ? std::string() : SitePath(to), false};
    }
    bool Orphan(const std::string& path) { return site_->orphans.count(Node(path)) != 0; }
};

TEST_F(TakeInTest, AnEditedPageIsReadAgainAlone) {
    EXPECT_EQ(Broken("index.htm"), 1);
    WriteFile("site/index.htm", "<a href=a.htm><a href=lost.htm><a href=nope.htm><a href=no2.htm>");
    TakeInOutcome outcome = TakeIn({Change(FolderChange::Written, "index.htm")});
    ASSERT_TRUE(outcome.taken);
    EXPECT_EQ(outcome.pagesRead, std::vector<std::string>{SitePath("index.htm")});
    EXPECT_EQ(Broken("index.htm"), 2);
    EXPECT_FALSE(Orphan("lost.htm"));  // linked from the home page now
    EXPECT_TRUE(Orphan("pic.gif"));    // no longer
    EXPECT_TRUE(outcome.orphansChanged);
}

TEST_F(TakeInTest, ARingOfPagesCutOffFromTheHomePageBecomesOrphans) {
    // a and b link to each other: only a walk from the home page tells they are cut off.
    WriteFile("site/index.htm", "<a href=pic.gif>");
    ASSERT_TRUE(TakeIn({Change(FolderChange::Written, "index.htm")}).taken);
    EXPECT_TRUE(Orphan("a.htm"));
    EXPECT_TRUE(Orphan("b.htm"));
}

TEST_F(TakeInTest, AFileMadeResolvesTheLinksWaitingForIt) {
    WriteFile("site/gone.htm", "<a href=lost.htm><a href=other.htm>");
    TakeInOutcome outcome = TakeIn({Change(FolderChange::Made, "gone.htm")});
    ASSERT_TRUE(outcome.taken);
    EXPECT_EQ(outcome.added, std::vector<std::string>{SitePath("gone.htm")});
    EXPECT_EQ(Broken("index.htm"), 0);
    EXPECT_EQ(Broken("gone.htm"), 1);  // the new page's own links are recorded
    EXPECT_FALSE(Orphan("lost.htm"));  // reached through it
}

TEST_F(TakeInTest, AFolderMadeWithFilesInItGetsThemAll) {
    WriteFile("site/index.htm", "<a href=a.htm><a href=new/page.htm>");
    ASSERT_TRUE(TakeIn({Change(FolderChange::Written, "index.htm")}).taken);
    EXPECT_EQ(Broken("index.htm"), 1);
    WriteFile("site/new/page.htm", "<a href=deeper/x.htm>");
    WriteFile("site/new/deeper/x.htm", "<a href=../../a.htm>");
    WriteFile("site/new/.page.htm.swp", "editor scratch");
    // Only the folder is told of: its files were written before anyone watched it.
    ASSERT_TRUE(TakeIn({Change(FolderChange::Made, "new")}).taken);
    EXPECT_EQ(Broken("index.htm"), 0);
    EXPECT_NE(Node("new/deeper/x.htm"), nullptr);
    EXPECT_EQ(site_->FindExactNode(SitePath("new/.page.htm.swp")), nullptr);  // hidden
    EXPECT_FALSE(Orphan("new/deeper/x.htm"));
}

TEST_F(TakeInTest, AFileDeletedBreaksTheLinksToIt) {
    ASSERT_EQ(std::remove(SitePath("a.htm").c_str()), 0);
    TakeInOutcome outcome = TakeIn({Change(FolderChange::Removed, "a.htm")});
    ASSERT_TRUE(outcome.taken);
    EXPECT_EQ(outcome.removed, std::vector<std::string>{SitePath("a.htm")});
    EXPECT_EQ(Broken("index.htm"), 2);
    EXPECT_EQ(Broken("b.htm"), 1);
    EXPECT_EQ(Broken("lost.htm"), 1);
    EXPECT_TRUE(Orphan("b.htm"));  // only a.htm led there
}

TEST_F(TakeInTest, AMoveIsAFileGoneAndAFileMade) {
    ASSERT_EQ(std::rename(SitePath("b.htm").c_str(), SitePath("c.htm").c_str()), 0);
    TakeInOutcome outcome = TakeIn({Change(FolderChange::Moved, "b.htm", "c.htm")});
    ASSERT_TRUE(outcome.taken);
    EXPECT_EQ(Broken("a.htm"), 1);
    EXPECT_TRUE(Orphan("c.htm"));
    // An editor's save: the page written under a scratch name, then renamed over the page.
    WriteFile("site/.a.htm.tmp", "<a href=c.htm>");
    ASSERT_EQ(std::rename(SitePath(".a.htm.tmp").c_str(), SitePath("a.htm").c_str()), 0);
    outcome = TakeIn({Change(FolderChange::Moved, ".a.htm.tmp", "a.htm")});
    EXPECT_EQ(outcome.pagesRead, std::vector<std::string>{SitePath("a.htm")});
    EXPECT_EQ(Broken("a.htm"), 0);
    EXPECT_FALSE(Orphan("c.htm"));
}

// The record made from what a load's listing saw of each entry is the one made by looking
// every file up again (a link as itself, a folder as a folder).
TEST_F(TakeInTest, TheRecordFromTheLoadsListingIsTheRecordFromTheDisk) {
    MakeFolder("site/d");
    WriteFile("site/d/e.htm", "e");
    ASSERT_EQ(::symlink(SitePath("d").c_str(), SitePath("link").c_str()), 0);
    SeenEntries seen;
    LoadOptions options;
    options.onNodeMade = [&seen](const ENode& node, const struct ::stat& own) {
        seen.emplace(&node, EntryStatus::Of(own));
    };
    ASSERT_TRUE(Load(options));
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(site_->NodeCount() - 1));  // not the root
    ASSERT_TRUE(RememberSiteFiles(*site_));
    const std::string fromDisk = ReadFile(FilesRecordPath(*site_));
    ASSERT_TRUE(SiteFilesRecord(*site_, &seen).Commit());
    EXPECT_EQ(ReadFile(FilesRecordPath(*site_)), fromDisk);
    EXPECT_NE(fromDisk.find("\td\t/d\n"), std::string::npos) << fromDisk;
    EXPECT_NE(fromDisk.find("\tf\t/link\n"), std::string::npos) << fromDisk;
}

TEST_F(TakeInTest, ARenameSeenAsItHappenedIsOfferedForRelinkingWithoutARecord) {
    ASSERT_TRUE(RememberSiteFiles(*site_));
    // Made after the record was written: only the kernel's report tells where it went.
    WriteFile("site/new.htm", "<p>new</p>");
    WriteFile("site/index.htm", "<a href=new.htm>");
    ASSERT_TRUE(
        TakeIn({Change(FolderChange::Made, "new.htm"), Change(FolderChange::Written, "index.htm")})
            .taken);
    ASSERT_EQ(std::rename(SitePath("new.htm").c_str(), SitePath("moved.htm").c_str()), 0);
    ASSERT_TRUE(TakeIn({Change(FolderChange::Moved, "new.htm", "moved.htm")}).taken);
    EXPECT_TRUE(FindMovesOutside(*site_, ReadSiteFiles(*site_)).empty());
    const auto moves =
        FindMovesOutside(*site_, ReadSiteFiles(*site_), {{"/new.htm", "/moved.htm"}});
    ASSERT_EQ(moves.size(), 1u);
    const RelinkPlan plan = PlanRelink(*site_, moves);
    EXPECT_EQ(plan.links, 1);
    EXPECT_EQ(plan.files, 1);
}

TEST_F(TakeInTest, TooManyChangesOrAFileTurnedFolderAreLeftToALoad) {
    std::vector<FolderChange> many;
    for (int i = 0; i < 20; ++i)
        many.push_back(Change(FolderChange::Made, "f" + std::to_string(i)));
    EXPECT_FALSE(TakeInChanges(*site_, many, 10).taken);
    ASSERT_EQ(std::remove(SitePath("pic.gif").c_str()), 0);
    ASSERT_TRUE(CreateFolders(SitePath("pic.gif")));
    EXPECT_FALSE(TakeInChanges(*site_, {Change(FolderChange::Made, "pic.gif")}).taken);
}

// The kernel's reports, as the window receives them.
TEST_F(TakeInTest, TheWatchReportsWritesAndPairsTheHalvesOfARename) {
    FolderWatch watch(SitePath(""));
    ASSERT_TRUE(watch.Ok());
    WriteFile("site/a.htm", "<a href=index.htm>");
    ASSERT_EQ(std::rename(SitePath("b.htm").c_str(), SitePath("sub.htm").c_str()), 0);
    ASSERT_TRUE(CreateFolders(SitePath("made")));
    // Written before the watch could see the folder: taken in with it.
    WriteFile("site/made/inner.htm", "x");
    std::vector<FolderChange> changes;
    const auto has = [&](FolderChange::Kind kind, const std::string& path, const std::string& to) {
        for (const FolderChange& c : changes)
            if (c.kind == kind && c.path == SitePath(path) && c.to == to) return true;
        return false;
    };
    const auto waitFor = [&](FolderChange::Kind kind, const std::string& path) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const auto late = [&] { return std::chrono::steady_clock::now() > until; };
        while (!has(kind, path, "") && watch.WaitForBurst(20, late))
            for (FolderChange& c : watch.TakeChanges()) changes.push_back(std::move(c));
        return has(kind, path, "");
    };
    ASSERT_TRUE(waitFor(FolderChange::Made, "made"));
    // The folder made is watched from then on.
    WriteFile("site/made/later.htm", "<a href=../a.htm>");
    ASSERT_TRUE(waitFor(FolderChange::Written, "made/later.htm"));
    EXPECT_TRUE(has(FolderChange::Written, "a.htm", ""));
    EXPECT_TRUE(has(FolderChange::Moved, "b.htm", SitePath("sub.htm")));
    ASSERT_TRUE(TakeIn(changes).taken);
    EXPECT_NE(Node("made/inner.htm"), nullptr);
    EXPECT_NE(Node("made/later.htm"), nullptr);
    EXPECT_EQ(Broken("a.htm"), 0);
}

}  // namespace
}  // namespace tw
