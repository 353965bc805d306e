#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/uikit/UIView.h"

enum UIBarButtonItemStyle {
    UIBarButtonItemStylePlain = 0,
    UIBarButtonItemStyleBordered = 1,
    UIBarButtonItemStyleDone = 2,  // drawn bold
};

enum UIBarButtonSystemItem {
    UIBarButtonSystemItemDone = 0,
    UIBarButtonSystemItemCancel = 1,
    UIBarButtonSystemItemFlexibleSpace = 5,
    UIBarButtonSystemItemFixedSpace = 6,
};

// An item of a navigation bar or a toolbar: a title with an action, a view of the caller's, or a space
// (flexible: shares out what a toolbar has left; fixed: `width` points). A target is held weakly: its
// action runs only while it lives.
class UIBarButtonItem {
  public:
    UIBarButtonItem(std::string title, std::function<void()> action)
        : title_(std::move(title)), action_(std::move(action)) {}
    explicit UIBarButtonItem(std::shared_ptr<UIView> customView) : customView_(std::move(customView)) {}
    // A title in a style with a member of a target.
    template <class T>
    UIBarButtonItem(std::string title, UIBarButtonItemStyle style, const std::shared_ptr<T>& target,
                    void (T::*action)(UIBarButtonItem&))
        : title_(std::move(title)), style_(style) {
        setTarget(target, action);
    }
    // Spaces, and the system's Done ("Done", done style) and Cancel items.
    explicit UIBarButtonItem(UIBarButtonSystemItem item, std::function<void()> action = {});
    UIBarButtonItem(const UIBarButtonItem&) = delete;
    UIBarButtonItem& operator=(const UIBarButtonItem&) = delete;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::shared_ptr<UIView>& customView() const { return customView_; }
    const std::function<void()>& action() const { return action_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    template <class T>
    void setTarget(const std::shared_ptr<T>& target, void (T::*action)(UIBarButtonItem&)) {
        std::weak_ptr<T> weak = target;
        action_ = [this, weak, action] {
            if (auto t = weak.lock()) ((*t).*action)(*this);
        };
    }
    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle style) { style_ = style; }
    bool isFlexibleSpace() const { return space_ == UIBarButtonSystemItemFlexibleSpace; }
    bool isFixedSpace() const { return space_ == UIBarButtonSystemItemFixedSpace; }
    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // A tap on the item: runs the action when enabled.
    void press() const {
        if (!enabled_ || !action_) return;
        auto run = action_;  // a copy: the action may replace it
        run();
    }

  private:
    std::string title_;
    std::shared_ptr<UIView> customView_;
    std::function<void()> action_;
    UIBarButtonItemStyle style_ = UIBarButtonItemStylePlain;
    int space_ = -1;
    double width_ = 0;
    bool enabled_ = true;
};

inline UIBarButtonItem::UIBarButtonItem(UIBarButtonSystemItem item, std::function<void()> action) : action_(std::move(action)) {
    switch (item) {
        case UIBarButtonSystemItemDone:
            title_ = "Done";
            style_ = UIBarButtonItemStyleDone;
            break;
        case UIBarButtonSystemItemCancel: title_ = "Cancel"; break;
        case UIBarButtonSystemItemFlexibleSpace:
        case UIBarButtonSystemItemFixedSpace: space_ = item; break;
    }
}
