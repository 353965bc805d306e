#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/providers/AlipayWalletClient.h"
#include "runtime/providers/PaymentProviders.h"
#include "runtime/providers/TenpayClient.h"
#include "runtime/providers/WeChatClient.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIApplicationDelegate.h"
#include "runtime/uikit/UIDriver.h"

namespace qz::test {

// Collects WeChat responses.
struct RecordingWeChatDelegate : WeChatResponseDelegate {
    std::vector<WeChatResponse> responses;
    void onResp(const WeChatResponse& r) override { responses.push_back(r); }
};

// The application delegate as the facade uses the providers: every opened URL is recorded and routed by host
// to the provider that reads it, as the facade does.
struct RoutingAppDelegate : UIApplicationDelegate {
    std::vector<std::string> opened;
    std::vector<Json::Value> walletResults;
    std::vector<std::pair<int, std::string>> tenpayFinishes;  // filled by payments' finish callbacks
    std::shared_ptr<RecordingWeChatDelegate> wechat = std::make_shared<RecordingWeChatDelegate>();
    bool route = true;

    bool openURL(UIApplication&, const std::string& url, const std::string&, const Json::Value&) override {
        opened.push_back(url);
        if (!route) return true;
        if (url.find("://safepay?") != std::string::npos)
            return AlipayWalletClient::shared().processOrderWithPaymentResult(
                url, [this](const Json::Value& dic) { walletResults.push_back(dic); });
        if (url.find("://payresult?") != std::string::npos) return TenpayClient::shared().handleURL(url);
        if (url.find("://pay?") != std::string::npos)
            return WeChatClient::shared().handleOpenURL(url, wechat);
        return false;
    }
    TenpayClient::FinishCallback tenpayFinish() {
        return [this](int code, const Json::Value& details) {
            tenpayFinishes.emplace_back(code, details["retmsg"].asString());
        };
    }
};

class ProvidersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        NSRunLoop::mainRunLoop().reset();
        Clock::useVirtual();
        UIApplication::sharedApplication()->reset();
        UIApplication::sharedApplication()->setDelegate(app);
        PaymentProviders::reset();
    }
    void TearDown() override {
        PaymentProviders::reset();
        UIApplication::sharedApplication()->reset();
        NSRunLoop::mainRunLoop().reset();
        Clock::useReal();
    }

    std::shared_ptr<RoutingAppDelegate> app = std::make_shared<RoutingAppDelegate>();
    UIDriver driver;
};

}  // namespace qz::test
