// The recharge-card screen driven as a player would, on the front end's navigation controller presented over
// the game, against the platform API peer over loopback HTTP: the orders the peer decodes (type, fields, fen,
// face value, card code, sign), the input checks and refusals, success, failure, teardown, the picker, the
// password field's move, the debug log, and snapshots of every operator at both phone heights.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvel/Class/API/QqqPlatform.h"
#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "orvel/Class/View/Pay/QxPaymentInfoViewController.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/PlatformEndpoints.h"
#include "runtime/device/SCNetworkReachability.h"
#include "runtime/uikit/QzProgressDisplay.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UILayoutCheck.h"
#include "runtime/uikit/UIPickerView.h"
#include "runtime/uikit/UITextField.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/PlatformApiPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIKitTest.h"

namespace {

using qz::test::HttpPeer;
using qz::test::HttpResponse;
using qz::test::PlatformApiCall;
using qz::test::PlatformApiPeer;

constexpr const char kSecret[] = "cs-5e7c1a";
constexpr double kNow = 1700000000.75;
constexpr const char kNowText[] = "1700000000";
constexpr const char kAccepted[] = "订单提交成功，请耐心等待商品到账";

class PaymentRecorder : public QqqPlatformDelegate {
  public:
    PaymentRecorder() {
        paymentCallback = [this](const QqqPlatformCallbackResult& r) { results.push_back(r); };
    }
    std::vector<QqqPlatformCallbackResult> results;
};

struct Recharge {
    int cardType = 0;
    bool fixed = false;
    float amount = 0;
    bool sft = false;
};

class PaymentInfoTest : public qz::test::UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        ASSERT_TRUE(peer.running()) << peer.error();
        savedHome = NSHomeDirectory();
        NSSetHomeDirectory(home.path());
        ASSERT_TRUE(NSCreateHomeLayout());
        NSSetMainBundlePath(std::string(QZ_BINARY_DIR) + "/demo-bundle");
        std::string error;
        ASSERT_TRUE(PlatformEndpoints::setServer(peer.baseUrl(), error)) << error;
        SCNetworkReachability::setFlags(SCNetworkReachability::wifiFlags());
        NSDate::setNow(kNow);
        data->setFromId("ch01");
        data->setGameId("1001");
        data->resetRand();
        data->clientSecret = kSecret;
        data->areaId = "s1";
        data->areaName = "一区";
        data->roleId = "r9";
        data->callbackInfo = "cb-42";
        data->notifyUrl = "http://game.example/notify";
        KUser::shareInstance()->setOldUid("10086");
        KUser::shareInstance()->setName("玩家");
        QqqPlatform::sharedInstance()->setDelegate(recorder);
        nslog::setQuiet(true);
    }
    void TearDown() override {
        HttpManager::getInstance()->cancelAllRequests();
        peer.release();
        if (nav && root->presentedViewController()) root->dismissViewControllerAnimated(false);
        nav.reset();
        screen.reset();
        driver.settle();
        data->setDebug(false);
        data->sftPayFlag = false;
        data->isFixed = false;
        data->amount = 0;
        data->clientSecret.clear();
        data->areaId.clear();
        data->areaName.clear();
        data->roleId.clear();
        data->callbackInfo.clear();
        data->notifyUrl.clear();
        KUser::shareInstance()->setOldUid("");
        KUser::shareInstance()->setName("");
        QqqPlatform::sharedInstance()->setDelegate({});
        QzProgressDisplay::resetHistory();
        NSDate::useSystemTime();
        PlatformEndpoints::reset();
        SCNetworkReachability::reset();
        nslog::endCapture();
        nslog::setQuiet(false);
        NSSetHomeDirectory(savedHome);
        EXPECT_TRUE(api.faults().empty()) << api.faults().front();
        UIKitTest::TearDown();
    }

    // The screen pushed on the front end's navigation controller, presented over the game as the facade does.
    void open(const Recharge& s, std::optional<std::string> customId = std::nullopt) {
        data->isFixed = s.fixed;
        data->amount = s.amount;
        data->sftPayFlag = s.sft;
        screen = std::make_shared<QxPaymentInfoViewController>();
        screen->cardType = s.cardType;
        screen->customId = std::move(customId);
        nav = std::make_shared<QxNavigationViewController>();
        nav->initWithRootViewController(std::make_shared<UIViewController>());
        ASSERT_TRUE(root->presentViewController(nav, false));
        nav->pushViewController(screen, false);
        driver.settle();
        ASSERT_EQ(nav->topViewController(), screen);
    }
    // The presented stack as the player holds the phone (the screen shot of the landscape window shows it
    // turned); written beside the screen shots.
    void snapshotUpright(const std::string& suffix) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string dir = std::string(QZ_BINARY_DIR) + "/snapshots/";
        UISnapshot::ofView(nav->view())
            .writePNG(dir + info->test_suite_name() + "." + info->name() + suffix + ".png");
    }
    std::shared_ptr<UIView> find(const std::string& name) { return driver.find("name=" + name); }
    void pickRow(int row) {
        ASSERT_TRUE(driver.tap(find("cardMoneyField")));
        if (row > 0) {
            ASSERT_TRUE(screen->pickerView()->pickRow(row));
        }
        ASSERT_TRUE(driver.tap(driver.find("text=确定")));
        // The picker leaves with the keyboard's animation.
        ASSERT_TRUE(driver.waitFor([] { return !UIKeyboard::shared().isVisible(); }, 2));
        driver.wait(0.5);
    }
    void fillCard(const std::string& number, const std::string& password) {
        if (!number.empty()) {
            ASSERT_TRUE(driver.type(find("cardNumberField"), number));
        }
        if (!password.empty()) {
            ASSERT_TRUE(driver.type(find("cardPasswordField"), password));
        }
    }
    void confirm() { ASSERT_TRUE(driver.tap(find("confirmButton"))); }
    // The one untitled alert shown since the last call, pressed away.
    std::string takeAlert() {
        auto alerts = UIAlertView::visibleAlerts();
        if (alerts.size() != 1) return "<" + std::to_string(alerts.size()) + " alerts>";
        EXPECT_EQ(alerts[0]->title(), "");
        const std::string message = alerts[0]->message();
        alerts[0]->pressButtonAtIndex(0);
        driver.settle();
        return message;
    }
    // Runs until the order reached the peer and its answer the screen.
    PlatformApiCall sendAndWait() {
        const std::size_t before = api.calls().size();
        NSDate::setNow(kNow);
        confirm();
        EXPECT_TRUE(driver.waitFor([&] { return api.calls().size() > before && UIAlertView::visibleAlerts().size() == 1; }, 10));
        auto calls = api.calls();
        return calls.size() > before ? calls.back() : PlatformApiCall{};
    }

    HttpPeer peer;
    PlatformApiPeer api{peer, [] {
                            PlatformApiPeer::Options o;
                            o.clientSecret = kSecret;
                            return o;
                        }()};
    qz::test::TempDir home{"paymentinfo"};
    std::string savedHome;
    std::shared_ptr<KGameData> data = KGameData::shareInstance();
    std::shared_ptr<PaymentRecorder> recorder = std::make_shared<PaymentRecorder>();
    std::shared_ptr<QxNavigationViewController> nav;
    std::shared_ptr<QxPaymentInfoViewController> screen;
};

