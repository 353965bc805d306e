/*
 * Shows the payment ways held in KGameData's money list and starts the chosen one. A tapped row
 * leads to selectPayType, which pushes the card screen or calls requestOrder; the answer returns
 * through didRequestWithData, and the request type picks the pay method that reads it. KGameData
 * is the state shared by these steps: it supplies the amount and order secret, and its cipher must
 * be reseeded from an answer before anything in that answer is decrypted. Provider calls made
 * after a dismissal run from closures that hold copies of their values, since this screen may be
 * gone by then. Bank cards differ: the plugin works over this screen and ends in unionPayResult.
 */
#include "orvel/Class/View/Pay/QxPaymentWayViewController.h"

#include <algorithm>

#include "orvel/Class/API/QqqPlatform.h"
#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Public/KLog.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "orvel/Class/View/Pay/QxPaymentHeader.h"
#include "orvel/Class/View/Pay/QxPaymentInfoViewController.h"
#include "orvel/Class/View/Pay/QxRechargeOrder.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSError.h"
#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/foundation/URLEscaping.h"
#include "runtime/providers/AlipayWalletClient.h"
#include "runtime/providers/TenpayClient.h"
#include "runtime/providers/UnionPayCardPlugin.h"
#include "runtime/providers/WeChatClient.h"
#include "runtime/uikit/UIAlertView.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIScrollView.h"
#include "runtime/uikit/UITableView.h"
#include "runtime/uikit/UITableViewCell.h"

namespace {

// Shared by the wallet and WeChat paths for an answer that cannot be turned into a payable order.
constexpr const char* kBadAnswerMessage = "返回数据解析错误";
// Appended to returnScheme(), hence the leading "://". The ${...} marks are plain text to C++ and
// go out unchanged in the notify URL.
constexpr const char* kTenpayNotifyFormat =
    "://payresult?result=${result}&retcode=${retcode}&retmsg=${retmsg}&sp_data=${sp_data}";

// Callers test the result with empty() where a member is required, as payWithWallet does for
// content and sign and payWithBankCard for tn.
std::string text(const Json::Value& data, const char* key) {
    return qz::json::stringValue(qz::json::member(data, key));
}

// The URL scheme handed to the wallet and to Tenpay for the way back into the game: game id 1001
// gives "orvel-1001".
std::string returnScheme() {
    return "orvel-" + KGameData::shareInstance()->gameId();
}

// The answer's member names, for the debug log: its values hold the cipher's next seed.
std::string memberNames(const Json::Value& data) {
    // getMemberNames is only meant for objects, so an answer that is an array or a plain value is
    // logged as an empty string.
    if (!data.isObject()) return "";
    std::string names;
    for (const auto& name : data.getMemberNames()) names += (names.empty() ? "" : ", ") + name;
    return "{" + names + "}";
}

}  // namespace

// The key is the weak pointer stored by viewDidLoad; it stays empty if the view was never loaded,
// and requestOrder hands the same pointer to HttpManager.
QxPaymentWayViewController::~QxPaymentWayViewController() {
    HttpManager::getInstance()->cancelRequestsForHttpDelegate(httpDelegate_);
}

// The table is indexed by pay type, so its order is part of the contract. A new type needs an
// entry here, a wider range check and a case in selectPayType.
const char* QxPaymentWayViewController::iconNameForPayType(std::int32_t payType) {
    static const char* const icons[] = {"qqq_zgyd_icon", "qqq_zglt_icon", "qqq_zgdx_icon", "qqq_zfb_icon",
                                        "qqq_cft_icon",  "qqq_bank_icon", "qqq_xyk_icon",  "qqq_wx_icon"};
    if (payType < 0 || payType > 7) return nullptr;
    return icons[payType];
}

std::optional<std::string> QxPaymentWayViewController::fromIdFromFile() {
    return QqqPlatform::sharedInstance()->fromIdFromFile();
}

void QxPaymentWayViewController::loadView() {
    // viewDidLoad casts the root view to UIScrollView without a check, so the view set here has to
    // remain a scroll view.
    setView(QxPaymentHeader::contentScrollView());
    // The frames count from the bar's bottom edge, not from under the bar.
    setEdgesForExtendedLayout(UIRectEdgeNone);
}

void QxPaymentWayViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // shared_from_this requires the controller to be owned by a shared_ptr already, so it cannot
    // live on the stack.
    auto self = std::static_pointer_cast<QxPaymentWayViewController>(shared_from_this());
    // Has to be set before the first order: requestOrder passes this pointer as the receiver of
    // the answer.
    httpDelegate_ = std::static_pointer_cast<HttpDelegate>(self);
    setTitle("充值方式");
    navigationItem()->setHidesBackButton(true);

    auto root = view();
    root->setBackgroundColor(PublicKit::colorWithHexValue(0xF1F2F6, 1));
    // The view loads at the screen's size as it reads now, landscape over the game; the stack stands upright.
    const CGSize size = root->bounds().size;
    // The shorter side is the upright width in either orientation: 568 x 320 and 320 x 568 both
    // give 320.
    const double width = std::min(size.width, size.height);

    avatarView_ = QxPaymentHeader::avatarView();
    root->addSubview(avatarView_);
    greetingLabel_ = QxPaymentHeader::greetingLabel(CGRectMake(92, 18, 200, 20), customId_);
    root->addSubview(greetingLabel_);

    amountLabel_ = QxPaymentHeader::amountLabel(CGRectMake(92, 43, 200, 20));
    root->addSubview(amountLabel_);

    // The table is made tall enough for the whole list because its own scrolling is off and the
    // root view scrolls instead. With five ways it is 200 high and spans 90 to 290, and the tips
    // start at 305. The height is computed once here, while the row count is read from KGameData
    // on each call.
    const double listHeight = kRowHeight * static_cast<double>(KGameData::shareInstance()->money.size());
    wayTable_ = std::make_shared<UITableView>(CGRectMake(0, 90, width, listHeight));
    wayTable_->setName("wayTable");
    wayTable_->setScrollEnabled(false);
    wayTable_->setRowHeight(kRowHeight);
    wayTable_->setDataSource(self);
    wayTable_->setDelegate(self);
    // No separators for rows that are not there.
    wayTable_->setTableFooterView(std::make_shared<UIView>(CGRectZero));
    root->addSubview(wayTable_);

    tipsLabel_ = QxPaymentHeader::tipsLabel(CGRectMake(20, 90 + listHeight + 15, 280, 45));
    root->addSubview(tipsLabel_);
    // The content ends 15 points below the tips; without a content size the scroll view would not
    // scroll to them on a short screen.
    std::static_pointer_cast<UIScrollView>(root)->setContentSize(
        CGSizeMake(width, CGRectGetMaxY(tipsLabel_->frame()) + 15));
}

void QxPaymentWayViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Read at each appearance, not once at load, so a changed amount shows when the player comes
    // back to this screen.
    amountLabel_->setText(QxPaymentHeader::amountText(KGameData::shareInstance()->amount));
    // The root of the stack for a fixed amount; pushed by the amount screen otherwise.
    if (auto navigation = std::dynamic_pointer_cast<QxNavigationViewController>(navigationController()))
        navigation->setBackButtonHidden(KGameData::shareInstance()->isFixed);
}

long QxPaymentWayViewController::numberOfRowsInSection(UITableView&, long) {
    // Null entries count as rows too, which keeps a row number equal to its index in money for the
    // cell and selection methods.
    return static_cast<long>(KGameData::shareInstance()->money.size());
}

std::shared_ptr<UITableViewCell> QxPaymentWayViewController::cellForRowAtIndexPath(
    UITableView& tableView, const NSIndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kCellIdentifier);
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    const auto& money = KGameData::shareInstance()->money;
    const auto row = static_cast<std::size_t>(indexPath.row);
    // Entries are pointers, so the index and the null check both come before the dereference
    // below.
    if (indexPath.row < 0 || row >= money.size() || !money[row]) return cell;
    const KPayItem& item = *money[row];
    const char* icon = iconNameForPayType(item.payType);
    // A type without an icon sets a null image on purpose: a recycled cell would otherwise keep
    // the icon of its previous row.
    cell->imageView()->setImage(icon ? PublicKit::setLocaImage(icon) : nullptr);
    auto label = cell->textLabel();
    label->setText(item.name);
    label->setTextColor(UIColor::lightGrayColor());
    label->setFont(UIFont::systemFontOfSize(16));
    const float version = UIDevice::currentDevice()->systemVersionFloat();
    // The label gets a white background below version 7 and from 8 on; 7.x keeps its own. So 6.1
    // and 8.0 are painted and 7.1 is not.
    if (version < 7.0f || version >= 8.0f) label->setBackgroundColor(UIColor::whiteColor());
    cell->setName("way" + std::to_string(item.payType));
    return cell;
}

