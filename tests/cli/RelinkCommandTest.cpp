// SPDX-License-Identifier: Apache-2.0
// Files moved by other programs: told by what Tidewright last saw of the site and by git,
// relinked through the rewrite pass and undone; a file with several candidates is left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "core/platform/Shell.h"
#include "tests/support/TestHome.h"

namespace tw {
namespace {

class RelinkCommandTest : public test::TestHome {
  protected:
    void SetUp() override {
        TestHome::SetUp();
        WriteFile("site/index.html",
                  "<a href=\"a.html\">a</a> <a href=\"docs/b.html#x\">b</a>\n"
                  "<a href=\"/docs/sub/c.html\">c</a> <a href=\"d.html\">d</a>\n");
        WriteFile("site/a.html", "<a href=\"index.html\">home</a>\n");
        WriteFile("site/docs/b.html", "<p id=\"x\">b</p><a href=\"../a.html\">a</a>\n");
        WriteFile("site/docs/sub/c.html", "<a href=\"../b.html\">b</a>\n");
        WriteFile("site/d.html", "d\n");
        site_ = PathOf("site");
    }
    Run Tw(std::vector<std::string> args) {
        args.insert(args.begin(), TW_CLI);
        return RunProgram(args);
    }
    Run Git(std::vector<std::string> args) {
        args.insert(args.begin(), {"git", "-C", site_, "-c", "user.name=t", "-c",
                                   "user.email=t@example.org", "-c", "commit.gpgsign=false"});
        return RunProgram(args);
    }
    static void Move(const std::string& from, const std::string& to) {
        ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0) << from;
    }

