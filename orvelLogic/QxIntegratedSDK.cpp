/*
 * Takes the game's requests, records their data in the shared configuration and passes them to the
 * adapter the factory supplies. Results come back as notifications, not return values: init and
 * login each register an observation before forwarding, and the first matching result drops it and
 * runs the follow-up work. Payment is the exception in order, since an order id must be obtained
 * before the adapter is called at all. A successful sign-in or custom verification leads to the
 * announcement request, whose answer is parsed, checked and shown in a panel.
 */
#include "orvelLogic/QxIntegratedSDK.h"

#include "orvelLogic/Factories/QxPlatformSDKFactory.h"
#include "orvelLogic/Model/QxIntegratedSDKCallBackResult.h"
#include "orvelLogic/Model/QxIntegratedSDKConfiguration.h"
#include "orvelLogic/Model/QxIntegratedSDKPaymentInfo.h"
#include "orvelLogic/Products/QxAbstractSDK.h"
#include "orvelLogic/Util/QxUtil.h"
#include "orvelLogic/Util/network/QxURLRequestManager.h"
#include "orvelLogic/View/QxIntegratedSDKAnnouncementViewController.h"
#include "runtime/foundation/DispatchQueue.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/foundation/NSError.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIWindow.h"

namespace {

constexpr const char* kFirstActiveKey = "firstActive";

QxIntegratedSDKConfiguration& configuration() {
    return QxIntegratedSDKConfiguration::sharedConfiguration();
}

// The adapter compiled into the build; every forward goes through here.
template <class Call>
auto forward(Call call) {
    // Fetched anew for each call and held in a local shared pointer, so the adapter stays alive
    // until the call returns.
    auto sdk = QxPlatformSDKFactory::sdkInstance();
    using R = decltype(call(*sdk));
    // Without an adapter the call yields the default of its return type: nothing for void, false
    // for bool.
    if (!sdk) return R();
    return call(*sdk);
}

}  // namespace

const std::shared_ptr<QxIntegratedSDK>& QxIntegratedSDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<QxIntegratedSDK>(std::make_shared<QxIntegratedSDK>(Key()));
    return *instance;
}

void QxIntegratedSDK::initSDKWithInitInfo(const std::shared_ptr<QxIntegratedSDKInitInfo>& info) {
    // One observation until the first result, however many inits come before it.
    if (initObservation_.token() == 0) {
        // The closure holds the facade weakly because the facade owns the observation; a strong
        // pointer would make the two keep each other alive.
        std::weak_ptr<QxIntegratedSDK> weak = weak_from_this();
        initObservation_ = NSNotificationCenter::defaultCenter().observe(
            kXvIntegratedSDKInitResultNotification, {}, [weak](const NSNotification& n) {
                if (auto self = weak.lock()) self->initCallBack(n);
            });
    }
    // Must precede the forward, since the adapter reads the record from the configuration. The
    // observation above is also in place by now, so a result posted during initSDK() is not
    // missed.
    configuration().initInfo = info;
    forward([](QxAbstractSDK& sdk) { sdk.initSDK(); });
}

void QxIntegratedSDK::initCallBack(const NSNotification&) {
    // Dropped first, so later init results do not repeat this work until initSDKWithInitInfo()
    // observes again. The result itself is not examined: a failed init takes the same path as a
    // successful one.
    initObservation_.reset();
    QxUtil::defaultUtil()->currentLocation();  // starts a fix for the requests that follow
    // Any value other than "0" counts as a first activation.
    if (QxUtil::valueOfUserDefaultsForKey(std::string(kFirstActiveKey)) != "0") {
        // Written before the request goes out, so the "active" count is attempted once and is not
        // repeated on a later start if the request fails.
        QxUtil::setUserDefaultsValue("0", kFirstActiveKey);
        std::make_shared<QxURLRequestManager>()->requestInSDKCountGameLoginWithType("active");
    }
}

