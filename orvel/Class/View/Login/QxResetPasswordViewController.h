#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>

#include "orvel/Class/Model/Http/HttpDelegate.h"
#include "orvel/Class/View/Login/KResetPasswordView.h"
#include "orvel/Class/View/Login/KResetPasswordViewDelegate.h"
#include "runtime/uikit/UIViewController.h"

// The reset screen, between an accepted code and the new password (type 13, only the user id and the
// password); it leaves only to a new login screen, a second after a successful reset. Main thread.
class QxResetPasswordViewController : public UIViewController,
                                      public KResetPasswordViewDelegate,
                                      public HttpDelegate {
  public:
    static constexpr std::int32_t kResetType = 13;
    static constexpr const char* kTitle = "提示";
    static constexpr const char* kNoPasswordMessage = "请输入新密码!";
    static constexpr const char* kPasswordLengthMessage = "密码长度在6-20之间。";

    QxResetPasswordViewController() = default;
    // Cancels the screen's running request.
    ~QxResetPasswordViewController() override;
    const char* className() const override { return "QxResetPasswordViewController"; }

    void loadView() override;
    std::shared_ptr<KResetPasswordView> resetPasswordView();

    const std::string& userId() const { return userId_; }
    void setUserId(std::string userId) { userId_ = std::move(userId); }

    // Tag 0 resets; others do nothing.
    void buttonClicked(KResetPasswordView& resetPasswordView, UIButton& button) override;

    void didRequestWithData(HttpClientRequest& request, const Json::Value& data, std::int32_t type,
                            const std::string& identifier) override;
    void didFailedWithMessage(HttpClientRequest& request, const std::string& message, std::int32_t type,
                              const std::string& requestIdentifier) override;

    // The first failing check's message, or "" when the reset may be sent.
    static std::string resetCheck(const std::string& password);

  private:
    std::weak_ptr<HttpDelegate> httpDelegate();

    std::shared_ptr<KResetPasswordView> resetPasswordView_;
    std::string userId_;
    std::weak_ptr<HttpDelegate> httpSelf_;
};
