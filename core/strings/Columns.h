// SPDX-License-Identifier: Apache-2.0
#pragma once
// The column of a byte offset in a text: characters (UTF-8 sequences) counted from 1 since
// the line began. Asked for offsets in rising order it walks the text once, so the places of
// thousands of links on one long line cost one pass, not one pass each; and between two
// offsets it looks only at the last line, so a link at the foot of every page costs the
// length of its line, not of its page.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace tw {

class ColumnCounter {
  public:
    explicit ColumnCounter(std::string_view text) : text_(text) {}

    // The column of `offset`; 0 when it lies past the text's end.
    unsigned At(std::size_t offset) {
        if (offset > text_.size()) return 0;
        if (offset < at_) at_ = 0, column_ = 1;  // asked out of order: start again
        const char* from = text_.data() + at_;
        const std::size_t span = offset - at_;
        // Only '\n' begins a line here (a lone CR does not), as editors count columns.
        if (const void* lf = span ? ::memrchr(from, '\n', span) : nullptr) {
            at_ = static_cast<std::size_t>(static_cast<const char*>(lf) - text_.data()) + 1;
            column_ = 1;
        }
        column_ += Characters(text_.data() + at_, offset - at_);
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

    std::string_view text_;
    std::size_t at_ = 0;
    unsigned column_ = 1;
};

}  // namespace tw
