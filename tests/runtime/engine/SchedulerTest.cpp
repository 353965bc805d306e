/*
 * Drives a CCScheduler by hand, one update(dt) per frame, and checks its three kinds of entry:
 * per-frame updates ordered by priority, selectors with an interval, and script functions reached
 * through the script engine. The scheduler holds a reference to a target while the target is
 * scheduled. Callbacks may change the entries in the middle of a frame: a removed update is not
 * called any more, an added one starts with the next frame, and a target that drops itself stays
 * alive until the callbacks are done.
 */
#include <gtest/gtest.h>

#include "EngineFixtures.h"
#include "runtime/engine/CCScheduler.h"

USING_NS_CC;

namespace {

class SchedulerTest : public ::testing::Test {
  protected:
    // A test's local targets are already destroyed here, so the tests unschedule them before
    // returning.
    void TearDown() override { scheduler->release(); }
    CCScheduler* scheduler = new CCScheduler();
};

TEST_F(SchedulerTest, IntervalSelectorsAccumulateScaledTime) {
    struct Case {
        float interval, timeScale;
        unsigned int repeat;
        float delay;
        std::vector<float> expected;  // dt handed to each call, frames of 0.04 s, 8 frames
    };
    // A call gets all the time since the last one, and counting restarts at 0 with no remainder.
    // At 0.04 s a frame, 0.1 s is first passed at 0.12 s, so calls fall on frames 3 and 6. Time
    // scale 2 makes a frame 0.08 s, giving 0.16 s on every second frame. A delay of 0.15 s puts
    // the first call on frame 4 (0.16 s) and the next on frame 7. Interval 0 means every frame,
    // and repeat counts the calls after the first.
    const Case cases[] = {
        {0.1f, 1.0f, kCCRepeatForever, 0.0f, {0.12f, 0.12f}},
        {0.0f, 1.0f, kCCRepeatForever, 0.0f, std::vector<float>(8, 0.04f)},
        {0.1f, 2.0f, kCCRepeatForever, 0.0f, std::vector<float>(4, 0.16f)},
        {0.1f, 1.0f, 0, 0.0f, {0.12f}},          // repeat 0: once
        {0.1f, 1.0f, 1, 0.15f, {0.16f, 0.12f}},  // first after the delay, then by interval
    };
    for (const auto& c : cases) {
        auto* sched = new CCScheduler();
        sched->setTimeScale(c.timeScale);
        auto* t = new Tracked();
        sched->scheduleSelector(schedule_selector(Tracked::tick), t, c.interval, c.repeat, c.delay, false);
        for (int i = 0; i < 8; ++i) sched->update(0.04f);
        ASSERT_EQ(t->ticks.size(), c.expected.size()) << "interval " << c.interval << " delay " << c.delay;
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(t->ticks[i], c.expected[i], 1e-5);
        // An entry that has used up its repeats removes itself.
        if (c.repeat != kCCRepeatForever) {
            EXPECT_FALSE(sched->isScheduledSelector(schedule_selector(Tracked::tick), t));
        }
        t->release();
        sched->release();
    }
}

TEST_F(SchedulerTest, UpdatesRunByPrioritySkipPausedAndIgnoreRescheduling) {
    std::string order;
    Tracked a, b, c;
    a.onUpdate = [&](Tracked*, float) { order += 'a'; };
    b.onUpdate = [&](Tracked*, float) { order += 'b'; };
    c.onUpdate = [&](Tracked*, float) { order += 'c'; };
    scheduler->scheduleUpdateForTarget(&a, 5, false);
    scheduler->scheduleUpdateForTarget(&b, -1, false);
    scheduler->scheduleUpdateForTarget(&c, 5, true);
    scheduler->scheduleUpdateForTarget(&a, -10, false);  // already scheduled: nothing changes
    EXPECT_EQ(a.retainCount(), 2u);                      // retained once, by the first entry

    scheduler->update(0.016f);
    // b runs first with priority -1; c was scheduled paused.
    EXPECT_EQ(order, "ba");
    scheduler->resumeTarget(&c);
    scheduler->pauseTarget(&b);
    EXPECT_TRUE(scheduler->isTargetPaused(&b));
    scheduler->update(0.016f);
    // The second frame adds "ac": b is paused, and a and c share priority 5, so they run in the
    // order they were scheduled.
    EXPECT_EQ(order, "baac");
    scheduler->unscheduleAll();
    EXPECT_EQ(a.retainCount(), 1u);
    EXPECT_EQ(c.retainCount(), 1u);
}

TEST_F(SchedulerTest, ChangesInsideCallbacksAreSafe) {
    int deaths = 0;
    auto* self = new Tracked(&deaths);    // unschedules itself; only the scheduler holds it
    auto* victim = new Tracked(&deaths);  // unscheduled by another before its turn
    auto* late = new Tracked(&deaths);    // scheduled during the frame
    auto* killer = new Tracked(&deaths);

    self->onUpdate = [&](Tracked* t, float) {
        // This gives up the last reference, yet t is still used below, so the scheduler has to put
        // off the actual release.
        scheduler->unscheduleAllForTarget(t);
        EXPECT_EQ(deaths, 0);  // still alive until the frame's callbacks are done
        t->ticks.push_back(-1);
    };
    killer->onUpdate = [&](Tracked*, float) {
        scheduler->unscheduleUpdateForTarget(victim);
        scheduler->scheduleUpdateForTarget(late, 0, false);
    };
    scheduler->scheduleUpdateForTarget(self, 0, false);
    // Priority 1 lies between self (0) and victim (2), so killer acts before victim's turn.
    scheduler->scheduleUpdateForTarget(killer, 1, false);
    scheduler->scheduleUpdateForTarget(victim, 2, false);
    scheduler->scheduleUpdateForTarget(late, 0, false);
    scheduler->unscheduleUpdateForTarget(late);  // removed before any frame, re-added by killer
    // Leaves the scheduler as the only holder of self.
    self->release();
    victim->retain();  // keep it to look at
    victim->release();

    scheduler->update(0.1f);
    EXPECT_EQ(deaths, 1);  // self, after the frame
    EXPECT_TRUE(victim->updates.empty());
    EXPECT_TRUE(late->updates.empty());  // starts with the next frame

    // killer repeats both calls: victim has no entry any more and late already has one, so neither
    // changes anything.
    scheduler->update(0.1f);
    EXPECT_EQ(late->updates.size(), 1u);
    EXPECT_EQ(killer->updates.size(), 2u);

    victim->release();
    EXPECT_EQ(deaths, 2);
    scheduler->unscheduleAll();
    late->release();
    killer->release();
    EXPECT_EQ(deaths, 4);
}

TEST_F(SchedulerTest, SelectorUnschedulingItselfAndRescheduleChangesInterval) {
    Tracked t;
    t.onTick = [&](Tracked* self, float) {
        if (self->ticks.size() == 2) scheduler->unscheduleSelector(schedule_selector(Tracked::tick), self);
    };
    scheduler->scheduleSelector(schedule_selector(Tracked::tick), &t, 0.1f, false);
    // The same target and selector keep one entry and one reference.
    scheduler->scheduleSelector(schedule_selector(Tracked::tick), &t, 0.2f,
                                false);  // only the interval changes
    EXPECT_EQ(t.retainCount(), 2u);
    // Ten frames would allow five calls at 0.2 s; the hook ends it after the second.
    for (int i = 0; i < 10; ++i) scheduler->update(0.1f);
    ASSERT_EQ(t.ticks.size(), 2u);
    EXPECT_NEAR(t.ticks[0], 0.2f, 1e-5);
    EXPECT_EQ(t.retainCount(), 1u);
}

TEST_F(SchedulerTest, TargetWhoseDestructorUnschedulesIsReleasedOnce) {
    // Services commonly unschedule themselves in their destructor, which runs from the scheduler's own
    // release of its last reference.
    struct Service : CCObject {
        CCScheduler* sched;
        int* deaths;
        Service(CCScheduler* s, int* d) : sched(s), deaths(d) {}
        ~Service() override {
            // When this runs from the scheduler's own release, the entries must already be out of
            // its lists; found again here, the reference would be given back twice.
            sched->unscheduleAllForTarget(this);
            ++*deaths;
        }
        void tick(float) {}
    };
    int deaths = 0;
    auto* service = new Service(scheduler, &deaths);
    scheduler->scheduleUpdateForTarget(service, 0, false);
    scheduler->scheduleSelector(schedule_selector(Service::tick), service, 0.1f, false);
    // From here only the scheduler keeps the service alive.
    service->release();
    scheduler->unscheduleAllForTarget(service);
    EXPECT_EQ(deaths, 1);
}

TEST_F(SchedulerTest, ScriptEntriesTickThroughTheScriptEngine) {
    FakeScriptEngine script;
    unsigned int every = scheduler->scheduleScriptFunc(7, 0.1f, false);
    unsigned int paused = scheduler->scheduleScriptFunc(8, 0.0f, true);
    EXPECT_NE(every, 0u);
    EXPECT_NE(every, paused);
    // 0.25 s in all: handler 7 is due at 0.1 and 0.2 s. Handler 8 has interval 0 and would run
    // every frame if it were not paused.
    for (int i = 0; i < 5; ++i) scheduler->update(0.05f);
    ASSERT_EQ(script.schedules.size(), 2u);
    EXPECT_EQ(script.schedules[0].first, 7);
    EXPECT_NEAR(script.schedules[0].second, 0.1f, 1e-5);
    scheduler->unscheduleScriptEntry(every);
    // Twice the interval, so the entry would have fired had it still been there.
    scheduler->update(0.2f);
    EXPECT_EQ(script.schedules.size(), 2u);
}

}  // namespace
