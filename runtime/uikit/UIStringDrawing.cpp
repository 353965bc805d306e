/*
 * Each measurement fills a TextStyle and leaves the work to TextLayout::measure; the constrained
 * one then cuts the height to whole lines.
 */
#include "runtime/uikit/UIStringDrawing.h"

#include <algorithm>
#include <cmath>

#include "runtime/uikit/TextLayout.h"

CGSize sizeWithFont(const std::string& text, const UIFont& font) {
    TextStyle style;
    style.font = font;
    style.numberOfLines = 1;
    return TextLayout::measure(text, style, 0);
}

CGSize sizeWithFont(const std::string& text, const UIFont& font, const CGSize& constrainedToSize,
                    NSLineBreakMode lineBreakMode) {
    TextStyle style;
    style.font = font;
    style.lineBreakMode = lineBreakMode;
    CGSize size = TextLayout::measure(text, style, constrainedToSize.width);
    if (constrainedToSize.height > 0 && size.height > constrainedToSize.height) {
        double line = font.lineHeight();
        // With a line height of 20, a limit of 50 gives floor(2.5) = 2 lines, so 40; a limit of 10
        // still keeps one line.
        double lines = std::max(1.0, std::floor(constrainedToSize.height / line));
        size.height = std::ceil(std::min(size.height, lines * line));
    }
    return size;
}
