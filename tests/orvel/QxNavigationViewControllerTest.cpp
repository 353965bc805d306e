// The front end's navigation controller as the recharge presents it: its bar, the two closing paths (once per
// presentation, also over a pushed screen or with an alert's notification), what closing reports, the back
// button, the close button's place whatever the orientation, rotation answers and a snapshot of the stack.
#include <gtest/gtest.h>

#include "orvel/Class/View/Common/QxAssistiveTouchParentView.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/providers/TenpayClient.h"
#include "tests/orvel/FacadeFixture.h"

namespace {

// Tests open a recharge through the platform, then close or navigate the stack by taps,
// notifications or direct calls. They judge the outcome by three shared things: the calls gathered
// in the recorder, the root's presented controller and whether the platform's touch parent is
// hidden. Dismissal takes time, so a test waits for closed() before it counts reports. The bar and
// rotation test works on controllers it builds itself, without a recharge.
class QxNavigationViewControllerTest : public qz::test::FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        initialise();
        // Cleared after initialise, so that a call recorded during start-up cannot upset the exact
        // counts and lists the tests compare.
        recorder->calls.clear();
        KUser::shareInstance()->setUid("7");
    }
    // A recharge's stack, presented and settled.
    std::shared_ptr<QxNavigationViewController> open(std::optional<std::string> customId = std::nullopt) {
        QqqPlatformRechargeInfo info;
        info.customUserId = std::move(customId);
        platform->payWithRechargeInfo(info);
        // The cast gives null when nothing, or another kind of controller, is presented. The
        // expectations here do not stop the test, so the wait guards against null and callers
        // assert the result before using it.
        auto nav = std::dynamic_pointer_cast<QxNavigationViewController>(root->presentedViewController());
        EXPECT_TRUE(nav);
        EXPECT_TRUE(driver.waitFor(
            [&] { return nav && nav->appearance() == UIViewController::Appearance::Appeared; }));
        return nav;
    }
    // Both conditions are needed: the root must have let go of the stack and the stack's view must
    // have left its window. The caller's pointer keeps nav alive for the second question, and it
    // must not be null.
    bool closed(const std::shared_ptr<QxNavigationViewController>& nav) {
        return driver.waitFor([&] { return !root->presentedViewController() && !nav->view()->window(); });
    }
    void post() {
        NSNotificationCenter::defaultCenter().postNotificationName("QqqPlatformSDKViewWillClosed");
    }
};

TEST_F(QxNavigationViewControllerTest, TheCloseButtonDismissesAndThenReports) {
    auto nav = open();
    ASSERT_TRUE(nav);
    EXPECT_TRUE(platform->kTouchParent()->isHidden());
    auto close = driver.find("name=closeButton");
    ASSERT_TRUE(close);
    EXPECT_FALSE(driver.find("name=backButton"));  // hidden at view load
    // The tap only starts the dismissal. The touch parent therefore stays hidden and the recorder
    // empty until closed() and settle() have run.
    driver.tap(close);
    // Nothing is reported before the dismissal has completed.
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_TRUE(platform->kTouchParent()->isHidden());
    ASSERT_TRUE(closed(nav));
    driver.settle();
    EXPECT_EQ(recorder->of("closed").size(), 1u);
    EXPECT_FALSE(platform->kTouchParent()->isHidden());
    // The test still holds nav here, so the observer has to be removed by closing, not by the
    // controller's destruction.
    EXPECT_EQ(NSNotificationCenter::defaultCenter().observerCount("QqqPlatformSDKViewWillClosed"), 0u);
}

TEST_F(QxNavigationViewControllerTest, TheNotificationClosesTheWholeStackOverAPushedScreen) {
    auto nav = open();
    ASSERT_TRUE(nav);
    // With a second screen on top, closing must dismiss the presented stack as a whole; merely
    // popping would leave the root presenting it and closed() would fail.
    nav->pushViewController(std::make_shared<UIViewController>(), true);
    driver.settle();
    post();
    ASSERT_TRUE(closed(nav));
    driver.settle();
    EXPECT_EQ(recorder->of("closed").size(), 1u);
    EXPECT_FALSE(platform->kTouchParent()->isHidden());
}