void QxIntegratedSDK::payWithPaymentInfo(const std::shared_ptr<QxIntegratedSDKPaymentInfo>& info) {
    if (!info) {
        NSLog("QxIntegratedSDK: a payment without its record is ignored");
        return;
    }
    // A custom user id in the payment replaces the current user id, and the replacement stays even
    // if the order then fails.
    if (info->customUId) configuration().currentUserId = info->customUId;
    configuration().paymentInfo = info;
    std::string error;
    // The call blocks until the order is answered; on failure `error` may hold a text for the
    // alert, otherwise the standard order error text is shown.
    const auto orderId = std::make_shared<QxURLRequestManager>()->requestOrderIdForxvWithErrorMessage(&error);
    // No recharge without an order: the platform could not tie the payment to the game's order.
    if (!orderId || orderId->empty()) {
        QxUtil::showSimpleAlertWithMessage(error.empty() ? QxURLRequestManager::kOrderErrorText : error,
                                           std::string("提示"));
        return;
    }
    // The adapter's pay() takes the id from the configuration, so it has to be stored before the
    // forward.
    configuration().orderIdForXv = orderId;
    forward([](QxAbstractSDK& sdk) { sdk.pay(); });
}

void QxIntegratedSDK::observeLoginResult() {
    // Repeated logins before a result share one observation; two would count the sign-in twice and
    // request the announcement twice.
    if (loginObservation_.token() != 0) return;
    std::weak_ptr<QxIntegratedSDK> weak = weak_from_this();
    loginObservation_ = NSNotificationCenter::defaultCenter().observe(
        kXvIntegratedSDKLoginResultNotification, {}, [weak](const NSNotification& n) {
            if (auto self = weak.lock()) self->loginCallBack(n);
        });
}

void QxIntegratedSDK::login() {
    observeLoginResult();
    // Stamped before the forward, so the date precedes the result even when the adapter answers at
    // once.
    configuration().loginRequestDate = NSDate::now();
    forward([](QxAbstractSDK& sdk) { sdk.login(); });
}

void QxIntegratedSDK::autoLogin() {
    observeLoginResult();
    configuration().loginRequestDate = NSDate::now();
    // An adapter that does not override autoLogin() posts nothing here, and the observation then
    // waits for the next login result.
    forward([](QxAbstractSDK& sdk) { sdk.autoLogin(); });
}

void QxIntegratedSDK::loginCallBack(const NSNotification& notification) {
    // A failed sign-in uses up the observation as well; the next login() or autoLogin() registers
    // a new one.
    loginObservation_.reset();
    auto result = notification.userInfoObject<QxIntegratedSDKCallBackResult>(kXvIntegratedSDKCallBackResultKey);
    // The record is tested for null first: a login notification without one is treated like a
    // failure, with no count and no announcement.
    if (result && result->result == QxIntegratedSDKCallBackResult::Success) {
        std::make_shared<QxURLRequestManager>()->requestInSDKCountGameLoginWithType("user_login");
        requestGameAnnouncement();
    }
}

// Leaves the configuration untouched; clearing the current user is up to the adapter.
void QxIntegratedSDK::logout() {
    forward([](QxAbstractSDK& sdk) { sdk.logout(); });
}
void QxIntegratedSDK::showAccountCenter() {
    forward([](QxAbstractSDK& sdk) { sdk.showAccountCenter(); });
}
void QxIntegratedSDK::showAssistiveTouch() {
    forward([](QxAbstractSDK& sdk) { sdk.showAssistiveTouch(); });
}
void QxIntegratedSDK::hideAssistiveTouch() {
    forward([](QxAbstractSDK& sdk) { sdk.hideAssistiveTouch(); });
}
void QxIntegratedSDK::chooseGameServer(const std::string& server) {
    forward([&](QxAbstractSDK& sdk) { sdk.chooseGameServer(server); });
}
void QxIntegratedSDK::loginAndCheckUpdates(bool checkUpdates) {
    // Registers no login observation, unlike login() and autoLogin(), so this call alone leads to
    // no "user_login" count.
    forward([&](QxAbstractSDK& sdk) { sdk.loginAndCheckUpdates(checkUpdates); });
}
void QxIntegratedSDK::canShowFloatIcon(bool show) {
    forward([&](QxAbstractSDK& sdk) { sdk.canShowFloatIcon(show); });
}
void QxIntegratedSDK::closeRecharge(bool close, const std::string& promptMessage) {
    forward([&](QxAbstractSDK& sdk) { sdk.closeRecharge(close, promptMessage); });
}
void QxIntegratedSDK::appBecomeActive() {
    forward([](QxAbstractSDK& sdk) { sdk.appBecomeActive(); });
}
void QxIntegratedSDK::appEnterBackground() {
    forward([](QxAbstractSDK& sdk) { sdk.appEnterBackground(); });
}

