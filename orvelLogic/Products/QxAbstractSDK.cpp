/*
 * Turns an adapter's outcomes into the integration layer's notifications. Outcomes of init,
 * sign-in and payment get a result record; logout and a closed view are posted without one.
 * Everything leaves through postResult. Sign-in success and logout update the shared configuration
 * before posting, so an observer finds the new user there.
 */
#include "orvelLogic/Products/QxAbstractSDK.h"

#include "orvelLogic/Model/QxIntegratedSDKCallBackResult.h"
#include "orvelLogic/Model/QxIntegratedSDKConfiguration.h"
#include "orvelLogic/QxIntegratedSDK.h"
#include "runtime/foundation/NSNotificationCenter.h"

namespace {

// Makes a new record each time, so texts added for one notification never show up in another.
std::shared_ptr<QxIntegratedSDKCallBackResult> resultOf(std::int32_t value) {
    auto result = std::make_shared<QxIntegratedSDKCallBackResult>();
    result->result = value;
    return result;
}

}  // namespace

void QxAbstractSDK::postResult(const char* name, const std::shared_ptr<QxIntegratedSDKCallBackResult>& result) {
    // With no record the name is posted alone, so observers of logout and closed views must not
    // expect the result key.
    if (!result) {
        NSNotificationCenter::defaultCenter().postNotificationName(name);
        return;
    }
    NSNotificationCenter::defaultCenter().postNotificationName(
        name, {}, Json::Value(), {{kXvIntegratedSDKCallBackResultKey, NSObjectRef(result)}});
}

void QxAbstractSDK::loginDidSucceedWithUserId(const std::optional<std::string>& userId,
                                              const std::optional<std::string>& userName) {
    auto& configuration = QxIntegratedSDKConfiguration::sharedConfiguration();
    // A nil user id is stored as nil, which differs from the "" that logout leaves.
    configuration.currentUserId = userId;
    configuration.currentUserName = userName;
    auto result = resultOf(QxIntegratedSDKCallBackResult::Success);
    result->userId = userId;
    result->nickName = userName;
    postResult(kXvIntegratedSDKLoginResultNotification, result);
}

// Failure shares its notification name with success, so observers have to read the result value.
// The current user in the configuration stays as it was.
void QxAbstractSDK::loginDidFailNotify() {
    postResult(kXvIntegratedSDKLoginResultNotification, resultOf(QxIntegratedSDKCallBackResult::Failure));
}

void QxAbstractSDK::loginDidFailNotifyWithErrorCode(const std::optional<std::string>& errorCode,
                                                    const std::optional<std::string>& errorMessage) {
    auto result = resultOf(QxIntegratedSDKCallBackResult::Failure);
    result->errorCode = errorCode;
    result->errorMessage = errorMessage;
    postResult(kXvIntegratedSDKLoginResultNotification, result);
}

void QxAbstractSDK::userDidLogout() {
    auto& configuration = QxIntegratedSDKConfiguration::sharedConfiguration();
    // Both become "" and not nil, so after logout the name differs from a fresh start, where it is
    // nil. The order id and sign-in dates are left alone.
    configuration.currentUserId = std::string();
    configuration.currentUserName = std::string();
    postResult(kXvIntegratedSDKLogoutResultNotification, nullptr);
}

void QxAbstractSDK::initializationDidSucceed() {
    postResult(kXvIntegratedSDKInitResultNotification, resultOf(QxIntegratedSDKCallBackResult::Success));
}

// The record's error code and message stay nil here; initializationDidFailWithErrorCode fills
// them.
void QxAbstractSDK::initializationDidFail() {
    postResult(kXvIntegratedSDKInitResultNotification, resultOf(QxIntegratedSDKCallBackResult::Failure));
}

void QxAbstractSDK::initializationDidFailWithErrorCode(const std::optional<std::string>& errorCode,
                                                       const std::optional<std::string>& errorMessage) {
    auto result = resultOf(QxIntegratedSDKCallBackResult::Failure);
    result->errorCode = errorCode;
    result->errorMessage = errorMessage;
    postResult(kXvIntegratedSDKInitResultNotification, result);
}

void QxAbstractSDK::viewDidClosed() {
    postResult(kXvIntegratedSDKCloseViewResultNotification, nullptr);
}

void QxAbstractSDK::paymentDidSucceed() {
    postResult(kXvIntegratedSDKPaymentResultNotification, resultOf(QxIntegratedSDKCallBackResult::Success));
}

void QxAbstractSDK::paymentDidFail() {
    postResult(kXvIntegratedSDKPaymentResultNotification, resultOf(QxIntegratedSDKCallBackResult::Failure));
}

// Pending is 2 under the same name as the final outcomes, so an observer that takes every non-zero
// result for a failure would misread it.
void QxAbstractSDK::paymentIsWaitting() {
    postResult(kXvIntegratedSDKPaymentResultNotification, resultOf(QxIntegratedSDKCallBackResult::Pending));
}
