// The integration layer's floating window, placed, dragged, snapped, turned and tapped through the UI driver
// on the virtual clock, over the game's key window.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "orvelLogic/QxIntegratedSDK.h"
#include "orvelLogic/Util/Common/QxIntegratedSDKAssistiveTouch.h"
#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/uikit/UIGestureRecognizer.h"
#include "runtime/uikit/UIImageView.h"
#include "tests/orvelLogic/XvImages.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIKitTest.h"

namespace qz::test {
namespace {

using Touch = QxIntegratedSDKAssistiveTouch;

// Checks where the floating window sits and how it answers to touches, turns and notifications. A
// location code places and shows it; from there a pan moves it and snaps it to an edge, a tap
// hides it and a closed-view notification shows it again. The window is one shared instance, so
// each test resets it before and after. Model values such as centre and alpha change at once while
// the presentation follows on the virtual clock, so tests step the clock to see the stages
// between.
class AssistiveTouch : public UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        // The main bundle path is shared by the whole process, so the old one is kept here for
        // TearDown to put back.
        savedBundle = NSMainBundlePath();
        ASSERT_TRUE(bundle.write("app/Info.plist", "<plist version=\"1.0\"><dict/></plist>\n"));
        ASSERT_TRUE(copyXvImages(bundle.file("app")));
        // The path points at the copied images before the shared window is fetched, so that a
        // window built by that call finds its picture.
        NSSetMainBundlePath(bundle.file("app"));
        floating = Touch::sharedInstance();
        floating->resetForTesting();
    }
    void TearDown() override {
        floating->resetForTesting();
        floating->removeAllAnimations();  // the fade-in a finished fade-out may have started
        NSSetMainBundlePath(savedBundle);
        UIKitTest::TearDown();
    }
    // Portrait on a 320 x 480 screen, the game's window filling it.
    void portrait320x480() {
        // As turning can swap the screen's sides, the orientation is set before the bounds. The
        // window takes its frame from the screen afterwards.
        UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationPortrait);
        UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, 320, 480));
        window->setFrame(UIScreen::mainScreen()->bounds());
        driver.wait(2 * Touch::kFadeDuration);  // the turn's fade out and in
    }
    // Recovers the turn from the cosine in a and the sine in b. The result lies between -M_PI and
    // M_PI, so half a turn can come out with either sign, and comparisons have to allow for that.
    static double angleOf(const CGAffineTransform& t) { return std::atan2(t.b, t.a); }

    TempDir bundle{"qz-assistive"};
    std::string savedBundle;
    std::shared_ptr<Touch> floating;
};

TEST_F(AssistiveTouch, MadeHiddenAtTheAlertLevelWithoutTakingTheKeyWindow) {
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), window);
    EXPECT_TRUE(floating->isHidden());
    EXPECT_EQ(floating->windowLevel(), UIWindowLevelAlert);
    EXPECT_TRUE(floating->clipsToBounds());
    ASSERT_TRUE(floating->imageView());
    EXPECT_EQ(floating->imageView()->frame(), CGRectMake(0, 0, 40, 40));
    EXPECT_TRUE(floating->imageView()->isUserInteractionEnabled());
    ASSERT_TRUE(floating->imageView()->image());
    EXPECT_EQ(floating->imageView()->image()->size(), (CGSize{40, 40}));
    // The order matters to the tests: the pan recognizer is at index 0 and the tap recognizer at
    // 1, and the drag test below takes the pan by its index.
    ASSERT_EQ(floating->gestureRecognizers().size(), 2u);
    EXPECT_STREQ(floating->gestureRecognizers()[0]->className(), "UIPanGestureRecognizer");
    // Touches are held back from the view while the pan is still undecided, so a drag does not
    // begin as a press on the image.
    EXPECT_TRUE(floating->gestureRecognizers()[0]->delaysTouchesBegan());
    EXPECT_STREQ(floating->gestureRecognizers()[1]->className(), "UITapGestureRecognizer");

    // Giving a location also makes the window visible. Even at the alert level it must not become
    // the key window, which would take that role from the game.
    floating->setLocation(1);
    EXPECT_FALSE(floating->isHidden());
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), window);
    snapshotScreen();
}

