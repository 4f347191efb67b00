// SPDX-License-Identifier: Apache-2.0
#include "dialogs/GDlgReports.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/platform/ProgramFolders.h"
#include "core/strings/PathText.h"
#include "core/strings/Strings.h"
#include "engine/model/Site.h"
#include "engine/model/SiteRegistry.h"
#include "engine/report/Overview.h"
#include "ui/components/DialogPosition.h"
#include "ui/components/HelpButton.h"
#include "ui/components/QtText.h"

namespace tw::dialogs {

using ui::Q;

// ---- the site box ----

GSiteListCB::GSiteListCB(QWidget* parent) : QComboBox(parent) {
    // The box widens to fit its longest entry.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

// Rebuilds the list from scratch. Row 0 is the placeholder, so registry entry i sits at row i + 1.
// If no entry equals the site FindTrackedSite returns for `folder`, row 0 stays current, because
// the first addItem into an emptied box selects it.
void GSiteListCB::Fill(const QString& folder) {
    clear();
    addItem("Select site or use \"New Site...\"");
    const ESiteRegistry& registry = ESiteRegistry::Instance();
    const EAppSite* current = registry.FindTrackedSite(folder.toStdString());
    for (std::size_t i = 0; i < registry.Sites().size(); ++i) {
        addItem(Q(registry.Sites()[i]->GetName()));
        // The offset is one for the placeholder. For example, the third site (i = 2) is selected
        // as row 3.
        if (registry.Sites()[i].get() == current) setCurrentIndex(static_cast<int>(i) + 1);
    }
}

// Reverses Fill's mapping. Row 3 gives sites[2]. Row 0 (placeholder) and -1 (empty box) give at <
// 0 and so null. A row beyond the registry's current size also gives null.
EAppSite* GSiteListCB::Site() const {
    const auto& sites = ESiteRegistry::Instance().Sites();
    const int at = currentIndex() - 1;
    return at >= 0 && static_cast<std::size_t>(at) < sites.size()
               ? sites[static_cast<std::size_t>(at)].get()
               : nullptr;
}

// ---- Please Wait ----

GDlgWaitMsg::GDlgWaitMsg(const QString& caption, const QString& message, QWidget* parent)
    : QDialog(parent) {
    setObjectName("please-wait");
    setWindowTitle(caption);
    auto* text = new QLabel(message, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    // The dialog takes exactly the label's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The box is shown non-modally, so the constructor returns and the caller's work runs while
    // the box is up. It closes when the object is destroyed.
    setModal(false);
    show();
    // Painted now: the work that follows keeps the window from painting.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---- Web Site Overview ----

QString OverviewText(const EAppSite& site) {
    // Fills a loaded message with the site's name, its directory and PathName of its home page,
    // then appends SiteSummary.
    QString text = Q(LoadMessage(
        296, {site.GetName(), site.GetDirectory(), std::string(PathName(site.GetHomePage()))}));
    // The extra note, set off by blank lines, appears only when IsWholeSite is false.
    if (!site.IsWholeSite()) text += "\n" + Q(LoadString(356)) + "\n";
    text += "\n" + Q(SiteSummary(site, 295));
    return text;
}

GDlgWebOverview::GDlgWebOverview(const EAppSite& site, QWidget* parent)
    : QDialog(parent), text_(new QPlainTextEdit(this)) {
    setObjectName("web-overview");
    setWindowTitle("Web Site Overview");
    {
        // The block scopes the wait box to the OverviewText call, so it is destroyed at the
        // closing brace, before this dialog is shown. It is parented to `parent` because this
        // dialog is not visible yet.
        GDlgWaitMsg wait(Q(LoadString(368)), Q(LoadString(367)), parent);
        text_->setPlainText(OverviewText(site));
    }
    text_->setReadOnly(true);
    // Fixed pitch, so that the counts line up.
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    const QFontMetrics metrics(text_->font());
    // The minimum size is 72 'x' widths by 16 lines in the fixed font. For example, an 8-pixel
    // advance and 15-pixel spacing give 576 by 240.
    text_->setMinimumSize(metrics.horizontalAdvance(QString(72, 'x')), metrics.lineSpacing() * 16);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ui::AddHelpButton(*buttons, "orphans.htm");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
    layout->addWidget(buttons);
    setSizeGripEnabled(true);
    ui::KeepPosition(*this, "WebOverviewDialogPosition");
}

// ---- Generate Web Site Statistics ----

GDlgWebStats::GDlgWebStats(const QString& currentFolder, std::function<EAppSite*()> defineSite,
                           QWidget* parent)
    : QDialog(parent),
      folder_(QString::fromStdString(ProgramSubfolder("temp"))),
      sites_(new GSiteListCB(this)),
      path_(new QLineEdit(this)) {
    setObjectName("web-statistics");
    setWindowTitle("Generate Web Site Statistics");
    // The site box is filled before currentIndexChanged is connected, so DerivePath is called by
    // hand once to give the initial path.
    sites_->Fill(currentFolder);
    DerivePath();
    connect(sites_, &QComboBox::currentIndexChanged, this, &GDlgWebStats::DerivePath);
    auto* newSite = new QPushButton("&New Site...", this);
    // An empty `defineSite`, or one that returns null, leaves the dialog as it is. A newly defined
    // site is found again by its directory in the refilled box, so it becomes current before
    // accept. The accepted handler below then records it.
    connect(newSite, &QPushButton::clicked, this, [this, defineSite] {
        EAppSite* site = defineSite ? defineSite() : nullptr;
        if (!site) return;
        sites_->Fill(QString::fromStdString(site->GetDirectory()));
        DerivePath();
        accept();  // a site just defined is the one to report on
    });
    auto* browse = new QPushButton("&Browse...", this);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The dialog starts at the current path. An empty result means the user cancelled.
        QString chosen = QFileDialog::getSaveFileName(this, "Report name", path_->text(),
                                                      "HTML Files (*.html *.htm);;All Files (*)");
        if (chosen.isEmpty()) return;
        // The suffix test ignores case. "Stats.HTM" is kept as is, while "report.txt" becomes
        // "report.txt.html".
        const QString suffix = QFileInfo(chosen).suffix().toLower();
        if (suffix != "htm" && suffix != "html") chosen += ".html";
        path_->setText(chosen);
    });
    auto* siteRow = new QHBoxLayout;
    siteRow->addWidget(new QLabel("Site:", this));
    siteRow->addWidget(sites_, 1);
    siteRow->addWidget(newSite);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel("Report name:", this));
    pathRow->addWidget(path_, 1);
    pathRow->addWidget(browse);
    path_->setMinimumWidth(360);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ui::AddHelpButton(*buttons, "orphans.htm");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Runs on every accept, whether from OK or from New Site, so chosen_ is whatever the box shows
    // at that moment. It is null for the placeholder.
    connect(this, &QDialog::accepted, this, [this] { chosen_ = sites_->Site(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(siteRow);
    layout->addLayout(pathRow);
    layout->addWidget(buttons);
    ui::KeepPosition(*this, "WebStatsDialogPosition");
}

// The base folder is the temp program subfolder while the path is empty, otherwise the folder of
// the current path. For example, "/r/old.html" with site "Blog" gives "/r/Blog.html". With no site
// selected the path is left unchanged.
void GDlgWebStats::DerivePath() {
    // The report goes beside the last one, named after the site.
    const QString current =
        path_->text().isEmpty() ? folder_ : QFileInfo(path_->text()).absolutePath() + "/";
    const EAppSite* site = sites_->Site();
    if (site) path_->setText(QDir::cleanPath(current) + "/" + Q(site->GetName()) + ".html");
}

// ---- Select a Tracked Site ----

EAppSite* SelectTrackedSite(QWidget* parent, const QString& currentFolder,
                            const std::function<EAppSite*()>& defineSite) {
    QDialog dialog(parent);
    dialog.setObjectName("select-site");
    dialog.setWindowTitle(Q(LoadString(117)));
    auto* sites = new GSiteListCB(&dialog);
    sites->Fill(currentFolder);
    EAppSite* defined = nullptr;
    auto* newSite = new QPushButton("&New Site...", &dialog);
    // Accept runs before defineSite, so exec returns Accepted once this handler finishes.
    // `defined` is captured by reference. If defining yields null, the result falls back to the
    // box's selection, which may be null.
    QObject::connect(newSite, &QPushButton::clicked, &dialog, [&] {
        dialog.accept();
        defined = defineSite ? defineSite() : nullptr;
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // ActionRole puts the button beside OK and Cancel without making it close the dialog on its
    // own.
    buttons->addButton(newSite, QDialogButtonBox::ActionRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Please select a tracked site for this operation.", &dialog));
    layout->addWidget(sites);
    layout->addWidget(buttons);
    ui::KeepPosition(dialog, "WarnNeedSiteDialogPosition");
    // Cancel or closing the window gives null.
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    return defined ? defined : sites->Site();
}

}  // namespace tw::dialogs
