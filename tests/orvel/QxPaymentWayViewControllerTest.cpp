// The recharge amount and payment way screens, opened by the facade's payWithRechargeInfo over the game and
// driven as a player would, against the platform API peer over loopback HTTP (it decodes each order and
// checks its sign) and the real payment provider stand-ins: the amount filter, the fen of each amount, every
// way's row, a whole recharge per provider with the result it delivers, the refused answers and orders,
// failures, teardown, the debug log, and snapshots at both phone heights.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvel/Class/API/QqqPlatform.h"
#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "orvel/Class/View/Pay/QxPaymentAmountViewController.h"
#include "orvel/Class/View/Pay/QxPaymentInfoViewController.h"
#include "orvel/Class/View/Pay/QxPaymentWayViewController.h"
#include "orvel/Class/View/Pay/QxRechargeOrder.h"
#include "runtime/device/SCNetworkReachability.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/PlatformEndpoints.h"
#include "runtime/foundation/URLEscaping.h"
#include "runtime/providers/AlipayWalletClient.h"
#include "runtime/providers/PaymentProviders.h"
#include "runtime/providers/ProviderRecords.h"
#include "runtime/providers/TenpayClient.h"
#include "runtime/providers/UnionPayCardPlugin.h"
#include "runtime/providers/WeChatClient.h"
#include "runtime/uikit/QzProgressDisplay.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UILayoutCheck.h"
#include "runtime/uikit/UIOverlayWindow.h"
#include "runtime/uikit/UIScrollView.h"
#include "runtime/uikit/UITableView.h"
#include "runtime/uikit/UITapGestureRecognizer.h"
#include "runtime/uikit/UITextField.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/PlatformApiPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRsaKeyPair.h"
#include "tests/support/UIKitTest.h"

