/*
 * Exercises the simulated device services that report on the phone: keychain, reachability,
 * telephony, location, advertising identifier, pasteboard and device data. A test sets the
 * simulated state through static or shared setters and reads it back through the interface an app
 * would use. Changes of reachability and location reach their listeners on the main run loop, so a
 * test must drain the loop before it looks at what was heard. The state outlives a test, so the
 * fixtures put it back afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/device/ASIdentifierManager.h"
#include "runtime/device/CLLocationManager.h"
#include "runtime/device/CTTelephonyNetworkInfo.h"
#include "runtime/device/KeychainItem.h"
#include "runtime/device/SCNetworkReachability.h"
#include "runtime/device/UIPasteboard.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/uikit/UIDevice.h"
#include "tests/support/TempDir.h"

namespace {

// Points the home directory at a temporary folder so that the keychain file lands there. TearDown
// restores the old path before the members are destroyed, so the home never names a deleted
// folder.
class KeychainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = NSHomeDirectory();
        NSSetHomeDirectory(home.path());
    }
    void TearDown() override { NSSetHomeDirectory(saved); }
    qz::test::TempDir home{"keychain"};
    std::string saved;
};

TEST_F(KeychainTest, OneSecretAcrossTwoObjectsInAPrivateFile) {
    // Two objects with the same identifier stand for one item, while the third must stay
    // unaffected by what they write.
    KeychainItem first("DrovenpitUUID"), second("DrovenpitUUID"), other("Other");
    EXPECT_EQ(first.secret(), "");  // absent reads empty
    EXPECT_EQ(first.account(), "");
    ASSERT_TRUE(first.setSecret("0F0E-UUID"));
    EXPECT_EQ(second.secret(), "0F0E-UUID");
    EXPECT_EQ(other.secret(), "");
    // Writing the account through one object must keep the secret written through the other, as
    // the next two lines show.
    ASSERT_TRUE(second.setAccount("acc"));
    EXPECT_EQ(first.account(), "acc");
    EXPECT_EQ(first.secret(), "0F0E-UUID");
    struct stat st {};
    ASSERT_EQ(::stat(KeychainItem::storePath().c_str(), &st), 0);
    // Masking with 0777 drops the file type bits; what is left must be read and write for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_TRUE(first.resetKeychainItem());
    EXPECT_EQ(second.secret(), "");

    // An unreadable store is kept aside, and the item reads as absent.
    ASSERT_TRUE(qz::test::TempDir::writeFile(KeychainItem::storePath(), "{ broken"));
    EXPECT_EQ(first.secret(), "");
    EXPECT_EQ(qz::test::TempDir::readFile(KeychainItem::storePath() + ".bad"), "{ broken");
    // Writing works again after the broken file was set aside, and the other object sees the new
    // value.
    ASSERT_TRUE(first.setSecret("new"));
    EXPECT_EQ(second.secret(), "new");
}

class ProbeTest : public ::testing::Test {
  protected:
    void SetUp() override { loop.reset(); }
    void TearDown() override {
        loop.reset();
        SCNetworkReachability::reset();
        CTTelephonyNetworkInfo::reset();
        CLLocationManager::reset();
        ASIdentifierManager::sharedManager().reset();
        UIPasteboard::generalPasteboard().reset();
        UIDevice::currentDevice()->reset();
    }
    // The condition is never true, so the loop runs for the full 0.01 seconds and delivers
    // callbacks that were queued.
    void drain() { loop.runUntil([] { return false; }, 0.01); }
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
};

TEST_F(ProbeTest, ReachabilityFlagsTargetsAndOneCallbackPerChange) {
    // 300 doesn't fit into one byte of an IPv4 address, so no object is made.
    EXPECT_FALSE(SCNetworkReachability::createWithAddress("300.1.1.1"));
    EXPECT_FALSE(SCNetworkReachability::createWithName(""));
    SCNetworkReachability::refuse("bad.host");
    EXPECT_FALSE(SCNetworkReachability::createWithName("bad.host"));

    SCNetworkReachability::setFlags(SCNetworkReachability::wifiFlags());
    auto zero = SCNetworkReachability::createWithAddress("0.0.0.0");
    auto host = SCNetworkReachability::createWithName("www.example.test");
    ASSERT_TRUE(zero && host);
    EXPECT_EQ(zero->flags(), SCNetworkReachability::wifiFlags());
    // An entry for one target takes precedence over the general flags. Here it holds no value, so
    // host can't be read while zero still shows Wi-Fi.
    SCNetworkReachability::setFlagsForTarget(host->target(), std::nullopt);  // unreadable
    EXPECT_FALSE(host->flags());
    EXPECT_EQ(zero->flags(), SCNetworkReachability::wifiFlags());

    std::vector<std::uint32_t> heard;
    EXPECT_FALSE(zero->scheduleWithRunLoop());  // no callback yet
    zero->setCallback([&](SCNetworkReachability&, std::uint32_t flags) { heard.push_back(flags); });
    ASSERT_TRUE(zero->scheduleWithRunLoop());
    // The general flags were Wi-Fi, so this is a real change and queues one callback.
    SCNetworkReachability::setFlags(SCNetworkReachability::mobileFlags());
    SCNetworkReachability::setFlags(SCNetworkReachability::mobileFlags());  // no change: no second call
    EXPECT_TRUE(heard.empty());  // only on the main run loop
    drain();
    EXPECT_EQ(heard, std::vector<std::uint32_t>{SCNetworkReachability::mobileFlags()});
    zero->unscheduleFromRunLoop();
    // Again a real change, but made after unscheduling, so the count must stay at one.
    SCNetworkReachability::setFlags(0);
    drain();
    EXPECT_EQ(heard.size(), 1u);
}

struct Watcher {
    int calls = 0;
};

TEST_F(ProbeTest, ACallbackToAVanishedTargetOrDelegateIsNotMade) {
    auto watcher = std::make_shared<Watcher>();
    std::weak_ptr<Watcher> weak = watcher;
    auto probe = SCNetworkReachability::createWithAddress("0.0.0.0");
    // The callback holds the watcher weakly. A shared pointer here would keep it alive, and the
    // case of a vanished watcher couldn't arise.
    probe->setCallback([weak](SCNetworkReachability&, std::uint32_t) {
        if (auto w = weak.lock()) ++w->calls;
    });
    ASSERT_TRUE(probe->scheduleWithRunLoop());
    SCNetworkReachability::setFlags(SCNetworkReachability::mobileFlags());
    probe.reset();    // the target goes before the change is delivered
    watcher.reset();  // and so does what it would have told
    drain();          // nothing is touched (ASan would see it)

    struct Delegate : CLLocationManagerDelegate {
        std::vector<CLLocation> fixes;
        void didUpdateLocations(CLLocationManager&, const std::vector<CLLocation>& l) override {
            fixes.insert(fixes.end(), l.begin(), l.end());
        }
    };
    auto manager = CLLocationManager::create();
    auto delegate = std::make_shared<Delegate>();
    manager->setDelegate(delegate);
    manager->startUpdatingLocation();
    EXPECT_FALSE(manager->isUpdating());  // services are off by default
    CLLocationManager::setServicesEnabled(true);
    // Asked again because the first start was refused while services were off.
    manager->startUpdatingLocation();
    ASSERT_TRUE(manager->isUpdating());
    EXPECT_FALSE(manager->location());
    // Until the first fix arrives location() has no value. The fix reaches both the delegate and
    // the manager's own location.
    CLLocationManager::deliverLocation({31.2, 121.5});
    drain();
    EXPECT_EQ(delegate->fixes, (std::vector<CLLocation>{CLLocation{31.2, 121.5}}));
    EXPECT_EQ(manager->location(), (CLLocation{31.2, 121.5}));
    delegate.reset();  // weak: a vanished delegate hears nothing
    // There is no delegate left to ask, so no assertion follows; the point is that delivery gets
    // through without touching the destroyed object.
    CLLocationManager::deliverLocation({1, 2});
    drain();
}

TEST_F(ProbeTest, TelephonyAdvertisingPasteboardAndDeviceDefaultsAndSetters) {
    CTTelephonyNetworkInfo info;
    EXPECT_FALSE(info.subscriberCellularProvider());
    EXPECT_FALSE(info.currentRadioAccessTechnology());
    EXPECT_FALSE(CTSIMSupportGetSIMStatus());  // absent: callers count it as inserted
    // info was created before these setters run and still shows the new values, so its getters
    // read the shared state at the time of the call.
    CTTelephonyNetworkInfo::setCarrier(CTCarrier{"CarrierA", "460", "07"});
    CTTelephonyNetworkInfo::setRadioAccessTechnology(CTRadioAccessTechnologyLTE);
    CTTelephonyNetworkInfo::setSIMStatus(kCTSIMSupportSIMStatusNotInserted);
    // The code is text, not a number, so the leading zero of 07 is kept.
    EXPECT_EQ(info.subscriberCellularProvider()->mobileNetworkCode, "07");
    EXPECT_EQ(info.currentRadioAccessTechnology(), CTRadioAccessTechnologyLTE);
    EXPECT_EQ(CTSIMSupportGetSIMStatus(), kCTSIMSupportSIMStatusNotInserted);

    auto& ads = ASIdentifierManager::sharedManager();
    EXPECT_EQ(ads.advertisingIdentifier(), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(ads.isAdvertisingTrackingEnabled());
    ads.setAdvertisingIdentifier("1E2DFA89-496A-47FD-9941-DF1FC4E6484A");
    EXPECT_EQ(ads.advertisingIdentifier(), "1E2DFA89-496A-47FD-9941-DF1FC4E6484A");

    EXPECT_FALSE(UIPasteboard::generalPasteboard().string());
    UIPasteboard::generalPasteboard().setString("copied");
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "copied");

    EXPECT_EQ(UIDevice::currentDevice()->machine(), "x86_64");
    EXPECT_TRUE(UIDevice::currentDevice()->isMultitaskingSupported());
}

}  // namespace
