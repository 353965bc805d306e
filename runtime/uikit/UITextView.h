#pragma once

#include <memory>
#include <string>

#include "runtime/uikit/TextLayout.h"
#include "runtime/uikit/UIScrollView.h"
#include "runtime/uikit/UITextViewDelegate.h"

// A scrolling text of many lines; editable unless told otherwise. Its content size follows the text set
// within its width (with the device's insets: 8 points above and below, 5 at the sides).
class UITextView : public UIScrollView {
  public:
    UITextView();
    explicit UITextView(const CGRect& frame);
    const char* className() const override { return "UITextView"; }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const UIFont& font() const { return style_.font; }
    void setFont(const UIFont& font);
    const UIColor& textColor() const { return style_.color; }
    void setTextColor(const UIColor& color) { style_.color = color; }
    NSTextAlignment textAlignment() const { return style_.alignment; }
    void setTextAlignment(NSTextAlignment alignment) { style_.alignment = alignment; }
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    std::shared_ptr<UITextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITextViewDelegate> delegate) { delegate_ = std::move(delegate); }

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool wantsKeyboard() const override { return editable_; }
    bool isEditing() const { return isFirstResponder(); }
    // Typing at the end, through the delegate's filter; false when refused or not editing.
    bool insertText(const std::string& text);
    bool deleteBackward();

    void setBounds(const CGRect& bounds) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;
    void drawRect(CGContext& context, const CGRect& rect) override;
    std::string debugState() const override;
    std::string visibleText() const override { return text_; }

  protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

  private:
    void setUp();
    void updateContentSize();
    bool change(NSRange range, const std::string& replacement);
    std::string text_;
    TextStyle style_;
    bool editable_ = true;
    bool moved_ = false;
    std::weak_ptr<UITextViewDelegate> delegate_;
};
