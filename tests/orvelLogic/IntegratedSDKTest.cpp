// The integration facade with the real front end over loopback HTTP: the platform API peer and the integration
// API peer on one server, a temporary home, alerts pressed through the UI driver, results heard as the
// notifications the channel layer observes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "orvel/Class/View/Common/QxAssistiveTouchParentView.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "orvel/Class/View/Pay/QxPaymentAmountViewController.h"
#include "orvelLogic/Factories/QxPlatformSDKFactory.h"
#include "orvelLogic/Model/QxIntegratedSDKCallBackResult.h"
#include "orvelLogic/Model/QxIntegratedSDKConfiguration.h"
#include "orvelLogic/Model/QxIntegratedSDKInitInfo.h"
#include "orvelLogic/Model/QxIntegratedSDKPaymentInfo.h"
#include "orvelLogic/Products/ZwelSDK/QxZwelSDK.h"
#include "orvelLogic/QxIntegratedSDK.h"
#include "orvelLogic/Util/network/QxURLRequestManager.h"
#include "qz/BuildSettings.h"
#include "runtime/device/CLLocationManager.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/providers/TenpayClient.h"
#include "tests/orvel/FacadeFixture.h"
#include "tests/support/IntegrationApiPeer.h"
#include "tests/support/PeerCrypto.h"

namespace qz::test {
namespace {

using Kind = IntegrationApiCall::Kind;

// Each test pushes on one of three places, the facade, the adapter's posting operations or the
// platform's delegate, and then reads what came out: the records in `heard`, the calls kept by
// `intapi`, the shared configuration, the front end's data and the alerts. The facade, adapter and
// configuration are shared objects that outlive a test, so set-up and tear-down both reset the
// facade and the configuration. A test that resets the front end has to set the delegate again
// before it goes on. Requests and screens finish only while the driver runs, so wait or settle
// before comparing counts.
struct Heard {
    std::string name;
    std::optional<QxIntegratedSDKCallBackResult> result;  // none: no record in the user info
    // Whether the notification carried an object. The tests expect none, so an observer has to
    // tell notifications apart by name and record.
    bool hadSender = false;
};

// `platform`, `data`, `api`, `peer`, `driver`, `root` and `home` are inherited from FacadeTest;
// this class adds the integration layer on top of them.
class IntegratedSDKTest : public FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        QxIntegratedSDKConfiguration::sharedConfiguration().reset();
        sdk->resetForTesting();
        platform->setDelegate(zwel);  // the front end's reset dropped it
        // Paying blocks the caller until the order is answered or this time-out passes, so the
        // value bounds how long a test can hang on a missing answer.
        QxURLRequestManager::setOrderTimeout(5);
        CLLocationManager::reset();
        // One handler serves all five names and stores them in order of arrival, so a test that
        // expects a single entry in `heard` also proves that none of the other four was posted.
        for (const char* name :
             {kXvIntegratedSDKInitResultNotification, kXvIntegratedSDKLoginResultNotification,
              kXvIntegratedSDKPaymentResultNotification, kXvIntegratedSDKLogoutResultNotification,
              kXvIntegratedSDKCloseViewResultNotification})
            observations.push_back(NSNotificationCenter::defaultCenter().observe(
                name, {}, [this](const NSNotification& n) {
                    // The record is copied into `heard`, so a later change to the posted object
                    // cannot alter what a test compares.
                    auto r = n.userInfoObject<QxIntegratedSDKCallBackResult>(kXvIntegratedSDKCallBackResultKey);
                    heard.push_back({n.name, r ? std::optional(*r) : std::nullopt, bool(n.object)});
                }));
        // The platform app id "1001" and the integration game id "2002" differ on purpose: with
        // equal values, a mix-up between the two would go unnoticed.
        init->appId = "1001";
        // The sign-in tests compute their expected signatures with this same constant, so the two
        // must change together.
        init->appKey = qz::settings::kPlatformAppKey;
        init->ccFromId = "ch01";
        init->gameIdForXv = "2002";
        init->gameNameForXv = "测试";
        init->weixinAppId = "wx1001";
        init->assitiveLocation = 3;
        init->orientation = 3;
    }
    void TearDown() override {
        // The handlers write to `heard` through `this`, and `heard` is declared after
        // `observations` and so destroyed before them. Dropping the observations first means no
        // handler outlives what it writes to, and the resets below are not recorded.
        observations.clear();
        sdk->resetForTesting();
        QxIntegratedSDKConfiguration::sharedConfiguration().reset();
        QxURLRequestManager::setOrderTimeout(0);
        CLLocationManager::reset();
        FacadeTest::TearDown();
    }

