#pragma once

#include <memory>
#include <string>

#include "orvel/Class/View/Login/KLoginBaseView.h"
#include "orvel/Class/View/Login/KResetPasswordViewDelegate.h"
#include "runtime/uikit/UIButton.h"

// The reset screen's view: one secure new-password field (deletions and single ASCII characters only) and
// "确定" (tag 0). Main thread.
class KResetPasswordView : public KLoginBaseView {
  public:
    enum Tag { ConfirmTag = 0 };

    // The view wired up: the field and the button report to it.
    static std::shared_ptr<KResetPasswordView> create();
    KResetPasswordView();
    const char* className() const override { return "KResetPasswordView"; }

    std::shared_ptr<KResetPasswordViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KResetPasswordViewDelegate> delegate) { delegate_ = std::move(delegate); }

    void confirmBtnAction(UIButton& button);
    std::string currentPasswordText() const { return passwordTextField_->text(); }
    const std::shared_ptr<UITextField>& passwordTextField() const { return passwordTextField_; }
    const std::shared_ptr<UIButton>& confirmButton() const { return confirmButton_; }

    bool shouldChangeCharactersInRange(UITextField& textField, NSRange range,
                                       const std::string& replacement) override;

  private:
    std::shared_ptr<UIImageView> passwordImageView_;
    std::shared_ptr<UITextField> passwordTextField_;
    std::shared_ptr<UIButton> confirmButton_;
    std::weak_ptr<KResetPasswordViewDelegate> delegate_;
};
