#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/foundation/Clock.h"
#include "runtime/foundation/DispatchQueue.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/foundation/NSDateFormatter.h"
#include "runtime/foundation/NSRunLoop.h"

namespace {

TEST(DispatchQueueTest, SerialRunsInOrderAndCompletionsReachTheMainLoop) {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    loop.reset();
    auto queue = DispatchQueue::serial("reports");
    std::mutex m;
    std::vector<int> order;
    std::vector<bool> completionOnMain;
    for (int i = 0; i < 20; ++i) {
        queue->async(
            [&, i] {
                std::lock_guard lock(m);
                order.push_back(i);
            },
            [&] { completionOnMain.push_back(NSRunLoop::isMainThread()); });
    }
    ASSERT_TRUE(queue->waitUntilIdle(10));
    {
        std::lock_guard lock(m);
        ASSERT_EQ(order.size(), 20u);
        for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
    }
    ASSERT_TRUE(loop.runUntil([&] { return completionOnMain.size() == 20; }, 10));
    for (bool b : completionOnMain) EXPECT_TRUE(b);
}

TEST(DispatchQueueTest, GlobalRunsSideBySide) {
    auto global = DispatchQueue::global();
    // Two blocks that each wait for the other can only finish when they run at the same time.
    std::atomic<int> arrived{0};
    std::atomic<int> done{0};
    for (int i = 0; i < 2; ++i) {
        global->async([&] {
            arrived.fetch_add(1);
            for (int spin = 0; arrived.load() < 2 && spin < 50000000; ++spin) std::this_thread::yield();
            if (arrived.load() == 2) done.fetch_add(1);
        });
    }
    ASSERT_TRUE(global->waitUntilIdle(20));
    EXPECT_EQ(done.load(), 2);
}

TEST(DispatchQueueTest, DispatchAfterFollowsVirtualTimeInEveryCommonMode) {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    loop.reset();
    Clock::useVirtual();
    std::vector<std::string> fired;
    DispatchQueue::dispatchAfter(1.0, [&] { fired.push_back("login"); });
    std::thread([] { DispatchQueue::dispatchAfter(0.5, [] {}); }).join();
    loop.advance(0.99, UITrackingRunLoopMode);
    EXPECT_TRUE(fired.empty());
    loop.advance(0.02, UITrackingRunLoopMode);  // fires while a touch is tracked too
    EXPECT_EQ(fired, std::vector<std::string>{"login"});
    EXPECT_EQ(loop.timerCount(NSDefaultRunLoopMode), 0u);
    loop.reset();
    Clock::useReal();
}

class DateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz = tz != nullptr;
        if (tz) savedTz = tz;
        // Central European time, daylight saving from the last Sunday of March 02:00 to October 03:00.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz) {
            setenv("TZ", savedTz.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        NSDate::useSystemTime();
        Clock::useReal();
    }
    bool hadTz = false;
    std::string savedTz;
};

TEST_F(DateTest, NowIsSetByTestsAndMovesWithTheVirtualClock) {
    Clock::useVirtual();
    NSDate::setNow(1400000000);
    EXPECT_DOUBLE_EQ(NSDate::now(), 1400000000);
    NSRunLoop::mainRunLoop().advance(2.5);
    EXPECT_DOUBLE_EQ(NSDate::now(), 1400000002.5);
    NSDate::useSystemTime();
    EXPECT_NEAR(NSDate::now(), static_cast<double>(std::time(nullptr)), 5);
}

TEST_F(DateTest, FormatAndStrictParseAcrossADaylightSavingChange) {
    NSDateFormatter f("yyyy-MM-dd HH:mm:ss");
    // 2021-03-28: 02:00 CET jumps to 03:00 CEST.
    EXPECT_EQ(f.stringFromDate(1616893199), "2021-03-28 01:59:59");
    EXPECT_EQ(f.stringFromDate(1616893200), "2021-03-28 03:00:00");
    EXPECT_EQ(f.dateFromString("2021-03-28 01:59:59"), 1616893199.0);
    EXPECT_EQ(f.dateFromString("2021-03-28 03:00:00"), 1616893200.0);
    EXPECT_FALSE(f.dateFromString("2021-03-28 02:30:00"));  // skipped by the change
    EXPECT_EQ(f.dateFromString("2021-07-01 12:00:00"), 1625133600.0);  // summer: UTC+2

    for (const char* bad : {"2021-02-29 00:00:00", "2021-13-01 00:00:00", "2021-01-01 24:00:00", "2021-1-01 00:00:00",
                            "2021-01-01 00:00:00 ", "2021/01/01 00:00:00", "", "2021-01-01"})
        EXPECT_FALSE(f.dateFromString(bad)) << bad;
    EXPECT_TRUE(f.dateFromString("2020-02-29 00:00:00"));

    NSDateFormatter day("yyyy-MM-dd");
    EXPECT_EQ(day.stringFromDate(1625133600), "2021-07-01");
    NSDateFormatter quoted("yyyyMMdd'T'HHmmss''");
    EXPECT_EQ(quoted.stringFromDate(1625133600), "20210701T120000'");
    EXPECT_FALSE(NSDateFormatter("yyyy-MM-dd EEE").isValid());
    EXPECT_EQ(NSDateFormatter("yyy").stringFromDate(0), "");
}

}  // namespace
