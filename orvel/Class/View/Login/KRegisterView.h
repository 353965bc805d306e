/*
 * Declares a registration panel that shows state and reports presses but decides nothing itself.
 * Views are obtained from create(), given a delegate, filled through the setters and read back
 * through the text getters when a press arrives.
 */
#pragma once

#include <memory>
#include <string>

#include "orvel/Class/View/Login/KLoginBaseView.h"
#include "orvel/Class/View/Login/KRegisterViewDelegate.h"
#include "runtime/uikit/UIButton.h"

// The registration screen's view: account and (readable) password boxes, the agreement check box and link,
// "返回登录" and "确定注册". Both fields take deletions and single ASCII characters only. Main thread.
class KRegisterView : public KLoginBaseView {
  public:
    // The numbers have meaning for this view only: 2 is the cancel button here but the
    // registration button in KLoginView.
    enum Tag { AgreementTag = 0, AgreementContentTag = 1, CancelTag = 2, ConfirmTag = 3 };

    // The view wired up: text fields and buttons report to it.
    static std::shared_ptr<KRegisterView> create();
    // Public because make_shared needs it. It creates the controls but connects none of them.
    KRegisterView();
    const char* className() const override { return "KRegisterView"; }

    // Null once the delegate has been destroyed, so check the result before use.
    std::shared_ptr<KRegisterViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KRegisterViewDelegate> delegate) { delegate_ = std::move(delegate); }

    void buttonClicked(UIButton& button);
    // Changes the check image only; there is no getter for the choice.
    void setAgreement(bool agreed);
    void fillTextfieldWithUserName(const std::string& userName, const std::string& password);
    std::string currentUserNameText() const { return userNameTextField_->text(); }
    std::string currentPasswordText() const { return passwordTextField_->text(); }

    const std::shared_ptr<UIImageView>& userNameImageView() const { return userNameImageView_; }
    const std::shared_ptr<UIImageView>& passwordImageView() const { return passwordImageView_; }
    const std::shared_ptr<UITextField>& userNameTextField() const { return userNameTextField_; }
    const std::shared_ptr<UITextField>& passwordTextField() const { return passwordTextField_; }
    const std::shared_ptr<UIButton>& agreementButton() const { return agreementButton_; }
    const std::shared_ptr<UIButton>& agreementContentButton() const { return agreementContentButton_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<UIButton>& confirmButton() const { return confirmButton_; }

    bool shouldChangeCharactersInRange(UITextField& textField, NSRange range,
                                       const std::string& replacement) override;

  private:
    // All controls are created in the constructor and not replaced later, so the accessors above
    // don't return null.
    std::shared_ptr<UIImageView> userNameImageView_, passwordImageView_;
    std::shared_ptr<UITextField> userNameTextField_, passwordTextField_;
    std::shared_ptr<UIButton> agreementButton_, agreementContentButton_, cancelButton_, confirmButton_;
    // Weak, so that a delegate which owns this view doesn't form an ownership cycle with it.
    std::weak_ptr<KRegisterViewDelegate> delegate_;
};
