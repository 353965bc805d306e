// Recharges and payment results through the real provider stand-ins: which screen the stack opens with, the
// login rule, the custom user id, every return URL host, the wallet's signed result with a key pair made at
// test time, Tenpay and WeChat results with their alerts in order.
#include <gtest/gtest.h>

#include "orvel/Class/View/Common/QxAssistiveTouchParentView.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "orvel/Class/View/Pay/QxPaymentAmountViewController.h"
#include "orvel/Class/View/Pay/QxPaymentWayViewController.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/providers/AlipayWalletClient.h"
#include "runtime/providers/ProviderRecords.h"
#include "runtime/providers/TenpayClient.h"
#include "runtime/providers/WeChatClient.h"
#include "runtime/uikit/QzProgressDisplay.h"
#include "tests/orvel/FacadeFixture.h"
#include "tests/support/TestRsaKeyPair.h"

namespace {

using qz::test::TestRsaKeyPair;

// Each text is different, so a field copied to the wrong place shows up in the checks. Without a
// custom id the recharge depends on a signed-in user.
QqqPlatformRechargeInfo recharge(float amount, std::optional<std::string> customUserId = std::nullopt) {
    QqqPlatformRechargeInfo info;
    info.roleId = "r9";
    info.serverId = "s1";
    info.serverName = "server one";
    info.notifyURL = "http://notify/";
    info.userInfo = "pass";
    info.clientSecret = "secret";
    info.amount = amount;
    info.customUserId = std::move(customUserId);
    return info;
}

// Starts each test from a finished initialisation, so the floating host exists and the provider
// clients are ready for return URLs. The helpers boil alerts and callbacks down to plain lists
// that can be compared whole.
class QqqPlatformPaymentTest : public qz::test::FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // usable key pair.
        ASSERT_TRUE(TestRsaKeyPair::shared().valid()) << TestRsaKeyPair::shared().error();
        initialise();
        // Drops the "init" call made just above, leaving the record to the payments.
        recorder->calls.clear();
    }
    // Gives null both when nothing is presented and when the presented screen is of another class,
    // so it can be polled while the stack comes up.
    std::shared_ptr<QxNavigationViewController> presented() {
        return std::dynamic_pointer_cast<QxNavigationViewController>(root->presentedViewController());
    }
    void handle(const std::string& url) { platform->handlePaymentCallbackURL(NSURL::URLWithString(url)); }
    // Title and message are joined with "|", in the order shown. Comparing the whole list also
    // catches an extra alert.
    std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        for (const auto& a : UIAlertView::shownAlerts()) out.push_back(a->title() + "|" + a->message());
        return out;
    }
    std::vector<std::pair<int, int>> payments() {  // result, recharge type
        std::vector<std::pair<int, int>> out;
        for (const auto& c : recorder->of("payment"))
            out.emplace_back(c.result.result, c.result.rechargeType);
        return out;
    }
    // A pending wallet order whose results the test key signs.
    void payWithWallet() {
        // The wallet signs with the private half, while the check reads the public half from the
        // shared data. Both must come from the same pair, or each result would fail verification.
        AlipayWalletClient::shared().setSigningKeyFile(TestRsaKeyPair::shared().privateKeyFile());
        AlipayWalletClient::shared().payOrder(R"(partner="2088"&out_trade_no="o1"&total_fee="6.00")",
                                              "orvel-1001", [](const Json::Value&) {});
        data->alipayPubKey = TestRsaKeyPair::shared().publicKeyBase64();
    }
};

TEST_F(QqqPlatformPaymentTest, TheAmountPicksTheRootOfThePresentedStack) {
    // A signed-in user meets the login rule, which leaves the amount as the only thing that
    // varies.
    KUser::shareInstance()->setUid("7");
    struct Case {
        float amount;
        bool fixed;
    };
    // Only an amount above zero is fixed and opens the list of payment ways. Zero and -1 both open
    // the screen where the user picks an amount.
    for (const Case c : {Case{0, false}, Case{6, true}, Case{-1, false}}) {
        SCOPED_TRACE(c.amount);
        // The button is shown first, so that finding it hidden after the call is the work of the
        // recharge.
        platform->showAssistiveTouch();
        platform->payWithRechargeInfo(recharge(c.amount));
        EXPECT_TRUE(platform->kTouchParent()->isHidden());
        // presented() is tested before its view is used, because it is null until the stack is up.
        ASSERT_TRUE(driver.waitFor([&] { return presented() && presented()->view()->isInVisibleWindow(); }));
        auto top = presented()->topViewController();
        EXPECT_EQ(std::dynamic_pointer_cast<QxPaymentWayViewController>(top) != nullptr, c.fixed);
        EXPECT_EQ(std::dynamic_pointer_cast<QxPaymentAmountViewController>(top) != nullptr, !c.fixed);
        EXPECT_EQ(data->isFixed, c.fixed);
        // An amount that isn't fixed is stored as 0, so -1 never reaches the shared data.
        EXPECT_EQ(data->amount, c.fixed ? c.amount : 0);
        EXPECT_EQ(data->areaId, "s1");
        EXPECT_EQ(data->areaName, "server one");
        EXPECT_EQ(data->roleId, "r9");
        EXPECT_EQ(data->callbackInfo, "pass");
        EXPECT_EQ(data->notifyUrl, "http://notify/");
        EXPECT_EQ(data->clientSecret, "secret");
        // Portrait over the landscape game.
        EXPECT_EQ(presented()->interfaceOrientation(), UIInterfaceOrientationPortrait);
        // The stack has to be gone before the next case, or presented() would find the old one at
        // once.
        root->dismissViewControllerAnimated(false);
        driver.settle();
    }
}

