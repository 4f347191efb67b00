// SPDX-License-Identifier: Apache-2.0
#include "app/RelinkBar.h"

#include "engine/model/Site.h"

#include <QHBoxLayout>
#include <QString>
#include <QStyle>
#include <algorithm>

namespace tw::app {

// The bar starts hidden and stays so until Offer fills it; both buttons hide it again, so it only
// reappears on a later Offer.
RelinkBar::RelinkBar(QWidget* parent)
    : QFrame(parent), text_(new QLabel(this)), update_(new QPushButton("&Update links", this)) {
    setObjectName("relink-bar");
    setFrameShape(QFrame::StyledPanel);
    // The desktop's colour for notes that want attention, not an alarm.
    setAutoFillBackground(true);
    // The palette is copied, changed and set back as a whole, so the filled background and the
    // label's text take the tool-tip pair together and the text keeps its contrast.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    setPalette(colours);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(20, 20));
    auto* ignore = new QPushButton("&Ignore", this);
    text_->setWordWrap(true);
    update_->setToolTip("Point the links at the files' new places (Edit, Undo takes it back)");
    // Hidden before the signal goes out, so the bar is gone while the receiver mends the links;
    // the signal carries the site and plan kept by the latest Offer.
    connect(update_, &QPushButton::clicked, this, [this] {
        hide();
        emit UpdateRequested(site_, plan_);
    });
    // Ignore only hides the bar: site_ and plan_ stay as they are until the next Offer replaces
    // them.
    connect(ignore, &QPushButton::clicked, this, &QWidget::hide);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(icon);
    row->addWidget(text_, 1);
    row->addWidget(update_);
    row->addWidget(ignore);
    hide();
}

void RelinkBar::Offer(EAppSite* site, RelinkPlan plan) {
    // A plan with no moves leaves the bar exactly as it was, shown or hidden.
    if (plan.moves.empty()) return;
    site_ = site;
    // At least one file is named even when the plan counts none. With files 3 and links 1 the text
    // reads "3 files were moved outside Tidewright in <site>, breaking 1 link."
    const int files = std::max(plan.files, 1);
    text_->setText(QString("%1 %2 moved outside Tidewright in %3, breaking %4 %5.")
                       .arg(files)
                       .arg(files == 1 ? "file was" : "files were")
                       .arg(QString::fromStdString(site->GetName()))
                       .arg(plan.links)
                       .arg(plan.links == 1 ? "link" : "links"));
    // Moved only after the text is built, because the text reads plan.files and plan.links from
    // the parameter.
    plan_ = std::move(plan);
    show();
}

}  // namespace tw::app
