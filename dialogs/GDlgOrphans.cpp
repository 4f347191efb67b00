// SPDX-License-Identifier: Apache-2.0
#include "dialogs/GDlgOrphans.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/settings/SettingsStore.h"
#include "dialogs/GDlgWarn.h"
#include "engine/commands/Command.h"
#include "engine/maintenance/Orphans.h"
#include "engine/model/Site.h"
#include "ui/components/DialogPosition.h"
#include "ui/components/EmptyText.h"
#include "ui/components/HelpButton.h"

namespace tw::dialogs {
namespace {

// This setting is written as soon as the box is toggled, not when the dialog's OK is pressed.
constexpr const char* kPreviewKey = "1ShowPreviewInOrphansDlg";

}  // namespace

// The text shown when the list is empty depends on whether the whole site is tracked.
GDlgOrphans::GDlgOrphans(EAppSite& site, CommandRunner execute, QWidget* parent)
    : QDialog(parent),
      site_(site),
      execute_(std::move(execute)),
      list_(new ui::TEmptyText<QListWidget>(
          site.IsWholeSite() ? "There are no orphan files in this site!"
                             : "You are currently working on sections of the site.  Orphans "
                               "can only be removed when the entire site is tracked.",
          this)),
      toFolder_(new QRadioButton("&Folder:", this)),
      toTrash_(new QRadioButton("&Trash", this)),
      folder_(new QLineEdit(this)),
      showPreview_(new QCheckBox("Show &preview", this)),
      preview_(new ui::FilePreview(this)) {
    setObjectName("remove-orphans");
    setWindowTitle("Remove Orphans");
    const SettingsStore& settings = SettingsStore::Instance();
    (settings.ReadBool("SendOrphansToRecycleBin") ? toTrash_ : toFolder_)->setChecked(true);
    folder_->setText(QString::fromStdString(
        settings.ReadString(SettingsStore::kSection, "SendOrphansToDirectory", "")));
    // Typing in the folder field, or browsing, selects the folder option, so the typed folder is
    // the one used.
    connect(folder_, &QLineEdit::textEdited, this, [this] { toFolder_->setChecked(true); });
    auto* browse = new QPushButton("&Browse...", this);
    connect(browse, &QPushButton::clicked, this, [this] {
        toFolder_->setChecked(true);
        const QString chosen =
            QFileDialog::getExistingDirectory(this, "Select Directory", folder_->text());
        // A cancelled folder dialog returns an empty string and leaves the field as it was.
        if (!chosen.isEmpty()) folder_->setText(chosen);
    });
    list_->setMinimumSize(380, 240);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The preview follows the current item only while it is switched on. Turning it on shows the
    // current item at once.
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && showPreview_->isChecked()) preview_->Show(item->text());
    });
    showPreview_->setChecked(settings.ReadBool(kPreviewKey));
    preview_->setVisible(showPreview_->isChecked());
    connect(showPreview_, &QCheckBox::toggled, this, [this](bool on) {
        SettingsStore::Instance().WriteBool(kPreviewKey, on);
        preview_->setVisible(on);
        if (on && list_->currentItem()) preview_->Show(list_->currentItem()->text());
    });

    auto* explanation = new QLabel(
        "These files cannot be reached from the site's home page. Ticked files are removed; "
        "unticked ones are left and not listed as to be removed next time.",
        this);
    explanation->setWordWrap(true);
    auto* destination = new QGridLayout;
    destination->addWidget(new QLabel("Move the ticked files to:", this), 0, 0, 1, 3);
    destination->addWidget(toFolder_, 1, 0);
    destination->addWidget(folder_, 1, 1);
    destination->addWidget(browse, 1, 2);
    destination->addWidget(toTrash_, 2, 0, 1, 3);
    destination->setColumnStretch(1, 1);
    auto* listAndPreview = new QHBoxLayout;
    listAndPreview->addWidget(list_, 2);
    listAndPreview->addWidget(preview_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ui::AddHelpButton(*buttons, "orphans.htm");
    connect(buttons, &QDialogButtonBox::accepted, this, &GDlgOrphans::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(listAndPreview, 1);
    layout->addWidget(showPreview_);
    layout->addLayout(destination);
    layout->addWidget(buttons);
    setSizeGripEnabled(true);
    Fill();
    ui::KeepPosition(*this, "OrphansDialogPosition");
}

// Lists the review's three groups as checkable items. Files to remove start ticked; ignored and
// referenced files start unticked, with a tooltip that gives the reason. sortItems then mixes the
// groups by name.
void GDlgOrphans::Fill() {
    list_->clear();
    const OrphanReview review = ReviewOrphans(site_);
    // The icon provider is static, so one is made and shared by every call.
    static const QFileIconProvider icons;
    const auto add = [this](const std::string& path, bool ticked, const QString& tip) {
        const QString text = QString::fromStdString(path);
        auto* item = new QListWidgetItem(icons.icon(QFileInfo(text)), text, list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        if (!tip.isEmpty()) item->setToolTip(tip);
    };
    for (const std::string& path : review.remove) add(path, true, {});
    for (const std::string& path : review.ignored) add(path, false, "Left alone last time");
    for (const std::string& path : review.referenced)
        add(path, false, "A page of the site names this file (perhaps in a script): left unticked");
    list_->sortItems();
}

void GDlgOrphans::accept() {
    // Without a command runner, OK does nothing and the dialog stays open.
    if (!execute_) return;
    const bool toTrash = toTrash_->isChecked();
    // A folder is required only when moving; the Trash choice ignores the field.
    if (!toTrash && folder_->text().trimmed().isEmpty()) {
        folder_->setFocus();
        return;  // a folder is needed to move the files to
    }
    std::vector<std::string> ticked, unticked;
    QStringList removing;
    // Walking the rows from the last one fills both vectors in the reverse of the list's sorted
    // order.
    for (int row = list_->count() - 1; row >= 0; --row) {
        QListWidgetItem* item = list_->item(row);
        (item->checkState() == Qt::Checked ? ticked : unticked)
            .push_back(item->text().toStdString());
        if (item->checkState() == Qt::Checked) removing << item->text();
    }
    // The dialog closes first, so the delete confirmation is shown over the parent window.
    QDialog::accept();
    if (toTrash && !removing.isEmpty() && !ConfirmFileDelete(parentWidget(), removing)) {
        ticked.clear();  // nothing is removed; what was left unticked is still remembered
    }
    // The removal gets both lists even when nothing is removed. When OrphanRemoval returns no
    // command, nothing runs.
    if (auto command = OrphanRemoval(site_, ticked, unticked, toTrash,
                                     folder_->text().trimmed().toStdString()))
        execute_(std::move(command));
}

}  // namespace tw::dialogs
