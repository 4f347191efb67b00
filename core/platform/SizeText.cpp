// SPDX-License-Identifier: Apache-2.0
#include "core/platform/SizeText.h"

#include <cmath>

#include "core/strings/Strings.h"

namespace tw {

std::string SizeText(std::uint64_t bytes, int unit) {
    double value = static_cast<double>(bytes);
    if (unit == 4) {
        unit = 0;
        // Counts divisions by 1024 while the value is still at least 1000. For example, 1,500,000
        // bytes gives 1464.8 and then 1.43, so unit 2 is chosen and the text is "1.4 MB".
        for (double v = value; v >= 1000 && unit < 3; v /= 1024) ++unit;
    }
    switch (unit) {
        case 0:
            return FormatPrintf("%.0f bytes", value);
        case 1:
            // Rounds up, so any count from 1 to 1024 bytes shows as "1 KB", while 0 shows as "0
            // KB".
            return FormatPrintf("%.0f KB", std::ceil(value / 1024));
        case 2:
            return FormatPrintf("%.1f MB", value / 1048576.0);
        default:
            return FormatPrintf("%.2f GB", value / 1073741824.0);
    }
}

}  // namespace tw
