// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the path part of each URL of one page was found to be (text, form, target), so that a
// path written many times on a page (navigation, the entries of an index) is worked out once.
// Keys and texts live in one growing buffer and the table holds plain entries: remembering a
// path costs no allocation of its own, so pages whose paths never repeat lose next to nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/Url.h"

namespace tw {

class UrlMemo {
  public:
    // The same text may be read under different rules (a script's string is a URL only when
    // it looks like one, a call's argument is never looked for on disk): each kind of reading
    // is remembered apart, under its own number.
    using Kind = std::uint8_t;

    // Copies the record remembered for the path into `url` (text, flags, target); false when
    // there is none.
    bool Find(std::string_view path, EUrl& url, Kind kind = 0) const {
        if (slots_.empty()) return false;
        const std::size_t hash = std::hash<std::string_view>{}(path);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i].used; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.hash != hash || s.kind != kind || Text(s.keyAt, s.keyLength) != path) continue;
            url.text.assign(Text(s.textAt, s.textLength));
            url.flags = s.flags;
            url.target = s.target;
            return true;
        }
        return false;
    }

    void Add(std::string_view path, const EUrl& url, Kind kind = 0) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        const std::uint32_t keyAt = Append(path);
        // Most paths decode to themselves: the text is then the key's bytes, kept once.
        const std::uint32_t textAt = url.text == path ? keyAt : Append(url.text);
        Slot s{std::hash<std::string_view>{}(path),
               keyAt,
               Length(path),
               textAt,
               Length(url.text),
               url.flags,
               kind,
               true,
               url.target};
        Place(s);
        ++count_;
    }

    void Clear() {
        slots_.clear();
        text_.clear();
        count_ = 0;
    }
    // Clear, and the room given back too.
    void Release() {
        std::vector<Slot>().swap(slots_);
        std::string().swap(text_);
        count_ = 0;
    }

  private:
    struct Slot {
        std::size_t hash = 0;
        std::uint32_t keyAt = 0, keyLength = 0;
        std::uint32_t textAt = 0, textLength = 0;
        std::uint16_t flags = 0;
        Kind kind = 0;
        bool used = false;
        ENode* target = nullptr;
    };

    std::string_view Text(std::uint32_t at, std::uint32_t length) const {
        return std::string_view(text_).substr(at, length);
    }
    std::uint32_t Append(std::string_view text) {
        const auto at = static_cast<std::uint32_t>(text_.size());
        text_.append(text);
        return at;
    }
    static std::uint32_t Length(std::string_view text) {
        return static_cast<std::uint32_t>(text.size());
    }
    void Place(const Slot& s) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = s.hash & mask;
        while (slots_[i].used) i = (i + 1) & mask;
        slots_[i] = s;
    }
    void Grow() {
        std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.used) Place(s);
    }

    std::vector<Slot> slots_;
    std::string text_;
    std::size_t count_ = 0;
};

// The pages of one folder name the same files over and over (navigation bars, the entries of
// an index), so while a load reads a site, what a path was found to be from one folder serves
// every page of that folder read on the same thread: a tenth of the paths of a big site are
// worked out then, not one per page. Sharing is safe only while nothing the description
// depends on moves (the tree, the ignore rules, the files on disk), which a load guarantees:
// it alone sets up a scope, on each thread that reads its pages. A few folders are kept, the
// one used longest ago given up first, so memory stays small whatever the site.
class SharedUrlMemos {
  public:
    class Scope {
      public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        std::unique_ptr<SharedUrlMemos> own_;
        SharedUrlMemos* outer_;
    };

    // The memo for pages of `site` that resolve against `baseDirectory`; nullptr outside a
    // scope on this thread.
    static UrlMemo* For(const void* site, std::string_view baseDirectory);

  private:
    static constexpr std::size_t kFolders = 4;
    struct Folder {
        const void* site = nullptr;
        std::string base;
        UrlMemo memo;
        std::uint64_t used = 0;
    };
    UrlMemo* Find(const void* site, std::string_view baseDirectory);

    std::array<Folder, kFolders> folders_;
    std::uint64_t clock_ = 0;
};

}  // namespace tw
