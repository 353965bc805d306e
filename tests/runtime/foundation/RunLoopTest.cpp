/*
 * Exercises the main run loop and its timers, mostly on a virtual clock so that fire dates can be
 * checked exactly without waiting. The fixture empties the shared loop, switches to virtual time
 * and notes the start; tests then add timers and move time with advance() or setVirtualNow(). The
 * last tests use the real clock, for blocks posted from other threads, for stop() and for a timer
 * that ticks in real time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSTimer.h"

namespace {

class VirtualLoop : public ::testing::Test {
  protected:
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    void SetUp() override {
        loop.reset();
        Clock::useVirtual();
        start = Clock::now();
    }
    void TearDown() override {
        loop.reset();
        // The clock setting is shared by the process, and the tests without this fixture need real
        // time to pass.
        Clock::useReal();
    }
    std::shared_ptr<NSTimer> add(double interval, bool repeats, NSTimer::Callback cb,
                                 const NSRunLoopMode& mode = NSDefaultRunLoopMode) {
        auto t = NSTimer::timerWithTimeInterval(interval, repeats, std::move(cb));
        loop.addTimer(t, mode);
        return t;
    }
    double start = 0;
};

TEST_F(VirtualLoop, TimersFireInFireDateOrderAtTheirFireDates) {
    std::vector<std::pair<char, double>> fired;
    auto record = [&](char name) {
        return [&, name](NSTimer&) { fired.push_back({name, Clock::now() - start}); };
    };
    add(0.3, false, record('c'));
    add(0.1, false, record('a'));
    auto rep = add(0.25, true, record('r'));
    add(0.1, false, record('b'));  // same date as 'a': added later, fires later

    // The dates reached are a and b at 0.1, r at 0.25, c at 0.3 and r again at 0.5. The next r
    // would be at 0.75, past the end, which gives five firings.
    loop.advance(0.6);
    ASSERT_EQ(fired.size(), 5u);
    std::string order;
    for (auto& f : fired) order += f.first;
    EXPECT_EQ(order, "abrcr");
    EXPECT_NEAR(fired[0].second, 0.1, 1e-9);
    EXPECT_NEAR(fired[2].second, 0.25, 1e-9);
    EXPECT_NEAR(fired[4].second, 0.5, 1e-9);
    EXPECT_NEAR(Clock::now() - start, 0.6, 1e-9);
    // One-shot timers are gone after firing; the repeating one stays until invalidated.
    EXPECT_EQ(loop.timerCount(NSDefaultRunLoopMode), 1u);
    rep->invalidate();
    loop.advance(1.0);
    EXPECT_EQ(fired.size(), 5u);
    EXPECT_EQ(loop.timerCount(NSDefaultRunLoopMode), 0u);
}

// The process never calls advance(): run() takes passes (runOnce) that fire every timer due at once. Timers
// due in the same pass still fire in fire-date order, equal dates in the order they were added.
TEST_F(VirtualLoop, TimersDueInOnePassOfTheRunningLoopFireInFireDateOrder) {
    std::string order;
    auto record = [&](char name) { return [&, name](NSTimer&) { order += name; }; };
    add(0.3, false, record('d'));
    add(0.1, false, record('a'));
    add(0.2, false, record('c'));
    add(0.1, false, record('b'));
    add(0.4, false, record('x'));  // not yet due
    // This moves the clock without running anything, so the timers at 0.1, 0.1, 0.2 and 0.3 are
    // all overdue when the single pass starts.
    Clock::setVirtualNow(start + 0.35);
    EXPECT_EQ(loop.runOnce(NSDefaultRunLoopMode, 0), 4);
    EXPECT_EQ(order, "abcd");
    Clock::setVirtualNow(start + 1.0);
    bool posted = false;
    loop.post([&] { posted = true; });
    // The condition needs both kinds of work: the posted block, and 'x', whose date 0.4 has passed
    // now that the clock stands at 1.0.
    EXPECT_TRUE(loop.runUntil([&] { return posted && order.size() == 5; }, 5.0));
    EXPECT_EQ(order, "abcdx");
}

TEST_F(VirtualLoop, TimersFireOnlyInTheirModes) {
    int inDefault = 0, inTracking = 0, inBoth = 0;
    add(0.1, true, [&](NSTimer&) { ++inDefault; });
    add(
        0.1, true, [&](NSTimer&) { ++inTracking; }, UITrackingRunLoopMode);
    add(
        0.1, true, [&](NSTimer&) { ++inBoth; }, NSRunLoopCommonModes);

    // Dates 0.1, 0.2 and 0.3 fall within 0.35, so a timer served by this mode fires three times.
    loop.advance(0.35, UITrackingRunLoopMode);
    EXPECT_EQ(inDefault, 0);
    EXPECT_EQ(inTracking, 3);
    EXPECT_EQ(inBoth, 3);

    // The default timer was due since 0.1: it fires once late (at 0.35), the missed dates 0.2 and 0.3 are
    // skipped, not replayed, and it is back on its schedule at 0.4.
    loop.advance(0.1, NSDefaultRunLoopMode);
    // One late firing at 0.35 plus the regular one at 0.4; the advance ends at 0.45, before the
    // next date.
    EXPECT_EQ(inDefault, 2);
    EXPECT_EQ(inTracking, 3);
    EXPECT_EQ(inBoth, 4);
}

TEST_F(VirtualLoop, CallbacksMayInvalidateAndAddTimers) {
    int selfStopping = 0, victim = 0, late = 0;
    // Declared ahead of the callback that captures it by reference. It is assigned only after that
    // callback's timer is added, so at the shared date 0.2 the victim comes second.
    std::shared_ptr<NSTimer> victimTimer;
    add(0.1, true, [&](NSTimer& t) {
        if (++selfStopping == 2) t.invalidate();
    });
    add(0.2, false, [&](NSTimer&) {
        victimTimer->invalidate();  // due at the same moment, must not fire after this
        add(0.05, false, [&](NSTimer&) { ++late; });
    });
    victimTimer = add(0.2, false, [&](NSTimer&) { ++victim; });

    // One call covers the whole chain: the timer added at 0.2 is due at 0.25, still inside this
    // advance, so it fires without another call.
    loop.advance(1.0);
    EXPECT_EQ(selfStopping, 2);
    EXPECT_EQ(victim, 0);
    EXPECT_EQ(late, 1);
    EXPECT_EQ(loop.timerCount(NSDefaultRunLoopMode), 0u);
}

TEST_F(VirtualLoop, RunUntilFiresOnlyWhatTheClockHasReached) {
    int fired = 0;
    add(0.5, false, [&](NSTimer&) { ++fired; });
    // The clock is still short of 0.5 when the wait gives up, so waiting alone does not make the
    // timer due.
    EXPECT_FALSE(loop.runUntil([&] { return fired > 0; }, 0.05));
    loop.advance(0.5);
    EXPECT_EQ(fired, 1);
}

TEST(RunLoopPosting, BlocksFromWorkersRunOnTheMainThreadInOrder) {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    loop.reset();
    constexpr int kThreads = 4, kPosts = 200;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> offMain{0};
    // A plain int is enough, as is the unlocked vector, because the posted blocks touch them on
    // the main thread only. The off-main counter is atomic because it would be raised elsewhere.
    int done = 0;
    std::vector<std::thread> workers;
    for (int w = 0; w < kThreads; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kPosts; ++i)
                loop.post([&, w, i] {
                    if (!NSRunLoop::isMainThread()) ++offMain;
                    seen[w].push_back(i);
                    ++done;
                });
        });
    // The wait comes before the joins: the blocks run on this thread, and 4 workers with 200 posts
    // each make 800.
    EXPECT_TRUE(loop.runUntil([&] { return done == kThreads * kPosts; }, 10.0));
    for (auto& t : workers) t.join();
    EXPECT_EQ(offMain.load(), 0);
    // Order is checked within one worker's posts; how the workers interleave is left open.
    for (auto& s : seen) {
        ASSERT_EQ(s.size(), size_t(kPosts));
        for (int i = 0; i < kPosts; ++i) EXPECT_EQ(s[i], i);
    }
}

TEST(RunLoopPosting, PostsRunInEveryModeAndStopEndsRun) {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    loop.reset();
    bool ran = false;
    loop.post([&] { ran = true; });
    // The block was posted without a mode, and still runs while the loop is in tracking mode.
    EXPECT_TRUE(loop.runUntil([&] { return ran; }, 5.0, UITrackingRunLoopMode));

    // Calling stop() from inside a posted block makes it take effect while the loop runs, even if
    // this thread posts before run() has begun.
    std::thread stopper([&] { loop.post([&] { loop.stop(); }); });
    loop.run();  // returns only through the posted stop
    stopper.join();
    // Outside a run there is no current mode, which reads as an empty string.
    EXPECT_EQ(loop.currentMode(), "");
}

TEST(RunLoopRealClock, RepeatingTimerFiresAsRealTimePasses) {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    loop.reset();
    int ticks = 0;
    // This factory also puts the timer on the loop, so no addTimer call follows.
    auto t = NSTimer::scheduledTimerWithTimeInterval(0.01, true, [&](NSTimer&) { ++ticks; });
    EXPECT_TRUE(loop.runUntil([&] { return ticks >= 3; }, 10.0));
    // The callback refers to a local counter, so the timer has to be stopped before the test
    // returns.
    t->invalidate();
    loop.reset();
}

}  // namespace
