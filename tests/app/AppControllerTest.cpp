// The application delegate in process: launch branches, life cycle, URLs, the root view controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/AppController.h"
#include "app/RootViewController.h"
#include "runtime/device/AVAudioSession.h"
#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCEGLView.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCNotificationCenter.h"
#include "runtime/engine/SimpleAudioEngine.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/uikit/EAGLView.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UILocalNotification.h"
#include "runtime/uikit/UIWindow.h"
#include "sources/AppDelegate.h"
#include "tests/support/TempDir.h"

// Drives the delegate's launch, pause, background, foreground, URL and badge handlers and checks
// their effect on the shared application, director, audio and notification objects. Those objects
// are process-wide, so the fixture resets the application and the device and installs a new
// delegate before a test, then stops the animation and resets the main run loop after it. Tests
// that need a running application call launch first and run the main loop, with a bound, for work
// that finishes on a later pass. A small observer copies engine state while a notification is
// being posted, which is how the order of steps is checked.
USING_NS_CC;
using Registration = UIApplication::NotificationRegistration;

namespace {

class AppControllerTest : public ::testing::Test {
protected:
    // Replaces the controller and the delegate as well as resetting the singletons, so it can run
    // several times on one fixture; the permission test depends on that.
    void SetUp() override {
        // No test here writes into this folder, so launch runs without a start-up script.
        CCFileUtils::sharedFileUtils()->setResourceRoot(bundle.path() + "/");
        UIApplication::sharedApplication()->reset();
        UIDevice::currentDevice()->reset();
        controller = std::make_shared<AppController>();
        app().setDelegate(controller);
    }
    void TearDown() override {
        CCDirector::sharedDirector()->stopAnimation();
        NSRunLoop::mainRunLoop().reset();
    }
    UIApplication& app() { return *UIApplication::sharedApplication(); }
    // A failed ASSERT returns only from this helper; the calling test carries on with its next
    // line.
    void launch() { ASSERT_TRUE(controller->didFinishLaunchingWithOptions(app(), Json::Value())); }

    qz::test::TempDir bundle;
    std::shared_ptr<AppController> controller;
};

// Records what the director and the audio engine had done when a notification was posted.
class Snapshot : public CCObject {
public:
    // Copies the state during the post, because a check made after the delegate call returns would
    // see only the end result and could not tell which step came first.
    void take(CCObject*) {
        directorPaused = CCDirector::sharedDirector()->isPaused();
        animating = CCDirector::sharedDirector()->isAnimating();
        audio = CocosDenshion::SimpleAudioEngine::recordedOps();
        ++count;
    }
    bool directorPaused = false;
    bool animating = false;
    std::vector<std::string> audio;
    int count = 0;
};

}  // namespace

TEST(StartupSearchPaths, DerivesTheScriptFoldersFromTheStartupPath) {
    struct Case {
        const char* path;
        const char* script;
        std::vector<std::string> dirs;
    };
    // Each folder is the text before a slash: /a/b/scripts/main.lua gives /a/b/scripts and then
    // its parent /a/b. With one slash, scripts/main.lua gives a single entry, and main.lua gives
    // none. /main.lua gives one empty entry, since nothing stands before its slash. Backslashes
    // come back as forward slashes.
    const Case cases[] = {
        {"/a/b/scripts/main.lua", "/a/b/scripts/main.lua", {"/a/b/scripts", "/a/b"}},
        {"C:\\game\\scripts\\main.lua", "C:/game/scripts/main.lua", {"C:/game/scripts", "C:/game"}},
        {"scripts/main.lua", "scripts/main.lua", {"scripts"}},
        {"main.lua", "main.lua", {}},
        {"/main.lua", "/main.lua", {""}},
    };
    for (const auto& c : cases) {
        auto got = qz::startupSearchPaths(c.path);
        EXPECT_EQ(got.scriptPath, c.script) << c.path;
        EXPECT_EQ(got.directories, c.dirs) << c.path;
    }
}

