// The private timer domain driven by the frames: callbacks and actions move with them, at the domain's own
// time scale, not at all while the domain is paused; giving up the references twice frees nothing twice.
#include <gtest/gtest.h>

#include "runtime/engine/CCActionManager.h"
#include "runtime/engine/CCScheduler.h"
#include "sources/QzBlink.h"
#include "sources/QzBlink_luabinding.h"
#include "sources/ZvTimerMgr.h"
#include "sources/ZvTimerMgr_luabinding.h"
#include "tests/sources/SceneScriptFixture.h"

USING_NS_CC;

namespace {

class ZvTimerMgrScript : public qz::test::SceneScriptFixture {
  protected:
    // The base comes first, since the two modules are registered in the state L it provides.
    void SetUp() override {
        SceneScriptFixture::SetUp();
        luaopen_ZvTimerMgr_luabinding(L);
        luaopen_QzBlink_luabinding(L);
    }
    void TearDown() override {
        // Ends the domain a test made: its scheduler goes, and its action manager with it.
        if (domain) director->getScheduler()->unscheduleUpdateForTarget(domain);
        // The base goes last because the step above still uses the director. domain is null when a
        // test made none or stopped before fetching it.
        SceneScriptFixture::TearDown();
    }

    // The callback's total time and the action's elapsed time after `count` frames, as increments.
    void step(unsigned count, float& callback, float& action) {
        // Takes both readings before the frames and reports the differences, so time from earlier
        // steps does not count. blink must be set by then; it is used without a check.
        const float total = std::stof(global("total"));
        const float elapsed = blink->getElapsed();
        frames(count);
        callback = std::stof(global("total")) - total;
        action = blink->getElapsed() - elapsed;
    }

    // Set by the tests that make a pair of their own, and the sign for TearDown to unschedule it.
    // It is a plain pointer that holds no reference.
    CCScheduler* domain = nullptr;
    QzBlink* blink = nullptr;
};

}  // namespace

TEST_F(ZvTimerMgrScript, CallbacksAndActionsFollowTheDomainsScaleAndPause) {
    // Both getters answer nil until init() makes the pair. Interval 0 calls the function on each
    // step of the domain. The action lasts 100 seconds and the test runs 46 frames of a tenth of a
    // second, so it cannot end midway.
    ASSERT_TRUE(
        run("mgr = ZvTimerMgr:new_local()\n"
            "before = tostring(mgr:getScheduler()) .. ' ' .. tostring(mgr:getActionMgr())\n"
            "ok = mgr:init()\n"
            "sched = mgr:getScheduler()\n"
            "actions = mgr:getActionMgr()\n"
            "total = 0\n"
            "entry = sched:scheduleScriptFunc(function(dt) total = total + dt end, 0, false)\n"
            "node = CCNode:create()\n"
            "blink = QzBlink:create(100, 1)\n"
            "actions:addAction(blink, node, false)\n"));
    EXPECT_EQ(global("before"), "nil nil");
    EXPECT_EQ(global("ok"), "true");
    domain = object<CCScheduler>("sched");
    blink = object<QzBlink>("blink");
    ASSERT_NE(domain, nullptr);
    ASSERT_NE(blink, nullptr);
    frames(2);  // past the first steps, which hand out no time

    float callback = 0, action = 0;
    step(10, callback, action);
    // Ten frames give one second at scale 1, a tenth of a second each.
    EXPECT_NEAR(callback, 1.0f, 1e-4);
    EXPECT_NEAR(action, 1.0f, 1e-4);

    ASSERT_TRUE(
        run("sched:setTimeScale(0.5)\n"
            "scale = sched:getTimeScale()\n"));
    EXPECT_EQ(global("scale"), "0.5");
    step(10, callback, action);
    // 10 frames * 0.1 s * 0.5 = 0.5 s. The action shrinks alike, because the domain's scheduler
    // drives the action manager.
    EXPECT_NEAR(callback, 0.5f, 1e-4);
    EXPECT_NEAR(action, 0.5f, 1e-4);

    // The domain's scheduler is itself a target in the director's scheduler. Pausing it there
    // stops its callbacks and its actions together.
    ASSERT_TRUE(
        run("CCDirector:sharedDirector():getScheduler():pauseTarget(sched)\n"
            "paused = CCDirector:sharedDirector():getScheduler():isTargetPaused(sched)\n"));
    EXPECT_EQ(global("paused"), "true");
    step(10, callback, action);
    // Exact comparison is right here: with no step taken, the same number is subtracted from
    // itself.
    EXPECT_EQ(callback, 0.0f);
    EXPECT_EQ(action, 0.0f);

    ASSERT_TRUE(
        run("CCDirector:sharedDirector():getScheduler():resumeTarget(sched)\n"
            "actions:pauseTarget(node)\n"));
    // The scale of 0.5 outlives the pause, so the callback gains 0.5 again and not 1.
    step(10, callback, action);
    EXPECT_NEAR(callback, 0.5f, 1e-4) << "the domain runs again";
    EXPECT_EQ(action, 0.0f) << "the node's actions alone are paused";
    ASSERT_TRUE(
        run("actions:resumeTarget(node)\n"
            "running = actions:numberOfRunningActionsInTarget(node)\n"));
    EXPECT_EQ(global("running"), "1");
    step(4, callback, action);
    // 4 frames * 0.1 s * 0.5 = 0.2 s.
    EXPECT_NEAR(action, 0.2f, 1e-4);
    // The collector leaves the pair running; the test gives it up so that ending the domain frees it.
    ASSERT_TRUE(run("sched:unscheduleScriptEntry(entry)\n"
                    "mgr:destoryInstant()\n"));
}

