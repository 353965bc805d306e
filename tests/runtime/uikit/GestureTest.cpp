// Tap and pan recognisers fed by the driver's touches through hit-testing.
#include <string>
#include <vector>

#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UIPanGestureRecognizer.h"
#include "runtime/uikit/UITapGestureRecognizer.h"
#include "runtime/uikit/UITextField.h"
#include "tests/support/UIKitTest.h"

namespace {

// A plain view that records the touches it gets.
class TouchLog : public UIView {
  public:
    using UIView::UIView;
    std::vector<std::string> calls;
    void touchesBegan(const UITouchSet&, const UIEvent&) override { calls.push_back("began"); }
    void touchesMoved(const UITouchSet&, const UIEvent&) override {
        // Runs of moves are logged once, so the log does not depend on how many steps the driver
        // takes: began, moved, moved, ended is kept as began, moved, ended.
        if (calls.empty() || calls.back() != "moved") calls.push_back("moved");
    }
    void touchesEnded(const UITouchSet&, const UIEvent&) override { calls.push_back("ended"); }
    void touchesCancelled(const UITouchSet&, const UIEvent&) override { calls.push_back("cancelled"); }
};

// Notes the recogniser's state at the moment it calls the action. A failure calls no action, so it
// leaves nothing in states and has to be looked up in stateHistory().
struct Handler {
    std::vector<std::string> states;
    std::vector<CGPoint> translations;
    CGPoint location{};
    void onTap(UITapGestureRecognizer& r) {
        states.push_back(UIGestureRecognizer::stateName(r.state()));
        location = r.locationInView(r.view());
    }
    void onPan(UIPanGestureRecognizer& r) {
        states.push_back(UIGestureRecognizer::stateName(r.state()));
        translations.push_back(r.translationInView(r.view()));
    }
};

struct Refuser : UIGestureRecognizerDelegate {
    // Refuses each recogniser that asks, so a gesture that would otherwise be recognised stays
    // silent.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return false; }
};

class GestureTest : public qz::test::UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        // On the screen this covers 100..400 across and 50..250 down; the touch points in the
        // tests are screen points inside it.
        panel = std::make_shared<TouchLog>(CGRectMake(100, 50, 300, 200));
        panel->setBackgroundColor(UIColor::whiteColor());
        content()->addSubview(panel);
    }
    std::shared_ptr<TouchLog> panel;
    std::shared_ptr<Handler> handler = std::make_shared<Handler>();
};

TEST_F(GestureTest, ATapIsRecognisedOnTheViewAndItsSubviewsWhileAControlKeepsItsTaps) {
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget(handler, &Handler::onTap);
    panel->addGestureRecognizer(tap);
    // Placed inside the panel, it covers 110..190 across and 60..140 down on the screen, so the
    // tap at (150, 100) hits it and not the panel.
    auto inner = std::make_shared<TouchLog>(CGRectMake(10, 10, 80, 80));
    panel->addSubview(inner);
    auto field = std::make_shared<UITextField>(CGRectMake(120, 20, 160, 30));
    field->setBackgroundColor(UIColor::whiteColor());
    panel->addSubview(field);
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(120, 120, 100, 40));
    int presses = 0;
    button->addAction([&](UIControl&) { ++presses; }, UIControlEventTouchUpInside);
    panel->addSubview(button);

    EXPECT_NE(driver.dump().find("gestures=UITapGestureRecognizer"), std::string::npos) << driver.dump();
    EXPECT_EQ(driver.tapAt(CGPointMake(150, 100)), inner);
    EXPECT_EQ(handler->states, (std::vector<std::string>{"ended"}));
    // The location is read in the recogniser's view, the panel, and not in the inner view that was
    // hit: 150 - 100 = 50 across and 100 - 50 = 50 down.
    EXPECT_DOUBLE_EQ(handler->location.x, 50);
    EXPECT_DOUBLE_EQ(handler->location.y, 50);
    EXPECT_EQ(inner->calls, (std::vector<std::string>{"began", "cancelled"})) << "recognised: the view's touch is cancelled";

    driver.tap(button);
    EXPECT_EQ(presses, 1);
    driver.tap(field);
    EXPECT_TRUE(field->isEditing()) << "the field keeps its tap under the end-editing recogniser";
    // Still the one tap from before: neither the button's press nor the field's tap also counted
    // for the panel's recogniser.
    EXPECT_EQ(handler->states.size(), 1u);

    // A long move is no tap; the view then gets its touch whole.
    inner->calls.clear();
    // Both ends lie in the inner view, and the 50 points between them are too far for a tap. Since
    // the recogniser fails, the view's touch runs to its end without a cancel.
    driver.pan(CGPointMake(120, 70), CGPointMake(170, 70));
    EXPECT_EQ(handler->states.size(), 1u);
    EXPECT_EQ(tap->stateHistory().back(), UIGestureRecognizerStateFailed);
    EXPECT_EQ(inner->calls, (std::vector<std::string>{"began", "moved", "ended"}));

    // Off, refused by its delegate, or removed: nothing more.
    tap->setEnabled(false);
    // The three taps below repeat the point that was recognised above, so the single count after
    // them covers all three ways of silencing the recogniser.
    driver.tapAt(CGPointMake(150, 100));
    // Enabled again, so that only the delegate's refusal can stop the next tap.
    tap->setEnabled(true);
    auto refuser = std::make_shared<Refuser>();
    tap->setDelegate(refuser);
    driver.tapAt(CGPointMake(150, 100));
    // The delegate goes before the removal, so that only the removal can explain why the last tap
    // does nothing.
    tap->setDelegate({});
    panel->removeGestureRecognizer(tap);
    driver.tapAt(CGPointMake(150, 100));
    EXPECT_EQ(handler->states.size(), 1u);
    EXPECT_FALSE(tap->view());
    EXPECT_TRUE(panel->gestureRecognizers().empty());
}