namespace {

using qz::test::HttpResponse;
using qz::test::PlatformApiCall;
using qz::test::PlatformApiPeer;
using qz::test::TestRsaKeyPair;

constexpr const char kSecret[] = "cs-7d2b90";
constexpr double kNow = 1700000000.75;
constexpr const char kNowText[] = "1700000000";
constexpr const char kContent[] = R"(partner="2088"&out_trade_no="o1"&subject="元宝"&total_fee="6.00")";

class Recorder : public QqqPlatformDelegate {
  public:
    Recorder() {
        paymentCallback = [this](const QqqPlatformCallbackResult& r) { payments.push_back(r); };
        sdkViewClosedCallback = [this] { ++closed; };
    }
    std::vector<QqqPlatformCallbackResult> payments;
    int closed = 0;
};

struct Way {
    const char* name;
    int payType;
};
const std::vector<Way> kAllWays = {{"移动充值卡", 0}, {"联通充值卡", 1}, {"电信充值卡", 2}, {"支付宝", 3},
                                   {"财付通", 4},     {"储蓄卡", 5},     {"信用卡", 6},     {"微信支付", 7}};

class PaymentWayTest : public qz::test::UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        ASSERT_TRUE(peer.running()) << peer.error();
        ASSERT_TRUE(TestRsaKeyPair::shared().valid()) << TestRsaKeyPair::shared().error();
        savedHome = NSHomeDirectory();
        savedBundle = NSMainBundlePath();
        NSSetHomeDirectory(home.path());
        ASSERT_TRUE(NSCreateHomeLayout());
        NSSetMainBundlePath(std::string(QZ_BINARY_DIR) + "/demo-bundle");
        std::string error;
        ASSERT_TRUE(PlatformEndpoints::setServer(peer.baseUrl(), error)) << error;
        SCNetworkReachability::setFlags(SCNetworkReachability::wifiFlags());
        HttpManager::setRequestSettings({2.0});
        NSDate::setNow(kNow);
        nslog::setQuiet(true);
        PaymentProviders::reset();
        AlipayWalletClient::shared().setSigningKeyFile(TestRsaKeyPair::shared().privateKeyFile());
        QqqPlatform::resetForTesting();
        platform->setDelegate(recorder);
        data->setFromId("ch01");
        data->setGameId("1001");
        data->resetRand();
        data->prompt = "1元=10元宝";
        data->alipayPubKey.clear();
        setWays({kAllWays[0], kAllWays[3], kAllWays[6]});
        auto user = KUser::shareInstance();
        user->setUid("7");
        user->setOldUid("10086");
        user->setName("玩家");
    }
    void TearDown() override {
        HttpManager::getInstance()->cancelAllRequests();
        peer.release();
        if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
        driver.settle();
        QqqPlatform::resetForTesting();
        PaymentProviders::reset();
        data->setDebug(false);
        data->money.clear();
        data->prompt.clear();
        data->isFixed = false;
        data->amount = 0;
        data->alipayPubKey.clear();
        auto user = KUser::shareInstance();
        for (auto set : {&KUser::setUid, &KUser::setOldUid, &KUser::setName}) ((*user).*set)("");
        HttpManager::setRequestSettings({});
        NSDate::useSystemTime();
        PlatformEndpoints::reset();
        SCNetworkReachability::reset();
        nslog::endCapture();
        nslog::setQuiet(false);
        NSSetMainBundlePath(savedBundle);
        NSSetHomeDirectory(savedHome);
        for (const auto& fault : api.faults()) ADD_FAILURE() << fault;
        UIKitTest::TearDown();
    }

    void setWays(const std::vector<Way>& ways) {
        data->money.clear();
        for (const Way& w : ways) {
            auto item = std::make_shared<KPayItem>();
            item->name = w.name;
            item->payType = w.payType;
            data->money.push_back(item);
        }
    }
    QqqPlatformRechargeInfo recharge(float amount) const {
        QqqPlatformRechargeInfo info;
        info.roleId = "r9";
        info.serverId = "s1";
        info.serverName = "一区";
        info.notifyURL = "http://game.example/notify";
        info.userInfo = "cb-42";
        info.clientSecret = kSecret;
        info.amount = amount;
        info.customUserId = customId;
        return info;
    }
    // The recharge stack as the facade opens it, settled.
    void open(float amount) {
        platform->payWithRechargeInfo(recharge(amount));
        driver.settle();
        nav = std::dynamic_pointer_cast<QxNavigationViewController>(root->presentedViewController());
        ASSERT_TRUE(nav);
    }
    std::shared_ptr<QxPaymentWayViewController> wayScreen() const {
        return nav ? std::dynamic_pointer_cast<QxPaymentWayViewController>(nav->topViewController())
                   : nullptr;
    }
    std::shared_ptr<UIView> find(const std::string& selector) { return driver.find(selector); }
    // A free amount typed or pressed on the amount screen and confirmed.
    void confirmAmount() {
        ASSERT_TRUE(driver.tap(find("name=confirmButton")));
        driver.settle();
    }
    void tapWay(int payType) {
        auto screen = wayScreen();
        ASSERT_TRUE(screen);
        const auto& money = data->money;
        for (std::size_t row = 0; row < money.size(); ++row)
            if (money[row]->payType == payType) {
                auto cell = screen->wayTable()->cellForRowAtIndexPath(NSIndexPath{0, static_cast<long>(row)});
                ASSERT_TRUE(cell) << row;
                ASSERT_TRUE(driver.tap(cell)) << driver.dump();
                return;
            }
        FAIL() << "no way of type " << payType;
    }
    // Selects the way and runs until its order has reached the peer and its answer (or failure) the screen.
    PlatformApiCall order(int payType) {
        const std::size_t before = api.calls().size();
        tapWay(payType);
        EXPECT_TRUE(driver.waitFor(
            // The display gone entirely: while it fades out it still takes the touches.
            [&] {
                return api.calls().size() > before &&
                       QzProgressDisplay::allDisplaysForView(wayScreen()->view()).empty();
            },
            10))
            << api.calls().size() << " calls, " << UIAlertView::shownAlerts().size() << " alerts "
            << UIAlertView::visibleAlerts().size() << " visible, hud "
            << (QzProgressDisplay::displayForView(wayScreen()->view()) != nullptr);
        driver.settle();
        auto calls = api.calls();
        return calls.size() > before ? calls.back() : PlatformApiCall{};
    }
    std::vector<std::string> alertTexts() const {
        std::vector<std::string> out;
        for (const auto& a : UIAlertView::shownAlerts()) out.push_back(a->title() + "|" + a->message());
        return out;
    }
    void pressAlert(const std::string& title) {
        auto alerts = UIAlertView::visibleAlerts();
        ASSERT_FALSE(alerts.empty());
        ASSERT_TRUE(alerts.back()->pressButtonWithTitle(title));
        // Its window swallows touches until it has gone.
        EXPECT_TRUE(driver.waitFor(
            [] {
                auto w = UIAlertView::alertWindow();
                return !w || w->isHidden();
            },
            2));
    }
    // The stack gone and its dismissal's completion run.
    bool stackClosed() {
        if (!driver.waitFor([&] { return !root->presentedViewController(); }, 3)) return false;
        driver.wait(UIViewController::presentationDuration + 0.1);
        return true;
    }
    std::string walletAnswerContent() const { return qz::url::escapeComponent(kContent); }

    qz::test::HttpPeer peer;
    PlatformApiPeer api{peer, [] {
                            PlatformApiPeer::Options o;
                            o.clientSecret = kSecret;
                            o.walletPublicKey = TestRsaKeyPair::shared().publicKeyBase64();
                            return o;
                        }()};
    qz::test::TempDir home{"paymentway"};
    std::string savedHome, savedBundle;
    std::optional<std::string> customId;
    std::shared_ptr<QqqPlatform> platform = QqqPlatform::sharedInstance();
    std::shared_ptr<KGameData> data = KGameData::shareInstance();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<QxNavigationViewController> nav;
};