TEST_F(AssistiveTouch, FramesFollowTheTableForEachOrientation) {
    struct Column {
        UIInterfaceOrientation orientation;
        double angle;
        // Origins for codes 1, 2, 3, 6, 7 and 8, from W and H.
        std::function<CGPoint(int code, double W, double H)> origin;
    };
    // The x at which the 40-point window touches the right edge: 280 on a screen 320 wide.
    auto r = [](double W) { return W - 40; };
    // The codes name places as the player sees them: 1, 2 and 3 run down the left side and 6, 7
    // and 8 down the right. The columns translate them to screen coordinates that do not turn with
    // the player, so the same code gets a different origin in each orientation.
    const std::vector<Column> columns = {
        {UIInterfaceOrientationPortrait, 0,
         [&](int c, double W, double H) -> CGPoint {
             // Codes 0, 4, 5 and 9 have no place of their own and fall to the default, the same
             // spot as code 1. On 320 x 480, code 7 gives (280, 220).
             switch (c) {
                 case 2:
                     return {0, (H - 40) / 2};
                 case 3:
                     return {0, H - 40};
                 case 6:
                     return {r(W), 0};
                 case 7:
                     return {r(W), (H - 40) / 2};
                 case 8:
                     return {r(W), H - 40};
                 default:
                     return {0, 0};
             }
         }},
        {UIInterfaceOrientationPortraitUpsideDown, M_PI,
         [&](int c, double W, double H) -> CGPoint {
             // Half a turn puts each code at the opposite point: code 1 moves from (0, 0) to (W -
             // 40, H - 40), and code 8 takes its old place.
             switch (c) {
                 case 2:
                     return {r(W), (H - 40) / 2};
                 case 3:
                     return {r(W), 0};
                 case 6:
                     return {0, H - 40};
                 case 7:
                     return {0, (H - 40) / 2};
                 case 8:
                     return {0, 0};
                 default:
                     return {r(W), H - 40};
             }
         }},
        {UIInterfaceOrientationLandscapeRight, M_PI_2,  // 3
         [&](int c, double W, double H) -> CGPoint {
             // The player's left side is now the edge at y = 0, read from right to left: codes 1,
             // 2 and 3 go from x = W - 40 through the middle to 0. Codes 6, 7 and 8 do the same
             // along y = H - 40.
             switch (c) {
                 case 2:
                     return {(W - 40) / 2, 0};
                 case 3:
                     return {0, 0};
                 case 6:
                     return {r(W), H - 40};
                 case 7:
                     return {(W - 40) / 2, H - 40};
                 case 8:
                     return {0, H - 40};
                 default:
                     return {r(W), 0};
             }
         }},
        {UIInterfaceOrientationLandscapeLeft, -M_PI_2,  // 4
         [&](int c, double W, double H) -> CGPoint {
             // The other quarter turn: codes 1, 2 and 3 run left to right along y = H - 40, and 6,
             // 7 and 8 along y = 0.
             switch (c) {
                 case 2:
                     return {(W - 40) / 2, H - 40};
                 case 3:
                     return {r(W), H - 40};
                 case 6:
                     return {0, 0};
                 case 7:
                     return {(W - 40) / 2, 0};
                 case 8:
                     return {r(W), 0};
                 default:
                     return {0, H - 40};
             }
         }},
    };
    for (const auto& column : columns) {
        UIApplication::sharedApplication()->setStatusBarOrientation(column.orientation);
        // The orientation change starts a fade. It is dropped and the window made opaque, so that
        // the frames below are checked without a turn still in progress.
        floating->removeAllAnimations();
        floating->setAlpha(1);
        // Read after the turn, because the turn may have swapped width and height.
        const CGSize s = UIScreen::mainScreen()->bounds().size;
        for (int code = 0; code <= 9; ++code) {
            SCOPED_TRACE(std::to_string(column.orientation) + " code " + std::to_string(code));
            floating->setLocation(code);
            const CGPoint o = column.origin(code, s.width, s.height);
            const CGRect f = floating->frame();
            EXPECT_NEAR(f.origin.x, o.x, 1e-9);
            EXPECT_NEAR(f.origin.y, o.y, 1e-9);
            EXPECT_NEAR(f.size.width, 40, 1e-9);
            EXPECT_NEAR(f.size.height, 40, 1e-9);
            // Sizes of the angles are compared first, since M_PI and -M_PI are the same half turn.
            // The check below adds the direction for quarter turns: the product is positive only
            // if both angles have the same sign.
            EXPECT_NEAR(std::fabs(angleOf(floating->transform())), std::fabs(column.angle), 1e-9);
            if (column.angle != 0 && std::fabs(column.angle) != M_PI) {
                EXPECT_GT(angleOf(floating->transform()) * column.angle, 0);
            }
        }
    }
}

