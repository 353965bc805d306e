/*
 * Turns the integration layer's requests into calls on the platform front end, and the front end's
 * callbacks into result notifications. The details of a request come from the shared
 * configuration, so the init and payment records must be stored there before initSDK() and pay()
 * run. Answers arrive through the four slots filled in the constructor, and each handler ends by
 * posting one notification. A sign-in whose sign matches also updates the current user in the
 * configuration before its notification goes out.
 */
#include "orvelLogic/Products/ZwelSDK/QxZwelSDK.h"

#include "orvel/Class/API/QqqPlatform.h"
#include "orvelLogic/Model/QxIntegratedSDKCallBackResult.h"
#include "orvelLogic/Model/QxIntegratedSDKConfiguration.h"
#include "orvelLogic/Model/QxIntegratedSDKInitInfo.h"
#include "orvelLogic/Model/QxIntegratedSDKPaymentInfo.h"
#include "orvelLogic/QxIntegratedSDK.h"
#include "orvelLogic/Util/QxUtil.h"
#include "runtime/foundation/PlatformEndpoints.h"

namespace {

QxIntegratedSDKConfiguration& configuration() {
    return QxIntegratedSDKConfiguration::sharedConfiguration();
}

// Every field must be present and non-empty, and the sign must be the exact lower-case MD5 text: a sign-in
// that cannot be checked is not accepted.
bool signMatches(const QqqPlatformCallbackResult& result, const std::string& appKey) {
    // Presence is tested before emptiness, and both before the hash below, which dereferences all
    // three optionals.
    if (!result.userId || result.userId->empty() || !result.timeStamp || result.timeStamp->empty() ||
        !result.sign || result.sign->empty())
        return false;
    // The parts are joined without separators: user "12", time "34" and key "k" are hashed as
    // "1234k".
    return QxUtil::md5(*result.userId + *result.timeStamp + appKey) == *result.sign;
}

}  // namespace

QxZwelSDK::QxZwelSDK(Key) {
    // The adapter is never destroyed, so its slots may hold it plainly.
    initCallBack = [this](const QqqPlatformCallbackResult& r) { onInitResult(r); };
    loginCallBack = [this](const QqqPlatformCallbackResult& r) { onLoginResult(r); };
    paymentCallback = [this](const QqqPlatformCallbackResult& r) { onPaymentResult(r); };
    sdkViewClosedCallback = [this] { onViewClosed(); };
}

const std::shared_ptr<QxZwelSDK>& QxZwelSDK::sharedSDK() {
    // The lambda runs once, inside the static's initialisation. Nothing called from it may come
    // back to sharedSDK(), because re-entering an initialisation still in progress is undefined
    // behaviour.
    static auto* instance = [] {
        auto* sdk = new std::shared_ptr<QxZwelSDK>(std::make_shared<QxZwelSDK>(Key()));
        // Done here and not in the constructor because the delegate is passed as a shared pointer,
        // which exists only once make_shared has returned.
        QqqPlatform::sharedInstance()->setDelegate(std::static_pointer_cast<QqqPlatformDelegate>(*sdk));
        return sdk;
    }();
    return *instance;
}

// Codes 3, 4 and 5 share location 3, so the later codes move down by two: 6 gives 4, 7 gives 5 and
// 8 gives 6.
std::int32_t QxZwelSDK::assistiveTouchLocationFor(std::int32_t code) {
    switch (code) {
        case 1: return 1;
        case 2: return 2;
        case 3:
        case 4:
        case 5: return 3;
        case 6: return 4;
        case 7: return 5;
        case 8: return 6;
        default: return 3;
    }
}

std::string QxZwelSDK::notifyURL() {
    // The query brings its own "?", so the base address must not already contain one.
    return PlatformEndpoints::integrationApiBase() + "?channel=xv&ac=notify";
}

void QxZwelSDK::initSDK() {
    // Stands in when no init record is stored, so the fields below take the record's defaults and
    // the front end is still initialised.
    static const QxIntegratedSDKInitInfo* none = new QxIntegratedSDKInitInfo();
    const QxIntegratedSDKInitInfo& init = configuration().initInfo ? *configuration().initInfo : *none;
    QqqPlatformInitInfo info;
    info.gameId = init.appId.value_or("");
    info.fromId = init.ccFromId.value_or("");  // empty: the front end reads its bundle file
    // The record holds the controller weakly; if it is already gone, the front end receives null.
    info.viewController = init.viewController.lock();
    info.debug = init.isDebugMode();
    info.weixinAppId = init.weixinAppId.value_or("");
    // Only orientations 1 and 2 count as portrait; 3, 4 and any unset or unknown value give
    // landscape.
    info.landscape = init.orientation != 1 && init.orientation != 2;
    info.assistiveTouchLocation = assistiveTouchLocationFor(init.assitiveLocation);
    QqqPlatform::sharedInstance()->initSDKWithInitInfo(info);
}

