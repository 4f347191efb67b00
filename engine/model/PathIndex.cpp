// SPDX-License-Identifier: Apache-2.0
#include "engine/model/PathIndex.h"

#include <functional>
#include <string>

#include "core/strings/CaseFold.h"
#include "core/strings/PathText.h"
#include "engine/model/Node.h"

namespace tw {
namespace {

// Marks a folder in a slot's stored hash. HashOf always clears this bit, so a stored hash must be
// compared with it masked off.
constexpr std::uint64_t kFolderBit = 1;

// The probe hash comes from HashOf and already has the folder bit clear, so only the slot's side
// needs masking.
bool SameHash(std::uint64_t slotHash, std::uint64_t hash) {
    return (slotHash & ~kFolderBit) == hash;
}

}  // namespace

// The address of a function-local static is unique and is never a node, so it can mark an erased
// slot. Probes walk past it, which keeps later entries of the chain reachable.
ENode* EPathIndex::Tombstone() {
    static char marker;
    return reinterpret_cast<ENode*>(&marker);
}

// The thread_local buffer is reused for the folded text on each call. With the trailing separator
// stripped first, "dir/" and "dir" get the same hash.
std::uint64_t EPathIndex::HashOf(std::string_view path) {
    thread_local std::string folded;
    FoldCaseInto(StripTrailingSep(path), folded);
    return std::hash<std::string_view>{}(folded) & ~kFolderBit;
}

// No fold here and no folder bit to clear: the whole value is compared.
std::uint64_t EPathIndex::SpelledHashOf(std::string_view path) {
    return std::hash<std::string_view>{}(StripTrailingSep(path));
}

// The size stays a power of two (1024 at first, then doubled), so `& mask` can replace a modulo.
// Tombstones are not copied, so used_ ends equal to live_.
void EPathIndex::Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    used_ = live_ = 0;
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (!slot.node || slot.node == Tombstone()) continue;
        std::size_t i = (slot.hash & ~kFolderBit) & mask;
        while (slots_[i].node) i = (i + 1) & mask;
        slots_[i] = slot;
        ++used_;
        ++live_;
    }
}

void EPathIndex::Insert(ENode* node) {
    // Grows at 70% load, counting tombstones, so every probe reaches an empty slot. With 1024
    // slots, the table grows when used_ is 716: 717 * 10 = 7170 ≥ 7168.
    if ((used_ + 1) * 10 >= slots_.size() * 7) Grow();
    const std::uint64_t hash = HashOf(node->GetPath());
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    // A value of slots_.size() means no tombstone has been seen. The first tombstone is kept for
    // reuse, but the scan goes on to the empty slot so that a node stored further along is not
    // added again.
    std::size_t free = slots_.size();
    const std::uint64_t tagged = hash | (node->IsFolder() ? kFolderBit : 0);
    for (; slots_[i].node; i = (i + 1) & mask) {
        if (slots_[i].node == node) return;
        if (slots_[i].node == Tombstone() && free == slots_.size()) free = i;
    }
    // Only taking an empty slot raises used_; a tombstone was already counted.
    if (free == slots_.size()) {
        free = i;
        ++used_;
    }
    slots_[free] = Slot{tagged, SpelledHashOf(node->GetPath()), node};
    ++live_;
}

void EPathIndex::Erase(ENode* node, std::string_view path) {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    // The probe starts from the path the node was indexed under, so a caller must pass that path
    // rather than a newer one.
    for (std::size_t i = HashOf(path) & mask; slots_[i].node; i = (i + 1) & mask) {
        if (slots_[i].node != node) continue;
        slots_[i].node = Tombstone();
        --live_;
        return;
    }
}

ENode* EPathIndex::Find(std::string_view path, bool* isFolder, bool* sameSpelling) const {
    if (slots_.empty()) return nullptr;
    std::string_view bare = StripTrailingSep(path);
    const std::uint64_t hash = HashOf(bare);
    const std::size_t mask = slots_.size() - 1;
    // A node is found by the 64-bit hash of the folded path it was indexed under. Its path
    // may have changed since (a rename in progress looks the node up by its old path), so
    // the path is used only to choose among nodes indexed under the same folded path: the
    // one indexed under exactly this spelling first, then one that folds equal, then the
    // first in path order.
    // Nearly always one node has the hash: it is the answer, and its path need not be read.
    ENode* only = nullptr;
    std::uint64_t onlySpelled = 0;
    int matches = 0;
    // The first pass only counts live matches. In the common case of one match, no node's path is
    // read.
    for (std::size_t i = hash & mask; slots_[i].node; i = (i + 1) & mask) {
        if (!SameHash(slots_[i].hash, hash) || slots_[i].node == Tombstone()) continue;
        only = slots_[i].node;
        onlySpelled = slots_[i].spelled;
        if (isFolder) *isFolder = (slots_[i].hash & kFolderBit) != 0;
        ++matches;
    }
    // With no match, the result is null and sameSpelling is false.
    if (matches <= 1) {
        if (sameSpelling) *sameSpelling = only && onlySpelled == SpelledHashOf(bare);
        return only;
    }
    ENode* best = nullptr;
    int bestRank = 0;
    const std::uint64_t spelled = SpelledHashOf(bare);
    // An exact spelling returns at once. Otherwise, a candidate whose current path folds equal
    // ranks 2; one renamed since indexing ranks 1; ties go to the one first by PathLess. For
    // example, with "A.html" and "a.html" indexed, "a.HTML" matches neither spelling, both rank 2,
    // and "A.html" wins because 'A' < 'a'.
    for (std::size_t i = hash & mask; slots_[i].node; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (!SameHash(slot.hash, hash) || slot.node == Tombstone()) continue;
        const std::string& candidate = slot.node->GetPath();
        if (slot.spelled == spelled) {
            if (isFolder) *isFolder = slot.node->IsFolder();
            if (sameSpelling) *sameSpelling = true;
            return slot.node;
        }
        int rank = EqualsNoCase(candidate, bare) ? 2 : 1;
        // Since rank is at least 1 and bestRank starts at 0, the first candidate always sets best
        // before any tie reads it.
        if (rank > bestRank ||
            (rank == bestRank && EDirNode::PathLess(candidate, best->GetPath()))) {
            best = slot.node;
            bestRank = rank;
        }
    }
    if (isFolder && best) *isFolder = best->IsFolder();
    if (sameSpelling) *sameSpelling = false;
    return best;
}

// Nothing compares paths, so a node renamed but not yet reindexed is still found under its old
// spelling.
ENode* EPathIndex::FindExact(std::string_view path) const {
    if (slots_.empty()) return nullptr;
    const std::uint64_t hash = HashOf(path);
    const std::uint64_t spelled = SpelledHashOf(path);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask; slots_[i].node; i = (i + 1) & mask)
        if (SameHash(slots_[i].hash, hash) && slots_[i].spelled == spelled &&
            slots_[i].node != Tombstone())
            return slots_[i].node;
    return nullptr;
}

ENode* EPathIndex::FindOther(ENode* node) const {
    if (slots_.empty()) return nullptr;
    const std::uint64_t hash = HashOf(node->GetPath());
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask; slots_[i].node; i = (i + 1) & mask)
        if (SameHash(slots_[i].hash, hash) && slots_[i].node != node &&
            slots_[i].node != Tombstone())
            return slots_[i].node;
    return nullptr;
}

// Frees the table; the next Insert allocates 1024 slots.
void EPathIndex::Clear() {
    slots_.clear();
    used_ = live_ = 0;
}

}  // namespace tw
