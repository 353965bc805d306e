/*
 * Connects a host game to login, payment and reporting through one shared object. Initialisation
 * fills the shared KGameData from the call and then from the server's answer, and login and
 * payment put their screens on the key window's root controller. Wallet answers come back by URL
 * or client callback and reach the host's delegate through one common sender. Click events are
 * taken when the app goes to the background and sent on a serial queue; a batch that fails is
 * stored and tried again after the next answered initialisation. Payment needs a logged-in user or
 * a custom user id.
 */
#include "orvel/Class/API/QqqPlatform.h"

#include <cstdio>
#include <string_view>

#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/Public/KLog.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/Common/QxAssistiveTouchParentView.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "orvel/Class/View/Login/QxBulletinViewController.h"
#include "orvel/Class/View/Login/QxLoginViewController.h"
#include "orvel/Class/View/Pay/QxPaymentAmountViewController.h"
#include "orvel/Class/View/Pay/QxPaymentWayViewController.h"
#include "runtime/foundation/Crypto.h"
#include "runtime/foundation/DispatchQueue.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSBundle.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/foundation/NSError.h"
#include "runtime/foundation/NSHTTPURLResponse.h"
#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/PropertyList.h"
#include "runtime/providers/AlipayWalletClient.h"
#include "runtime/providers/TenpayClient.h"
#include "runtime/providers/WeChatClient.h"
#include "runtime/uikit/UIAlertView.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIWindow.h"

namespace {

// These numbers travel with a request and come back as the type of its answer, which is how
// didRequestWithData and didFailedWithMessage recognise the initialisation request.
constexpr std::int32_t kInitRequestType = 1;
constexpr std::int32_t kActivationReportType = 14;
constexpr std::int32_t kWindowReportType = 15;

// Null when there is no key window or it has no root controller; callers then skip showing their
// view.
std::shared_ptr<UIViewController> rootViewController() {
    auto window = UIApplication::sharedApplication()->keyWindow();
    return window ? window->rootViewController() : nullptr;
}

// Text members as text; anything else reads as missing.
std::string text(const Json::Value& object, std::string_view key) {
    const Json::Value& value = qz::json::member(object, key);
    return value.isString() ? value.asString() : std::string();
}

// Integer members: numbers and numeric text; anything else reads as missing (0).
std::int32_t integer(const Json::Value& object, std::string_view key) {
    const Json::Value& value = qz::json::member(object, key);
    // Arrays, objects and null stop here, so intValue is given only numbers and text.
    if (!value.isNumeric() && !value.isString()) return 0;
    return qz::json::intValue(value);
}

// The entries of an array member that are objects; nothing for another kind.
std::vector<const Json::Value*> objects(const Json::Value& array) {
    // The pointers refer into the array passed in, so they are good only while that array lives
    // and is not changed.
    std::vector<const Json::Value*> out;
    if (!array.isArray()) return out;
    for (const auto& entry : array)
        if (entry.isObject()) out.push_back(&entry);
    return out;
}

// The position in the table is the pay type, so reordering the names changes the numbers. The
// match is exact: "支付宝" gives 3, "微信支付" gives 7, and an unknown name gives 8.
std::int32_t payTypeOf(const std::string& name) {
    static const char* const kNames[] = {"移动卡充值", "联通卡充值", "电信卡充值", "支付宝",
                                         "财付通",     "储蓄卡",     "信用卡",     "微信支付"};
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kNames)); ++i)
        if (name == kNames[i]) return i;
    return 8;
}

bool isSuccess(const std::shared_ptr<const NSHTTPURLResponse>& response,
               const std::shared_ptr<const NSError>& error) {
    // A transport without error is not enough: a 404 arrives with a response and no error and
    // still counts as failed.
    return !error && response && response->statusCode() >= 200 && response->statusCode() < 300;
}

}  // namespace

