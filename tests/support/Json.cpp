// SPDX-License-Identifier: Apache-2.0
#include "tests/support/Json.h"

#include <cstdlib>

namespace tw::test {
namespace {

// Recursive-descent reader over text it does not own, with i_ as the single cursor; each method
// consumes what it recognises and returns true, or returns false wherever it stopped, since any
// failure abandons the whole parse.
class Reader {
  public:
    explicit Reader(std::string_view text) : s_(text) {}

    // A document is one value followed only by whitespace: "1 x" fails because i_ is left at 'x'.
    bool Document(Json& out) {
        if (!Value(out)) return false;
        Space();
        return i_ == s_.size();
    }

  private:
    void Space() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
            ++i_;
    }
    // Skips leading whitespace itself, so callers can match punctuation without calling Space
    // first.
    bool Eat(char c) {
        Space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // Skips no whitespace, as Value already has; substr clamps at the end, so a tail shorter than
    // the word just compares unequal.
    bool Word(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) return false;
        i_ += word.size();
        return true;
    }
    bool String(std::string& out) {
        if (!Eat('"')) return false;
        while (i_ < s_.size() && s_[i_] != '"') {
            const char c = s_[i_++];
            // Raw control characters inside a string are refused; they must arrive escaped.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return false;
            const char e = s_[i_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    if (i_ + 4 > s_.size()) return false;
                    const unsigned code = static_cast<unsigned>(
                        std::strtoul(std::string(s_.substr(i_, 4)).c_str(), nullptr, 16));
                    i_ += 4;
                    // Enough for tests: code points below U+0800 (no surrogate pairs).
                    if (code < 0x80) {
                        out += static_cast<char>(code);
                    } else {
                        // Two UTF-8 bytes: for U+00E9, 0xC0 | (0xE9 >> 6) gives 0xC3 and 0x80 |
                        // (0xE9 & 0x3F) gives 0xA9.
                        out += static_cast<char>(0xC0 | (code >> 6));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    }
                    break;
                }
                default:
                    return false;
            }
        }
        return Eat('"');
    }
    bool Value(Json& out) {
        Space();
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '"') {
            out.kind = Json::Kind::String;
            return String(out.text);
        }
        if (c == '{') {
            out.kind = Json::Kind::Object;
            ++i_;
            // A brace closed at once is an empty object; otherwise at least one member must
            // follow, and commas repeat.
            if (Eat('}')) return true;
            do {
                std::string name;
                Json value;
                if (!String(name) || !Eat(':') || !Value(value)) return false;
                // Assignment means a repeated member name keeps its last value.
                out.members[name] = std::move(value);
            } while (Eat(','));
            return Eat('}');
        }
        if (c == '[') {
            out.kind = Json::Kind::Array;
            ++i_;
            // As with objects: an immediate bracket is an empty array, else items separated by
            // commas.
            if (Eat(']')) return true;
            do {
                out.items.emplace_back();
                if (!Value(out.items.back())) return false;
            } while (Eat(','));
            return Eat(']');
        }
        if (Word("true") || Word("false")) {
            out.kind = Json::Kind::Bool;
            // Word has just consumed the literal, so its last four characters read "true" only for
            // true; false leaves "alse".
            out.boolean = s_[i_ - 1] == 'e' && s_.substr(i_ - 4, 4) == "true";
            return true;
        }
        // The Json passed in is always freshly made by its caller, so leaving it untouched gives
        // kind Null.
        if (Word("null")) return true;
        char* end = nullptr;
        // strtod needs a terminated string, so at most 32 characters are copied out; used counts
        // what it took, e.g. "12.5," gives 4, and none at all means no value here.
        const std::string number(s_.substr(i_, 32));
        out.number = std::strtod(number.c_str(), &end);
        const std::size_t used = static_cast<std::size_t>(end - number.c_str());
        if (used == 0) return false;
        i_ += used;
        out.kind = Json::Kind::Number;
        return true;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

}  // namespace

// Splits one segment per pass: "runs/0/tool" looks up member runs, then item 0 of that array, then
// member tool; an empty path gives this node, and any path step on a scalar or a missing name
// gives null.
const Json* Json::At(std::string_view path) const {
    const Json* at = this;
    while (at && !path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string name(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (at->kind == Kind::Object) {
            const auto found = at->members.find(name);
            at = found == at->members.end() ? nullptr : &found->second;
        } else if (at->kind == Kind::Array) {
            const std::size_t index =
                static_cast<std::size_t>(std::strtoul(name.c_str(), nullptr, 10));
            at = index < at->items.size() ? &at->items[index] : nullptr;
        } else {
            at = nullptr;
        }
    }
    return at;
}

// The returned Json holds its own strings, so it stays usable after text is gone.
std::optional<Json> ParseJson(std::string_view text) {
    Json out;
    if (!Reader(text).Document(out)) return std::nullopt;
    return out;
}

}  // namespace tw::test
