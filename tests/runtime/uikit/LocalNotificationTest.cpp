// The application's local notifications as the system keeps them: order and the 64 soonest, cancelling, the
// file beyond the process, firing on the run loop's clock and daily re-arming.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "runtime/foundation/Clock.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIApplicationDelegate.h"
#include "runtime/uikit/UILocalNotification.h"
#include "runtime/uikit/UILocalNotificationSchedule.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kStart = 1600000000;  // 2020-09-13 12:26:40 UTC

// Holds only what reached the delegate; what the schedule fired altogether is read from fired().
struct Receiver : UIApplicationDelegate {
    std::vector<std::string> bodies;
    void didReceiveLocalNotification(UIApplication&, const std::shared_ptr<UILocalNotification>& n) override {
        bodies.push_back(n->alertBody);
    }
};

// The date is counted from the current time of the fixture's clock, which stands still until a
// test advances it. Two calls with the same arguments therefore give equal notifications, as the
// "twin" pair needs.
UILocalNotification note(const std::string& body, double in, unsigned repeat = 0) {
    UILocalNotification n;
    n.alertBody = body;
    n.fireDate = NSDate::now() + in;
    n.repeatInterval = repeat;
    n.soundName = UILocalNotificationDefaultSoundName;
    n.applicationIconBadgeNumber = 1;
    n.timeZone = UILocalNotificationSchedule::defaultTimeZoneName();
    n.userInfo["JqNoticfykey"] = body;
    return n;
}

class LocalNotificationTest : public ::testing::Test {
  protected:
    // The home comes first, because the schedule's file lives under it, and the time is fixed
    // before the schedule and the application are reset. These are shared by the whole process, so
    // each test has to start them afresh.
    void SetUp() override {
        NSSetHomeDirectory(home.path());
        NSRunLoop::mainRunLoop().reset();
        Clock::useVirtual();
        NSDate::setNow(kStart);
        schedule().reset();
        app->reset();
        app->setDelegate(receiver);
    }
    void TearDown() override {
        // What is still scheduled is dropped while the time is virtual; only then does the real
        // clock come back.
        schedule().reset();
        app->reset();
        NSRunLoop::mainRunLoop().reset();
        NSDate::useSystemTime();
        Clock::useReal();
    }
    static UILocalNotificationSchedule& schedule() { return UILocalNotificationSchedule::shared(); }
    // Lists the bodies in the schedule's own order, so a comparison checks the sorting as well as
    // the contents.
    std::vector<std::string> bodies() const {
        std::vector<std::string> out;
        for (const auto& n : app->scheduledLocalNotifications()) out.push_back(n->alertBody);
        return out;
    }
    // A new process: the same home, nothing in memory.
    void restart() { schedule().reset(); }

    qz::test::TempDir home{"notes"};
    std::shared_ptr<UIApplication> app = UIApplication::sharedApplication();
    std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
};

using Bodies = std::vector<std::string>;

TEST_F(LocalNotificationTest, ListedSoonestFirstKeptInAPrivateFileAndCancelledOneAtATime) {
    ASSERT_TRUE(app->scheduleLocalNotification(note("late", 300)));
    ASSERT_TRUE(app->scheduleLocalNotification(note("soon", 10)));
    ASSERT_TRUE(app->scheduleLocalNotification(note("twin", 100)));
    ASSERT_TRUE(app->scheduleLocalNotification(note("twin", 100)));
    // They were added as 300, 10, 100 and 100 seconds and are listed by date. Equal notifications
    // are both kept, not merged.
    EXPECT_EQ(bodies(), (Bodies{"soon", "twin", "twin", "late"}));

    struct stat st {};
    ASSERT_EQ(::stat(UILocalNotificationSchedule::storePath().c_str(), &st), 0);
    // The mask leaves only the permission bits: reading and writing for the owner, nothing for
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The very object listed goes; an equal copy cancels the first equal one only.
    auto listed = app->scheduledLocalNotifications();
    // The list was taken before the cancelling, so its indexes stay the same: 2 is the second twin
    // and 3 is "late".
    app->cancelLocalNotification(listed[2]);
    EXPECT_EQ(bodies(), (Bodies{"soon", "twin", "late"}));
    // A separate object with equal fields, so it can only be matched by value.
    app->cancelLocalNotification(std::make_shared<const UILocalNotification>(*listed[3]));
    EXPECT_EQ(bodies(), (Bodies{"soon", "twin"}));
    app->cancelLocalNotification(listed[3]);  // already gone: nothing
    EXPECT_EQ(bodies(), (Bodies{"soon", "twin"}));

    restart();
    auto again = app->scheduledLocalNotifications();
    ASSERT_EQ(again.size(), 2u);
    // The first list still holds the object from before the restart, so what was read from the
    // file is compared with the original.
    EXPECT_EQ(*again[0], *listed[0]);  // every field, the fractional date and the user info included
    app->cancelAllLocalNotifications();
    // Without this restart an empty list would only prove that memory was cleared, not that the
    // file was updated too.
    restart();
    EXPECT_TRUE(app->scheduledLocalNotifications().empty());
}

