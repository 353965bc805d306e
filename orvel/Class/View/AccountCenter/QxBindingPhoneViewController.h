#pragma once

#include <memory>
#include <string>

#include "orvel/Class/Model/Http/HttpDelegate.h"
#include "runtime/uikit/UITextFieldDelegate.h"
#include "runtime/uikit/UIViewController.h"

class QxTimerButton;
class UIButton;
class UITextField;

// The phone binding screen that the account tab pushes, in bind mode (phoneBinding: "绑定手机", the number
// typed) or unbind mode ("解绑手机", KUser's number shown masked). A code is asked for (type 12, its answer's
// "secret" kept) and sent back with the commit (type 7 or 8); on success KUser's phone follows and the screen
// pops 1.2 s later. Main thread.
class QxBindingPhoneViewController : public UIViewController,
                                     public UITextFieldDelegate,
                                     public HttpDelegate {
  public:
    ~QxBindingPhoneViewController() override;
    const char* className() const override { return "QxBindingPhoneViewController"; }

    bool phoneBinding() const { return phoneBinding_; }
    bool isPhoneBinding() const { return phoneBinding_; }
    void setPhoneBinding(bool binding) { phoneBinding_ = binding; }
    const std::string& secret() const { return secret_; }

    // Null until the view has loaded.
    const std::shared_ptr<UITextField>& userNameTextField() const { return userNameTextField_; }
    const std::shared_ptr<UITextField>& phoneNumberTextField() const { return phoneNumberTextField_; }
    const std::shared_ptr<UITextField>& verificationCodeTextField() const { return verificationCodeTextField_; }
    const std::shared_ptr<QxTimerButton>& verificationCodeButton() const { return verificationCodeButton_; }
    const std::shared_ptr<UIButton>& commitButton() const { return commitButton_; }

    // "138****5678" for a stored number; a short one shows up to its first three characters and "****".
    static std::string maskedPhone(const std::string& phone);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void verificationCodeButtonPressedDown(UIButton& sender);
    void commitButtonPressedDown(UIButton& sender);
    // Bind mode: the whole text matches ^1[0-9]{10}$; unbind mode passes anything.
    bool validatePhoneNumber(const std::string& phone) const;
    static bool validateVerificationCode(const std::string& code) { return !code.empty(); }

    bool shouldChangeCharactersInRange(UITextField& textField, NSRange range,
                                       const std::string& replacement) override;

    void didRequestWithData(HttpClientRequest& request, const Json::Value& data, std::int32_t type,
                            const std::string& identifier) override;
    void didFailedWithMessage(HttpClientRequest& request, const std::string& message, std::int32_t type,
                              const std::string& requestIdentifier) override;

  private:
    // The number the requests carry: the typed one when binding, the stored one when unbinding.
    std::string phoneNumber() const;
    bool checkPhone();

    bool phoneBinding_ = false;
    std::string secret_;
    // The number of the commit on its way: what KUser's phone becomes on success.
    std::string sentPhone_;
    std::shared_ptr<UITextField> userNameTextField_;
    std::shared_ptr<UITextField> phoneNumberTextField_;
    std::shared_ptr<UITextField> verificationCodeTextField_;
    std::shared_ptr<QxTimerButton> verificationCodeButton_;
    std::shared_ptr<UIButton> commitButton_;
    std::weak_ptr<HttpDelegate> httpDelegate_;
};