TEST_F(QqqPlatformPaymentTest, WithoutLoginOrCustomIdNothingOpens) {
    // Emptied so that the check further down proves the refused recharge copied nothing into the
    // shared data.
    data->areaId = "";
    // The history goes back beyond this test's call; clearing it ties the toast found below to the
    // refused recharge.
    QzProgressDisplay::resetHistory();
    platform->showAssistiveTouch();
    platform->payWithRechargeInfo(recharge(6));
    driver.settle();
    bool toasted = false;
    // The display's history holds several kinds of event, so the kind and the text must match in
    // the same entry.
    for (const auto& e : QzProgressDisplay::history()) toasted |= e.what == "shown" && e.text == "请先登录";
    EXPECT_TRUE(toasted);
    EXPECT_TRUE(QzProgressDisplay::displayForView(window));
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(platform->kTouchParent()->isHidden());
    EXPECT_EQ(data->areaId, "");
    // A refusal leaves the permission to show the button alone, unlike a recharge with a custom
    // id.
    EXPECT_TRUE(platform->showFloatIcon());
}

TEST_F(QqqPlatformPaymentTest, ACustomIdNeedsNoLoginAndHidesTheButtonForGood) {
    platform->showAssistiveTouch();
    // No uid is set here; the custom id alone lets the recharge through.
    platform->payWithRechargeInfo(recharge(0, "channel-user"));
    ASSERT_TRUE(driver.waitFor([&] { return presented() != nullptr; }));
    auto amount = std::dynamic_pointer_cast<QxPaymentAmountViewController>(presented()->topViewController());
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->customId().value_or(""), "channel-user");
    EXPECT_EQ(KUser::shareInstance()->oldUid(), "channel-user");
    EXPECT_FALSE(platform->showFloatIcon());
    // The facade now ignores the request to show the button, because showFloatIcon has turned
    // false.
    platform->showAssistiveTouch();
    EXPECT_TRUE(platform->kTouchParent()->isHidden());

    // A later recharge keeps an oldUid that is set.
    root->dismissViewControllerAnimated(false);
    driver.settle();
    // Sent with a different id, so the check can tell a kept value from one written again.
    platform->payWithRechargeInfo(recharge(6, "someone-else"));
    EXPECT_EQ(KUser::shareInstance()->oldUid(), "channel-user");
}

