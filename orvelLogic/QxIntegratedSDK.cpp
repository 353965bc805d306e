#include "orvelLogic/QxIntegratedSDK.h"

const std::shared_ptr<QxIntegratedSDK>& QxIntegratedSDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<QxIntegratedSDK>(std::make_shared<QxIntegratedSDK>(Key()));
    return *instance;
}

void QxIntegratedSDK::initSDKWithInitInfo(const std::shared_ptr<QxIntegratedSDKInitInfo>&) {}
void QxIntegratedSDK::payWithPaymentInfo(const std::shared_ptr<QxIntegratedSDKPaymentInfo>&) {}
void QxIntegratedSDK::login() {}
void QxIntegratedSDK::autoLogin() {}
void QxIntegratedSDK::logout() {}
void QxIntegratedSDK::showAccountCenter() {}
void QxIntegratedSDK::showAssistiveTouch() {}
void QxIntegratedSDK::hideAssistiveTouch() {}
void QxIntegratedSDK::chooseGameServer(const std::string&) {}
void QxIntegratedSDK::loginAndCheckUpdates(bool) {}
void QxIntegratedSDK::canShowFloatIcon(bool) {}
void QxIntegratedSDK::closeRecharge(bool, const std::string&) {}
void QxIntegratedSDK::appBecomeActive() {}
void QxIntegratedSDK::appEnterBackground() {}
void QxIntegratedSDK::handlePaymentResultCallBack(const std::shared_ptr<const NSURL>&,
                                                  const std::optional<std::string>&) {}
bool QxIntegratedSDK::handleReturnPaymentResultCallBack(const std::shared_ptr<const NSURL>&,
                                                        const std::optional<std::string>&) {
    return true;
}
void QxIntegratedSDK::resultOfCustomUserVerification(bool, const std::optional<std::string>&,
                                                     const std::optional<std::string>&) {}
std::optional<std::string> QxIntegratedSDK::currentUserId() const { return std::nullopt; }
std::optional<std::string> QxIntegratedSDK::currentNickname() const { return std::nullopt; }
std::string QxIntegratedSDK::getChannelNum() const { return "0"; }
bool QxIntegratedSDK::sdkCanShowAccountCenter() const { return false; }
void QxIntegratedSDK::countLoginTimer(const std::shared_ptr<void>&) { ++loginTimeCount_; }
void QxIntegratedSDK::initCallBack(const NSNotification&) {}
void QxIntegratedSDK::loginCallBack(const NSNotification&) {}
void QxIntegratedSDK::resetForTesting() {}
