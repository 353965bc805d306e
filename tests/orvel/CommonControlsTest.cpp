// The front end's common controls and placeholder screens, operated through the UI driver in a shown window
// over the demo bundle's image bundle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/AccountCenter/QxCustomerServiceViewController.h"
#include "orvel/Class/View/AccountCenter/QxForumViewController.h"
#include "orvel/Class/View/AccountCenter/QxStrategyViewController.h"
#include "orvel/Class/View/Common/KSegmentedControl.h"
#include "orvel/Class/View/Common/KSeparatorView.h"
#include "orvel/Class/View/Common/KStarsView.h"
#include "orvel/Class/View/Common/QxTimerButton.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSTimer.h"
#include "runtime/uikit/UILayoutCheck.h"
#include "tests/support/UIKitTest.h"

namespace {

// The title colour of unselected segments, the default background of the selected one, and the
// border colour.
const UIColor kGrey130(130 / 255.0, 130 / 255.0, 130 / 255.0, 1);
// The background of segments before the first change of selection.
const UIColor kGrey244(244 / 255.0, 244 / 255.0, 244 / 255.0, 1);

// The bundle path is global, so the fixture saves it and puts it back for the tests that follow.
class CommonControlsTest : public qz::test::UIKitTest {
  protected:
    void SetUp() override {
        savedBundle = NSMainBundlePath();
        // Set before the base fixture builds its window and restored after that is torn down, so
        // that images are looked up in the demo bundle throughout.
        NSSetMainBundlePath(std::string(QZ_BINARY_DIR) + "/demo-bundle");
        UIKitTest::SetUp();
    }
    void TearDown() override {
        UIKitTest::TearDown();
        NSSetMainBundlePath(savedBundle);
    }
    // Other timers may be on the run loop, so tests compare this with a number taken beforehand
    // rather than with zero.
    static std::size_t timers() { return NSRunLoop::mainRunLoop().timerCount(NSDefaultRunLoopMode); }

