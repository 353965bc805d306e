/*
 * Follows the application object from launch to exit, first by simulated events and then through
 * real UIApplicationMain runs. A run creates its delegate from a registered class name, so the
 * tests cannot hold that object; they read its static event list and act through its static hook.
 * Each run ends when something calls stop or terminate, or when a signal asks for it, and the code
 * given to stop becomes the return value. The application, the device and the main run loop are
 * shared between tests and are reset around them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSTimer.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIApplicationDelegate.h"
#include "runtime/uikit/UIApplicationMain.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UILocalNotification.h"
#include "runtime/uikit/UIUserNotificationSettings.h"

namespace {

// Records every delegate call; hooks let a test act at a given call.
struct RecordingDelegate : UIApplicationDelegate {
    // Static, because UIApplicationMain makes its own instance through the registered factory. The
    // state therefore outlives each delegate, and SetUp has to clear it.
    static inline std::vector<std::string> events;
    static inline std::function<void(const std::string&)> hook;

    // The event is stored before the hook runs, so whatever the hook causes or adds comes after it
    // in the list.
    void record(const std::string& e) {
        events.push_back(e);
        if (hook) hook(e);
    }
    bool didFinishLaunchingWithOptions(UIApplication&, const Json::Value&) override {
        record("didFinishLaunching");
        return true;
    }
    bool openURL(UIApplication&, const std::string& url, const std::string& source,
                 const Json::Value&) override {
        record("openURL " + url + " from " + source);
        return true;
    }
    void willResignActive(UIApplication&) override { record("willResignActive"); }
    void didBecomeActive(UIApplication&) override { record("didBecomeActive"); }
    void didEnterBackground(UIApplication&) override { record("didEnterBackground"); }
    void willEnterForeground(UIApplication&) override { record("willEnterForeground"); }
    void didReceiveLocalNotification(UIApplication&, const std::shared_ptr<UILocalNotification>& n) override {
        record("didReceiveLocalNotification " + n->alertBody);
    }
    void didRegisterUserNotificationSettings(UIApplication&,
                                             const std::shared_ptr<UIUserNotificationSettings>& s) override {
        record("didRegisterUserNotificationSettings " + std::to_string(s->types()));
    }
    void willTerminate(UIApplication&) override { record("willTerminate"); }
    void didReceiveMemoryWarning(UIApplication&) override { record("didReceiveMemoryWarning"); }
};

using Events = std::vector<std::string>;

class ApplicationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        NSRunLoop::mainRunLoop().reset();
        app->reset();
        UIDevice::currentDevice()->reset();
        RecordingDelegate::events.clear();
        RecordingDelegate::hook = nullptr;
        // UIApplicationMain finds the delegate by this name, which is also the default argument of
        // runMain.
        UIApplicationDelegate::registerClass("RecordingDelegate",
                                             [] { return std::make_shared<RecordingDelegate>(); });
    }
    void TearDown() override {
        RecordingDelegate::hook = nullptr;
        app->reset();
        NSRunLoop::mainRunLoop().reset();
    }
    // A bound for UIApplicationMain runs: a real-time timer that stops the run with 99 if a test hangs.
    static void guardRun() {
        NSTimer::scheduledTimerWithTimeInterval(
            20, false, [](NSTimer&) { UIApplication::sharedApplication()->stop(99); });
    }
    // The arguments are built as a real main would get them: writable strings and a null pointer
    // after the last one.
    int runMain(const char* delegateClass = "RecordingDelegate") {
        char arg0[] = "test";
        char* argv[] = {arg0, nullptr};
        return UIApplicationMain(1, argv, nullptr, delegateClass);
    }
    std::shared_ptr<UIApplication> app = UIApplication::sharedApplication();
};

TEST_F(ApplicationTest, LifeCycleEventsArriveInTheDeviceOrderAndImpossibleOnesAreIgnored) {
    auto delegate = std::make_shared<RecordingDelegate>();
    app->setDelegate(delegate);
    app->simulateBecomeActive();
    app->simulateBecomeActive();     // already active
    app->simulateEnterForeground();  // not in the background
    // One call gives two events here: an active application has to resign before it enters the
    // background. The way back is also a pair, foreground and then active, so five events come
    // from seven calls.
    app->simulateEnterBackground();
    app->simulateEnterBackground();  // already there
    app->simulateResignActive();     // background is not active
    EXPECT_EQ(app->applicationState(), UIApplicationStateBackground);
    app->simulateEnterForeground();
    EXPECT_EQ(app->applicationState(), UIApplicationStateActive);
    EXPECT_EQ(RecordingDelegate::events, (Events{"didBecomeActive", "willResignActive", "didEnterBackground",
                                                 "willEnterForeground", "didBecomeActive"}));
}

TEST_F(ApplicationTest, EventsWithoutADelegateAreHarmlessAndURLsAreRefused) {
    app->simulateEnterBackground();
    app->simulateMemoryWarning();
    EXPECT_FALSE(app->simulateOpenURL("qz://x"));
    auto delegate = std::make_shared<RecordingDelegate>();
    app->setDelegate(delegate);
    // Only this URL and the notification below appear in the list; events sent while there was no
    // delegate are dropped and not kept for the next one.
    EXPECT_TRUE(app->simulateOpenURL("qz://pay?x=1", "com.other"));
    auto note = std::make_shared<UILocalNotification>();
    note->alertBody = "hi";
    app->simulateLocalNotification(note);
    EXPECT_EQ(RecordingDelegate::events,
              (Events{"openURL qz://pay?x=1 from com.other", "didReceiveLocalNotification hi"}));
    delegate.reset();  // the application holds it weakly
    EXPECT_FALSE(app->simulateOpenURL("qz://x"));
}

TEST_F(ApplicationTest, UserNotificationSettingsAreAnsweredOnALaterPassNotInsideTheCall) {
    auto delegate = std::make_shared<RecordingDelegate>();
    app->setDelegate(delegate);
    app->registerUserNotificationSettings(UIUserNotificationSettings::settingsForTypes(7));
    EXPECT_TRUE(RecordingDelegate::events.empty());
    // The answer needs a pass of the run loop. The limit of 5 keeps a lost answer from blocking
    // the test.
    ASSERT_TRUE(NSRunLoop::mainRunLoop().runUntil([] { return !RecordingDelegate::events.empty(); }, 5));
    EXPECT_EQ(RecordingDelegate::events, (Events{"didRegisterUserNotificationSettings 7"}));
    app->registerForRemoteNotifications();
    app->registerForRemoteNotificationTypes(7);
    using R = UIApplication::NotificationRegistration;
    // Registrations are listed in call order under the name of the operation used; the one that
    // takes no types is recorded with 0.
    EXPECT_EQ(app->notificationRegistrations(), (std::vector<R>{{"registerUserNotificationSettings:", 7},
                                                                {"registerForRemoteNotifications", 0},
                                                                {"registerForRemoteNotificationTypes:", 7}}));
    EXPECT_EQ(app->currentUserNotificationSettings()->types(), 7u);
}

TEST_F(ApplicationTest, SystemVersionDecidesWhichOperationsExist) {
    struct Case {
        const char* version;
        float asFloat;
        bool hasUserNotifications;
    };
    const Case cases[] = {
        {"5.1.1", 5.1f, false},  {"7.1", 7.1f, false}, {"8.0", 8.0f, true},
        {"10.3.2", 10.3f, true}, {"", 0.0f, false},    {"beta", 0.0f, false},
    };
    auto device = UIDevice::currentDevice();
    for (const auto& c : cases) {
        // Only the leading number counts: "10.3.2" reads as 10.3, and text with no number at its
        // start, or none at all, reads as 0. The settings operation exists from 8.0 on, so these
        // last two cases lack it, while the older operation answers in each case.
        device->setSystemVersion(c.version);
        EXPECT_FLOAT_EQ(device->systemVersionFloat(), c.asFloat) << c.version;
        EXPECT_EQ(app->respondsToSelector("registerUserNotificationSettings:"), c.hasUserNotifications)
            << c.version;
        EXPECT_TRUE(app->respondsToSelector("registerForRemoteNotificationTypes:")) << c.version;
    }
    device->setSystemVersion("9.0");
    // An explicit answer overrides the version: 9.0 alone would say yes. A name the application
    // does not know gets no.
    app->setRespondsToSelector("registerUserNotificationSettings:", false);
    EXPECT_FALSE(app->respondsToSelector("registerUserNotificationSettings:"));
    EXPECT_FALSE(app->respondsToSelector("noSuchOperation:"));
}

TEST_F(ApplicationTest, MainRefusesAnUnknownDelegateClass) {
    EXPECT_EQ(runMain("NoSuchDelegate"), 1);
    EXPECT_FALSE(app->isRunning());
}

TEST_F(ApplicationTest, MainLaunchesRunsTheLoopAndReturnsTheStopCode) {
    // The stop is posted instead of called directly, so that it comes once the launch is over and
    // the loop is really running.
    RecordingDelegate::hook = [](const std::string& e) {
        if (e != "didBecomeActive") return;
        // Stops from a later pass of the loop, as a script's os.exit would.
        NSRunLoop::mainRunLoop().post([] { UIApplication::sharedApplication()->stop(7); });
    };
    guardRun();
    EXPECT_EQ(runMain(), 7);
    EXPECT_EQ(RecordingDelegate::events, (Events{"didFinishLaunching", "didBecomeActive"}));
    EXPECT_FALSE(app->isRunning());
    EXPECT_FALSE(app->stop(3)) << "nothing to stop any more";
}

TEST_F(ApplicationTest, StopDuringLaunchEndsAtOnceAndTheFirstCodeWins) {
    RecordingDelegate::hook = [](const std::string& e) {
        if (e != "didFinishLaunching") return;
        auto a = UIApplication::sharedApplication();
        // Code 4 is taken, so the later 5 has no effect. The run ends before activation, which is
        // why didBecomeActive is absent from the events.
        EXPECT_TRUE(a->stop(4));
        a->stop(5);
        a->terminate();  // already stopping: no willTerminate
    };
    guardRun();
    EXPECT_EQ(runMain(), 4);
    EXPECT_EQ(RecordingDelegate::events, (Events{"didFinishLaunching"}));
}

TEST_F(ApplicationTest, SignalsDriveTheLifeCycleThroughTheRunLoop) {
    // Each signal is sent to the process from inside the previous event's delegate call; the handler may only
    // queue it, so the next event must arrive after the current call has returned.
    RecordingDelegate::hook = [](const std::string& e) {
        // The counter lasts as long as the process, so each launch sets it back to 0. The first
        // activation sends the application to the background, the background event brings it back,
        // and the second activation ends it; without the count the cycle would never finish.
        static int activations = 0;
        if (e == "didFinishLaunching") activations = 0;
        if (e == "didBecomeActive" && ++activations == 1) kill(getpid(), SIGUSR1);
        if (e == "didEnterBackground") kill(getpid(), SIGUSR2);
        if (e == "didBecomeActive" && activations == 2) kill(getpid(), SIGTERM);
        // This entry is written directly, without record, which would call the hook again.
        if (e == "willTerminate") RecordingDelegate::events.push_back("(terminate handled)");
    };
    guardRun();
    EXPECT_EQ(runMain(), 0);
    EXPECT_EQ(RecordingDelegate::events,
              (Events{"didFinishLaunching", "didBecomeActive", "willResignActive", "didEnterBackground",
                      "willEnterForeground", "didBecomeActive", "willTerminate", "(terminate handled)"}));

    // The handlers are gone once main returns: SIGUSR1 is back to its previous disposition.
    struct sigaction now {};
    // With a null new action, sigaction only reads the current one. The default action of SIGUSR1
    // ends the process, so the signals above may be sent only while the handlers are installed.
    sigaction(SIGUSR1, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(ApplicationTest, SigintTerminatesLikeSigterm) {
    RecordingDelegate::hook = [](const std::string& e) {
        if (e == "didBecomeActive") kill(getpid(), SIGINT);
    };
    guardRun();
    // The signal leads to an orderly end with code 0, as the run returns normally and
    // willTerminate is heard.
    EXPECT_EQ(runMain(), 0);
    EXPECT_EQ(RecordingDelegate::events, (Events{"didFinishLaunching", "didBecomeActive", "willTerminate"}));
}

}  // namespace