TEST_F(PaymentWayTest, TheAmountFieldFilterLetsDigitsInButNoLeadingZero) {
    struct Case {
        std::size_t at;
        const char* inserted;
        bool accepted;
    };
    const Case cases[] = {{0, "", true},    {0, "1", true},   {0, "9", true},   {0, "0", false},
                          {0, "a", false},  {0, "05", false}, {0, "50x", true}, {1, "0", true},
                          {3, "9", true},   {1, "-", false},  {2, " ", false},  {1, "元", false},
                          {0, "１", false}, {2, "", true}};
    for (const Case& c : cases)
        EXPECT_EQ(QxPaymentAmountViewController::acceptsChange(NSMakeRange(c.at, c.inserted[0] ? 1 : 0),
                                                               c.inserted),
                  c.accepted)
            << c.at << " '" << c.inserted << "'";

    // The same filter as a player types.
    open(0);
    auto field = std::dynamic_pointer_cast<UITextField>(find("name=amountField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->keyboardType(), UIKeyboardTypeNumberPad);
    driver.type(field, "0");
    EXPECT_EQ(field->text(), "");
    driver.type(field, "105");
    EXPECT_EQ(field->text(), "105");
    ASSERT_TRUE(driver.deleteBackward(field, 3));
    EXPECT_EQ(field->text(), "");
}

TEST_F(PaymentWayTest, EachAmountReachesThePeerInFenBesideTheSignedFields) {
    struct Case {
        float yuan;
        const char* shown;
        const char* fen;
    };
    const Case cases[] = {{6.0f, "充值金额：6.00元", "600"},
                          {19.99f, "充值金额：19.99元", "1999"},
                          {1.005f, "充值金额：1.00元", "100"},
                          {2.10f, "充值金额：2.10元", "210"},
                          {0.53f, "充值金额：0.53元", "53"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        open(c.yuan);
        auto screen = wayScreen();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->amountLabel()->text(), c.shown);
        EXPECT_TRUE(nav->backButton()->isHidden()) << "the way screen is the root of a fixed amount";
        api.setFailure(16, 1, "stop here");
        const PlatformApiCall call = order(3);
        ASSERT_EQ(call.type, 16);
        ASSERT_EQ(call.fields.size(), 9u);
        // The clock moves with the run loop's virtual time: seconds since 1970, truncated.
        const std::string time = call.fields[7];
        EXPECT_TRUE(time >= kNowText && time < "1700000100") << time;
        const std::vector<std::string> expected{
            "10086",
            c.fen,
            "s1",
            "一区",
            "r9",
            "cb-42",
            "http://game.example/notify",
            time,
            PlatformApiPeer::orderSign(
                {"10086", "s1", "一区", "r9", "cb-42", "http://game.example/notify", time}, kSecret)};
        root->dismissViewControllerAnimated(false);
        driver.settle();
        UIAlertView::resetRecords();
    }

    // A free amount: the preset 5000 into the field, confirmed, ordered on the pushed way screen.
    open(0);
    EXPECT_TRUE(nav->backButton()->isHidden());
    ASSERT_TRUE(driver.tap(find("name=amountButton5000")));
    EXPECT_EQ(std::dynamic_pointer_cast<UITextField>(find("name=amountField"))->text(), "5000");
    confirmAmount();
    ASSERT_TRUE(wayScreen());
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_FALSE(nav->backButton()->isHidden()) << "pushed: the way screen leads back to the amount";
    EXPECT_EQ(wayScreen()->amountLabel()->text(), "充值金额：5000.00元");
    api.setFailure(16, 1, "stop here");
    EXPECT_EQ(order(3).fields.at(1), "500000");
}

TEST_F(PaymentWayTest, AnAmountTheOrderCannotCarryIsRefusedBeforeAnyOrder) {
    // Typed: nothing, "0" left by a deletion, a paste beyond the fen field.
    open(0);
    auto field = std::dynamic_pointer_cast<UITextField>(find("name=amountField"));
    ASSERT_TRUE(field);
    confirmAmount();
    pressAlert("确定");
    // "10" with its "1" deleted: the filter lets any deletion through.
    driver.type(field, "10");
    EXPECT_TRUE(QxPaymentAmountViewController::acceptsChange(NSMakeRange(0, 1), ""));
    field->setText("0");
    confirmAmount();
    pressAlert("确定");
    field->setText("");
    ASSERT_TRUE(driver.paste(field, "99999999999"));
    EXPECT_EQ(field->text(), "99999999999");
    confirmAmount();
    pressAlert("确定");
    EXPECT_EQ(alertTexts(), std::vector<std::string>(3, "|请选择或输入金额"));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    root->dismissViewControllerAnimated(false);
    driver.settle();
    UIAlertView::resetRecords();

    // Fixed by the game: under a fen, and beyond the field.
    for (const float yuan : {0.004f, 3.0e7f}) {
        open(yuan);
        tapWay(3);
        driver.settle();
        pressAlert("确定");
        root->dismissViewControllerAnimated(false);
        driver.settle();
    }
    EXPECT_EQ(alertTexts(), std::vector<std::string>(2, "|请选择或输入金额"));
    EXPECT_TRUE(api.calls(16).empty());
}

TEST_F(PaymentWayTest, EachRowDoesWhatItsWayAndTheProvidersAllow) {
    setWays({kAllWays.begin(), kAllWays.end()});
    data->money.push_back(std::make_shared<KPayItem>());
    data->money.back()->name = "其他";
    data->money.back()->payType = 8;
    customId = "cu-1";
    open(30);

    // The card ways push the card screen with the card type and the custom id.
    for (int cardType = 0; cardType < 3; ++cardType) {
        tapWay(cardType);
        driver.settle();
        auto card = std::dynamic_pointer_cast<QxPaymentInfoViewController>(nav->topViewController());
        ASSERT_TRUE(card) << cardType;
        EXPECT_EQ(card->cardType, cardType);
        EXPECT_EQ(card->customId, std::optional<std::string>("cu-1"));
        nav->popViewControllerAnimated(false);
        driver.settle();
    }

    // No Tenpay client: the install question; "否" does nothing, "是" opens the store page.
    TenpayClient::shared().setClientAvailable(false);
    tapWay(4);
    driver.settle();
    pressAlert("否");
    tapWay(4);
    driver.settle();
    pressAlert("是");
    auto shown = UIAlertView::shownAlerts();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->title(), "提示");
    EXPECT_EQ(shown[0]->message(), "未安装支持安全支付服务的财付通客户端，是否现在去安装？");
    EXPECT_EQ(shown[0]->buttonTitleAtIndex(0), "否");
    EXPECT_EQ(shown[0]->buttonTitleAtIndex(1), "是");
    ASSERT_EQ(ProviderRecords::of("tenpay").size(), 1u);
    EXPECT_EQ(ProviderRecords::of("tenpay")[0].operation, "store-page");

    // WeChat missing, then unable to pay.
    WeChatClient::shared().setAppInstalled(false);
    tapWay(7);
    driver.settle();
    pressAlert("确定");
    WeChatClient::shared().setAppInstalled(true);
    WeChatClient::shared().setAppSupportsApi(false);
    tapWay(7);
    driver.settle();
    pressAlert("确定");
    // A way of another name.
    tapWay(8);
    driver.settle();

    std::vector<std::string> texts = alertTexts();
    texts.erase(texts.begin(), texts.begin() + 2);
    EXPECT_EQ(texts, (std::vector<std::string>{"提示|未安装微信", "提示|当前微信版本不支持支付"}));
    EXPECT_TRUE(api.calls().empty());
    EXPECT_EQ(nav->topViewController(), wayScreen());
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    EXPECT_FALSE(wayScreen()->wayTable()->indexPathForSelectedRow()) << "rows are deselected";

    // Rows: the way's icon and name, the disclosure indicator.
    auto table = wayScreen()->wayTable();
    auto cell = table->cellForRowAtIndexPath(NSIndexPath{0, 3});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "cell_identifier");
    EXPECT_EQ(cell->textLabel()->text(), "支付宝");
    EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryDisclosureIndicator);
    EXPECT_TRUE(cell->imageView()->image());
    EXPECT_FALSE(table->cellForRowAtIndexPath(NSIndexPath{0, 8})->imageView()->image());
}