    std::string savedBundle;
};

// Two lines as the button shows them: the caption, then the seconds in brackets.
std::string countText(int n) {
    return "获取验证码\r\n(" + std::to_string(n) + ")";
}

TEST_F(CommonControlsTest, SegmentsShareTheWidthWithOnePointGaps) {
    auto control =
        KSegmentedControl::initWithItems({std::string("礼包"), std::string("攻略"), std::string("论坛")});
    ASSERT_EQ(control->numberOfSegments(), 3);
    EXPECT_EQ(control->selectedIndex(), 0);
    EXPECT_EQ(control->backgroundColor(), UIColor(72 / 255.0, 76 / 255.0, 79 / 255.0, 1));
    EXPECT_TRUE(control->clipsToBounds());
    EXPECT_EQ(control->titleColor(), kGrey130);
    EXPECT_EQ(control->selectedTitleColor(), UIColor::whiteColor());
    // 301 does not divide evenly by three, so the check covers fractional positions as well.
    control->setFrame(CGRectMake(10, 20, 301, 40));
    EXPECT_EQ(control->frame(), CGRectMake(10, 20, 301, 40));

    // Segments start every 301 / 3 = 100.33 points. The first two are one point narrower, 99.33,
    // which leaves the gap; the last has no neighbour and keeps its full third.
    const double xs[] = {0, 301.0 / 3, 602.0 / 3}, widths[] = {301.0 / 3 - 1, 301.0 / 3 - 1, 301.0 / 3};
    for (int i = 0; i < 3; ++i) {
        const auto& b = control->buttons()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(b->tag(), i);
        EXPECT_NEAR(b->frame().origin.x, xs[i], 1e-9);
        EXPECT_NEAR(b->frame().size.width, widths[i], 1e-9);
        EXPECT_EQ(b->frame().origin.y, 0);
        EXPECT_EQ(b->frame().size.height, 40);
        // Light grey until the first selection; the title already painted.
        EXPECT_EQ(b->backgroundColor(), kGrey244);
        // Segment 0 is selected from the start, so its title is white although its background is
        // still the light grey.
        EXPECT_EQ(b->titleColorForState(UIControlStateNormal), i == 0 ? UIColor::whiteColor() : kGrey130);
        EXPECT_EQ(b->titleLabel().font().pointSize(), 15);
    }
    EXPECT_NEAR(control->buttons()[1]->frame().origin.x, 100.33, 0.005);
    EXPECT_NEAR(control->buttons()[2]->frame().origin.x, 200.67, 0.005);
    EXPECT_NEAR(control->buttons()[0]->frame().size.width, 99.33, 0.005);
    EXPECT_NEAR(control->buttons()[2]->frame().size.width, 100.33, 0.005);

    // No segments: the frame is not taken either.
    auto empty = KSegmentedControl::initWithFrame(CGRectMake(0, 0, 50, 20));
    empty->setFrame(CGRectMake(5, 5, 100, 30));
    EXPECT_EQ(empty->frame(), CGRectMake(0, 0, 50, 20));
    // Without segments even index 0 is out of range and must be ignored.
    empty->setSelectedIndex(0);
    EXPECT_EQ(empty->numberOfSegments(), 0);

    // Image items, titles and images by index; what lies outside the segments is ignored.
    auto star = PublicKit::setLocaImage("qqq_star_on");
    // The comparisons below need a real picture; two null images would compare equal and prove
    // nothing.
    ASSERT_TRUE(star);
    auto mixed = KSegmentedControl::initWithItems({star, std::string("B")});
    EXPECT_EQ(mixed->buttons()[0]->imageForState(UIControlStateNormal), star);
    EXPECT_EQ(mixed->buttons()[0]->titleForState(UIControlStateNormal), "");
    // The two segments have the indices 0 and 1, so 2 and -1 lie just outside on either side.
    mixed->setTitle("新", 1);
    mixed->setTitle("x", 2);
    mixed->setTitle("x", -1);
    EXPECT_EQ(mixed->buttons()[1]->titleForState(UIControlStateNormal), "新");
    // A null image is ignored and the segment keeps the one it has.
    mixed->setImage(nullptr, 0);
    EXPECT_EQ(mixed->buttons()[0]->imageForState(UIControlStateNormal), star);
    mixed->setImage(star, 1);
    EXPECT_EQ(mixed->buttons()[1]->imageForState(UIControlStateNormal), star);
    mixed->insertSegmentWithImage(star, 0);
    EXPECT_EQ(mixed->numberOfSegments(), 2);

    mixed->setShowRoundBorder(true);
    EXPECT_EQ(mixed->layer().cornerRadius(), 3);
    EXPECT_EQ(mixed->layer().borderWidth(), 1);
    EXPECT_EQ(mixed->layer().borderColor(), kGrey130);
}

TEST_F(CommonControlsTest, PressingAnotherSegmentRepaintsThenSendsOneValueChanged) {
    auto control =
        KSegmentedControl::initWithItems({std::string("一"), std::string("二"), std::string("三")});
    control->setFrame(CGRectMake(20, 40, 301, 36));
    control->setName("tabs");
    content()->addSubview(control);
    // The colours are stored while the handler runs; read after the tap, they could not tell
    // whether the repaint came before the event.
    struct Sent {
        int index;
        UIColor pressedBackground, firstBackground;
    };
    std::vector<Sent> sent;
    control->addAction(
        [&](UIControl&) {
            sent.push_back({control->selectedIndex(), control->buttons()[2]->backgroundColor(),
                            control->buttons()[0]->backgroundColor()});
        },
        UIControlEventValueChanged);

    // tap() returns the view that took the touch, so the missing event is due to the segment being
    // selected already and not to a tap that went elsewhere.
    ASSERT_EQ(driver.tap(control->buttons()[0]), control->buttons()[0]);
    EXPECT_TRUE(sent.empty()) << "the selected segment sends nothing";
    EXPECT_EQ(control->buttons()[0]->backgroundColor(), kGrey244) << "and is not repainted";

    driver.tap(control->buttons()[2]);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].index, 2);
    EXPECT_EQ(sent[0].pressedBackground, kGrey130) << "repainted before the event";
    // The first real change also ends the light grey: the unselected segment turns white and the
    // selected one dark, with the title colours swapped.
    EXPECT_EQ(sent[0].firstBackground, UIColor::whiteColor());
    EXPECT_EQ(control->buttons()[2]->titleColorForState(UIControlStateNormal), UIColor::whiteColor());
    EXPECT_EQ(control->buttons()[0]->titleColorForState(UIControlStateNormal), kGrey130);
    // Segment 2 is selected by now, so a second press on it sends nothing.
    driver.tap(control->buttons()[2]);
    EXPECT_EQ(sent.size(), 1u);

    // New colours wait for the next selection; the program's selection sends no event.
    control->setSelectedColor(UIColor::redColor());
    EXPECT_EQ(control->buttons()[2]->backgroundColor(), kGrey130);
    // Setting the index repaints at once in the new colour but sends no event, so code that needs
    // a reaction to its own change has to call it itself.
    control->setSelectedIndex(1);
    EXPECT_EQ(control->buttons()[1]->backgroundColor(), UIColor::redColor());
    EXPECT_EQ(sent.size(), 1u);
    // Valid indices are 0 to 2; 3 is the first past the end.
    for (int outside : {3, -1, 100}) {
        control->setSelectedIndex(outside);
        EXPECT_EQ(control->selectedIndex(), 1);
        EXPECT_EQ(control->buttons()[1]->backgroundColor(), UIColor::redColor()) << "nothing repainted";
    }
}

