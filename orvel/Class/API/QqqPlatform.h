#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "orvel/Class/API/QqqPlatformCallbackResult.h"
#include "orvel/Class/API/QqqPlatformDelegate.h"
#include "orvel/Class/API/QqqPlatformInitInfo.h"
#include "orvel/Class/API/QqqPlatformRechargeInfo.h"
#include "orvel/Class/API/QqqPlatformWalletResult.h"
#include "orvel/Class/Model/Http/HttpDelegate.h"
#include "runtime/providers/WeChatResponseDelegate.h"
#include "runtime/uikit/UIAlertViewDelegate.h"
#include "runtime/uikit/UIApplication.h"

class DispatchQueue;
class NSNotification;
class NSURL;
class QxAssistiveTouchParentView;

// The one public entry of the platform front end: initialisation, login, recharge, the floating button,
// payment return URLs and the click-event flush. Every result reaches the channel layer through the
// delegate. Main thread, except the click-event reports, which run one after another on the facade's own
// background queue.
class QqqPlatform : public HttpDelegate,
                    public UIAlertViewDelegate,
                    public WeChatResponseDelegate,
                    public std::enable_shared_from_this<QqqPlatform> {
  public:
    static constexpr const char* kActivatedKey = "activated";
    static constexpr const char* kEventReportLogKey = "eventReportLog";
    static constexpr const char* kChannelFile = "XvChannel";
    static constexpr const char* kViewWillClosedNotification = "QqqPlatformSDKViewWillClosed";

    // Created on first use, never destroyed; observes the application's did-enter-background notification.
    static std::shared_ptr<QqqPlatform> sharedInstance();

    std::shared_ptr<QqqPlatformDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QqqPlatformDelegate> delegate) { delegate_ = std::move(delegate); }

    // Configures the shared state, registers the messaging-app id, creates the floating-button host on the
    // first call, sends the initialisation request and, until one has been answered 2xx, the activation
    // report.
    void initSDKWithInitInfo(const QqqPlatformInitInfo& info);
    // The login window report, then the login screen over the key window's root view controller.
    void login();
    // Forgets the logged-in user; the remembered accounts stay.
    void logout();
    // Opens the recharge stack: the payment way screen for a fixed amount, else the amount screen. Without a
    // custom user id a platform login is needed ("请先登录" otherwise).
    void payWithRechargeInfo(const QqqPlatformRechargeInfo& info);
    // Shows the host only while showFloatIcon holds.
    void showAssistiveTouch();
    void hideAssistiveTouch();
    // "fromId" of the main bundle's "XvChannel.plist"; none when the file or the key is missing.
    std::optional<std::string> fromIdFromFile();
    void showBulletinViewWithContent(const std::string& content, std::int32_t type);

    // Takes the in-memory click events out as one batch and sends it in the background, under a background
    // task of the application; nothing is sent when no task can be started.
    void enterBackground(const NSNotification& notification);
    // Both click-event reports, synchronously; the batch is stored under "eventReportLog" unless both
    // succeed, which removes what was stored. An empty batch sends nothing. Any thread.
    void sendEventReportWithArray(const Json::Value& batch);

    // Payment return URLs: hosts "safepay" (wallet), "payresult" (Tenpay) and "pay" (WeChat), compared
    // exactly; anything else, a null URL included, is ignored. Nothing of a URL is logged.
    void handlePaymentCallbackURL(const std::shared_ptr<const NSURL>& url);
    void handleAliPayCallBackResult(const QqqPlatformWalletResult& result);
    void tenpayDidFinish(std::int32_t code, const Json::Value& details);
    void onResp(const WeChatResponse& response) override;

    // Every alert of the facade has it as delegate: dismissing one closes the presented recharge screens.
    void didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) override;

    void paymentDidSucceedNotifyWithType(std::int32_t rechargeType);
    void paymentDidFailNotifyWithType(std::int32_t rechargeType);
    void initializationDidSucceedNotify();
    void initializationDidFailNotifyWithErrorCode(std::int32_t code, const std::string& message);

    // The initialisation request (type 1) only.
    void didRequestWithData(HttpClientRequest& request, const Json::Value& data, std::int32_t type,
                            const std::string& identifier) override;
    void didFailedWithMessage(HttpClientRequest& request, const std::string& message, std::int32_t type,
                              const std::string& requestIdentifier) override;

    const std::shared_ptr<QxAssistiveTouchParentView>& kTouchParent() const { return touchParent_; }
    UIBackgroundTaskIdentifier backgroundTask() const { return backgroundTask_; }
    bool showFloatIcon() const { return showFloatIcon_; }
    // Tests: waits (real time, within the bound) until the background queue has sent what it was given.
    bool waitForReports(double boundSeconds);
    // Tests: back to a fresh facade (no delegate, no host, the show flag set, no running task), still
    // observing the did-enter-background notification.
    static void resetForTesting();

    struct Key {
      private:
        Key() = default;
        friend class QqqPlatform;
    };
    explicit QqqPlatform(Key);

  private:
    void applyInitAnswer(const Json::Value& data);
    void showAlert(const std::string& message);
    void sendPaymentResult(std::int32_t result, std::int32_t rechargeType);
    void attachToRoot(const std::shared_ptr<UIViewController>& controller);
    void endBackgroundTask(UIBackgroundTaskIdentifier task);

    std::weak_ptr<QqqPlatformDelegate> delegate_;
    std::shared_ptr<QxAssistiveTouchParentView> touchParent_;
    UIBackgroundTaskIdentifier backgroundTask_ = UIBackgroundTaskInvalid;
    std::set<UIBackgroundTaskIdentifier> runningTasks_;
    bool showFloatIcon_ = true;
    // One serial queue for every click-event flush, so no two send at once.
    std::shared_ptr<DispatchQueue> reportQueue_;
};
