#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/foundation/NSNotificationCenter.h"

class NSURL;
class QxIntegratedSDKInitInfo;
class QxIntegratedSDKPaymentInfo;

// Result notifications of the integration layer, posted on the default centre with no sender. Those that carry
// a result hold one QxIntegratedSDKCallBackResult in the user info's objects under the result key.
inline constexpr const char* kXvIntegratedSDKInitResultNotification = "XvIntegratedSDKInitResultNotification";
inline constexpr const char* kXvIntegratedSDKLoginResultNotification = "XvIntegratedSDKLoginResultNotification";
inline constexpr const char* kXvIntegratedSDKPaymentResultNotification =
    "XvIntegratedSDKPaymentResultNotification";
inline constexpr const char* kXvIntegratedSDKLogoutResultNotification = "XvIntegratedSDKLogoutResultNotification";
inline constexpr const char* kXvIntegratedSDKCloseViewResultNotification =
    "XvIntegratedSDKCloseViewResultNotification";
inline constexpr const char* kXvIntegratedSDKCallBackResultKey = "XvIntegratedSDKCallBackResult";

// The channel glue's one entry into the integration layer: keeps the shared state in the configuration and
// forwards to the adapter the factory names. Main thread only.
class QxIntegratedSDK : public std::enable_shared_from_this<QxIntegratedSDK> {
  public:
    // Created on first use, never destroyed.
    static const std::shared_ptr<QxIntegratedSDK>& sharedSDK();

    // Keeps the record, initialises the adapter; the first init result then runs the first-activation step.
    void initSDKWithInitInfo(const std::shared_ptr<QxIntegratedSDKInitInfo>& info);
    // Creates the order (synchronously, within its time-out) and only then hands the recharge to the adapter;
    // a failed order shows its error under "提示" and nothing else happens.
    void payWithPaymentInfo(const std::shared_ptr<QxIntegratedSDKPaymentInfo>& info);

    // Sign-in; the first login result then runs the "user_login" step.
    void login();
    void autoLogin();

    // Forwarded unchanged to the adapter.
    void logout();
    void showAccountCenter();
    void showAssistiveTouch();
    void hideAssistiveTouch();
    void chooseGameServer(const std::string& server);
    void loginAndCheckUpdates(bool checkUpdates);
    void canShowFloatIcon(bool show);
    void closeRecharge(bool close, const std::string& promptMessage);
    void appBecomeActive();
    void appEnterBackground();
    void handlePaymentResultCallBack(const std::shared_ptr<const NSURL>& url,
                                     const std::optional<std::string>& sourceApplication);
    bool handleReturnPaymentResultCallBack(const std::shared_ptr<const NSURL>& url,
                                           const std::optional<std::string>& sourceApplication);
    void resultOfCustomUserVerification(bool verified, const std::optional<std::string>& userId,
                                        const std::optional<std::string>& errorMessage);

    std::optional<std::string> currentUserId() const;
    std::optional<std::string> currentNickname() const;
    std::string getChannelNum() const;
    bool sdkCanShowAccountCenter() const;

    // Adds one to the login time counter; nothing schedules it.
    void countLoginTimer(const std::shared_ptr<void>& timer);
    std::int64_t loginTimeCount() const { return loginTimeCount_; }

    // The game announcement, asked for after a sign-in; errors and empty answers are only logged.
    void requestGameAnnouncement();
    // Half a second later the panel goes over the key window and the floating button hides.
    void showGameAnnouncementWithTitle(const std::string& title, const std::string& content);

    // Handlers of the init and login result notifications.
    void initCallBack(const NSNotification& notification);
    void loginCallBack(const NSNotification& notification);

    // Tests: back to a fresh facade (no observation, counter 0).
    void resetForTesting();

    struct Key {
      private:
        Key() = default;
        friend class QxIntegratedSDK;
    };
    explicit QxIntegratedSDK(Key) {}

  private:
    void observeLoginResult();

    // One observation each, however many inits or logins come before the first result.
    NSNotificationCenter::Observation initObservation_;
    NSNotificationCenter::Observation loginObservation_;
    std::int64_t loginTimeCount_ = 0;
};
