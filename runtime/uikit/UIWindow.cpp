/*
 * Shows, hides and stacks windows, and maps points between them and the screen. The shared
 * application keeps the window list and the key window; setHidden reports each change to it, and
 * visibleWindowsFrontToBack reads the list back. The root controller's view is an ordinary
 * subview, so its appearance follows from being added, removed or shown with the window.
 */
#include "runtime/uikit/UIWindow.h"

#include <algorithm>

#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIViewController.h"

UIWindow::UIWindow(const CGRect& frame) : UIView(frame) {
    // Calls the base version because this class's override would report to the application, and no
    // shared_ptr owns the window yet.
    UIView::setHidden(true);
}

// Empty for a window that no shared_ptr owns; the application then does not track it.
std::shared_ptr<UIWindow> UIWindow::self() const {
    return std::static_pointer_cast<UIWindow>(std::const_pointer_cast<UIView>(weak_from_this().lock()));
}

std::shared_ptr<UIWindow> UIWindow::window() const {
    return self();
}

void UIWindow::setRootViewController(const std::shared_ptr<UIViewController>& controller) {
    if (controller == root_) return;
    // The loaded check keeps view() from making a view only to remove it; a view that has since
    // moved elsewhere is left there.
    if (root_ && root_->isViewLoaded() && root_->view()->superview().get() == this)
        root_->view()->removeFromSuperview();
    root_ = controller;
    if (!root_) return;
    root_->layoutViewInWindow(self());
    addSubview(root_->view());
}

void UIWindow::makeKeyAndVisible() {
    setHidden(false);
    makeKeyWindow();
}

void UIWindow::makeKeyWindow() {
    UIApplication::sharedApplication()->windowDidBecomeKey(self());
}

bool UIWindow::isKeyWindow() const {
    return UIApplication::sharedApplication()->keyWindow().get() == this;
}

void UIWindow::setHidden(bool hidden) {
    if (hidden == isHidden()) return;
    UIView::setHidden(hidden);
    auto app = UIApplication::sharedApplication();
    if (hidden) {
        app->windowDidHide(self());
    } else {
        app->windowDidShow(self());
    }
    // Comes last, so callbacks in the subtree find the application already told of the change.
    subtreeVisibilityChanged(!hidden);
}

std::vector<std::shared_ptr<UIWindow>> UIWindow::visibleWindowsFrontToBack() {
    std::vector<std::shared_ptr<UIWindow>> shown;
    for (const auto& w : UIApplication::sharedApplication()->windows()) {
        if (!w->isHidden()) shown.push_back(w);
    }
    // The application lists them in showing order; a stable sort by level keeps that order within a level.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
    std::reverse(shown.begin(), shown.end());
    return shown;
}

CGPoint UIWindow::convertPointFromScreen(const CGPoint& p) const {
    const CGRect b = bounds();
    CGPoint d{p.x - center().x, p.y - center().y};
    CGPoint q = CGPointApplyAffineTransform(d, CGAffineTransformInvert(transform()));
    return CGPoint{b.origin.x + b.size.width / 2 + q.x, b.origin.y + b.size.height / 2 + q.y};
}

CGPoint UIWindow::convertPointToScreen(const CGPoint& p) const {
    const CGRect b = bounds();
    // The transform works about the centre. With bounds 480 by 320, centre (160, 240) and a
    // quarter turn, window point (0, 0) is offset (-240, -160), turns to (160, -240) and lands at
    // screen (320, 0).
    CGPoint d{p.x - (b.origin.x + b.size.width / 2), p.y - (b.origin.y + b.size.height / 2)};
    CGPoint q = CGPointApplyAffineTransform(d, transform());
    return CGPoint{center().x + q.x, center().y + q.y};
}
