#include "orvelLogic/QxIntegratedSDK.h"

#include <json/value.h>

#include "orvelLogic/Util/network/QxURLRequestManager.h"
#include "orvelLogic/View/QxIntegratedSDKAnnouncementViewController.h"
#include "runtime/foundation/DispatchQueue.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSError.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIWindow.h"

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
void QxIntegratedSDK::resultOfCustomUserVerification(bool verified, const std::optional<std::string>&,
                                                     const std::optional<std::string>&) {
    if (verified) requestGameAnnouncement();
}
std::optional<std::string> QxIntegratedSDK::currentUserId() const { return std::nullopt; }
std::optional<std::string> QxIntegratedSDK::currentNickname() const { return std::nullopt; }
std::string QxIntegratedSDK::getChannelNum() const { return "0"; }
bool QxIntegratedSDK::sdkCanShowAccountCenter() const { return false; }
void QxIntegratedSDK::countLoginTimer(const std::shared_ptr<void>&) { ++loginTimeCount_; }
void QxIntegratedSDK::initCallBack(const NSNotification&) {}
void QxIntegratedSDK::loginCallBack(const NSNotification&) {}
void QxIntegratedSDK::resetForTesting() {}

void QxIntegratedSDK::requestGameAnnouncement() {
    QxURLRequestManager::requestGameAnnouncementWithDictionary(
        Json::Value(), [](const std::shared_ptr<const NSHTTPURLResponse>&, const std::optional<std::string>& data,
                          const std::shared_ptr<const NSError>& error) {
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
            if (!qz::json::boolValue(qz::json::member(answer, "state")) || !title.isString() ||
                !content.isString()) {
                NSLog("没有可显示的公告");
                return;
            }
            QxIntegratedSDK::sharedSDK()->showGameAnnouncementWithTitle(title.asString(), content.asString());
        });
}

void QxIntegratedSDK::showGameAnnouncementWithTitle(const std::string& title, const std::string& content) {
    auto panel = QxIntegratedSDKAnnouncementViewController::init();
    panel->setAnnouncementTitle(title);
    panel->setAnnouncementContent(content);
    DispatchQueue::dispatchAfter(0.5, [panel] {
        if (panel->isClosed()) return;
        if (auto window = UIApplication::sharedApplication()->keyWindow())
            window->insertSubviewAtIndex(panel->view(), 3005);  // above everything already there
        QxIntegratedSDK::sharedSDK()->hideAssistiveTouch();
    });
}