TEST_F(LocalNotificationTest, OnlyTheSixtyFourSoonestAreKept) {
    // Fills the schedule to its limit, with dates from 100 to 163 seconds ahead.
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(app->scheduleLocalNotification(note("n" + std::to_string(i), 100 + i)));
    // Scheduling still answers true, though this one is later than the other 64 and is not kept.
    ASSERT_TRUE(app->scheduleLocalNotification(note("latest", 1000)));  // gives way at once
    ASSERT_TRUE(app->scheduleLocalNotification(note("soonest", 1)));   // pushes out n63
    auto listed = bodies();
    ASSERT_EQ(listed.size(), 64u);
    EXPECT_EQ(listed.front(), "soonest");
    EXPECT_EQ(listed.back(), "n62");
    // At 5 seconds it would rank among the soonest, so it is turned down for its repeat interval
    // and not for its date.
    EXPECT_FALSE(app->scheduleLocalNotification(note("weekly", 5, 256)));
    UILocalNotification never = note("nan", 0);
    // A date that is not a number compares false with every other, so it would have no place in a
    // list sorted by date.
    never.fireDate = std::nan("");
    EXPECT_FALSE(app->scheduleLocalNotification(never));
    EXPECT_EQ(bodies().size(), 64u);
}

TEST_F(LocalNotificationTest, FiresOnTheClockToTheDelegateOrAsTheSystemInTheBackground) {
    app->scheduleLocalNotification(note("once", 1));
    app->scheduleLocalNotification(note("daily", 2, NSDayCalendarUnit));
    app->scheduleLocalNotification(note("later", 3));
    // Read before it fires, since firing replaces the date. It is second, at 2 seconds, between 1
    // and 3.
    const double dailyAt = app->scheduledLocalNotifications()[1]->fireDate;

    NSRunLoop::mainRunLoop().advance(0.5);
    EXPECT_TRUE(receiver->bodies.empty());
    // The clock is now at 2.5 seconds: the first two are due, the one at 3 is not.
    NSRunLoop::mainRunLoop().advance(2);
    EXPECT_EQ(receiver->bodies, (Bodies{"once", "daily"}));
    // The daily one moved a day on and so fell behind "later", which changes its place in the
    // list.
    EXPECT_EQ(bodies(), (Bodies{"later", "daily"}));
    EXPECT_DOUBLE_EQ(app->scheduledLocalNotifications()[1]->fireDate, dailyAt + 86400);

    // In the background the system shows it and sets the badge; the delegate hears nothing.
    app->simulateBecomeActive();
    app->simulateEnterBackground();
    // Now at 3.5 seconds, past the last one's date.
    NSRunLoop::mainRunLoop().advance(1);
    EXPECT_EQ(receiver->bodies, (Bodies{"once", "daily"}));
    EXPECT_EQ(app->applicationIconBadgeNumber(), 1);
    // Counts those given to the delegate as well as the one shown in the background.
    ASSERT_EQ(schedule().fired().size(), 3u);
    EXPECT_EQ(schedule().fired()[2].alertBody, "later");

    // The fired and re-armed state is what the next process reads.
    restart();
    EXPECT_EQ(bodies(), (Bodies{"daily"}));
    // The daily one is due 86402 seconds after the start, and this brings the clock to 86403.5.
    NSRunLoop::mainRunLoop().advance(86400);
    // The restart emptied the record of fired notifications, so only the daily one is in it.
    EXPECT_EQ(schedule().fired().size(), 1u);
}

TEST_F(LocalNotificationTest, WhatCameDueBetweenRunsIsGoneOrReArmed) {
    app->scheduleLocalNotification(note("once", 10));
    app->scheduleLocalNotification(note("daily", 20, NSDayCalendarUnit));
    const double dailyAt = app->scheduledLocalNotifications()[1]->fireDate;
    restart();
    // Clears the loop as well, so that nothing queued before the restart can fire in the new run.
    NSRunLoop::mainRunLoop().reset();
    NSDate::setNow(kStart + 3 * 86400 + 100);
    // The time is moved before loading, because loading compares the dates with the present.
    schedule().load();
    auto listed = app->scheduledLocalNotifications();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->alertBody, "daily");
    // After three days the daily one would be due at 20 seconds past, but the clock is already at
    // 100, so the fourth day is the first still ahead.
    EXPECT_DOUBLE_EQ(listed[0]->fireDate, dailyAt + 4 * 86400);
    // What was missed is not fired late.
    EXPECT_TRUE(schedule().fired().empty());
}