void QxIntegratedSDK::handlePaymentResultCallBack(const std::shared_ptr<const NSURL>& url,
                                                  const std::optional<std::string>& sourceApplication) {
    forward([&](QxAbstractSDK& sdk) { sdk.handlePaymentResultCallBack(url, sourceApplication); });
}

// Returns false when there is no adapter, but true when the adapter merely inherits the base
// operation.
bool QxIntegratedSDK::handleReturnPaymentResultCallBack(const std::shared_ptr<const NSURL>& url,
                                                        const std::optional<std::string>& sourceApplication) {
    return forward(
        [&](QxAbstractSDK& sdk) { return sdk.handleReturnPaymentResultCallBack(url, sourceApplication); });
}

void QxIntegratedSDK::resultOfCustomUserVerification(bool verified, const std::optional<std::string>& userId,
                                                     const std::optional<std::string>& errorMessage) {
    // Requested before the adapter hears of the verification, and also when there is no adapter.
    if (verified) requestGameAnnouncement();
    forward([&](QxAbstractSDK& sdk) { sdk.resultOfCustomUserVerification(verified, userId, errorMessage); });
}

// Read from the configuration, not from the adapter's own currentUserId(), so it also reflects a
// custom id set by a payment.
std::optional<std::string> QxIntegratedSDK::currentUserId() const {
    return configuration().currentUserId;
}
std::optional<std::string> QxIntegratedSDK::currentNickname() const {
    return configuration().currentUserName;
}
std::string QxIntegratedSDK::getChannelNum() const {
    return QxPlatformSDKFactory::channelNumForSDK();
}
bool QxIntegratedSDK::sdkCanShowAccountCenter() const {
    return QxPlatformSDKFactory::canShowAccountCenter();
}

void QxIntegratedSDK::countLoginTimer(const std::shared_ptr<void>&) {
    ++loginTimeCount_;
}

// Clears only the facade's own members; the configuration and the stored first-activation value
// stay as they are.
void QxIntegratedSDK::resetForTesting() {
    initObservation_.reset();
    loginObservation_.reset();
    loginTimeCount_ = 0;
}

void QxIntegratedSDK::requestGameAnnouncement() {
    QxURLRequestManager::requestGameAnnouncementWithDictionary(
        Json::Value(), [](const std::shared_ptr<const NSHTTPURLResponse>&, const std::optional<std::string>& data,
                          const std::shared_ptr<const NSError>& error) {
            // An error ends the handling even if some data arrived with it.
            if (error) {
                NSLog("网络连接不稳定---%s", error->localizedDescription().c_str());
                return;
            }
            if (!data) return;
            Json::Value answer;
            std::string parseError;
            if (!qz::json::parse(*data, answer, &parseError)) {
                NSLog("获取公告数据有误---error：%s", parseError.c_str());
                return;
            }
            // Only an object with a text title and content is shown; anything else counts as no announcement.
            const Json::Value& announcement = qz::json::member(answer, "data");
            const Json::Value& title = qz::json::member(announcement, "title");
            const Json::Value& content = qz::json::member(announcement, "content");
            // All three conditions must hold: a true state with title "A" but the number 5 as
            // content is logged and not shown.
            if (!qz::json::boolValue(qz::json::member(answer, "state")) || !title.isString() ||
                !content.isString()) {
                NSLog("没有可显示的公告");
                return;
            }
            // The closure captures no `this` and goes through the shared facade, so it does not
            // depend on the object that made the request.
            QxIntegratedSDK::sharedSDK()->showGameAnnouncementWithTitle(title.asString(), content.asString());
        });
}

void QxIntegratedSDK::showGameAnnouncementWithTitle(const std::string& title, const std::string& content) {
    auto panel = QxIntegratedSDKAnnouncementViewController::init();
    panel->setAnnouncementTitle(title);
    panel->setAnnouncementContent(content);
    // The closure owns the panel for the half second in which nothing on screen holds it yet.
    DispatchQueue::dispatchAfter(0.5, [panel] {
        // The panel may have been closed during the delay; then it is not attached and the
        // floating button stays.
        if (panel->isClosed()) return;
        // Looked up when the delay ends, not when the announcement arrives. With no key window the
        // panel is not attached, yet the button is still hidden.
        if (auto window = UIApplication::sharedApplication()->keyWindow())
            window->insertSubviewAtIndex(panel->view(), 3005);  // above everything already there
        QxIntegratedSDK::sharedSDK()->hideAssistiveTouch();
    });
}
