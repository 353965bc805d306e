/*
 * Carries one touch sequence to the gesture recognisers and then, if they allow it, to the hit
 * view. The constructor gathers the candidates, began narrows them by delegate, and began, moved
 * and ended feed the recognisers before resolve settles who wins. Three flags record what the view
 * has seen, so it gets either a matched sequence or nothing. began has to come first, because it
 * stores the touches and event that resolve may hand to the view.
 */
#include "runtime/uikit/UIGestureTouchRouter.h"

#include <algorithm>

#include "runtime/uikit/UIControl.h"
#include "runtime/uikit/UIEvent.h"
#include "runtime/uikit/UIGestureRecognizer.h"
#include "runtime/uikit/UITapGestureRecognizer.h"
#include "runtime/uikit/UITouch.h"
#include "runtime/uikit/UIView.h"

namespace {
bool finished(UIGestureRecognizerState s) {
    return s == UIGestureRecognizerStateEnded || s == UIGestureRecognizerStateCancelled ||
           s == UIGestureRecognizerStateFailed;
}
// Ended is both finished and active: a recogniser that goes straight from Possible to Ended still
// wins in resolve.
bool active(UIGestureRecognizerState s) {
    return s == UIGestureRecognizerStateBegan || s == UIGestureRecognizerStateChanged ||
           s == UIGestureRecognizerStateEnded;
}
}  // namespace

// Walks from the hit view up, so recognizers_ is ordered deepest first, the order resolve relies
// on.
UIGestureTouchRouter::UIGestureTouchRouter(const std::shared_ptr<UIView>& hitView) : view_(hitView) {
    bool underControl = false;
    for (auto v = hitView; v; v = v->superview()) {
        for (const auto& r : v->gestureRecognizers()) {
            if (!r->isEnabled()) continue;
            // One left in a finished state would be skipped by moved and ended.
            if (finished(r->state())) r->reset();
            // The device leaves a control's own tap to the control.
            if (underControl && dynamic_cast<UITapGestureRecognizer*>(r.get())) continue;
            recognizers_.push_back(r);
        }
        // Set after this view's own recognisers were gathered, so a tap recogniser on the control
        // itself stays and only those on its ancestors are dropped.
        if (auto c = std::dynamic_pointer_cast<UIControl>(v); c && c->isEnabled()) underControl = true;
    }
}

UIGestureTouchRouter::~UIGestureTouchRouter() = default;

bool UIGestureTouchRouter::holding() const {
    if (!held_) return false;
    return std::any_of(recognizers_.begin(), recognizers_.end(), [](const auto& r) {
        return r->delaysTouchesBegan() && r->state() == UIGestureRecognizerStatePossible;
    });
}

// May run from a later moved or ended; the view still gets the touches and event that began
// stored.
void UIGestureTouchRouter::releaseHeld() {
    if (!held_ || holding()) return;
    held_ = false;
    if (viewCut_) return;
    viewBegan_ = true;
    view_->touchesBegan(heldTouches_, *heldEvent_);
}

void UIGestureTouchRouter::resolve() {
    // The first recogniser (deepest first) that has recognised wins over the undecided ones.
    for (const auto& winner : recognizers_) {
        if (!active(winner->state())) continue;
        for (const auto& other : recognizers_) {
            if (other == winner || other->state() != UIGestureRecognizerStatePossible) continue;
            auto d1 = winner->delegate();
            auto d2 = other->delegate();
            // A yes from either delegate is enough.
            const bool together = (d1 && d1->gestureRecognizerShouldRecognizeSimultaneously(*winner, *other)) ||
                                  (d2 && d2->gestureRecognizerShouldRecognizeSimultaneously(*other, *winner));
            if (!together) other->fail();
        }
        // Clearing held_ means a view that was still waiting hears nothing at all, neither began
        // nor cancelled.
        if (winner->cancelsTouchesInView() && !viewCut_) {
            viewCut_ = true;
            held_ = false;
            if (viewBegan_) view_->touchesCancelled(heldTouches_, UIEvent(heldTouches_, heldEvent_->timestamp()));
        }
    }
    releaseHeld();
}

void UIGestureTouchRouter::began(const UITouchSet& touches, const UIEvent& event) {
    heldTouches_ = touches;
    // Copied because a held event may be delivered after the caller's own is gone.
    heldEvent_ = std::make_shared<UIEvent>(event);
    std::vector<std::shared_ptr<UIGestureRecognizer>> taking;
    for (const auto& r : recognizers_) {
        auto d = r->delegate();
        // Only the first touch is asked about; a refusal drops the recogniser for the whole
        // sequence.
        if (d && !touches.empty() && !d->gestureRecognizerShouldReceiveTouch(*r, *touches.front())) continue;
        taking.push_back(r);
    }
    recognizers_ = std::move(taking);
    for (const auto& r : recognizers_) r->touchesBegan(touches, event);
    // Set even when nothing delays; resolve then releases it within this call.
    held_ = true;
    resolve();
}

void UIGestureTouchRouter::moved(const UITouchSet& touches, const UIEvent& event) {
    for (const auto& r : recognizers_) {
        if (!finished(r->state())) r->touchesMoved(touches, event);
    }
    resolve();
    if (viewBegan_ && !viewCut_) view_->touchesMoved(touches, event);
}

void UIGestureTouchRouter::ended(const UITouchSet& touches, const UIEvent& event) {
    for (const auto& r : recognizers_) {
        if (!finished(r->state())) r->touchesEnded(touches, event);
    }
    // The touch is over: whoever is still undecided has not recognised it.
    for (const auto& r : recognizers_) r->fail();
    // With the undecided ones failed nothing holds any more, so a quick touch can give the view
    // its began here and its ended just below.
    resolve();
    if (viewBegan_ && !viewCut_) view_->touchesEnded(touches, event);
    finish();
}

void UIGestureTouchRouter::cancelled(const UITouchSet& touches, const UIEvent& event) {
    for (const auto& r : recognizers_) {
        if (!finished(r->state())) r->touchesCancelled(touches, event);
    }
    held_ = false;
    if (viewBegan_ && !viewCut_) view_->touchesCancelled(touches, event);
    viewCut_ = true;
    finish();
}

// Runs last, since the routing above reads the recognisers' states.
void UIGestureTouchRouter::finish() {
    for (const auto& r : recognizers_) r->reset();
}