    QxIntegratedSDKConfiguration& configuration() { return QxIntegratedSDKConfiguration::sharedConfiguration(); }

    // Returns copies in order of arrival, so a result taken before further calls does not grow
    // with them.
    std::vector<Heard> heardOf(const std::string& name) const {
        std::vector<Heard> out;
        for (const auto& h : heard)
            if (h.name == name) out.push_back(h);
        return out;
    }
    // Adds each comparison as 0 or 1: with calls active, user_login, active the answer for
    // "active" is 2. The peer's calls pile up over the whole test, so compare with an earlier
    // count where a test has several rounds.
    std::size_t sdkStatistics(const std::string& type) const {
        std::size_t n = 0;
        for (const auto& c : intapi.calls()) n += c.kind == Kind::SdkStatistics && c.value("ac") == type;
        return n;
    }
    // Initialises through the facade and runs until the init result was heard and the answers have come.
    void initialise(std::size_t inits = 1) {
        // Counting from what was already heard lets a test initialise repeatedly: with 2 results
        // heard and one more init, the wait is for 3, not for the 2 that are there.
        const std::size_t before = heardOf(kXvIntegratedSDKInitResultNotification).size();
        // The inits go out back to back without running the driver between them, which is how a
        // test gets a second init in before the first result.
        for (std::size_t i = 0; i < inits; ++i) sdk->initSDKWithInitInfo(init);
        // A time-out here returns from this helper only; the calling test carries on to its own
        // checks.
        ASSERT_TRUE(driver.waitFor(
            [&] { return heardOf(kXvIntegratedSDKInitResultNotification).size() >= before + inits; }, 10));
        settleRequests();
    }
    // Every request of the front end and of this layer has had its answer.
    void settleRequests() {
        // The front end's requests are cancelled rather than waited for. The count of outcomes is
        // read after that, and the driver settles last because callers compare call counts
        // straight afterwards.
        HttpManager::getInstance()->cancelAllRequests();
        ASSERT_TRUE(HttpCore::waitForOutcomesPosted(HttpCore::outcomesPosted(), 10));
        driver.settle();
    }
    // Null both when nothing is presented and when the presented controller is of another type.
    // Tests that want nothing on screen therefore ask `root` directly.
    std::shared_ptr<QxNavigationViewController> presented() {
        return std::dynamic_pointer_cast<QxNavigationViewController>(root->presentedViewController());
    }
    // The alert's only button, pressed as a player would.
    void pressOk() {
        // Settling first lets an alert that was only just shown be found; settling after the tap
        // lets whatever the button sets off finish before the caller looks.
        driver.settle();
        auto ok = driver.find("text=确定");
        ASSERT_TRUE(ok);
        driver.tap(ok);
        driver.settle();
    }

    // Built on the inherited `peer`, which is why both APIs answer on one server. It gets the
    // order and statistics signing constants separately, since the two kinds of request are signed
    // with different ones.
    IntegrationApiPeer intapi{peer, {"/platform_api/", qz::settings::kOrderSignKey, qz::settings::kStatsSignKey}};
    std::shared_ptr<QxIntegratedSDK> sdk = QxIntegratedSDK::sharedSDK();
    std::shared_ptr<QxZwelSDK> zwel = QxZwelSDK::sharedSDK();
    // A new record for each test, unlike the shared objects above, so tests may change its fields
    // freely.
    std::shared_ptr<QxIntegratedSDKInitInfo> init = std::make_shared<QxIntegratedSDKInitInfo>();
    std::vector<NSNotificationCenter::Observation> observations;
    std::vector<Heard> heard;
};

