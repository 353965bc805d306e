#pragma once

#include <memory>

#include "runtime/uikit/UIView.h"

class UIViewController;

// A window. Hidden until made visible; the root view controller's view fills it and appears with it.
class UIWindow : public UIView {
  public:
    explicit UIWindow(const CGRect& frame);

    std::shared_ptr<UIViewController> rootViewController() const { return root_; }
    // Replaces the root: the old root's view leaves the window (and disappears when the window is visible),
    // the new one's view is sized to the window and added.
    void setRootViewController(const std::shared_ptr<UIViewController>& controller);

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    void setHidden(bool hidden) override;

    std::shared_ptr<UIWindow> window() const override;

  private:
    std::shared_ptr<UIWindow> self() const;
    std::shared_ptr<UIViewController> root_;
};
