#pragma once

class UIAlertView;

// Receives the button the user pressed. Both operations are optional.
class UIAlertViewDelegate {
  public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(UIAlertView& alertView, int buttonIndex) {}
    virtual void didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) {}
};