TEST_F(ZvTimerMgrScript, GivingUpTheReferencesTwiceFreesNothingThatRuns) {
    // Made with new and not new_local, so the collector does not own the instance and the script
    // ends it with delete().
    ASSERT_TRUE(
        run("mgr = ZvTimerMgr:new()\n"
            "mgr:init()\n"
            "sched = mgr:getScheduler()\n"
            "actions = mgr:getActionMgr()\n"
            "ticks = 0\n"
            "entry = sched:scheduleScriptFunc(function() ticks = ticks + 1 end, 0, false)\n"));
    domain = object<CCScheduler>("sched");
    auto* actions = object<CCActionManager>("actions");
    ASSERT_NE(domain, nullptr);
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(domain->retainCount(), 2u) << "the instance's and the director scheduler's";
    EXPECT_EQ(actions->retainCount(), 2u);

    // The first call takes each count from 2 to 1. The second must change nothing, as one more
    // release would free a pair that is still being stepped.
    ASSERT_TRUE(
        run("mgr:destoryInstant()\n"
            "mgr:destoryInstant()\n"
            "same = mgr:getScheduler() == sched and mgr:getActionMgr() == actions\n"));
    EXPECT_EQ(global("same"), "true") << "the getters keep answering the pair";
    EXPECT_EQ(domain->retainCount(), 1u);
    EXPECT_EQ(actions->retainCount(), 1u);
    frames(5);
    // Counts calls instead of time, and no frames ran before, so five frames make five ticks.
    EXPECT_EQ(global("ticks"), "5") << "the domain still runs";

    // init again: a new pair in place of the first, which keeps running.
    ASSERT_TRUE(
        run("mgr:init()\n"
            "fresh = mgr:getScheduler() ~= sched\n"
            "mgr:destoryInstant()\n"
            "mgr:delete()\n"));
    EXPECT_EQ(global("fresh"), "true");
    frames(2);
    // Two more frames on top of the five: neither the second init() nor deleting the instance
    // touched the first pair.
    EXPECT_EQ(global("ticks"), "7");
    ASSERT_TRUE(run("sched:unscheduleScriptEntry(entry)"));
}

TEST_F(ZvTimerMgrScript, TheSharedInstanceIsMadeOnceAndInitialised) {
    // rawequal skips any __eq metamethod, so both calls must return the very same Lua value.
    // Nobody calls init() here; getInstant() has to do it.
    ASSERT_TRUE(
        run("a = ZvTimerMgr:getInstant()\n"
            "b = ZvTimerMgr:getInstant()\n"
            "same = rawequal(a, b)\n"
            "has = a:getScheduler() ~= nil and a:getActionMgr() ~= nil\n"));
    EXPECT_EQ(global("same"), "true");
    EXPECT_EQ(global("has"), "true");
    EXPECT_EQ(object<ZvTimerMgr>("a"), ZvTimerMgr::getInstant());
    // The shared domain stays scheduled after this test, because the fixture's domain is left null
    // and TearDown does not unschedule it.
    EXPECT_TRUE(director->getScheduler()->isScheduledUpdate(ZvTimerMgr::getInstant()->getScheduler()));
    // Called with a dot and an explicit nil, so the call reaches the binding's check of self. The
    // next line passes one argument too many.
    EXPECT_NE(runError("ZvTimerMgr.init(nil)").find("invalid 'self' in function 'init'"), std::string::npos);
    EXPECT_NE(runError("ZvTimerMgr:getInstant(1)").find("error in function 'getInstant'"), std::string::npos);
}