TEST_F(PaymentWayTest, TheWalletPaysTheSignedOrderAfterTheDismissalAndTheFacadeChecksItsResult) {
    for (const bool forged : {false, true}) {
        SCOPED_TRACE(forged ? "forged" : "signed");
        TestRsaKeyPair other;
        if (forged) AlipayWalletClient::shared().setSigningKeyFile(other.privateKeyFile());
        open(6);
        api.setAnswer(16, api.walletOrderAnswer(walletAnswerContent(), "c2lnbg==", "rand-0042"));
        // The dismissal starts with the answer; the wallet is paid only once it has ended.
        tapWay(3);
        ASSERT_TRUE(driver.waitFor([&] { return !root->presentedViewController(); }, 10));
        EXPECT_TRUE(ProviderRecords::of("wallet").empty());
        ASSERT_TRUE(stackClosed());
        // Paid after the dismissal: the content unescaped, the platform's sign, the return scheme.
        auto pays = ProviderRecords::of("wallet");
        ASSERT_EQ(pays.size(), 1u);
        EXPECT_EQ(
            pays[0].fields,
            (ProviderRecords::Fields{{"order", std::string(kContent) + R"(&sign="c2lnbg=="&sign_type="RSA")"},
                                     {"scheme", "orvel-1001"}}));
        EXPECT_EQ(data->alipayPubKey, TestRsaKeyPair::shared().publicKeyBase64());
        EXPECT_EQ(data->s(), "rand-0042");
        EXPECT_TRUE(recorder->payments.empty());

        ASSERT_TRUE(AlipayWalletClient::shared().completeWithCallback(9000, "ok"));
        driver.settle();
        ASSERT_EQ(recorder->payments.size(), 1u);
        EXPECT_EQ(recorder->payments[0].result, forged ? 1 : 0);
        EXPECT_EQ(recorder->payments[0].rechargeType, 0);
        EXPECT_EQ(alertTexts(),
                  std::vector<std::string>{forged ? "提示|交易验证失败，请联系客服" : "提示|支付成功"});
        recorder->payments.clear();
        UIAlertView::resetRecords();
        PaymentProviders::reset();
        AlipayWalletClient::shared().setSigningKeyFile(TestRsaKeyPair::shared().privateKeyFile());
    }
}

