/*
 * Stores a finger's present and previous points in window coordinates and converts either one only
 * when asked, so the answer follows the view's geometry at that moment.
 */
#include "runtime/uikit/UITouch.h"

#include "runtime/uikit/UIView.h"
#include "runtime/uikit/UIWindow.h"

UITouch::UITouch(const std::shared_ptr<UIWindow>& window, const std::shared_ptr<UIView>& view,
                 CGPoint locationInWindow, double timestamp, int tapCount)
    : window_(window),
      view_(view),
      location_(locationInWindow),
      previous_(locationInWindow),
      timestamp_(timestamp),
      tapCount_(tapCount) {}

CGPoint UITouch::convert(CGPoint inWindow, const std::shared_ptr<UIView>& view) const {
    auto window = window_.lock();
    // The window is held weakly; once it is gone the window point comes back unconverted.
    if (!view || !window) return inWindow;
    return view->convertPointFromView(inWindow, window);
}

CGPoint UITouch::locationInView(const std::shared_ptr<UIView>& view) const {
    return convert(location_, view);
}

CGPoint UITouch::previousLocationInView(const std::shared_ptr<UIView>& view) const {
    return convert(previous_, view);
}

void UITouch::update(UITouchPhase phase, CGPoint locationInWindow, double timestamp) {
    // Must come before location_ is overwritten, or both would hold the new point.
    previous_ = location_;
    location_ = locationInWindow;
    phase_ = phase;
    timestamp_ = timestamp;
}
