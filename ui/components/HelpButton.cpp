// SPDX-License-Identifier: Apache-2.0
#include "ui/components/HelpButton.h"

#include <QPushButton>

namespace tw::ui {
namespace {

// A single handler, built on first use and shared by every dialog.
HelpHandler& Handler() {
    static HelpHandler handler;
    return handler;
}

}  // namespace

void SetHelpHandler(HelpHandler handler) {
    Handler() = std::move(handler);
}

void AddHelpButton(QDialogButtonBox& buttons, const QString& page) {
    // With no handler set at the time of the call, the dialog gets no Help button.
    if (!Handler()) return;
    QPushButton* help = buttons.addButton(QDialogButtonBox::Help);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // The handler is checked again on click, because it may be replaced or cleared later. The page
    // is copied, and the help opens over the dialog's window.
    QObject::connect(&buttons, &QDialogButtonBox::helpRequested, &buttons, [&buttons, page] {
        if (Handler()) Handler()(buttons.window(), page);
    });
}

}  // namespace tw::ui
