// SPDX-License-Identifier: Apache-2.0
#pragma once
// The column of a byte offset in a text: characters (UTF-8 sequences) counted from 1 since
// the line began. Asked for offsets in rising order it walks the text once, so the places of
// thousands of links on one long line cost one pass, not one pass each; and between two
// offsets it looks only at the last line, so a link at the foot of every page costs the
// length of its line, not of its page. A text not held whole (a big page read through
// windows) is fetched in pieces, looking back from each offset: a link far down such a page
// costs a piece or two of its file, not a reading of all the bytes before it.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string_view>

namespace tw {

class ColumnCounter {
  public:
    // The bytes [from, to) of the text, fewer when it ends before `to`. The view need only
    // last until the next fetch.
    using Fetch = std::function<std::string_view(std::size_t from, std::size_t to)>;

    explicit ColumnCounter(std::string_view text)
        : fetch_([text](std::size_t from, std::size_t to) {
              return from >= text.size() ? std::string_view() : text.substr(from, to - from);
          }),
          piece_(SIZE_MAX) {}
    // A text read `piece` bytes at a time through `fetch`.
    ColumnCounter(Fetch fetch, std::size_t piece) : fetch_(std::move(fetch)), piece_(piece) {}

    // The column of `offset`; 0 when it lies past the text's end.
    unsigned At(std::size_t offset) {
        if (offset < at_) at_ = 0, column_ = 1;  // asked out of order: start again
        // Back from the offset to the last offset asked, or to the line's start if that
        // comes first. Only '\n' begins a line here (a lone CR does not), as editors count.
        unsigned characters = 0;
        bool lineStart = false;
        for (std::size_t end = offset; end > at_ && !lineStart;) {
            const std::size_t from = end - std::min(end - at_, piece_);
            std::string_view bytes = fetch_(from, end);
            if (bytes.size() != end - from) return 0;
            if (const void* lf = ::memrchr(bytes.data(), '\n', bytes.size())) {
                bytes.remove_prefix(
                    static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1);
                lineStart = true;
            }
            characters += Characters(bytes.data(), bytes.size());
            end = from;
        }
        column_ = (lineStart ? 1 : column_) + characters;
        at_ = offset;
        return column_;
    }

  private:
    // The UTF-8 sequences that begin in [p, p + n): every byte but a continuation byte
    // (10xxxxxx). A loop the compiler turns into wide compares.
    static unsigned Characters(const char* p, std::size_t n) {
        unsigned count = 0;
        for (std::size_t i = 0; i < n; ++i)
            count += (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80 ? 1u : 0u;
        return count;
    }

    Fetch fetch_;
    std::size_t piece_;
    std::size_t at_ = 0;
    unsigned column_ = 1;
};

}  // namespace tw