TEST_F(PaymentInfoTest, EachOrderTypeReachesThePeerWithItsFieldsAndItsSign) {
    struct Case {
        const char* what;
        Recharge recharge;
        int pickRow;  // -1: the face value row is hidden
        int type;
        const char* fen;
        const char* face;  // nullptr: no face value field
        const char* code;
    };
    const Case cases[] = {
        {"free 50, Unicom", {1, false, 50, false}, -1, 21, "5000", nullptr, "UNICOM"},
        {"fixed 30, mobile, 50 picked", {0, true, 30, false}, 3, 20, "3000", "5000", "SZX"},
        {"the same with the card flag", {0, true, 30, true}, 3, 19, "3000", "5000", "CM"},
        {"free 50, card flag, Telecom", {2, false, 50, true}, -1, 19, "5000", "0", "CT"},
        {"fixed 2.10, Unicom, first value", {1, true, 2.10f, false}, 0, 20, "210", "2000", "UNICOM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder->results.clear();
        open(c.recharge);
        EXPECT_EQ(find("cardMoneyField") != nullptr, c.pickRow >= 0) << "face value row shown only when fixed";
        if (c.pickRow >= 0) pickRow(c.pickRow);
        fillCard("1234-5678", "9876543");
        const PlatformApiCall call = sendAndWait();
        ASSERT_EQ(call.type, c.type);
        const std::vector<std::string>& f = call.fields;
        ASSERT_EQ(f.size(), c.face ? 13u : 12u);
        EXPECT_EQ(f[0], "10086");
        EXPECT_EQ(f[1], c.fen);
        EXPECT_EQ(f[2], "s1");
        EXPECT_EQ(f[3], "一区");
        EXPECT_EQ(f[4], "r9");
        EXPECT_EQ(f[5], "cb-42");
        EXPECT_EQ(f[6], "1234-5678");
        EXPECT_EQ(f[7], "9876543");
        EXPECT_EQ(f[8], c.code);
        std::size_t i = 9;
        if (c.face) {
            EXPECT_EQ(f[i++], c.face);
        }
        EXPECT_EQ(f[i++], "http://game.example/notify");
        EXPECT_EQ(f[i++], kNowText);
        EXPECT_EQ(f[i], PlatformApiPeer::orderSign({"10086", "s1", "一区", "r9", "cb-42", "http://game.example/notify",
                                                    kNowText},
                                                   kSecret));

        // Accepted: the notice, a pending card recharge for the delegate, the front end closed.
        EXPECT_EQ(takeAlert(), kAccepted);
        ASSERT_EQ(recorder->results.size(), 1u);
        EXPECT_EQ(recorder->results[0].result, 0);
        EXPECT_EQ(recorder->results[0].rechargeType, 3);
        EXPECT_TRUE(driver.waitFor([&] { return !root->presentedViewController() && !nav->view()->superview(); }, 2));
        EXPECT_FALSE(QzProgressDisplay::displayForView(screen->view()));
        EXPECT_EQ(QzProgressDisplay::history().front().text, "正在请求...");
        QzProgressDisplay::resetHistory();
        nav.reset();
        screen.reset();
    }
}

TEST_F(PaymentInfoTest, ChecksRunInOrderAndRefusedInputSendsNothing) {
    open({0, true, 30, false});
    confirm();
    EXPECT_EQ(takeAlert(), "请选择充值卡面额");
    pickRow(1);
    EXPECT_EQ(screen->cardMoney, 20);
    confirm();
    EXPECT_EQ(takeAlert(), "请输入充值卡卡号");
    fillCard("12|34", "");
    confirm();
    EXPECT_EQ(takeAlert(), "请输入充值卡卡号") << "a separator in the card number is refused like none";
    static_cast<UITextField&>(*find("cardNumberField")).setText("1234");
    confirm();
    EXPECT_EQ(takeAlert(), "请输入充值卡密码");
    fillCard("", "98|76");
    confirm();
    EXPECT_EQ(takeAlert(), "请输入充值卡密码");
    static_cast<UITextField&>(*find("cardPasswordField")).setText("9876");

    // A field from the game with a separator would shift every field after it.
    data->roleId = "r|9";
    confirm();
    EXPECT_EQ(takeAlert(), "生成订单流水号失败");
    data->roleId = "r9";
    for (const float amount : {1e10f, 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity()}) {
        data->amount = amount;
        confirm();
        EXPECT_EQ(takeAlert(), "请选择或输入金额") << amount;
    }
    driver.wait(0.5);
    EXPECT_TRUE(api.calls().empty());
    EXPECT_TRUE(recorder->results.empty());
    EXPECT_FALSE(QzProgressDisplay::displayForView(screen->view()));
}

TEST_F(PaymentInfoTest, AFreeAmountUnderOneYuanHasNoFaceValue) {
    open({1, false, 0.5f, false});
    EXPECT_EQ(screen->cardMoney, 0);
    EXPECT_FALSE(find("cardMoneyField")) << "hidden";
    fillCard("1234", "9876");
    confirm();
    EXPECT_EQ(takeAlert(), "请选择充值卡面额");
    EXPECT_TRUE(api.calls().empty());
}

TEST_F(PaymentInfoTest, AFailedOrderIsReportedAndTheScreenStays) {
    api.setFailure(20, 1, "卡号或密码错误");
    open({0, true, 30, false});
    pickRow(0);
    fillCard("1234", "9876");
    sendAndWait();
    EXPECT_EQ(takeAlert(), "卡号或密码错误");
    ASSERT_EQ(recorder->results.size(), 1u);
    const QqqPlatformCallbackResult& r = recorder->results[0];
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.errorCode, 8000);
    EXPECT_EQ(r.errorMessage, "网络请求失败");
    EXPECT_EQ(r.rechargeType, 3);
    EXPECT_EQ(root->presentedViewController(), nav);
    EXPECT_EQ(nav->topViewController(), screen);
    EXPECT_FALSE(QzProgressDisplay::displayForView(screen->view()));

    // Nobody listening: the transport's own message, the same report.
    std::string closed;
    {
        HttpPeer gone;
        closed = gone.baseUrl();
    }
    std::string error;
    ASSERT_TRUE(PlatformEndpoints::setServer(closed, error)) << error;
    driver.wait(0.5);  // the progress display fades out, covering the button until it goes
    confirm();
    ASSERT_TRUE(driver.waitFor([] { return UIAlertView::visibleAlerts().size() == 1; }, 10));
    EXPECT_NE(takeAlert(), "");
    ASSERT_EQ(recorder->results.size(), 2u);
    EXPECT_EQ(recorder->results[1].errorCode, 8000);
    EXPECT_EQ(root->presentedViewController(), nav);
}

