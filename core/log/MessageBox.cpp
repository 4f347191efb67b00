// SPDX-License-Identifier: Apache-2.0
#include "core/log/MessageBox.h"

#include <cstdio>
#include <utility>

namespace tw {
namespace {
MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}
}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

void ShowMessageBox(std::string_view text) {
    // An empty std::function counts as no handler. The text is then printed with an explicit
    // length, since a string_view need not end in a null byte.
    if (Handler()) {
        Handler()(text);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace tw
