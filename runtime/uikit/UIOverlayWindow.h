#pragma once

#include <memory>

#include "runtime/uikit/UIWindow.h"

// A window the system puts over the application's for its own pieces: alerts (which swallow every touch
// below them) and a text field's input views (which let touches beside them through). Its content view is
// the interface upright in the status bar's orientation, filling the screen; the pieces go in there. It
// never becomes key.
class UIOverlayWindow : public UIWindow {
  public:
    UIOverlayWindow(UIWindowLevel level, bool swallowsTouches);
    const char* className() const override { return "UIOverlayWindow"; }

    std::shared_ptr<UIView> content();
    // Shown over the screen as it is now (again after the application was reset); hidden.
    void present();
    void dismiss();

    std::shared_ptr<UIView> hitTest(const CGPoint& point, const UIEvent* event) override;

  private:
    bool swallowsTouches_;
};
