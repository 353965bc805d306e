#pragma once

#include <memory>
#include <optional>
#include <string>

#include "runtime/uikit/TextLayout.h"
#include "runtime/uikit/UIControl.h"
#include "runtime/uikit/UIImage.h"
#include "runtime/uikit/UITextFieldDelegate.h"
#include "runtime/uikit/UITextInputTraits.h"

inline constexpr const char UITextFieldTextDidBeginEditingNotification[] =
    "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char UITextFieldTextDidChangeNotification[] = "UITextFieldTextDidChangeNotification";
inline constexpr const char UITextFieldTextDidEndEditingNotification[] =
    "UITextFieldTextDidEndEditingNotification";

enum UITextBorderStyle {
    UITextBorderStyleNone = 0,
    UITextBorderStyleLine = 1,
    UITextBorderStyleBezel = 2,
    UITextBorderStyleRoundedRect = 3,
};

enum UITextFieldViewMode {
    UITextFieldViewModeNever = 0,
    UITextFieldViewModeWhileEditing = 1,
    UITextFieldViewModeUnlessEditing = 2,
    UITextFieldViewModeAlways = 3,
};

// A one-line text input. A tap makes it first responder (the keyboard comes up); typing goes through the
// delegate's change filter one character at a time, while the program's setText goes straight in. Secure
// text is never shown: it draws and dumps as dots.
class UITextField : public UIControl {
  public:
    UITextField();
    explicit UITextField(const CGRect& frame);
    const char* className() const override { return "UITextField"; }

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
    // The placeholder's colour and font (what an attributed placeholder sets): light grey in the field's
    // font unless given.
    UIColor placeholderColor() const { return placeholderColor_.value_or(UIColor::colorWithWhite(0.7, 1)); }
    void setPlaceholderColor(const UIColor& color) { placeholderColor_ = color; }
    UIFont placeholderFont() const { return placeholderFont_.value_or(style_.font); }
    void setPlaceholderFont(const UIFont& font) { placeholderFont_ = font; }
    const UIFont& font() const { return style_.font; }
    void setFont(const UIFont& font) { style_.font = font; }
    const UIColor& textColor() const { return style_.color; }
    void setTextColor(const UIColor& color) { style_.color = color; }
    NSTextAlignment textAlignment() const { return style_.alignment; }
    void setTextAlignment(NSTextAlignment alignment) { style_.alignment = alignment; }
    UITextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(UITextBorderStyle style) { borderStyle_ = style; }
    const std::shared_ptr<UIImage>& background() const { return background_; }
    void setBackground(std::shared_ptr<UIImage> image) { background_ = std::move(image); }

    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) { secure_ = secure; }
    UITextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(UITextFieldViewMode mode) { clearButtonMode_ = mode; }
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool clears) { clearsOnBeginEditing_ = clears; }
    UIKeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(UIKeyboardType type) { keyboardType_ = type; }
    UIReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(UIReturnKeyType type) { returnKeyType_ = type; }
    UITextAutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
    void setAutocapitalizationType(UITextAutocapitalizationType type) { autocapitalization_ = type; }
    UITextAutocorrectionType autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(UITextAutocorrectionType type) { autocorrection_ = type; }
    // Shown instead of the keyboard, and above it, while the field edits: at the bottom of the interface,
    // full width at their own heights, counted in the keyboard's frame.
    std::shared_ptr<UIView> inputView() const override { return inputView_; }
    void setInputView(std::shared_ptr<UIView> view) { inputView_ = std::move(view); }
    std::shared_ptr<UIView> inputAccessoryView() const override { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<UIView> view) { inputAccessoryView_ = std::move(view); }

    std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isEditing() const { return editing_; }
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool wantsKeyboard() const override { return true; }

    // --- the user's input while editing (what the driver types); false when refused or not editing ---
    // At the end of the text, through the change filter.
    bool insertText(const std::string& text);
    bool deleteBackward();
    // The return key: the delegate's textFieldShouldReturn, then EditingDidEndOnExit.
    bool pressReturn();
    // The clear button, when it shows.
    bool pressClearButton();
    bool isClearButtonShown() const;

    CGRect textRectForBounds(const CGRect& bounds) const;
    CGRect clearButtonRectForBounds(const CGRect& bounds) const;
    bool placeholderFits() const;

    void drawRect(CGContext& context, const CGRect& rect) override;
    std::string debugState() const override;
    // Dots for secure text.
    std::string visibleText() const override;

  protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void didTapInside(const UITouch& touch) override;

  private:
    void setUp();
    bool change(NSRange range, const std::string& replacement);
    std::string displayText() const;

    std::string text_;
    std::string placeholder_;
    std::optional<UIColor> placeholderColor_;
    std::optional<UIFont> placeholderFont_;
    TextStyle style_;
    UITextBorderStyle borderStyle_ = UITextBorderStyleNone;
    std::shared_ptr<UIImage> background_;
    bool secure_ = false;
    UITextFieldViewMode clearButtonMode_ = UITextFieldViewModeNever;
    bool clearsOnBeginEditing_ = false;
    UIKeyboardType keyboardType_ = UIKeyboardTypeDefault;
    UIReturnKeyType returnKeyType_ = UIReturnKeyDefault;
    UITextAutocapitalizationType autocapitalization_ = UITextAutocapitalizationTypeSentences;
    UITextAutocorrectionType autocorrection_ = UITextAutocorrectionTypeDefault;
    std::shared_ptr<UIView> inputView_;
    std::shared_ptr<UIView> inputAccessoryView_;
    std::weak_ptr<UITextFieldDelegate> delegate_;
    bool editing_ = false;
    bool forcedEnd_ = false;
};