void QxPaymentWayViewController::didSelectRowAtIndexPath(UITableView& tableView,
                                                         const NSIndexPath& indexPath) {
    // Done before the checks, so the highlight clears even when the row starts no payment.
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto& money = KGameData::shareInstance()->money;
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.row < 0 || row >= money.size() || !money[row]) return;
    selectPayType(money[row]->payType);
}

// Maps the way's type to an action: 0 to 2 open the card screen, 3 orders with type 16, 4 with 17,
// 5 and 6 with 18, and 7 with 22. Other values do nothing.
void QxPaymentWayViewController::selectPayType(std::int32_t payType) {
    switch (payType) {
        case 0:
        case 1:
        case 2: {
            auto card = std::make_shared<QxPaymentInfoViewController>();
            // Both fields are filled in before the push, because the card screen expects its card
            // type before its view loads.
            card->cardType = payType;
            card->customId = customId_;
            if (auto navigation = navigationController()) navigation->pushViewController(card, true);
            return;
        }
        case 3:
            KLog::debug("orvel--请求支付宝支付");
            return requestOrder(16);
        case 4: {
            // Checked before ordering, so no order is requested that the player has no client to
            // pay with. The alert needs no delegate: "是" carries its own action, and "否" just
            // closes it.
            if (TenpayClient::shared().isClientAvailable()) {
                KLog::debug("orvel--请求财付通支付");
                return requestOrder(17);
            }
            auto alert = std::make_shared<UIAlertView>(
                "提示", "未安装支持安全支付服务的财付通客户端，是否现在去安装？",
                std::weak_ptr<UIAlertViewDelegate>(), "否");
            alert->addButtonWithTitle("是", [] { TenpayClient::shared().openStorePage(); });
            alert->show();
            return;
        }
        case 5:
        // Types 5 and 6 have separate icons but share one order type, so the answer no longer
        // tells which of them was tapped.
        case 6:
            KLog::debug("orvel--请求银联支付");
            return requestOrder(18);
        case 7: {
            const WeChatClient& wechat = WeChatClient::shared();
            // Both checks precede the order, and installation comes first so that a missing app is
            // not reported as an outdated one.
            if (!wechat.isAppInstalled()) return showAlert("未安装微信");
            if (!wechat.isAppSupportApi()) return showAlert("当前微信版本不支持支付");
            return requestOrder(22);
        }
        default:
            return;
    }
}

// Validates, joins and signs the order, then sends it. Both refusals return before the cipher is
// reset or the loading view appears, so they leave nothing to undo.
void QxPaymentWayViewController::requestOrder(std::int32_t type) {
    auto data = KGameData::shareInstance();
    // The amount travels in fen as a 32-bit decimal: a fixed amount it cannot carry is refused before any
    // order, as the amount screen refuses a typed one.
    const auto fen = QxRechargeOrder::fenOfAmount(data->amount);
    if (!fen) return PublicKit::showSimpleAlertWithMessage(QxRechargeOrder::kBadAmountMessage, "");
    const QxRechargeOrder order = QxRechargeOrder::current();
    // Must pass before join() is called on the same fields.
    if (!order.fieldsCanBeJoined()) return showAlert(QxRechargeOrder::kBadFieldsMessage);

    // The values travel without names, so their position is their meaning. The signature goes
    // last; inserting or swapping a field changes what the platform reads.
    const std::string value = QxRechargeOrder::join(
        {order.userId, std::to_string(*fen), order.areaId, order.areaName, order.roleId, order.callbackInfo,
         order.notifyUrl, order.time, order.signWithSecret(data->clientSecret)});
    // Starts the request without a carried-over seed; the wallet and WeChat answers bring their
    // own and reseed before decrypting.
    data->resetRand(std::nullopt);
    HttpManager::getInstance()->requestWithParaValue(value, httpDelegate_, type);
    PublicKit::showLoadingView(view(), "正在请求...");
}