TEST_F(IntegratedSDKTest, TheFactoryHandsOutTheWorkingAdapter) {
    // Compares pointers: the factory must hand out the shared adapter itself, not another instance
    // of the same class.
    EXPECT_EQ(QxPlatformSDKFactory::sdkInstance(), std::static_pointer_cast<QxAbstractSDK>(zwel));
    EXPECT_EQ(sdk->getChannelNum(), "0");
    EXPECT_FALSE(sdk->sdkCanShowAccountCenter());
    EXPECT_TRUE(sdk->handleReturnPaymentResultCallBack(NSURL::URLWithString("orvel-1001://payresult?x=1"),
                                                       std::string("com.tenpay")));
    // The timer step is called directly with no timer, so the count is checked without waiting. It
    // reads 2 after two calls because SetUp reset the facade.
    sdk->countLoginTimer(nullptr);
    sdk->countLoginTimer(nullptr);
    EXPECT_EQ(sdk->loginTimeCount(), 2);
}

TEST_F(IntegratedSDKTest, InitHandsTheFrontEndTheLocationOrientationAndIds) {
    struct Case {
        std::int32_t code, location;
        std::int32_t orientation;
        bool landscape;
    };
    // Codes 1 to 3 give the same location, 6 to 8 give the code less 2 (7 becomes 5), and 0, 4, 5
    // and 9 fall back to 3. Orientations 1 and 2 are portrait, while 0, 3, 4 and 5 count as
    // landscape, so a value outside 1 to 4 ends up landscape.
    const std::vector<Case> cases = {{0, 3, 1, false}, {1, 1, 2, false}, {2, 2, 3, true}, {3, 3, 4, true},
                                     {4, 3, 0, true},  {5, 3, 1, false}, {6, 4, 2, false}, {7, 5, 3, true},
                                     {8, 6, 4, true},  {9, 3, 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        QqqPlatform::resetForTesting();  // the floating-button host is made by the first init only
        platform->setDelegate(zwel);
        init->assitiveLocation = c.code;
        init->orientation = c.orientation;
        initialise();
        // A fatal check, because the next line dereferences the host.
        ASSERT_TRUE(platform->kTouchParent());
        EXPECT_EQ(platform->kTouchParent()->position(), c.location);
        EXPECT_EQ(data->landscape(), c.landscape);
    }
    // The front end's game id is the platform app id; the integration requests carry the other one.
    EXPECT_EQ(data->gameId(), "1001");
    EXPECT_EQ(data->fromId(), "ch01");
    // Keeps the loop below from passing on an empty list. One report is enough to ask for, since
    // all ten inits share one home and activation is reported once per installation.
    ASSERT_GE(sdkStatistics("active"), 1u);
    for (const auto& c : intapi.calls()) EXPECT_EQ(c.value("game_id"), "2002");
    // The streamed text is evaluated only when the check fails, so `front()` is never called on an
    // empty list. The same form is used wherever faults are checked.
    EXPECT_TRUE(intapi.faults().empty()) << intapi.faults().front();
}

TEST_F(IntegratedSDKTest, InitResultsArriveAsNotificationsAndActiveIsReportedOncePerInstallation) {
    struct Case {
        const char* name;
        // Run just before the init to prepare the front end's answer for that case.
        std::function<void()> answer;
        std::int32_t result;
        std::optional<std::string> errorCode, errorMessage;
    };
    Json::Value notice(Json::objectValue);
    // An empty answer means no notice and gives result 0. A notice of type 1 turns the init into a
    // failure with the maintenance code, and an HTTP 500 gives the network code, so observers can
    // tell the two failures apart.
    const std::vector<Case> cases = {
        {"notice 0", [&] { api.setAnswer(1, Json::Value(Json::objectValue)); }, 0, std::nullopt, std::nullopt},
        {"notice 1",
         [&] {
             Json::Value d;
             qz::json::parse(R"({"config":{"notice":{"type":1,"title":"维护","content":"稍后"}}})", d);
             api.setAnswer(1, d);
         },
         1, "xvPlatformUnderMaintenance", "系统正在维护"},
        {"request failed", [&] { api.setResponse(1, HttpResponse{500, {}, "down"}); }, 1, "xvPlatformNetworkError",
         "网络连接失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh installation in a home of its own.
        TempDir fresh{"integ-home"};
        // The once-per-installation mark is kept in the defaults under the home directory, so a
        // new home stands for a new installation.
        NSSetHomeDirectory(fresh.path());
        ASSERT_TRUE(NSCreateHomeLayout());
        QqqPlatform::resetForTesting();
        platform->setDelegate(zwel);
        heard.clear();
        // Calls from earlier cases are still in the peer's list, so each case counts from here.
        const std::size_t activeBefore = sdkStatistics("active");
        c.answer();

        initialise(2);  // two inits before the first result: one first-activation step
        auto inits = heardOf(kXvIntegratedSDKInitResultNotification);
        // Both inits get a result of their own even though they share one activation step.
        ASSERT_EQ(inits.size(), 2u);
        for (const auto& h : inits) {
            ASSERT_TRUE(h.result);
            EXPECT_FALSE(h.hadSender);
            EXPECT_EQ(h.result->result, c.result);
            EXPECT_EQ(h.result->errorCode, c.errorCode);
            EXPECT_EQ(h.result->errorMessage, c.errorMessage);
        }
        // Expected in all three cases, so the mark is written, and the activation reported,
        // whether or not the initialisation succeeded. The value is the text "0", not a number.
        EXPECT_EQ(NSUserDefaults::standardUserDefaults().objectForKey("firstActive"), Json::Value("0"));
        ASSERT_TRUE(intapi.waitForCalls(intapi.calls().size(), std::chrono::seconds(1)));
        ASSERT_TRUE(driver.waitFor([&] { return sdkStatistics("active") == activeBefore + 1; }, 10));

        // Another start in that home reports nothing.
        TempDir elsewhere{"integ-other"};
        NSSetHomeDirectory(elsewhere.path());
        NSSetHomeDirectory(fresh.path());  // the defaults are read again from the file
        // Clears what the facade remembers in memory, so only the mark in the file can hold back a
        // second report.
        sdk->resetForTesting();
        initialise();
        // A report that must not come cannot be waited for, so the driver runs a little longer to
        // give a wrong one time to arrive.
        driver.wait(0.2);
        settleRequests();
        EXPECT_EQ(sdkStatistics("active"), activeBefore + 1);
        // Points the process back at the fixture's home before the two temporary directories go
        // out of scope.
        NSSetHomeDirectory(home.file("home"));
    }
    EXPECT_TRUE(intapi.faults().empty()) << intapi.faults().front();
}

class IntegratedSDKPayTest : public IntegratedSDKTest {
  protected:
    void SetUp() override {
        IntegratedSDKTest::SetUp();
        // Sets the init record directly, so the payment tests can run without an init round trip.
        configuration().initInfo = init;
        // With an amount of 0 the first test below expects the screen where the player chooses the
        // amount.
        payment->amount = 0;
        payment->roleId = "r9";
        payment->serverId = "s1";
        payment->serverName = "一区";
        payment->notifyURL = "http://game.example/notify";
        // Differs from any order id, so the test can tell which of the two reaches the recharge as
        // callback info.
        payment->userInfo = "cb";
        payment->customUId = "cu7";
    }
    std::shared_ptr<QxIntegratedSDKPaymentInfo> payment = std::make_shared<QxIntegratedSDKPaymentInfo>();
};

TEST_F(IntegratedSDKPayTest, TheOrderComesFirstAndItsIdReachesTheRecharge) {
    sdk->payWithPaymentInfo(payment);
    // Checked without running the driver: the order has been answered by the time the call
    // returns, and the screen follows later.
    ASSERT_EQ(intapi.orderIds().size(), 1u);
    const std::string orderId = intapi.orderIds()[0];
    EXPECT_EQ(configuration().orderIdForXv, orderId);
    EXPECT_EQ(configuration().currentUserId, "cu7");
    EXPECT_EQ(configuration().paymentInfo, payment);
    ASSERT_TRUE(driver.waitFor([&] { return presented() && presented()->view()->isInVisibleWindow(); }));
    EXPECT_TRUE(std::dynamic_pointer_cast<QxPaymentAmountViewController>(presented()->topViewController()));
    // The recharge carries the order id as its callback info, not the game's own "cb", so the
    // later notice can be matched to the order.
    EXPECT_EQ(data->callbackInfo, orderId);
    EXPECT_EQ(data->areaId, "s1");
    EXPECT_EQ(data->areaName, "一区");
    EXPECT_EQ(data->roleId, "r9");
    // The recharge reports to the integration API's own address; the game's notify URL does not
    // appear here.
    EXPECT_EQ(data->notifyUrl, peer.baseUrl() + "/platform_api/?channel=xv&ac=notify");
    EXPECT_EQ(data->clientSecret, qz::settings::kPlatformAppKey);
    // The order already names the custom user, so the custom id has to be stored before the
    // request is built.
    EXPECT_EQ(intapi.calls()[0].value("user_id"), "cu7");
    EXPECT_TRUE(UIAlertView::shownAlerts().empty());
    EXPECT_TRUE(intapi.faults().empty()) << intapi.faults().front();
    // Without this dismissal the wait for the second payment's screen would be met at once by the
    // first one.
    root->dismissViewControllerAnimated(false);
    driver.settle();

    // Without a custom id the current user stays as it was.
    payment->customUId = std::nullopt;
    configuration().currentUserId = std::string();
    // The front end knows a user here while the configuration holds an empty id. Paying must not
    // copy the one over the other.
    KUser::shareInstance()->setUid("7");
    sdk->payWithPaymentInfo(payment);
    EXPECT_EQ(configuration().currentUserId, "");
    ASSERT_EQ(intapi.orderIds().size(), 2u);
    EXPECT_EQ(configuration().orderIdForXv, intapi.orderIds()[1]);
    ASSERT_TRUE(driver.waitFor([&] { return presented() != nullptr; }));
    root->dismissViewControllerAnimated(false);
    driver.settle();
}

TEST_F(IntegratedSDKPayTest, AFailedOrderShowsItsErrorAndOpensNothing) {
    auto json = [](const std::string& body) {
        return HttpResponse{200, {{"Content-Type", "application/json"}}, body};
    };
    const std::string generic = QxURLRequestManager::kOrderErrorText;
    struct Case {
        const char* name;
        HttpResponse answer;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"msg", json(R"({"state":false,"msg":"余额不足"})"), "余额不足"},
        {"no msg", json(R"({"state":false})"), generic},
        {"not JSON", json("<html>busy</html>"), generic},
        {"stall", HttpResponse{200, {}, "", HttpResponse::Delivery::StallUntilRelease}, generic},
    };
    // A recognisable old value, so a failed order that overwrites or clears the stored id shows
    // up.
    configuration().orderIdForXv = "OLD-1";
    data->callbackInfo.clear();
    // Short, so the stalled case ends after 0.3 seconds instead of the five set by the fixture.
    QxURLRequestManager::setOrderTimeout(0.3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the earlier alerts, so the count of one below belongs to this case alone.
        UIAlertView::resetRecords();
        intapi.setResponse(Kind::Order, c.answer);
        // A new object for each case, because the later check compares pointers: the payment
        // record is replaced even though the order fails, while the order id is not.
        auto next = std::make_shared<QxIntegratedSDKPaymentInfo>(*payment);
        sdk->payWithPaymentInfo(next);
        ASSERT_EQ(UIAlertView::shownAlerts().size(), 1u);
        EXPECT_EQ(UIAlertView::lastShownAlert()->title(), "提示");
        EXPECT_EQ(UIAlertView::lastShownAlert()->message(), c.message);
        pressOk();
        EXPECT_FALSE(UIAlertView::lastShownAlert()->isVisible());
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_EQ(configuration().orderIdForXv, "OLD-1");
        EXPECT_EQ(configuration().paymentInfo, next);
        EXPECT_TRUE(data->callbackInfo.empty());
        // Lets go of the answer held back in the stalled case before the next case starts.
        peer.release();
    }
}

TEST_F(IntegratedSDKPayTest, APaymentWithoutItsRecordChangesNothing) {
    // Stored beforehand to show that a null payment leaves the earlier record in place.
    configuration().paymentInfo = payment;
    sdk->payWithPaymentInfo(nullptr);
    EXPECT_TRUE(intapi.calls().empty());
    EXPECT_TRUE(UIAlertView::shownAlerts().empty());
    EXPECT_EQ(configuration().paymentInfo, payment);
    // A screen could still be on its way after the call returns, so the driver settles before its
    // absence is checked.
    driver.settle();
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(IntegratedSDKTest, SignInResultsAreCheckedExactly) {
    // The check needs the app key from the init record; setting it directly avoids a full init.
    configuration().initInfo = init;
    const std::string ts = "1400000000";
    // The signature is the lower-case hex MD5 of user id, time stamp and app key joined in that
    // order with nothing between them.
    const std::string right = peercrypto::md5Hex(std::string("u42") + ts + qz::settings::kPlatformAppKey);
    // The same digest in capitals has to be refused, so the comparison must not ignore case.
    std::string upper = right;
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    struct Case {
        const char* name;
        std::int32_t platformResult;
        std::optional<std::string> userId, timeStamp, sign;
        std::int32_t result;
    };
    // The rows with an empty user id and a missing time stamp carry the digest that is correct for
    // the remaining parts, so only an explicit check for the absent value can refuse them. The
    // failed and cancelled rows carry a fully correct signature, so only the result code can.
    const std::vector<Case> cases = {
        {"right", 0, "u42", ts, right, 0},
        {"upper-case", 0, "u42", ts, upper, 1},
        {"empty sign", 0, "u42", ts, "", 1},
        {"missing sign", 0, "u42", ts, std::nullopt, 1},
        {"empty user id", 0, "", ts, peercrypto::md5Hex(ts + qz::settings::kPlatformAppKey), 1},
        {"missing time stamp", 0, "u42", std::nullopt,
         peercrypto::md5Hex(std::string("u42") + qz::settings::kPlatformAppKey), 1},
        {"failed sign-in", 1, "u42", ts, right, 1},
        {"cancelled sign-in", 2, "u42", ts, right, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A value no case produces, so the refusing cases can show that the stored user was left
        // alone.
        configuration().currentUserId = "before";
        configuration().currentUserName = std::nullopt;
        heard.clear();
        QqqPlatformCallbackResult r;
        r.result = c.platformResult;
        r.userId = c.userId;
        // Given in every case, so a missing nickname in a refused result shows it was withheld.
        r.userName = "勇者";
        r.timeStamp = c.timeStamp;
        r.sign = c.sign;
        ASSERT_TRUE(platform->delegate() && platform->delegate()->loginCallBack);
        platform->delegate()->loginCallBack(r);
        auto logins = heardOf(kXvIntegratedSDKLoginResultNotification);
        // No driver run is needed: the notification is posted before the callback returns.
        ASSERT_EQ(logins.size(), 1u);
        ASSERT_TRUE(logins[0].result);
        EXPECT_EQ(logins[0].result->result, c.result);
        if (c.result == 0) {
            EXPECT_EQ(logins[0].result->userId, "u42");
            EXPECT_EQ(logins[0].result->nickName, "勇者");
            EXPECT_EQ(configuration().currentUserId, "u42");
            EXPECT_EQ(configuration().currentUserName, "勇者");
        } else {
            EXPECT_FALSE(logins[0].result->userId);
            EXPECT_FALSE(logins[0].result->nickName);
            EXPECT_EQ(configuration().currentUserId, "before");
            EXPECT_FALSE(configuration().currentUserName);
        }
    }
}

TEST_F(IntegratedSDKTest, PaymentAndCloseCallbacksBecomeTheirNotifications) {
    struct Case {
        std::int32_t platformResult, rechargeType, result;
    };
    // Result 0 is a success except with recharge type 3, which becomes 2, the waiting result. Any
    // other platform result is a failure whatever the type: 1 with type 3 still gives 1.
    for (const Case c : {Case{0, 3, 2}, Case{0, 0, 0}, Case{0, 4, 0}, Case{2, 1, 1}, Case{1, 3, 1}}) {
        SCOPED_TRACE(std::to_string(c.platformResult) + "/" + std::to_string(c.rechargeType));
        heard.clear();
        QqqPlatformCallbackResult r;
        r.result = c.platformResult;
        r.rechargeType = c.rechargeType;
        platform->delegate()->paymentCallback(r);
        // Counts every observed name, so a payment callback that also posted something else would
        // fail here.
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].name, kXvIntegratedSDKPaymentResultNotification);
        ASSERT_TRUE(heard[0].result);
        EXPECT_EQ(heard[0].result->result, c.result);
    }
    heard.clear();
    platform->delegate()->sdkViewClosedCallback();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, kXvIntegratedSDKCloseViewResultNotification);
    // Closing the view posts no record, so observers of that notification must not expect one.
    EXPECT_FALSE(heard[0].result);
}

