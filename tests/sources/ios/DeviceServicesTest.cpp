// Device services as scripts call them through the native-call bridge and the QzNotificationManager module, in
// this process: the reachability flag table, the one probe, links handed to the system, the clipboard, and
// what the notification operations schedule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/device/CTTelephonyNetworkInfo.h"
#include "runtime/device/SCNetworkReachability.h"
#include "runtime/device/UIPasteboard.h"
#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UILocalNotificationSchedule.h"
#include "sources/HostModules.h"
#include "sources/ios/MyOcHelper.h"
#include "sources/ios/QzReachability.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/TempDir.h"

namespace {

// The time NSDate reports in these tests, fixed so that fire dates can be compared as kNow plus a
// delay.
constexpr double kNow = 1700000000;

// The services keep their state in objects shared by the whole process. SetUp clears what could
// disturb a test, TearDown also what a test may have changed: device, clipboard, carrier, network
// flags and observers.
class DeviceServicesTest : public qz::test::ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        // The home folder is moved into the temporary folder before the layout is created, so the
        // folders appear there and not in the user's home.
        NSSetHomeDirectory(home.path());
        NSCreateHomeLayout();
        NSRunLoop::mainRunLoop().reset();
        Clock::useVirtual();
        NSDate::setNow(kNow);
        UILocalNotificationSchedule::shared().reset();
        app->reset();
        qz::openHostModules(L);
        // Wraps the bridge call and turns its failure flag into a script error naming the method.
        // A failing call therefore ends the script, and run() reports it.
        ASSERT_TRUE(run(R"(
            function call(method, args)
                local ok, result = CCLuaObjcBridge.callStaticMethod('MyOcHelper', method, args)
                assert(ok, method .. ' failed: ' .. tostring(result))
                return result
            end)"));
    }
    // Both clocks return to real time near the end, since later tests in the process share them.
    void TearDown() override {
        UILocalNotificationSchedule::shared().reset();
        app->reset();
        UIDevice::currentDevice()->reset();
        UIPasteboard::generalPasteboard().reset();
        CTTelephonyNetworkInfo::reset();
        SCNetworkReachability::reset();
        NSNotificationCenter::defaultCenter().removeAllObservers();
        NSRunLoop::mainRunLoop().reset();
        NSDate::useSystemTime();
        Clock::useReal();
        ScriptFixture::TearDown();
    }
    std::vector<std::shared_ptr<const UILocalNotification>> scheduled() const {
        return app->scheduledLocalNotifications();
    }
    // The id a notification was scheduled under, kept in its userInfo; removal finds notifications
    // by it.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& n : scheduled()) out.push_back(n->userInfo["JqNoticfykey"].asString());
        return out;
    }

    qz::test::TempDir home{"device"};
    std::shared_ptr<UIApplication> app = UIApplication::sharedApplication();
};

using Texts = std::vector<std::string>;

