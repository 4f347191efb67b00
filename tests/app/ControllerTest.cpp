// SPDX-License-Identifier: Apache-2.0
// The window's site and file controllers without a window: each gets a command runner on a
// real history, a status sink and notices that only record, so what a command does to the
// disk and what the user is told can be checked directly.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/FileController.h"
#include "app/SiteController.h"
#include "core/settings/SettingsStore.h"
#include "core/strings/Strings.h"
#include "dialogs/GDlgFixAll.h"
#include "engine/commands/History.h"
#include "engine/maintenance/ExternalLinks.h"
#include "engine/model/SiteRegistry.h"
#include "ui/components/Clipboard.h"
#include "ui/components/SelectionCoordinator.h"

using namespace tw;
using namespace tw::app;

namespace {

// Answers by address, as a server would; nothing goes to the network.
class TableChecker : public EHttpChecker {
  public:
    void Check(const std::vector<HttpRequest>& requests, const ExternalCheckSettings&,
               const std::function<void(std::size_t, HttpAnswer)>& answered,
               const std::function<bool()>&) override {
        for (std::size_t i = 0; i < requests.size(); ++i) {
            HttpAnswer answer;
            answer.code = requests[i].url.ends_with("/gone") ? 404 : 200;
            if (requests[i].url.ends_with("/old")) {
                answer.redirects = RedirectKind::Permanent;
                answer.finalUrl = "https://example.org/new";
            }
            // The index passed back is the request's position, which is how the caller pairs
            // answers with requests.
            answered(i, answer);
        }
    }
};

}  // namespace

// Each test slot runs between init and cleanup, so every test gets a new temporary site, history
// and set of counters.
class ControllerTest : public QObject {
    Q_OBJECT

  private:
    // Replaced in each init, which destroys the previous temporary directory and its contents.
    std::unique_ptr<QTemporaryDir> home_;
    QString site_;
    // The real undo history: commands sent through host.run land here, so tests can call Undo on
    // what a controller did.
    std::unique_ptr<ECommandHistory> history_;
    // Every status text in the order it was sent; the boolean passed with it is ignored.
    QStringList statuses_;
    int commands_ = 0, refreshes_ = 0, sitesChanged_ = 0;