std::shared_ptr<QqqPlatform> QqqPlatform::sharedInstance() {
    // Never destroyed: the background queue may still send while the process exits.
    static auto* instance = [] {
        // The object has to be owned by a shared_ptr from the start, because weak_from_this() is
        // used for its callbacks. Registering the observer inside the static initialiser keeps it
        // to one registration however often the instance is asked for.
        auto* platform = new std::shared_ptr<QqqPlatform>(std::make_shared<QqqPlatform>(Key()));
        NSNotificationCenter::defaultCenter().addObserver(*platform, &QqqPlatform::enterBackground,
                                                          UIApplicationDidEnterBackgroundNotification);
        return platform;
    }();
    return *instance;
}

void QqqPlatform::resetForTesting() {
    auto platform = sharedInstance();
    // Waits up to ten seconds for queued reports first, so that they finish against the old state
    // rather than the cleared one.
    platform->waitForReports(10);
    // The parent view holds its own reference, so the view is detached before this one is dropped.
    // With the pointer empty, the next initialisation builds a new view.
    if (platform->touchParent_) platform->touchParent_->removeFromSuperview();
    platform->touchParent_.reset();
    platform->delegate_.reset();
    platform->showFloatIcon_ = true;
    platform->backgroundTask_ = UIBackgroundTaskInvalid;
    platform->runningTasks_.clear();
    auto& center = NSNotificationCenter::defaultCenter();
    // Removing before adding leaves exactly one registration; a second one would run
    // enterBackground twice for each notification.
    center.removeObserver(platform.get(), UIApplicationDidEnterBackgroundNotification);
    center.addObserver(platform, &QqqPlatform::enterBackground, UIApplicationDidEnterBackgroundNotification);
}

// A serial queue sends one batch at a time, so two flushes cannot interleave their writes to the
// stored batch.
QqqPlatform::QqqPlatform(Key) : reportQueue_(DispatchQueue::serial("orvel.eventReports")) {}

// --- initialisation ---

void QqqPlatform::initSDKWithInitInfo(const QqqPlatformInitInfo& info) {
    auto data = KGameData::shareInstance();
    data->setGameId(info.gameId);
    // A channel id given by the host wins. Only when it is empty is the bundled property list
    // tried, and if that fails too the id stays empty.
    data->setFromId(info.fromId.empty() ? fromIdFromFile().value_or("") : info.fromId);
    data->setLandscape(info.landscape);
    data->setDebug(info.isDebug());

    WeChatClient::shared().registerApp(info.weixinAppId);

    // The floating view is built once. Later initialisations keep the existing view and its
    // position, whatever location they pass.
    if (!touchParent_) {
        touchParent_ = std::make_shared<QxAssistiveTouchParentView>(UIScreen::mainScreen()->bounds());
        if (auto root = rootViewController()) root->view()->addSubview(touchParent_);
        touchParent_->setPosition(info.assistiveTouchLocation);
    }

    // The answer comes back through didRequestWithData or didFailedWithMessage. The delegate is
    // passed as a weak reference, so a pending request does not own this object.
    HttpManager::getInstance()->requestWithParaValue(std::nullopt, weak_from_this(), kInitRequestType, "");

    // The activation report goes out at each initialisation until one succeeds and stores the key;
    // after that it is skipped.
    if (PublicKit::valueOfUserDefaultsForKey(kActivatedKey).isNull()) {
        HttpManager::sendASynchronousSDKReportWithDictionary(
            {{"app_id", "-1"}, {"type", "3"}}, kActivationReportType, "",
            [](const std::shared_ptr<const NSHTTPURLResponse>& response, const std::optional<std::string>&,
               const std::shared_ptr<const NSError>& error) {
                // Only an answered report counts; any failure is reported again at the next initialisation.
                if (!isSuccess(response, error)) {
                    KLog::debug("orvel--activation report failed");
                    return;
                }
                PublicKit::setUserDefaultsValue("yes", kActivatedKey);
            });
    }
}

