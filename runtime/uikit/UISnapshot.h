#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/uikit/CGGeometry.h"
#include "runtime/uikit/UIColor.h"

class UIView;
class UIWindow;

// A picture of the screen, a window or a view at the screen's scale, drawn with cairo and pango: views as
// presented (animations mid-way included) with their colours, alpha, rounded clips, borders, transforms,
// images and texts; the GL view as a dark fill; the status bar and the keyboard on screen pictures. The
// screen and windows are drawn as the player sees them, in the status bar's orientation. Layout runs first.
// Main thread only.
class UISnapshot {
  public:
    // Every shown window by level, then the status bar and the keyboard.
    static UISnapshot ofScreen();
    static UISnapshot ofWindow(const std::shared_ptr<UIWindow>& window);
    // The view upright in its own bounds (a screen laid out turned in a landscape window shows upright).
    static UISnapshot ofView(const std::shared_ptr<UIView>& view);

    bool isValid() const { return surface_ != nullptr; }
    // In pixels.
    int pixelWidth() const;
    int pixelHeight() const;
    double scale() const { return scale_; }
    // The colour at a point given in points; clear outside the picture.
    UIColor colorAt(const CGPoint& point) const;
    // False with a reason when the file cannot be written.
    bool writePNG(const std::string& path, std::string* error = nullptr) const;

  private:
    // A picture of `size` points at the screen's scale, drawn by `paint` on a context in points.
    static UISnapshot drawn(const CGSize& size, const std::function<void(void* cairo)>& paint);

    std::shared_ptr<void> surface_;  // cairo_surface_t
    double scale_ = 1;
};
