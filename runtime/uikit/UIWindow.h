#pragma once

#include <memory>

#include "runtime/uikit/UIView.h"

class UIViewController;

using UIWindowLevel = double;
inline constexpr UIWindowLevel UIWindowLevelNormal = 0;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000;

// A window. Hidden until made visible; the root view controller's view fills it and appears with it. Shown
// windows lie over one another by level (later shown ones above at the same level); a touch that no view of
// a window takes goes to the windows below.
class UIWindow : public UIView {
  public:
    explicit UIWindow(const CGRect& frame);
    const char* className() const override { return "UIWindow"; }

    std::shared_ptr<UIViewController> rootViewController() const { return root_; }
    // Replaces the root: the old root's view leaves the window (and disappears when the window is visible),
    // the new one's view is laid out to fill the window and added.
    void setRootViewController(const std::shared_ptr<UIViewController>& controller);

    UIWindowLevel windowLevel() const { return level_; }
    void setWindowLevel(UIWindowLevel level) { level_ = level; }

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    void setHidden(bool hidden) override;

    std::shared_ptr<UIWindow> window() const override;

    // Between the screen's coordinates and the window's.
    CGPoint convertPointFromScreen(const CGPoint& point) const;
    CGPoint convertPointToScreen(const CGPoint& point) const;

    // Shown windows, front first (what hit-testing and screen snapshots go through).
    static std::vector<std::shared_ptr<UIWindow>> visibleWindowsFrontToBack();

  private:
    std::shared_ptr<UIWindow> self() const;
    std::shared_ptr<UIViewController> root_;
    UIWindowLevel level_ = UIWindowLevelNormal;
};
