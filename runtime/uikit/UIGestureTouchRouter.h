#pragma once

#include <memory>
#include <vector>

#include "runtime/uikit/UIResponder.h"

class UIEvent;
class UIGestureRecognizer;
class UIView;

// One finger's touches on their way to the hit view, through the gesture recognisers of that view and its
// ancestors, as the device routes them: the recognisers see each phase first; while one that delays
// touches-began is undecided the view waits; when one recognises and cancels touches in view the view's
// touches are cancelled; the first to recognise makes the others fail unless a delegate lets both run.
// A tap recogniser above an enabled control leaves the control its taps. Made by the UI driver per touch.
class UIGestureTouchRouter {
  public:
    explicit UIGestureTouchRouter(const std::shared_ptr<UIView>& hitView);
    ~UIGestureTouchRouter();

    void began(const UITouchSet& touches, const UIEvent& event);
    void moved(const UITouchSet& touches, const UIEvent& event);
    void ended(const UITouchSet& touches, const UIEvent& event);
    void cancelled(const UITouchSet& touches, const UIEvent& event);

  private:
    void resolve();
    bool holding() const;
    void releaseHeld();
    void finish();

    std::shared_ptr<UIView> view_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
    bool viewBegan_ = false;  // the view got touchesBegan
    bool viewCut_ = false;    // the view's touches were cancelled (or never will come)
    bool held_ = false;       // touchesBegan waits for a delaying recogniser
    UITouchSet heldTouches_;
    std::shared_ptr<UIEvent> heldEvent_;
};
