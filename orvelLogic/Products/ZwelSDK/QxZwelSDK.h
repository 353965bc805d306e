#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "orvel/Class/API/QqqPlatformDelegate.h"
#include "orvelLogic/Products/QxAbstractSDK.h"

// The working adapter: drives the platform front end and turns its delegate callbacks into the integration
// layer's result notifications. Main thread only.
class QxZwelSDK : public QxAbstractSDK,
                  public QqqPlatformDelegate,
                  public std::enable_shared_from_this<QxZwelSDK> {
  public:
    // Created on first use, never destroyed; it becomes the front end's delegate at once.
    static const std::shared_ptr<QxZwelSDK>& sharedSDK();

    // The front end's record from the configuration's init record, then its initialisation.
    void initSDK() override;
    void login() override;
    // Clears the current user and posts the logout notification; the front end is not told.
    void logout() override;
    // The recharge from the configuration's payment record, the order id as its pass-through info.
    void pay() override;
    void showAccountCenter() override {}
    void showAssistiveTouch() override;
    void hideAssistiveTouch() override;
    // The URL goes to the front end, which reads it strictly; the source application is dropped.
    void handlePaymentResultCallBack(const std::shared_ptr<const NSURL>& url,
                                     const std::optional<std::string>& sourceApplication) override;

    // The front end's results.
    void onInitResult(const QqqPlatformCallbackResult& result);
    void onLoginResult(const QqqPlatformCallbackResult& result);
    void onPaymentResult(const QqqPlatformCallbackResult& result);
    void onViewClosed();

    // The front end's location of the floating button for a location code 1 to 8; 3 for any other.
    static std::int32_t assistiveTouchLocationFor(std::int32_t code);
    // What the platform's server notifies after a payment.
    static std::string notifyURL();

    struct Key {
      private:
        Key() = default;
        friend class QxZwelSDK;
    };
    explicit QxZwelSDK(Key);
};
