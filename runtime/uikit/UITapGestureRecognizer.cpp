/*
 * Decides between a tap and a failed gesture by the straight-line distance from where the finger
 * came down.
 */
#include "runtime/uikit/UITapGestureRecognizer.h"

#include <cmath>

#include "runtime/uikit/UITouch.h"

void UITapGestureRecognizer::touchesBegan(const UITouchSet& touches, const UIEvent& event) {
    UIGestureRecognizer::touchesBegan(touches, event);
    if (!touches.empty()) start_ = touches.front()->locationInView(nullptr);
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet& touches, const UIEvent&) {
    if (state() != UIGestureRecognizerStatePossible || touches.empty()) return;
    const CGPoint p = touches.front()->locationInView(nullptr);
    // Exactly 10 points still passes: a move of 6 across and 8 down gives 10, and only more fails.
    if (std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement) setState(UIGestureRecognizerStateFailed);
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& touches, const UIEvent& event) {
    // The lifting point takes the same distance test first, so a far lift has already failed
    // before the check below.
    touchesMoved(touches, event);
    if (state() == UIGestureRecognizerStatePossible) setState(UIGestureRecognizerStateRecognized);
}
