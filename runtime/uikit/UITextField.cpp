/*
 * Runs the editing life of a one-line field and draws it. Gaining or losing first responder flips
 * editing_, which gates user edits. Typing and deletion become a character range that change()
 * offers to the delegate before touching text_; the clear button asks its own delegate question
 * instead. Each stage of editing is reported in the same order: delegate where it has a callback,
 * control targets, then notification observers. Drawing and measuring share the rectangle methods,
 * so the text makes room for the clear button exactly while that button shows.
 */
#include "runtime/uikit/UITextField.h"

#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/uikit/CGContext.h"
#include "runtime/uikit/TextCharacters.h"
#include "runtime/uikit/UIKeyboard.h"
#include "runtime/uikit/UITouch.h"

namespace {
constexpr double kClearButtonSide = 19;
constexpr double kClearButtonMargin = 5;
const char kSecureDot[] = "\xE2\x97\x8F";  // ●
}  // namespace

UITextField::UITextField() {
    setUp();
}

UITextField::UITextField(const CGRect& frame) : UIControl(frame) {
    setUp();
}

// Both constructors come through here, so a new default belongs in this method rather than in one
// of them.
void UITextField::setUp() {
    style_.font = UIFont::systemFontOfSize(17);
    style_.numberOfLines = 1;
    style_.lineBreakMode = NSLineBreakByTruncatingTail;
    setContentVerticalAlignment(UIControlContentVerticalAlignmentCenter);
}

bool UITextField::becomeFirstResponder() {
    // A field that is already first responder reports success without asking the delegate a second
    // time.
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    return UIControl::becomeFirstResponder();
}

bool UITextField::resignFirstResponder() {
    // Not being first responder counts as success; only a delegate's refusal is checked before the
    // base class takes over.
    if (!isFirstResponder()) return true;
    if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
    return UIControl::resignFirstResponder();
}

void UITextField::didBecomeFirstResponder() {
    // Holds the field alive while delegate, targets and observers run, since one of them may drop
    // the last other reference. It also serves as the notification's object.
    auto keep = shared_from_this();
    // Set before the callbacks, so they see isEditing() as true and may already insert text.
    editing_ = true;
    // This clearing bypasses the change filter and sends no EditingChanged; the delegate finds the
    // text already empty when editing begins.
    if (clearsOnBeginEditing_) text_.clear();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidBeginEditingNotification,
                                                               std::static_pointer_cast<UITextField>(keep));
    UIKeyboard::shared().inputDidBegin();
}

void UITextField::didResignFirstResponder() {
    auto keep = shared_from_this();
    // Cleared before the callbacks, so user input attempted from inside them is refused by
    // change().
    editing_ = false;
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidEndEditingNotification,
                                                               std::static_pointer_cast<UITextField>(keep));
    UIKeyboard::shared().inputDidEnd();
}

void UITextField::didTapInside(const UITouch& touch) {
    // The negative inset enlarges the touch area by 6 points on each side: the 19-point button
    // answers within a 31-point square. A touch there clears the text without starting to edit.
    if (isClearButtonShown() && CGRectContainsPoint(CGRectInset(clearButtonRectForBounds(bounds()), -6, -6),
                                                    touch.locationInView(shared_from_this()))) {
        pressClearButton();
        return;
    }
    becomeFirstResponder();
}

// The shared path for typing and deletion. The range counts characters, not bytes, and the
// delegate sees the old text while it decides; a refusal leaves the text untouched and sends
// nothing.
bool UITextField::change(NSRange range, const std::string& replacement) {
    if (!editing_) return false;
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, replacement)) return false;
    text_ = TextCharacters::replace(text_, range, replacement);
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification,
                                                               std::static_pointer_cast<UITextField>(keep));
    return true;
}

bool UITextField::insertText(const std::string& text) {
    if (text.empty()) return false;
    // A zero-length range just past the last character makes the replacement a pure insertion:
    // with 5 characters the range is (5, 0).
    return change(NSMakeRange(TextCharacters::count(text_), 0), text);
}

bool UITextField::deleteBackward() {
    std::size_t n = TextCharacters::count(text_);
    // The count is unsigned, so without this return n - 1 would wrap to a huge location for an
    // empty text.
    if (n == 0) return false;
    return change(NSMakeRange(n - 1, 1), "");
}

bool UITextField::pressReturn() {
    if (!editing_) return false;
    auto keep = shared_from_this();
    // True means the field was editing and took the key, even if the delegate declined; a refusal
    // only holds back EditingDidEndOnExit. The field does not resign here.
    if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return true;
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
    return true;
}

bool UITextField::isClearButtonShown() const {
    // An empty text hides the button in every mode, which also gives the placeholder the full text
    // width.
    if (text_.empty()) return false;
    switch (clearButtonMode_) {
        case UITextFieldViewModeAlways:
            return true;
        case UITextFieldViewModeWhileEditing:
            return editing_;
        case UITextFieldViewModeUnlessEditing:
            return !editing_;
        default:
            return false;
    }
}

