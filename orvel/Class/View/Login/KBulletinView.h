#pragma once

#include <memory>
#include <string>

#include "orvel/Class/View/Login/KBulletinViewDelegate.h"
#include "orvel/Class/View/Login/KLoginBaseView.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UITextView.h"

// The bulletin screen's view: one read-only text panel, showing the built-in user agreement until a text
// replaces it, and one button "确定" (tag 0) that reports to the delegate. Main thread.
class KBulletinView : public KLoginBaseView {
  public:
    enum Tag { ConfirmTag = 0 };
    static const char* const kAgreementText;

    // The view wired up: the button reports to it.
    static std::shared_ptr<KBulletinView> create();
    KBulletinView();
    const char* className() const override { return "KBulletinView"; }

    std::shared_ptr<KBulletinViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KBulletinViewDelegate> delegate) { delegate_ = std::move(delegate); }

    void buttonClicked(UIButton& button);
    void setText(const std::string& text);
    void setHidesBackButton(bool hides);

    const std::shared_ptr<UITextView>& textView() const { return textView_; }
    const std::shared_ptr<UIButton>& backButton() const { return backButton_; }

    void layoutSubviews() override;

  private:
    std::shared_ptr<UITextView> textView_;
    std::shared_ptr<UIButton> backButton_;
    std::weak_ptr<KBulletinViewDelegate> delegate_;
};
