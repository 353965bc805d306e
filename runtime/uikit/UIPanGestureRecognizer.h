#pragma once

#include "runtime/uikit/UIGestureRecognizer.h"

// A drag: begins once the finger has moved `beginDistance` from where it came down, then changes with
// every move and ends when the finger lifts (a lift before it began fails it; a cancelled touch cancels
// it). The translation counts from where the finger came down.
class UIPanGestureRecognizer : public UIGestureRecognizer {
  public:
    static constexpr double beginDistance = 10;
    const char* className() const override { return "UIPanGestureRecognizer"; }

    // In `view`'s coordinates (the window's for null).
    CGPoint translationInView(const std::shared_ptr<UIView>& view) const;
    // Makes the translation read `translation` from here on.
    void setTranslation(const CGPoint& translation, const std::shared_ptr<UIView>& view);
    // Points a second, from the last move.
    CGPoint velocityInView(const std::shared_ptr<UIView>& view) const;

    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;

  private:
    CGPoint current() const;
    CGPoint start_{};    // window points
    CGPoint origin_{};   // where the translation counts from, window points
    CGPoint velocity_{}; // window points a second
    double lastTime_ = 0;
};
