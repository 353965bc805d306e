/*
 * Checks the path from run loop to frame: a repeating timer on the main run loop makes the
 * director run a frame, and the frame ticks the scheduler and drains the autorelease pool. The
 * fixture switches the clock to virtual time, so loop.advance() plays a span of seconds without
 * waiting, and frames are counted from the director's total. Run loop, director, caller and pool
 * are shared by the whole process, so the fixture puts the clock, timers and pause state back
 * after a test.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "EngineFixtures.h"
#include "runtime/engine/CCApplication.h"
#include "runtime/engine/CCAutoreleasePool.h"
#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCDirectorCaller.h"
#include "runtime/engine/CCScheduler.h"
#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSTimer.h"

USING_NS_CC;

namespace {

class DirectorTest : public ::testing::Test {
  protected:
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    CCDirector* director = CCDirector::sharedDirector();
    // The clock is made virtual and the interval set before startAnimation(), so the frame timer
    // is created under both.
    void SetUp() override {
        loop.reset();
        Clock::useVirtual();
        director->resume();
        director->setAnimationInterval(1.0 / 60);
        director->startAnimation();
    }
    void TearDown() override {
        director->stopAnimation();
        director->resume();
        loop.reset();
        Clock::useReal();
    }
    // Takes the difference of two totals because the director outlives the tests and its count may
    // include frames of earlier ones.
    unsigned int framesDuring(double seconds, const NSRunLoopMode& mode = NSDefaultRunLoopMode) {
        unsigned int before = director->getTotalFrames();
        loop.advance(seconds, mode);
        return director->getTotalFrames() - before;
    }
};

TEST_F(DirectorTest, FrameDriverIsOneTimerInBothModesAtTheAnimationInterval) {
    EXPECT_EQ(loop.timerCount(NSDefaultRunLoopMode), 1u);
    EXPECT_EQ(loop.timerCount(UITrackingRunLoopMode), 1u);
    EXPECT_NEAR(framesDuring(1.0), 60, 1);
    EXPECT_NEAR(framesDuring(0.5, UITrackingRunLoopMode), 30, 1);  // frames keep coming while tracking

    // Kept from before the change so that the replaced timer can still be asked whether it is
    // valid.
    auto old = CCDirectorCaller::sharedDirectorCaller()->getTimer();
    director->setAnimationInterval(1.0 / 30);
    EXPECT_FALSE(old->isValid());  // re-created, never doubled
    EXPECT_EQ(loop.timerCount(NSDefaultRunLoopMode), 1u);
    // The caller counts in whole 1/60 s frames: 1/30 s gives 2, while 0.001 s is only 0.06 of a
    // frame and is raised to 1.
    EXPECT_EQ(CCDirectorCaller::sharedDirectorCaller()->getInterval(), 2);
    EXPECT_NEAR(framesDuring(1.0), 30, 1);

    director->setAnimationInterval(0.001);  // below one frame: one frame
    EXPECT_EQ(CCDirectorCaller::sharedDirectorCaller()->getInterval(), 1);

    director->stopAnimation();
    EXPECT_EQ(loop.timerCount(NSDefaultRunLoopMode), 0u);
    EXPECT_EQ(framesDuring(1.0), 0u);
    director->setAnimationInterval(1.0 / 60);  // stopped: stays stopped
    EXPECT_EQ(framesDuring(1.0), 0u);
}

TEST_F(DirectorTest, SchedulerGetsClockTimeAndNothingWhilePaused) {
    Tracked target;
    director->getScheduler()->scheduleUpdateForTarget(&target, 0, false);
    loop.advance(0.5);
    ASSERT_FALSE(target.updates.empty());
    EXPECT_EQ(target.updates.front(), 0.0f);  // the first frame after starting has no past
    // Whether the frame due exactly at 0.5 s falls inside the advance depends on rounding of the clock's
    // start, so the sum is checked against the frames that did run: first to last frame, 1/60 s apart.
    EXPECT_NEAR(double(target.updates.size()), 30, 1);
    // The first update adds 0, so 30 updates sum to 29/60 = 0.483 s, not 0.5.
    float total = std::accumulate(target.updates.begin(), target.updates.end(), 0.0f);
    EXPECT_NEAR(total, (target.updates.size() - 1) / 60.0, 1e-3);

    director->pause();
    target.updates.clear();
    EXPECT_GT(framesDuring(2.0), 100u);  // frames still run (and drain the pool)
    EXPECT_TRUE(target.updates.empty());

    director->resume();
    loop.advance(0.1);
    ASSERT_FALSE(target.updates.empty());
    // 0.02 s lies just above one frame (0.0167 s) and far below the pause.
    for (float dt : target.updates) EXPECT_LT(dt, 0.02f);  // the paused 2 s are not handed out
    // The target is on the stack and the scheduler still points to it, so it must be taken out
    // before the scope ends.
    director->getScheduler()->unscheduleUpdateForTarget(&target);
}

TEST_F(DirectorTest, AutoreleasePoolIsDrainedOncePerFrame) {
    int deaths = 0;
    std::vector<int> deathsSeen;
    Tracked maker;
    // Notes the deaths so far, then pools a new object. With one drain after each frame's updates,
    // update i sees exactly i deaths.
    maker.onUpdate = [&](Tracked*, float) {
        deathsSeen.push_back(deaths);
        (new Tracked(&deaths))->autorelease();
    };
    CCPoolManager::sharedPoolManager()->pop();  // start from an empty pool
    // Read after pop(), so that the clearing drain is not part of the difference.
    unsigned long drainsBefore = CCPoolManager::sharedPoolManager()->drainCount();
    director->getScheduler()->scheduleUpdateForTarget(&maker, 0, false);
    unsigned int frames = framesDuring(0.1);
    director->getScheduler()->unscheduleUpdateForTarget(&maker);

    EXPECT_EQ(CCPoolManager::sharedPoolManager()->drainCount() - drainsBefore, frames);
    ASSERT_EQ(deathsSeen.size(), frames);
    for (unsigned int i = 0; i < frames; ++i) EXPECT_EQ(deathsSeen[i], int(i));  // each lived one frame
    // The last object must be gone too, since its destructor writes to this local counter.
    EXPECT_EQ(deaths, int(frames));
}

// Launch result is set by the test; the counter tells a refused launch from one that was not
// attempted.
class TestApp : public CCApplication {
  public:
    bool answer = true;
    int launches = 0;
    bool applicationDidFinishLaunching() override {
        ++launches;
        return answer;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST_F(DirectorTest, ApplicationRunStartsTheFrameDriverOnlyWhenLaunchSucceeds) {
    // SetUp started the driver; it must be off for isRunning() to show the effect of run().
    director->stopAnimation();
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    {
        // Constructing an app makes it the shared one and its destructor clears that, hence the
        // inner scope.
        TestApp app;
        EXPECT_EQ(CCApplication::sharedApplication(), &app);
        app.answer = false;
        app.run();
        EXPECT_EQ(app.launches, 1);
        EXPECT_FALSE(caller->isRunning());
        app.answer = true;
        // run() returns instead of blocking; frames come later, from the run loop.
        app.run();
        EXPECT_TRUE(caller->isRunning());
        EXPECT_EQ(loop.timerCount(UITrackingRunLoopMode), 1u);
    }
    EXPECT_EQ(CCApplication::sharedApplication(), nullptr);
    caller->stopMainLoop();
}

TEST(ApplicationTest, CurrentLanguageFromThePreferredTag) {
    class App : public TestApp {
    } app;
    // The part before '-' or '_' decides; "sv" and the empty tag fall back to English.
    const std::pair<const char*, ccLanguageType> cases[] = {
        {"en-US", kLanguageEnglish},    {"zh-Hans", kLanguageChinese}, {"ja", kLanguageJapanese},
        {"pt_BR", kLanguagePortuguese}, {"sv", kLanguageEnglish},      {"", kLanguageEnglish},
    };
    for (const auto& [tag, expected] : cases) {
        CCApplication::setPreferredLanguage(tag);
        EXPECT_EQ(app.getCurrentLanguage(), expected) << tag;
    }
    CCApplication::setPreferredLanguage("en");
    EXPECT_EQ(app.getTargetPlatform(), kTargetIphone);
}

}  // namespace
