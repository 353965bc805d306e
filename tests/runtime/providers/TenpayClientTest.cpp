#include <string>

#include "runtime/foundation/NSError.h"
#include "runtime/providers/ProviderRecords.h"
#include "tests/runtime/providers/ProvidersTest.h"

namespace {

using Fields = ProviderRecords::Fields;

const std::string kNotify =
    "orvel-1001://payresult?result=${result}&retcode=${retcode}&retmsg=${retmsg}&sp_data=${sp_data}";

Json::Value dictionary(const std::string& token) {
    Json::Value d(Json::objectValue);
    d["token_id"] = token;
    d["bargainor_id"] = "1900000109";
    d["client_notifyurl"] = kNotify;
    d["pay_delegate"] = "QqqPlatform";
    d["pay_did_finish_selector"] = "tenpayDidFinish:details:";
    return d;
}

class TenpayClientTest : public qz::test::ProvidersTest {
  protected:
    TenpayClient& tenpay = TenpayClient::shared();
};

TEST_F(TenpayClientTest, APaymentIsRecordedWithItsDictionaryAndItsResultArrivesIntact) {
    tenpay.openStorePage();
    std::shared_ptr<const NSError> error;
    ASSERT_TRUE(tenpay.pay(dictionary("T1"), app->tenpayFinish(), &error));
    EXPECT_FALSE(error);
    ASSERT_EQ(ProviderRecords::all().size(), 2u);
    EXPECT_EQ(ProviderRecords::all()[0], (ProviderRecords::Record{"tenpay", "store-page", {}}));
    EXPECT_EQ(ProviderRecords::all()[1],
              (ProviderRecords::Record{"tenpay", "pay",
                                       Fields{{"token_id", "T1"},
                                              {"bargainor_id", "1900000109"},
                                              {"client_notifyurl", kNotify},
                                              {"pay_delegate", "QqqPlatform"},
                                              {"pay_did_finish_selector", "tenpayDidFinish:details:"},
                                              {"accepted", "yes"}}}));

    const std::string message = "余额不足 & 100% =?+#";
    ASSERT_TRUE(tenpay.openResultURL(-1, message));
    ASSERT_EQ(app->opened.size(), 1u);
    EXPECT_EQ(app->opened[0].rfind("orvel-1001://payresult?result=fail&retcode=-1&retmsg=", 0), 0u)
        << app->opened[0];
    EXPECT_EQ(app->opened[0].find("${"), std::string::npos);
    ASSERT_EQ(app->tenpayFinishes.size(), 1u);
    EXPECT_EQ(app->tenpayFinishes[0], (std::pair<int, std::string>{-1, message}));
    EXPECT_FALSE(tenpay.hasOpenPayment());
    EXPECT_FALSE(tenpay.handleURL(app->opened[0])) << "that payment is over";
    EXPECT_EQ(app->tenpayFinishes.size(), 1u);
}

TEST_F(TenpayClientTest, EachURLFindsItsOwnPaymentAndNoneWithoutOne) {
    ASSERT_TRUE(tenpay.pay(dictionary("T1"), app->tenpayFinish()));
    const auto first = tenpay.resultURL(0, "成功");
    std::vector<int> second;
    ASSERT_TRUE(tenpay.pay(dictionary("T2"), [&](int code, const Json::Value&) { second.push_back(code); }));
    ASSERT_TRUE(first);
    EXPECT_NE(first->find("result=success&retcode=0&"), std::string::npos);
    EXPECT_TRUE(tenpay.handleURL(*first));
    EXPECT_EQ(app->tenpayFinishes, (std::vector<std::pair<int, std::string>>{{0, "成功"}}));
    EXPECT_TRUE(second.empty());
    ASSERT_TRUE(tenpay.openResultURL(0, ""));
    EXPECT_EQ(second, std::vector<int>{0});
    // A result for a payment not made in this process.
    EXPECT_FALSE(tenpay.handleURL("orvel-1001://payresult?result=success&retcode=0&retmsg=&sp_data=T9"));
    EXPECT_FALSE(tenpay.openResultURL(0, ""));
}

TEST_F(TenpayClientTest, RefusalsGiveTheirDescriptionAndOpenNoPayment) {
    struct Case {
        const char* what;
        std::function<void(TenpayClient&, Json::Value&)> setUp;
        std::string description;
    };
    const Case cases[] = {
        {"unavailable", [](TenpayClient& t, Json::Value&) { t.setClientAvailable(false); },
         "未安装财付通客户端"},
        {"refusal set", [](TenpayClient& t, Json::Value&) { t.setRefusal("订单已过期"); }, "订单已过期"},
        {"key missing", [](TenpayClient&, Json::Value& d) { d.removeMember("bargainor_id"); },
         "缺少参数：bargainor_id"},
        {"not a text", [](TenpayClient&, Json::Value& d) { d["token_id"] = 5; }, "缺少参数：token_id"},
        {"no object", [](TenpayClient&, Json::Value& d) { d = Json::Value("x"); }, "缺少参数：token_id"},
    };
    for (const auto& c : cases) {
        PaymentProviders::reset();
        Json::Value d = dictionary("T1");
        c.setUp(tenpay, d);
        std::shared_ptr<const NSError> error;
        EXPECT_FALSE(tenpay.pay(d, app->tenpayFinish(), &error)) << c.what;
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->localizedDescription(), c.description) << c.what;
        EXPECT_FALSE(tenpay.hasOpenPayment()) << c.what;
        EXPECT_EQ(ProviderRecords::all().back().fields.back().second, c.description) << c.what;
    }
    PaymentProviders::reset();
    EXPECT_TRUE(tenpay.isClientAvailable()) << "reset makes the client available and accepting again";
    EXPECT_TRUE(tenpay.pay(dictionary("T1"), {}));
}

}  // namespace
