// SPDX-License-Identifier: Apache-2.0
#include "core/platform/Terminal.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace tw {

bool TerminalUnderstandsEscapes() {
    const char* term = std::getenv("TERM");
    // An unset or empty TERM counts as no escape support, just as "dumb" does.
    return term && *term && std::strcmp(term, "dumb") != 0;
}

bool ColourWanted(int fd) {
    const char* noColour = std::getenv("NO_COLOR");
    // Any non-empty NO_COLOR turns colour off before the descriptor or TERM are checked; an empty
    // one is ignored.
    if (noColour && *noColour) return false;
    return ::isatty(fd) && TerminalUnderstandsEscapes();
}

}  // namespace tw