TEST_F(LocalNotificationTest, DailyKeepsTheLocalTimeAcrossADaylightSavingChange) {
    const char* old = std::getenv("TZ");
    // Copied at once, as setenv may invalidate the pointer that getenv returned; later the pointer
    // is only tested for null.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    std::tm local{};
    local.tm_year = 2021 - 1900;
    local.tm_mon = 2;  // 27 March 2021, 12:00 standard time; the clocks go forward that night
    local.tm_mday = 27;
    local.tm_hour = 12;
    // Leaves it to mktime to work out whether summer time applies on that date.
    local.tm_isdst = -1;
    const double fire = static_cast<double>(std::mktime(&local));
    NSRunLoop::mainRunLoop().reset();
    // One second before noon, so that notes made with a delay of 1 fire exactly at noon.
    NSDate::setNow(fire - 1);

    UILocalNotification zoned = note("zoned", 1, NSDayCalendarUnit);
    UILocalNotification absolute = note("absolute", 1, NSDayCalendarUnit);
    absolute.alertAction = "x";  // not equal to the zoned one
    absolute.timeZone = "";
    app->scheduleLocalNotification(zoned);
    app->scheduleLocalNotification(absolute);
    NSRunLoop::mainRunLoop().advance(2);
    auto listed = app->scheduledLocalNotifications();
    // The zone is put back before the checks, because a failed ASSERT leaves the test at once and
    // the change would last for the whole process.
    if (old) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]->alertBody, "zoned");
    // Noon to noon is only 23 hours here, as the night loses one. The other keeps a full 24 hours
    // and comes up at 13:00 local time, which is why it is listed second.
    EXPECT_DOUBLE_EQ(listed[0]->fireDate, zoned.fireDate + 23 * 3600);
    EXPECT_DOUBLE_EQ(listed[1]->fireDate, absolute.fireDate + 24 * 3600);
}

TEST_F(LocalNotificationTest, AFileNotWrittenByTheScheduleIsSetAsideAndStartsEmpty) {
    app->scheduleLocalNotification(note("good", 10));
    // The schedule's own output is the model, so each bad text below differs from a file that
    // would be accepted.
    const std::string good = *home.readFile(UILocalNotificationSchedule::storePath());
    Json::Value root;
    ASSERT_TRUE(qz::json::parse(good, root));
    // Applies one change to a fresh copy, so each variant is wrong in a single respect.
    auto variant = [&](auto change) {
        Json::Value v = root;
        change(v["notifications"][0]);
        return qz::json::writeCompact(v);
    };
    // One entry and 64 copies make 65, one more than the schedule keeps.
    Json::Value many = root;
    for (int i = 0; i < 64; ++i) many["notifications"].append(root["notifications"][0]);
    const std::vector<std::string> bad = {
        "",
        good.substr(0, good.size() / 2),
        "[]",
        "{\"notifications\":{}}",
        qz::json::writeCompact(many),
        variant([](Json::Value& n) { n["fireDate"] = "soon"; }),
        variant([](Json::Value& n) { n["repeatInterval"] = 7; }),
        variant([](Json::Value& n) { n["userInfo"] = 3; }),
        variant([](Json::Value& n) { n["alertBody"] = Json::Value(); }),
        variant([](Json::Value& n) { n["extra"] = 1; }),
        variant([](Json::Value& n) { n.removeMember("soundName"); }),
        good + "x",
    };
    for (const auto& text : bad) {
        // Memory is emptied first, so that the listing below has to read the file just written.
        restart();
        ASSERT_TRUE(home.writeFile(UILocalNotificationSchedule::storePath(), text));
        // This call does the reading, so the checks on the two files must come after it.
        EXPECT_TRUE(app->scheduledLocalNotifications().empty()) << text;
        EXPECT_EQ(home.readFile(UILocalNotificationSchedule::storePath() + ".bad"), text);
        // The rejected file is moved, not copied: the same text is under the new name and the old
        // name is free again.
        EXPECT_FALSE(home.readFile(UILocalNotificationSchedule::storePath())) << text;
    }
    restart();
    ASSERT_TRUE(home.writeFile(UILocalNotificationSchedule::storePath(), good));
    // The unchanged text still loads, so it was the changes that got the others rejected, and a
    // file set aside earlier does not get in the way.
    EXPECT_EQ(bodies(), (Bodies{"good"}));
}

}  // namespace