// Reads the channel id from a property list in the bundle. A missing file, unreadable XML, a top
// level that is not a dictionary or an id that is not text all give nullopt, which the caller
// turns into an empty id.
std::optional<std::string> QqqPlatform::fromIdFromFile() {
    auto bundle = NSBundle::mainBundle();
    const std::string path = bundle ? bundle->pathForResource(kChannelFile, "plist") : std::string();
    if (path.empty()) return std::nullopt;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::string xml;
    char chunk[4096];
    // Appending only the bytes actually read handles the short last piece: a 5000-byte file comes
    // in as 4096 and then 904. The loop ends when nothing more is read.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) xml.append(chunk, n);
    std::fclose(file);
    Json::Value list;
    if (!PropertyList::parse(xml, list) || !list.isObject()) return std::nullopt;
    const Json::Value& value = qz::json::member(list, "fromId");
    if (!value.isString()) return std::nullopt;
    return value.asString();
}

void QqqPlatform::didRequestWithData(HttpClientRequest&, const Json::Value& data, std::int32_t type,
                                     const std::string&) {
    // Answers to other request types are ignored, so they cannot overwrite the configuration.
    if (type != kInitRequestType) return;
    applyInitAnswer(data);
}

void QqqPlatform::didFailedWithMessage(HttpClientRequest&, const std::string&, std::int32_t type,
                                       const std::string&) {
    if (type != kInitRequestType) return;
    auto d = delegate();
    if (d && d->initCallBack)
        initializationDidFailNotifyWithErrorCode(QqqPlatformCallbackResult::NetworkFailure, "网络连接失败");
}

// Copies the server's configuration into KGameData, tells the host the outcome or shows a notice,
// and finally queues a flush of stored click events. The lists are emptied before they are
// refilled, so a repeated initialisation does not double their entries.
void QqqPlatform::applyInitAnswer(const Json::Value& data) {
    auto game = KGameData::shareInstance();
    game->setInitDate(NSDate::now());
    game->getCurrentLocation();

    const Json::Value& config = qz::json::member(data, "config");
    game->gameUrl = text(config, "game");

    game->service.clear();
    for (const Json::Value* entry : objects(qz::json::path(config, {"service", "info"}))) {
        auto info = std::make_shared<KInfo>();
        info->name = text(*entry, "name");
        info->number = text(*entry, "number");
        game->service.push_back(std::move(info));
    }

    game->menu.clear();
    for (const Json::Value* entry : objects(qz::json::member(config, "list"))) {
        // Entries with a view other than 0 are left out of the menu. A view that is neither a
        // number nor text reads as 0 and keeps its entry.
        if (integer(*entry, "view") != 0) continue;
        auto item = std::make_shared<KMenuItem>();
        item->title = text(*entry, "name");
        item->imageURL = text(*entry, "img");
        item->highlightedImageURL = text(*entry, "img2");
        item->direction = text(*entry, "gourl");
        item->show = true;
        game->menu.push_back(std::move(item));
    }
    // Runs after the loop so that the floating view gets the complete new menu.
    if (touchParent_) touchParent_->addItemsWithArray(game->menu);

    const Json::Value& money = qz::json::member(config, "money");
    game->prompt = text(money, "prompt");
    game->money.clear();
    for (const Json::Value* entry : objects(qz::json::member(money, "list"))) {
        auto item = std::make_shared<KPayItem>();
        item->pid = integer(*entry, "id");
        item->name = text(*entry, "name");
        item->message = text(*entry, "message");
        item->view = integer(*entry, "view");
        // The pay type comes from the displayed name, not from the server's id, so a name the
        // table lacks becomes type 8 but stays in the list.
        item->payType = payTypeOf(item->name);
        // As with the menu, only entries with view 0 are kept; the others are built and then
        // dropped.
        if (item->view != 0) continue;
        game->money.push_back(std::move(item));
    }

    const Json::Value& notice = qz::json::member(config, "notice");
    const std::int32_t noticeType = integer(notice, "type");
    // Built whatever the type is, but shown only for types 1 and 2.
    const std::string noticeText = "\t\t\t" + text(notice, "title") + ":\n\n" + text(notice, "content");
    auto d = delegate();
    // Type 0 reports success. Type 1 reports maintenance and also shows a bulletin of type 3. Type
    // 2 shows a bulletin of type 2 without calling the host from here, and other values do
    // nothing. The host's callback runs at this point, after the lists are filled but before the
    // page addresses below are set.
    switch (noticeType) {
        case 0:
            if (d && d->initCallBack) initializationDidSucceedNotify();
            break;
        case 1:
            if (d && d->initCallBack)
                initializationDidFailNotifyWithErrorCode(QqqPlatformCallbackResult::ServiceUnderMaintenance,
                                                         "系统正在维护");
            showBulletinViewWithContent(noticeText, 3);
            break;
        case 2:
            showBulletinViewWithContent(noticeText, 2);
            break;
        default:
            break;
    }

    game->prizePackUrl = text(config, "libao");
    game->claimedPrizePackUrl = text(config, "mylibao");
    game->receivePrizePackUrl = text(config, "receivelibao");
    game->beginnerCardUrl = text(config, "xsk");
    game->receiveBeginnerCardUrl = text(config, "receivexsk");
    game->bbsUrl = text(config, "bbs");
    game->strategyUrl = text(config, "gonglue");
    game->sftPayFlag = qz::json::boolValue(qz::json::member(config, "use_sft"));

    const Json::Value stored = PublicKit::valueOfUserDefaultsForKey(kEventReportLogKey);
    // The check here only avoids queueing work for nothing. The sending itself goes to the report
    // queue because the two report calls are synchronous and would block this thread.
    if (stored.isArray() && stored.size() > 0) {
        std::weak_ptr<QqqPlatform> weak = weak_from_this();
        // Read again when it runs: a flush queued before may have sent or replaced the stored batch.
        reportQueue_->async([weak] {
            auto self = weak.lock();
            if (!self) return;
            const Json::Value batch = PublicKit::valueOfUserDefaultsForKey(kEventReportLogKey);
            if (batch.isArray()) self->sendEventReportWithArray(batch);
        });
    }
}