TEST_F(PaymentInfoTest, AClosedScreensStalledOrderReachesNobody) {
    HttpResponse stall{200, {{"Content-Type", "application/json"}}, "{\"code\":0,\"data\":{}}"};
    stall.delivery = HttpResponse::Delivery::StallUntilRelease;
    api.setResponse(21, stall);
    open({1, false, 50, false});
    fillCard("1234", "9876");
    confirm();
    ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(10)));
    EXPECT_TRUE(QzProgressDisplay::displayForView(screen->view()));
    EXPECT_EQ(HttpManager::getInstance()->requestsDic().size(), 1u);
    root->dismissViewControllerAnimated(false);
    driver.settle();
    std::weak_ptr<QxPaymentInfoViewController> gone = screen;
    nav.reset();
    screen.reset();
    ASSERT_TRUE(gone.expired());
    EXPECT_TRUE(HttpManager::getInstance()->requestsDic().empty()) << "cancelled at teardown";
    peer.release();
    driver.wait(1);
    EXPECT_TRUE(recorder->results.empty());
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

TEST_F(PaymentInfoTest, TheOperatorDecidesLabelAndFaceValues) {
    open({2, true, 50, false});
    EXPECT_EQ(screen->cardLabel()->text(), "您选择了电信卡的充值方式");
    ASSERT_EQ(screen->cardLabel()->colorRanges().size(), 1u);
    EXPECT_EQ(screen->cardLabel()->colorRanges()[0].range.location, 4u);
    EXPECT_EQ(screen->cardLabel()->colorRanges()[0].range.length, 3u);
    EXPECT_EQ(screen->cardLabel()->colorRanges()[0].color, UIColor(249 / 255.0, 184 / 255.0, 68 / 255.0, 1));
    EXPECT_EQ(screen->amountLabel()->text(), "充值金额：50.00元");
    EXPECT_EQ(screen->greetingLabel()->text(), "玩家，欢迎您");

    ASSERT_TRUE(driver.tap(find("cardMoneyField")));
    auto picker = screen->pickerView();
    ASSERT_EQ(picker->numberOfRowsInComponent(0), 2);
    EXPECT_EQ(picker->titleForRow(0, 0), "50");
    EXPECT_EQ(picker->titleForRow(1, 0), "100");
    snapshotScreen(".picker");
    snapshotUpright(".picker.upright");
    // Turning alone changes nothing; "确定" takes the selected row, the first when never turned.
    ASSERT_TRUE(picker->pickRow(1));
    EXPECT_EQ(screen->cardMoney, 0);
    ASSERT_TRUE(picker->pickRow(0));
    ASSERT_TRUE(driver.tap(driver.find("text=确定")));
    EXPECT_EQ(static_cast<UITextField&>(*find("cardMoneyField")).text(), "50");
    EXPECT_EQ(screen->cardMoney, 50);
    EXPECT_FALSE(screen->cardMoneyField()->isEditing());

    // Appearing again rebuilds the list and keeps the pick.
    screen->cardType = 0;
    nav->pushViewController(std::make_shared<UIViewController>(), false);
    nav->popViewControllerAnimated(false);
    driver.settle();
    EXPECT_EQ(screen->cardLabel()->text(), "您选择了移动卡的充值方式");
    EXPECT_EQ(screen->pickerArray.size(), 7u);
    EXPECT_EQ(screen->cardMoney, 50);
}