TEST_F(PaymentWayTest, AWalletAnswerThatIsNoOrderIsNotPaid) {
    const std::string sign = "c2lnbg==";
    const std::vector<Json::Value> answers = {
        api.walletOrderAnswer("", sign, "r1"), api.walletOrderAnswer(walletAnswerContent(), "", "r1"),
        api.walletOrderAnswer("partner%3D%ZZ", sign, "r1"),
        api.walletOrderAnswer("%C3%28", sign, "r1"),  // no UTF-8
    };
    open(6);
    for (const Json::Value& answer : answers) {
        api.setAnswer(16, answer);
        order(3);
        pressAlert("确定");
    }
    EXPECT_EQ(alertTexts(), std::vector<std::string>(4, "提示|返回数据解析错误"));
    EXPECT_TRUE(root->presentedViewController()) << "no dismissal";
    EXPECT_TRUE(ProviderRecords::of("wallet").empty());
}

TEST_F(PaymentWayTest, TenpayPaysWithTheDictionaryAndItsResultReachesTheFacade) {
    Json::Value answer;
    answer["token_id"] = "T-77";
    answer["bargainor_id"] = 1900000109;  // read loosely
    api.setAnswer(17, answer);
    setWays({kAllWays[4]});
    open(0);
    ASSERT_TRUE(driver.tap(find("name=amountButton30")));
    confirmAmount();
    order(4);
    ASSERT_TRUE(stackClosed());
    auto pays = ProviderRecords::of("tenpay");
    ASSERT_EQ(pays.size(), 1u);
    EXPECT_EQ(pays[0].fields,
              (ProviderRecords::Fields{
                  {"token_id", "T-77"},
                  {"bargainor_id", "1900000109"},
                  {"client_notifyurl",
                   "orvel-1001://"
                   "payresult?result=${result}&retcode=${retcode}&retmsg=${retmsg}&sp_data=${sp_data}"},
                  {"pay_delegate", "QqqPlatform"},
                  {"pay_did_finish_selector", "tenpayDidFinish:details:"},
                  {"accepted", "yes"}}));
    const auto url = TenpayClient::shared().resultURL(0, "ok");
    ASSERT_TRUE(url);
    platform->handlePaymentCallbackURL(NSURL::URLWithString(*url));
    driver.settle();
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"提示|充值成功"});
    ASSERT_EQ(recorder->payments.size(), 1u);
    EXPECT_EQ(recorder->payments[0].result, 0);
    EXPECT_EQ(recorder->payments[0].rechargeType, 2);
}

