// SPDX-License-Identifier: Apache-2.0
// One history for both programs: a command made in the window is undone by `tidewright undo`
// and one made on the command line by the window, after a restart too, byte for byte; a
// window command killed midway is rolled back at the next start; a page that links to itself
// is renamed and undone in the window.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "core/platform/FileUtils.h"
#include "engine/commands/History.h"
#include "engine/commands/Recovery.h"
#include "engine/commands/SiteCommands.h"
#include "engine/commands/SiteLock.h"
#include "engine/model/SiteLoader.h"
#include "engine/model/SiteRegistry.h"
#include "tests/support/TestHome.h"

namespace tw {
namespace {

class SharedHistoryTest : public test::TestHome {
  protected:
    void SetUp() override {
        TestHome::SetUp();
        WriteFile("site/index.html",
                  "<a href=\"docs/a.html\">A</a> <a href=\"docs/b.html#x\">B</a>\n"
                  "<img src=\"img/pic.png\"> <a href=index.html>me</a>\n");
        WriteFile("site/docs/a.html", "<a href=\"b.html\">b</a> <a href=\"../index.html\">h</a>\n");
        WriteFile("site/docs/b.html", "<p id=x><a href=\"a.html\">a</a> <a href=b.html>me</a>\n");
        WriteFile("site/img/pic.png", "PNG");
        MakeFolder("site/new");
    }
    void TearDown() override {
        ESiteRegistry::Instance().Clear();
        TestHome::TearDown();
    }
    // The window as it starts: the site tracked and read, a history over the journal.
    EAppSite& StartWindow() {
        ESiteRegistry::Instance().Clear();
        EAppSite* site = ESiteRegistry::Instance().AdoptSite(
            std::make_unique<EAppSite>("site", S(""), S("index.html"), "", "index.html"));
        EXPECT_TRUE(LoadSite(*site));
        window_ = std::make_unique<ECommandHistory>();
        return *site;
    }
    Run Tw(std::vector<std::string> args) {
        args.insert(args.begin(), TW_CLI);
        return RunProgram(args);
    }
    std::string S(const std::string& path) { return PathOf("site/" + path); }
    std::map<std::string, std::string> Snapshot() { return FilesBelow(PathOf("site")); }
    void ExpectConsistent(EAppSite& site) {
        std::string why;
        EXPECT_TRUE(site.IsConsistent(&why)) << why;
    }

