/*
 * Connects the scripts with the integration layer in both directions. Outward, initSDK and
 * openPayView fill an info object from the build settings and OstraBConfig and pass it to the
 * shared SDK. Back, results arrive as notifications and end in the log without reaching a script,
 * which is why the init handler is answered from a fixed table. The notifications are observed
 * only once the view has loaded, and shareLoginViewController forces that when it makes the
 * controller, so callers go through it before they start the SDK.
 */
#include "channel/HalvoroXvwViewController.h"

#include <cstdio>
#include <string>

#include "channel/OstraBConfig.h"
#include "orvelLogic/Model/QxIntegratedSDKCallBackResult.h"
#include "orvelLogic/Model/QxIntegratedSDKInitInfo.h"
#include "orvelLogic/Model/QxIntegratedSDKPaymentInfo.h"
#include "orvelLogic/QxIntegratedSDK.h"
#include "qz/BuildSettings.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/lua/CCLuaValue.h"
#include "runtime/lua/LuaBinding.h"
#include "runtime/uikit/EAGLView.h"
#include "runtime/uikit/UIActivityIndicatorView.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIColor.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIWindow.h"

namespace {

// Never released: the controller lives as long as its view lies on the GL view.
std::shared_ptr<HalvoroXvwViewController> loginController;

// May be null, so both callbacks test the pointer before reading its code and log a failure when
// there is none.
std::shared_ptr<QxIntegratedSDKCallBackResult> resultOf(const NSNotification& notification) {
    return notification.userInfoObject<QxIntegratedSDKCallBackResult>(kXvIntegratedSDKCallBackResultKey);
}

// The answer the scripts' init handler hears, whatever the platform answers later.
cocos2d::CCLuaValueDict initAnswer() {
    using cocos2d::CCLuaValue;
    // Lua table keys are case-sensitive, so a respelled key here would read as nil in the handler.
    cocos2d::CCLuaValueDict table;
    table["isKelpoLogin"] = CCLuaValue::booleanValue(true);
    table["APPStore"] = CCLuaValue::booleanValue(false);
    table["IsMyIap"] = CCLuaValue::booleanValue(false);
    table["IsSendPayCh"] = CCLuaValue::booleanValue(false);
    table["IsClickServerlCenter"] = CCLuaValue::booleanValue(true);
    table["isEnterAmount"] = CCLuaValue::booleanValue(false);
    table["isKelpoRecharge"] = CCLuaValue::booleanValue(false);
    return table;
}

}  // namespace

std::shared_ptr<HalvoroXvwViewController> HalvoroXvwViewController::shareLoginViewController() {
    if (loginController) return loginController;
    auto controller = std::make_shared<HalvoroXvwViewController>();
    controller->initWithNibName(nullptr, nullptr);
    // Stored before the view is loaded, so a call to this method made while viewDidLoad runs finds
    // this controller instead of making a second one.
    loginController = controller;
    if (auto glView = EAGLView::sharedEGLView()) {
        glView->addSubview(controller->view());  // loading the view runs viewDidLoad
        glView->setMultipleTouchEnabled(true);
    } else {
        // Asking for the view loads it, so the results are observed even when there is no GL view
        // to lie on.
        controller->view();
    }
    return controller;
}

HalvoroXvwViewController& HalvoroXvwViewController::initWithNibName(const char*,
                                                                    const std::shared_ptr<NSBundle>&) {
    return *this;
}

void HalvoroXvwViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // Needs a shared_ptr that already owns the controller, which make_shared in
    // shareLoginViewController provides; the cast gives the type that the member pointers below
    // belong to.
    auto self = std::static_pointer_cast<HalvoroXvwViewController>(shared_from_this());
    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver(self, &HalvoroXvwViewController::initCallBack, kXvIntegratedSDKInitResultNotification);
    center.addObserver(self, &HalvoroXvwViewController::paymentCallBack,
                       kXvIntegratedSDKPaymentResultNotification);
}

void HalvoroXvwViewController::viewDidDisappear(bool animated) {
    NSLog("11close");
}

void HalvoroXvwViewController::didReceiveMemoryWarning() {
    UIViewController::didReceiveMemoryWarning();
}

