#pragma once

#include <string>

#include "runtime/uikit/CGGeometry.h"
#include "runtime/uikit/NSParagraphStyle.h"
#include "runtime/uikit/UIFont.h"

// Text measuring as the device's string drawing answers it, on the font the snapshots draw with.
// One line, as wide as the text.
CGSize sizeWithFont(const std::string& text, const UIFont& font);
// Wrapped within the constrained width; the height stops at the last whole line that fits the constrained
// height (0 for either means no limit).
CGSize sizeWithFont(const std::string& text, const UIFont& font, const CGSize& constrainedToSize,
                    NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping);
