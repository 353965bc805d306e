/*
 * Resolves face names against a fixed list and takes line measurements from the text layout code,
 * so metrics match the drawn text.
 */
#include "runtime/uikit/UIFont.h"

#include <array>
#include <string_view>

#include "runtime/uikit/TextLayout.h"

namespace {
// Faces a phone of the supported systems carries that the front ends name.
constexpr std::array<std::string_view, 14> kKnownFaces = {
    "Helvetica", "Helvetica-Bold", "HelveticaNeue", "HelveticaNeue-Bold", "HelveticaNeue-Light",
    "Arial",     "ArialMT",        "Arial-BoldMT",  "STHeitiSC-Light",    "STHeitiSC-Medium",
    "Courier",   "Courier-Bold",   "Georgia",       "TimesNewRomanPSMT"};
}  // namespace

UIFont UIFont::fontWithName(const std::string& name, double size) {
    for (auto face : kKnownFaces) {
        if (face == name) {
            // "Medium" counts as bold too, so "STHeitiSC-Medium" comes out bold.
            bool bold = name.find("Bold") != std::string::npos || name.find("Medium") != std::string::npos;
            return UIFont(name, size, bold);
        }
    }
    // The requested name is lost here: an unknown face at size 14 reads back as "System" at 14.
    return systemFontOfSize(size);
}

double UIFont::lineHeight() const {
    return TextLayout::lineMetrics(*this).lineHeight;
}

double UIFont::ascender() const {
    return TextLayout::lineMetrics(*this).ascender;
}