TEST_F(PaymentInfoTest, GreetingAndPlainLabelBeforeVersionSix) {
    UIDevice::currentDevice()->setSystemVersion("5.1");
    KUser::shareInstance()->setName("");
    open({1, false, 6, false});
    EXPECT_EQ(screen->greetingLabel()->text(), "您还未登录");
    EXPECT_EQ(screen->cardLabel()->text(), "您选择了联通卡的充值方式");
    EXPECT_TRUE(screen->cardLabel()->colorRanges().empty());
    root->dismissViewControllerAnimated(false);
    driver.settle();
    open({1, false, 6, false}, std::string("c-1"));
    EXPECT_EQ(screen->greetingLabel()->text(), "") << "a custom id blanks it";
}

TEST_F(PaymentInfoTest, ThePasswordFieldLiftsTheViewOnPhonesOnly) {
    open({0, false, 10, false});
    auto view = screen->view();
    const double y = view->frame().origin.y;
    ASSERT_TRUE(driver.tap(find("cardNumberField")));
    driver.wait(0.3);
    EXPECT_EQ(view->frame().origin.y, y) << "the card number field moves nothing";
    ASSERT_TRUE(driver.tap(find("cardPasswordField")));
    EXPECT_EQ(view->frame().origin.y, y - 30);
    driver.wait(0.1);
    EXPECT_NEAR(view->presentationFrame().origin.y, y - 15, 1) << "half way after 0.1 s";
    driver.wait(0.2);
    EXPECT_EQ(view->presentationFrame().origin.y, y - 30);
    ASSERT_TRUE(driver.pressReturn(find("cardPasswordField")));
    driver.wait(0.3);
    EXPECT_EQ(view->frame().origin.y, y);
    root->dismissViewControllerAnimated(false);
    driver.settle();

    UIDevice::currentDevice()->setUserInterfaceIdiom(UIUserInterfaceIdiomPad);
    open({0, false, 10, false});
    const double padY = screen->view()->frame().origin.y;
    ASSERT_TRUE(driver.tap(find("cardPasswordField")));
    driver.wait(0.3);
    EXPECT_EQ(screen->view()->frame().origin.y, padY);
}

