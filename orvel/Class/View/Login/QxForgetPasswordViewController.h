#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvel/Class/Model/Http/HttpDelegate.h"
#include "orvel/Class/View/Login/KForgetPasswordView.h"
#include "orvel/Class/View/Login/KForgetPasswordViewDelegate.h"
#include "runtime/uikit/UIViewController.h"

struct KInfo;

// The first password-recovery screen: reached from the login screen with the account typed there and from the
// customer-service bulletin without one. A code request (type 12) sends a code to the bound phone and answers
// the secret that must go with it; one runs at a time, and none while the button counts down. Confirming
// (type 11) leads to the reset screen. Main thread.
class QxForgetPasswordViewController : public UIViewController,
                                       public KForgetPasswordViewDelegate,
                                       public HttpDelegate {
  public:
    static constexpr std::int32_t kConfirmType = 11, kCodeType = 12;
    static constexpr const char* kTitle = "提示";
    static constexpr const char* kNoAccountMessage = "请输入帐号!";
    static constexpr const char* kNoPhoneMessage = "请输入绑定的手机号码!";
    static constexpr const char* kNoCodeMessage = "请输入验证码!";
    static constexpr const char* kNoSecretMessage = "请先获取验证码!";

    QxForgetPasswordViewController() = default;
    // Cancels the screen's running requests.
    ~QxForgetPasswordViewController() override;
    const char* className() const override { return "QxForgetPasswordViewController"; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    std::shared_ptr<KForgetPasswordView> forgetPasswordView();

    const std::string& userName() const { return userName_; }
    void setUserName(std::string userName) { userName_ = std::move(userName); }
    const std::string& secret() const { return secret_; }
    void showServiceInfoView() {}

    // Tags: 0 get code, 1 back, 2 confirm, 3 customer service; others do nothing.
    void buttonClicked(KForgetPasswordView& forgetPasswordView, UIButton& button) override;

    void didRequestWithData(HttpClientRequest& request, const Json::Value& data, std::int32_t type,
                            const std::string& identifier) override;
    void didFailedWithMessage(HttpClientRequest& request, const std::string& message, std::int32_t type,
                              const std::string& requestIdentifier) override;

    // The first failing check's message, or "" when the request may be sent.
    static std::string codeRequestCheck(const std::string& account, const std::string& phone);
    static std::string confirmCheck(const std::string& account, const std::string& phone, const std::string& code,
                                    const std::string& secret);
    // "name\tnumber\n\n" per contact, in order.
    static std::string serviceText(const std::vector<std::shared_ptr<KInfo>>& service);

  private:
    void requestCode();
    void confirm();
    void showService();
    void moveToReset(const std::string& userId);
    std::weak_ptr<HttpDelegate> httpDelegate();

    std::shared_ptr<KForgetPasswordView> forgetPasswordView_;
    std::string userName_;
    std::string secret_;
    std::weak_ptr<HttpDelegate> httpSelf_;
};
