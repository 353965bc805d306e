#pragma once

#include <json/value.h>

#include <memory>

#include "runtime/uikit/CGGeometry.h"

class UIOverlayWindow;
class UIView;

inline constexpr const char UIKeyboardWillShowNotification[] = "UIKeyboardWillShowNotification";
inline constexpr const char UIKeyboardDidShowNotification[] = "UIKeyboardDidShowNotification";
inline constexpr const char UIKeyboardWillHideNotification[] = "UIKeyboardWillHideNotification";
inline constexpr const char UIKeyboardDidHideNotification[] = "UIKeyboardDidHideNotification";
// User info: frames in screen coordinates ({"x", "y", "width", "height"}; read them with frameFromUserInfo),
// the animation's duration in seconds and its curve.
inline constexpr const char UIKeyboardFrameBeginUserInfoKey[] = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char UIKeyboardFrameEndUserInfoKey[] = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char UIKeyboardAnimationDurationUserInfoKey[] =
    "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char UIKeyboardAnimationCurveUserInfoKey[] = "UIKeyboardAnimationCurveUserInfoKey";

// The on-screen keyboard. It comes up when a text field or text view becomes first responder and goes down
// on the pass after the last one resigned (moving between fields keeps it up and announces it again, as
// the device does). It stands at the bottom of the interface: 216 points high upright and 162 in
// landscape on a phone, 264 and 352 on a tablet. Main thread only.
class UIKeyboard {
  public:
    static UIKeyboard& shared();
    static constexpr double animationDuration = 0.25;

    bool isVisible() const { return visible_; }
    // In screen coordinates; CGRectZero while down.
    CGRect frame() const { return visible_ ? shownFrame() : CGRectZero; }
    // Where it would stand now when up: the keys (or the first responder's input view) with its accessory.
    CGRect shownFrame() const;
    // The part of the frame the keys take; CGRectZero while down or while an input view stands in for them.
    CGRect keysFrame() const;
    // While up: the window that holds the first responder's input view and accessory (null when it has none).
    std::shared_ptr<UIOverlayWindow> inputWindow() const;

    static Json::Value valueWithCGRect(const CGRect& rect);
    static CGRect frameFromUserInfo(const Json::Value& userInfo, const char* key);

    // Used by the text inputs and the application.
    void inputDidBegin();
    void inputDidEnd();
    void interfaceOrientationDidChange(double duration);
    // Tests: down, with nothing announced.
    void reset();

  private:
    CGRect frameWithHeight(double height) const;
    CGRect hiddenFrame() const;
    // Puts the first responder's input views up (or takes them down).
    void placeInputViews();
    void removeInputViews();
    std::shared_ptr<UIView> shownInputView_;
    std::shared_ptr<UIView> shownAccessory_;
    void post(const char* will, const char* did, const CGRect& begin, const CGRect& end, double duration);
    bool visible_ = false;
    unsigned generation_ = 0;
};