TEST_F(PaymentWayTest, ARefusedTenpayPaymentSaysWhy) {
    Json::Value answer;
    answer["token_id"] = "T-78";
    answer["bargainor_id"] = "1900000109";
    api.setAnswer(17, answer);
    TenpayClient::shared().setRefusal("参数错误");
    setWays({kAllWays[4]});
    open(12);
    order(4);
    ASSERT_TRUE(stackClosed());
    driver.settle();
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"调用错误|错误原因：参数错误"});
    EXPECT_TRUE(recorder->payments.empty());
}

TEST_F(PaymentWayTest, TheBankCardPluginRunsOverTheScreenAndReportsHere) {
    struct Case {
        const char* result;
        int reported;
        bool closes;
    };
    const Case cases[] = {
        {"cancel", 2, false}, {"fail", 1, false}, {"SUCCESS", 1, false}, {"success", 0, true}};
    setWays({kAllWays[5], kAllWays[6]});
    open(8);
    int way = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Json::Value answer;
        answer["tn"] = std::string("tn-") + c.result;
        api.setAnswer(18, answer);
        order(way);
        way = way == 5 ? 6 : 5;
        ASSERT_TRUE(UnionPayCardPlugin::shared().isRunning());
        auto start = ProviderRecords::of("card").back();
        EXPECT_EQ(start.operation, "start");
        EXPECT_EQ(start.fields, (ProviderRecords::Fields{{"tn", std::string("tn-") + c.result},
                                                         {"mode", "00"},
                                                         {"presenter", "QxPaymentWayViewController"},
                                                         {"accepted", "yes"}}));
        ASSERT_TRUE(UnionPayCardPlugin::shared().deliverResult(c.result));
        // The plugin's screen goes first, then the screen hears.
        driver.wait(UIViewController::presentationDuration + 0.1);
        ASSERT_EQ(recorder->payments.size(), 1u);
        EXPECT_EQ(recorder->payments[0].result, c.reported);
        EXPECT_EQ(recorder->payments[0].rechargeType, 1);
        recorder->payments.clear();
        if (c.closes) {
            EXPECT_TRUE(stackClosed());
            EXPECT_EQ(recorder->closed, 1);
        } else {
            EXPECT_TRUE(root->presentedViewController());
            EXPECT_EQ(recorder->closed, 0);
        }
    }
    EXPECT_TRUE(UIAlertView::shownAlerts().empty());

    // No order number.
    open(8);
    api.setAnswer(18, Json::Value(Json::objectValue));
    order(5);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"提示|生成订单流水号失败"});
    EXPECT_FALSE(UnionPayCardPlugin::shared().isRunning());
}

TEST_F(PaymentWayTest, ABankCardResultAfterItsScreenHasGoneReachesNobody) {
    setWays({kAllWays[5]});
    Json::Value answer;
    answer["tn"] = "tn-1";
    api.setAnswer(18, answer);
    open(8);
    order(5);
    ASSERT_TRUE(UnionPayCardPlugin::shared().isRunning());
    // The player closes the front end under the plugin: both go.
    nav->closeView();
    ASSERT_TRUE(stackClosed());
    nav.reset();
    driver.settle();
    EXPECT_FALSE(UnionPayCardPlugin::shared().deliverResult("success"));
    EXPECT_TRUE(recorder->payments.empty());
}

TEST_F(PaymentWayTest, WeChatSendsThePayRequestOfTheDecipheredAnswer) {
    setWays({kAllWays[7]});
    Json::Value pay;
    pay["appid"] = "wx1001";
    pay["partnerid"] = "1230000109";
    pay["prepayid"] = "wx2017";
    pay["noncestr"] = "5K8264ILTKCH16CQ2502SI8ZNMTM67VS";
    pay["timestamp"] = "1412000000";
    pay["package"] = "Sign=WXPay";
    pay["sign"] = "C380BEC2BFD727A4B6845133519F3AD6";
    pay["retcode"] = 0;
    api.setAnswer(22, PlatformApiPeer::wechatAnswer("r-0077", pay));
    open(18);
    order(7);
    ASSERT_TRUE(stackClosed());
    auto sent = ProviderRecords::of("wechat");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fields, (ProviderRecords::Fields{{"appid", "wx1001"},
                                                       {"partnerid", "1230000109"},
                                                       {"prepayid", "wx2017"},
                                                       {"noncestr", "5K8264ILTKCH16CQ2502SI8ZNMTM67VS"},
                                                       {"timestamp", "1412000000"},
                                                       {"package", "Sign=WXPay"},
                                                       {"sign", "C380BEC2BFD727A4B6845133519F3AD6"},
                                                       {"sent", "yes"}}));
    WeChatResponse response;
    const auto url = WeChatClient::shared().resultURL(response, "wx1001");
    ASSERT_TRUE(url);
    platform->handlePaymentCallbackURL(NSURL::URLWithString(*url));
    driver.settle();
    ASSERT_EQ(recorder->payments.size(), 1u);
    EXPECT_EQ(recorder->payments[0].result, 0);
    EXPECT_EQ(recorder->payments[0].rechargeType, 4);
}

