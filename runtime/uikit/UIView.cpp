#include "runtime/uikit/UIView.h"

#include <algorithm>

#include "runtime/uikit/UIWindow.h"

UIView::UIView(const CGRect& frame) : frame_(frame) {}

void UIView::setFrame(const CGRect& frame) {
    frame_ = frame;
}

bool UIView::addSubview(const std::shared_ptr<UIView>& view) {
    if (!view || view.get() == this) return false;
    if (isDescendantOfView(view.get())) return false;
    auto keep = view;  // the old parent may hold the only reference
    keep->removeFromSuperview();
    subviews_.push_back(keep);
    keep->superview_ = weak_from_this();
    didAddSubview(keep);
    return true;
}

void UIView::removeFromSuperview() {
    auto parent = superview_.lock();
    superview_.reset();
    if (!parent) return;
    auto self = shared_from_this();
    parent->willRemoveSubview(self);
    auto& list = parent->subviews_;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
}

bool UIView::isDescendantOfView(const UIView* view) const {
    if (!view) return false;
    if (view == this) return true;
    for (auto parent = superview_.lock(); parent; parent = parent->superview_.lock()) {
        if (parent.get() == view) return true;
    }
    return false;
}

std::shared_ptr<UIWindow> UIView::window() const {
    auto parent = superview_.lock();
    return parent ? parent->window() : nullptr;
}

std::shared_ptr<UIView> UIView::viewWithTag(int tag) {
    if (tag_ == tag) return weak_from_this().lock();
    for (auto& child : subviews_) {
        if (auto found = child->viewWithTag(tag)) return found;
    }
    return nullptr;
}

std::shared_ptr<UIView> UIView::viewWithName(const std::string& name) {
    if (name.empty()) return nullptr;
    if (name_ == name) return weak_from_this().lock();
    for (auto& child : subviews_) {
        if (auto found = child->viewWithName(name)) return found;
    }
    return nullptr;
}

void UIView::layoutSubviews() {
    ++layoutCount_;
}
