// SPDX-License-Identifier: Apache-2.0
#include "app/Interrupted.h"

#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "engine/commands/CommandReader.h"
#include "engine/commands/Recovery.h"
#include "engine/commands/SiteLock.h"

namespace tw::app {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// At most `most` lines, each after a newline. E.g. 12 lines with most 10 give ten lines, then "…
// and 2 more".
QString Listed(const std::vector<std::string>& lines, int most) {
    QString text;
    for (std::size_t i = 0; i < lines.size() && i < static_cast<std::size_t>(most); ++i)
        text += "\n" + Q(lines[i]);
    if (lines.size() > static_cast<std::size_t>(most))
        text += QString("\n… and %1 more").arg(lines.size() - static_cast<std::size_t>(most));
    return text;
}

}  // namespace

bool SettleInterrupted(QWidget* parent, std::vector<std::string>& changed) {
    // Records are handled one by one. Stopping at any of them leaves it and those after it for the
    // next ask.
    std::vector<PendingCommand> pending = FindPendingCommands();
    for (PendingCommand& p : pending) {
        const QString name = Q(CommandNameOf(p.command));
        // Nobody else changes the sites while the question is open and they are rolled back
        // (the record itself is held, so another program would take it for a running command;
        // the window's own commands hold these locks already: taken again within the process).
        std::vector<EFileLock> locks;
        LockWait patience;
        // Waits at most two seconds, or less when the configured patience is shorter.
        patience.seconds = std::min(2.0, SiteLockPatience());
        long holder = 0;
        // holder receives the process id of the lock's holder, which is shown in the message.
        if (!LockSites(p.sites, patience, locks, &holder)) {
            QMessageBox::information(parent, "Interrupted Command",
                                     QString("Another command is changing the site (pid %1): "
                                             "the rollback waits until it has ended.")
                                         .arg(holder));
            // This record and all later ones stay as they are.
            return false;
        }
        // NoButton, so only the three buttons added below appear.
        QMessageBox box(QMessageBox::Warning, "Interrupted Command", {}, QMessageBox::NoButton,
                        parent);
        // Plain text, so command names with markup characters show as written.
        box.setTextFormat(Qt::PlainText);
        // A finished command's files need no rollback; only its record is left to settle.
        if (p.complete) {
            box.setText("A command finished just before it was interrupted: " + name +
                        " (started " + Q(p.started) + ").");
            box.setInformativeText("Its files are as it left them; only its record is left.");
        } else {
            box.setText(
                "A command was interrupted before it finished and left its work half "
                "done: " +
                name + " (started " + Q(p.started) + ").");
            box.setInformativeText(
                "Roll it back to give every file the bytes and the place it had before that "
                "command, or keep the files as they are now (Undo cannot take that command "
                "back then). No command changes a site until you choose.");
        }
        QPushButton* rollBack = box.addButton("&Roll Back", QMessageBox::AcceptRole);
        QPushButton* keep = box.addButton("&Keep as It Is", QMessageBox::DestructiveRole);
        box.addButton(QMessageBox::Cancel);
        // Roll Back is the default, so Enter chooses it.
        box.setDefaultButton(rollBack);
        box.exec();
        // Keep forgets the record, leaves the files alone, and goes on to the next record.
        if (box.clickedButton() == keep) {
            ForgetPending(p);
            continue;
        }
        // Cancel, or closing the box, leaves the record and returns false.
        if (box.clickedButton() != rollBack) return false;
        RollbackReport report;
        const bool ok = Recover(p, report);
        // Changed paths are added even when the rollback failed partway, so the caller can take in
        // what did change.
        changed.insert(changed.end(), report.changed.begin(), report.changed.end());
        if (!ok) {
            QMessageBox failed(QMessageBox::Critical, "Interrupted Command",
                               "The command could not be wholly rolled back: " + name + ".",
                               QMessageBox::Ok, parent);
            failed.setTextFormat(Qt::PlainText);
            // No more than ten problems are listed, with a count of the rest.
            failed.setInformativeText(
                "What could not be undone:" + Listed(report.problems, 10) +
                "\n\nSolve these problems, then the window asks again (or run "
                "'tidewright recover').");
            failed.exec();
            return false;
        }
    }
    // Reached only when every record was kept or rolled back.
    return true;
}

}  // namespace tw::app
