/*
 * Pins down the view geometry with plain numbers: how frame, centre, bounds and transform
 * determine one another, how points convert between views, how children resize with their parent,
 * and how siblings are ordered. The tests build small view trees directly, with no driver or
 * fixture. Expected values can be worked out by hand, and the conversions are checked in both
 * directions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/uikit/UIView.h"
#include "runtime/uikit/UIWindow.h"

namespace {

// Compares with a small tolerance, since the sine and cosine of a quarter turn are not exact in
// floating point.
void expectNear(CGPoint a, CGPoint b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}

TEST(Geometry, FrameFollowsCentreBoundsAndTransform) {
    auto v = std::make_shared<UIView>(CGRectMake(10, 20, 100, 40));
    // The centre is 10 + 100 / 2 and 20 + 40 / 2.
    EXPECT_EQ(v->center(), CGPointMake(60, 40));
    EXPECT_EQ(v->bounds(), CGRectMake(0, 0, 100, 40));
    v->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
    // The centre stays at (60, 40) while width and height trade places: x = 60 - 20 = 40 and y =
    // 40 - 50 = -10.
    EXPECT_EQ(v->frame(), CGRectMake(40, -10, 40, 100)) << "a quarter turn stands the frame up around the centre";
    // This replaces the rotation and does not add to it. The size becomes 200 by 20 around the
    // same centre, hence x = 60 - 100 = -40 and y = 40 - 10 = 30.
    v->setTransform(CGAffineTransformMakeScale(2, 0.5));
    EXPECT_EQ(v->frame(), CGRectMake(-40, 30, 200, 20));
    // Setting the frame under a scale sets the size that scales to it.
    v->setFrame(CGRectMake(0, 0, 200, 20));
    // Bounds are the size before the transform: 200 / 2 = 100 and 20 / 0.5 = 40. The centre is
    // simply the middle of the new frame.
    EXPECT_EQ(v->bounds().size, CGSizeMake(100, 40));
    EXPECT_EQ(v->center(), CGPointMake(100, 10));
}

// Conversion between views: parents with scrolled bounds and transforms on the way.
TEST(Geometry, ConversionThroughBoundsOriginsAndTransforms) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 568, 320));
    auto scroller = std::make_shared<UIView>(CGRectMake(100, 50, 200, 200));
    scroller->setBounds(CGRectMake(0, 30, 200, 200));  // content scrolled up by 30
    auto child = std::make_shared<UIView>(CGRectMake(10, 40, 50, 20));
    auto turned = std::make_shared<UIView>(CGRectMake(300, 100, 100, 50));
    turned->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
    auto inner = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    window->addSubview(scroller);
    scroller->addSubview(child);
    window->addSubview(turned);
    turned->addSubview(inner);

    struct Case {
        const char* what;
        std::shared_ptr<UIView> from, to;
        CGPoint point, expected;
    };
    // The child's corner maps to x = 100 + 10 = 110 and y = 50 + 40 - 30 = 60, as the bounds
    // origin is subtracted. The turned view is centred at (350, 125), and its corner lies (-50,
    // -25) from there; a quarter turn makes that (25, -50), giving (375, 75).
    const Case cases[] = {
        {"child to window under a scrolled parent", child, nullptr, {0, 0}, {110, 60}},
        {"window to child", window, child, {110, 60}, {0, 0}},
        {"child to a sibling tree", child, turned, {0, 0}, {-15, 265}},
        {"turned view's corner to window", turned, window, {0, 0}, {375, 75}},
        {"inner of turned view to window", inner, nullptr, {10, 0}, {375, 85}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectNear(c.from->convertPointToView(c.point, c.to), c.expected);
        // And back again.
        auto back = c.to ? c.to : std::shared_ptr<UIView>(window);
        expectNear(back->convertPointToView(c.expected, c.from), c.point);
    }
    // A turned rectangle comes back as the upright box around its corners. They span x from 365 to
    // 375 and y from 75 to 85.
    EXPECT_EQ(inner->convertRectToView(inner->bounds(), nullptr), CGRectMake(365, 75, 10, 10));
}

// The device's autoresizing: the change is shared among the flexible parts by their lengths.
TEST(Geometry, AutoresizingSharesTheChangeAmongFlexibleParts) {
    struct Case {
        const char* what;
        unsigned mask;
        CGRect expected;  // child (50, 20, 100, 40) in a 200 x 100 parent grown to 300 x 160
    };
    // The parent grows by 100 across and 60 down. With everything flexible, the widths 50, 100 and
    // 50 take 25, 50 and 25 of the 100, so x = 75 and the width is 150. Down, 20, 40 and 40 take
    // 12, 24 and 24, so y = 32 and the height is 64. A part that is alone in being flexible takes
    // the whole change, as the left margin does in the right-pinned case.
    const Case cases[] = {
        {"fixed", UIViewAutoresizingNone, CGRectMake(50, 20, 100, 40)},
        {"flexible width", UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight, CGRectMake(50, 20, 200, 100)},
        {"right-pinned", UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleBottomMargin,
         CGRectMake(150, 20, 100, 40)},
        {"all margins flexible keeps it centred in proportion",
         UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
             UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin,
         CGRectMake(50 + 100 * 50.0 / 100, 20 + 60 * 20.0 / 60, 100, 40)},
        {"everything flexible", 0x3F, CGRectMake(75, 32, 150, 64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 200, 100));
        parent->setBounds(CGRectMake(-10, -10, 200, 100));  // a bounds origin changes nothing here
        auto child = std::make_shared<UIView>(CGRectMake(50, 20, 100, 40));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        // The child is resized by this call, so it must already be in the parent with its mask
        // set.
        parent->setFrame(CGRectMake(0, 0, 300, 160));
        EXPECT_EQ(child->frame(), c.expected);
    }
}

TEST(Geometry, InsertingAtIndexIsClampedAndAboveBelowNeedASibling) {
    auto parent = std::make_shared<UIView>();
    auto a = std::make_shared<UIView>(), b = std::make_shared<UIView>(), c = std::make_shared<UIView>();
    EXPECT_TRUE(parent->insertSubviewAtIndex(a, 1001));  // clamped to the end
    EXPECT_TRUE(parent->insertSubviewAtIndex(b, -5));    // clamped to the start
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UIView>>{b, a}));
    EXPECT_TRUE(parent->insertSubviewBelowSubview(c, a));
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UIView>>{b, c, a}));
    EXPECT_TRUE(parent->insertSubviewAboveSubview(b, a));  // moves within the parent
    // The view is taken out of its old place first, so b, c, a becomes c, a, b with no duplicate.
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UIView>>{c, a, b}));
    auto stranger = std::make_shared<UIView>();
    // The reference view is not a child of this parent, so the insertion is refused.
    EXPECT_FALSE(parent->insertSubviewAboveSubview(std::make_shared<UIView>(), stranger));
    parent->sendSubviewToBack(b);
    // The back is index 0 of the list, so later entries lie in front.
    EXPECT_EQ(parent->subviews().front(), b);
}

}  // namespace
