#pragma once

#include <memory>
#include <string>

#include "orvel/Class/View/Common/QxTimerButton.h"
#include "orvel/Class/View/Login/KForgetPasswordViewDelegate.h"
#include "orvel/Class/View/Login/KLoginBaseView.h"
#include "runtime/uikit/UIButton.h"

// The recovery screen's view: account, bound phone and code boxes, the code button with its 60 s countdown,
// "返回", "确定" and the customer-service button in the panel's lower right corner. No field takes a "|".
// Main thread.
class KForgetPasswordView : public KLoginBaseView {
  public:
    enum Tag { CodeTag = 0, CancelTag = 1, ConfirmTag = 2, ServiceTag = 3 };
    static constexpr int kCodeCount = 60;

    // The view wired up: text fields and buttons report to it.
    static std::shared_ptr<KForgetPasswordView> create();
    KForgetPasswordView();
    const char* className() const override { return "KForgetPasswordView"; }

    std::shared_ptr<KForgetPasswordViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KForgetPasswordViewDelegate> delegate) { delegate_ = std::move(delegate); }

    void buttonClicked(UIButton& button);
    // Kept and shown in the account field.
    void setUserName(const std::string& userName);
    const std::string& userName() const { return userName_; }
    std::string currentUserNameText() const { return nameTextField_->text(); }
    std::string currentPhoneNumnerText() const { return phoneTextField_->text(); }
    std::string currentVerificationCodeText() const { return codeTextField_->text(); }
    const std::shared_ptr<QxTimerButton>& codeButton() const { return codeButton_; }

    const std::shared_ptr<UIImageView>& userNameImageView() const { return userNameImageView_; }
    const std::shared_ptr<UIImageView>& phoneNumberImageView() const { return phoneNumberImageView_; }
    const std::shared_ptr<UIImageView>& codeImageView() const { return codeImageView_; }
    const std::shared_ptr<UITextField>& nameTextField() const { return nameTextField_; }
    const std::shared_ptr<UITextField>& phoneTextField() const { return phoneTextField_; }
    const std::shared_ptr<UITextField>& codeTextField() const { return codeTextField_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<UIButton>& confirmButton() const { return confirmButton_; }

    void layoutSubviews() override;
    bool shouldChangeCharactersInRange(UITextField& textField, NSRange range,
                                       const std::string& replacement) override;

  private:
    std::shared_ptr<UIImageView> userNameImageView_, phoneNumberImageView_, codeImageView_;
    std::shared_ptr<UITextField> nameTextField_, phoneTextField_, codeTextField_;
    std::shared_ptr<QxTimerButton> codeButton_;
    std::shared_ptr<UIButton> cancelButton_, confirmButton_, serviceButton_;
    CGRect serviceFrame_;
    std::string userName_;
    std::weak_ptr<KForgetPasswordViewDelegate> delegate_;
};
