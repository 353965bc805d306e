/*
 * Hands device settings to qz::applyDeviceEnvironment through a lookup function, then reads the
 * outcome back from the device and screen objects that hold them. Those objects are shared by the
 * whole process, so the fixture resets them after each test. The fixture tests use a map in place
 * of the real environment, which lets one test try many combinations without touching the process.
 * The last test goes through real environment variables and starts qzhost twice, to see that a bad
 * value stops the program before the game script runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "app/HostLaunch.h"
#include "runtime/device/ASIdentifierManager.h"
#include "runtime/device/CLLocationManager.h"
#include "runtime/device/CTTelephonyNetworkInfo.h"
#include "runtime/device/SCNetworkReachability.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIScreen.h"
#include "tests/support/HostProcess.h"
#include "tests/support/TempDir.h"

namespace {

class DeviceEnvironmentTest : public ::testing::Test {
  protected:
    // The state lives in statics and shared instances that outlive the fixture. A carrier or SIM
    // status left behind would fail the checks that bad values change nothing.
    void TearDown() override {
        NSRunLoop::mainRunLoop().reset();
        SCNetworkReachability::reset();
        CTTelephonyNetworkInfo::reset();
        CLLocationManager::reset();
        ASIdentifierManager::sharedManager().reset();
        UIScreen::mainScreen()->reset();
        UIDevice::currentDevice()->reset();
    }
    bool apply(const std::map<std::string, std::string>& env, std::string& error) {
        return qz::applyDeviceEnvironment(
            [&](const char* name) -> const char* {
                // A name that is not in the map gives nullptr, as getenv does for an unset
                // variable. The returned pointer refers to a string inside env, so it is good only
                // while that map lives, which covers this call.
                auto it = env.find(name);
                return it == env.end() ? nullptr : it->second.c_str();
            },
            error);
    }
};

TEST_F(DeviceEnvironmentTest, GoodValuesSetTheProbes) {
    std::string error;
    ASSERT_TRUE(apply({{"QZ_NETWORK", "mobile"},
                       {"QZ_CARRIER", "CarrierA,460,07"},
                       {"QZ_RADIO", "LTE"},
                       {"QZ_SIM", "absent"},
                       {"QZ_SCREEN", "1024x768@1"},
                       {"QZ_LOCATION", "31.5,121.25"},
                       {"QZ_ADVERTISING_ID", "1E2DFA89-496A-47FD-9941-DF1FC4E6484A"},
                       {"QZ_SYSTEM_VERSION", "6.1"},
                       {"QZ_MACHINE", "iPhone6,1"}},
                      error))
        << error;
    EXPECT_EQ(SCNetworkReachability::createWithAddress("0.0.0.0")->flags(), SCNetworkReachability::mobileFlags());
    auto carrier = CTTelephonyNetworkInfo().subscriberCellularProvider();
    ASSERT_TRUE(carrier);
    EXPECT_EQ(carrier->carrierName, "CarrierA");
    EXPECT_EQ(carrier->mobileCountryCode, "460");
    EXPECT_EQ(CTTelephonyNetworkInfo().currentRadioAccessTechnology(), CTRadioAccessTechnologyLTE);
    EXPECT_EQ(CTSIMSupportGetSIMStatus(), kCTSIMSupportSIMStatusNotInserted);
    // Systems before version 8 report the screen's bounds upright.
    EXPECT_EQ(UIScreen::mainScreen()->bounds().size, CGSizeMake(768, 1024));
    EXPECT_EQ(UIScreen::mainScreen()->scale(), 1);
    EXPECT_TRUE(CLLocationManager::locationServicesEnabled());
    EXPECT_EQ(CLLocationManager::create()->location(), (CLLocation{31.5, 121.25}));
    EXPECT_EQ(ASIdentifierManager::sharedManager().advertisingIdentifier(), "1E2DFA89-496A-47FD-9941-DF1FC4E6484A");
    EXPECT_EQ(UIDevice::currentDevice()->systemVersion(), "6.1");
    EXPECT_EQ(UIDevice::currentDevice()->machine(), "iPhone6,1");
}

TEST_F(DeviceEnvironmentTest, BadValuesNameTheVariableAndChangeNothing) {
    // Some entries have the right shape and fail on range alone: 568x320@9 parses as a size with a
    // scale, and 91,0 as a pair whose latitude lies beyond 90.
    const std::pair<const char*, const char*> bad[] = {
        {"QZ_NETWORK", "fast"},        {"QZ_RADIO", "5G"},               {"QZ_SCREEN", "wide"},
        {"QZ_SCREEN", "568x320@9"},    {"QZ_LOCATION", "91,0"},          {"QZ_LOCATION", "on"},
        {"QZ_ADVERTISING_ID", "1234"}, {"QZ_SYSTEM_VERSION", "nine"},    {"QZ_MACHINE", "a b"},
    };
    for (const auto& [name, value] : bad) {
        std::string error;
        // A good variable beside the bad one is not applied either.
        EXPECT_FALSE(apply({{"QZ_CARRIER", "Good,460,00"}, {"QZ_SIM", "absent"}, {name, value}}, error))
            << name << "=" << value;
        // The message must carry the variable's name, since that is how a user finds which of
        // several settings was refused.
        EXPECT_NE(error.find(name), std::string::npos) << error;
        // The good carrier and SIM values came in the same call, so finding neither here shows
        // that nothing is applied until every value has passed.
        EXPECT_FALSE(CTTelephonyNetworkInfo().subscriberCellularProvider());
        EXPECT_FALSE(CTSIMSupportGetSIMStatus());
    }
    // Carrier and SIM need a loop of their own: above they are the good companions, and a map
    // holds one value per key, so a bad one would collide with the good one. "A,46,07" has a
    // two-digit country code, and "A,460" has no network code.
    for (const auto& [name, value] : {std::pair{"QZ_CARRIER", "A,46,07"}, {"QZ_CARRIER", "A,460"}, {"QZ_SIM", "maybe"}}) {
        std::string error;
        EXPECT_FALSE(apply({{"QZ_NETWORK", "none"}, {name, value}}, error)) << name << "=" << value;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
    std::string error;
    EXPECT_TRUE(apply({}, error));  // defaults: no carrier, location off, zero advertising id
    EXPECT_FALSE(CLLocationManager::locationServicesEnabled());
    EXPECT_EQ(ASIdentifierManager::sharedManager().advertisingIdentifier(), "00000000-0000-0000-0000-000000000000");
}

TEST(DeviceEnvironmentProcess, TheHostStopsOnABadValueAndRunsWithGoodOnes) {
    qz::test::TempDir work;
    // The flush pushes the word out at once, so its presence in the output depends only on whether
    // the script ran.
    ASSERT_TRUE(work.write("bundle/scripts/main.lua", "print('started') io.stdout:flush()\n"));
    const std::vector<std::string> args{"--bundle", work.file("bundle"), "--home", work.file("home"), "--seconds",
                                        "0.2"};
    ::setenv("QZ_NETWORK", "wifi", 1);
    ::setenv("QZ_CARRIER", "CarrierA,460,07", 1);
    // runProcess takes no environment argument; the variables set on this process reach qzhost by
    // inheritance.
    auto good = qz::test::runProcess(qz::test::buildProgram("qzhost"), args, 30);
    ::setenv("QZ_CARRIER", "CarrierA", 1);
    auto bad = qz::test::runProcess(qz::test::buildProgram("qzhost"), args, 30);
    ::unsetenv("QZ_NETWORK");
    ::unsetenv("QZ_CARRIER");
    EXPECT_EQ(good.exitCode, 0) << good.output;
    EXPECT_NE(good.output.find("started"), std::string::npos) << good.output;
    // Exit code 2 together with the missing "started" shows that the value is checked before
    // main.lua runs.
    EXPECT_EQ(bad.exitCode, 2) << bad.output;
    EXPECT_NE(bad.output.find("QZ_CARRIER"), std::string::npos) << bad.output;
    EXPECT_EQ(bad.output.find("started"), std::string::npos) << bad.output;
}

}  // namespace