    std::string site_;
};

TEST_F(RelinkCommandTest, MovesMadeOutsideAreRelinkedAndUndone) {
    ASSERT_EQ(Tw({"check", site_}).status, 0);  // Tidewright sees the site
    const std::string index = ReadFile(PathOf("site/index.html"));
    const std::string a = ReadFile(PathOf("site/a.html"));
    // rename(2), as mv and file managers do: a file, and a folder with its files.
    MakeFolder("site/moved");
    Move(PathOf("site/a.html"), PathOf("site/moved/a.html"));
    Move(PathOf("site/docs"), PathOf("site/papers"));
    ASSERT_EQ(Tw({"check", site_}).status, 1);  // broken now; the record keeps the witness

    Run dry = Tw({"relink", site_, "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.out;
    EXPECT_NE(dry.out.find("moved outside: /a.html -> /moved/a.html"), std::string::npos)
        << dry.out;
    EXPECT_EQ(ReadFile(PathOf("site/index.html")), index);

    Run relink = Tw({"relink", site_});
    EXPECT_EQ(relink.status, 0) << relink.out;
    EXPECT_EQ(ReadFile(PathOf("site/index.html")),
              "<a href=\"moved/a.html\">a</a> <a href=\"papers/b.html#x\">b</a>\n"
              "<a href=\"/papers/sub/c.html\">c</a> <a href=\"d.html\">d</a>\n");
    EXPECT_EQ(ReadFile(PathOf("site/papers/b.html")),
              "<p id=\"x\">b</p><a href=\"../moved/a.html\">a</a>\n");
    Run check = Tw({"check", site_});
    EXPECT_EQ(check.status, 0) << check.out;

    ASSERT_EQ(Tw({"undo", site_}).status, 0);
    EXPECT_EQ(ReadFile(PathOf("site/index.html")), index);
    EXPECT_EQ(ReadFile(PathOf("site/moved/a.html")), a);
}

TEST_F(RelinkCommandTest, GitTellsMovesTidewrightNeverSaw) {
    if (!RunCapture({"git", "--version"})) GTEST_SKIP() << "git is not installed";
    ASSERT_EQ(Git({"init", "-q"}).status, 0);
    ASSERT_EQ(Git({"add", "-A"}).status, 0);
    ASSERT_EQ(Git({"commit", "-q", "-m", "site"}).status, 0);
    // git mv (a staged rename) and a plain mv (the index still knows the content).
    ASSERT_EQ(Git({"mv", "a.html", "first.html"}).status, 0);
    Move(PathOf("site/d.html"), PathOf("site/fourth.html"));
    Run relink = Tw({"relink", site_});  // no record: this home never saw the site
    EXPECT_EQ(relink.status, 0) << relink.out;
    EXPECT_NE(ReadFile(PathOf("site/index.html")).find("<a href=\"first.html\">a</a>"),
              std::string::npos);
    EXPECT_NE(ReadFile(PathOf("site/index.html")).find("<a href=\"fourth.html\">d</a>"),
              std::string::npos);
    EXPECT_EQ(ReadFile(PathOf("site/docs/b.html")),
              "<p id=\"x\">b</p><a href=\"../first.html\">a</a>\n");
}

TEST_F(RelinkCommandTest, AFileWithTwoCandidatesIsListedNotGuessed) {
    ASSERT_EQ(Tw({"check", site_}).status, 0);
    // The same inode at two new places (a hard link, then the move).
    ASSERT_EQ(::link(PathOf("site/d.html").c_str(), PathOf("site/copy.html").c_str()), 0);
    Move(PathOf("site/d.html"), PathOf("site/other.html"));
    const std::string index = ReadFile(PathOf("site/index.html"));
    Run relink = Tw({"relink", site_});
    EXPECT_EQ(relink.status, 1) << relink.out;
    EXPECT_NE(relink.out.find("left /d.html: its file may have gone to /copy.html /other.html"),
              std::string::npos)
        << relink.out;
    EXPECT_EQ(ReadFile(PathOf("site/index.html")), index);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

class RedirectsTest : public test::TestHome {
  protected:
    Run Tw(std::vector<std::string> args) {
        args.insert(args.begin(), TW_CLI);
        return RunProgram(args);
    }
};

TEST_F(RedirectsTest, EachFormIsLeftByAMoveAndTakenAwayByItsUndo) {
    struct Case {
        const char* form;
        const char* file;      // where the redirect goes
        const char* expected;  // a line of it
    };
    const Case cases[] = {
        {"htaccess", ".htaccess",
         "Redirect 301 /~me/docs/old%20page.html /~me/new/old%20page.html\n"},
        {"nginx", "redirects.conf",
         "rewrite ^/~me/docs/old%20page\\.html$ /~me/new/old%20page.html permanent;\n"},
        {"netlify", "_redirects", "/~me/docs/old%20page.html /~me/new/old%20page.html 301\n"},
        {"stub", "docs/old page.html",
         "<meta http-equiv=\"refresh\" content=\"0; url=../new/old%20page.html\">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const std::string site = MakeFolder(std::string("site-") + c.form);
        WriteFile(std::string("site-") + c.form + "/index.html",
                  "<a href=\"docs/old%20page.html\">old</a>\n");
        WriteFile(std::string("site-") + c.form + "/docs/old page.html", "<p>old</p>\n");
        MakeFolder(std::string("site-") + c.form + "/new");
        // An .htaccess of the user's own takes the rules after its last line.
        WriteFile(std::string("site-") + c.form + "/.htaccess", "RewriteEngine On");
        const auto before = FilesBelow(site);
        Run mv = Tw({"mv", "--site-dir", site, "--server", "example.org/~me",
                     site + "/docs/old page.html", site + "/new/", "--redirects", c.form});
        ASSERT_EQ(mv.status, 0) << mv.out;
        const auto moved = FilesBelow(site);
        // What the redirects left is no orphan, though nothing links to it.
        EXPECT_NE(Tw({"check", site, "--format", "json"}).out.find("\"orphans\": []"),
                  std::string::npos);
        EXPECT_NE(ReadFile(site + "/" + c.file).find(c.expected), std::string::npos)
            << ReadFile(site + "/" + c.file);
        if (std::string(c.form) == "htaccess") {
            EXPECT_EQ(ReadFile(site + "/.htaccess"),
                      "RewriteEngine On\nRedirect 301 /~me/docs/old%20page.html "
                      "/~me/new/old%20page.html\n");
        }
        Run listed = Tw({"redirects", site, "--server", "example.org/~me"});
        EXPECT_EQ(listed.out, "Redirect 301 /~me/docs/old%20page.html /~me/new/old%20page.html\n");
        Run undo = Tw({"undo", site});
        ASSERT_EQ(undo.status, 0) << undo.out;
        EXPECT_EQ(FilesBelow(site), before);
        // A redo leaves them again, and its undo takes them away again.
        Run redo = Tw({"redo", site});
        ASSERT_EQ(redo.status, 0) << redo.out;
        EXPECT_EQ(FilesBelow(site), moved);
        ASSERT_EQ(Tw({"undo", site}).status, 0);
        EXPECT_EQ(FilesBelow(site), before);
    }
}

}  // namespace
}  // namespace tw
