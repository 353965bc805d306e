/*
 * Turns the touches delivered to a control into event bits and runs the registered actions whose
 * mask shares a bit with them. touchesBegan opens a tracking session, and the moved, ended and
 * cancelled handlers do nothing unless one is open. Between calls, wasInside_ remembers on which
 * side of the enlarged bounds the finger last was, so a crossing can be told from plain dragging.
 * State is updated before events go out, because actions run synchronously and may read or change
 * the control.
 */
#include "runtime/uikit/UIControl.h"

#include <algorithm>

#include "runtime/uikit/UIEvent.h"
#include "runtime/uikit/UITouch.h"

unsigned UIControl::state() const {
    unsigned s = UIControlStateNormal;
    if (highlighted_) s |= UIControlStateHighlighted;
    if (!enabled_) s |= UIControlStateDisabled;
    if (selected_) s |= UIControlStateSelected;
    return s;
}

void UIControl::addTarget(const std::weak_ptr<void>& owner, const void* ownerAddress, Action action,
                          unsigned events) {
    // Calling an empty std::function throws, and a zero mask could never match an event.
    if (!action || events == 0) return;
    targets_.push_back(Target{true, owner, ownerAddress, std::move(action), events});
}

void UIControl::addAction(Action action, unsigned events) {
    if (!action || events == 0) return;
    targets_.push_back(Target{false, {}, nullptr, std::move(action), events});
}

// Clears bits rather than entries: a mask of TouchDown and TouchUpInside (1 | 64 = 65) loses 64
// and stays registered for 1. A null address matches every entry, ownerless blocks included.
void UIControl::removeTarget(const void* ownerAddress, unsigned events) {
    for (auto& t : targets_) {
        if (ownerAddress == nullptr || t.address == ownerAddress) t.events &= ~events;
    }
    std::erase_if(targets_, [](const Target& t) { return t.events == 0; });
}

std::size_t UIControl::targetCount(unsigned events) const {
    return static_cast<std::size_t>(std::count_if(targets_.begin(), targets_.end(), [&](const Target& t) {
        return (t.events & events) && (!t.owned || !t.owner.expired());
    }));
}

void UIControl::sendActionsForControlEvents(unsigned events) {
    std::erase_if(targets_, [](const Target& t) { return t.owned && t.owner.expired(); });
    auto keep = shared_from_this();  // an action may remove the control from its parent
    auto snapshot = targets_;        // an action may add or remove targets
    for (auto& t : snapshot) {
        // A target runs once per send, even when several of its bits match, as with DragInside and
        // DragEnter together.
        if (!(t.events & events)) continue;
        if (t.owned) {
            // An earlier action in this pass may have released the owner; the lock also keeps it
            // alive during the call.
            auto owner = t.owner.lock();
            if (!owner) continue;
            t.action(*this);
        } else {
            t.action(*this);
        }
    }
}

std::shared_ptr<UIView> UIControl::hitTest(const CGPoint& point, const UIEvent* event) {
    // Returning before the base search leaves out the subviews as well.
    if (!enabled_) return nullptr;
    return UIView::hitTest(point, event);
}

bool UIControl::touchInside(const UITouch& touch) {
    // The device keeps a touch "inside" a little way past the edges while it moves.
    constexpr double kSlop = 70;
    CGPoint p = touch.locationInView(shared_from_this());
    // A negative inset enlarges: bounds of 100 by 40 at the origin accept x from -70 to 170 and y
    // from -70 to 110.
    return CGRectContainsPoint(CGRectInset(bounds(), -kSlop, -kSlop), p);
}

void UIControl::touchesBegan(const UITouchSet& touches, const UIEvent&) {
    if (touches.empty()) return;
    tracking_ = true;
    wasInside_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(touches.front()->tapCount() > 1
                                    ? UIControlEventTouchDown | UIControlEventTouchDownRepeat
                                    : UIControlEventTouchDown);
}

void UIControl::touchesMoved(const UITouchSet& touches, const UIEvent&) {
    if (touches.empty() || !tracking_) return;
    bool inside = touchInside(*touches.front());
    unsigned events = inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
    if (inside != wasInside_) events |= inside ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit;
    wasInside_ = inside;
    setHighlighted(inside);
    sendActionsForControlEvents(events);
}

// A lift in the margin around the bounds counts as inside only if the last move was inside too.
void UIControl::touchesEnded(const UITouchSet& touches, const UIEvent&) {
    if (touches.empty() || !tracking_) return;
    tracking_ = false;
    setHighlighted(false);
    // Lifted inside the view itself (not the slop) counts as a tap.
    bool inside = CGRectContainsPoint(bounds(), touches.front()->locationInView(shared_from_this())) ||
                  (wasInside_ && touchInside(*touches.front()));
    // didTapInside still needs the control after the actions have run, when the send has dropped
    // its own reference.
    auto keep = shared_from_this();
    sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
    if (inside) didTapInside(*touches.front());
}

void UIControl::touchesCancelled(const UITouchSet&, const UIEvent&) {
    if (!tracking_) return;
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(UIControlEventTouchCancel);
}

std::string UIControl::debugState() const {
    std::string s = enabled_ ? "enabled" : "disabled";
    if (selected_) s += " selected";
    if (highlighted_) s += " highlighted";
    return s;
}
