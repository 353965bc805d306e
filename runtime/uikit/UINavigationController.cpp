/*
 * Keeps a stack of screens in the child controller list, whose last entry is the top, and keeps
 * the views and the bar in step with it. Pushing and popping change the list first and then call
 * show, which takes out the other screens' views, puts the top's view under the bar, refreshes the
 * bar and lays everything out. While the view is not loaded only the list changes, and loadView
 * catches up by showing whatever is on top by then. The bar's back item comes back in through
 * popViewControllerAnimated.
 */
#include "runtime/uikit/UINavigationController.h"

#include <algorithm>

#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIScreen.h"

namespace {
// The controller's own view: it lays out the bar and the top screen whenever its size changes.
class UILayoutContainerView : public UIView {
  public:
    // The controller keeps this view, so the way back to it is weak; a strong pointer would tie
    // the two in a cycle.
    UILayoutContainerView(const CGRect& frame, std::weak_ptr<UINavigationController> owner)
        : UIView(frame), owner_(std::move(owner)) {}
    const char* className() const override { return "UILayoutContainerView"; }
    void layoutSubviews() override {
        UIView::layoutSubviews();
        if (auto nav = owner_.lock()) nav->layoutContent();
    }

  private:
    std::weak_ptr<UINavigationController> owner_;
};
}  // namespace

const std::shared_ptr<UINavigationBar>& UINavigationController::navigationBar() {
    // Made on first request, so a caller can style the bar before the view loads; loadView then
    // adds this same bar.
    if (!bar_) bar_ = std::make_shared<UINavigationBar>();
    return bar_;
}

void UINavigationController::loadView() {
    auto self = std::static_pointer_cast<UINavigationController>(shared_from_this());
    auto container = std::make_shared<UILayoutContainerView>(UIScreen::mainScreen()->bounds(), self);
    // layoutContent sets the frames of the bar and the top view itself, so automatic resizing must
    // not move them as well.
    container->setAutoresizesSubviews(false);
    // Must come before show, which reaches the container through view(), and before layoutContent,
    // which does nothing until a view is loaded.
    setView(container);
    container->addSubview(navigationBar());
    if (auto top = topViewController()) show(top);
}

void UINavigationController::initWithRootViewController(const std::shared_ptr<UIViewController>& root) {
    // A null root, or a call when the stack already holds a screen, changes nothing.
    if (!root || !childViewControllers().empty()) return;
    addChildViewController(root);
    root->didMoveToParentViewController(shared_from_this());
    if (isViewLoaded()) show(root);
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
    const auto& list = childViewControllers();
    return list.empty() ? nullptr : list.back();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const {
    auto top = topViewController();
    // Looks one step up only: a controller presented by the presented one is not followed.
    if (top && top->presentedViewController()) return top->presentedViewController();
    return top;
}

void UINavigationController::show(const std::shared_ptr<UIViewController>& top) {
    auto container = view();
    for (const auto& child : childViewControllers()) {
        // isViewLoaded is asked before view(), so a covered screen without a view is left alone; a
        // view that sits in some other parent stays there.
        if (child != top && child->isViewLoaded() && child->view()->superview() == container)
            child->view()->removeFromSuperview();
    }
    if (top) {
        auto v = top->view();
        // Goes below the bar so that the bar stays in front when the content reaches under it. A
        // view already in the container keeps its place.
        if (v->superview() != container) container->insertSubviewBelowSubview(v, navigationBar());
    }
    updateBar();
    layoutContent();
}

void UINavigationController::updateBar() {
    const auto& list = childViewControllers();
    std::shared_ptr<UINavigationItem> top = list.empty() ? nullptr : list.back()->navigationItem();
    // With A, B, C on the stack, C is the top and B gives the back item. The size check also keeps
    // size() - 2 from wrapping round when there is one screen or none.
    std::shared_ptr<UINavigationItem> back =
        list.size() > 1 ? list[list.size() - 2]->navigationItem() : nullptr;
    // The controller owns the bar and the bar keeps this action, so capturing a strong pointer
    // would keep the controller alive for good.
    std::weak_ptr<UINavigationController> weak =
        std::static_pointer_cast<UINavigationController>(shared_from_this());
    navigationBar()->showItems(top, back, [weak] {
        if (auto nav = weak.lock()) nav->popViewControllerAnimated(true);
    });
}

void UINavigationController::layoutContent() {
    if (!isViewLoaded()) return;
    const CGRect b = view()->bounds();
    auto app = UIApplication::sharedApplication();
    const double top = app->isStatusBarHidden() ? 0 : 20;
    auto bar = navigationBar();
    bar->setHidden(barHidden_);
    bar->setFrame(CGRectMake(0, top, b.size.width, UINavigationBar::height));
    // With the status bar showing, the navigation bar sits at 20 and content starts at 20 + 44 =
    // 64; in a view 480 high that leaves 416. With the navigation bar hidden, content starts at 0,
    // under the status bar too.
    double contentTop = barHidden_ ? 0 : top + UINavigationBar::height;
    auto current = topViewController();
    if (current && current->isViewLoaded()) {
        // Only from version 7 on, and only under a translucent bar, does a view extend under it.
        if ((current->edgesForExtendedLayout() & UIRectEdgeTop) && bar->isTranslucent() &&
            UIDevice::currentDevice()->systemVersionFloat() >= 7.0f)
            contentTop = 0;
        // The height stops at zero when the view is shorter than the space above the content.
        current->view()->setFrame(
            CGRectMake(0, contentTop, b.size.width, std::max(0.0, b.size.height - contentTop)));
    }
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
    // The flag is kept even before the view loads, when layoutContent returns at once; the first
    // show then applies it.
    barHidden_ = hidden;
    layoutContent();
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller, bool) {
    // A controller already on this stack is not pushed twice.
    if (!controller || controller->parentViewController().get() == this) return;
    addChildViewController(controller);
    if (isViewLoaded()) show(controller);
    // Told last, so when the view is loaded the new screen is already in place by the time the
    // controller hears of the move.
    controller->didMoveToParentViewController(shared_from_this());
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool) {
    // The root is never popped.
    if (childViewControllers().size() < 2) return nullptr;
    // Held here because leaving the child list drops the stack's own reference, and the caller
    // gets the controller back.
    auto popped = topViewController();
    popped->willMoveToParentViewController(nullptr);
    if (popped->isViewLoaded()) popped->view()->removeFromSuperview();
    popped->removeFromParentViewController();
    if (isViewLoaded()) show(topViewController());
    return popped;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated) {
    std::vector<std::shared_ptr<UIViewController>> popped;
    const auto& list = childViewControllers();
    // Checked before anything is popped: the loop below would otherwise empty the stack looking
    // for a controller that is not on it.
    if (std::find(list.begin(), list.end(), controller) == list.end()) return popped;
    // The top leaves with its view; those between leave without ever showing.
    while (topViewController() && topViewController() != controller) {
        auto top = topViewController();
        top->willMoveToParentViewController(nullptr);
        if (top->isViewLoaded()) top->view()->removeFromSuperview();
        top->removeFromParentViewController();
        // Inserting at the front returns the controllers in stack order: from A, B, C, D back to
        // B, D goes in first and then C before it, giving C, D.
        popped.insert(popped.begin(), top);
    }
    if (isViewLoaded()) show(topViewController());
    return popped;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewControllerAnimated(
    bool animated) {
    const auto& list = childViewControllers();
    // front() must not be called on an empty list.
    if (list.empty()) return {};
    return popToViewController(list.front(), animated);
}