// Does nothing when the delegate is gone or has no callback, so callers may use it without
// checking first.
void QqqPlatform::initializationDidSucceedNotify() {
    auto d = delegate();
    if (!d || !d->initCallBack) return;
    QqqPlatformCallbackResult result;
    result.result = QqqPlatformCallbackResult::Success;
    d->initCallBack(result);
}

void QqqPlatform::initializationDidFailNotifyWithErrorCode(std::int32_t code, const std::string& message) {
    auto d = delegate();
    if (!d || !d->initCallBack) return;
    QqqPlatformCallbackResult result;
    // The result says only that it failed; the reason travels separately in errorCode, such as a
    // network failure or maintenance.
    result.result = QqqPlatformCallbackResult::Failure;
    result.errorCode = code;
    result.errorMessage = message;
    d->initCallBack(result);
}

// --- screens ---

void QqqPlatform::attachToRoot(const std::shared_ptr<UIViewController>& controller) {
    auto root = rootViewController();
    if (!root) return;
    // UIKit's order for a child controller: add the child, add its view, then tell it that the
    // move is done. Without a root controller the method has returned already and nothing is
    // shown.
    root->addChildViewController(controller);
    root->view()->addSubview(controller->view());
    controller->didMoveToParentViewController(root);
}

void QqqPlatform::login() {
    // The report and the screen are independent: the login screen appears without waiting, and the
    // outcome of the report is only logged.
    HttpManager::sendASynchronousSDKReportWithDictionary(
        {{"type", "1"}}, kWindowReportType, "",
        [](const std::shared_ptr<const NSHTTPURLResponse>& response, const std::optional<std::string>&,
           const std::shared_ptr<const NSError>& error) {
            KLog::debug("orvel--login window report %s", isSuccess(response, error) ? "sent" : "failed");
        });
    attachToRoot(std::make_shared<QxLoginViewController>());
}

