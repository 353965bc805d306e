#pragma once

// The facade's fixture: the UIKit fixture (virtual clock, a shown landscape key window, the driver), a fresh
// home, a bundle of its own with the front end's images, every platform address pointed at a loopback
// platform API peer, the provider stand-ins and the facade back to a fresh start, and a delegate that records
// every callback with what was on screen when it came.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "orvel/Class/API/QqqPlatform.h"
#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Model/KUser.h"
#include "runtime/device/SCNetworkReachability.h"
#include "runtime/foundation/HttpCore.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSUserDefaults.h"
#include "runtime/foundation/PlatformEndpoints.h"
#include "runtime/providers/PaymentProviders.h"
#include "runtime/providers/TenpayClient.h"
#include "runtime/uikit/UIAlertView.h"
#include "tests/support/HostProcess.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/PlatformApiPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIKitTest.h"

namespace qz::test {

// Every callback in order, each with the number of alerts shown before it.
class RecordingDelegate : public QqqPlatformDelegate {
  public:
    struct Call {
        std::string kind;  // "init", "login", "payment", "closed"
        QqqPlatformCallbackResult result;
        std::size_t alertsBefore = 0;
    };
    std::vector<Call> calls;

    explicit RecordingDelegate(bool withInit = true, bool withPayment = true, bool withClosed = true) {
        if (withInit) initCallBack = [this](const QqqPlatformCallbackResult& r) { record("init", r); };
        loginCallBack = [this](const QqqPlatformCallbackResult& r) { record("login", r); };
        if (withPayment)
            paymentCallback = [this](const QqqPlatformCallbackResult& r) { record("payment", r); };
        if (withClosed) sdkViewClosedCallback = [this] { record("closed", {}); };
    }
    std::vector<Call> of(const std::string& kind) const {
        std::vector<Call> out;
        for (const auto& c : calls)
            if (c.kind == kind) out.push_back(c);
        return out;
    }

  private:
    void record(const std::string& kind, const QqqPlatformCallbackResult& result) {
        calls.push_back({kind, result, UIAlertView::shownAlerts().size()});
    }
};

class FacadeTest : public UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        ASSERT_TRUE(peer.running()) << peer.error();
        savedHome = NSHomeDirectory();
        NSSetHomeDirectory(home.file("home"));
        ASSERT_TRUE(NSCreateHomeLayout());
        savedBundle = NSMainBundlePath();
        ASSERT_TRUE(bundle.makeFolder("app/Qqq_Image.bundle"));
        NSSetMainBundlePath(bundle.file("app"));
        std::string error;
        ASSERT_TRUE(PlatformEndpoints::setServer(peer.baseUrl(), error)) << error;
        SCNetworkReachability::setFlags(SCNetworkReachability::wifiFlags());
        HttpManager::setRequestSettings({2.0});
        nslog::setQuiet(true);
        PaymentProviders::reset();
        QqqPlatform::resetForTesting();
        platform->setDelegate(recorder);
        auto user = KUser::shareInstance();
        for (auto set : {&KUser::setUid, &KUser::setOldUid, &KUser::setName, &KUser::setPassword,
                         &KUser::setPhone, &KUser::setSign, &KUser::setTimestamp})
            ((*user).*set)("");
        data->setInitDate(std::nullopt);
        data->takeHitReportArray();
        data->alipayPubKey.clear();
    }
    void TearDown() override {
        HttpManager::getInstance()->cancelAllRequests();
        peer.release();
        platform->waitForReports(10);
        QqqPlatform::resetForTesting();
        PaymentProviders::reset();
        data->setDebug(false);
        HttpManager::setRequestSettings({});
        PlatformEndpoints::reset();
        SCNetworkReachability::reset();
        nslog::setQuiet(false);
        NSSetMainBundlePath(savedBundle);
        NSSetHomeDirectory(savedHome);
        UIKitTest::TearDown();
    }

    QqqPlatformInitInfo initInfo() const {
        QqqPlatformInitInfo info;
        info.fromId = "ch01";
        info.gameId = "1001";
        info.assistiveTouchLocation = 3;
        info.weixinAppId = "wx1001";
        return info;
    }
    // One initialisation, run until its answer (or failure) has been handled and its requests are done.
    void initialise(const QqqPlatformInitInfo& info) {
        const std::size_t before = HttpCore::outcomesPosted();
        const bool reports = NSUserDefaults::standardUserDefaults().objectForKey("activated").isNull();
        platform->initSDKWithInitInfo(info);
        ASSERT_TRUE(HttpCore::waitForOutcomesPosted(before + (reports ? 2 : 1), 10));
        driver.settle();
    }
    void initialise() { initialise(initInfo()); }

    // Placeholder images in the bundle's image folder, drawn by the project's tool: each {name, width,
    // height, colour, label}.
    void drawPlaceholders(const std::vector<std::vector<std::string>>& images) {
        for (const auto& i : images) {
            auto made = runProcess(buildProgram("tools/qzplaceholder"),
                                   {"--both", "--color", i[3],
                                    bundle.file("app/Qqq_Image.bundle/" + i[0] + ".png"), i[1], i[2], i[4]},
                                   30);
            ASSERT_EQ(made.exitCode, 0) << made.output;
        }
    }

    // The five images of the navigation bar, as the demo bundle has them (examples/demo/CMakeLists.txt).
    void drawBarImages() {
        drawPlaceholders({{"qqq_top_bg", "320", "45", "3A7BD5", " "},
                          {"qqq_back_off", "40", "40", "3A7BD5", "返回"},
                          {"qqq_back_on", "40", "40", "2A5BA5", "返回"},
                          {"qqq_close_off", "40", "40", "3A7BD5", "关闭"},
                          {"qqq_close_on", "40", "40", "2A5BA5", "关闭"}});
    }

    // A Tenpay payment as the payment way screen starts one, its result going to the facade.
    void payWithTenpay() {
        Json::Value d(Json::objectValue);
        d["token_id"] = "T1";
        d["bargainor_id"] = "1900000109";
        d["client_notifyurl"] =
            "orvel-1001://payresult?result=${result}&retcode=${retcode}&retmsg=${retmsg}&sp_data=${sp_data}";
        d["pay_delegate"] = "QqqPlatform";
        d["pay_did_finish_selector"] = "tenpayDidFinish:details:";
        std::weak_ptr<QqqPlatform> weak = platform;
        ASSERT_TRUE(TenpayClient::shared().pay(d, [weak](std::int32_t code, const Json::Value& details) {
            if (auto p = weak.lock()) p->tenpayDidFinish(code, details);
        }));
    }

    HttpPeer peer;
    PlatformApiPeer api{peer};
    TempDir home{"facade"};
    TempDir bundle{"facade-bundle"};
    std::string savedHome, savedBundle;
    std::shared_ptr<QqqPlatform> platform = QqqPlatform::sharedInstance();
    std::shared_ptr<KGameData> data = KGameData::shareInstance();
    std::shared_ptr<RecordingDelegate> recorder = std::make_shared<RecordingDelegate>();
};

}  // namespace qz::test