TEST_F(QqqPlatformPaymentTest, OnlyTheThreeHostsAsWrittenReachAProvider) {
    struct Case {
        const char* url;
        const char* provider;  // nullptr: ignored
    };
    const std::vector<Case> cases = {
        {"orvel-1001://safepay?resultStatus=6001&memo=x&result=", "wallet"},
        {"orvel-1001://payresult?result=fail&retcode=1&retmsg=x&sp_data=T9", "tenpay"},
        {"wx1001://pay?kind=pay&errCode=0&errStr=", "wechat"},
        {"wx1001://PAY?kind=pay&errCode=0&errStr=", nullptr},
        {"orvel-1001://SafePay?resultStatus=9000&memo=&result=x", nullptr},
        {"orvel-1001://other?resultStatus=9000", nullptr},
        {"orvel-1001:pay", nullptr},
        {"orvel-1001:///pay", nullptr},
        {"not a url", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Cleared for each URL, so the one record expected below belongs to this case.
        ProviderRecords::clear();
        handle(c.url);
        const auto& records = ProviderRecords::all();
        if (!c.provider) {
            EXPECT_TRUE(records.empty()) << ProviderRecords::text();
            // An ignored URL leaves no record, so there is nothing to index.
            continue;
        }
        ASSERT_EQ(records.size(), 1u) << ProviderRecords::text();
        EXPECT_EQ(records[0].provider, c.provider);
        EXPECT_EQ(records[0].operation, "handle-url");
    }
    ProviderRecords::clear();
    platform->handlePaymentCallbackURL(nullptr);
    EXPECT_TRUE(ProviderRecords::all().empty());
    // The recorder isn't cleared inside the loop, so this one list covers all nine URLs and the
    // null one.
    EXPECT_EQ(payments(),
              (std::vector<std::pair<int, int>>{{0, 4}}));  // only the WeChat case is a pay response
}

TEST_F(QqqPlatformPaymentTest, AWalletResultIsCheckedAgainstTheKeyOfTheOrder) {
    payWithWallet();
    // One properly signed result is the base for most cases; the broken ones are cut from its text
    // or changed in it.
    const auto paid = AlipayWalletClient::shared().resultFor(9000, "done");
    ASSERT_TRUE(paid);
    const std::string text = (*paid)["result"].asString();
    // Splits the text before its signature fields. The cases below keep the front part and spoil
    // what follows.
    const std::size_t marker = text.find("&sign_type=\"");
    ASSERT_NE(marker, std::string::npos) << text;
    const std::string key = TestRsaKeyPair::shared().publicKeyBase64();
    std::string brokenKey;  // the key in lines of 64 with CR LF, as it is also handed out
    // The last piece may be shorter, since substr stops at the end: 216 characters would give
    // three lines of 64 and one of 24.
    for (std::size_t i = 0; i < key.size(); i += 64) brokenKey += key.substr(i, 64) + "\r\n";

    // Builds a result dictionary around any text. The status defaults to 9000, so a failure comes
    // from the text unless a case says otherwise.
    auto with = [&](const std::string& result, const char* status = "9000") {
        Json::Value d(Json::objectValue);
        d["resultStatus"] = status;
        d["memo"] = "m";
        d["result"] = result;
        return d;
    };
    std::string tampered = text;
    // Flips the lowest bit of one character ahead of the signature fields. Length and layout stay
    // the same, so only the signature can give the change away.
    tampered[marker - 2] ^= 1;
    struct Case {
        const char* name;
        Json::Value dictionary;
        std::string publicKey;
        int alertAndResult;  // 1 valid, 0 verification failure, -1 failure without alert
    };
    // The status is looked at before the signature: 6001 fails without an alert even though its
    // text is properly signed, and so does an empty dictionary. Status 9000 with an empty result
    // does reach the check and gives the verification alert.
    const std::vector<Case> cases = {
        {"valid", *paid, key, 1},
        {"key with line breaks", *paid, brokenKey, 1},
        {"tampered", with(tampered), key, 0},
        {"no marker", with(text.substr(0, marker)), key, 0},
        {"open quote", with(text.substr(0, marker) + "&sign_type=\"RSA"), key, 0},
        {"empty signature", with(text.substr(0, marker) + "&sign_type=\"RSA\"&sign=\"\""), key, 0},
        {"no closing quote on the signature", with(text.substr(0, text.size() - 1)), key, 0},
        {"bad key", *paid, "bm90IGEga2V5", 0},
        {"no key", *paid, "", 0},
        {"status 6001", with(text, "6001"), key, -1},
        {"no result", Json::Value(Json::objectValue), key, -1},
        {"empty result", with("", "9000"), key, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->calls.clear();
        UIAlertView::resetRecords();
        data->alipayPubKey = c.publicKey;
        // The host is shown and then hidden directly, so the check at the end of the case proves
        // that the handler itself brought it back.
        platform->showAssistiveTouch();
        platform->kTouchParent()->hideFloatParent();
        // Calls the handler directly, without a URL or the wallet client, so dictionaries the
        // wallet would never produce can be tried.
        platform->handleAliPayCallBackResult(QqqPlatformWalletResult::fromResultDictionary(c.dictionary));
        const auto pays = recorder->of("payment");
        ASSERT_EQ(pays.size(), 1u);
        EXPECT_EQ(pays[0].result.rechargeType, 0);
        // Both kinds of failure report 1; only the alert tells them apart.
        EXPECT_EQ(pays[0].result.result, c.alertAndResult == 1 ? 0 : 1);
        if (c.alertAndResult == -1) {
            EXPECT_TRUE(UIAlertView::shownAlerts().empty());
        } else {
            EXPECT_EQ(alertMessages(),
                      std::vector<std::string>{c.alertAndResult == 1 ? "提示|支付成功"
                                                                     : "提示|交易验证失败，请联系客服"});
            EXPECT_EQ(UIAlertView::lastShownAlert()->buttonTitleAtIndex(0), "确定");
            EXPECT_EQ(pays[0].alertsBefore, 1u);  // the alert first, then the callback
        }
        EXPECT_FALSE(platform->kTouchParent()->isHidden());  // shown again in every case
        // Closes the alert so that it isn't still up in the next case. There is none after the
        // failures without an alert, hence the test for null.
        if (auto a = UIAlertView::lastShownAlert()) a->dismissWithClickedButtonIndex(0, false);
    }
}

TEST_F(QqqPlatformPaymentTest, AWalletResultURLGoesThroughTheWalletToTheCheck) {
    payWithWallet();
    const auto url = AlipayWalletClient::shared().resultURL(9000, "ok");
    ASSERT_TRUE(url);
    // Debug output is switched on so that anything the facade logs about the URL is captured. No
    // line may contain its host, which keeps the payment result out of the log.
    nslog::beginCapture();
    data->setDebug(true);
    handle(*url);
    nslog::endCapture();
    EXPECT_EQ(payments(), (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"提示|支付成功"});
    for (const auto& line : nslog::captured()) EXPECT_EQ(line.find("safepay"), std::string::npos) << line;
    // The result has used up the order, so the wallet no longer waits for one.
    EXPECT_FALSE(AlipayWalletClient::shared().hasPendingOrder());
}

TEST_F(QqqPlatformPaymentTest, TenpayResultsGiveTheirAlertAndCallbackInOrder) {
    payWithTenpay();
    handle(*TenpayClient::shared().resultURL(0, "ok"));
    EXPECT_EQ(payments(), (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"提示|充值成功"});
    // alertsBefore is the number of alerts already shown when the callback came, so 1 means the
    // alert was first. The failure below has 0, the opposite order.
    EXPECT_EQ(recorder->of("payment")[0].alertsBefore, 1u);  // alert, then success

    recorder->calls.clear();
    UIAlertView::resetRecords();
    payWithTenpay();
    handle(*TenpayClient::shared().resultURL(-1, "余额不足"));
    EXPECT_EQ(payments(), (std::vector<std::pair<int, int>>{{1, 2}}));
    // The alert puts the provider's code and message into one sentence, so a changed wording or a
    // lost sign on -1 would fail here.
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"提示|充值失败：返回码：-1 返回消息：余额不足"});
    EXPECT_EQ(recorder->of("payment")[0].alertsBefore, 0u);  // failure first, then the alert

    // A delegate without the payment callback hears nothing; the alert still shows.
    platform->setDelegate(std::make_shared<qz::test::RecordingDelegate>(true, false));
    payWithTenpay();
    handle(*TenpayClient::shared().resultURL(0, "ok"));
    // The records were last reset before the failure case, so the two alerts are that one and the
    // success just handled.
    EXPECT_EQ(UIAlertView::shownAlerts().size(), 2u);
}

