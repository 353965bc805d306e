#pragma once

#include <string>
#include <vector>

#include "runtime/foundation/NSRange.h"
#include "runtime/uikit/CGGeometry.h"
#include "runtime/uikit/NSParagraphStyle.h"
#include "runtime/uikit/UIColor.h"
#include "runtime/uikit/UIFont.h"

// How a text is set: what labels, buttons, fields and text views hand to measuring and drawing.
struct TextStyle {
    UIFont font = UIFont::defaultFont();
    UIColor color = UIColor::blackColor();
    NSTextAlignment alignment = NSTextAlignmentLeft;
    NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping;
    int numberOfLines = 0;  // 0: as many as the text needs
    struct ColorRange {
        NSRange range;  // in characters
        UIColor color;
    };
    std::vector<ColorRange> colorRanges;
};

// Text set with pango on the project's own font configuration (runtime/uikit/fonts/fonts.conf, or the file
// named by QZ_FONTCONFIG_FILE). Measuring and drawing share one layout with metric hinting off, so a text
// measures the same as it draws at any scale. Main thread only.
class TextLayout {
  public:
    struct Metrics {
        double lineHeight = 0;
        double ascender = 0;
    };
    static Metrics lineMetrics(const UIFont& font);

    // The size the text takes when set within maxWidth (0 or less: one line per line of text), limited to the
    // style's number of lines.
    static CGSize measure(const std::string& text, const TextStyle& style, double maxWidth);
    // Whether the text shows whole in `size`: no line cut off, none truncated.
    static bool fits(const std::string& text, const TextStyle& style, const CGSize& size);
    // Draws into a cairo context (a cairo_t*, kept out of this header) within `rect`; truncated by the
    // style's break mode where it does not fit; vertically centred when asked (labels, buttons, fields).
    static void draw(void* cairoContext, const std::string& text, const TextStyle& style, const CGRect& rect,
                     bool centreVertically);
};