// Clearing the user id makes payWithRechargeInfo ask for a login again unless a custom id is
// given. The old id must go too, because payment fills it only while it is empty and would
// otherwise keep the previous user's.
void QqqPlatform::logout() {
    auto user = KUser::shareInstance();
    user->setUid("");
    user->setOldUid("");
    user->setName("");
    user->setPassword("");
    user->setPhone("");
    user->setSign("");
    user->setTimestamp("");
}

void QqqPlatform::showBulletinViewWithContent(const std::string& content, std::int32_t type) {
    auto bulletin = std::make_shared<QxBulletinViewController>();
    bulletin->setType(type);
    bulletin->setContent(content);
    attachToRoot(bulletin);
}

void QqqPlatform::showAssistiveTouch() {
    // The flag is turned off by a payment with a custom user id, and this call then leaves the
    // icon hidden. Hiding does not look at the flag.
    if (showFloatIcon_ && touchParent_) touchParent_->showFloatParent();
}

void QqqPlatform::hideAssistiveTouch() {
    if (touchParent_) touchParent_->hideFloatParent();
}

// Starts a payment: checks who pays, hides the floating icon, leaves the order in KGameData and
// presents the first payment screen. The screens are handed only the custom id directly.
void QqqPlatform::payWithRechargeInfo(const QqqPlatformRechargeInfo& info) {
    auto user = KUser::shareInstance();
    // A custom id stands in for a login, so the user id is not checked. Its mere presence counts,
    // even if the text is empty.
    if (info.customUserId) {
        showFloatIcon_ = false;
    } else if (user->uid().empty()) {
        PublicKit::showToast("请先登录");
        return;
    }
    hideAssistiveTouch();

    auto game = KGameData::shareInstance();
    game->areaId = info.serverId;
    game->areaName = info.serverName;
    game->roleId = info.roleId;
    game->callbackInfo = info.userInfo;
    game->notifyUrl = info.notifyURL;
    game->clientSecret = info.clientSecret;

    // Keeps an old id that is already there. Otherwise it takes the custom id, or stays empty when
    // there is none.
    if (user->oldUid().empty()) user->setOldUid(info.customUserId.value_or(""));

    std::shared_ptr<UIViewController> screen;
    // A positive amount is fixed by the host, so the user goes straight to choosing a way to pay.
    // Zero or a negative amount leads to the amount screen first, with 0 stored as the amount.
    if (info.amount > 0) {
        game->isFixed = true;
        game->amount = info.amount;
        auto way = std::make_shared<QxPaymentWayViewController>();
        way->setCustomId(info.customUserId);
        screen = way;
    } else {
        game->isFixed = false;
        game->amount = 0;
        auto amount = std::make_shared<QxPaymentAmountViewController>();
        amount->setCustomId(info.customUserId);
        screen = amount;
    }
    auto navigation = std::make_shared<QxNavigationViewController>();
    navigation->initWithRootViewController(screen);
    // Without a root controller nothing is presented, though the order details stay in KGameData.
    if (auto root = rootViewController()) root->presentViewController(navigation, true);
}

// --- payment results ---

void QqqPlatform::handlePaymentCallbackURL(const std::shared_ptr<const NSURL>& url) {
    // The host part of the URL decides which wallet client gets it, so a URL without an authority
    // has nothing to go by and is dropped. The names are compared whole, and an unknown host is
    // ignored.
    if (!url || !url->hasAuthority()) return;
    const std::string& host = url->host();
    if (host == "safepay") {
        // The wallet client may answer later, so the callback holds a weak reference and does
        // nothing if the object is gone.
        std::weak_ptr<QqqPlatform> weak = weak_from_this();
        AlipayWalletClient::shared().processOrderWithPaymentResult(
            url->absoluteString(), [weak](const Json::Value& resultDic) {
                if (auto self = weak.lock())
                    self->handleAliPayCallBackResult(
                        QqqPlatformWalletResult::fromResultDictionary(resultDic));
            });
    } else if (host == "payresult") {
        TenpayClient::shared().handleURL(url->absoluteString());
    } else if (host == "pay") {
        WeChatClient::shared().handleOpenURL(url->absoluteString(), weak_from_this());
    }
}

