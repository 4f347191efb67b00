// SPDX-License-Identifier: Apache-2.0
#include "engine/commands/Command.h"

#include "core/log/Log.h"
#include "core/strings/PathText.h"
#include "core/strings/Strings.h"
#include "engine/model/Progress.h"

namespace tw {

// The line is logged before the run. The abort and reversed flags are cleared first, so a cancel
// from an earlier run does not carry into this one.
bool ECommand::Execute() {
    ++execCount;
    ELog::Instance().WriteLogFile(Serialize());
    abortRequested = false;
    reversed = false;
    return DoIt();
}

bool ECommand::Unexecute() {
    ELog::Instance().WriteLogFile("(Undo)\t" + Serialize());
    abortRequested = false;
    // A successful undo lowers execCount and clears undoable.
    const bool ok = UndoIt();
    // A refused undo leaves the command done, to be undone once the user has seen why.
    if (ok) {
        --execCount;
        undoable = false;
    }
    return ok;
}

// Splits on every tab, so adjacent tabs give empty fields. For example, "Cls\ta\t\tb" gives "Cls",
// "a", "", "b", and only if the first field equals the class name.
std::vector<std::string> ECommand::FieldsOf(std::string_view line) const {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        // With no tab left, substr's npos length takes the rest of the line as the last field.
        fields.emplace_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (fields.empty() || fields.front() != GetClassName()) return {};
    return fields;
}

std::string ECommand::NameFor(const std::vector<std::string>& items, int oneId, int manyId) {
    // Any count other than one, zero included, uses the plain many-items text.
    if (items.size() != 1) return std::string(LoadString(manyId));
    // The trailing separator is stripped first, so the folder "docs/" is named by its last
    // component.
    return LoadMessage(oneId, {PathName(StripTrailingSep(items.front()))});
}

std::string ECommand::ListLine(const std::string& head,
                               const std::vector<std::string>& items) const {
    // The head comes first and the items follow, so ReadListLine finds the head at field 1 and the
    // items from field 2.
    std::vector<std::string> fields{head};
    fields.insert(fields.end(), items.begin(), items.end());
    return Joined(GetClassName(), fields);
}

bool ECommand::ReadListLine(std::string_view line, std::string& head,
                            std::vector<std::string>& items, bool headRequired) const {
    std::vector<std::string> fields = FieldsOf(line);
    // A valid line needs the class name, a head and at least one item. The head may be empty
    // unless headRequired is set.
    if (fields.size() < 3 || (headRequired && fields[1].empty())) return false;
    head = fields[1];
    items.assign(fields.begin() + 2, fields.end());
    return true;
}

// A Cancel only ever sets abortRequested; this method never clears it.
void ECommand::ShowFolder(GUIProgress& progress, std::string_view folder) {
    bool cancel = false;
    progress.SetFolder(folder, &cancel);
    if (cancel) abortRequested = true;
}

// A tab goes before each field, so with no fields the line is just the class name.
std::string ECommand::Joined(std::string_view className, const std::vector<std::string>& fields) {
    std::string line(className);
    for (const std::string& field : fields) {
        line += '\t';
        line += field;
    }
    return line;
}

}  // namespace tw