void QxPaymentWayViewController::didRequestWithData(HttpClientRequest&, const Json::Value& data,
                                                    std::int32_t type, const std::string& identifier) {
    // Comes before the dispatch, so the loading view shown by requestOrder is gone whichever
    // branch follows, including those that show an alert or dismiss.
    PublicKit::hideLoadingView(view());
    switch (type) {
        case 16:
            KLog::debug("request:%d\ndataDic:%s\nrequestIdentifier:%s", type, memberNames(data).c_str(),
                        identifier.c_str());
            return payWithWallet(data);
        case 17:
            return payWithTenpay(data);
        case 18:
            return payWithBankCard(data);
        case 22:
            // A null WeChat answer is dropped here without an alert; the other types pass their
            // data on and check it themselves.
            if (!data.isNull()) payWithWeChat(data);
            return;
        default:
            return;
    }
}

void QxPaymentWayViewController::didFailedWithMessage(HttpClientRequest&, const std::string& message,
                                                      std::int32_t, const std::string&) {
    // The counterpart of the hide in didRequestWithData: a failed order of whatever type must also
    // release the screen.
    PublicKit::hideLoadingView(view());
    // An answer without a message would leave an empty alert.
    showAlert(message.empty() ? "网络请求失败" : message);
}

// Builds the order string, stores the key for the result check, then dismisses and starts the
// wallet.
void QxPaymentWayViewController::payWithWallet(const Json::Value& data) {
    const std::string content = text(data, "content");
    const std::string sign = text(data, "sign");
    // Without both halves, or with content that is no escaped UTF-8, there is no order the wallet could pay.
    const std::optional<std::string> unescaped =
        content.empty() || sign.empty() ? std::nullopt : qz::url::percentDecode(content);
    if (!unescaped) return showAlert(kBadAnswerMessage);
    // Only content is unescaped; sign is inserted as received. Content "a%3D1" with sign "XY"
    // becomes a=1&sign="XY"&sign_type="RSA".
    const std::string orderString = *unescaped + "&sign=\"" + sign + "\"&sign_type=\"RSA\"";

    auto game = KGameData::shareInstance();
    // Has to precede the decrypt below, which works with the seed from this same answer.
    game->resetRand(text(data, "rand"));
    // The key the facade checks the wallet's signed result with.
    game->alipayPubKey = game->decrypt(text(data, "rsa_alipay_public")).value_or("");
    const std::string scheme = returnScheme();
    KLog::debug("orvel--appScheme---%s", scheme.c_str());
    KLog::debug("\n\npara:\ncontent:%s\nsign:%s\nalipayPkey:(%zu characters)\n", unescaped->c_str(),
                sign.c_str(), game->alipayPubKey.size());

    // Captures the two strings by value and not this screen, which the dismissal may destroy. The
    // result goes to the facade for the same reason.
    dismissThen([orderString, scheme] {
        AlipayWalletClient::shared().payOrder(orderString, scheme, [](const Json::Value& resultDic) {
            QqqPlatform::sharedInstance()->handleAliPayCallBackResult(
                QqqPlatformWalletResult::fromResultDictionary(resultDic));
        });
    });
}

void QxPaymentWayViewController::payWithTenpay(const Json::Value& data) {
    Json::Value dictionary(Json::objectValue);
    dictionary[TenpayClient::kTokenId] = text(data, "token_id");
    dictionary[TenpayClient::kBargainorId] = text(data, "bargainor_id");
    dictionary[TenpayClient::kNotifyURL] = returnScheme() + kTenpayNotifyFormat;
    dictionary[TenpayClient::kPayDelegate] = "QqqPlatform";
    dictionary[TenpayClient::kPayDidFinishSelector] = "tenpayDidFinish:details:";

    dismissThen([dictionary] {
        // The callback holds the facade weakly, so a pending payment does not keep it alive; a
        // result arriving after it is gone is dropped.
        std::weak_ptr<QqqPlatform> facade = QqqPlatform::sharedInstance();
        std::shared_ptr<const NSError> error;
        const bool paying = TenpayClient::shared().pay(
            dictionary,
            [facade](std::int32_t code, const Json::Value& details) {
                if (auto platform = facade.lock()) platform->tenpayDidFinish(code, details);
            },
            &error);
        // pay() reports a failed start by returning false. The error object may still be null, in
        // which case the alert shows the prefix alone.
        if (!paying)
            PublicKit::showSimpleAlertWithMessage("错误原因：" + (error ? error->localizedDescription() : ""),
                                                  "调用错误");
        // Runs whether or not the payment started, so the assistive touch comes back after a
        // failed start too.
        QqqPlatform::sharedInstance()->showAssistiveTouch();
    });
}

