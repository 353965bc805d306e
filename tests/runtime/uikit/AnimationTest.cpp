/*
 * Runs view animations against the driver's clock and compares the model value, which changes
 * inside the block, with the presentation value, which moves as time passes. Completions are
 * delivered from a later pass: with true when the time has run out, with false when the animation
 * was interrupted. wait moves the clock, while settle only lets pending work run. Linear curves
 * are used wherever a halfway value is checked, so that half the time means half the way.
 */
#include <gtest/gtest.h>

#include <optional>

#include "tests/support/UIKitTest.h"

namespace {

using qz::test::UIKitTest;
using AnimationTest = UIKitTest;

TEST_F(AnimationTest, ModelAtOncePresentationOnTheClockCompletionAtTheEnd) {
    auto v = std::make_shared<UIView>(CGRectMake(0, 0, 40, 40));
    content()->addSubview(v);
    std::optional<bool> finished;
    UIView::animateWithDuration(1.2, 0, UIViewAnimationOptionCurveLinear, [&] {
        v->setAlpha(0);
        v->setCenter(CGPointMake(120, 20));
    }, [&](bool f) { finished = f; });

    EXPECT_EQ(v->alpha(), 0) << "the model takes the new value at once";
    EXPECT_EQ(v->presentationAlpha(), 1);
    EXPECT_TRUE(v->isAnimating());
    // Half of 1.2 seconds has passed: alpha is halfway from 1 to 0, and the centre's x is halfway
    // from 20 to 120, which is 70.
    driver.wait(0.6);
    EXPECT_NEAR(v->presentationAlpha(), 0.5, 1e-9) << "mid-fade: neither 0 nor 1";
    EXPECT_NEAR(v->presentationCenter().x, 70, 1e-9);
    EXPECT_FALSE(finished);
    driver.wait(0.6);
    EXPECT_EQ(finished, std::optional<bool>(true));
    EXPECT_FALSE(v->isAnimating());
    EXPECT_EQ(v->presentationAlpha(), 0);
}

TEST_F(AnimationTest, ReplacedOrRemovedAnimationsCompleteWithFalse) {
    struct Case {
        const char* what;
        std::function<void(std::shared_ptr<UIView>&)> interrupt;
        // The alpha on screen after the interruption; a negative value means there is no view left
        // to ask.
        double presentedAlphaAfter;
    };
    // A replacing animation starts from what is on screen, so alpha stays at 0.5 until the clock
    // moves. Setting the value outright shows it at once, and a view out of the window shows its
    // model value, 0.
    const Case cases[] = {
        {"replaced by another animation of the property",
         [](std::shared_ptr<UIView>& v) { UIView::animateWithDuration(1, [&] { v->setAlpha(1); }); }, 0.5},
        {"set outright", [](std::shared_ptr<UIView>& v) { v->setAlpha(0.25); }, 0.25},
        {"the view leaves the window", [](std::shared_ptr<UIView>& v) { v->removeFromSuperview(); }, 0},
        {"the view dies", [](std::shared_ptr<UIView>& v) { v->removeFromSuperview(); v.reset(); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto v = std::make_shared<UIView>(CGRectMake(0, 0, 40, 40));
        content()->addSubview(v);
        std::optional<bool> finished;
        UIView::animateWithDuration(1, 0, UIViewAnimationOptionCurveLinear, [&] { v->setAlpha(0); },
                                    [&](bool f) { finished = f; });
        driver.wait(0.5);
        // The view pointer goes in by reference so that the last case can drop the test's own hold
        // on it, which is why v is tested before use below.
        c.interrupt(v);
        EXPECT_FALSE(finished) << "reported on a later pass";
        driver.settle();
        EXPECT_EQ(finished, std::optional<bool>(false));
        if (v && c.presentedAlphaAfter >= 0) {
            EXPECT_NEAR(v->presentationAlpha(), c.presentedAlphaAfter, 1e-9);
        }
        driver.wait(2);  // nothing more arrives
        EXPECT_EQ(finished, std::optional<bool>(false));
    }
}

TEST_F(AnimationTest, ABlockThatChangesNothingCompletesOnALaterPass) {
    bool finished = false;
    UIView::animateWithDuration(0.3, [] {}, [&](bool f) { finished = f; });
    EXPECT_FALSE(finished);
    // With nothing to animate, the 0.3 seconds are not waited for, yet the completion still may
    // not run inside the call.
    driver.settle();
    EXPECT_TRUE(finished);
}

TEST_F(AnimationTest, TheOlderBeginCommitFormAnimatesToo) {
    auto v = std::make_shared<UIView>(CGRectMake(0, 0, 40, 40));
    content()->addSubview(v);
    UIView::beginAnimations("roll");
    UIView::setAnimationDuration(0.2);
    UIView::setAnimationCurve(UIViewAnimationOptionCurveLinear);
    // Changes made between begin and commit belong to the animation. After 0.1 of 0.2 seconds the
    // frame is halfway from 0 to -100.
    v->setFrame(CGRectMake(0, -100, 40, 40));
    UIView::commitAnimations();
    driver.wait(0.1);
    EXPECT_NEAR(v->presentationFrame().origin.y, -50, 1e-9);
    driver.wait(0.1);
    EXPECT_FALSE(v->isAnimating());
}

}  // namespace
