#pragma once

#include <memory>
#include <string>

#include "orvel/Class/Model/Http/HttpDelegate.h"
#include "runtime/uikit/UITextFieldDelegate.h"
#include "runtime/uikit/UIViewController.h"

class UIButton;
class UITextField;

// "修改密码", pushed by the account tab: the signed-in account and its password (masked, its length hidden)
// shown disabled, a new password sent as type 5; on success KUser and the remembered account take it and the
// screen pops 1.2 s later. Main thread.
class QxChangePasswordViewController : public UIViewController,
                                       public UITextFieldDelegate,
                                       public HttpDelegate {
  public:
    ~QxChangePasswordViewController() override;
    const char* className() const override { return "QxChangePasswordViewController"; }

    // Null until the view has loaded.
    const std::shared_ptr<UITextField>& userNameTextField() const { return userNameTextField_; }
    const std::shared_ptr<UITextField>& oldPasswordTextField() const { return oldPasswordTextField_; }
    const std::shared_ptr<UITextField>& newPasswordTextField() const { return newPasswordTextField_; }
    const std::shared_ptr<UIButton>& commitButton() const { return commitButton_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void commitButtonPressedDown(UIButton& sender);
    // Alerts and answers false when the new password is not 6 to 20 characters or is the stored one.
    bool validatePasswordWithOldPassword(const std::string& oldPassword, const std::string& newPassword,
                                         const std::string& confirmPassword);

    bool shouldChangeCharactersInRange(UITextField& textField, NSRange range,
                                       const std::string& replacement) override;
    bool textFieldShouldReturn(UITextField& textField) override;

    void didRequestWithData(HttpClientRequest& request, const Json::Value& data, std::int32_t type,
                            const std::string& identifier) override;
    void didFailedWithMessage(HttpClientRequest& request, const std::string& message, std::int32_t type,
                              const std::string& requestIdentifier) override;

  private:
    std::shared_ptr<UITextField> userNameTextField_;
    std::shared_ptr<UITextField> oldPasswordTextField_;
    std::shared_ptr<UITextField> newPasswordTextField_;
    std::shared_ptr<UIButton> commitButton_;
    std::weak_ptr<HttpDelegate> httpDelegate_;
    // The password of the request on its way; the answer applies this one, not what the field holds then.
    std::string sentPassword_;
};
