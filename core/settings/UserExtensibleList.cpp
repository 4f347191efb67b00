// SPDX-License-Identifier: Apache-2.0
#include "core/settings/UserExtensibleList.h"

#include <algorithm>
#include <optional>

#include "core/platform/ProgramFolders.h"
#include "core/settings/Profile.h"
#include "core/strings/Strings.h"

namespace tw {
namespace {

// Item numbers start at 1: "Item1", "Item2", ...
std::string ItemKey(int n) {
    return "Item" + std::to_string(n);
}

// Applies only to values read from a named file in Load; the application profile is read
// untruncated.
constexpr std::size_t kMaxFileValue = 255;

}  // namespace

std::string_view GUserExtensibleList::DefineEntry() {
    return LoadString(30000);
}

// items_ is copied before either list gets its final entry, so each list receives exactly one
// appended DefineEntry.
GUserExtensibleList::GUserExtensibleList(std::vector<std::string> defaults, std::string name,
                                         bool sorted)
    : defaults_(std::move(defaults)), name_(std::move(name)), sorted_(sorted) {
    items_ = defaults_;
    Finish(defaults_);
    Finish(items_);
}

void GUserExtensibleList::Finish(std::vector<std::string>& list) const {
    if (sorted_) std::sort(list.begin(), list.end());
    list.emplace_back(DefineEntry());
}

// Drops the last element, the DefineEntry; an empty list gives an empty result.
std::vector<std::string> GUserExtensibleList::RealItems() const {
    std::vector<std::string> real(items_);
    if (!real.empty()) real.pop_back();
    return real;
}

// Sorts all but the last element so that DefineEntry stays last; switching sorting off leaves the
// current order as it is.
void GUserExtensibleList::SetSorted(bool sorted) {
    sorted_ = sorted;
    if (!sorted_) return;
    for (auto* list : {&defaults_, &items_}) {
        if (!list->empty()) std::sort(list->begin(), list->end() - 1);
    }
}

void GUserExtensibleList::SetDefaults(std::vector<std::string> defaults) {
    defaults_ = std::move(defaults);
    items_ = defaults_;
    Finish(defaults_);
    Finish(items_);
}

// defaults_ already ends with DefineEntry; one is added only when defaults_ is empty, as after
// default construction.
void GUserExtensibleList::UseDefaults() {
    items_ = defaults_;
    if (items_.empty()) items_.emplace_back(DefineEntry());
    FillControl();
}

// Empty pieces are dropped, so "a;;b;" split on ';' gives "a" and "b". Unlike the empty case, this
// path neither sorts nor calls FillControl.
void GUserExtensibleList::SetFromText(std::string_view text, char separator) {
    if (text.empty()) {
        UseDefaults();
        return;
    }
    items_.clear();
    std::size_t start = 0;
    // Looping while start <= size takes the piece after the last separator; after it, start
    // becomes size + 1.
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) items_.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    items_.emplace_back(DefineEntry());
}

void GUserExtensibleList::SetItems(std::vector<std::string> items) {
    items_ = std::move(items);
    Finish(items_);
}

// Every item, the last included, is followed by the separator, the same form ReadJoined returns.
std::string GUserExtensibleList::GetAsText(char separator) const {
    std::string text;
    for (const std::string& item : RealItems()) {
        text += item;
        text += separator;
    }
    return text;
}

// Items are read from "Item1" up to the first empty value. From the application profile, finding
// none falls back to the defaults, keeping the "Current" just read; from a named file, the list is
// then only DefineEntry.
void GUserExtensibleList::Load(const std::string& fileName) {
    items_.clear();
    const std::string file = fileName.empty() ? ProfileFilePath() : fileName;
    auto read = [&](const std::string& entry) {
        std::string v = profile::ReadString(file, name_, entry, {});
        if (!fileName.empty() && v.size() > kMaxFileValue) v.resize(kMaxFileValue);
        return v;
    };
    current_ = read("Current");
    for (int n = 1;; ++n) {
        std::string item = read(ItemKey(n));
        if (item.empty()) break;
        items_.push_back(std::move(item));
    }
    if (items_.empty() && fileName.empty()) {
        UseDefaults();
        return;
    }
    Finish(items_);
    FillControl();
}

// Stale entries past the new end are deleted up to the first missing one, in the same single
// WriteStrings call.
void GUserExtensibleList::Save(const std::string& fileName) const {
    const std::string file = fileName.empty() ? ProfileFilePath() : fileName;
    // The whole list in one write: one replacement of the file, not one per entry.
    std::vector<std::pair<std::string, std::optional<std::string>>> entries;
    entries.emplace_back("Current", current_);
    int n = 1;
    for (const std::string& item : RealItems()) entries.emplace_back(ItemKey(n++), item);
    for (;; ++n) {
        if (profile::ReadString(file, name_, ItemKey(n), {}).empty()) break;
        entries.emplace_back(ItemKey(n), std::nullopt);
    }
    profile::WriteStrings(file, name_, entries);
}

// Reads the application profile directly, without a list object, stopping at the first empty item.
std::string ReadJoined(std::string_view section, char separator) {
    const std::string file = ProfileFilePath();
    std::string text;
    for (int n = 1;; ++n) {
        std::string item = profile::ReadString(file, section, ItemKey(n), {});
        if (item.empty()) break;
        text += item;
        text += separator;
    }
    return text;
}

}  // namespace tw
