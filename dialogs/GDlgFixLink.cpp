// SPDX-License-Identifier: Apache-2.0
#include "dialogs/GDlgFixLink.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/strings/CaseFold.h"
#include "engine/html/UrlText.h"
#include "engine/maintenance/FixLinks.h"
#include "engine/maintenance/TargetSearch.h"
#include "engine/model/Node.h"
#include "engine/model/SiteRegistry.h"
#include "ui/components/DialogPosition.h"
#include "ui/components/HelpButton.h"

namespace tw::dialogs {

// Puts the link's file name, as LinkFileName gives it, into the question; only the OK button
// returns true, and Cancel or closing the box returns false.
bool AskForNewTarget(QWidget* parent, const QString& link) {
    const QString name = QString::fromStdString(LinkFileName(link.toStdString()));
    return QMessageBox::question(
               parent, "Tidewright",
               QString("Please select a new target to fix/replace this link.\n"
                       "You can use the arrow buttons beside the target field or the \"F3\" "
                       "and \"Shift+F3\"\nkeys to search forward and backward in the local files "
                       "list.\n\nClick \"OK\" to search forward for the next file named \"%1\".")
                   .arg(name),
               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
}

// Finds the page's node in the tracked site that holds the page, or reads the page into a node of
// its own, then fills the chooser with the link, its current target and the pages where it is
// written.
GDlgFixLink::GDlgFixLink(const QString& page, const EUrl& url, CommandRunner execute,
                         QWidget* parent)
    : QDialog(parent), page_(page), url_(url), execute_(std::move(execute)) {
    const std::string path = page.toStdString();
    EAppSite* site = ESiteRegistry::Instance().FindTrackedSite(path);
    // The cast gives null when the site's node for this path is not an HTML node, so such a page
    // is handled like one outside the sites.
    if (site) node_ = dynamic_cast<EHtmlNode*>(site->FindExactNode(path));
    if (!node_) {
        // The dialog owns this node; accept refuses to run the fix while it exists, because the
        // command needs a node the site keeps.
        temporary_ = std::make_unique<EHtmlNode>(path);
        node_ = temporary_.get();
    }
    oldLink_ = url.IsExternal() ? QString::fromStdString(url.text)
                                : QString::fromStdString(SiteRelativeUrlPath(*node_, url.text));
    setObjectName("replace-link");
    // "Replace" when the link resolves to a target, "Fix" when it is broken.
    setWindowTitle(QString("%1 Link In \"%2\"").arg(url.target ? "Replace" : "Fix", page));

    // Outside the sites the tree shows the folder the page and the link's target share.
    QString root =
        site ? QString::fromStdString(site->GetDirectory()) : QFileInfo(page).absolutePath();
    // A resolved link shows its target's path. A broken local link shows the site folder joined to
    // the link text and cleaned. External links, and pages outside any site, show an empty path.
    const QString targetPath =
        url.target
            ? QString::fromStdString(url.target->GetPath())
            : (url.IsExternal() ? QString()
                                : QDir::cleanPath(QString::fromStdString(
                                      site ? site->GetDirectory() + url.text : std::string())));
    chooser_ = new TargetChooser(root, this);
    // The chooser is given a target path only when the link resolves, so a broken link starts with
    // an empty target.
    chooser_->SetLink(oldLink_, url.target ? targetPath : QString());

    // The places the link is written: the other pages that have it first, this page last.
    int count = 0;
    QStringList pages;
    // A broken link of a tracking site is looked up across the site. At most 9 other pages are
    // kept, so the list holds at most 10 with this page. Otherwise only this page's instances are
    // counted.
    if (site && site->IsTracking() && site->brokenLinks.count(oldLink_.toStdString()) > 0) {
        for (const std::string& other : PagesWithLink(*site, oldLink_.toStdString(), 10, &count))
            if (other != path && pages.size() < 9) pages << QString::fromStdString(other);
    } else if (site) {
        count = static_cast<int>(FindLinkInstances(*site, path, oldLink_.toStdString()).size());
    }
    pages << page;
    // At least one instance is shown, since this page itself holds the link even when the count
    // comes back 0.
    if (site) chooser_->ShowInstances(site, std::max(count, 1), pages);

    auto* old = new QLabel(QString("Link: \"%1\"").arg(oldLink_.toHtmlEscaped()), this);
    old->setTextInteractionFlags(Qt::TextSelectableByMouse);
    allInFile_ = new QRadioButton("Replace all in &file", this);
    allInSite_ = new QRadioButton("Replace all in &site", this);
    allInFile_->setChecked(true);
    allInSite_->setEnabled(site != nullptr);
    auto* scope = new QHBoxLayout;
    scope->addWidget(allInFile_);
    scope->addWidget(allInSite_);
    scope->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* edit = buttons->addButton("&Edit Full File...", QDialogButtonBox::ResetRole);
    // The signal goes out before reject closes the dialog, so its receiver still gets the page
    // path.
    connect(edit, &QPushButton::clicked, this, [this] {
        emit EditRequested(page_);
        reject();
    });
    ui::AddHelpButton(*buttons, "fixing.htm");
    connect(buttons, &QDialogButtonBox::accepted, this, &GDlgFixLink::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(old);
    layout->addWidget(chooser_, 1);
    layout->addLayout(scope);
    layout->addWidget(buttons);
    setSizeGripEnabled(true);
    resize(640, 560);
    ui::KeepPosition(*this, "FixDialogPosition");
    // With the target's text selected, typing replaces it at once.
    chooser_->Target()->setFocus();
    chooser_->Target()->selectAll();
}

GDlgFixLink::~GDlgFixLink() = default;

void GDlgFixLink::accept() {
    QString target = chooser_->Target()->text().trimmed();
    // A local target is turned into the same site-relative form as oldLink_, so the comparison
    // below and the command both see that form.
    if (!target.isEmpty() && IsLocalUrl(*node_, target.toStdString()))
        target = QString::fromStdString(SiteRelativeUrlPath(*node_, target.toStdString()));
    // The site is looked up again here rather than kept from the constructor.
    EAppSite* site = ESiteRegistry::Instance().FindTrackedSite(page_.toStdString());
    // A target that differs from the old link only in letter case counts as nothing new.
    if (target.isEmpty() || EqualsNoCase(target.toStdString(), oldLink_.toStdString())) {
        // Nothing new was chosen: say how to choose, and stay open to let the user do it.
        if (AskForNewTarget(this, oldLink_)) chooser_->SearchSameName(true);
        return;
    }
    // The command keeps the page's node for undo and redo: only a page of a loaded site has one.
    if (!site || temporary_ || !execute_) {
        QMessageBox::information(this, "Tidewright",
                                 "This page is not in a tracked site: track the site first, so "
                                 "that its links can be fixed and the fix undone.");
        return;
    }
    // The command is given the URL as written in the page, not the site-relative form. The radio
    // buttons decide whether only this page or every page is rewritten.
    execute_(std::make_unique<ESiteFixLinksCommand>(site, node_, url_.text, target.toStdString(),
                                                    allInSite_->isChecked()));
    QDialog::accept();
}

}  // namespace tw::dialogs
