// SPDX-License-Identifier: Apache-2.0
#pragma once
// Commands that a crash, a kill or a full disk interrupted (this program's or the command
// line's) left records of their half-done work. The window tells each one and asks: roll it
// back, so that every file is as it was before that command (what `tidewright recover`
// does), or keep the files as they are now. Until one of the two is chosen no command changes
// a site.

#include <string>
#include <vector>

class QWidget;

namespace tw::app {

// Asks about every record left; the paths a rollback wrote, moved or made are added to
// `changed`. False when a question was left unanswered (closed): the records stay.
bool SettleInterrupted(QWidget* parent, std::vector<std::string>& changed);

}  // namespace tw::app