void QxZwelSDK::login() {
    QqqPlatform::sharedInstance()->login();
}

void QxZwelSDK::logout() {
    // Empty strings, not nullopt: after a logout the facade's currentUserId() returns a present
    // but empty value.
    configuration().currentUserId = std::string();
    configuration().currentUserName = std::string();
    postResult(kXvIntegratedSDKLogoutResultNotification, nullptr);
}

void QxZwelSDK::pay() {
    const auto& payment = configuration().paymentInfo;
    // Without a payment record nothing is started and no payment result is posted.
    if (!payment) return;
    const auto& init = configuration().initInfo;
    QqqPlatformRechargeInfo info;
    info.roleId = payment->roleId.value_or("");
    info.serverId = payment->serverId.value_or("");
    info.serverName = payment->serverName.value_or("");
    info.clientSecret = init ? init->appKey.value_or("") : std::string();
    info.notifyURL = notifyURL();
    // The facade stores this order id just before it forwards pay(); it travels with the recharge
    // as pass-through data.
    info.userInfo = configuration().orderIdForXv.value_or("");
    info.amount = payment->amount;
    info.customUserId = payment->customUId;
    QqqPlatform::sharedInstance()->payWithRechargeInfo(info);
}

void QxZwelSDK::showAssistiveTouch() {
    QqqPlatform::sharedInstance()->showAssistiveTouch();
}

void QxZwelSDK::hideAssistiveTouch() {
    QqqPlatform::sharedInstance()->hideAssistiveTouch();
}

void QxZwelSDK::handlePaymentResultCallBack(const std::shared_ptr<const NSURL>& url,
                                            const std::optional<std::string>&) {
    QqqPlatform::sharedInstance()->handlePaymentCallbackURL(url);
}

void QxZwelSDK::onInitResult(const QqqPlatformCallbackResult& platform) {
    auto result = std::make_shared<QxIntegratedSDKCallBackResult>();
    if (platform.result == QqqPlatformCallbackResult::Success) {
        result->result = QxIntegratedSDKCallBackResult::Success;
    } else {
        result->result = QxIntegratedSDKCallBackResult::Failure;
        // Maintenance keeps its own code; every other failure is reported as a network error, with
        // the platform's own message beside it.
        result->errorCode = platform.errorCode == QqqPlatformCallbackResult::ServiceUnderMaintenance
                                ? QxIntegratedSDKCallBackResult::kUnderMaintenance
                                : QxIntegratedSDKCallBackResult::kNetworkError;
        result->errorMessage = platform.errorMessage;
    }
    postResult(kXvIntegratedSDKInitResultNotification, result);
}

void QxZwelSDK::onLoginResult(const QqqPlatformCallbackResult& platform) {
    auto result = std::make_shared<QxIntegratedSDKCallBackResult>();
    // Failure is the starting value, so a success whose sign does not match is reported as a
    // failure too, without user data.
    result->result = QxIntegratedSDKCallBackResult::Failure;  // also a failed or cancelled sign-in
    const auto& init = configuration().initInfo;
    if (platform.result == QqqPlatformCallbackResult::Success &&
        signMatches(platform, init ? init->appKey.value_or("") : std::string())) {
        result->result = QxIntegratedSDKCallBackResult::Success;
        // Stored before the post, so that an observer of the login notification already reads the
        // new user from the configuration.
        configuration().currentUserId = platform.userId;
        configuration().currentUserName = platform.userName;
        result->userId = platform.userId;
        result->nickName = platform.userName;
    }
    postResult(kXvIntegratedSDKLoginResultNotification, result);
}

void QxZwelSDK::onPaymentResult(const QqqPlatformCallbackResult& platform) {
    auto result = std::make_shared<QxIntegratedSDKCallBackResult>();
    // The result is tested before the recharge type: a failed phone card payment is a Failure, and
    // only a successful one becomes Pending.
    if (platform.result != QqqPlatformCallbackResult::Success)
        result->result = QxIntegratedSDKCallBackResult::Failure;
    else if (platform.rechargeType == QqqPlatformCallbackResult::PhoneCard)
        result->result = QxIntegratedSDKCallBackResult::Pending;  // the platform settles card payments later
    else
        result->result = QxIntegratedSDKCallBackResult::Success;
    postResult(kXvIntegratedSDKPaymentResultNotification, result);
}

void QxZwelSDK::onViewClosed() {
    // Carries no result record. The floating button observes this notification to show itself
    // again.
    postResult(kXvIntegratedSDKCloseViewResultNotification, nullptr);
}
