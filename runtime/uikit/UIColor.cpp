/*
 * Formats a colour as hex text, clamping and rounding each component. The rounded alpha picks the
 * form, so 0.999 counts as opaque and gives six digits.
 */
#include "runtime/uikit/UIColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string UIColor::hexText() const {
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char text[16];
    if (byte(a_) == 255) {
        std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(r_), byte(g_), byte(b_));
    } else {
        std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", byte(r_), byte(g_), byte(b_), byte(a_));
    }
    return text;
}