TEST_F(IntegratedSDKTest, EachPostingOperationSendsItsNotificationAndRecord) {
    struct Case {
        const char* name;
        std::function<void()> post;
        const char* notification;
        std::optional<std::int32_t> result;  // none: no record
        // The defaults let a row stop after `result`; the optional fields left out are then
        // expected to be absent.
        std::optional<std::string> userId = std::nullopt, nickName = std::nullopt, errorCode = std::nullopt,
                                   errorMessage = std::nullopt;
    };
    // The operations are called through the base class, as an adapter's own callbacks would use
    // them.
    QxAbstractSDK& base = *zwel;
    const std::vector<Case> cases = {
        {"login ok", [&] { base.loginDidSucceedWithUserId("u1", "n1"); }, kXvIntegratedSDKLoginResultNotification,
         0, "u1", "n1", std::nullopt, std::nullopt},
        {"login fail", [&] { base.loginDidFailNotify(); }, kXvIntegratedSDKLoginResultNotification, 1},
        {"login fail with code", [&] { base.loginDidFailNotifyWithErrorCode("E1", "m1"); },
         kXvIntegratedSDKLoginResultNotification, 1, std::nullopt, std::nullopt, "E1", "m1"},
        {"logout", [&] { base.userDidLogout(); }, kXvIntegratedSDKLogoutResultNotification, std::nullopt},
        {"init ok", [&] { base.initializationDidSucceed(); }, kXvIntegratedSDKInitResultNotification, 0},
        {"init fail", [&] { base.initializationDidFail(); }, kXvIntegratedSDKInitResultNotification, 1},
        {"init fail with code", [&] { base.initializationDidFailWithErrorCode("E2", "m2"); },
         kXvIntegratedSDKInitResultNotification, 1, std::nullopt, std::nullopt, "E2", "m2"},
        {"closed", [&] { base.viewDidClosed(); }, kXvIntegratedSDKCloseViewResultNotification, std::nullopt},
        {"paid", [&] { base.paymentDidSucceed(); }, kXvIntegratedSDKPaymentResultNotification, 0},
        {"payment failed", [&] { base.paymentDidFail(); }, kXvIntegratedSDKPaymentResultNotification, 1},
        {"payment waiting", [&] { base.paymentIsWaitting(); }, kXvIntegratedSDKPaymentResultNotification, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        c.post();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].name, c.notification);
        EXPECT_FALSE(heard[0].hadSender);
        // Fatal, because the lines below dereference the record. Logout and close have none and
        // skip the field checks.
        ASSERT_EQ(heard[0].result.has_value(), c.result.has_value());
        if (!c.result) continue;
        EXPECT_EQ(heard[0].result->result, *c.result);
        EXPECT_EQ(heard[0].result->userId, c.userId);
        EXPECT_EQ(heard[0].result->nickName, c.nickName);
        EXPECT_EQ(heard[0].result->errorCode, c.errorCode);
        EXPECT_EQ(heard[0].result->errorMessage, c.errorMessage);
        EXPECT_FALSE(heard[0].result->customUserPassword);
        EXPECT_FALSE(heard[0].result->loginToken);
        EXPECT_EQ(heard[0].result->callBackIdentifier, 0);
    }
    // The user fields follow the login and the logout.
    base.loginDidSucceedWithUserId("u1", "n1");
    // The facade's user accessors follow what the adapter posted, although the login did not go
    // through the facade. A logout leaves them as empty strings.
    EXPECT_EQ(sdk->currentUserId(), "u1");
    EXPECT_EQ(sdk->currentNickname(), "n1");
    sdk->logout();  // the working adapter's own logout
    EXPECT_EQ(sdk->currentUserId(), "");
    EXPECT_EQ(sdk->currentNickname(), "");
    // The last entry is taken because `heard` still holds those of the final case and of the login
    // above.
    EXPECT_EQ(heard.back().name, kXvIntegratedSDKLogoutResultNotification);
}

