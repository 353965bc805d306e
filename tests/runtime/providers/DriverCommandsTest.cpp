// The providers' driver commands as a driver script runs them: switches, records and every result delivered.
#include <string>

#include "runtime/foundation/NSError.h"
#include "runtime/providers/ProviderRecords.h"
#include "runtime/providers/UnionPayCardPlugin.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIViewController.h"
#include "runtime/uikit/UIWindow.h"
#include "tests/runtime/providers/ProvidersTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRsaKeyPair.h"

namespace {

struct Listener : UnionPayCardPluginDelegate {
    std::vector<std::string> heard;
    void unionPayResult(const std::string& r) override { heard.push_back(r); }
};

class DriverCommandsTest : public qz::test::ProvidersTest {
  protected:
    void SetUp() override {
        ProvidersTest::SetUp();
        PaymentProviders::registerDriverCommands();
        driver.output = [this](const std::string& text) { printed += text; };
    }
    std::string run(const std::string& script) { return driver.runScript(script).message(); }
    std::string printed;
};

TEST_F(DriverCommandsTest, ASignedWalletResultTenpayCardAndWeChatFromOneScript) {
    const auto& keys = qz::test::TestRsaKeyPair::shared();
    ASSERT_TRUE(keys.valid());
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto listener = std::make_shared<Listener>();

    AlipayWalletClient::shared().payOrder("partner=\"p\"&total_fee=\"6\"", "orvel-1001", {});
    EXPECT_EQ(run("wallet-key \"" + keys.privateKeyFile() + "\"\nwallet-result 9000 \"支付 成功\""), "ok");
    ASSERT_EQ(app->walletResults.size(), 1u);
    const std::string result = app->walletResults[0]["result"].asString();
    const std::string sig =
        result.substr(result.find("sign=\"") + 6, result.size() - result.find("sign=\"") - 7);
    EXPECT_TRUE(keys.verify("partner=\"p\"&total_fee=\"6\"", sig)) << result;
    EXPECT_EQ(app->walletResults[0]["memo"].asString(), "支付 成功");

    Json::Value d(Json::objectValue);
    for (const char* k : {"token_id", "bargainor_id", "pay_delegate", "pay_did_finish_selector"}) d[k] = "T1";
    d["client_notifyurl"] =
        "orvel-1001://payresult?result=${result}&retcode=${retcode}&retmsg=${retmsg}&sp_data=${sp_data}";
    ASSERT_TRUE(TenpayClient::shared().pay(d, app->tenpayFinish()));
    ASSERT_TRUE(UnionPayCardPlugin::shared().startPay("TN1", "00", root, listener));
    WeChatClient::shared().registerApp("wxdemo");
    ASSERT_TRUE(WeChatClient::shared().sendPayRequest({"wxdemo", "p", "pp", "n", 1, "Sign=WXPay", "s"}));
    EXPECT_EQ(run("wait 1\n"
                  "expect name=unionPayCardScreen\n"
                  "tenpay-result -1 \"余额 & 100%\"\n"
                  "card-result cancel\n"
                  "wait 1\n"
                  "expect-none name=unionPayCardScreen\n"
                  "wechat-result -2 取消 orvel-1001\n"
                  "provider-records"),
              "ok");
    EXPECT_EQ(app->tenpayFinishes, (std::vector<std::pair<int, std::string>>{{-1, "余额 & 100%"}}));
    EXPECT_EQ(listener->heard, std::vector<std::string>{"cancel"});
    ASSERT_EQ(app->wechat->responses.size(), 1u);
    EXPECT_EQ(app->wechat->responses[0], (WeChatResponse{WeChatResponse::Kind::Pay, -2, "取消"}));
    EXPECT_EQ(app->opened.back().rfind("orvel-1001://pay?", 0), 0u);
    EXPECT_EQ(printed, ProviderRecords::text());
    EXPECT_NE(printed.find("card result result=cancel delivered=yes\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("PRIVATE"), std::string::npos);
}

TEST_F(DriverCommandsTest, SwitchesAndRecordsToAFile) {
    qz::test::TempDir dir;
    EXPECT_EQ(run("provider-flag wechat-installed no\nprovider-flag tenpay-available no\n"
                  "provider-flag wechat-pay-supported no\ntenpay-refuse \"系统繁忙\""),
              "ok");
    EXPECT_FALSE(WeChatClient::shared().isAppInstalled());
    EXPECT_FALSE(TenpayClient::shared().isClientAvailable());
    EXPECT_EQ(run("provider-flag wechat-installed yes\nprovider-flag tenpay-available yes"), "ok");
    EXPECT_FALSE(WeChatClient::shared().isAppSupportApi());
    std::shared_ptr<const NSError> error;
    EXPECT_FALSE(TenpayClient::shared().pay(Json::Value(), {}, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), "系统繁忙");
    EXPECT_EQ(run("tenpay-refuse\nprovider-records \"" + dir.file("records.txt") + "\""), "ok");
    EXPECT_EQ(qz::test::TempDir::readFile(dir.file("records.txt")), ProviderRecords::text());
    EXPECT_NE(ProviderRecords::text().find("tenpay pay token_id="), std::string::npos);
}

TEST_F(DriverCommandsTest, CommandsFailWithAReasonWhenThereIsNothingToAnswer) {
    const std::pair<const char*, const char*> cases[] = {
        {"wallet-result 9000", "no wallet order is pending"},
        {"wallet-callback 9000", "no wallet order is pending"},
        {"tenpay-result 0", "no Tenpay payment is open"},
        {"card-result success", "no bank-card payment is running"},
        {"wechat-result 0", "no WeChat pay request was sent"},
        {"wallet-key /no/such/key.pem", "cannot read /no/such/key.pem"},
        {"provider-flag wechat-installed maybe", "the flag's value must be yes or no"},
        {"provider-flag sms-installed yes", "unknown provider flag \"sms-installed\""},
        {"tenpay-result x", "\"x\" is no 32-bit integer"},
        {"wallet-result 99999999999", "\"99999999999\" is no 32-bit integer"},
        {"card-result", "usage: card-result TEXT"},
    };
    for (const auto& [line, reason] : cases) {
        EXPECT_EQ(run(line), std::string("step 1 (") + line + "): " + reason);
    }
    // The application refusing the URL fails the step; the order stays pending.
    app->route = false;
    AlipayWalletClient::shared().payOrder("o", "orvel-1001", {});
    EXPECT_EQ(run("wallet-result 6001"), "ok") << "the delegate took it without routing";
    auto refusing = std::make_shared<UIApplicationDelegate>();
    UIApplication::sharedApplication()->setDelegate(refusing);
    EXPECT_EQ(run("wallet-result 6001"),
              "step 1 (wallet-result 6001): the application did not take the wallet's URL");
    EXPECT_TRUE(AlipayWalletClient::shared().hasPendingOrder());
    EXPECT_EQ(run("wallet-callback 6001 m"), "ok");
    EXPECT_FALSE(AlipayWalletClient::shared().hasPendingOrder());
}

}  // namespace
