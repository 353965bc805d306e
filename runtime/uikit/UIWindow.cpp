#include "runtime/uikit/UIWindow.h"

#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIViewController.h"

UIWindow::UIWindow(const CGRect& frame) : UIView(frame) {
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
    if (root_) {
        if (!isHidden()) root_->beginAppearanceTransition(false, false);
        if (root_->isViewLoaded() && root_->view()->superview().get() == this)
            root_->view()->removeFromSuperview();
    }
    root_ = controller;
    if (!root_) return;
    auto view = root_->view();
    view->setFrame(bounds());
    addSubview(view);
    if (!isHidden()) root_->beginAppearanceTransition(true, false);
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
        if (root_) root_->beginAppearanceTransition(false, false);
        return;
    }
    app->windowDidShow(self());
    if (root_) root_->beginAppearanceTransition(true, false);
}