// The virtual clock drives the countdown: one tick per second, and the button is enabled again
// when the count runs out.
TEST_F(CommonControlsTest, TimerButtonCountsDownOnTheClock) {
    auto button = QxTimerButton::initWithFrame(CGRectMake(300, 40, 90, 40));
    EXPECT_EQ(button->count(), 30);
    EXPECT_TRUE(button->countLabel()->isHidden());
    // The empty title for the disabled state keeps the normal caption from showing through under
    // the overlay label.
    EXPECT_EQ(button->titleForState(UIControlStateDisabled), "");
    // Zero means no limit on lines, which the two-line countdown text needs.
    EXPECT_EQ(button->countLabel()->numberOfLines(), 0);
    EXPECT_EQ(button->countLabel()->font().pointSize(), 14);
    button->setTitle("获取验证码");
    button->setCount(60);
    button->setCountedText("kept");
    EXPECT_EQ(button->countedText(), "kept");
    content()->addSubview(button);
    // Taken before the start, so that the countdown's own timer can be told from others.
    const std::size_t before = timers();

    const double start = Clock::now();
    button->startCount();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->countLabel()->isHidden());
    EXPECT_EQ(button->countLabel()->text(), countText(60));
    EXPECT_EQ(button->currentTitle(), "") << "only the overlay shows";
    EXPECT_EQ(driver.tap(button), content()) << "a disabled button leaves the touch to the view behind";
    // Looked at half-way between ticks, clear of rounding in the clock's sums.
    driver.wait(0.5);
    EXPECT_EQ(button->countLabel()->text(), countText(60));
    // 1.5 seconds after the start one tick has passed: 60 - 1 = 59.
    driver.wait(1);
    EXPECT_EQ(button->countLabel()->text(), countText(59));
    // At 59.5 seconds 59 ticks have passed, which leaves 1, and the button is still disabled.
    driver.wait(58);
    EXPECT_EQ(button->countLabel()->text(), countText(1));
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(driver.waitFor([&] { return button->isEnabled(); }, 5));
    // `start` was read just before startCount(), so the whole countdown takes 60 seconds, one per
    // unit of the count.
    EXPECT_NEAR(Clock::now() - start, 60, 1e-6);
    EXPECT_TRUE(button->countLabel()->isHidden());
    EXPECT_EQ(timers(), before) << "the timer ended with the countdown";

    button->layoutIfNeeded();
    button->setFrame(CGRectMake(300, 40, 120, 44));
    // The overlay gets its frame during layout, so it follows a resized button only after a layout
    // pass.
    button->layoutIfNeeded();
    EXPECT_EQ(button->countLabel()->frame(), CGRectMake(0, 0, 120, 44));
}

