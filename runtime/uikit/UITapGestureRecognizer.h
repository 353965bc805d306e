#pragma once

#include "runtime/uikit/UIGestureRecognizer.h"

// A single tap: recognised when the finger lifts no further than `allowableMovement` from where it came
// down; a longer move makes it fail. Discrete: the targets hear only Ended.
class UITapGestureRecognizer : public UIGestureRecognizer {
  public:
    static constexpr double allowableMovement = 10;
    const char* className() const override { return "UITapGestureRecognizer"; }

    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;

  private:
    CGPoint start_{};
};
