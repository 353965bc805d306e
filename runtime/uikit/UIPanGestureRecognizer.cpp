/*
 * Turns the moves of the first touch into the states of a drag, with a translation and a velocity.
 * Everything is stored in window points and converted to a view's space only when asked for, so
 * one drag can be read in several views. start_ serves the begin distance and origin_ the
 * translation, so setTranslation does not change when the drag begins.
 */
#include "runtime/uikit/UIPanGestureRecognizer.h"

#include <cmath>

#include "runtime/uikit/UIEvent.h"
#include "runtime/uikit/UITouch.h"
#include "runtime/uikit/UIView.h"
#include "runtime/uikit/UIWindow.h"

namespace {
// A vector in window points, turned into `view`'s space.
CGPoint vectorInView(const CGPoint& v, const std::shared_ptr<UIView>& view) {
    if (!view) return v;
    // Subtracting two converted points cancels the view's position and keeps its scale and turn.
    // In a view at (50, 80), (0, 0) becomes (-50, -80) and (10, 0) becomes (-40, -80), which
    // leaves (10, 0).
    const CGPoint a = view->convertPointFromView(CGPoint{0, 0}, nullptr);
    const CGPoint b = view->convertPointFromView(v, nullptr);
    return CGPoint{b.x - a.x, b.y - a.y};
}
}  // namespace

CGPoint UIPanGestureRecognizer::current() const {
    // Without a touch the translation therefore reads zero.
    return touches().empty() ? origin_ : touches().front()->locationInView(nullptr);
}

CGPoint UIPanGestureRecognizer::translationInView(const std::shared_ptr<UIView>& view) const {
    const CGPoint p = current();
    return vectorInView(CGPoint{p.x - origin_.x, p.y - origin_.y}, view);
}

void UIPanGestureRecognizer::setTranslation(const CGPoint& translation, const std::shared_ptr<UIView>& view) {
    // The window-space vector that reads as `translation` in the view.
    const CGPoint unit = vectorInView(CGPoint{1, 0}, view), unitY = vectorInView(CGPoint{0, 1}, view);
    // The two converted unit vectors are the columns of the window-to-view matrix, inverted here
    // by its determinant. In a view scaled by 2 they are (0.5, 0) and (0, 0.5), det is 0.25, and a
    // translation of (10, 0) becomes (20, 0) in the window.
    const double det = unit.x * unitY.y - unitY.x * unit.y;
    CGPoint w = translation;
    // A view flattened to a line has no inverse; the translation is then taken as window points.
    if (std::fabs(det) > 1e-9) {
        w = CGPoint{(translation.x * unitY.y - unitY.x * translation.y) / det,
                    (unit.x * translation.y - translation.x * unit.y) / det};
    }
    const CGPoint p = current();
    origin_ = CGPoint{p.x - w.x, p.y - w.y};
}

CGPoint UIPanGestureRecognizer::velocityInView(const std::shared_ptr<UIView>& view) const {
    return vectorInView(velocity_, view);
}

void UIPanGestureRecognizer::touchesBegan(const UITouchSet& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesBegan(touches, event);
    if (touches.empty()) return;
    start_ = origin_ = touches.front()->locationInView(nullptr);
    velocity_ = CGPoint{};
    lastTime_ = event.timestamp();
}

void UIPanGestureRecognizer::touchesMoved(const UITouchSet& touches, const UIEvent& event) {
    if (touches.empty()) return;
    const auto& t = touches.front();
    const CGPoint p = t->locationInView(nullptr), q = t->previousLocationInView(nullptr);
    const double dt = event.timestamp() - lastTime_;
    // Two events with the same time keep the last velocity instead of dividing by zero. A move of
    // 8 points in 0.02 seconds gives 400.
    if (dt > 0) velocity_ = CGPoint{(p.x - q.x) / dt, (p.y - q.y) / dt};
    lastTime_ = event.timestamp();
    switch (state()) {
        case UIGestureRecognizerStatePossible:
            // Straight-line distance: 6 across and 8 down is exactly 10 and begins the drag.
            // Changed comes with the next move at the earliest.
            if (std::hypot(p.x - start_.x, p.y - start_.y) >= beginDistance) setState(UIGestureRecognizerStateBegan);
            break;
        case UIGestureRecognizerStateBegan:
        case UIGestureRecognizerStateChanged: setState(UIGestureRecognizerStateChanged); break;
        default: break;
    }
}

void UIPanGestureRecognizer::touchesEnded(const UITouchSet&, const UIEvent&) {
    if (state() == UIGestureRecognizerStateBegan || state() == UIGestureRecognizerStateChanged) {
        setState(UIGestureRecognizerStateEnded);
    } else if (state() == UIGestureRecognizerStatePossible) {
        setState(UIGestureRecognizerStateFailed);
    }
}
