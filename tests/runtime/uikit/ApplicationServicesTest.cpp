/*
 * Exercises the services an application object offers besides its launch: notifications posted
 * beside the delegate calls, background tasks, and the opening of URLs. The application and the
 * notification center are shared by the whole process, so what a test leaves in them would reach
 * the next one. The simulate calls take effect before they return, and the tests read the results
 * straight after.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIApplicationDelegate.h"

namespace {

struct Delegate : UIApplicationDelegate {
    std::vector<std::string>* log;
    // The log is borrowed and not owned, so it must outlive the delegate.
    explicit Delegate(std::vector<std::string>* l) : log(l) {}
    void didEnterBackground(UIApplication&) override { log->push_back("delegate didEnterBackground"); }
    void willResignActive(UIApplication&) override { log->push_back("delegate willResignActive"); }
};

class ApplicationServicesTest : public ::testing::Test {
  protected:
    // Observers added by a test refer to its local log, so they must be gone before a later test
    // posts anything.
    void TearDown() override {
        app->reset();
        NSNotificationCenter::defaultCenter().removeAllObservers();
    }
    std::shared_ptr<UIApplication> app = UIApplication::sharedApplication();
};

TEST_F(ApplicationServicesTest, LifeCycleNotificationsFollowEachDelegateCall) {
    std::vector<std::string> log;
    auto delegate = std::make_shared<Delegate>(&log);
    app->setDelegate(delegate);
    auto& center = NSNotificationCenter::defaultCenter();
    for (const char* name : {UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification}) {
        center.addObserver(name, {}, [&log, this](const NSNotification& n) {
            log.push_back(n.name);
            EXPECT_EQ(n.object.as<UIApplication>(), app);
        });
    }
    // The application must be active first, or entering the background would have no active state
    // to resign. Becoming active leaves no entry, as neither the delegate nor an observer here
    // listens for it.
    app->simulateBecomeActive();
    app->simulateEnterBackground();
    EXPECT_EQ(log, (std::vector<std::string>{"delegate willResignActive", UIApplicationWillResignActiveNotification,
                                             "delegate didEnterBackground",
                                             UIApplicationDidEnterBackgroundNotification}));
}

TEST_F(ApplicationServicesTest, BackgroundTasksCanBeDeniedExpiredAndEndedOnce) {
    int expired = 0;
    // The handler captures task by reference and reads it only at expiry, after the assignment
    // below has stored the real identifier.
    UIBackgroundTaskIdentifier task = UIBackgroundTaskInvalid;
    task = app->beginBackgroundTaskWithExpirationHandler([&] {
        ++expired;
        app->endBackgroundTask(task);
    });
    ASSERT_NE(task, UIBackgroundTaskInvalid);
    UIBackgroundTaskIdentifier other = app->beginBackgroundTaskWithExpirationHandler({});
    EXPECT_NE(other, task);
    EXPECT_EQ(app->backgroundTaskCount(), 2u);
    // Expiry does not end a task by itself. The first task goes because its handler ends it; the
    // second has no handler and stays counted, so the count falls from 2 to 1.
    app->expireBackgroundTasks();
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(app->backgroundTaskCount(), 1u);
    app->endBackgroundTask(task);  // again: nothing
    app->endBackgroundTask(9999);  // unknown: nothing
    app->endBackgroundTask(other);
    EXPECT_EQ(app->backgroundTaskCount(), 0u);

    app->setBackgroundTasksDenied(true);
    EXPECT_EQ(app->beginBackgroundTaskWithExpirationHandler([] {}), UIBackgroundTaskInvalid);
}

TEST_F(ApplicationServicesTest, OutgoingURLsAreRecorded) {
    EXPECT_TRUE(app->canOpenURL("https://example.test/a"));
    EXPECT_FALSE(app->canOpenURL("weixin://app"));
    app->setCanOpenScheme("weixin", true);
    // Schemes are compared without regard to case, and text without a scheme cannot be opened.
    EXPECT_TRUE(app->canOpenURL("WEIXIN://app"));
    EXPECT_FALSE(app->canOpenURL("no scheme"));
    EXPECT_TRUE(app->openURL("itms-services://?action=download-manifest&url=https://x"));
    EXPECT_FALSE(app->openURL("alipay://pay"));
    // The refused URL is in the list as well: recording does not depend on whether the opening
    // succeeded.
    EXPECT_EQ(app->openedURLs(),
              (std::vector<std::string>{"itms-services://?action=download-manifest&url=https://x", "alipay://pay"}));
}

}  // namespace