TEST_F(AppControllerTest, LaunchBuildsTheLandscapeWindowAndTheGLView) {
    launch();
    ASSERT_TRUE(controller->window);
    EXPECT_EQ(controller->window->rootViewController(), controller->viewController);
    EXPECT_EQ(app().keyWindow(), controller->window);
    EXPECT_TRUE(app().isStatusBarHidden());
    EXPECT_TRUE(controller->viewController->wantsFullScreenLayout());

    // The controller hands out its view as a base type, so a null result here means that launch
    // installed some other kind of view.
    auto glView = std::dynamic_pointer_cast<EAGLView>(controller->viewController->view());
    ASSERT_TRUE(glView);
    EXPECT_EQ(glView->pixelFormat(), kEAGLColorFormatRGBA8);
    EXPECT_EQ(glView->depthFormat(), 0x88F0u);
    EXPECT_FALSE(glView->multiSampling());
    EXPECT_EQ(glView->numberOfSamples(), 0u);
    EXPECT_TRUE(glView->isMultipleTouchEnabled());
    // The formats are checked a second time through the engine's own view object, which must agree
    // with the UIKit view tested above.
    EXPECT_EQ(CCDirector::sharedDirector()->getOpenGLView(), CCEGLView::sharedOpenGLView());
    EXPECT_EQ(CCEGLView::sharedOpenGLView()->getPixelFormat(), kEAGLColorFormatRGBA8);
    EXPECT_EQ(CCEGLView::sharedOpenGLView()->getDepthFormat(), 0x88F0u);
    EXPECT_TRUE(CCEGLView::sharedOpenGLView()->isMultipleTouchEnabled());
    EXPECT_DOUBLE_EQ(CCDirector::sharedDirector()->getAnimationInterval(), 1.0 / 60);

    RootViewController& root = *controller->viewController;
    EXPECT_TRUE(root.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));
    EXPECT_TRUE(root.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeRight));
    EXPECT_FALSE(root.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
    EXPECT_FALSE(root.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortraitUpsideDown));
    // 24 is 8 + 16, the UIKit mask bits of the two landscape orientations, so it has to agree with
    // the four rotation answers above.
    EXPECT_EQ(root.supportedInterfaceOrientations(), 24u);
    EXPECT_TRUE(root.prefersStatusBarHidden());

    // The root view controller runs the frame driver while its view is on screen.
    ASSERT_TRUE(NSRunLoop::mainRunLoop().runUntil([] { return CCDirector::sharedDirector()->isAnimating(); }, 5));
}

