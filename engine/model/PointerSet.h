// SPDX-License-Identifier: Apache-2.0
#pragma once
// A set of pointers in one flat table (open addressing): one probe touches one cache line,
// which matters for the sets of visited nodes that a walk over a big site consults for every
// link.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw {

// Where a pointer starts looking in a table of `slots` (a power of two): nodes are aligned, so
// the low bits are dropped, and the rest spread by a multiplication.
inline std::size_t PointerSlot(const void* p, std::size_t slots) {
    const auto v = reinterpret_cast<std::uintptr_t>(p);
    return static_cast<std::size_t>((v >> 4) * 0x9E3779B97F4A7C15ull >> 20) & (slots - 1);
}

template <typename T>
class TPointerSet {
  public:
    // True when the pointer was not in the set yet.
    bool insert(T* p) {
        if ((size_ + 1) * 10 >= slots_.size() * 7) Grow();
        std::size_t i = Slot(p);
        const std::size_t mask = slots_.size() - 1;
        for (; slots_[i]; i = (i + 1) & mask)
            if (slots_[i] == p) return false;
        slots_[i] = p;
        ++size_;
        return true;
    }
    bool contains(T* p) const {
        if (slots_.empty()) return false;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Slot(p); slots_[i]; i = (i + 1) & mask)
            if (slots_[i] == p) return true;
        return false;
    }
    std::size_t count(T* p) const { return contains(p) ? 1 : 0; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        slots_.clear();
        size_ = 0;
    }

  private:
    std::size_t Slot(T* p) const { return PointerSlot(p, slots_.size()); }
    void Grow() {
        std::vector<T*> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 256 : old.size() * 2, nullptr);
        size_ = 0;
        for (T* p : old)
            if (p) insert(p);
    }

    std::vector<T*> slots_;
    std::size_t size_ = 0;
};

// Pointers numbered 0, 1, 2, ... in the order first added, found again in one flat table: for
// passes over every link of a big site that keep a number per node in plain arrays.
template <typename T>
class TPointerIndex {
  public:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    // The pointer's number, given the next one when it has none yet.
    std::uint32_t Add(T* p) {
        if ((size_ + 1) * 10 >= keys_.size() * 7) Grow();
        const std::size_t mask = keys_.size() - 1;
        std::size_t i = Slot(p);
        for (; keys_[i]; i = (i + 1) & mask)
            if (keys_[i] == p) return values_[i];
        keys_[i] = p;
        values_[i] = static_cast<std::uint32_t>(size_);
        return static_cast<std::uint32_t>(size_++);
    }
    std::uint32_t Find(T* p) const {
        if (keys_.empty()) return kNone;
        const std::size_t mask = keys_.size() - 1;
        for (std::size_t i = Slot(p); keys_[i]; i = (i + 1) & mask)
            if (keys_[i] == p) return values_[i];
        return kNone;
    }
    std::size_t size() const { return size_; }
    // Room for about `n` pointers without growing.
    void reserve(std::size_t n) {
        while ((n + 1) * 10 >= keys_.size() * 7) Grow();
    }

  private:
    std::size_t Slot(T* p) const { return PointerSlot(p, keys_.size()); }
    void Grow() {
        std::vector<T*> oldKeys;
        std::vector<std::uint32_t> oldValues;
        oldKeys.swap(keys_);
        oldValues.swap(values_);
        keys_.assign(oldKeys.empty() ? 256 : oldKeys.size() * 2, nullptr);
        values_.assign(keys_.size(), 0);
        const std::size_t mask = keys_.size() - 1;
        for (std::size_t k = 0; k < oldKeys.size(); ++k) {
            if (!oldKeys[k]) continue;
            std::size_t i = Slot(oldKeys[k]);
            while (keys_[i]) i = (i + 1) & mask;
            keys_[i] = oldKeys[k];
            values_[i] = oldValues[k];
        }
    }

    std::vector<T*> keys_;
    std::vector<std::uint32_t> values_;
    std::size_t size_ = 0;
};

// Pointers once each, in the order first met: a short list is searched directly, a long one
// through a set.
template <typename T>
class TFirstSeen {
  public:
    // `expected`: about how many pointers will be offered.
    explicit TFirstSeen(std::size_t expected) : many_(expected > 64) {}
    void Add(T* p) {
        if (many_ ? seen_.insert(p) : std::find(list.begin(), list.end(), p) == list.end())
            list.push_back(p);
    }
    std::vector<T*> list;

  private:
    bool many_;
    TPointerSet<T> seen_;
};

}  // namespace tw
