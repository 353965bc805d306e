#pragma once

#include <memory>
#include <vector>

#include "runtime/uikit/UIBarButtonItem.h"
#include "runtime/uikit/UIView.h"

class UIButton;

// A bar of items, left to right: a title item shows as a button (bold in the done style) that presses the
// item, a custom view stands as it is, a fixed space takes its width and the flexible spaces share what is
// left. Items sit 12 points from the ends with 10 between.
class UIToolbar : public UIView {
  public:
    UIToolbar();
    explicit UIToolbar(const CGRect& frame);
    const char* className() const override { return "UIToolbar"; }

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
    UIColor tintColor() const { return tint_; }
    void setTintColor(const UIColor& color);
    // The view an item shows as (null for spaces and unknown items).
    std::shared_ptr<UIView> viewForItem(const std::shared_ptr<UIBarButtonItem>& item) const;

    void layoutSubviews() override;
    void drawRect(CGContext& context, const CGRect& rect) override;
    std::string debugState() const override;

  private:
    void setUp();
    std::vector<std::shared_ptr<UIBarButtonItem>> items_;
    std::vector<std::shared_ptr<UIView>> itemViews_;  // one per item; null for spaces
    UIColor tint_{0, 0.478, 1, 1};
};
