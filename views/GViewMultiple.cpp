// SPDX-License-Identifier: Apache-2.0
#include "views/GViewMultiple.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>

#include "core/settings/SettingsStore.h"
#include "ui/components/EmptyText.h"

namespace tw::views {
namespace {

// Thumbnail size, used both as the icon size and as the size requested from the loader; the grid
// below adds 25 by 35 so each 100 by 100 cell has room for its wrapped name.
constexpr QSize kThumbnail(100, 100);
// A folder of many thousands of files shows its first ones: thumbnails are for looking at.
constexpr int kMostShown = 1000;

}  // namespace

GViewMultiple::GViewMultiple(const PaneActions& actions, QWidget* parent)
    : GViewDetails(actions, nullptr, parent),
      showPreviews_(new QCheckBox("Show file previews", this)),
      list_(new ui::TEmptyText<QListWidget>("The current selection contains no files", this)) {
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(kThumbnail);
    list_->setGridSize(kThumbnail + QSize(25, 35));
    list_->setSpacing(15);
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setUniformItemSizes(true);
    list_->setWordWrap(true);
    Body()->addWidget(showPreviews_);
    Body()->addWidget(list_, 1);
    // Turning previews off stops pending loads but leaves thumbnails already set; turning them on
    // requests every decodable file again.
    connect(showPreviews_, &QCheckBox::toggled, this, [this](bool on) {
        loader_.Cancel();
        SettingsStore::Instance().WriteBool("1ShowPreview", on);
        if (on) RequestThumbnails();
    });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        emit FileChosen(item->data(Qt::UserRole).toString());
    });
    connect(&loader_, &ui::ImageLoader::Loaded, this,
            [this](const QString& path, const QImage& image, const ui::ImageFacts&, int) {
                // Results are matched by path, so an image for a file no longer in items_ is
                // dropped.
                if (QListWidgetItem* item = items_.value(path))
                    item->setIcon(QPixmap::fromImage(image));
            });
}

void GViewMultiple::ShowSelection(const QStringList& selection) {
    // Pending loads belong to the old items; cancelling here, and clearing items_ below, leaves a
    // late result no item to reach.
    loader_.Cancel();
    // One path is shown as itself in the header; several are shown as the first one's folder with
    // the count.
    const QString current =
        selection.size() == 1 ? selection.front() : QFileInfo(selection.value(0)).absolutePath();
    GViewDetails::Refresh(current, static_cast<int>(selection.size()));
    list_->clear();
    items_.clear();
    QStringList files;
    // Only a lone folder is opened; a lone file takes the other branch and is listed by itself.
    if (selection.size() == 1 && QFileInfo(selection.front()).isDir()) {
        QDir folder(selection.front());
        for (const QFileInfo& entry :
             folder.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
            // Checked before adding, so a folder of 5000 files lists exactly 1000.
            if (files.size() >= kMostShown) break;
            files << entry.absoluteFilePath();
        }
    } else {
        for (const QString& path : selection)
            if (!QFileInfo(path).isDir()) files << path;
    }
    static const QFileIconProvider icons;
    for (const QString& path : files) {
        const QFileInfo info(path);
        // The list is the item's parent, so list_->clear() deletes it; items_ must be cleared with
        // it.
        auto* item = new QListWidgetItem(icons.icon(info), info.fileName(), list_);
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
        // The file's icon stands in until its thumbnail is made.
        if (ui::ImageLoader::CanDecode(path)) items_.insert(path, item);
    }
    const bool on = SettingsStore::Instance().ReadBool("1ShowPreview");
    {
        // Without the blocker the toggled handler would write the setting back and request
        // thumbnails a second time.
        const QSignalBlocker quiet(showPreviews_);
        showPreviews_->setChecked(on);
    }
    if (on) RequestThumbnails();
}

void GViewMultiple::RequestThumbnails() {
    // In the list's order, so that the first rows fill first.
    for (int row = 0; row < list_->count(); ++row) {
        const QString path = list_->item(row)->data(Qt::UserRole).toString();
        if (items_.contains(path)) loader_.Request(path, kThumbnail, 0);
    }
}

}  // namespace tw::views
