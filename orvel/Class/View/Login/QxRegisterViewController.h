#pragma once

#include <string>

#include "runtime/uikit/UIViewController.h"

// The one-tap registration screen, reached from the login screen and from the agreement bulletin: a generated
// account and password at every appearance, the agreement check box, the registration request (type 10) and,
// one second after a successful answer, the login callback step. Main thread.
class QxRegisterViewController : public UIViewController {
  public:
    static constexpr int kAccountMin = 10000000, kAccountMax = 99999999;
    static constexpr int kPasswordMin = 100000, kPasswordMax = 999999;
    static constexpr const char* kTitle = "提示";
    static constexpr const char* kAgreementMessage = "请同意Xv玩用户服务协议!";
    static constexpr const char* kNoAccountMessage = "请输入帐号!";
    static constexpr const char* kAccountMessage =
        "账号必须以字母开头，长度在6-20之间，只能包含字符、数字和下划线！";
    static constexpr const char* kNoPasswordMessage = "请输入密码!";
    static constexpr const char* kPasswordLengthMessage = "密码长度应在6-20之间！";

    const char* className() const override { return "QxRegisterViewController"; }

    // "k", 8 digits and one digit or lower-case letter, from the secure source.
    static std::string generatedAccount();
    // 6 digits; readable on the screen, since the player must note it.
    static std::string generatedPassword();
    // A letter, then 5 to 19 letters, digits or underscores.
    static bool isValidAccount(const std::string& account);
    // The first failing check's message, or "" when the registration may be sent.
    static std::string registrationCheck(bool isAgree, const std::string& account, const std::string& password);
};
