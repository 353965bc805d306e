#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/uikit/UIAlertViewDelegate.h"
#include "runtime/uikit/UIView.h"

class UIButton;
class UILabel;
class UIOverlayWindow;

// A modal alert. Shown, it stands in the middle of an alert window over the application's windows, drawn
// in snapshots and listed in dumps; the window swallows every touch beside it, so nothing below can be
// touched while an alert is up. Several may be up at once, the newest on top. A tap on one of its buttons
// (or the driver's press) reaches the delegate, the button's own action and the callback, once; then the
// alert goes. A title or message may be empty (that label is left out). Tests also read the records.
class UIAlertView : public UIView {
  public:
    // The cancel button, when given, is button 0; the other buttons follow in order.
    UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});
    const char* className() const override { return "UIAlertView"; }

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    void setTitle(std::string title);
    void setMessage(std::string message);
    std::shared_ptr<UIAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIAlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

    int addButtonWithTitle(std::string title);
    // A button with its own action (the block form of a confirmation).
    int addButtonWithTitle(std::string title, std::function<void()> action);
    // An action for a button; with an owner it runs only while the owner lives.
    void setButtonAction(int buttonIndex, std::function<void()> action);
    void setButtonAction(int buttonIndex, const std::weak_ptr<void>& owner, std::function<void()> action);
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    // "" for an index out of range.
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelButtonIndex_; }
    int firstOtherButtonIndex() const;

    // Called after the delegate and the button's action when a button is pressed; may be empty.
    std::function<void(UIAlertView&, int buttonIndex)> onButtonPressed;

    void show();
    bool isVisible() const { return visible_; }
    // Dismissal by the program: the delegate hears of the dismissal only, not of a press.
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

    // A user's tap on a visible alert's button. False (and nothing happens) when the alert is not visible,
    // has no such button or is already handling a press.
    bool pressButtonAtIndex(int buttonIndex);
    bool pressButtonWithTitle(const std::string& title);

    // Records. Every alert shown since the last reset, oldest first, and those still on screen.
    static std::vector<std::shared_ptr<UIAlertView>> shownAlerts();
    static std::vector<std::shared_ptr<UIAlertView>> visibleAlerts();
    static std::shared_ptr<UIAlertView> lastShownAlert();
    // Takes every alert down (no delegate hears of it) and forgets them.
    static void resetRecords();
    // The window alerts stand in while any is up (null before the first).
    static std::shared_ptr<UIOverlayWindow> alertWindow();

    void layoutSubviews() override;
    std::string debugState() const override;

  private:
    struct ButtonAction {
        std::function<void()> run;
        std::weak_ptr<void> owner;
        bool owned = false;
    };
    void dismiss(int buttonIndex);
    void rebuild();

    std::string title_;
    std::string message_;
    std::weak_ptr<UIAlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    std::vector<ButtonAction> actions_;
    int cancelButtonIndex_ = -1;
    bool visible_ = false;
    bool pressing_ = false;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> messageLabel_;
    std::vector<std::shared_ptr<UIButton>> buttonViews_;
    std::vector<std::shared_ptr<UIView>> separators_;
};
