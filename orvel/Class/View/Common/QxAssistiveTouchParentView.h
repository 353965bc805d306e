#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "orvel/Class/Model/KMenuItem.h"
#include "runtime/uikit/UIView.h"

// The floating button's host: a transparent view over the whole screen that lets every touch outside its
// button through. Created hidden by the facade's first initialisation and kept for the process's life.
// Main thread.
class QxAssistiveTouchParentView : public UIView {
  public:
    // The main screen's bounds; resizes with its parent in every direction.
    explicit QxAssistiveTouchParentView(const CGRect& frame);
    const char* className() const override { return "QxAssistiveTouchParentView"; }

    // The start location 1 to 6 of the button.
    void setPosition(std::int32_t position) { position_ = position; }
    std::int32_t position() const { return position_; }
    void showFloatParent() { setHidden(false); }
    void hideFloatParent() { setHidden(true); }
    // The menu records of the initialisation answer.
    void addItemsWithArray(const std::vector<std::shared_ptr<KMenuItem>>& items) { items_ = items; }
    const std::vector<std::shared_ptr<KMenuItem>>& items() const { return items_; }

    // The host itself never takes a touch; only what lies on it does.
    std::shared_ptr<UIView> hitTest(const CGPoint& point, const UIEvent* event) override;

  private:
    std::int32_t position_ = 0;
    std::vector<std::shared_ptr<KMenuItem>> items_;
};