// Needs no scripts, so it uses no fixture and has to reset the shared device state itself at the
// end.
TEST(QzReachabilityFlags, StatusForEachFlagSetSystemVersionAndRadio) {
    constexpr std::uint32_t R = kSCNetworkReachabilityFlagsReachable, W = kSCNetworkReachabilityFlagsIsWWAN,
                            t = kSCNetworkReachabilityFlagsTransientConnection,
                            c = kSCNetworkReachabilityFlagsConnectionRequired,
                            C = kSCNetworkReachabilityFlagsConnectionOnTraffic,
                            i = kSCNetworkReachabilityFlagsInterventionRequired,
                            D = kSCNetworkReachabilityFlagsConnectionOnDemand;
    struct Case {
        std::uint32_t flags;
        const char* version;
        const char* radio;  // null: none known
        int status;
    };
    // Without W, a required connection gives 0 unless it can come up by itself (C or D), and i
    // cancels that again. With W, a known radio decides from 7.0 on: LTE 5, WCDMA 4, Edge and GPRS
    // 3. Otherwise the flags do: t with c 3, t alone 4, neither 2.
    const Case cases[] = {
        {0, "9.3", nullptr, 0},
        {W | t, "9.3", CTRadioAccessTechnologyLTE, 0},  // not reachable at all
        {R, "6.1", nullptr, 1},
        {R | c, "6.1", nullptr, 0},
        {R | c | D, "6.1", nullptr, 1},
        {R | c | C, "6.1", nullptr, 1},
        {R | c | C | i, "6.1", nullptr, 0},
        {R | W | t | c, "6.1", CTRadioAccessTechnologyLTE, 3},  // before 7.0 the radio is not asked
        {R | W | t, "6.1", nullptr, 4},
        {R | W, "6.1", nullptr, 2},
        {R | W, "7.0", CTRadioAccessTechnologyLTE, 5},
        {R | W, "7.0", CTRadioAccessTechnologyEdge, 3},
        {R | W, "8.4", CTRadioAccessTechnologyGPRS, 3},
        {R | W | t | c, "7.0", CTRadioAccessTechnologyWCDMA, 4},
        {R | W | t | c, "7.0", nullptr, 3},
        {R | W, "7.0", nullptr, 2},
    };
    // One probe serves all rows, so the system version and the radio must be read at each call and
    // not kept from its creation.
    auto probe = QzReachability::reachabilityForInternetConnection();
    for (const auto& k : cases) {
        UIDevice::currentDevice()->setSystemVersion(k.version);
        CTTelephonyNetworkInfo::setRadioAccessTechnology(k.radio ? std::optional<std::string>(k.radio) : std::nullopt);
        EXPECT_EQ(probe->networkStatusForFlags(k.flags), k.status) << k.flags << " on " << k.version;
    }
    // Capture starts after the loop, so the log holds the line of this one call alone.
    nslog::beginCapture();
    probe->networkStatusForFlags(R | W | t | kSCNetworkReachabilityFlagsIsDirect);
    nslog::endCapture();
    // Each flag has a fixed place in the line and an absent one shows as a dash. Here W, R, t and
    // the final d for IsDirect are set, with five dashes between.
    EXPECT_EQ(nslog::captured(), Texts{"Reachability Flag Status: WR t-----d networkStatusForFlags\n"});
    UIDevice::currentDevice()->reset();
    CTTelephonyNetworkInfo::reset();

    SCNetworkReachability::setFlags(std::nullopt);  // unreadable
    // Flags that cannot be read count as no connection.
    EXPECT_EQ(probe->currentReachabilityStatus(), QzReachability::NotReachable);
    SCNetworkReachability::reset();
    NSRunLoop::mainRunLoop().reset();
}

TEST_F(DeviceServicesTest, OneProbeForTheProcessPostsOnceAChange) {
    SCNetworkReachability::setFlags(SCNetworkReachability::wifiFlags());
    // Lets the run loop deliver whatever the first change causes before the observer is added, so
    // that it is not counted below.
    NSRunLoop::mainRunLoop().runOnce(NSDefaultRunLoopMode, 0);
    // Fifty queries have to share one probe. If each made its own, the single change below could
    // be posted many times.
    ASSERT_TRUE(run("for i = 1, 50 do type = call('getNetworkType') end"));
    EXPECT_EQ(global("type"), "WIFI");
    int posted = 0;
    NSNotificationCenter::defaultCenter().addObserver(kNetworkReachabilityChangedNotification, {},
                                                      [&](const NSNotification& n) {
                                                          ++posted;
                                                          // The notification carries the same probe object
                                                          // that the helper hands out.
                                                          EXPECT_EQ(n.object.as<QzReachability>(),
                                                                    MyOcHelper::reachability());
                                                      });
    SCNetworkReachability::setFlags(SCNetworkReachability::mobileFlags());
    // The change arrives through the run loop. The further passes show that it is not posted
    // again.
    for (int pass = 0; pass < 3; ++pass) NSRunLoop::mainRunLoop().runOnce(NSDefaultRunLoopMode, 0);
    EXPECT_EQ(posted, 1);

    // The carrier joins any connected type; no connection gives the empty text.
    CTTelephonyNetworkInfo::setCarrier(CTCarrier{"CarrierA", "460", "07"});
    CTTelephonyNetworkInfo::setRadioAccessTechnology(CTRadioAccessTechnologyLTE);
    EXPECT_EQ(MyOcHelper::getNetworkType(), "4G_CarrierA");
    SCNetworkReachability::setFlags(SCNetworkReachability::wifiFlags());
    // Right after setFlags and without a run loop pass: the type is read when asked for, not taken
    // from the last notification.
    EXPECT_EQ(MyOcHelper::getNetworkType(), "WIFI_CarrierA");
    CTTelephonyNetworkInfo::setCarrier(CTCarrier{"CarrierA", std::nullopt, std::nullopt});
    // A carrier name without its two codes is not joined to the type.
    EXPECT_EQ(MyOcHelper::getNetworkType(), "WIFI");
    SCNetworkReachability::setFlags(0u);
    EXPECT_EQ(MyOcHelper::getNetworkType(), "");
}