bool UITextField::pressClearButton() {
    if (!isClearButtonShown()) return false;
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return false;
    text_.clear();
    // Outside editing the text is cleared without a change event or notification, as setText does
    // it.
    if (editing_) {
        sendActionsForControlEvents(UIControlEventEditingChanged);
        NSNotificationCenter::defaultCenter().postNotificationName(
            UITextFieldTextDidChangeNotification, std::static_pointer_cast<UITextField>(keep));
    }
    return true;
}

CGRect UITextField::clearButtonRectForBounds(const CGRect& b) const {
    // Right-aligned and vertically centred: in a 200 by 31 field at the origin, x is 200 - 19 - 5
    // = 176 and y is (31 - 19) / 2 = 6.
    return CGRectMake(b.origin.x + b.size.width - kClearButtonSide - kClearButtonMargin,
                      b.origin.y + (b.size.height - kClearButtonSide) / 2, kClearButtonSide,
                      kClearButtonSide);
}

CGRect UITextField::textRectForBounds(const CGRect& b) const {
    double inset = borderStyle_ == UITextBorderStyleNone ? 0 : 7;
    CGRect r = CGRectInset(b, inset, 0);
    // The text stops at the button's left edge: for a bordered 200-point field that is 176 - 7 =
    // 169 points. The floor of zero keeps a very narrow field from getting a negative width.
    if (isClearButtonShown())
        r.size.width = std::max(0.0, CGRectGetMinX(clearButtonRectForBounds(b)) - r.origin.x);
    return r;
}

std::string UITextField::displayText() const {
    if (!secure_) return text_;
    std::string dots;
    // One dot for each counted character, so a multi-byte character does not produce several dots.
    for (std::size_t i = 0, n = TextCharacters::count(text_); i < n; ++i) dots += kSecureDot;
    return dots;
}

std::string UITextField::visibleText() const {
    return text_.empty() ? placeholder_ : displayText();
}

bool UITextField::placeholderFits() const {
    // A placeholder that is empty or hidden behind text cannot be cut off, so it counts as
    // fitting.
    if (placeholder_.empty() || !text_.empty()) return true;
    // Measured in a copy of the style with the placeholder's own font, matching what drawRect
    // uses.
    TextStyle style = style_;
    style.font = placeholderFont();
    return TextLayout::fits(placeholder_, style, textRectForBounds(bounds()).size);
}

void UITextField::drawRect(CGContext& context, const CGRect&) {
    CGRect b = bounds();
    // A background image takes the place of the drawn border, but borderStyle_ still decides the
    // text's side inset.
    if (background_) {
        context.drawImage(*background_, b);
    } else if (borderStyle_ == UITextBorderStyleRoundedRect) {
        context.fillRoundedRect(b, 5, UIColor::whiteColor());
        context.strokeRoundedRect(b, 5, 1, UIColor::colorWithWhite(0.8, 1));
    } else if (borderStyle_ == UITextBorderStyleLine || borderStyle_ == UITextBorderStyleBezel) {
        context.strokeRoundedRect(
            b, 0, 1, borderStyle_ == UITextBorderStyleLine ? UIColor::blackColor() : UIColor::grayColor());
    }
    CGRect r = textRectForBounds(b);
    if (text_.empty()) {
        TextStyle style = style_;
        style.color = placeholderColor();
        style.font = placeholderFont();
        context.drawText(placeholder_, style, r, true);
    } else {
        TextStyle style = style_;
        // While editing the end of a long text stays in view.
        if (editing_ && TextLayout::measure(displayText(), style, 0).width > r.size.width) {
            // Right alignment lets the overflow run off the left side, and clipping replaces the
            // usual tail truncation, which would hide the characters just typed.
            style.alignment = NSTextAlignmentRight;
            style.lineBreakMode = NSLineBreakByClipping;
        }
        context.drawText(displayText(), style, r, true);
    }
    // Painted last, in the strip that textRectForBounds left free. A radius of half the side turns
    // the square into a disc.
    if (isClearButtonShown()) {
        CGRect c = clearButtonRectForBounds(b);
        context.fillRoundedRect(c, c.size.width / 2, UIColor::colorWithWhite(0.7, 1));
        TextStyle x;
        x.font = UIFont::boldSystemFontOfSize(12);
        x.color = UIColor::whiteColor();
        x.alignment = NSTextAlignmentCenter;
        x.numberOfLines = 1;
        context.drawText("\xC3\x97", x, c, true);  // ×
    }
}

std::string UITextField::debugState() const {
    std::string s = UIControl::debugState();
    if (editing_) s += " editing";
    if (secure_) s += " secure";
    s += " text=\"" + displayText() + "\"";
    if (!placeholder_.empty()) s += " placeholder=\"" + placeholder_ + "\"";
    return s;
}