TEST_F(GestureTest, APanBeginsAfterASmallMoveChangesAndEndsOrIsCancelled) {
    auto pan = std::make_shared<UIPanGestureRecognizer>();
    pan->addTarget(handler, &Handler::onPan);
    panel->addGestureRecognizer(pan);

    // Five steps over (60, 30) make 12 across and 6 down each. The first step begins the pan, the
    // other four change it and lifting ends it, which gives six calls.
    driver.pan(CGPointMake(150, 100), CGPointMake(210, 130), 5);
    EXPECT_EQ(handler->states, (std::vector<std::string>{"began", "changed", "changed", "changed", "changed", "ended"}));
    ASSERT_FALSE(handler->translations.empty());
    EXPECT_DOUBLE_EQ(handler->translations.front().x, 12) << "began on the first move of 12 points";
    EXPECT_DOUBLE_EQ(handler->translations.back().x, 60);
    EXPECT_DOUBLE_EQ(handler->translations.back().y, 30);
    // The pan begins on the very first move, so the view is cancelled without having logged a
    // move.
    EXPECT_EQ(panel->calls, (std::vector<std::string>{"began", "cancelled"}));

    handler->states.clear();
    // The last argument makes the driver cancel the touch instead of lifting it. Three steps of 20
    // points give one began and two changed before that.
    driver.pan(CGPointMake(150, 100), CGPointMake(150, 160), 3, true);
    EXPECT_EQ(handler->states, (std::vector<std::string>{"began", "changed", "changed", "cancelled"}));

    handler->states.clear();
    // Two steps that add up to only 5 points, so the pan never begins and its target is not called
    // at all.
    driver.pan(CGPointMake(150, 100), CGPointMake(155, 100), 2);
    EXPECT_TRUE(handler->states.empty()) << "a move shorter than the threshold is no pan";
    EXPECT_EQ(pan->stateHistory().back(), UIGestureRecognizerStateFailed);

    // A target that died is not called; setTranslation rebases the count.
    {
        // The inner scope drops the only other reference to this handler, so it is dead by the
        // time the targets are counted. The one left is the fixture's handler.
        auto gone = std::make_shared<Handler>();
        pan->addTarget(gone, &Handler::onPan);
    }
    EXPECT_EQ(pan->targetCount(), 1u);
    std::vector<double> xs;
    // The number itself is never read: the shared pointer stands in as the target object for an
    // action that is a lambda.
    auto rebase = std::make_shared<int>(0);
    pan->addTarget(rebase, rebase.get(), [&](UIGestureRecognizer& r) {
        auto& p = static_cast<UIPanGestureRecognizer&>(r);
        xs.push_back(p.translationInView(nullptr).x);
        // Setting the translation back to zero after each reading turns the running total into the
        // distance since the last call. Four steps over 40 points read 10 each, and the end, which
        // comes without a further move, reads 0. Without this line the values would be 10, 20, 30,
        // 40 and 40.
        p.setTranslation(CGPointMake(0, 0), nullptr);
    });
    driver.pan(CGPointMake(150, 100), CGPointMake(190, 100), 4);
    EXPECT_EQ(xs, (std::vector<double>{10, 10, 10, 10, 0}));
}

TEST_F(GestureTest, DelaysTouchesBeganHoldsTheViewsTouchUntilTheRecogniserFails) {
    auto pan = std::make_shared<UIPanGestureRecognizer>();
    pan->setDelaysTouchesBegan(true);
    pan->addTarget(handler, &Handler::onPan);
    panel->addGestureRecognizer(pan);

    driver.pan(CGPointMake(150, 100), CGPointMake(200, 100));
    EXPECT_TRUE(panel->calls.empty()) << "the pan took the touch before the view saw it";
    EXPECT_EQ(handler->states.back(), "ended");

    // A touch without movement can't become a pan, so the recogniser fails and the touch it held
    // back is handed over whole. The log was still empty after the first pan, so both entries come
    // from this tap.
    driver.tapAt(CGPointMake(150, 100));
    EXPECT_EQ(panel->calls, (std::vector<std::string>{"began", "ended"})) << "a tap fails the pan; the view gets it late";

    // A tap and a pan on one view: the first to recognise wins.
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget(handler, &Handler::onTap);
    panel->addGestureRecognizer(tap);
    handler->states.clear();
    driver.pan(CGPointMake(150, 100), CGPointMake(200, 100));
    EXPECT_EQ(handler->states.front(), "began");
    // Both recognisers write to the same handler, and a recognised tap would log "ended" as well,
    // so a count of one rules the tap out.
    EXPECT_EQ(std::count(handler->states.begin(), handler->states.end(), "ended"), 1) << "only the pan ended";
    EXPECT_EQ(tap->stateHistory().back(), UIGestureRecognizerStateFailed);
}

}  // namespace
