// SPDX-License-Identifier: Apache-2.0
#include "engine/maintenance/RedirectingCommand.h"

#include "core/log/Log.h"
#include "engine/commands/CommandRecord.h"
#include "engine/commands/SiteCommands.h"
#include "engine/model/SiteRegistry.h"

namespace tw {
namespace {

// What the command moved, as it reports it.
std::vector<MovedPath> MovedBy(const ECommand& command) {
    if (const auto* move = dynamic_cast<const ESiteMoveCommand*>(&command))
        return move->Transferred();
    if (const auto* rename = dynamic_cast<const ESiteRenameCommand*>(&command);
        rename && rename->IsUndoable())
        return {{rename->OldPath(), rename->NewPath()}};
    return {};
}

}  // namespace

ERedirectingCommand::ERedirectingCommand(std::unique_ptr<ECommand> move, EAppSite* site,
                                         RedirectFormat format)
    : move_(std::move(move)), site_(site), format_(format) {}

std::unique_ptr<ECommand> ERedirectingCommand::Around(std::unique_ptr<ECommand> command,
                                                      RedirectFormat format) {
    std::string item;
    if (const auto* move = dynamic_cast<const ESiteMoveCommand*>(command.get());
        move && !move->Sources().empty())
        item = move->Sources().front();
    else if (const auto* rename = dynamic_cast<const ESiteRenameCommand*>(command.get()))
        item = rename->OldPath();
    EAppSite* site = item.empty() ? nullptr : ESiteRegistry::Instance().FindTrackedSite(item);
    if (!site || site->GetServer().empty()) return command;
    return std::make_unique<ERedirectingCommand>(std::move(command), site, format);
}

bool ERedirectingCommand::DoIt() {
    // The move's own bookkeeping, as its Execute would keep it (without logging it twice).
    ++move_->execCount;
    move_->abortRequested = false;
    move_->reversed = false;
    const bool ok = move_->DoIt();
    undoable = move_->undoable;
    reversed = move_->reversed;
    left_ = {};
    if (!reversed && site_) left_ = LeaveRedirects(*site_, format_, MovedBy(*move_));
    // The move stands (and stays undoable) when a redirect could not be left: said, not hidden.
    if (!left_.problem.empty()) ELog::Instance().LogError(left_.problem);
    return ok;
}

bool ERedirectingCommand::UndoIt() {
    // The redirects first: the old places must be free when the items come back to them.
    TakeAwayRedirects(left_);
    move_->abortRequested = false;
    const bool ok = move_->UndoIt();
    if (ok) {
        --move_->execCount;
        move_->undoable = false;
        left_ = {};
    }
    return ok;
}

void ERedirectingCommand::Record(CommandRecord& record) const {
    move_->Record(record);
    if (record.done.empty()) return;
    // The redirects are part of the command: an undo takes the files it made and the rules
    // it appended away with the move, a redo leaves them again.
    for (const std::string& path : left_.made) record.steps.NoteMade(path);
    for (const RedirectsLeft::Appended& added : left_.appended)
        record.pages.push_back({added.path, {added.undo}, 0, added.stamp, added.after});
    record.redirects = RedirectFormatName(format_);
    if (!left_.problem.empty()) record.problems.push_back(left_.problem);
    if (left_.rules > 0) {
        const std::string count = std::to_string(left_.rules);
        record.notes.push_back(
            format_ == RedirectFormat::Stub
                ? "left " + count + (left_.rules == 1 ? " redirect page" : " redirect pages") +
                      " at the old places"
                : "left " + count + (left_.rules == 1 ? " redirect" : " redirects") + " in " +
                      std::string(RedirectFile(format_)));
    }
}

}  // namespace tw
