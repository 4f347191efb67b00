// SPDX-License-Identifier: Apache-2.0
#pragma once
// The column of a byte offset in a text: characters (UTF-8 sequences) counted from 1 since
// the line began. Asked for offsets in rising order it walks the text once, so the places of
// thousands of links on one long line cost one pass, not one pass each.

#include <cstddef>
#include <string_view>

namespace tw {

class ColumnCounter {
  public:
    explicit ColumnCounter(std::string_view text) : text_(text) {}

    // The column of `offset`; 0 when it lies past the text's end.
    unsigned At(std::size_t offset) {
        if (offset > text_.size()) return 0;
        if (offset < at_) at_ = 0, column_ = 1;  // asked out of order: start again
        for (; at_ < offset; ++at_) {
            const unsigned char c = static_cast<unsigned char>(text_[at_]);
            if (c == '\n')
                column_ = 1;
            else if ((c & 0xC0) != 0x80)
                ++column_;
        }
        return column_;
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    unsigned column_ = 1;
};

}  // namespace tw
