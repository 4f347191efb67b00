// SPDX-License-Identifier: Apache-2.0
#pragma once
// Case-insensitive comparison of UTF-8 text, folding every letter the C.UTF-8 locale knows,
// not only ASCII. Site lookups and child ordering use these.

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

// Lower-cases UTF-8 text letter by letter; invalid bytes are kept as they are.
std::string FoldCase(std::string_view text);

// FoldCase into a caller's buffer (cleared first), so hot lookups need not allocate.
void FoldCaseInto(std::string_view text, std::string& out);

// Lower-cases ASCII letters only (HTML names, extensions); leaves other bytes alone.
std::string AsciiLower(std::string_view text);
// Whether `text` is `lower` (lower-case ASCII) once its ASCII capitals are lowered.
bool EqualsAsciiLower(std::string_view text, std::string_view lower);

// The ASCII capitals of eight bytes read as one word, each marked by its byte's 0x80 bit: a
// byte's low seven bits plus 0x3F reach 0x80 from 'A' on, plus 0x25 from past 'Z' on, with
// no carry into the next byte; bytes of 0x80 and up are never capitals. Adding `>> 2` of
// the marks to the word lowers those letters.
constexpr std::uint64_t AsciiCapitalsOf(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const std::uint64_t low = word & ~kHigh;
    return (low + 0x3F * kOnes) & ~(low + 0x25 * kOnes) & ~word & kHigh;
}

// <0, 0, >0 like strcmp, on the folded texts.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

// Decodes the UTF-8 sequence at text[i] into `cp`; returns its length, or 0 when the bytes
// there are not UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp);

// Appends the UTF-8 bytes of one code point.
void EncodeUtf8(char32_t cp, std::string& out);

}  // namespace tw
