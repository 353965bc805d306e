#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "orvel/Class/Model/KMenuItem.h"
#include "orvel/Class/View/Common/QxAssistiveTouch.h"
#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/uikit/UIView.h"

// The floating button's host: a transparent view over the whole screen, above the game, that lets every touch
// outside its button through to the views behind it. Created hidden by the facade's first initialisation and
// kept for the process's life. Main thread.
class QxAssistiveTouchParentView : public UIView {
  public:
    // The main screen's bounds; resizes with its parent in every direction. Makes the button at
    // (0.1, 100, 40, 40), lays itself out for the status bar's orientation and follows its changes.
    explicit QxAssistiveTouchParentView(const CGRect& frame);
    ~QxAssistiveTouchParentView() override;
    const char* className() const override { return "QxAssistiveTouchParentView"; }

    const std::shared_ptr<QxAssistiveTouch>& touch() const { return touch_; }
    // Whether the last hit test fell on the button's frame.
    bool isHit() const { return isHit_; }
    // The location code last given (1 to 6; the button places any other as 3).
    std::int32_t position() const { return position_; }
    void setPosition(std::int32_t position);
    // The menu records of the initialisation answer.
    void addItemsWithArray(const std::vector<std::shared_ptr<KMenuItem>>& items);
    // Unhides the host; the button comes to rest (its idle countdown starts over).
    void showFloatParent();
    void hideFloatParent() { setHidden(true); }
    void setShowsMark(bool show) { touch_->setShowMarkView(show); }

    // Inside the button's frame, edges included, the button and its menu get the touch; elsewhere no view
    // of the host does, so it reaches the game behind.
    std::shared_ptr<UIView> hitTest(const CGPoint& point, const UIEvent* event) override;

    // Before system 8 the host turns its own frame to the status bar's orientation (landscape swaps the
    // screen's sides); from 8 on the screen's bounds already follow it.
    void applyOrientationFrame(double duration);

  private:
    std::shared_ptr<QxAssistiveTouch> touch_;
    bool isHit_ = false;
    std::int32_t position_ = 0;
    NSNotificationCenter::Token orientationObserver_ = 0;
};
