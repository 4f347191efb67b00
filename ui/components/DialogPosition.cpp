// SPDX-License-Identifier: Apache-2.0
#include "ui/components/DialogPosition.h"

#include "core/settings/SettingsStore.h"

namespace tw::ui {

void KeepPosition(QDialog& dialog, std::string key) {
    // A dialog not yet resized is first fitted to its contents, so the rect passed on is the size
    // it needs.
    if (!dialog.testAttribute(Qt::WA_Resized)) dialog.adjustSize();
    const QRect now = dialog.geometry();
    // The rect uses exclusive right and bottom edges, because QRect's are inclusive. Example: left
    // 10 and width 100 give right() 109, passed as 110.
    if (const auto rect = SettingsStore::Instance().RestoredRect(
            key, {now.left(), now.top(), now.right() + 1, now.bottom() + 1}))
        dialog.setGeometry(rect->left, rect->top, rect->Width(), rect->Height());
    // Stored on every close, accepted or rejected. `key` is copied into the lambda, and the
    // connection ends with the dialog it refers to.
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog, key] {
        const QRect place = dialog.geometry();
        SettingsStore::Instance().WriteRect(
            key, {place.left(), place.top(), place.right() + 1, place.bottom() + 1});
    });
}

}  // namespace tw::ui
