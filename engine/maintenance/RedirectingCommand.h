// SPDX-License-Identifier: Apache-2.0
#pragma once
// A move or rename in a published site that leaves redirects at the old places, as one
// command: its undo takes the redirects away with the move, its redo leaves them again.

#include <memory>
#include <string>
#include <vector>

#include "engine/commands/Command.h"
#include "engine/maintenance/Redirects.h"

namespace tw {

class ERedirectingCommand : public ECommand {
  public:
    ERedirectingCommand(std::unique_ptr<ECommand> move, EAppSite* site, RedirectFormat format);
    // The command as it is run: wrapped when it moves or renames items of a tracked site that
    // is published (has a server address), as it was given otherwise.
    static std::unique_ptr<ECommand> Around(std::unique_ptr<ECommand> command,
                                            RedirectFormat format);

    std::string GetName() const override { return move_->GetName(); }
    // The move's own line: a crash midway is recovered as the move it is.
    std::string Serialize() const override { return move_->Serialize(); }
    bool Deserialize(std::string_view /*line*/) override { return false; }
    std::string GetClassName() const override { return move_->GetClassName(); }
    void Record(CommandRecord& record) const override;
    std::string Answers() const override { return move_->Answers(); }
    void Replay(const std::string& answers) override { move_->Replay(answers); }
    const ECommand& Move() const { return *move_; }
    const RedirectsLeft& Left() const { return left_; }

  protected:
    bool DoIt() override;
    bool UndoIt() override;

  private:
    std::unique_ptr<ECommand> move_;
    EAppSite* site_;
    RedirectFormat format_;
    RedirectsLeft left_;
};

}  // namespace tw
