// UIView's gesture recogniser list, apart from the rest of the view.
#include <algorithm>

#include "runtime/uikit/UIGestureRecognizer.h"
#include "runtime/uikit/UIView.h"

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    if (!recognizer) return;
    if (auto old = recognizer->view()) {
        // Adding to the same view again changes nothing, so the list holds no duplicate and the
        // recogniser is not reset.
        if (old.get() == this) return;
        // A recogniser has one view at a time: the old view drops, detaches and resets it before
        // this one takes it over.
        old->removeGestureRecognizer(recognizer);
    }
    gestureRecognizers_.push_back(recognizer);
    recognizer->attachToView(weak_from_this());
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    auto it = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
    if (it == gestureRecognizers_.end()) return;
    gestureRecognizers_.erase(it);
    recognizer->attachToView({});
    recognizer->reset();
}