TEST_F(AppControllerTest, NotificationPermissionFollowsTheSystemVersion) {
    struct Case {
        const char* version;
        bool respondsToSettings;
        std::vector<Registration> expected;
    };
    // Version 8.0 appears twice with different expectations: the version alone does not decide,
    // the application must also answer to the settings selector. Without it the older registration
    // call is used.
    const std::vector<Case> cases = {
        {"5.1", false, {{"registerForRemoteNotificationTypes:", 7}}},
        {"7.1", false, {{"registerForRemoteNotificationTypes:", 7}}},
        {"8.0", false, {{"registerForRemoteNotificationTypes:", 7}}},
        {"8.0", true, {{"registerUserNotificationSettings:", 7}, {"registerForRemoteNotifications", 0}}},
        {"10.3", true, {{"registerUserNotificationSettings:", 7}, {"registerForRemoteNotifications", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.respondsToSettings ? " with settings" : ""));
        // Each row needs a fresh application and controller, or the registrations of the previous
        // row would be counted again. The framework also runs SetUp before the first row and
        // TearDown after the last, so both must tolerate being repeated.
        SetUp();
        UIDevice::currentDevice()->setSystemVersion(c.version);
        // Has to be set before launch, because the registration path is chosen there.
        app().setRespondsToSelector("registerUserNotificationSettings:", c.respondsToSettings);
        launch();
        // The answer to the settings arrives on a later pass, and remote registration follows it.
        NSRunLoop::mainRunLoop().runUntil([&] { return app().notificationRegistrations().size() >= c.expected.size(); },
                                          5);
        // The result of the wait is not tested, so a registration that never arrives shows up here
        // as a list that is too short.
        EXPECT_EQ(app().notificationRegistrations(), c.expected);
        EXPECT_EQ(controller->window->rootViewController(), controller->viewController);
        // On every version the view ends up in the window exactly once.
        const auto& subviews = controller->window->subviews();
        EXPECT_EQ(std::count(subviews.begin(), subviews.end(), controller->viewController->view()), 1);
        TearDown();
    }
}

TEST_F(AppControllerTest, LifeCycleReachesDirectorAudioAndScriptNotificationsInOrder) {
    launch();
    Snapshot background, foreground;
    auto* center = CCNotificationCenter::sharedNotificationCenter();
    center->addObserver(&background, callfuncO_selector(Snapshot::take), "APP_ENTER_BACKGROUND_EVENT", nullptr);
    center->addObserver(&foreground, callfuncO_selector(Snapshot::take), "APP_ENTER_FOREGROUND_EVENT", nullptr);
    // Starts the session's record afresh, so the single activation expected further down also
    // shows that resigning, becoming active and entering the background activate nothing.
    AVAudioSession::sharedInstance()->reset();

    controller->willResignActive(app());
    EXPECT_TRUE(CCDirector::sharedDirector()->isPaused());
    controller->didBecomeActive(app());
    EXPECT_FALSE(CCDirector::sharedDirector()->isPaused());

    // The recorded audio calls accumulate, so they are cleared before each transition to make the
    // exact list comparisons possible.
    CocosDenshion::SimpleAudioEngine::clearRecordedCalls();
    controller->didEnterBackground(app());
    EXPECT_EQ(background.count, 1);
    EXPECT_TRUE(background.directorPaused);
    EXPECT_FALSE(background.animating);
    // Both audio calls are already in the list when the observer runs, so scripts are told last. A
    // notification posted earlier would have captured a shorter list.
    EXPECT_EQ(background.audio, (std::vector<std::string>{"pauseBackgroundMusic", "pauseAllEffects"}));

    CocosDenshion::SimpleAudioEngine::clearRecordedCalls();
    controller->willEnterForeground(app());
    EXPECT_EQ(AVAudioSession::sharedInstance()->setActiveCalls(), std::vector<bool>{true});
    EXPECT_EQ(foreground.count, 1);
    // The way back keeps the same rule: the director runs and the sound has resumed before scripts
    // hear of it.
    EXPECT_FALSE(foreground.directorPaused);
    EXPECT_TRUE(foreground.animating);
    EXPECT_EQ(foreground.audio, (std::vector<std::string>{"resumeBackgroundMusic", "resumeAllEffects"}));

    // An audio session error on the way back is ignored.
    AVAudioSession::sharedInstance()->simulateSetActiveError("busy");
    controller->willEnterForeground(app());
    // The count reaches 2 only if the notification is still posted after the failed activation.
    EXPECT_EQ(foreground.count, 2);
    AVAudioSession::sharedInstance()->simulateSetActiveError("");

    // The observers are locals while the center outlives the test, so they must be unregistered
    // before they are destroyed.
    center->removeObserver(&background, "APP_ENTER_BACKGROUND_EVENT");
    center->removeObserver(&foreground, "APP_ENTER_FOREGROUND_EVENT");
}

TEST_F(AppControllerTest, EveryURLIsPassedOnAndAnsweredYes) {
    std::vector<std::pair<std::string, std::string>> seen;
    // The handler is static and captures the local list by reference, so it has to be replaced
    // before this test ends.
    AppController::setPaymentResultHandler([&](const std::string& url, const std::string& source) {
        seen.emplace_back(url, source);
    });
    // The last entry is not a well-formed URL, which shows that the text is handed on as it came,
    // without being parsed or filtered.
    const std::vector<std::pair<std::string, std::string>> urls = {
        {"orvel-123://safepay/?result=1", "com.wallet"},
        {"https://example.invalid/x", ""},
        {"weird scheme:%%", "anything"},
    };
    for (const auto& [url, source] : urls) EXPECT_TRUE(app().simulateOpenURL(url, source));
    EXPECT_EQ(seen, urls);

    // With no handler installed, a URL must still be answered with true.
    AppController::setPaymentResultHandler({});
    EXPECT_TRUE(app().simulateOpenURL("orvel-123://pay/", "x"));
}

TEST_F(AppControllerTest, ALocalNotificationClearsTheBadge) {
    // Starting from a badge other than zero makes the zero below the work of the handler.
    app().setApplicationIconBadgeNumber(5);
    controller->didReceiveLocalNotification(app(), std::make_shared<UILocalNotification>());
    EXPECT_EQ(app().applicationIconBadgeNumber(), 0);
}
