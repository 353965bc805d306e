#pragma once

#include <memory>

#include "runtime/uikit/CGGeometry.h"

class UIView;
class UIWindow;

enum UITouchPhase {
    UITouchPhaseBegan = 0,
    UITouchPhaseMoved = 1,
    UITouchPhaseStationary = 2,
    UITouchPhaseEnded = 3,
    UITouchPhaseCancelled = 4,
};

// One finger on the screen, from its first contact to its lift. It keeps the view that the hit test gave at
// the start; its location is kept in the window's coordinates.
class UITouch {
  public:
    UITouch(const std::shared_ptr<UIWindow>& window, const std::shared_ptr<UIView>& view,
            CGPoint locationInWindow, double timestamp, int tapCount = 1);

    std::shared_ptr<UIView> view() const { return view_.lock(); }
    std::shared_ptr<UIWindow> window() const { return window_.lock(); }
    UITouchPhase phase() const { return phase_; }
    double timestamp() const { return timestamp_; }
    int tapCount() const { return tapCount_; }
    // In `view`'s coordinates; in the window's for null.
    CGPoint locationInView(const std::shared_ptr<UIView>& view) const;
    CGPoint previousLocationInView(const std::shared_ptr<UIView>& view) const;

    // The driver moves the finger.
    void update(UITouchPhase phase, CGPoint locationInWindow, double timestamp);

  private:
    CGPoint convert(CGPoint inWindow, const std::shared_ptr<UIView>& view) const;
    std::weak_ptr<UIWindow> window_;
    std::weak_ptr<UIView> view_;
    CGPoint location_;
    CGPoint previous_;
    UITouchPhase phase_ = UITouchPhaseBegan;
    double timestamp_ = 0;
    int tapCount_ = 1;
};