void QqqPlatform::handleAliPayCallBackResult(const QqqPlatformWalletResult& result) {
    // A status other than paid is reported to the host as a failure without an alert.
    if (result.statusCode != QqqPlatformWalletResult::kPaid) {
        paymentDidFailNotifyWithType(QqqPlatformCallbackResult::Wallet);
    } else {
        // Starts as false and becomes true only if the result text and signature are present, both
        // key and signature decode, the key is not empty and the RSA check succeeds. A paid status
        // alone does not lead to a success callback. The pointers are tested before they are
        // dereferenced, so the order of the conditions matters.
        bool valid = false;
        if (!result.resultString.empty() && !result.signString.empty()) {
            const auto key = Crypto::base64Decode(KGameData::shareInstance()->alipayPubKey);
            const auto signature = Crypto::base64Decode(result.signString);
            valid = key && signature && !key->empty() &&
                    Crypto::rsaSha1Verify(*key, result.resultString, *signature);
        }
        if (valid) {
            showAlert("支付成功");
            paymentDidSucceedNotifyWithType(QqqPlatformCallbackResult::Wallet);
        } else {
            showAlert("交易验证失败，请联系客服");
            paymentDidFailNotifyWithType(QqqPlatformCallbackResult::Wallet);
        }
    }
    // Reached on every outcome, to bring back the icon that payWithRechargeInfo hid. It stays
    // hidden if that payment used a custom user id.
    showAssistiveTouch();
}

void QqqPlatform::tenpayDidFinish(std::int32_t code, const Json::Value& details) {
    if (code == 0) {
        showAlert("充值成功");
        paymentDidSucceedNotifyWithType(QqqPlatformCallbackResult::Tenpay);
        return;
    }
    paymentDidFailNotifyWithType(QqqPlatformCallbackResult::Tenpay);
    char message[512];
    // snprintf writes at most 511 bytes and a terminator, so a long server message is cut to fit.
    // The temporary string behind c_str() lives until the call is over, and a missing message
    // prints as nothing.
    std::snprintf(message, sizeof message, "充值失败：返回码：%d 返回消息：%s", code,
                  text(details, "retmsg").c_str());
    showAlert(message);
}

void QqqPlatform::onResp(const WeChatResponse& response) {
    // Responses of other kinds share this callback and must not be reported as payments.
    if (response.kind != WeChatResponse::Kind::Pay) return;
    if (response.errorCode == 0)
        paymentDidSucceedNotifyWithType(QqqPlatformCallbackResult::WeChat);
    else
        paymentDidFailNotifyWithType(QqqPlatformCallbackResult::WeChat);
}

void QqqPlatform::showAlert(const std::string& message) {
    // This object is the alert's delegate, held weakly. Dismissing the alert leads to
    // didDismissWithButtonIndex, which posts the notification that the view is closing.
    auto alert = std::make_shared<UIAlertView>("提示", message, weak_from_this(), "确定");
    alert->show();
}

void QqqPlatform::didDismissWithButtonIndex(UIAlertView&, int) {
    NSNotificationCenter::defaultCenter().postNotificationName(kViewWillClosedNotification);
}

// The one way out for payment results of all three wallets: the recharge type tells the host which
// one answered. Without a payment callback the result is dropped.
void QqqPlatform::sendPaymentResult(std::int32_t outcome, std::int32_t rechargeType) {
    auto d = delegate();
    if (!d || !d->paymentCallback) return;
    QqqPlatformCallbackResult result;
    result.result = outcome;
    result.rechargeType = rechargeType;
    d->paymentCallback(result);
}

