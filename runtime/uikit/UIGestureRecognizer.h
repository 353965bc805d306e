#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/uikit/CGGeometry.h"
#include "runtime/uikit/UIGestureRecognizerDelegate.h"
#include "runtime/uikit/UIResponder.h"

class UIEvent;
class UITouch;
class UIView;

enum UIGestureRecognizerState {
    UIGestureRecognizerStatePossible = 0,
    UIGestureRecognizerStateBegan = 1,
    UIGestureRecognizerStateChanged = 2,
    UIGestureRecognizerStateEnded = 3,
    UIGestureRecognizerStateCancelled = 4,
    UIGestureRecognizerStateFailed = 5,
    UIGestureRecognizerStateRecognized = UIGestureRecognizerStateEnded,
};

// Turns the touches of a view (and of its subviews) into a gesture, told to its targets. A view owns its
// recognisers; a recogniser knows its view weakly. Targets and the delegate are held weakly: nothing that
// has died is called. Touches reach the recognisers of the hit view and of its ancestors before the view
// itself; see UIGestureTouchRouter for how the view's own touches are held back or cancelled.
class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
  public:
    UIGestureRecognizer() = default;
    virtual ~UIGestureRecognizer() = default;
    UIGestureRecognizer(const UIGestureRecognizer&) = delete;
    UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

    virtual const char* className() const { return "UIGestureRecognizer"; }

    using Action = std::function<void(UIGestureRecognizer& recognizer)>;
    // A member of a target, held weakly.
    template <class T, class Sender>
    void addTarget(const std::shared_ptr<T>& target, void (T::*action)(Sender&)) {
        std::weak_ptr<T> weak = target;
        addTarget(std::weak_ptr<void>(target), target.get(), [weak, action](UIGestureRecognizer& r) {
            if (auto t = weak.lock()) ((*t).*action)(static_cast<Sender&>(r));
        });
    }
    // A block run while `owner` lives; its address removes it again.
    void addTarget(const std::weak_ptr<void>& owner, const void* ownerAddress, Action action);
    // Removes the owner's actions (all of them for null).
    void removeTarget(const void* ownerAddress);
    // Live targets.
    std::size_t targetCount() const;

    UIGestureRecognizerState state() const { return state_; }
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    bool isEnabled() const { return enabled_; }
    // Turning it off mid-gesture cancels the gesture.
    void setEnabled(bool enabled);
    // Recognised: the view's touches are cancelled (default on).
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    // The view gets no touchesBegan until this recogniser has failed (default off).
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool delays) { delaysTouchesBegan_ = delays; }
    // The view's touchesEnded waits for this recogniser to decide (default on).
    bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
    void setDelaysTouchesEnded(bool delays) { delaysTouchesEnded_ = delays; }
    std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIGestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Of the current (or last) touch; in the window's coordinates for null.
    virtual CGPoint locationInView(const std::shared_ptr<UIView>& view) const;
    std::size_t numberOfTouches() const { return touches_.size(); }

    // Every state the recogniser went through since it was made (Possible not included); what tests read.
    const std::vector<UIGestureRecognizerState>& stateHistory() const { return history_; }
    static const char* stateName(UIGestureRecognizerState state);

    // --- fed by the touch router ---
    virtual void touchesBegan(const UITouchSet& touches, const UIEvent& event);
    virtual void touchesMoved(const UITouchSet& touches, const UIEvent& event);
    virtual void touchesEnded(const UITouchSet& touches, const UIEvent& event);
    virtual void touchesCancelled(const UITouchSet& touches, const UIEvent& event);
    // Back to possible after a gesture (or a failure), ready for the next touch.
    virtual void reset();
    // Made to fail by the router (another recogniser won, or a control keeps its tap).
    void fail();

    // Used by UIView's add/remove.
    void attachToView(const std::weak_ptr<UIView>& view) { view_ = view; }

  protected:
    // Subclasses move the state; each change past Possible tells the targets (Failed does not).
    void setState(UIGestureRecognizerState state);
    const UITouchSet& touches() const { return touches_; }

  private:
    struct Target {
        std::weak_ptr<void> owner;
        const void* address = nullptr;
        Action action;
    };
    std::vector<Target> targets_;
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UIGestureRecognizerDelegate> delegate_;
    UIGestureRecognizerState state_ = UIGestureRecognizerStatePossible;
    std::vector<UIGestureRecognizerState> history_;
    UITouchSet touches_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesBegan_ = false;
    bool delaysTouchesEnded_ = true;
};
