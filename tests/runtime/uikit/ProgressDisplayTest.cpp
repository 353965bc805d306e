// The progress display: covering a view, swallowing its touches, text changes, hiding on the clock.
#include <string>
#include <vector>

#include "runtime/foundation/Clock.h"
#include "runtime/uikit/QzProgressDisplay.h"
#include "runtime/uikit/UIActivityIndicatorView.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UILabel.h"
#include "tests/support/UIKitTest.h"

namespace {

using Mode = QzProgressDisplayMode;

class ProgressDisplayTest : public qz::test::UIKitTest {};

// Counts the callbacks, so a test can tell one notice from none or from two.
struct HiddenListener : QzProgressDisplayDelegate {
    int hidden = 0;
    void progressDisplayWasHidden(QzProgressDisplay&) override { ++hidden; }
};

TEST_F(ProgressDisplayTest, ASecondTapOnTheCoveredButtonIsSwallowedUntilTheDisplayHides) {
    auto panel = std::make_shared<UIView>(CGRectMake(134, 40, 300, 240));
    panel->setBackgroundColor(UIColor::whiteColor());
    content()->addSubview(panel);
    auto login = UIButton::buttonWithType(UIButtonTypeCustom);
    login->setFrame(CGRectMake(100, 180, 100, 40));
    login->setTitle("登录");
    login->setBackgroundColor(UIColor(0.9, 0.4, 0.1, 1));
    panel->addSubview(login);
    int logins = 0;
    // The display goes up inside the button's own action, so it already covers the panel when the
    // first tap returns, and the second tap meets the display instead. The lambda borrows panel
    // and logins by reference; both live until the test ends.
    login->addAction(
        [&](UIControl&) {
            ++logins;
            auto d = QzProgressDisplay::showOnView(panel, true);
            d->setLabelText("正在登录...");
        },
        UIControlEventTouchUpInside);

    // tap returns the view that took the touch, so comparing the result with login tells whether
    // the button was reached, while logins tells whether its action ran.
    EXPECT_EQ(driver.tap(login), login);
    ASSERT_EQ(logins, 1);
    auto display = QzProgressDisplay::displayForView(panel);
    ASSERT_TRUE(display);
    // The frame is in the panel's coordinates, (0,0,300,240). The dump further down shows the same
    // rectangle in window coordinates, where the panel's origin makes it (134,40,300,240).
    EXPECT_EQ(display->frame(), panel->bounds()) << "covers the view it is shown on";
    EXPECT_NE(driver.tap(login), login);
    EXPECT_EQ(logins, 1) << "no second login while one runs";

    // The fade-in has to be over before the snapshot, or the box would be sampled half transparent
    // over the white panel.
    driver.wait(QzProgressDisplay::animationDuration);
    EXPECT_TRUE(display->indicator()->isAnimating());
    EXPECT_TRUE(driver.find("text=正在登录..."));
    const std::string tree = driver.dump();
    EXPECT_NE(tree.find("QzProgressDisplay frame=(134,40,300,240) mode=indicator text=\"正在登录...\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("UIActivityIndicatorView"), std::string::npos);
    auto shot = snapshotScreen();
    // Converting to a null view gives window coordinates, which is what the snapshot is sampled
    // in. The sample is taken 4 points in from the box's left edge, to keep away from the
    // indicator and the text.
    const CGRect box = display->subviews().front()->convertRectToView(display->subviews().front()->bounds(), nullptr);
    EXPECT_LT(shot.colorAt(CGPointMake(box.origin.x + 4, CGRectGetMidY(box))).red(), 0.3) << "the dark box";
    std::string e;
    EXPECT_TRUE(driver.runCommand("progress-expect 正在登录...", e)) << e;

    // The label changes under the indicator.
    display->setLabelText("正在获取信息");
    EXPECT_EQ(display->mode(), Mode::Indicator);
    EXPECT_TRUE(QzProgressDisplay::hideForView(panel, true));
    EXPECT_FALSE(QzProgressDisplay::displayForView(panel)) << "on its way out";
    EXPECT_NE(driver.tap(login), login) << "still covering while it fades";
    // The extra 0.01 s puts the clock past the end of the fade instead of exactly on it.
    driver.wait(QzProgressDisplay::animationDuration + 0.01);
    EXPECT_FALSE(display->superview());
    EXPECT_TRUE(driver.runCommand("progress-expect-none", e)) << e;
    EXPECT_EQ(driver.tap(login), login);
    EXPECT_EQ(logins, 2);
}

TEST_F(ProgressDisplayTest, TurnedTextOnlyItHidesAfterItsDelayOnTheClock) {
    auto listener = std::make_shared<HiddenListener>();
    // Times below count from t0: shown at 0, turned to text and asked to hide at 0.5, hiding from
    // 1.5, gone one animationDuration later.
    const double t0 = Clock::now();
    auto display = QzProgressDisplay::showOnView(content(), false);
    display->setLabelText("请稍候");
    display->setDelegate(listener);
    driver.wait(0.5);
    display->setMode(Mode::Text);
    display->setLabelText("登录成功");
    display->hide(true, 1.0);
    EXPECT_FALSE(display->indicator()->isAnimating());
    snapshotScreen();

    // 0.5 + 0.99 = 1.49 is just short of the 1.5 at which hiding begins; another 0.02 plus the
    // fade ends just after it is done.
    driver.wait(0.99);
    EXPECT_TRUE(display->isShowing());
    driver.wait(0.02 + QzProgressDisplay::animationDuration);
    EXPECT_FALSE(display->superview());
    EXPECT_EQ(listener->hidden, 1);

    // Each entry carries the label's text at that moment: "shown " ends in a space because no text
    // was set yet, and the mode entry still has the old text. The whole history is compared, so an
    // event left by another display would fail the test.
    const auto h = QzProgressDisplay::history();
    std::vector<std::string> seen;
    for (const auto& ev : h) seen.push_back(ev.what + " " + ev.text);
    EXPECT_EQ(seen, (std::vector<std::string>{"shown ", "text 请稍候", "mode 请稍候", "text 登录成功", "hiding 登录成功",
                                              "hidden 登录成功"}));
    // Stops here on a history of another length, since the lines below index up to h[5].
    ASSERT_EQ(h.size(), 6u);
    EXPECT_NEAR(h[2].time - t0, 0.5, 1e-6);
    EXPECT_EQ(h[3].mode, Mode::Text);
    EXPECT_NEAR(h[4].time - t0, 1.5, 1e-6) << "the hide begins a second after it was asked for";
    EXPECT_NEAR(h[5].time - t0, 1.5 + QzProgressDisplay::animationDuration, 1e-6);
}

TEST_F(ProgressDisplayTest, NewestAndAllOfAViewAToastOnTheKeyWindowAndADeadDelegate) {
    auto view = content();
    auto a = QzProgressDisplay::showOnView(view, false);
    auto b = QzProgressDisplay::showOnView(view, false);
    EXPECT_EQ(QzProgressDisplay::displayForView(view), b);
    EXPECT_EQ(QzProgressDisplay::allDisplaysForView(view).size(), 2u);
    {
        // The test's own reference to the listener ends with this block, before b is hidden.
        auto gone = std::make_shared<HiddenListener>();
        b->setDelegate(gone);
    }
    // The count covers both displays. Without animation they leave their view at once, so a's
    // superview can be checked with no wait.
    EXPECT_EQ(QzProgressDisplay::hideAllForView(view, false), 2u) << "hiding calls no delegate that has died";
    EXPECT_FALSE(QzProgressDisplay::hideForView(view, false));
    EXPECT_FALSE(a->superview());

    // A later hide replaces a pending delayed one, and showing again stops it.
    auto c = QzProgressDisplay::showOnView(view, false);
    // If show did not cancel it, this hide would come due after 1 s, well inside the 2 s waited.
    c->hide(false, 1);
    c->show(false);
    driver.wait(2);
    EXPECT_TRUE(c->isShowing());
    c->hide(false);

    auto toast = QzProgressDisplay::showOnView(UIApplication::sharedApplication()->keyWindow(), true);
    toast->setMode(Mode::Text);
    toast->setMargin(10);
    toast->setLabelText("请先登录");
    toast->hide(true, 1);
    driver.wait(QzProgressDisplay::animationDuration);
    auto shot = snapshotScreen();
    const auto box = toast->subviews().front();
    // The margin above and below adds 20 to the label's height rounded up; a label 21.5 high would
    // give 22 + 20 = 42.
    EXPECT_EQ(box->bounds().size.height, std::ceil(toast->label()->bounds().size.height) + 20) << "margin 10 around the text";
    EXPECT_TRUE(driver.waitFor([&] { return !toast->superview(); }, 2));
}

}  // namespace
