#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/uikit/UIBarButtonItem.h"
#include "runtime/uikit/UIView.h"

// What a controller shows in the navigation bar while it is on top.
class UINavigationItem {
  public:
    const std::string& title() const { return title_; }
    void setTitle(std::string title) {
        title_ = std::move(title);
        if (titleChanged_) titleChanged_();
    }
    const std::shared_ptr<UIView>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<UIView> view) { titleView_ = std::move(view); }
    const std::shared_ptr<UIBarButtonItem>& leftBarButtonItem() const { return left_; }
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item) { left_ = std::move(item); }
    const std::shared_ptr<UIBarButtonItem>& rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item) { right_ = std::move(item); }
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides) { hidesBackButton_ = hides; }
    // Set by the bar that shows the item, so that a new title shows at once, as on the device.
    void setTitleChangedHandler(std::function<void()> handler) { titleChanged_ = std::move(handler); }

  private:
    std::string title_;
    std::shared_ptr<UIView> titleView_;
    std::shared_ptr<UIBarButtonItem> left_;
    std::shared_ptr<UIBarButtonItem> right_;
    bool hidesBackButton_ = false;
    std::function<void()> titleChanged_;
};
