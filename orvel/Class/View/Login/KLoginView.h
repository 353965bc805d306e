#pragma once

#include <memory>
#include <string>

#include "orvel/Class/View/Login/KLoginBaseView.h"
#include "orvel/Class/View/Login/KLoginViewDelegate.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UITableView.h"

// The login screen's view: account and password boxes, the remember check box, the forget-password and the
// two lower buttons, and the drop-down of remembered accounts under the account box (it covers the password
// box while open). Every button reports to the delegate. Main thread.
class KLoginView : public KLoginBaseView {
  public:
    enum Tag { RememberTag = 0, ForgetPasswordTag = 1, RegisterTag = 2, LoginTag = 3, PullDownTag = 4 };
    static constexpr double kUserListOpenDuration = 0.3;
    static constexpr double kPullDownTurn = -3.14;

    // The view wired up: text fields and buttons report to it.
    static std::shared_ptr<KLoginView> initWithFrame(const CGRect& frame);
    explicit KLoginView(const CGRect& frame);
    const char* className() const override { return "KLoginView"; }

    std::shared_ptr<KLoginViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KLoginViewDelegate> delegate) { delegate_ = std::move(delegate); }

    void buttonClicked(UIButton& button);
    // Animated; the arrow turns while the list is open.
    void setOpensUserList(bool opens, double height);
    void setChecksRememberButton(bool checked);
    void fillTextfieldWithUserName(const std::string& userName, const std::string& password);
    std::string currentUserNameText() const { return userNameTextField_->text(); }
    std::string currentPasswordText() const { return passwordTextField_->text(); }
    const std::shared_ptr<UITableView>& userListTableView() const { return userListTableView_; }
    // NO: registration grey, login orange (as made); YES swaps them.
    void setLoginHilighted(bool hilighted);

    const std::shared_ptr<UIImageView>& userNameImageView() const { return userNameImageView_; }
    const std::shared_ptr<UIImageView>& passwordImageView() const { return passwordImageView_; }
    const std::shared_ptr<UITextField>& userNameTextField() const { return userNameTextField_; }
    const std::shared_ptr<UITextField>& passwordTextField() const { return passwordTextField_; }
    const std::shared_ptr<UIButton>& rememberPasswordButton() const { return rememberPasswordButton_; }
    const std::shared_ptr<UIButton>& openUserListButton() const { return openUserListButton_; }
    const std::shared_ptr<UIButton>& registerButton() const { return registerButton_; }
    const std::shared_ptr<UIButton>& loginButton() const { return loginButton_; }

    void layoutSubviews() override;
    // The password field takes no "|": the server splits the login value at it.
    bool shouldChangeCharactersInRange(UITextField& textField, NSRange range,
                                       const std::string& replacement) override;

  private:
    void wire();
    CGRect userListFrame(double height) const;

    std::shared_ptr<UIImageView> userNameImageView_, passwordImageView_;
    std::shared_ptr<UITextField> userNameTextField_, passwordTextField_;
    std::shared_ptr<UIButton> rememberPasswordButton_, forgetPasswordButton_, openUserListButton_,
        registerButton_, loginButton_;
    std::shared_ptr<UITableView> userListTableView_;
    double userListHeight_ = 0;
    std::weak_ptr<KLoginViewDelegate> delegate_;
};
