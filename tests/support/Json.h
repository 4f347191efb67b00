// SPDX-License-Identifier: Apache-2.0
#pragma once
// A small JSON reader for tests: enough to walk a program's JSON output and check its shape.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test {

struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    // The member or item on a path of names and indexes ("runs/0/tool/driver/name"); null
    // when there is none.
    const Json* At(std::string_view path) const;
    bool Is(Kind k) const { return kind == k; }
};

// The document, or nothing when it is not valid JSON (with the trailing whitespace allowed).
std::optional<Json> ParseJson(std::string_view text);

}  // namespace tw::test