TEST_F(QqqPlatformPaymentTest, WeChatPayResponsesCountAndOthersAreIgnored) {
    WeChatClient& wechat = WeChatClient::shared();
    // Code 0 counts as paid and any other code here as failed; a response of kind Message gives no
    // callback, even with code 0. All callbacks carry recharge type 4.
    handle(*wechat.resultURL({WeChatResponse::Kind::Pay, 0, ""}));
    handle(*wechat.resultURL({WeChatResponse::Kind::Pay, -2, "用户取消"}));
    handle(*wechat.resultURL({WeChatResponse::Kind::Message, 0, ""}));
    EXPECT_EQ(payments(), (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}}));
    // The facade raises no alert for WeChat results, in contrast to the wallet and Tenpay.
    EXPECT_TRUE(UIAlertView::shownAlerts().empty());
}

TEST_F(QqqPlatformPaymentTest, TheNotifiersSendOnlyToADelegateWithTheCallback) {
    // The type is passed through as given, and only the first number of the pair tells success
    // from failure.
    platform->paymentDidSucceedNotifyWithType(3);
    platform->paymentDidFailNotifyWithType(1);
    EXPECT_EQ(payments(), (std::vector<std::pair<int, int>>{{0, 3}, {1, 1}}));
    // This delegate has none of the callbacks, and later there is no delegate at all. The
    // notifiers must cope with both.
    platform->setDelegate(std::make_shared<qz::test::RecordingDelegate>(false, false, false));
    platform->paymentDidSucceedNotifyWithType(0);
    platform->initializationDidSucceedNotify();
    platform->initializationDidFailNotifyWithErrorCode(8000, "x");
    platform->setDelegate({});
    platform->paymentDidFailNotifyWithType(0);
    // The count is still the two from the start, so nothing reached the first delegate after it
    // was replaced.
    EXPECT_EQ(recorder->calls.size(), 2u);
}

}  // namespace
