#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/uikit/UIViewController.h"

struct KInfo;

// The first password-recovery screen: reached from the login screen with the account typed there and from the
// customer-service bulletin without one. A code request (type 12) sends a code to the bound phone and answers
// the secret that must go with it; confirming (type 11) leads to the reset screen. Main thread.
class QxForgetPasswordViewController : public UIViewController {
  public:
    static constexpr const char* kTitle = "提示";
    static constexpr const char* kNoAccountMessage = "请输入帐号!";
    static constexpr const char* kNoPhoneMessage = "请输入绑定的手机号码!";
    static constexpr const char* kNoCodeMessage = "请输入验证码!";
    static constexpr const char* kNoSecretMessage = "请先获取验证码!";

    const char* className() const override { return "QxForgetPasswordViewController"; }

    const std::string& userName() const { return userName_; }
    void setUserName(std::string userName) { userName_ = std::move(userName); }

    // The first failing check's message, or "" when the request may be sent.
    static std::string codeRequestCheck(const std::string& account, const std::string& phone);
    static std::string confirmCheck(const std::string& account, const std::string& phone, const std::string& code,
                                    const std::string& secret);
    // "name\tnumber\n\n" per contact, in order.
    static std::string serviceText(const std::vector<std::shared_ptr<KInfo>>& service);

  private:
    std::string userName_;
};
