#pragma once

#include <string>

#include "runtime/uikit/UIViewController.h"

// The reset screen, between an accepted code and the new password (type 13); it leaves only to a new login
// screen after a successful reset. Main thread.
class QxResetPasswordViewController : public UIViewController {
  public:
    static constexpr const char* kTitle = "提示";
    static constexpr const char* kNoPasswordMessage = "请输入新密码!";
    static constexpr const char* kPasswordLengthMessage = "密码长度在6-20之间。";

    const char* className() const override { return "QxResetPasswordViewController"; }

    const std::string& userId() const { return userId_; }
    void setUserId(std::string userId) { userId_ = std::move(userId); }

    // The first failing check's message, or "" when the reset may be sent.
    static std::string resetCheck(const std::string& password);

  private:
    std::string userId_;
};