TEST_F(DeviceServicesTest, LinksReachTheSystemOnlyAsTheyMayAndTheClipboardTakesText) {
    // The refused addresses have another scheme, no scheme, a space in the host, no host, or no
    // text at all. The last call has no url field.
    ASSERT_TRUE(run(R"(
        call('openBrower', {url = 'https://example.com/a?b=c'})
        call('openBrower', {url = 'HTTP://example.com/'})
        for _, bad in ipairs({'qz://pay?ok=1', 'javascript:alert(1)', '/relative', 'http://a b/', 'http:///x', ''}) do
            call('openBrower', {url = bad})
        end
        call('openBrower', {})
        call('updateAppVersion', {url = 'example.com/app.plist?v=1 2#x'})
        call('updateAppVersion', {url = ''})
        call('updateAppVersion', {})
        call('CopyToClipboard', {txt = 'copied'})
        call('CopyToClipboard', {})
    )"));
    EXPECT_EQ(app->openedURLs(),
              (Texts{"https://example.com/a?b=c", "HTTP://example.com/",
                     "itms-services://?action=download-manifest&url=https://example.com/app.plist?v=1%202%23x"}));
    // The second call, without txt, leaves the earlier text in place.
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "copied");
}

TEST_F(DeviceServicesTest, ModelsAndTheDeviceSummary) {
    // Scripts receive the names exactly as spelled here. A machine that is not in the table, such
    // as iPhone9,9, comes back unchanged, and so does an empty one.
    const std::pair<const char*, const char*> models[] = {
        {"iPhone7,1", "iPhon6Plus"}, {"iPhone7,2", "iPhone6"}, {"iPhone6,2", "iPhone5s"}, {"iPad2,7", "iPadMini1G"},
        {"x86_64", "iPhoneSimulator"}, {"iPod5,1", "iPodTouch5G"}, {"iPhone9,9", "iPhone9,9"}, {"", ""},
    };
    for (const auto& [machine, model] : models) {
        UIDevice::currentDevice()->setMachine(machine);
        ASSERT_TRUE(run("model = call('getCurrentDeviceModel')"));
        EXPECT_EQ(global("model"), model) << machine;
    }
}