TEST_F(IntegratedSDKTest, UserLoginIsReportedOnceForTheFirstSuccessfulResult) {
    configuration().initInfo = init;
    // A fixed clock makes the recorded request date an exact value.
    NSDate::setNow(1500000000);
    sdk->login();
    sdk->autoLogin();  // no second observation
    EXPECT_EQ(configuration().loginRequestDate, 1500000000);
    ASSERT_TRUE(driver.waitFor([&] { return !root->childViewControllers().empty(); }));
    QqqPlatformCallbackResult r;
    r.userId = "u42";
    r.timeStamp = "1";
    // The result has to pass the signature check, or the first callback would count as a failed
    // sign-in and end the observation unreported.
    r.sign = peercrypto::md5Hex(std::string("u42") + "1" + qz::settings::kPlatformAppKey);
    platform->delegate()->loginCallBack(r);
    platform->delegate()->loginCallBack(r);  // heard by nobody at the facade any more
    ASSERT_TRUE(driver.waitFor([&] { return sdkStatistics("user_login") >= 1; }, 10));
    // The wait above ends at the first report; the extra time gives a wrong second one the chance
    // to arrive before the count is taken as exact.
    driver.wait(0.2);
    settleRequests();
    EXPECT_EQ(sdkStatistics("user_login"), 1u);

    // A failed sign-in ends the observation without a report.
    sdk->login();
    r.result = 1;
    platform->delegate()->loginCallBack(r);
    // The same result made good again. Nothing is reported, because the failure before it already
    // used up the observation.
    r.result = 0;
    platform->delegate()->loginCallBack(r);
    settleRequests();
    EXPECT_EQ(sdkStatistics("user_login"), 1u);
    NSDate::useSystemTime();
}

TEST_F(IntegratedSDKTest, ATenpayResultUrlReachesTheProviderThroughTheFacade) {
    // The payment helper uses fatal checks of its own, which would leave only the helper; this
    // wrapper stops the test as well.
    ASSERT_NO_FATAL_FAILURE(payWithTenpay());
    sdk->handlePaymentResultCallBack(NSURL::URLWithString(*TenpayClient::shared().resultURL(0, "ok")),
                                     std::string("com.tenpay"));
    // Handling the URL has to close the provider's open payment, and the result must be posted
    // exactly once.
    EXPECT_FALSE(TenpayClient::shared().hasOpenPayment());
    auto payments = heardOf(kXvIntegratedSDKPaymentResultNotification);
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0].result->result, 0);
    EXPECT_EQ(UIAlertView::lastShownAlert()->message(), "充值成功");
    // Takes the success alert off the screen before the tear-down.
    pressOk();
}

}  // namespace
}  // namespace qz::test
