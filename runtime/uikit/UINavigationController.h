#pragma once

#include <memory>
#include <vector>

#include "runtime/uikit/UINavigationBar.h"
#include "runtime/uikit/UIViewController.h"

// A stack of child controllers with a bar on top; the top controller's view fills the rest (or the whole
// view, under a translucent bar from system version 7 on, when it extends its layout under the top edge).
// Pushing and popping swap the views at once, so appearance follows the views; the bar shows the system back
// item below the root.
class UINavigationController : public UIViewController {
  public:
    UINavigationController() = default;
    const char* className() const override { return "UINavigationController"; }

    // The first screen; call once after making the controller.
    void initWithRootViewController(const std::shared_ptr<UIViewController>& root);

    void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
    // Null at the root.
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<UIViewController>> popToViewController(
        const std::shared_ptr<UIViewController>& controller, bool animated);
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const {
        return childViewControllers();
    }
    std::shared_ptr<UIViewController> topViewController() const;
    // The top controller, or what it presents.
    std::shared_ptr<UIViewController> visibleViewController() const;

    const std::shared_ptr<UINavigationBar>& navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    void loadView() override;
    // Places the bar and the top view in the view's bounds (every layout pass of the view).
    void layoutContent();

  private:
    void show(const std::shared_ptr<UIViewController>& top);
    void updateBar();
    std::shared_ptr<UINavigationBar> bar_;
    bool barHidden_ = false;
};
