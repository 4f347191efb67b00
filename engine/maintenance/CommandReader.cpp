// SPDX-License-Identifier: Apache-2.0
#include "engine/commands/CommandReader.h"

#include "engine/commands/CommandJournal.h"
#include "engine/commands/SiteCommands.h"
#include "engine/maintenance/FixLinks.h"
#include "engine/maintenance/RedirectingCommand.h"
#include "engine/model/Node.h"
#include "engine/model/Site.h"

namespace tw {
namespace {

// The commands that rewrite pages only are made with their site, so each is read into a
// blank one first, then made anew with what it read.
std::unique_ptr<ECommand> PageCommandFrom(const JournalEntry& entry, EAppSite* site) {
    const std::string& line = entry.command;
    if (ESiteFixLinksCommand read(nullptr, nullptr, "", "", true); read.Deserialize(line)) {
        // A fix of one page names it as the first (and only) page it changed.
        const bool all = line.ends_with("\tAll");
        EHtmlNode* page = nullptr;
        if (!all && site && !entry.pages.empty())
            page = dynamic_cast<EHtmlNode*>(site->FindExactNode(entry.pages.front().path));
        return std::make_unique<ESiteFixLinksCommand>(site, page, read.FromUrl(), read.ToUrl(),
                                                      all);
    }
    if (ESiteFixRedirectsCommand read(nullptr, {}); read.Deserialize(line)) {
        // The pages it rewrote are the pages that wrote the links.
        std::vector<std::string> pages;
        for (const auto& page : entry.pages) pages.push_back(page.path);
        return std::make_unique<ESiteFixRedirectsCommand>(site, read.Moves(), pages);
    }
    if (ESiteRelinkCommand read(nullptr, {}); read.Deserialize(line))
        return std::make_unique<ESiteRelinkCommand>(site, read.Moves());
    return nullptr;
}

}  // namespace

std::unique_ptr<ECommand> CommandFromEntry(const JournalEntry& entry, EAppSite* site) {
    std::unique_ptr<ECommand> command = CommandFromLine(entry.command);
    if (!command) command = PageCommandFrom(entry, site);
    if (command && !entry.answers.empty()) command->Replay(entry.answers);
    RedirectFormat form{};
    if (command && !entry.redirects.empty() && RedirectFormatNamed(entry.redirects, form))
        command = std::make_unique<ERedirectingCommand>(std::move(command), site, form);
    return command;
}

std::string CommandNameOf(const std::string& line) {
    const bool undo = line.starts_with("(Undo)\t");
    JournalEntry entry;
    entry.command = undo ? line.substr(7) : line;
    const std::unique_ptr<ECommand> command = CommandFromEntry(entry, nullptr);
    const std::string name = command ? command->GetName() : entry.command;
    return undo ? "undo of " + name : name;
}

}  // namespace tw