TEST_F(AssistiveTouch, ALetGoWindowSnapsToTheNearerEdge) {
    struct Drag {
        UIInterfaceOrientation orientation;
        CGPoint releasedAt, endsAt;
    };
    // In portrait the window goes to the left or right edge and keeps its y; in landscape right it
    // goes to y = 20 or y = 460 and keeps its x. The kept coordinate is limited so that the window
    // stays on screen: (200, 470) ends at (300, 460), as 480 - 20 = 460. Released at exactly x =
    // 160, the middle, it goes left.
    for (const Drag& d : {Drag{UIInterfaceOrientationPortrait, {100, 300}, {20, 300}},
                          Drag{UIInterfaceOrientationPortrait, {200, 470}, {300, 460}},
                          Drag{UIInterfaceOrientationPortrait, {160, 5}, {20, 20}},
                          Drag{UIInterfaceOrientationLandscapeRight, {50, 300}, {50, 460}},
                          Drag{UIInterfaceOrientationLandscapeRight, {315, 100}, {300, 20}}}) {
        SCOPED_TRACE(std::to_string(d.releasedAt.x) + "," + std::to_string(d.releasedAt.y));
        portrait320x480();
        UIApplication::sharedApplication()->setStatusBarOrientation(d.orientation);
        // Turning keeps the 320 x 480 screen only before system 8.
        UIDevice::currentDevice()->setSystemVersion("7.1");
        floating->removeAllAnimations();
        floating->setAlpha(1);
        floating->setLocation(1);
        // Starting from the centre leaves no offset between finger and window, so the release
        // point is also where the centre is let go.
        const CGPoint start = floating->center();
        EXPECT_TRUE(driver.pan(start, d.releasedAt, 6));
        EXPECT_EQ(floating->center(), d.endsAt) << "the model moves at once";
        EXPECT_TRUE(floating->isAnimating());
        // The snap is still running at 0.1 and over by 0.25. Only the presentation centre shows
        // this, because the model already holds the end point.
        driver.wait(0.1);
        const CGPoint mid = floating->presentationCenter();
        EXPECT_NE(mid, d.endsAt) << "still on its way";
        driver.wait(0.15);
        EXPECT_FALSE(floating->isAnimating());
        EXPECT_EQ(floating->presentationCenter(), d.endsAt);
        // Restores the system version, so the next round's portrait set-up does not run with the
        // older one.
        UIDevice::currentDevice()->reset();
    }
}

TEST_F(AssistiveTouch, AMovingFingerIsFollowed) {
    portrait320x480();
    floating->setLocation(3);  // (0, 440)
    std::vector<CGPoint> seen;
    auto pan = floating->gestureRecognizers()[0];
    std::shared_ptr<int> owner = std::make_shared<int>();
    // This target is added after the window's own, and the centre it records is already the one
    // moved for that touch. The owner object has to live as long as the target is in use, so the
    // test holds it.
    pan->addTarget(owner, owner.get(), [&](UIGestureRecognizer& r) {
        if (r.state() == UIGestureRecognizerStateChanged) seen.push_back(floating->center());
    });
    driver.touch({{UITouchPhaseBegan, {20, 460}},
                  {UITouchPhaseMoved, {40, 440}},
                  {UITouchPhaseMoved, {90, 380}},
                  {UITouchPhaseMoved, {150, 250}},
                  {UITouchPhaseEnded, {150, 250}}});
    // The first movement may be spent on recognising the pan, which is not a change of state to
    // Changed. The test therefore asks for at least two records and checks the last two.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2], (CGPoint{90, 380}));
    EXPECT_EQ(seen.back(), (CGPoint{150, 250}));
    driver.wait(0.3);
    // Released at x = 150, just left of the middle at 160, it snaps to the left edge and keeps y =
    // 250.
    EXPECT_EQ(floating->center(), (CGPoint{20, 250}));
}

TEST_F(AssistiveTouch, ATapHidesItAndAClosedViewBringsItBack) {
    portrait320x480();
    floating->setLocation(6);
    // Code 6 puts the window at (280, 0), so (300, 20) is its centre. The touch is received by the
    // image view, and the recognizer on the window around it handles the tap.
    EXPECT_EQ(driver.tapAt({300, 20}), floating->imageView());
    EXPECT_TRUE(floating->isHidden());
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), window);
    NSNotificationCenter::defaultCenter().postNotificationName(kXvIntegratedSDKCloseViewResultNotification);
    EXPECT_FALSE(floating->isHidden());
    // It comes back where it was, although no location is set again.
    EXPECT_EQ(floating->frame().origin, (CGPoint{280, 0}));
}

TEST_F(AssistiveTouch, TurningFadesOutReframesAndFadesIn) {
    floating->setLocation(1);  // landscape 3 at start: (W - 40, 0) on 568 x 320
    EXPECT_EQ(floating->frame().origin, (CGPoint{528, 0}));
    driver.rotate(UIInterfaceOrientationPortrait);
    driver.settle();
    // Right after the turn the model alpha is already 0, but the old frame stays, so the player
    // never sees the window jump. The new place, code 1 in portrait at (0, 0), is taken once the
    // fade out ends at 0.1, and the next 0.1 fades it back in.
    EXPECT_EQ(floating->alpha(), 0);
    EXPECT_EQ(floating->frame().origin, (CGPoint{528, 0})) << "re-framed once faded out";
    driver.wait(0.1);
    EXPECT_EQ(floating->frame().origin, (CGPoint{0, 0}));
    EXPECT_TRUE(CGAffineTransformIsIdentity(floating->transform()));
    driver.wait(0.1);
    EXPECT_EQ(floating->alpha(), 1);
    EXPECT_FALSE(floating->isAnimating());
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), window);
}

}  // namespace
}  // namespace qz::test
