#pragma once

#include <string>
#include <vector>

#include "runtime/uikit/TextLayout.h"
#include "runtime/uikit/UIView.h"

// A text in a view: one line by default, truncated at the tail; colour ranges in characters paint parts of
// it (what attributed text with foreground colours gives). Centred vertically in its bounds.
class UILabel : public UIView {
  public:
    UILabel();
    explicit UILabel(const CGRect& frame);
    const char* className() const override { return "UILabel"; }

    const std::string& text() const { return text_; }
    // Clears the colour ranges, as plain text replaces attributed text.
    void setText(std::string text);
    // Text with colours over character ranges; ranges past the end are cut to it.
    void setAttributedText(std::string text, std::vector<TextStyle::ColorRange> colorRanges);
    const std::vector<TextStyle::ColorRange>& colorRanges() const { return style_.colorRanges; }

    const UIFont& font() const { return style_.font; }
    void setFont(const UIFont& font) { style_.font = font; }
    const UIColor& textColor() const { return style_.color; }
    void setTextColor(const UIColor& color) { style_.color = color; }
    NSTextAlignment textAlignment() const { return style_.alignment; }
    void setTextAlignment(NSTextAlignment alignment) { style_.alignment = alignment; }
    int numberOfLines() const { return style_.numberOfLines; }
    void setNumberOfLines(int lines) { style_.numberOfLines = lines < 0 ? 0 : lines; }
    NSLineBreakMode lineBreakMode() const { return style_.lineBreakMode; }
    void setLineBreakMode(NSLineBreakMode mode) { style_.lineBreakMode = mode; }
    const TextStyle& textStyle() const { return style_; }

    CGSize sizeThatFits(const CGSize& size) const override;
    // Whether the whole text shows in the bounds (the layout check's question).
    bool textFits() const;

    void drawRect(CGContext& context, const CGRect& rect) override;
    std::string debugState() const override;
    std::string visibleText() const override { return text_; }

  private:
    void setUp();
    std::string text_;
    TextStyle style_;
};