void QxPaymentWayViewController::payWithBankCard(const Json::Value& data) {
    const std::string tn = text(data, "tn");
    KLog::debug("orvel--tn---%s", tn.c_str());
    // Without a transaction number the plugin has nothing to pay, so the flow stops while this
    // screen is still up to show the alert.
    if (tn.empty()) return showAlert("生成订单流水号失败");
    auto self = std::static_pointer_cast<QxPaymentWayViewController>(shared_from_this());
    // This screen is passed twice: as the controller the plugin runs over, and weakly as the
    // delegate that receives unionPayResult. Hence no dismissThen here.
    UnionPayCardPlugin::shared().startPay(tn, "00", self, std::weak_ptr<UnionPayCardPluginDelegate>(self));
}

// Unlike the wallet's answer, the whole order is encrypted: "r" holds the seed and "d" the JSON
// text with the payment fields.
void QxPaymentWayViewController::payWithWeChat(const Json::Value& data) {
    auto game = KGameData::shareInstance();
    // The seed must be in place before "d" is decrypted on the next line.
    game->resetRand(text(data, "r"));
    const std::optional<std::string> plain = game->decrypt(text(data, "d"));
    Json::Value answer;
    // The order of the tests matters: plain is dereferenced only once it is known to hold a value,
    // and members are read only from an object.
    if (!plain || !qz::json::parse(*plain, answer) || !answer.isObject()) return showAlert(kBadAnswerMessage);
    if (qz::json::intValue(qz::json::member(answer, "retcode")) != 0) return;

    WeChatClient::PayRequest request;
    request.appId = text(answer, "appid");
    request.partnerId = text(answer, "partnerid");
    request.prepayId = text(answer, "prepayid");
    request.nonceStr = text(answer, "noncestr");
    request.timeStamp = qz::json::longLongValue(qz::json::member(answer, "timestamp"));
    request.package = text(answer, "package");
    request.sign = text(answer, "sign");
    // The request is copied into the closure, so it outlives both this method and the screen.
    dismissThen([request] { WeChatClient::shared().sendPayRequest(request); });
}

// Translates the plugin's result string into the facade's callback record. Only the exact strings
// "success" and "cancel" are recognised; anything else, an empty string included, counts as a
// failure.
void QxPaymentWayViewController::unionPayResult(const std::string& result) {
    KLog::debug("orvel--result:%s", result.c_str());
    QqqPlatformCallbackResult record;
    if (result == "success")
        record.result = QqqPlatformCallbackResult::Success;
    else if (result == "cancel")
        record.result = QqqPlatformCallbackResult::Cancelled;
    else
        record.result = QqqPlatformCallbackResult::Failure;
    record.rechargeType = QqqPlatformCallbackResult::BankCard;
    auto delegate = QqqPlatform::sharedInstance()->delegate();
    // Both the delegate and its callback may be unset, and the result is then not reported to the
    // game.
    if (delegate && delegate->paymentCallback) delegate->paymentCallback(record);
    // Posted after the callback and for success only, so a cancelled or failed payment leaves the
    // way list open for another try.
    if (result == "success")
        NSNotificationCenter::defaultCenter().postNotificationName(QqqPlatform::kViewWillClosedNotification);
}

// Exactly one branch runs, so `then` is called once at most from here. When the stack was not
// presented there is no dismissal to wait for, and it runs at once, before this method returns.
void QxPaymentWayViewController::dismissThen(std::function<void()> then) {
    auto navigation = navigationController();
    if (navigation && navigation->presentingViewController())
        navigation->dismissViewControllerAnimated(true, std::move(then));
    else
        then();
}

void QxPaymentWayViewController::showAlert(const std::string& message, const std::string& title) {
    PublicKit::showSimpleAlertWithMessage(message, title);
}
