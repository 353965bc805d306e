/*
 * Taps screen points and checks which view receives the touch. The fixture makes a game view the
 * content of the root controller, so whatever nothing in front takes lands there and can be read
 * back from its recorded touches. The tests then put covers, a turned bar, further windows and a
 * nested controller's view in front of it. A touch is offered to the windows from the front
 * backwards, then to the views inside them, and a view that does not handle it passes it up the
 * responder chain.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/uikit/EAGLView.h"
#include "runtime/uikit/UIButton.h"
#include "tests/support/UIKitTest.h"

namespace {

using qz::test::UIKitTest;

// A view that never takes a touch itself, as a pass-through host does.
class PassThrough : public UIView {
  public:
    using UIView::UIView;
    // Answers for its subviews too: nothing under this view can be hit.
    std::shared_ptr<UIView> hitTest(const CGPoint&, const UIEvent*) override { return nullptr; }
};

class HitTest : public UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        game = std::make_shared<EAGLView>(window->bounds());
        root->setView(game);
        // Taking the controller off first makes the next line a real change, so the window picks
        // up the view just given to it.
        window->setRootViewController(nullptr);
        window->setRootViewController(root);
    }
    std::shared_ptr<EAGLView> game;
};

TEST_F(HitTest, TouchesThatNoViewInFrontTakesReachTheGameView) {
    // Each cover is built only when its turn comes, so that no case shares a view with another.
    struct Case {
        const char* what;
        std::function<std::shared_ptr<UIView>()> make;
    };
    // Each cover would lie over the tapped point (330, 20) if it took touches by its plain frame.
    // UIKit leaves out views with an alpha below 0.01, hence the 0.005.
    const Case cases[] = {
        {"hidden", [] { auto v = std::make_shared<UIView>(CGRectMake(0, 0, 568, 320)); v->setHidden(true); return v; }},
        {"transparent", [] { auto v = std::make_shared<UIView>(CGRectMake(0, 0, 568, 320)); v->setAlpha(0.005); return v; }},
        {"takes no touches", [] { auto v = std::make_shared<UIView>(CGRectMake(0, 0, 568, 320)); v->setUserInteractionEnabled(false); return v; }},
        {"answers no view", [] { return std::make_shared<PassThrough>(CGRectMake(0, 0, 568, 320)); }},
        {"disabled button", [] { auto b = std::make_shared<UIButton>(CGRectMake(0, 0, 568, 320)); b->setEnabled(false); return std::shared_ptr<UIView>(b); }},
        {"turned away from the point", [] {
             auto v = std::make_shared<UIView>(CGRectMake(184, 0, 200, 40));  // covers (284, 20) upright
             // Turned about its centre (284, 20) it spans 264..304 across and -80..120 down, so
             // (330, 20) misses it, although the upright 184..384 held that point.
             v->setTransform(CGAffineTransformMakeRotation(M_PI / 2));       // now 40 wide, 200 high
             return v;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto cover = c.make();
        game->addSubview(cover);
        // The game view lives through all the cases; without clearing, the second case would find
        // four touches instead of two.
        game->clearRecordedTouches();
        auto took = driver.tapAt(CGPointMake(330, 20));
        EXPECT_EQ(took, game);
        ASSERT_EQ(game->recordedTouches().size(), 2u);
        EXPECT_EQ(game->recordedTouches()[0].phase, UITouchPhaseBegan);
        EXPECT_EQ(game->recordedTouches()[1].phase, UITouchPhaseEnded);
        EXPECT_EQ(game->recordedTouches()[1].location, CGPointMake(330, 20));
        // Removed so that the next cover is tested alone.
        cover->removeFromSuperview();
    }
}

TEST_F(HitTest, ATurnedViewTakesTouchesWhereItStandsNow) {
    auto bar = std::make_shared<UIView>(CGRectMake(184, 140, 200, 40));
    bar->setTransform(CGAffineTransformMakeRotation(M_PI / 2));  // 264..304 across, 60..260 down
    game->addSubview(bar);
    // This point is above the upright bar, which spanned 140..180 down, so only the turned shape
    // can take it.
    EXPECT_EQ(driver.tapAt(CGPointMake(284, 80)), bar);
    EXPECT_EQ(driver.tapAt(CGPointMake(200, 160)), game) << "where it stood before turning";
}

// A window that keeps only what its views take, as a floating button's window does.
class PassThroughWindow : public UIWindow {
  public:
    using UIWindow::UIWindow;
    std::shared_ptr<UIView> hitTest(const CGPoint& point, const UIEvent* event) override {
        auto hit = UIWindow::hitTest(point, event);
        // Only a hit on the window itself is given up; a hit on one of its views, such as the
        // button, goes through unchanged.
        return hit.get() == this ? nullptr : hit;
    }
};

TEST_F(HitTest, AWindowThatTakesNothingHandsTheTouchToTheWindowBelow) {
    auto over = std::make_shared<PassThroughWindow>(UIScreen::mainScreen()->bounds());
    over->setWindowLevel(UIWindowLevelAlert);
    auto button = std::make_shared<UIButton>(CGRectMake(0, 100, 40, 40));
    over->addSubview(button);
    over->makeKeyAndVisible();
    int taps = 0;
    button->addAction([&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    EXPECT_EQ(driver.tapAt(CGPointMake(20, 120)), button);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(driver.tapAt(CGPointMake(300, 120)), game);
    // One began and one ended, both from the second tap: the tap on the button left nothing here.
    EXPECT_EQ(game->recordedTouches().size(), 2u);

    // A plain window takes what its views leave: it is a view too.
    auto plain = std::make_shared<UIWindow>(CGRectMake(0, 0, 100, 100));
    plain->setWindowLevel(UIWindowLevelAlert);
    plain->makeKeyAndVisible();
    EXPECT_EQ(driver.tapAt(CGPointMake(50, 50)), plain);
    // Both windows sit at alert level, so they are hidden lest they stay in front after the test.
    plain->setHidden(true);
    over->setHidden(true);
}

TEST_F(HitTest, UnhandledTouchesGoUpTheResponderChainToTheController) {
    struct Listener : UIViewController {
        int began = 0;
        void touchesBegan(const UITouchSet&, const UIEvent&) override { ++began; }
    };
    auto listener = std::make_shared<Listener>();
    auto plain = std::make_shared<UIView>(CGRectMake(10, 10, 100, 100));
    listener->setView(std::make_shared<UIView>(CGRectMake(0, 0, 200, 200)));
    listener->view()->addSubview(plain);
    game->addSubview(listener->view());
    EXPECT_EQ(driver.tapAt(CGPointMake(50, 50)), plain);
    // The plain view does not handle the touch, nor does its superview, so it climbs to the
    // controller. The override does not pass it on, so it stops there.
    EXPECT_EQ(listener->began, 1);
    EXPECT_EQ(plain->nextResponder(), listener->view());
    // A controller comes right after its own view in the chain, ahead of that view's superview,
    // here the game view.
    EXPECT_EQ(listener->view()->nextResponder(), listener);
}

}  // namespace
