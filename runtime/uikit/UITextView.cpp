/*
 * Keeps a multi-line text, its scrollable content size and its editing in step. Whatever changes
 * the text, font or width leads to a new measurement, which sets the content height that drawing
 * later relies on. There is no separate editing flag: being first responder is the editing state,
 * and change() refuses input without it.
 */
#include "runtime/uikit/UITextView.h"

#include "runtime/uikit/CGContext.h"
#include "runtime/uikit/TextCharacters.h"
#include "runtime/uikit/UIKeyboard.h"

namespace {
constexpr double kInsetY = 8;
constexpr double kInsetX = 5;
}  // namespace

UITextView::UITextView() {
    setUp();
}

UITextView::UITextView(const CGRect& frame) : UIScrollView(frame) {
    setUp();
}

void UITextView::setUp() {
    style_.font = UIFont::systemFontOfSize(12);
    style_.lineBreakMode = NSLineBreakByWordWrapping;
    style_.numberOfLines = 0;
    setBackgroundColor(UIColor::whiteColor());
}

void UITextView::setText(std::string text) {
    text_ = std::move(text);
    updateContentSize();
}

void UITextView::setFont(const UIFont& font) {
    style_.font = font;
    updateContentSize();
}

void UITextView::setEditable(bool editable) {
    editable_ = editable;
    // editable_ is already false at this point, so a delegate reacting to the end of editing
    // cannot make the view first responder again.
    if (!editable_ && isFirstResponder()) resignFirstResponder();
}

void UITextView::setBounds(const CGRect& bounds) {
    // Read before the base class stores the new bounds. Scrolling moves only the origin, so
    // comparing widths avoids measuring the whole text on every scroll step.
    const double oldWidth = this->bounds().size.width;
    UIScrollView::setBounds(bounds);
    if (bounds.size.width != oldWidth) updateContentSize();
}

void UITextView::updateContentSize() {
    const double width = bounds().size.width;
    // A 320-point view wraps its text at 310; the floor of 1 keeps the wrap width positive in a
    // view narrower than its insets. Text 100 points high gives a content height of 116.
    CGSize text = TextLayout::measure(text_, style_, std::max(1.0, width - 2 * kInsetX));
    setContentSize(CGSize{width, text.height + 2 * kInsetY});
}

bool UITextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
    return UIScrollView::becomeFirstResponder();
}

void UITextView::didBecomeFirstResponder() {
    // Keeps the view alive should the delegate release it during the callback.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
    UIKeyboard::shared().inputDidBegin();
}

void UITextView::didResignFirstResponder() {
    auto keep = shared_from_this();
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
    UIKeyboard::shared().inputDidEnd();
}

void UITextView::touchesEnded(const UITouchSet& touches, const UIEvent& event) {
    UIScrollView::touchesEnded(touches, event);
    if (editable_) becomeFirstResponder();
}

bool UITextView::change(NSRange range, const std::string& replacement) {
    if (!isFirstResponder()) return false;
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->shouldChangeTextInRange(*this, range, replacement)) return false;
    text_ = TextCharacters::replace(text_, range, replacement);
    // Done before textViewDidChange, so the delegate already sees the new content size. The
    // delegate is fetched again below because the filter may have replaced or released it.
    updateContentSize();
    if (auto d = delegate()) d->textViewDidChange(*this);
    return true;
}

bool UITextView::insertText(const std::string& text) {
    if (text.empty()) return false;
    return change(NSMakeRange(TextCharacters::count(text_), 0), text);
}

bool UITextView::deleteBackward() {
    std::size_t n = TextCharacters::count(text_);
    if (n == 0) return false;
    return change(NSMakeRange(n - 1, 1), "");
}

// Taking both insets off the content height gives back the measured text height, for example 116 -
// 16 = 100.
void UITextView::drawRect(CGContext& context, const CGRect&) {
    // Laid out over the whole content; the bounds' origin scrolls it.
    CGRect r = CGRectMake(kInsetX, kInsetY, std::max(0.0, bounds().size.width - 2 * kInsetX),
                          std::max(0.0, contentSize().height - 2 * kInsetY));
    context.drawText(text_, style_, r, false);
}

std::string UITextView::debugState() const {
    std::string s = UIScrollView::debugState();
    if (!editable_) s += " read-only";
    return s + " text=\"" + text_ + "\"";
}