void HalvoroXvwViewController::initSDK() {
    auto info = std::make_shared<QxIntegratedSDKInitInfo>();
    info->appId = qz::settings::kChannelAppId;
    info->appKey = qz::settings::kPlatformAppKey;
    info->gameIdForXv = qz::settings::kChannelGameId;
    info->gameNameForXv = qz::settings::kChannelGameName;
    // Without a key window the field keeps its default and the initialisation still goes ahead.
    if (auto window = UIApplication::sharedApplication()->keyWindow())
        info->viewController = window->rootViewController();
    info->autoRotate = true;
    info->orientation = qz::settings::kChannelOrientation;
    info->assitiveLocation = qz::settings::kChannelAssistiveLocation;
    info->debugMode = qz::settings::kChannelDebug;
    // Comes before the handler call below, so a script that opens the recharge from its init
    // handler finds the SDK already given its settings.
    QxIntegratedSDK::sharedSDK()->initSDKWithInitInfo(info);

    const cocos2d::CCLuaValueDict table = initAnswer();
    // PlatformInterface::initSDK stores the new handler before it calls here; in the other order
    // this would read the previous one, or 0 at the first call.
    const int handler = OstraBConfig::shared()->getInitCallback();
    std::printf("initOstraBSDK:%d", handler);
    // The text ends without a newline, so the flush is what makes it appear at once.
    std::fflush(stdout);
    // Above whatever the caller's frame holds: an initSDK from inside a coroutine must leave it intact.
    qz::lua::callHandler(handler, table);
}

void HalvoroXvwViewController::openPayView() {
    OstraBConfig* config = OstraBConfig::shared();
    const int serverId = config->getServer_id();
    const std::string serverName = config->getServer_name();
    const int playerId = config->getPlayer_id();

    auto info = std::make_shared<QxIntegratedSDKPaymentInfo>();
    info->amount = 0;  // the player chooses in the platform's screens
    info->orderTitle = "";
    // Player 42 on server 7 gives "42" as roleId and customUId, and "7" as serverId and userInfo.
    info->roleId = std::to_string(playerId);
    info->customUId = std::to_string(playerId);
    info->serverId = std::to_string(serverId);
    info->userInfo = std::to_string(serverId);
    // A name that is not valid UTF-8 leaves the field at its default, and the payment then names
    // the server by its number alone.
    if (qz::json::isValidUtf8(serverName)) info->serverName = serverName;
    info->notifyURL = std::string(qz::settings::kGameConfirmBase) + "/service/confirm/orvelios";
    QxIntegratedSDK::sharedSDK()->payWithPaymentInfo(info);
}

// Result 0 counts as success; another code or a missing result is logged as failure.
void HalvoroXvwViewController::initCallBack(const NSNotification& notification) {
    NSLog("初始化回调");
    auto result = resultOf(notification);
    NSLog(result && result->result == 0 ? "初始化成功" : "初始化失败");
}

void HalvoroXvwViewController::paymentCallBack(const NSNotification& notification) {
    NSLog("⽀支付回调");
    auto result = resultOf(notification);
    // A missing result becomes 1, which falls through to the failure branch; 0 means paid and 2
    // means the outcome is still being confirmed.
    const int code = result ? result->result : 1;
    if (code == 0)
        NSLog("⽀支付成功");
    else if (code == 2)
        NSLog("⽀支付结果确认中...");
    else
        NSLog("⽀支付失败");
}

// Builds the overlay without showing it, so it has to run before addActivityIndicator. Take a
// visible overlay down before calling this again: both pointers are replaced, and
// removeActivityIndicator reaches only the newest.
void HalvoroXvwViewController::initActivityIndicator() {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const double width = static_cast<int>(screen.size.width), height = static_cast<int>(screen.size.height);
    view_ = std::make_shared<UIView>(CGRectMake(0, 0, width, height));
    view_->setBackgroundColor(UIColor::blackColor());
    view_->setAlpha(0.5);
    activityIndicator_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhite);
    // The frame sets the size and the centre then places it: on a 320 by 480 screen the centre is
    // (160, 240), so the square starts at (144, 224).
    activityIndicator_->setFrame(CGRectMake(0, 0, 32, 32));
    activityIndicator_->setCenter(CGPointMake(width / 2, height / 2));
    view_->addSubview(activityIndicator_);
    activityIndicator_->startAnimating();
}

void HalvoroXvwViewController::addActivityIndicator() {
    // Both members are set together in initActivityIndicator, so testing this one also covers the
    // indicator used below.
    if (!view_) return;
    view()->addSubview(view_);
    activityIndicator_->startAnimating();
}

void HalvoroXvwViewController::removeActivityIndicator() {
    // The overlay is only detached, not dropped, so addActivityIndicator can show it again without
    // rebuilding it.
    if (!view_) return;
    activityIndicator_->stopAnimating();
    view_->removeFromSuperview();
}

void HalvoroXvwViewController::setIsTouch(bool) {}
