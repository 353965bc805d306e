#pragma once

#include "runtime/uikit/UIResponder.h"

// One touch event: the touches of this phase change and when it happened (Clock seconds).
class UIEvent {
  public:
    UIEvent() = default;
    UIEvent(UITouchSet touches, double timestamp) : touches_(std::move(touches)), timestamp_(timestamp) {}
    const UITouchSet& allTouches() const { return touches_; }
    double timestamp() const { return timestamp_; }

  private:
    UITouchSet touches_;
    double timestamp_ = 0;
};
