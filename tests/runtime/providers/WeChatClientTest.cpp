#include <string>

#include "runtime/providers/ProviderRecords.h"
#include "tests/runtime/providers/ProvidersTest.h"

namespace {

using Fields = ProviderRecords::Fields;

class WeChatClientTest : public qz::test::ProvidersTest {
  protected:
    WeChatClient& wechat = WeChatClient::shared();
    WeChatClient::PayRequest request{"wxdemo",
                                     "1900000109",
                                     "wx2015prepay",
                                     "n0nce",
                                     1450000000,
                                     "Sign=WXPay",
                                     "C380BEC2BFD727A4B6845133519F3AD6"};
};

TEST_F(WeChatClientTest, RegistrationsAndPayRequestsAreRecordedWithTheirFields) {
    EXPECT_TRUE(wechat.registerApp("wxdemo"));
    EXPECT_FALSE(wechat.registerApp(""));
    EXPECT_TRUE(wechat.registerApp("wxdemo"));
    EXPECT_EQ(wechat.registeredAppIds(), (std::vector<std::string>{"wxdemo", "", "wxdemo"}))
        << "each call kept";
    ASSERT_TRUE(wechat.sendPayRequest(request));
    ASSERT_EQ(ProviderRecords::all().size(), 4u);
    EXPECT_EQ(ProviderRecords::all()[1],
              (ProviderRecords::Record{"wechat", "register", Fields{{"appid", ""}}}));
    EXPECT_EQ(ProviderRecords::all()[3],
              (ProviderRecords::Record{"wechat", "pay",
                                       Fields{{"appid", "wxdemo"},
                                              {"partnerid", "1900000109"},
                                              {"prepayid", "wx2015prepay"},
                                              {"noncestr", "n0nce"},
                                              {"timestamp", "1450000000"},
                                              {"package", "Sign=WXPay"},
                                              {"sign", "C380BEC2BFD727A4B6845133519F3AD6"},
                                              {"sent", "yes"}}}));
}

TEST_F(WeChatClientTest, TheSwitchesDecideWhatTheAppCanDo) {
    EXPECT_TRUE(wechat.isAppInstalled());
    EXPECT_TRUE(wechat.isAppSupportApi());
    wechat.setAppSupportsApi(false);
    EXPECT_TRUE(wechat.isAppInstalled());
    EXPECT_FALSE(wechat.isAppSupportApi());
    EXPECT_FALSE(wechat.sendPayRequest(request));
    wechat.setAppSupportsApi(true);
    wechat.setAppInstalled(false);
    EXPECT_FALSE(wechat.isAppSupportApi()) << "no app, no API";
    EXPECT_FALSE(wechat.sendPayRequest(request));
    EXPECT_EQ(ProviderRecords::all().back().fields.back(),
              (std::pair<std::string, std::string>{"sent", "no"}));
    EXPECT_FALSE(wechat.hasSentPayRequest());
    PaymentProviders::reset();
    EXPECT_TRUE(wechat.isAppInstalled() && wechat.isAppSupportApi());
}

TEST_F(WeChatClientTest, PayAndOtherResponsesReachALiveDelegateOnly) {
    wechat.registerApp("wxdemo");
    ASSERT_TRUE(wechat.sendPayRequest(request));
    const WeChatResponse paid{WeChatResponse::Kind::Pay, 0, ""};
    const WeChatResponse failed{WeChatResponse::Kind::Pay, -2, "用户取消 & 100%"};
    const WeChatResponse other{WeChatResponse::Kind::Message, 0, "sent"};
    for (const auto& r : {paid, failed, other}) ASSERT_TRUE(wechat.openResultURL(r));
    EXPECT_EQ(app->opened.front(), "wxdemo://pay?kind=pay&errCode=0&errStr=");
    EXPECT_EQ(app->wechat->responses, (std::vector<WeChatResponse>{paid, failed, other}));

    ASSERT_TRUE(wechat.openResultURL(paid, "orvel-1001"));
    EXPECT_EQ(app->opened.back().rfind("orvel-1001://pay?", 0), 0u);
    auto url = app->opened.back();
    std::weak_ptr<qz::test::RecordingWeChatDelegate> gone;
    {
        auto d = std::make_shared<qz::test::RecordingWeChatDelegate>();
        gone = d;
    }
    EXPECT_TRUE(wechat.handleOpenURL(url, gone)) << "a result, though nobody is left to hear it";
    PaymentProviders::reset();
    EXPECT_FALSE(wechat.resultURL(paid)) << "no app id registered and no scheme named";
}

}  // namespace