TEST_F(PaymentInfoTest, TheDebugLogHoldsTheCardNumberButNeverThePasswordOrTheSecret) {
    data->setDebug(true);
    nslog::beginCapture();
    open({0, true, 30, false});
    pickRow(3);
    fillCard("55501234", "31415926");
    sendAndWait();
    std::string all;
    for (const auto& line : nslog::captured()) all += line + "\n";
    EXPECT_NE(all.find("orvel--请求易宝支付"), std::string::npos) << all;
    const std::string copy = std::string("orvel--请求的数据：10086,3000,s1,一区,r9,cb-42,55501234,SZX,5000,") +
                             "http://game.example/notify," + kNowText + ",";
    EXPECT_NE(all.find(copy), std::string::npos) << all;
    EXPECT_NE(all.find("--PWD"), std::string::npos);
    EXPECT_EQ(all.find("31415926"), std::string::npos) << all;
    EXPECT_EQ(all.find(kSecret), std::string::npos) << all;
    takeAlert();
}

TEST_F(PaymentInfoTest, EveryOperatorFitsBothPhoneHeights) {
    for (const double height : {568.0, 480.0}) {
        for (int cardType = 0; cardType < 3; ++cardType) {
            for (const bool fixed : {true, false}) {
                const std::string name = "." + std::to_string(static_cast<int>(height)) + ".card" +
                                         std::to_string(cardType) + (fixed ? ".fixed" : ".free");
                SCOPED_TRACE(name);
                UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, height, 320));
                window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
                root = std::make_shared<UIViewController>();
                window->setRootViewController(root);
                window->makeKeyAndVisible();
                open({cardType, fixed, 30, false});
                fillCard("1234567890123456", "9876543210");
                screen->view()->endEditing(true);
                driver.wait(0.5);
                for (const auto& issue : UILayoutCheck::checkScreen()) ADD_FAILURE() << issue.message;
                snapshotUpright(name);
                root->dismissViewControllerAnimated(false);
                driver.settle();
                nav.reset();
                screen.reset();
                window->setHidden(true);
            }
        }
    }
}

}  // namespace