TEST_F(DeviceServicesTest, TextSizeInTheNamedFontAtMostThirtyHigh) {
    // size() joins width and height into one text, so a single comparison covers both. The calls
    // with sizes 0 and -4 have to return a table with both numbers, or the script fails.
    ASSERT_TRUE(run(R"(
        function size(t)
            local s = call('getTextSize', t)
            return s.width .. 'x' .. s.height
        end
        one = size({FontName = 'Helvetica', FontSize = 12, Text = 'Hello'})
        emptyFont = size({FontName = '', FontSize = 12, Text = 'Hello'})
        noFont = size({FontSize = 12, Text = 'Hello'})
        fractional = size({FontName = 'Helvetica', FontSize = 12.7, Text = 'Hello'})
        longer = size({FontName = 'Helvetica', FontSize = 12, Text = 'Hello, hello'})
        local tall = call('getTextSize', {FontSize = 20, Text = 'a\nb\nc\nd'})
        tallHeight, tallWidth = tall.height, tall.width
        none = size({FontName = 'Helvetica', FontSize = 12})
        zero = size({FontSize = 0, Text = 'x'}) .. ' ' .. size({FontSize = -4, Text = 'x'})
    )"));
    const std::string one = global("one");
    // An empty or missing font name measures the same as Helvetica. The size 12.7 matches 12 as
    // well, so the fraction is cut off; rounding would have given 13.
    EXPECT_EQ(global("emptyFont"), one);
    EXPECT_EQ(global("noFont"), one);
    EXPECT_EQ(global("fractional"), one);
    int w = 0, h = 0, lw = 0, lh = 0;
    // %d stops at a decimal point, so reading two values also shows that the width is a whole
    // number.
    ASSERT_EQ(std::sscanf(one.c_str(), "%dx%d", &w, &h), 2) << one;
    ASSERT_EQ(std::sscanf(global("longer").c_str(), "%dx%d", &lw, &lh), 2);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_GT(lw, w);
    EXPECT_EQ(lh, h);
    const double tallHeight = std::stod(global("tallHeight"));
    EXPECT_GT(tallHeight, 0);
    // Four lines at size 20 would need far more than 30, so the height is cut to the limit.
    EXPECT_LE(tallHeight, 30);
    EXPECT_GT(std::stod(global("tallWidth")), 0);
    // Without a text there is nothing to measure, and the answer is zero instead of an error.
    EXPECT_EQ(global("none"), "0x0");
}

TEST_F(DeviceServicesTest, NotificationsScheduledAsTheFieldTableSays) {
    // The module takes title, body, seconds, a daily flag and a number for the id; the helper
    // takes a table, with the time as text or number. Byte 255 never occurs in UTF-8 and 192 128
    // is an overlong form, so neither text is valid.
    ASSERT_TRUE(run(R"(
        local m = QzNotificationManager:getNotificationManager()
        assert(m == QzNotificationManager:getNotificationManager())
        m:addNoticfy('title', 'daily body', 60.9, 1, 7)
        m:addNoticfy('title', 'far', -1, 0, -3)
        call('addNoticfy', {info1 = 'helper', time1 = '30', str1 = 'a', isAudio1 = true})
        call('addNoticfy', {time1 = 45, str1 = 'quiet'})
        call('addNoticfy', {info1 = 'no id', time1 = 10})
        call('addNoticfy', {info1 = 'bad \255 body', time1 = 10, str1 = 'x'})
        call('addNoticfy', {info1 = 'bad id', time1 = 10, str1 = 'x\192\128'})
    )"));
    auto list = scheduled();
    // Seven requests leave four notifications: the one without an id and the two with invalid text
    // are dropped without an error.
    ASSERT_EQ(list.size(), 4u);
    // Sorted by fire date and not by call: 30, 45 and 60 seconds, then the far one. The module's
    // numbers 7 and -3 get the DrovenpitNoticfy_ prefix.
    EXPECT_EQ(ids(), (Texts{"a", "quiet", "DrovenpitNoticfy_7", "DrovenpitNoticfy_-3"}));
    const auto& helper = *list[0];
    EXPECT_EQ(helper.alertBody, "helper");
    EXPECT_DOUBLE_EQ(helper.fireDate, kNow + 30);
    EXPECT_EQ(helper.soundName, UILocalNotificationDefaultSoundName);
    EXPECT_EQ(helper.repeatInterval, 0u);
    EXPECT_EQ(helper.applicationIconBadgeNumber, 1);
    EXPECT_EQ(helper.timeZone, UILocalNotificationSchedule::defaultTimeZoneName());
    // A missing info1 gives an empty body and a missing isAudio1 no sound, but the notification is
    // still scheduled.
    EXPECT_EQ(list[1]->alertBody, "");
    EXPECT_EQ(list[1]->soundName, "");
    const auto& daily = *list[2];
    EXPECT_EQ(daily.alertBody, "daily body");
    // The 60.9 seconds asked for are cut to 60.
    EXPECT_DOUBLE_EQ(daily.fireDate, kNow + 60);
    EXPECT_EQ(daily.repeatInterval, NSDayCalendarUnit);
    EXPECT_EQ(daily.soundName, UILocalNotificationDefaultSoundName);
    EXPECT_DOUBLE_EQ(list[3]->fireDate, kNow + 4294967295.0);  // -1 seconds, read as unsigned
    EXPECT_EQ(list[3]->repeatInterval, 0u);

    // Wrong arguments raise the binding's error and schedule nothing.
    for (const char* bad : {"QzNotificationManager:getNotificationManager():addNoticfy('t', 'b', 'x', 0, 1)",
                            "QzNotificationManager:getNotificationManager():addNoticfy('t', 'b', 1, 0)",
                            "QzNotificationManager.addNoticfy(nil, 't', 'b', 1, 0, 1)"}) {
        // A text that is no number, one argument too few, and nil in place of the object. Each
        // error must name the function.
        std::string error = runError(bad);
        EXPECT_NE(error.find("function 'addNoticfy'"), std::string::npos) << bad << ": " << error;
    }
    EXPECT_NE(runError("QzNotificationManager:getNotificationManager():removeNoticfy()").find(
                  "error in function 'removeNoticfy'."),
              std::string::npos);
    EXPECT_EQ(scheduled().size(), 4u);
}

TEST_F(DeviceServicesTest, RemovalTakesTheFirstMatchAndResetsTheBadge) {
    // The module turns 5 into DrovenpitNoticfy_5, the very id the helper call passes as text, so
    // all three notifications share one id.
    ASSERT_TRUE(run(R"(
        m = QzNotificationManager:getNotificationManager()
        m:addNoticfy('t', 'one', 10, 0, 5)
        m:addNoticfy('t', 'two', 20, 0, 5)
        call('addNoticfy', {info1 = 'x', time1 = 30, str1 = 'DrovenpitNoticfy_5'})
    )"));
    // Set to a value other than zero, so that the reset can be seen.
    app->setApplicationIconBadgeNumber(3);
    nslog::beginCapture();
    ASSERT_TRUE(run("m:removeNoticfy(5)"));
    nslog::endCapture();
    EXPECT_EQ(app->applicationIconBadgeNumber(), 0);
    // One line for three notifications with this id: the walk ends at its first match.
    EXPECT_EQ(nslog::captured(), Texts{"remove1 DrovenpitNoticfy_5,DrovenpitNoticfy_5"});
    ASSERT_EQ(scheduled().size(), 2u);
    // "one" was due first and is gone; the later two with the same id remain.
    EXPECT_EQ(scheduled()[0]->alertBody, "two");

    // The helper's removal is the same walk; an id that is no text or matches nothing only resets the badge.
    app->setApplicationIconBadgeNumber(2);
    // The helper takes the full id, prefix included, as the first element of the table.
    ASSERT_TRUE(run("call('removeNoticfy', {'DrovenpitNoticfy_5'})"));
    EXPECT_EQ(scheduled()[0]->alertBody, "x");
    for (const char* none : {"call('removeNoticfy', {'nothing'})", "call('removeNoticfy', {5})"}) {
        app->setApplicationIconBadgeNumber(2);
        ASSERT_TRUE(run(none));
        EXPECT_EQ(app->applicationIconBadgeNumber(), 0) << none;
        EXPECT_EQ(scheduled().size(), 1u) << none;
    }
    app->setApplicationIconBadgeNumber(4);
    ASSERT_TRUE(run("call('removeAllNotifycation')"));
    EXPECT_TRUE(scheduled().empty());
    // Unlike the removal of a single notification, removing all leaves the badge as it was.
    EXPECT_EQ(app->applicationIconBadgeNumber(), 4);
}

}  // namespace