TEST_F(CommonControlsTest, TimerButtonStopsAndStartsOver) {
    auto button = QxTimerButton::initWithFrame(CGRectMake(300, 40, 90, 40));
    button->setCount(60);
    content()->addSubview(button);
    const std::size_t before = timers();

    button->startCount();
    // Ten ticks have passed: 60 - 10 = 50.
    driver.wait(10.5);  // half-way between ticks
    EXPECT_EQ(button->countLabel()->text(), countText(50));
    button->stopCount();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(button->countLabel()->isHidden());
    EXPECT_EQ(timers(), before);
    driver.wait(5);
    // The hidden label keeps its last text, which makes a stray tick visible here.
    EXPECT_EQ(button->countLabel()->text(), countText(50)) << "no tick after stopCount";

    // Started twice: one timer, counting from the top at the normal speed.
    button->startCount();
    driver.wait(5.5);
    EXPECT_EQ(button->countLabel()->text(), countText(55));
    const double restart = Clock::now();
    // A second start without a stop has to replace the running timer. One more than `before`
    // proves it, and the label goes back to the full count.
    button->startCount();
    EXPECT_EQ(timers(), before + 1);
    EXPECT_EQ(button->countLabel()->text(), countText(60));
    driver.wait(1.5);
    // One tick in 1.5 seconds; an older timer still running would have taken off more than one.
    EXPECT_EQ(button->countLabel()->text(), countText(59));
    driver.wait(58);
    // 59.5 seconds after the restart, so the earlier run has not shortened this one.
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(driver.waitFor([&] { return button->isEnabled(); }, 5));
    EXPECT_NEAR(Clock::now() - restart, 60, 1e-6);

    // A button that goes away while counting takes its timer with it.
    button->startCount();
    std::weak_ptr<QxTimerButton> weak = button;
    // Both the superview's reference and the test's own have to go; after that only the timer
    // could still keep the button alive.
    button->removeFromSuperview();
    button.reset();
    EXPECT_TRUE(weak.expired()) << "the timer does not keep the button";
    EXPECT_EQ(timers(), before);
    // Long enough for several ticks, so a timer left behind would fire while the button is gone.
    driver.wait(3);
}

TEST_F(CommonControlsTest, StarsLightUpToTheScore) {
    auto stars = KStarsView::initWithFrame(CGRectMake(20, 100, 63, 11));
    // Each star is 11 wide with 2 points between, so they start every 13 points, and five fill 5 *
    // 13 - 2 = 63, the width of the frame.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(stars->stars()[i]->frame(), CGRectMake(13 * i, 0, 11, 11));
    struct Case {
        float score;
        int lit;
    };
    // Fractions are cut off, so 2.5 lights 2 and 4.9 lights 4. 7 lights all five and -1 none.
    // Going from 7 down to 1 shows that lit stars go out again.
    for (const Case& c : {Case{0, 0}, Case{2.5f, 2}, Case{4.9f, 4}, Case{7, 5}, Case{1, 1}, Case{-1, 0}}) {
        SCOPED_TRACE(c.score);
        stars->setScore(c.score);
        // The score is returned as given, even 7 or -1; only the number of lit stars is limited.
        EXPECT_EQ(stars->score(), c.score);
        for (int i = 0; i < 5; ++i) {
            // Stops before a missing image is dereferenced for its name.
            ASSERT_TRUE(stars->stars()[i]->image());
            EXPECT_EQ(stars->stars()[i]->image()->name(),
                      i < c.lit ? "Qqq_Image.bundle/qqq_star_on" : "Qqq_Image.bundle/qqq_star_off");
        }
    }
    EXPECT_EQ(stars->stars()[0]->image()->size(), CGSizeMake(11, 11));
}

TEST_F(CommonControlsTest, SeparatorLabelLiesOnTheLine) {
    auto separator = KSeparatorView::initWithText("或者");
    EXPECT_EQ(separator->text(), "或者");
    EXPECT_EQ(separator->textLabel()->text(), "或者");
    separator->setFrame(CGRectMake(20, 150, 300, 30));
    content()->addSubview(separator);
    // The frames below are worked out in layout, so it is forced here without waiting for the next
    // pass.
    separator->layoutIfNeeded();
    // The label is 20 high in a height of 30, hence y = 5, and the line lies at half the height, y
    // = 15, so it runs behind the label's middle.
    EXPECT_EQ(separator->textLabel()->frame(), CGRectMake(33, 5, 80, 20));
    EXPECT_EQ(separator->lineView()->frame(), CGRectMake(0, 15, 150, 1));
    ASSERT_EQ(separator->subviews().size(), 2u);
    EXPECT_EQ(separator->subviews()[0], separator->lineView()) << "the line lies below the label";
    EXPECT_EQ(separator->textLabel()->layer().cornerRadius(), 10);
    EXPECT_EQ(separator->textLabel()->layer().borderWidth(), 0.5);
    separator->setText("其他方式");
    EXPECT_EQ(separator->text(), "其他方式");
    // Found by its new text, so the label on screen has changed and not just the stored value.
    EXPECT_EQ(driver.find("text=其他方式"), separator->textLabel());
}

