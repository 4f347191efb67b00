// SPDX-License-Identifier: Apache-2.0
#pragma once
// What a terminal on the other end of a stream can show: colour only on a terminal that is
// not "dumb" and when NO_COLOR (no-color.org) is not set; cursor movement only on one that is
// not "dumb".

namespace tw {

// Whether the terminal named by TERM understands escape codes (an unset TERM does not).
bool TerminalUnderstandsEscapes();
// Whether output to `fd` may be coloured.
bool ColourWanted(int fd);

}  // namespace tw
