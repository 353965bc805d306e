// The gyroscope read by a polling timer, turned by the driver's shake.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runtime/device/CMMotionManager.h"
#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSTimer.h"
#include "runtime/uikit/UIDriver.h"

namespace {

// Clock, run loop and motion state are shared by the process, so they are reset on both sides of a
// test. The virtual clock lets the driver's waits pass without real delay.
class MotionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Clock::useVirtual();
        NSRunLoop::mainRunLoop().reset();
        CMMotionManager::reset();
        CMMotionManager::registerDriverCommands();
    }
    void TearDown() override {
        CMMotionManager::reset();
        NSRunLoop::mainRunLoop().reset();
        Clock::useReal();
    }
    UIDriver driver;
};

TEST_F(MotionTest, AShakeFromTheDriverIsSeenByATimerPollingEveryFifthOfASecond) {
    CMMotionManager manager;
    EXPECT_TRUE(manager.isGyroAvailable());
    EXPECT_FALSE(manager.gyroData()) << "nothing before start";
    manager.startGyroUpdates();
    ASSERT_TRUE(manager.gyroData());
    EXPECT_EQ(manager.gyroData()->rotationRate.x, 0) << "lying still";

    std::vector<double> readings;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0.2, true, [&](NSTimer&) {
        if (auto d = manager.gyroData()) readings.push_back(d->rotationRate.x);
    });
    // Stops between the polls at 0.2 and 0.4, so the shake of 0.4 seconds covers 0.3 to 0.7 and no
    // poll falls on an edge. Waiting one more second ends at 1.3, after six polls.
    driver.wait(0.3);
    std::string e;
    ASSERT_TRUE(driver.runCommand("shake 5 0.4", e)) << e;
    driver.wait(1.0);
    // The callback holds references to readings and manager, which are locals, so the timer is
    // stopped while they still exist.
    timer->invalidate();
    // Polls at 0.2 (still), 0.4 and 0.6 (shaking until 0.7), 0.8 and after (still again).
    EXPECT_EQ(readings, (std::vector<double>{0, 5, 5, 0, 0, 0}));

    manager.stopGyroUpdates();
    EXPECT_FALSE(manager.gyroData());
    for (const char* bad : {"shake x", "shake 5 0", "shake 1 2 3"}) EXPECT_FALSE(driver.runCommand(bad, e)) << bad;
}

TEST_F(MotionTest, NoGyroscopeNoUpdatesAndASteadyRateStays) {
    CMMotionManager::setGyroAvailable(false);
    CMMotionManager manager;
    manager.startGyroUpdates();
    EXPECT_FALSE(manager.isGyroActive());
    EXPECT_FALSE(manager.gyroData());

    // The reset brings the gyroscope back, and the manager made before it can now start.
    CMMotionManager::reset();
    CMMotionManager::setRotationRate(CMRotationRate{0.5, 1, 2});
    manager.startGyroUpdates();
    // A steady rate has no end time: ten seconds later it still reads the same, unlike a shake,
    // which runs out below.
    driver.wait(10);
    ASSERT_TRUE(manager.gyroData());
    EXPECT_EQ(manager.gyroData()->rotationRate.z, 2);
    CMMotionManager::shake(8, 1);
    EXPECT_EQ(manager.gyroData()->rotationRate.x, 8);
    driver.wait(1);
    EXPECT_EQ(manager.gyroData()->rotationRate.x, 0.5) << "back to the steady rate";
}

}  // namespace