TEST_F(PaymentWayTest, AWeChatAnswerThatIsNoPayRequestIsNotSent) {
    setWays({kAllWays[7]});
    open(18);
    // "d" that is no JSON under "r": an alert.
    Json::Value bad;
    bad["r"] = "r-1";
    bad["d"] = PlatformApiPeer::encrypt("{not json", "r-1");
    api.setAnswer(22, bad);
    order(7);
    pressAlert("确定");
    // "d" under another "r": no text at all.
    bad["d"] = PlatformApiPeer::encrypt("{}", "r-2");
    api.setAnswer(22, bad);
    order(7);
    pressAlert("确定");
    // A non-zero retcode: nothing at all.
    Json::Value refused;
    refused["retcode"] = "1";
    refused["retmsg"] = "余额不足";
    api.setAnswer(22, PlatformApiPeer::wechatAnswer("r-3", refused));
    order(7);
    EXPECT_EQ(alertTexts(), std::vector<std::string>(2, "提示|返回数据解析错误"));
    EXPECT_TRUE(root->presentedViewController());
    EXPECT_TRUE(ProviderRecords::of("wechat").empty());
}

TEST_F(PaymentWayTest, AFailedOrSeparatedOrderShowsWhyAndAClosedScreensOrderCallsNobody) {
    open(6);
    api.setFailure(16, 1, "服务器维护中");
    order(3);
    pressAlert("确定");
    HttpResponse closed;
    closed.delivery = HttpResponse::Delivery::CloseUnanswered;
    api.setResponse(16, closed);
    order(3);
    auto texts = alertTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "提示|服务器维护中");
    EXPECT_EQ(texts[1].rfind("提示|", 0), 0u);
    EXPECT_GT(texts[1].size(), std::string("提示|").size());
    UIAlertView::resetRecords();
    root->dismissViewControllerAnimated(false);
    driver.settle();

    // A "|" in a field of the game: no order.
    auto info = recharge(6);
    info.roleId = "r9|x";
    platform->payWithRechargeInfo(info);
    driver.settle();
    nav = std::dynamic_pointer_cast<QxNavigationViewController>(root->presentedViewController());
    ASSERT_TRUE(nav);
    tapWay(3);
    driver.settle();
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"提示|生成订单流水号失败"});
    UIAlertView::resetRecords();
    root->dismissViewControllerAnimated(false);
    driver.settle();

    // Closed while its order stalls: cancelled; the late answer reaches nobody.
    HttpResponse stall;
    stall.delivery = HttpResponse::Delivery::StallUntilRelease;
    api.setResponse(16, stall);
    open(6);
    const std::size_t before = api.calls().size();
    tapWay(3);
    ASSERT_TRUE(api.waitForCalls(before + 1, std::chrono::seconds(5)));
    std::weak_ptr<QxPaymentWayViewController> gone = wayScreen();
    nav->closeView();
    ASSERT_TRUE(stackClosed());
    nav.reset();
    driver.settle();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(HttpManager::getInstance()->requestsDic().empty());
    peer.release();
    driver.wait(0.5);
    EXPECT_TRUE(UIAlertView::shownAlerts().empty());
    EXPECT_TRUE(ProviderRecords::of("wallet").empty());
}

