// The integration layer's test bed: the integration API peer on a real loopback HTTP server that the
// platform's addresses point at, a fixed wall clock and nonce, a temporary home and bundle, and a device set
// by the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "orvelLogic/Model/QxIntegratedSDKConfiguration.h"
#include "orvelLogic/Model/QxIntegratedSDKInitInfo.h"
#include "orvelLogic/Model/QxIntegratedSDKPaymentInfo.h"
#include "orvelLogic/Util/network/QxURLRequestManager.h"
#include "qz/BuildSettings.h"
#include "runtime/device/ASIdentifierManager.h"
#include "runtime/device/CLLocationManager.h"
#include "runtime/device/CTTelephonyNetworkInfo.h"
#include "runtime/device/SCNetworkReachability.h"
#include "runtime/foundation/Clock.h"
#include "runtime/foundation/Crypto.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/PlatformEndpoints.h"
#include "runtime/uikit/UIAlertView.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIScreen.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/IntegrationApiPeer.h"
#include "tests/support/PeerCrypto.h"
#include "tests/support/TempDir.h"

namespace qz::test {

inline constexpr const char* kIdfa = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
inline constexpr double kNow = 1400000000;
// Every random byte is 0x01, so each draw of 36 gives 0x01010101 % 36 = 13: r is "dddddddddd".
inline constexpr const char* kNonce = "dddddddddd";

// Over any GoogleTest fixture: the screens' tests put it over the UIKit fixture, whose set-up runs first.
template <class Base>
class IntegrationBed : public Base {
  protected:
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    HttpPeer http;
    IntegrationApiPeer api{http,
                           {"/platform_api/", qz::settings::kOrderSignKey, qz::settings::kStatsSignKey}};
    TempDir home{"qz-intapi-home"};
    TempDir bundle{"qz-intapi-bundle"};
    std::shared_ptr<QxIntegratedSDKInitInfo> init = std::make_shared<QxIntegratedSDKInitInfo>();
    std::shared_ptr<QxIntegratedSDKPaymentInfo> payment = std::make_shared<QxIntegratedSDKPaymentInfo>();

    QxIntegratedSDKConfiguration& configuration() {
        return QxIntegratedSDKConfiguration::sharedConfiguration();
    }

    void SetUp() override {
        Base::SetUp();
        ASSERT_TRUE(http.running()) << http.error();
        loop.reset();
        nslog::setQuiet(true);
        nslog::beginCapture();
        std::string error;
        ASSERT_TRUE(PlatformEndpoints::setServer(http.baseUrl(), error)) << error;
        NSSetHomeDirectory(home.path());
        ASSERT_TRUE(NSCreateHomeLayout());
        ASSERT_TRUE(bundle.write("Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleShortVersionString</key><string>1.2.0</string>
<key>CFBundleVersion</key><string>120</string>
</dict></plist>
)"));
        NSSetMainBundlePath(bundle.path());
        Clock::useVirtual();  // wall clock and timers move only when a test advances them
        NSDate::setNow(kNow);
        Crypto::setRandomSource([](unsigned char* out, std::size_t n) { std::fill(out, out + n, 0x01); });
        // The device: Wi-Fi, carrier 460/07, a 568 x 320 screen at scale 2, a position, an advertising id.
        SCNetworkReachability::reset();
        SCNetworkReachability::setFlags(SCNetworkReachability::wifiFlags());
        CTTelephonyNetworkInfo::setCarrier(CTCarrier{"CarrierA", "460", "07"});
        UIScreen::mainScreen()->reset();
        UIDevice::currentDevice()->reset();
        CLLocationManager::reset();
        CLLocationManager::setLastKnownLocation(CLLocation{31.2304, 121.4737});
        ASIdentifierManager::sharedManager().setAdvertisingIdentifier(kIdfa);
        UIAlertView::resetRecords();

        configuration().reset();
        init->gameIdForXv = "1001";
        init->gameNameForXv = "测试";
        configuration().initInfo = init;
        configuration().paymentInfo = payment;
        QxURLRequestManager::setOrderTimeout(5);
    }

    void TearDown() override {
        http.release();
        loop.reset();
        Clock::useReal();
        NSDate::useSystemTime();
        Crypto::setRandomSource({});
        PlatformEndpoints::reset();
        SCNetworkReachability::reset();
        CTTelephonyNetworkInfo::reset();
        CLLocationManager::reset();
        ASIdentifierManager::sharedManager().reset();
        UIScreen::mainScreen()->reset();
        UIDevice::currentDevice()->reset();
        UIAlertView::resetRecords();
        configuration().reset();
        QxURLRequestManager::setOrderTimeout(0);
        nslog::endCapture();
        nslog::setQuiet(false);
        Base::TearDown();
    }

    std::string key() const {
        return peercrypto::md5Hex(std::to_string(static_cast<long long>(kNow)) + kNonce);
    }
    std::string sign(const char* constant) const { return peercrypto::md5Hex(key() + constant); }
    static std::string utma() { return peercrypto::md5Hex(kIdfa); }

    // Runs the main loop until the peer has seen `count` calls.
    bool waitForCalls(std::size_t count) {
        return loop.runUntil([&] { return api.calls().size() >= count; }, 10);
    }
    // Runs the loop until a captured log line starts with `prefix`.
    bool waitForLog(const std::string& prefix) {
        return loop.runUntil([&] { return hasLog(prefix); }, 10);
    }
    static bool hasLog(const std::string& prefix) {
        for (const auto& line : nslog::captured())
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

using IntegrationFixture = IntegrationBed<::testing::Test>;

}  // namespace qz::test
