// SPDX-License-Identifier: Apache-2.0
#include "engine/commands/TransferCommands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "core/log/Log.h"
#include "core/platform/FileUtils.h"
#include "core/settings/SettingsStore.h"
#include "core/strings/PathText.h"
#include "core/strings/Strings.h"
#include "engine/commands/CommandRecord.h"
#include "engine/commands/UniqueNames.h"
#include "engine/model/Changes.h"
#include "engine/model/Progress.h"

namespace tw {
namespace {

// Message ids used as progress titles and in the failure log.
constexpr int kMoving = 31030, kUndoMoving = 31031, kCopying = 31032, kUndoCopying = 31033,
              kMoveFailed = 31035;

// Exactly one trailing separator: "out" and "out/" both give "out/". Refusal and the destination
// joins rely on this.
std::string WithSep(std::string_view folder) {
    std::string out(StripTrailingSep(folder));
    out += kPathSep;
    return out;
}

// The trailing separator is dropped first, so "a/b/" is treated as "a/b".
std::string FolderOf(std::string_view path) {
    return std::string(PathDirectory(StripTrailingSep(path)));
}

std::string LastName(std::string_view path) {
    return std::string(PathName(StripTrailingSep(path)));
}

bool IsRealFolder(const std::string& path) {
    FileStamp stamp = StampOf(path);
    return stamp.isFolder;
}

// Last write of a path, when it can be read.
std::optional<std::int64_t> LastWrite(const std::string& path) {
    FileStamp stamp = StampOf(path);
    if (!stamp.exists) return std::nullopt;
    return stamp.mtimeNs;
}

}  // namespace

// ---- ETransferCommand ----

ETransferCommand::ETransferCommand(std::vector<std::string> sources, std::string target)
    : sources_(std::move(sources)),
      target_(WithSep(target)),
      policy_(static_cast<OverwritePolicy>(
          std::clamp(SettingsStore::Instance().ReadInt("OverwriteFiles"), 0, 3))) {}

std::string ETransferCommand::Serialize() const {
    return ListLine(target_, sources_);
}

// The target is normalized again after reading, because Refusal's prefix tests expect the
// separator.
bool ETransferCommand::Deserialize(std::string_view line) {
    if (!ReadListLine(line, target_, sources_, true)) return false;
    target_ = WithSep(target_);
    return true;
}

// With target "/s/a/": source "/s/a" goes into itself, and "/s/a/x" is already there. With target
// "/s/a/b/", source "/s/a" would go into its own subfolder. The separator in the prefix test keeps
// "/s/ab" from counting as "/s/a".
const char* ETransferCommand::Refusal(const std::string& source) const {
    const std::string bare(StripTrailingSep(source));
    const std::string target(StripTrailingSep(target_));
    if (bare == target) return "a folder cannot go into itself";
    if (FolderOf(bare) == target) return "it is in that folder already";
    if (target_.starts_with(bare + kPathSep)) return "a folder cannot go into its own subfolder";
    return nullptr;
}

// A plain progress here; EMoveHierCommand returns a dialog instead.
std::unique_ptr<GUIProgress> ETransferCommand::ProgressFor(int /*items*/) {
    return std::make_unique<GUIProgress>();
}

// Folders and free names always go ahead, and a folder is merged by the journal. For a taken name,
// the answer comes from the replay, then from the user, then from the current policy. False means
// skip.
bool ETransferCommand::OverwriteStep(const std::string& from, std::string& to) {
    if (IsRealFolder(from) || !StampOf(to).exists) return true;
    const std::size_t asked = answers_.size();
    // The replay is indexed by the count of answers in this run, so answers are used in the same
    // order they were recorded.
    if (asked < replay_.size()) {
        policy_ = replay_[asked].policy;
        if (policy_ == OverwritePolicy::Rename && !replay_[asked].newName.empty())
            to = JoinPath(FolderOf(to), replay_[asked].newName);
        else if (policy_ == OverwritePolicy::Rename)
            to = MakeUniqueName(FolderOf(to), from, "");
    } else if (ask_) {
        OverwriteQuestion question{to, from, policy_,
                                   LastName(MakeUniqueName(FolderOf(to), from, ""))};
        OverwriteReply reply = EUiServices::Instance().AskOverwrite(question);
        // Cancelling stops the run. ForEachSource sees abortRequested and does not list this item
        // as skipped.
        if (reply.cancelled) {
            abortRequested = true;
            return false;
        }
        policy_ = reply.policy;
        SettingsStore::Instance().WriteInt("OverwriteFiles", static_cast<int>(policy_));
        // "Same for all" keeps the chosen policy and stops further questions.
        ask_ = !reply.sameForAll;
        if (policy_ == OverwritePolicy::Rename)
            to = reply.newName.empty() ? MakeUniqueName(FolderOf(to), from, "")
                                       : JoinPath(FolderOf(to), reply.newName);
    } else if (policy_ == OverwritePolicy::Rename) {
        to = MakeUniqueName(FolderOf(to), from, "");
    }
    // Every taken name records one answer, in order, so Answers and Replay line up.
    answers_.push_back(
        {false, policy_, false, policy_ == OverwritePolicy::Rename ? LastName(to) : std::string()});
    switch (policy_) {
        case OverwritePolicy::Skip:
            return false;
        // Example: a source written at 100 and an existing item at 200 is skipped. If either time
        // is unknown, the existing item is trashed.
        case OverwritePolicy::OverwriteOlder: {
            auto proposed = LastWrite(from), existing = LastWrite(to);
            if (proposed && existing && *proposed <= *existing) return false;
            return journal_.Trash(to);  // put back by an undo
        }
        case OverwritePolicy::Overwrite:
            return journal_.Trash(to);
        case OverwritePolicy::Rename:
            return true;
    }
    // Reached only for a policy value outside the enum's named values.
    return false;
}

template <typename Transfer>
bool ETransferCommand::ForEachSource(int titleId, Transfer transfer) {
    // The per-run state is reset, so running the command again starts from an empty journal and
    // list of answers.
    destinations_.clear();
    transferred_.clear();
    skipped_.clear();
    answers_.clear();
    journal_.Clear();
    // No sources means success without any progress shown.
    if (sources_.empty()) return true;
    auto progress = ProgressFor(static_cast<int>(sources_.size()));
    progress->Begin(LoadString(titleId), static_cast<int>(sources_.size()), nullptr);
    ShowFolder(*progress, FolderOf(sources_.front()));
    bool result = true;
    for (const std::string& source : sources_) {
        if (abortRequested) break;
        if (const char* why = Refusal(source)) {
            skipped_.push_back(std::string(StripTrailingSep(source)) + ": " + why);
            result = false;
            continue;
        }
        std::string destination = target_ + LastName(source);
        const bool go = OverwriteStep(source, destination);
        if (!go && !abortRequested)
            skipped_.push_back(std::string(StripTrailingSep(source)) + ": the name is taken in " +
                               std::string(FolderOf(destination)) + "; skipped");
        // The transfer runs only when OverwriteStep let it go ahead.
        bool ok = go && transfer(source, destination);
        // A full disk or a failed write stops the command like a cancel: it is reversed.
        if (journal_.WriteFailed()) abortRequested = true;
        if (ok)
            transferred_.push_back({std::string(StripTrailingSep(source)), destination});
        else
            result = false;
        // Pushed even for skipped or failed items, so UndoJournal notifies every folder the run
        // touched.
        destinations_.push_back(destination);
        ShowFolder(*progress, FolderOf(source));
        progress->Step(source, 1);
    }
    progress->End();
    return result;
}

// Change notices for every source and destination folder go out in one batch around the reversal.
bool ETransferCommand::UndoJournal(int titleId) {
    // Nothing is done unless everything can be: an item changed since stays as it is.
    if (!journal_.CanReverse()) return false;
    auto progress = ProgressFor(static_cast<int>(destinations_.size()));
    progress->Begin(LoadString(titleId), static_cast<int>(destinations_.size()), nullptr);
    EChanges::Batch batch;
    for (const std::string& destination : destinations_)
        EChanges::Instance().FolderChanged(FolderOf(destination));
    for (const std::string& source : sources_) EChanges::Instance().FolderChanged(FolderOf(source));
    bool ok = journal_.Reverse();
    progress->End();
    return ok;
}

// ---- EMoveCommand ----

EMoveCommand::EMoveCommand(std::vector<std::string> sources, std::string target)
    : ETransferCommand(std::move(sources), std::move(target)) {}

EMoveCommand::EMoveCommand(std::string source, std::string target)
    : EMoveCommand(std::vector<std::string>{std::move(source)}, std::move(target)) {}

std::string EMoveCommand::GetName() const {
    return NameFor(sources_, 31006, 31007);
}

bool EMoveCommand::TransferOne(const std::string& from, const std::string& to) {
    return journal_.Move(from, to);
}

// A rename notice is sent only for a move that succeeded.
bool EMoveCommand::DoIt() {
    EChanges::Batch batch;
    bool result = ForEachSource(kMoving, [&](const std::string& from, const std::string& to) {
        if (!TransferOne(from, to)) return false;
        EChanges::Instance().Renamed(from, to);
        return true;
    });
    // Whatever moved can be moved back, also the part of an item that failed halfway.
    if (!journal_.Empty()) undoable = true;
    return result;
}

bool EMoveCommand::UndoIt() {
    return UndoJournal(kUndoMoving);
}

// ---- EMoveHierCommand ----

EMoveHierCommand::EMoveHierCommand(std::vector<std::string> sources, std::string root,
                                   std::string target)
    : EMoveCommand(std::move(sources), std::move(target)),
      root_(root.empty() && !sources_.empty() ? WithSep(FolderOf(sources_.front()))
                                              : WithSep(root)) {}

std::string EMoveHierCommand::GetName() const {
    return LoadMessage(31006, {LastName(root_)});
}

// Fields are the root, the target, then the sources, after the class name. Deserialize reads them
// back at indices 1, 2 and 3 onward.
std::string EMoveHierCommand::Serialize() const {
    std::vector<std::string> fields{root_, target_};
    fields.insert(fields.end(), sources_.begin(), sources_.end());
    return Joined(GetClassName(), fields);
}

bool EMoveHierCommand::Deserialize(std::string_view line) {
    std::vector<std::string> fields = FieldsOf(line);
    // At least the class name, root and target are required. The source list may be empty.
    if (fields.size() < 3 || fields[1].empty() || fields[2].empty()) return false;
    root_ = WithSep(fields[1]);
    target_ = WithSep(fields[2]);
    sources_.assign(fields.begin() + 3, fields.end());
    return true;
}

std::unique_ptr<GUIProgress> EMoveHierCommand::ProgressFor(int /*items*/) {
    return EUiServices::Instance().CreateProgress(ProgressKind::Dialog);
}

// A free name under the target is chosen after the root's last name, and each source keeps its
// path relative to the root. Example: root "/s/a/", target "/t/" and source "/s/a/x/y.html" give
// "/t/a/x/y.html" when "a" is free. A source outside the root goes in by its last name.
bool EMoveHierCommand::DoIt() {
    destinations_.clear();
    transferred_.clear();
    skipped_.clear();
    journal_.Clear();
    std::optional<std::string> rootName = MakeFreeName(target_, LastName(root_));
    if (!rootName) return false;
    // movedTo_ ends in a separator, so the relative paths are appended straight to it.
    movedTo_ = target_ + *rootName + kPathSep;
    if (!journal_.MakeFolders(movedTo_)) return false;
    EChanges::Batch batch;
    EChanges::Instance().Added(StripTrailingSep(movedTo_));
    auto progress = ProgressFor(static_cast<int>(sources_.size()));
    progress->Begin(LoadString(kMoving), static_cast<int>(sources_.size()), nullptr);
    ShowFolder(*progress, root_);
    for (const std::string& source : sources_) {
        if (abortRequested) break;
        std::string relative =
            source.starts_with(root_) ? source.substr(root_.size()) : LastName(source);
        ShowFolder(*progress, FolderOf(source));
        progress->Step(source, 1);
        std::string destination = movedTo_ + relative;
        // Missing parents are made first, so a deep source finds its folder. A failure is logged
        // and the loop goes on.
        if (journal_.MakeFolders(FolderOf(destination)) && TransferOne(source, destination)) {
            destinations_.push_back(destination);
            transferred_.push_back({std::string(StripTrailingSep(source)), destination});
            EChanges::Instance().Renamed(source, destination);
        } else {
            ELog::Instance().LogErrorFile(kMoveFailed, source);
        }
        if (journal_.WriteFailed()) abortRequested = true;
    }
    progress->End();
    // Set as soon as the root folder exists, whatever happened to each source.
    undoable = true;
    return true;
}

bool EMoveHierCommand::UndoIt() {
    // The journal knows every folder made and every item moved: the made folders go only when
    // they are empty again, so nothing that failed to move back is lost.
    return UndoJournal(kMoving);
}

// ---- ECopyCommand ----

ECopyCommand::ECopyCommand(std::vector<std::string> sources, std::string target)
    : ETransferCommand(std::move(sources), std::move(target)) {}

ECopyCommand::ECopyCommand(std::string source, std::string target)
    : ECopyCommand(std::vector<std::string>{std::move(source)}, std::move(target)) {}

std::string ECopyCommand::GetName() const {
    return NameFor(sources_, 31008, 31009);
}

bool ECopyCommand::TransferOne(const std::string& from, const std::string& to) {
    return journal_.Copy(from, to);
}

// The Added notice is sent whether or not the copy succeeded.
bool ECopyCommand::DoIt() {
    EChanges::Batch batch;
    bool result = ForEachSource(kCopying, [&](const std::string& from, const std::string& to) {
        bool ok = TransferOne(from, to);
        EChanges::Instance().Added(to);
        return ok;
    });
    // Only what was really copied can be undone (an empty folder copied leaves nothing).
    if (!journal_.Empty()) undoable = true;
    return result;
}

bool ECopyCommand::UndoIt() {
    return UndoJournal(kUndoCopying);
}

// ---- EDuplicateCommand ----

EDuplicateCommand::EDuplicateCommand(std::vector<std::string> sources)
    : sources_(std::move(sources)) {}

EDuplicateCommand::EDuplicateCommand(std::string source)
    : EDuplicateCommand(std::vector<std::string>{std::move(source)}) {}

std::string EDuplicateCommand::GetName() const {
    return NameFor(sources_, 31010, 31011);
}

std::string EDuplicateCommand::Serialize() const {
    return Joined(GetClassName(), sources_);
}

bool EDuplicateCommand::Deserialize(std::string_view line) {
    std::vector<std::string> fields = FieldsOf(line);
    if (fields.size() < 2) return false;
    sources_.assign(fields.begin() + 1, fields.end());
    return true;
}

// Each copy is given a unique " Copy" name in the folder of the first source.
bool EDuplicateCommand::DoIt() {
    destinations_.clear();
    journal_.Clear();
    if (sources_.empty()) return true;
    EChanges::Batch batch;
    // Every duplicate goes next to the first item.
    const std::string folder = FolderOf(sources_.front());
    auto progress = std::make_unique<GUIProgress>();
    progress->Begin(LoadString(kCopying), static_cast<int>(sources_.size()), nullptr);
    ShowFolder(*progress, folder);
    bool result = true;
    for (const std::string& source : sources_) {
        if (abortRequested) break;
        std::string copy = MakeUniqueName(folder, source, " Copy");
        // The trailing separator is stripped, so a folder source is passed as its own path.
        if (journal_.Copy(std::string(StripTrailingSep(source)), copy))
            EChanges::Instance().Added(copy);
        else
            result = false;
        if (journal_.WriteFailed()) abortRequested = true;
        // undoable is set as soon as one step is journaled, so a later failure still leaves
        // something to undo.
        if (!journal_.Empty()) undoable = true;
        ShowFolder(*progress, folder);
        progress->Step(source, 1);
        // Pushed in the same order as sources_ whatever the outcome. Record pairs the two lists by
        // index.
        destinations_.push_back(copy);
    }
    progress->End();
    return result;
}

bool EDuplicateCommand::UndoIt() {
    if (!journal_.CanReverse()) return false;
    EChanges::Batch batch;
    // A Removed notice is sent for each copy before the journal deletes them.
    for (const std::string& copy : destinations_) EChanges::Instance().Removed(copy);
    return journal_.Reverse();
}

// Each answer as its policy's number, a rename with the name given after a '/', one a line.
std::string ETransferCommand::Answers() const {
    std::string text;
    for (const OverwriteReply& answer : answers_) {
        text += std::to_string(static_cast<int>(answer.policy));
        if (!answer.newName.empty()) text += "/" + answer.newName;
        text += '\n';
    }
    return text;
}

// Reading stops at the end of the text. A line whose number is out of range is dropped, so the
// answers after it move up one place. A text that is not a number reads as 0.
void ETransferCommand::Replay(const std::string& answers) {
    replay_.clear();
    std::size_t at = 0;
    while (at < answers.size()) {
        std::size_t end = answers.find('\n', at);
        if (end == std::string::npos) end = answers.size();
        const std::string line = answers.substr(at, end - at);
        at = end + 1;
        const std::size_t slash = line.find('/');
        const int policy = std::atoi(line.substr(0, slash).c_str());
        if (policy < 0 || policy > static_cast<int>(OverwritePolicy::Rename)) continue;
        replay_.push_back({false, static_cast<OverwritePolicy>(policy), false,
                           slash == std::string::npos ? std::string() : line.substr(slash + 1)});
    }
}

// The journal is stored along with the answers, so the command can be undone or replayed later.
void ETransferCommand::Record(CommandRecord& record) const {
    record.answers = Answers();
    record.word = DoneWord();
    record.done = transferred_;
    record.refused = skipped_;
    record.steps = journal_;
}

void EDuplicateCommand::Record(CommandRecord& record) const {
    // Only the copies that exist now count as done. Both lists are walked up to the length of the
    // shorter one.
    for (std::size_t i = 0; i < destinations_.size() && i < sources_.size(); ++i)
        if (StampOf(destinations_[i]).exists)
            record.done.push_back({sources_[i], destinations_[i]});
    record.word = "duplicated";
    record.steps = journal_;
}

}  // namespace tw