TEST_F(CommonControlsTest, PlaceholderScreens) {
    auto service = std::make_shared<QxCustomerServiceViewController>();
    // The containment calls go in the order UIKit asks for: add the child, add its view, then tell
    // it that the move is done.
    root->addChildViewController(service);
    content()->addSubview(service->view());
    service->didMoveToParentViewController(root);
    EXPECT_EQ(service->view()->backgroundColor(), UIColor(241 / 255.0, 242 / 255.0, 246 / 255.0, 1));
    auto field = std::static_pointer_cast<UITextField>(driver.find("name=questionField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->frame(), CGRectMake(10, 25, 200, 45));
    ASSERT_TRUE(field->background());
    EXPECT_EQ(field->background()->name(), "Qqq_Image.bundle/qqq_input");
    // Caps of 5 points keep the corners of the picture unstretched when it is drawn over the 200
    // by 45 field.
    EXPECT_EQ(field->background()->leftCapWidth(), 5);
    EXPECT_EQ(field->background()->topCapHeight(), 5);
    EXPECT_TRUE(driver.type(field, "充值没到账"));
    EXPECT_EQ(field->text(), "充值没到账");

    auto strategy = std::make_shared<QxStrategyViewController>();
    auto forum = std::make_shared<QxForumViewController>();
    // Called for its effect: the first access loads the view, and the titles are read only after
    // that.
    strategy->view();
    forum->view();
    EXPECT_EQ(strategy->title(), "游戏攻略");
    EXPECT_EQ(forum->title(), "游戏论坛");
}

// Every control in one window, looked at as a picture.
TEST_F(CommonControlsTest, WindowOfControlsSnapshot) {
    auto service = std::make_shared<QxCustomerServiceViewController>();
    root->addChildViewController(service);
    content()->addSubview(service->view());
    service->didMoveToParentViewController(root);
    auto page = service->view();

    auto tabs =
        KSegmentedControl::initWithItems({std::string("礼包"), std::string("攻略"), std::string("论坛")});
    tabs->setFrame(CGRectMake(10, 90, 301, 36));
    tabs->setShowRoundBorder(true);
    page->addSubview(tabs);
    // Selects the middle segment with a real touch, so the picture shows the painted selection
    // rather than the light grey of the start.
    driver.tap(tabs->buttons()[1]);

    auto code = QxTimerButton::initWithFrame(CGRectMake(230, 25, 90, 45));
    code->setTitle("获取验证码");
    code->setTitleColor(UIColor::whiteColor());
    code->setBackgroundColor(PublicKit::colorWithHexValue(0xFF8000, 1));
    code->setCount(60);
    page->addSubview(code);
    code->startCount();
    // Lets the count run a little, so the picture has a counting button next to the idle one.
    driver.wait(3);

    auto idle = QxTimerButton::initWithFrame(CGRectMake(330, 25, 90, 45));
    idle->setTitle("获取验证码");
    idle->titleLabel().setFont(UIFont::systemFontOfSize(14));
    idle->setBackgroundColor(PublicKit::colorWithHexValue(0xFF8000, 1));
    page->addSubview(idle);

    auto stars = KStarsView::initWithFrame(CGRectMake(10, 145, 63, 11));
    // Lights three stars, the half being cut off.
    stars->setScore(3.5f);
    page->addSubview(stars);
    auto separator = KSeparatorView::initWithText("其他方式");
    separator->setFrame(CGRectMake(10, 170, 301, 30));
    page->addSubview(separator);
    driver.settle();

    auto shot = snapshotScreen();
    // Pixels are read from the picture below, so an invalid one ends the test here.
    ASSERT_TRUE(shot.isValid());
    const auto issues = UILayoutCheck::checkWindow(window);
    for (const auto& issue : issues) ADD_FAILURE() << issue.message;
    // The control starts at (10, 90), and its middle segment spans x from 110.33 to 209.67, so
    // (160, 108) is its centre.
    EXPECT_EQ(shot.colorAt(CGPointMake(10 + 150, 90 + 18)), kGrey130) << "the selected segment";
    // The first segment ends at x = 109.33 and the second starts at 110.33; 109.83 lies between
    // them, where the control's own background shows through.
    EXPECT_EQ(shot.colorAt(CGPointMake(10 + 301.0 / 3 - 0.5, 90 + 18)),
              UIColor(72 / 255.0, 76 / 255.0, 79 / 255.0, 1))
        << "the gap between segments";
}

}  // namespace
