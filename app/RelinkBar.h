// SPDX-License-Identifier: Apache-2.0
#pragma once
// The bar above the panes that says files of a site were moved by other programs and offers
// to point the links they broke at their new places.

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "engine/maintenance/Relink.h"

namespace tw::app {

class RelinkBar : public QFrame {
    Q_OBJECT
  public:
    explicit RelinkBar(QWidget* parent = nullptr);
    // Shows the plan for the site (hidden when it mends nothing).
    void Offer(EAppSite* site, RelinkPlan plan);
    QString Text() const { return text_->text(); }
    QPushButton* UpdateButton() const { return update_; }

  signals:
    // "Update links": the site's links are to be mended by the plan.
    void UpdateRequested(EAppSite* site, const RelinkPlan& plan);

  private:
    QLabel* text_;
    QPushButton* update_;
    EAppSite* site_ = nullptr;
    RelinkPlan plan_;
};

}  // namespace tw::app