TEST_F(QxNavigationViewControllerTest, ClosingTwiceActsOnce) {
    auto nav = open();
    ASSERT_TRUE(nav);
    // Four requests arrive before the test waits for the dismissal: a tap, two notifications and a
    // direct call. Only the first may take effect.
    driver.tap(driver.find("name=closeButton"));
    post();
    post();
    nav->closeView();
    ASSERT_TRUE(closed(nav));
    // Time runs on after the stack has gone, so that a late second report would be caught by the
    // count.
    driver.wait(1);
    EXPECT_EQ(recorder->of("closed").size(), 1u);

    // A new stack closes again, by two notifications.
    auto second = open();
    ASSERT_TRUE(second);
    post();
    post();
    ASSERT_TRUE(closed(second));
    driver.wait(1);
    // The recorder is not cleared between the stacks, so the total is one report from each. It
    // also shows that the once-only guard belongs to a presentation and does not block the next
    // one.
    EXPECT_EQ(recorder->of("closed").size(), 2u);
}

TEST_F(QxNavigationViewControllerTest, ClosingRespectsTheShowFlagAndTheDelegatesCallback) {
    // Flag off after a recharge with a custom id; a delegate without the callback.
    auto delegate = std::make_shared<qz::test::RecordingDelegate>(true, true, false);
    platform->setDelegate(delegate);
    auto nav = open("channel-user");
    ASSERT_TRUE(nav);
    post();
    ASSERT_TRUE(closed(nav));
    driver.settle();
    EXPECT_TRUE(delegate->calls.empty());
    // Unlike the recharges without a custom id, this one leaves the touch parent hidden after the
    // stack has closed.
    EXPECT_TRUE(platform->kTouchParent()->isHidden());

    // No delegate at all.
    platform->setDelegate({});
    auto again = open("channel-user");
    ASSERT_TRUE(again);
    // The other closing path is used here, and with nobody to report to the dismissal must still
    // complete.
    driver.tap(driver.find("name=closeButton"));
    ASSERT_TRUE(closed(again));
}

TEST_F(QxNavigationViewControllerTest, AResultURLsAlertClosesTheStackAndTheButtonComesBack) {
    auto nav = open();
    ASSERT_TRUE(nav);
    // The payment way screen's Tenpay payment, answered by the Tenpay app's return URL.
    ASSERT_NO_FATAL_FAILURE(payWithTenpay());
    platform->handlePaymentCallbackURL(NSURL::URLWithString(*TenpayClient::shared().resultURL(0, "ok")));
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(UIAlertView::visibleAlerts()[0]->message(), "充值成功");
    // The result alone does not close anything: the stack stays up behind the alert until its
    // button is pressed.
    EXPECT_TRUE(root->presentedViewController());
    std::string error;
    ASSERT_TRUE(driver.runCommand("alert-press 确定", error)) << error;
    ASSERT_TRUE(closed(nav));
    driver.settle();
    std::vector<std::string> kinds;
    for (const auto& c : recorder->calls) kinds.push_back(c.kind + " " + std::to_string(c.result.result));
    // Comparing the whole list fixes the order, payment before closed, and rules out any further
    // callback.
    EXPECT_EQ(kinds, (std::vector<std::string>{"payment 0", "closed 0"}));
    EXPECT_FALSE(platform->kTouchParent()->isHidden());
}

TEST_F(QxNavigationViewControllerTest, TheBackButtonPopsAndTakesASecondTarget) {
    auto nav = open();
    ASSERT_TRUE(nav);
    nav->pushViewController(std::make_shared<UIViewController>(), true);
    nav->setBackButtonHidden(false);
    int extra = 0;
    // The added action must join the button's own one, not replace it: a single tap takes the
    // stack from two screens to one and raises extra to 1.
    nav->backButton()->addAction([&](UIControl&) { ++extra; }, UIControlEventTouchUpInside);
    // The push has to finish first, so that the tap meets a stack at rest with the back button
    // showing.
    driver.settle();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    driver.tap(driver.find("name=backButton"));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(extra, 1);
    nav->setBackButtonHidden(true);
    EXPECT_FALSE(driver.find("name=backButton"));
    nav->setCloseButtonHidden(true);
    EXPECT_FALSE(driver.find("name=closeButton"));
}