    std::unique_ptr<ECommandHistory> window_;
};

// Commands made alternately in the window and on the command line, the window restarted in
// between, are undone alternately from the other program, and redone.
TEST_F(SharedHistoryTest, EitherProgramUndoesTheOthersCommandsAcrossRestarts) {
    WriteFile("site/style.css", "body { background: url(img/pic.png) }\n");
    WriteFile("site/docs/c.html", "<link rel=stylesheet href=\"../style.css\">\n");
    // A page reached through a symbolic link reads its links from its own folder.
    WriteFile("site/c2.html", "<link rel=stylesheet href=style.css>\n");
    ASSERT_EQ(::symlink("../c2.html", MakeFolder("site/other").append("/alias.html").c_str()), 0);
    const auto start = Snapshot();
    StartWindow();
    ASSERT_TRUE(window_->ExecuteCommand(
        std::make_unique<ESiteMoveCommand>(std::vector<std::string>{S("docs")}, S("new"))))
        << Errors();
    const auto moved = Snapshot();
    EXPECT_NE(ReadFile(S("index.html")).find("href=\"new/docs/a.html\""), std::string::npos);
    // The command line sees the window's command, and says where it was made.
    const Run history = Tw({"history", "--site-dir", PathOf("site")});
    EXPECT_NE(history.out.find("window        move of \"docs\""), std::string::npos) << history.out;
    ASSERT_EQ(Tw({"rename", "--site-dir", PathOf("site"), S("img"), "pictures"}).status, 0);
    ASSERT_EQ(Tw({"mv", "--site-dir", PathOf("site"), S("style.css"), S("new")}).status, 0);
    const auto renamed = Snapshot();

    // A restart: the window reads the site again and finds both commands.
    EAppSite& site = StartWindow();
    EXPECT_EQ(window_->UndoMenuText(), "&Undo move of \"style.css\"\tCtrl+Z");
    ASSERT_TRUE(window_->Undo()) << Errors();
    ExpectConsistent(site);
    ASSERT_TRUE(window_->Undo()) << Errors();
    EXPECT_EQ(Snapshot(), moved);
    ExpectConsistent(site);
    EXPECT_TRUE(site.FindExactNode(S("img/pic.png")));
    const Run undo = Tw({"undo", "--site-dir", PathOf("site")});
    ASSERT_EQ(undo.status, 0) << undo.out;
    EXPECT_EQ(Snapshot(), start);

    // Redone from the other program each: the command line's redo of the window's move, the
    // window's of the command line's rename.
    ASSERT_EQ(Tw({"redo", "--site-dir", PathOf("site")}).status, 0);
    EXPECT_EQ(Snapshot(), moved);
    EAppSite& again = StartWindow();
    ASSERT_TRUE(window_->Redo()) << Errors();
    ASSERT_TRUE(window_->Redo()) << Errors();
    EXPECT_EQ(Snapshot(), renamed);
    ExpectConsistent(again);
    EXPECT_FALSE(window_->CanRedo());
}

// A renamed page that links to itself: its undo in the window gives every byte back (the
// page's own link was rewritten with the rename).
TEST_F(SharedHistoryTest, ASelfLinkingPageIsRenamedAndUndoneInTheWindow) {
    const auto start = Snapshot();
    EAppSite& site = StartWindow();
    ASSERT_TRUE(window_->ExecuteCommand(
        std::make_unique<ESiteRenameCommand>(S("docs/b.html"), S("docs/bee.html"))));
    EXPECT_NE(ReadFile(S("docs/bee.html")).find("<a href=bee.html>me</a>"), std::string::npos);
    ASSERT_TRUE(window_->Undo()) << Errors();
    EXPECT_EQ(Snapshot(), start);
    ExpectConsistent(site);
    ASSERT_TRUE(window_->Redo()) << Errors();
    ASSERT_TRUE(window_->Undo()) << Errors();
    EXPECT_EQ(Snapshot(), start);
}

// A window command killed at each point where it could leave work half done: the command line
// refuses to work on the site until it is recovered, and the rollback (what the window's
// next start does) leaves every byte as it was and no temporary file. Each kill is a child
// process's, the rollback another's: the crash points count per process.
TEST_F(SharedHistoryTest, AWindowCommandKilledMidwayIsRolledBack) {
    const auto start = Snapshot();
    int killedAt = 0;
    for (int point = 1; point < 60; ++point) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv("TIDEWRIGHT_KILL_AT", std::to_string(point).c_str(), 1);
            StartWindow();
            const bool ok = window_->ExecuteCommand(std::make_unique<ESiteMoveCommand>(
                std::vector<std::string>{S("docs"), S("img")}, S("new")));
            if (!ok) std::fprintf(stderr, "child: %s\n", Errors().c_str());
            std::_Exit(ok ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The command ran to its end: every point was tried.
        if (!WIFSIGNALED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "point " << point;
            break;
        }
        killedAt = point;
        // Looked at without holding the record: a record held is a command still running.
        if (FindPendingCommands().empty()) {
            // Killed before its record, or after it was closed: nothing half done.
            Tw({"undo", "--site-dir", PathOf("site")});
            EXPECT_EQ(Snapshot(), start) << "point " << point;
            continue;
        }
        const Run refused = Tw({"mkdir", "--site-dir", PathOf("site"), S("other")});
        EXPECT_EQ(refused.status, 1) << "point " << point;
        // Rolled back as the window's next start does it (the same rollback as `recover`),
        // in a process of its own: this one must not pass a crash point.
        const Run recover = Tw({"recover"});
        EXPECT_EQ(recover.status, 0) << "point " << point << ": " << recover.out;
        // Killed once it had finished, before its record was closed: done, and undone as any.
        if (recover.out.starts_with("finished before it was interrupted"))
            EXPECT_EQ(Tw({"undo", "--site-dir", PathOf("site")}).status, 0) << "point " << point;
        else
            EXPECT_NE(recover.out.find("rolled back move of files"), std::string::npos)
                << recover.out;
        const auto after = Snapshot();
        for (const auto& [path, bytes] : after)
            EXPECT_EQ(path.find(".tw_"), std::string::npos) << path << " at point " << point;
        EXPECT_EQ(after, start) << "point " << point;
        EXPECT_TRUE(FindPendingCommands().empty());
    }
    EXPECT_GT(killedAt, 4);
}

// A move onto a name that is taken, under each overwrite policy, undone and redone: the
// replaced page comes back with its own links untouched (the pages beside it keep linking to
// it), and the redo does the same again.
TEST_F(SharedHistoryTest, EachOverwritePolicyIsUndoneExactly) {
    WriteFile("site/howto/index.html", "<a href=a.html>the old howto</a>\n");
    WriteFile("site/howto/a.html",
              "<a href=index.html>up</a> <a href=\"../faq/index.html\">faq</a>\n");
    WriteFile("site/howto/b.html", "<a href=index.html>up</a>\n");  // only the replaced page
    WriteFile("site/faq/index.html", "<a href=\"../howto/a.html\">a</a>\n");
    WriteFile("site/index.html",
              "<a href=\"faq/index.html\">faq</a> <a href=howto/>howto</a> <a "
              "href=howto/b.html>b</a>\n");
    // The replaced page is the older one, for "older".
    ASSERT_EQ(RunProgram({"touch", "-d", "2020-01-01", S("howto/index.html")}).status, 0);
    const struct {
        const char* policy;
        int status;
        const char* moved;  // where the moved page is afterwards ("": not moved)
    } cases[] = {
        {"trash", 0, "howto/index.html"},
        {"older", 0, "howto/index.html"},
        {"rename", 0, "howto/index(2).html"},
        {"skip", 2, ""},
    };
    for (const auto& c : cases) {
        const auto start = Snapshot();
        const Run move = Tw({"mv", "--site-dir", PathOf("site"), "--overwrite", c.policy,
                             S("faq/index.html"), S("howto")});
        ASSERT_EQ(move.status, c.status) << c.policy << ": " << move.out;
        if (c.status != 0) {
            EXPECT_EQ(Snapshot(), start) << c.policy;
            continue;
        }
        const auto after = Snapshot();
        EXPECT_EQ(ReadFile(S(c.moved)), "<a href=\"../howto/a.html\">a</a>\n") << c.policy;
        const Run undo = Tw({"undo", "--site-dir", PathOf("site")});
        ASSERT_EQ(undo.status, 0) << c.policy << ": " << undo.out;
        EXPECT_EQ(undo.out.find("pointed back"), std::string::npos) << c.policy << ": " << undo.out;
        EXPECT_EQ(Snapshot(), start) << c.policy;
        const Run redo = Tw({"redo", "--site-dir", PathOf("site")});
        ASSERT_EQ(redo.status, 0) << c.policy << ": " << redo.out;
        EXPECT_EQ(Snapshot(), after) << c.policy;
        ASSERT_EQ(Tw({"undo", "--site-dir", PathOf("site")}).status, 0) << c.policy;
        EXPECT_EQ(Snapshot(), start) << c.policy;
    }
}

// The folder of a tracked site is neither renamed nor moved under it (the site would lose its
// folder): refused before anything changes, and said why.
TEST_F(SharedHistoryTest, ASiteFolderIsNotRenamedOrMovedFromUnderItsSite) {
    const auto start = Snapshot();
    EAppSite& site = StartWindow();
    const std::string folder(PathOf("site"));
    EXPECT_FALSE(
        window_->ExecuteCommand(std::make_unique<ESiteRenameCommand>(folder, PathOf("renamed"))));
    EXPECT_FALSE(window_->ExecuteCommand(std::make_unique<ESiteMoveCommand>(
        std::vector<std::string>{folder}, MakeFolder("elsewhere"))));
    EXPECT_NE(Errors().find("Is the folder of the tracked site"), std::string::npos) << Errors();
    EXPECT_EQ(Snapshot(), start);
    EXPECT_TRUE(site.IsTracking());
    EXPECT_FALSE(window_->CanUndo());
}

// One lock for everyone: a command on a site waits for one on the same site made with another
// settings folder (another user), for one on a site that holds it or lies inside it, but not
// for one on a site beside it.
TEST_F(SharedHistoryTest, ACommandWaitsForEveryCommandOnItsSiteOrAroundIt) {
    WriteFile("site/inner/index.html", "<a href=a.html>a</a>\n");
    WriteFile("site/inner/a.html", "a\n");
    WriteFile("site/beside/index.html", "b\n");
    const struct {
        const char* held;     // the site a command of this process is at work on
        const char* changed;  // the site the command line is asked to change
        const char* home;     // its settings folder ("": this test's)
        bool waits;
    } cases[] = {
        {"site", "site", "other-user", true},
        {"site", "site/inner", "", true},
        {"site/inner", "site", "", true},
        {"site/inner", "site/beside", "", false},
    };
    for (const auto& c : cases) {
        std::vector<EFileLock> locks;
        ASSERT_TRUE(LockSites({PathOf(c.held)}, LockWait{}, locks)) << c.held;
        std::vector<std::string> args = {"env", "TIDEWRIGHT_LOCK_WAIT=0.2"};
        if (*c.home) args.push_back("TIDEWRIGHT_HOME=" + MakeFolder(c.home));
        const std::string made = PathOf(std::string(c.changed) + "/made");
        args.insert(args.end(), {TW_CLI, "mkdir", "--site-dir", PathOf(c.changed), made});
        const Run run = RunProgram(args);
        EXPECT_EQ(run.status, c.waits ? 2 : 0) << c.held << " / " << c.changed << ": " << run.out;
        EXPECT_EQ(PathExists(made), !c.waits) << c.held << " / " << c.changed;
        locks.clear();
        RemoveFolderTree(made);
    }
}

}  // namespace
}  // namespace tw
