#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/uikit/UIAlertViewDelegate.h"
#include "runtime/uikit/UIView.h"

// A modal alert. Headless: show() records the alert (and logs it) instead of drawing it; tests read the
// records and press a button, which reaches the delegate and the callback as a user's tap would.
class UIAlertView : public UIView {
  public:
    // The cancel button, when given, is button 0; the other buttons follow in order.
    UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    void setMessage(std::string message) { message_ = std::move(message); }
    std::shared_ptr<UIAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIAlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

    int addButtonWithTitle(std::string title);
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    // "" for an index out of range.
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelButtonIndex_; }
    int firstOtherButtonIndex() const;

    // Called after the delegate when a button is pressed; may be empty.
    std::function<void(UIAlertView&, int buttonIndex)> onButtonPressed;

    void show();
    bool isVisible() const { return visible_; }
    // Dismissal by the program: the delegate hears of the dismissal only, not of a press.
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

    // A user's tap on a visible alert's button. False (and nothing happens) when the alert is not visible or
    // has no such button.
    bool pressButtonAtIndex(int buttonIndex);
    bool pressButtonWithTitle(const std::string& title);

    // Records. Every alert shown since the last reset, oldest first, and those still on screen.
    static std::vector<std::shared_ptr<UIAlertView>> shownAlerts();
    static std::vector<std::shared_ptr<UIAlertView>> visibleAlerts();
    static std::shared_ptr<UIAlertView> lastShownAlert();
    static void resetRecords();

  private:
    void dismiss(int buttonIndex);

    std::string title_;
    std::string message_;
    std::weak_ptr<UIAlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    int cancelButtonIndex_ = -1;
    bool visible_ = false;
};