TEST_F(QxNavigationViewControllerTest, TheBarAndTheRotationAnswers) {
    // The close button's frame is the same for both sizes: 260 + 60 = 320 reaches the right edge
    // of the portrait width, and on the 568-point screen it stays at 260 and does not move to 508.
    for (CGSize screen : {CGSizeMake(320, 568), CGSizeMake(568, 320)}) {
        SCOPED_TRACE(screen.width);
        UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, screen.width, screen.height));
        auto nav = std::make_shared<QxNavigationViewController>();
        nav->initWithRootViewController(std::make_shared<UIViewController>());
        // Asking for the view loads it; the buttons and bar are inspected only after that.
        nav->view();
        EXPECT_EQ(nav->closeButton()->frame(), CGRectMake(260, 2, 60, 40));
        EXPECT_EQ(nav->backButton()->frame(), CGRectMake(0, 2, 60, 40));
        EXPECT_TRUE(nav->backButton()->isHidden());
        EXPECT_EQ(nav->closeButton()->superview(), nav->navigationBar());
        // Each button is 60 points wide, and a 20-point inset on its inner side leaves 40 points
        // for the image, towards the outer edge of the bar.
        EXPECT_EQ(nav->backButton()->imageEdgeInsets(), UIEdgeInsetsMake(0, 0, 0, 20));
        EXPECT_EQ(nav->closeButton()->imageEdgeInsets(), UIEdgeInsetsMake(0, 20, 0, 0));
        EXPECT_EQ(nav->navigationBar()->titleTextAttributes().color, UIColor::whiteColor());
        EXPECT_EQ(nav->navigationBar()->titleTextAttributes().font, UIFont::systemFontOfSize(17));
    }
    QxNavigationViewController nav;
    EXPECT_TRUE(nav.shouldAutorotate());
    // The mask has one bit per orientation, and portrait has the value 1, so 1 << 1 = 2 means
    // portrait alone. The older per-orientation question below must agree with it.
    EXPECT_EQ(nav.supportedInterfaceOrientations(), 2u);
    EXPECT_TRUE(nav.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
    for (auto o : {UIInterfaceOrientationPortraitUpsideDown, UIInterfaceOrientationLandscapeLeft,
                   UIInterfaceOrientationLandscapeRight})
        EXPECT_FALSE(nav.shouldAutorotateToInterfaceOrientation(o));
}

TEST_F(QxNavigationViewControllerTest, ThePortraitStackOverTheLandscapeGame) {
    // The images are drawn before the stack opens, so they exist when the bar is set up.
    drawBarImages();
    auto nav = open();
    ASSERT_TRUE(nav);
    // Asserted, not just expected, because the next statement dereferences the image.
    ASSERT_TRUE(nav->navigationBar()->backgroundImageForBarMetrics(UIBarMetricsDefault));
    EXPECT_EQ(nav->navigationBar()->backgroundImageForBarMetrics(UIBarMetricsDefault)->size(),
              CGSizeMake(320, 45));
    ASSERT_TRUE(nav->closeButton()->imageForState(UIControlStateNormal));
    ASSERT_TRUE(nav->closeButton()->imageForState(UIControlStateHighlighted));
    nav->setBackButtonHidden(false);
    driver.settle();
    // The screen holds it turned; upright it reads as the player sees it once the device is turned.
    EXPECT_TRUE(snapshotScreen().isValid());
    const UISnapshot upright = UISnapshot::ofView(nav->view());
    ASSERT_TRUE(upright.isValid());
    // The view is 320 points wide in portrait, so 640 pixels means two per point; the landscape
    // width would give a different number.
    EXPECT_EQ(upright.pixelWidth(), 640);
    EXPECT_TRUE(
        upright.writePNG(std::string(QZ_BINARY_DIR) + "/snapshots/QxNavigationViewController.upright.png"));
    // The bar's background under the title, white below the bar.
    EXPECT_EQ(upright.colorAt(CGPointMake(160, 60)),
              UIColor::colorWithRed(0x3A / 255.0, 0x7B / 255.0, 0xD5 / 255.0, 1));
    // The colour samples are in points, not pixels: x = 160 is the middle of the 320-point width.
    EXPECT_EQ(upright.colorAt(CGPointMake(160, 300)), UIColor::whiteColor());
    std::string error;
    EXPECT_TRUE(driver.runCommand("check-layout", error)) << error;
}

}  // namespace
