#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/uikit/UIView.h"

// An item of a navigation bar: a title with an action, or a view of the caller's.
class UIBarButtonItem {
  public:
    UIBarButtonItem(std::string title, std::function<void()> action)
        : title_(std::move(title)), action_(std::move(action)) {}
    explicit UIBarButtonItem(std::shared_ptr<UIView> customView) : customView_(std::move(customView)) {}

    const std::string& title() const { return title_; }
    const std::shared_ptr<UIView>& customView() const { return customView_; }
    const std::function<void()>& action() const { return action_; }

  private:
    std::string title_;
    std::shared_ptr<UIView> customView_;
    std::function<void()> action_;
};
