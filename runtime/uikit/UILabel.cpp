/*
 * The text and its style are kept side by side and handed together to TextLayout for measuring and
 * to CGContext for drawing.
 */
#include "runtime/uikit/UILabel.h"

#include "runtime/uikit/CGContext.h"
#include "runtime/uikit/TextCharacters.h"

UILabel::UILabel() {
    setUp();
}

UILabel::UILabel(const CGRect& frame) : UIView(frame) {
    setUp();
}

void UILabel::setUp() {
    style_.numberOfLines = 1;
    style_.lineBreakMode = NSLineBreakByTruncatingTail;
    setUserInteractionEnabled(false);
}

void UILabel::setText(std::string text) {
    text_ = std::move(text);
    style_.colorRanges.clear();
    setNeedsLayout();
}

void UILabel::setAttributedText(std::string text, std::vector<TextStyle::ColorRange> colorRanges) {
    text_ = std::move(text);
    const std::size_t n = TextCharacters::count(text_);
    style_.colorRanges.clear();
    // Ranges count characters, not bytes, hence the count from TextCharacters. With n = 5, a range
    // at 3 of length 10 is cut to length 2, and one starting at 5 is dropped.
    for (auto r : colorRanges) {
        if (r.range.location >= n) continue;
        r.range.length = std::min(r.range.length, n - r.range.location);
        style_.colorRanges.push_back(r);
    }
}

CGSize UILabel::sizeThatFits(const CGSize& size) const {
    return TextLayout::measure(text_, style_, style_.numberOfLines == 1 ? 0 : size.width);
}

bool UILabel::textFits() const {
    return TextLayout::fits(text_, style_, bounds().size);
}

void UILabel::drawRect(CGContext& context, const CGRect&) {
    context.drawText(text_, style_, bounds(), true);
}

std::string UILabel::debugState() const {
    return "text=\"" + text_ + "\"";
}
