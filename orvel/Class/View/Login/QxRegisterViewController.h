#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>

#include "orvel/Class/Model/Http/HttpDelegate.h"
#include "orvel/Class/View/Login/KRegisterView.h"
#include "orvel/Class/View/Login/KRegisterViewDelegate.h"
#include "runtime/uikit/UIViewController.h"

// The one-tap registration screen, reached from the login screen and from the agreement bulletin: a generated
// account and password at every appearance, the agreement check box, the registration request (type 10) and,
// one second after a successful answer, the login callback step that ends the sign-in flow. One registration
// runs at a time. Main thread.
class QxRegisterViewController : public UIViewController, public KRegisterViewDelegate, public HttpDelegate {
  public:
    static constexpr int kAccountMin = 10000000, kAccountMax = 99999999;
    static constexpr int kPasswordMin = 100000, kPasswordMax = 999999;
    static constexpr std::int32_t kRegisterType = 10;
    static constexpr const char* kTitle = "提示";
    static constexpr const char* kAgreementMessage = "请同意Xv玩用户服务协议!";
    static constexpr const char* kNoAccountMessage = "请输入帐号!";
    static constexpr const char* kAccountMessage =
        "账号必须以字母开头，长度在6-20之间，只能包含字符、数字和下划线！";
    static constexpr const char* kNoPasswordMessage = "请输入密码!";
    static constexpr const char* kPasswordLengthMessage = "密码长度应在6-20之间！";

    QxRegisterViewController() = default;
    // Cancels the screen's running request.
    ~QxRegisterViewController() override;
    const char* className() const override { return "QxRegisterViewController"; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    std::shared_ptr<KRegisterView> registerView();
    bool isAgree() const { return isAgree_; }

    // Tags: 0 agreement check box, 1 agreement, 2 back to login, 3 register; others do nothing.
    void buttonClicked(KRegisterView& registerView, UIButton& button) override;

    // Registration answers (type 10); other types are not this screen's.
    void didRequestWithData(HttpClientRequest& request, const Json::Value& data, std::int32_t type,
                            const std::string& identifier) override;
    void didFailedWithMessage(HttpClientRequest& request, const std::string& message, std::int32_t type,
                              const std::string& requestIdentifier) override;

    // "k", 8 digits and one digit or lower-case letter, from the secure source.
    static std::string generatedAccount();
    // 6 digits; readable on the screen, since the player must note it.
    static std::string generatedPassword();
    // A letter, then 5 to 19 letters, digits or underscores.
    static bool isValidAccount(const std::string& account);
    // The first failing check's message, or "" when the registration may be sent.
    static std::string registrationCheck(bool isAgree, const std::string& account, const std::string& password);

  private:
    void registerAccount();
    void registrationFailed(const std::string& message);
    static void sendRegistrationReport();
    std::weak_ptr<HttpDelegate> httpDelegate();

    std::shared_ptr<KRegisterView> registerView_;
    bool isAgree_ = true;
    // From the request until a failure, or for good after a success: the screen goes a second later.
    bool registering_ = false;
    std::string sentPassword_;
    std::weak_ptr<HttpDelegate> httpSelf_;
};