TEST_F(PaymentWayTest, TheDebugLogFollowsTheOrderButHoldsNoSecret) {
    data->setDebug(true);
    nslog::beginCapture();
    setWays({kAllWays[3], kAllWays[5]});
    open(6);
    api.setAnswer(16, api.walletOrderAnswer(walletAnswerContent(), "c2lnbg==", "rand-0042"));
    order(3);
    ASSERT_TRUE(stackClosed());
    open(6);
    Json::Value card;
    card["tn"] = "tn-55";
    api.setAnswer(18, card);
    order(5);
    ASSERT_TRUE(UnionPayCardPlugin::shared().deliverResult("cancel"));
    driver.wait(UIViewController::presentationDuration + 0.1);
    std::string all;
    for (const auto& line : nslog::captured()) all += line + "\n";
    for (const char* expected :
         {"orvel--请求支付宝支付", "orvel--appScheme---orvel-1001", "orvel--请求银联支付",
          "orvel--tn---tn-55", "orvel--result:cancel", "content:partner="})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
    for (const std::string& secret : {std::string(kSecret), std::string("rand-0042"),
                                      TestRsaKeyPair::shared().publicKeyBase64().substr(40, 40)})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << "\n" << all;
}

TEST_F(PaymentWayTest, BothScreensFitBothPhoneHeights) {
    for (const double height : {568.0, 480.0}) {
        for (const std::size_t ways : {std::size_t{3}, kAllWays.size()}) {
            for (const bool fixed : {true, false}) {
                const std::string name = "." + std::to_string(static_cast<int>(height)) + "." +
                                         std::to_string(ways) + "ways" + (fixed ? ".fixed" : ".free");
                SCOPED_TRACE(name);
                UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, height, 320));
                window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
                root = std::make_shared<UIViewController>();
                window->setRootViewController(root);
                window->makeKeyAndVisible();
                setWays(ways == 3 ? std::vector<Way>{kAllWays[0], kAllWays[3], kAllWays[7]} : kAllWays);
                customId = fixed ? std::optional<std::string>("cu-1") : std::nullopt;
                open(fixed ? 6.5f : 0);
                if (!fixed) {
                    for (const auto& issue : UILayoutCheck::checkScreen()) ADD_FAILURE() << issue.message;
                    snapshotScreen(name + ".amount");
                    auto screen =
                        std::dynamic_pointer_cast<QxPaymentAmountViewController>(nav->topViewController());
                    ASSERT_TRUE(screen);
                    EXPECT_EQ(screen->greetingLabel()->text(), "玩家，欢迎您");
                    ASSERT_TRUE(driver.tap(find("name=amountButton100")));
                    confirmAmount();
                }
                auto way = wayScreen();
                ASSERT_TRUE(way);
                EXPECT_EQ(way->greetingLabel()->text(), fixed ? "" : "玩家，欢迎您");
                const CGRect list = way->wayTable()->frame();
                EXPECT_EQ(list.size.height, 40.0 * ways);
                EXPECT_EQ(way->tipsLabel()->frame().origin.y, 90 + 40.0 * ways + 15);
                EXPECT_EQ(way->tipsLabel()->text(), "温馨提示\n1元=10元宝\n充值中遇到问题，可联系Xv客服");
                for (const auto& issue : UILayoutCheck::checkScreen()) ADD_FAILURE() << issue.message;
                snapshotScreen(name + ".way");
                // Whatever runs past the bottom scrolls into view.
                auto scroll = std::dynamic_pointer_cast<UIScrollView>(way->view());
                ASSERT_TRUE(scroll);
                scroll->setContentOffset(scroll->maximumContentOffset());
                const CGRect tips = way->tipsLabel()->convertRectToView(way->tipsLabel()->bounds(), nullptr);
                EXPECT_LE(CGRectGetMaxY(tips), height) << name;
                EXPECT_GE(tips.origin.y, 64) << name;
                if (height == 480 && ways == kAllWays.size()) snapshotScreen(name + ".way.scrolled");
                root->dismissViewControllerAnimated(false);
                driver.settle();
                nav.reset();
            }
        }
    }
}

TEST_F(PaymentWayTest, EditingTheAmountMovesThePhoneScreenUpAndATapEndsIt) {
    open(0);
    auto screen = std::dynamic_pointer_cast<QxPaymentAmountViewController>(nav->topViewController());
    ASSERT_TRUE(screen);
    const double y = screen->view()->frame().origin.y;
    ASSERT_TRUE(driver.tap(find("name=amountField")));
    driver.wait(0.3);
    EXPECT_EQ(screen->view()->frame().origin.y, y - 44);
    ASSERT_TRUE(screen->tap());
    ASSERT_TRUE(driver.tap(find("name=amountPromptLabel")));
    driver.wait(0.3);
    EXPECT_FALSE(screen->amountField()->isFirstResponder());
    EXPECT_FALSE(screen->tap());
    EXPECT_EQ(screen->view()->frame().origin.y, y);
    EXPECT_TRUE(screen->view()->gestureRecognizers().empty());
}

}  // namespace