    // Parent folders are made first so nested paths like "docs/a.html" can be written; QVERIFY
    // returns from this void helper when the open fails.
    void Write(const QString& relative, const QByteArray& bytes) {
        const QString path = site_ + "/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Yields an empty array when the file cannot be opened, so a later comparison fails instead of
    // the test stopping.
    QByteArray Read(const QString& relative) const {
        QFile file(site_ + "/" + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every callback captures this, so a host must not outlive the test object; runLater does
    // nothing, so deferred commands never run here.
    ControllerHost Host() {
        ControllerHost host;
        host.run = [this](std::unique_ptr<ECommand> command) {
            ++commands_;
            return history_->ExecuteCommand(std::move(command));
        };
        host.status = [this](const QString& text, bool) { statuses_ << text; };
        host.refresh = [this] { ++refreshes_; };
        host.sitesChanged = [this] { ++sitesChanged_; };
        host.runLater = [](CommandId) {};
        return host;
    }

    // The controller is temporary but the site it returns is kept by the registry, which cleanup
    // clears after each test.
    EAppSite* Tracked() {
        SiteController sites(Host());
        return sites.TrackSite(site_);
    }

  private slots:
    // The environment variables are set before any setting is written, so both home and data
    // folders fall under the temporary directory. index.html links to docs/a.html and img/p.png,
    // and a.html links back, giving rewrites something to check; "new" is an empty target folder.
    void init() {
        home_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/tw_ctl_XXXXXX");
        const QByteArray root = home_->path().toUtf8();
        qputenv("TIDEWRIGHT_HOME", root + "/home");
        qputenv("XDG_DATA_HOME", root + "/data");
        site_ = home_->path() + "/site";
        Write("index.html", "<a href=\"docs/a.html\">A</a> <img src=\"img/p.png\">\n");
        Write("docs/a.html", "<a href=\"../index.html\">home</a>\n");
        Write("img/p.png", "PNG");
        QDir().mkpath(site_ + "/new");
        // Both warnings are turned off so no question stops a command.
        SettingsStore::Instance().WriteBool("1WarnOnLoadSites", false);
        SettingsStore::Instance().WriteBool("1WarnOnRecycle", false);
        history_ = std::make_unique<ECommandHistory>();
        statuses_.clear();
        commands_ = refreshes_ = sitesChanged_ = 0;
    }

    void cleanup() {
        history_.reset();
        ESiteRegistry::Instance().Clear();
    }

    // Tracking sends exactly one status and one sitesChanged and selects the site's index.html.
    void trackingAFolderLoadsItAndSaysSo() {
        EAppSite* site = Tracked();
        QVERIFY(site);
        QVERIFY(site->IsTracking());
        QCOMPARE(statuses_, QStringList{"Tracking site"});
        QCOMPARE(sitesChanged_, 1);
        QCOMPARE(ui::SelectionCoordinator::Instance().CurrentFile(), site_ + "/index.html");

        SiteController sites(Host());
        QVERIFY(sites.SetTracking(site, false));
        QVERIFY(!site->IsTracking());
        sites.RemoveSite(site);
        QVERIFY(ESiteRegistry::Instance().Sites().empty());
        QVERIFY(QFile::exists(site_ + "/index.html"));  // only the definition went
        // Two refreshes in total across SetTracking and RemoveSite.
        QCOMPARE(refreshes_, 2);
    }

    // Each row gives the expected refusal text, or an empty one when the rename must succeed;
    // "Docs" differs from "docs" only in case and is accepted.
    void renamesAreCheckedThenKeepTheLinks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("empty") << ""
                               << "invalid character";
        QTest::newRow("slash") << "a/b"
                               << "invalid character";
        QTest::newRow("dot-dot") << ".."
                                 << "invalid character";
        QTest::newRow("taken") << "img"
                               << "already in use";
        QTest::newRow("free") << "guide"
                              << "";
        QTest::newRow("other case") << "Docs"
                                    << "";
    }

    void renamesAreCheckedThenKeepTheLinks() {
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        QVERIFY(Tracked());
        // Drops the "Tracking site" status so a refusal is at index 0.
        statuses_.clear();
        FileController files(Host());
        const bool ok = files.RenameTo(site_ + "/docs", name);
        QCOMPARE(ok, refusal.isEmpty());
        if (!ok) {
            // A refused name never reaches host.run.
            QCOMPARE(commands_, 0);
            QVERIFY(statuses_.value(0).contains(refusal));
            return;
        }
        QVERIFY(QFileInfo(site_ + "/" + name + "/a.html").isFile());
        // For "guide" the link in index.html becomes "guide/a.html", while the image link stays as
        // it was.
        QCOMPARE(Read("index.html"),
                 "<a href=\"" + name.toUtf8() + "/a.html\">A</a> <img src=\"img/p.png\">\n");
    }

    // The steps share state: p.png is moved into new and then copied back into img.
    void dropsMoveCopyOrAreRefused() {
        QVERIFY(Tracked());
        FileController files(Host());
        // Into the folder it is in: refused, nothing run.
        files.Drop({site_ + "/img/p.png"}, site_ + "/img/", Qt::ShiftModifier);
        // Compared with string resource 268 as loaded, not with fixed text.
        QCOMPARE(statuses_.last(), QString::fromUtf8(LoadString(268).data()));
        QCOMPARE(commands_, 0);
        // The menu answered with Cancel.
        SettingsStore::Instance().WriteInt("0DnDSame", 3);
        // The drop question returns None, so a drop without modifiers is reported as cancelled.
        files.askDrop = [] { return DropEffect::None; };
        files.Drop({site_ + "/img/p.png"}, site_ + "/new/", {});
        QCOMPARE(statuses_.last(), "Drag and drop cancelled");
        // Shift moves, links follow.
        files.Drop({site_ + "/img/p.png"}, site_ + "/new/", Qt::ShiftModifier);
        QVERIFY(QFile::exists(site_ + "/new/p.png"));
        // The move rewrote the image link in index.html to the new place.
        QCOMPARE(Read("index.html"), "<a href=\"docs/a.html\">A</a> <img src=\"new/p.png\">\n");
        // Ctrl copies; the original stays.
        files.Drop({site_ + "/new/p.png"}, site_ + "/img/", Qt::ControlModifier);
        QVERIFY(QFile::exists(site_ + "/img/p.png") && QFile::exists(site_ + "/new/p.png"));
    }

    void pasteCopiesDuplicatesOrRefuses() {
        QVERIFY(Tracked());
        FileController files(Host());
        // A copy pasted where it came from is a duplicate.
        ui::OfferPaths({site_ + "/img/p.png"}, true);
        files.Paste(site_ + "/img/");
        // Four entries: ".", "..", the original and its duplicate.
        QCOMPARE(QDir(site_ + "/img").count(), 4u);  // ".", "..", the original, its copy
        // A cut pasted where it came from is refused.
        ui::OfferPaths({site_ + "/docs/a.html"}, false);
        files.Paste(site_ + "/docs/");
        QCOMPARE(statuses_.last(), QString::fromUtf8(LoadString(269).data()));
        // Elsewhere it moves, its links and the links to it rewritten.
        files.Paste(site_ + "/new/");
        QCOMPARE(Read("new/a.html"), "<a href=\"../index.html\">home</a>\n");
        QCOMPARE(Read("index.html"), "<a href=\"new/a.html\">A</a> <img src=\"img/p.png\">\n");
    }

    void deleteGoesToTheTrashAndUndoBringsItBack() {
        QVERIFY(Tracked());
        FileController files(Host());
        files.Delete({site_ + "/docs"});
        // The folder and its file leave the disk at once.
        QVERIFY(!QFile::exists(site_ + "/docs"));
        // A single undo brings back the folder with its file's content intact.
        QVERIFY(history_->Undo());
        QCOMPARE(Read("docs/a.html"), "<a href=\"../index.html\">home</a>\n");
    }

    void externalLinksAreCheckedAndTheMovedOnesFixedFromFixAll() {
        const QByteArray page =
            "<a href=\"https://example.org/old#x\">o</a> <a "
            "href=\"https://example.org/gone\">g</a>\n"
            "<a href=\"mailto:me@example.org\">m</a> <a href=\"docs/a.html\">A</a>\n";
        Write("index.html", page);
        EAppSite* site = Tracked();
        QVERIFY(site);
        SiteController sites(Host());
        // The checker is swapped for the table so no request leaves the machine.
        sites.makeChecker = [] { return std::make_unique<TableChecker>(); };
        statuses_.clear();
        sites.CheckExternalLinks();
        // The whole check reports one summary status.
        QCOMPARE(statuses_.size(), 1);
        QVERIFY2(statuses_.front().contains(
                     "3 distinct external links: 1 good, 1 broken, 1 moved permanently"),
                 qPrintable(statuses_.front()));
        // Results are kept per site directory and hold one answer for each of the three links.
        const auto* answers = EExternalResults::Instance().Of(site->GetDirectory());
        QVERIFY(answers && answers->size() == 3);

        // The dialog runs fixes through the same host.run, so they enter the history and can be
        // undone.
        dialogs::GDlgFixAll dialog(*site, Host().run);
        QStringList groups;
        for (int i = 0; i < dialog.Tree()->topLevelItemCount(); ++i)
            groups << dialog.Tree()->topLevelItem(i)->text(0);
        QVERIFY2(groups.contains("_Broken external links (1)"), qPrintable(groups.join(", ")));
        QVERIFY2(groups.contains("_Moved permanently (1)"), qPrintable(groups.join(", ")));
        // The "#x" fragment survives the rewrite to the redirect target, and the broken link is
        // left as it was.
        dialog.FixAllMoved();
        QVERIFY(Read("index.html").contains("<a href=\"https://example.org/new#x\">o</a>"));
        QVERIFY(Read("index.html").contains("https://example.org/gone"));
        // One undo restores the whole page byte for byte.
        QVERIFY(history_->Undo());
        QCOMPARE(Read("index.html"), page);
    }

    void newFoldersGetFreeNames() {
        QVERIFY(Tracked());
        FileController files(Host());
        const QString first = files.NewFolder(site_ + "/");
        const QString second = files.NewFolder(site_ + "/");
        QVERIFY(QFileInfo(first).isDir() && QFileInfo(second).isDir());
        QVERIFY(first != second);
        // The second name starts with the first because the free-name search adds a suffix to the
        // same base.
        QVERIFY(second.startsWith(first));  // "New Folder", then "New Folder(2)"
    }
};

QTEST_MAIN(ControllerTest)
#include "ControllerTest.moc"
