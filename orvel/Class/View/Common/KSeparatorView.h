#pragma once

#include <memory>
#include <string>

#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UIView.h"

// A grey horizontal line across the left half of the view with a rounded label lying on it.
class KSeparatorView : public UIView {
  public:
    explicit KSeparatorView(const CGRect& frame = CGRectZero);
    const char* className() const override { return "KSeparatorView"; }

    static std::shared_ptr<KSeparatorView> initWithFrame(const CGRect& frame);
    // A zero frame (the owner sets it), then the text.
    static std::shared_ptr<KSeparatorView> initWithText(const std::string& text);

    const std::string& text() const { return text_; }
    void setText(const std::string& text);

    const std::shared_ptr<UIView>& lineView() const { return lineView_; }
    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }

    void layoutSubviews() override;

  private:
    std::shared_ptr<UIView> lineView_;
    std::shared_ptr<UILabel> textLabel_;
    std::string text_;
};