void QqqPlatform::paymentDidSucceedNotifyWithType(std::int32_t rechargeType) {
    sendPaymentResult(QqqPlatformCallbackResult::Success, rechargeType);
}

void QqqPlatform::paymentDidFailNotifyWithType(std::int32_t rechargeType) {
    sendPaymentResult(QqqPlatformCallbackResult::Failure, rechargeType);
}

// --- click events ---

void QqqPlatform::enterBackground(const NSNotification&) {
    auto app = UIApplication::sharedApplication();
    // The expiry handler has to be made before the task id is known. Both share this cell, which
    // the assignment below fills, so the handler reads the real id when it runs.
    auto task = std::make_shared<UIBackgroundTaskIdentifier>(UIBackgroundTaskInvalid);
    std::weak_ptr<QqqPlatform> weak = weak_from_this();
    *task = app->beginBackgroundTaskWithExpirationHandler([weak, task] {
        if (auto self = weak.lock()) self->endBackgroundTask(*task);
    });
    // Without background time the method returns before the events are taken, so they remain in
    // KGameData for a later attempt.
    if (*task == UIBackgroundTaskInvalid) return;
    backgroundTask_ = *task;
    // A set, because the app can go to the background again while an earlier batch is still being
    // sent. backgroundTask_ holds only the latest id.
    runningTasks_.insert(*task);

    Json::Value batch = KGameData::shareInstance()->takeHitReportArray();
    const UIBackgroundTaskIdentifier id = *task;
    // The first function sends the batch on the report queue and the second ends the task
    // afterwards. The task is ended even for an empty batch, which the first one skips.
    reportQueue_->async(
        [weak, batch = std::move(batch)] {
            if (auto self = weak.lock()) self->sendEventReportWithArray(batch);
        },
        [weak, id] {
            if (auto self = weak.lock()) self->endBackgroundTask(id);
        });
}

void QqqPlatform::endBackgroundTask(UIBackgroundTaskIdentifier task) {
    // Expiry and completion both come here, on the main thread; only the first ends the task.
    if (runningTasks_.erase(task) == 0) return;
    UIApplication::sharedApplication()->endBackgroundTask(task);
    // If the current task ended, the last one still running takes its place. With 3 and 4 running
    // and 4 current, ending 4 makes 3 current, while ending 3 first leaves 4 as it is.
    if (backgroundTask_ == task)
        backgroundTask_ = runningTasks_.empty() ? UIBackgroundTaskInvalid : *runningTasks_.rbegin();
}

// Runs on the report queue and sends the same batch to two receivers, one after the other. The
// second is tried even if the first failed.
void QqqPlatform::sendEventReportWithArray(const Json::Value& batch) {
    // An empty batch leaves before the stored one is touched; going on could clear events that
    // were kept from an earlier failure.
    if (!batch.isArray() || batch.empty()) return;
    const auto eventLog = HttpManager::sendSynchronousHitCountReport2WithJsonArray(batch);
    const bool eventLogSent = eventLog && *eventLog == "success";
    const auto logReport = HttpManager::sendSynchronousHitCountReportWithJsonArray(batch);
    Json::Value answer;
    // The first receiver answers with the plain word "success", this one with JSON whose state
    // must be true. No answer or unreadable JSON counts as not sent.
    const bool logReportSent = logReport && qz::json::parse(*logReport, answer) &&
                               qz::json::boolValue(qz::json::member(answer, "state"));
    if (eventLogSent && logReportSent) {
        // The null value replaces the stored batch, and applyInitAnswer then finds no array and
        // queues nothing.
        PublicKit::setUserDefaultsValue(Json::Value(), kEventReportLogKey);
    } else {
        KLog::debug("orvel--click-event reports failed, the batch is kept");
        // The batch is kept whole if either receiver failed, so the next flush offers it to both
        // again.
        PublicKit::setUserDefaultsValue(batch, kEventReportLogKey);
    }
}

bool QqqPlatform::waitForReports(double boundSeconds) {
    return reportQueue_->waitUntilIdle(boundSeconds);
}
