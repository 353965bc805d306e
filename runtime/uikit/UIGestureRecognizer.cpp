/*
 * Holds what gesture recognisers share: the tracked touches, the state and the list of targets.
 * Touch handlers collect touches and settle cancellation, while state changes pass through
 * setState, which consults the delegate and runs the actions. Only reset writes the state
 * directly, returning it to possible for the next gesture.
 */
#include "runtime/uikit/UIGestureRecognizer.h"

#include <algorithm>

#include "runtime/uikit/UIEvent.h"
#include "runtime/uikit/UITouch.h"
#include "runtime/uikit/UIView.h"

void UIGestureRecognizer::addTarget(const std::weak_ptr<void>& owner, const void* ownerAddress, Action action) {
    if (!action) return;
    targets_.push_back(Target{owner, ownerAddress, std::move(action)});
}

// A null address removes every target.
void UIGestureRecognizer::removeTarget(const void* ownerAddress) {
    std::erase_if(targets_, [&](const Target& t) { return ownerAddress == nullptr || t.address == ownerAddress; });
}

// Targets whose owner is gone are not counted, though they stay in the list until setState next
// clears them out.
std::size_t UIGestureRecognizer::targetCount() const {
    return static_cast<std::size_t>(
        std::count_if(targets_.begin(), targets_.end(), [](const Target& t) { return !t.owner.expired(); }));
}

void UIGestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled_) {
        // A gesture under way is cancelled before the reset, so its targets hear that it ended.
        if (state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged) {
            setState(UIGestureRecognizerStateCancelled);
        }
        reset();
    }
}

CGPoint UIGestureRecognizer::locationInView(const std::shared_ptr<UIView>& view) const {
    if (touches_.empty()) return CGPoint{};
    return touches_.front()->locationInView(view);
}

const char* UIGestureRecognizer::stateName(UIGestureRecognizerState state) {
    switch (state) {
        case UIGestureRecognizerStatePossible: return "possible";
        case UIGestureRecognizerStateBegan: return "began";
        case UIGestureRecognizerStateChanged: return "changed";
        case UIGestureRecognizerStateEnded: return "ended";
        case UIGestureRecognizerStateCancelled: return "cancelled";
        case UIGestureRecognizerStateFailed: return "failed";
    }
    return "?";
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
    // Failing and cancelling need no permission. When the delegate refuses, began turns into
    // failed, which is recorded but returns below before an action runs.
    if (state != UIGestureRecognizerStateFailed && state != UIGestureRecognizerStateCancelled &&
        state_ == UIGestureRecognizerStatePossible) {
        // Leaving possible: the delegate may still say no.
        if (auto d = delegate_.lock(); d && !d->gestureRecognizerShouldBegin(*this)) state = UIGestureRecognizerStateFailed;
    }
    state_ = state;
    if (state != UIGestureRecognizerStatePossible) history_.push_back(state);
    if (state == UIGestureRecognizerStateFailed || state == UIGestureRecognizerStatePossible) return;
    std::erase_if(targets_, [](const Target& t) { return t.owner.expired(); });
    auto keep = shared_from_this();  // an action may remove the recogniser from its view
    // Actions may add or remove targets, so the loop walks a copy. A target removed during the
    // round is still called if its owner lives; locking keeps that owner alive through its action.
    auto snapshot = targets_;
    for (auto& t : snapshot) {
        if (auto owner = t.owner.lock()) t.action(*this);
    }
}

// Does nothing once the gesture has left possible.
void UIGestureRecognizer::fail() {
    if (state_ == UIGestureRecognizerStatePossible) setState(UIGestureRecognizerStateFailed);
}

void UIGestureRecognizer::touchesBegan(const UITouchSet& touches, const UIEvent&) {
    // Touches that arrive after the gesture has begun join the earlier ones.
    if (state_ == UIGestureRecognizerStatePossible) touches_.clear();  // a new gesture
    for (const auto& t : touches) {
        if (std::find(touches_.begin(), touches_.end(), t) == touches_.end()) touches_.push_back(t);
    }
}

void UIGestureRecognizer::touchesMoved(const UITouchSet&, const UIEvent&) {}
void UIGestureRecognizer::touchesEnded(const UITouchSet&, const UIEvent&) {}

// A gesture that had begun tells its targets, while one still possible fails silently. Finished
// states are left as they are.
void UIGestureRecognizer::touchesCancelled(const UITouchSet&, const UIEvent&) {
    if (state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged) {
        setState(UIGestureRecognizerStateCancelled);
    } else if (state_ == UIGestureRecognizerStatePossible) {
        setState(UIGestureRecognizerStateFailed);
    }
}

void UIGestureRecognizer::reset() {
    // Set directly because setState would ask the delegate again if the state were already
    // possible.
    state_ = UIGestureRecognizerStatePossible;
    // The last touch stays readable (locationInView in an ended handler and after); the next gesture replaces it.
}
