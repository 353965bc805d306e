#pragma once

#include <memory>
#include <string>

#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UITextField.h"
#include "runtime/uikit/UIViewController.h"

class UITextFieldDelegate;

// What the sign-in screens share: the button looks and the input box, the move from one screen to the next,
// and the steps after a successful login or registration (prize-pack check, statistics reports, the login
// callback step). Main thread.
class KLoginKit {
  public:
    static constexpr const char* kShowMarkNotification = "KAssistiveTouchViewWillShowMarkNotification";
    static constexpr const char* kHideMarkNotification = "KAssistiveTouchViewWillHideMarkNotification";
    static constexpr double kTitleFontSize = 16;

    // --- looks; every button is a custom-type button with the system font of size 16 ---
    static std::shared_ptr<UIButton> button(const std::string& title);
    // Grey title on "qqq_gray_off" / "qqq_gray_on".
    static void setGrayStyle(UIButton& button);
    // White title on "qqq_orange_off" / "qqq_orange_on".
    static void setOrangeStyle(UIButton& button);
    // Light grey title, #FDAF00 while highlighted, no background.
    static void setLinkStyle(UIButton& button);

    // "qqq_input" stretched, taking touches, with a label and a text field that centres its text, shows the
    // clear button while editing and has the delegate.
    struct InputBox {
        std::shared_ptr<UIImageView> box;
        std::shared_ptr<UILabel> label;
        std::shared_ptr<UITextField> field;
    };
    static InputBox inputBox(const CGRect& frame, const std::string& label, const std::string& placeholder,
                             double fieldWidth, const std::weak_ptr<UITextFieldDelegate>& delegate);

    // --- flow ---
    // The next screen takes the current one's place under the same parent at once; the parent becomes its
    // only owner. False, with nothing changed, when the current screen has no parent or its view is not shown
    // in one.
    static bool move(const std::shared_ptr<UIViewController>& from,
                     const std::shared_ptr<UIViewController>& to);
    // Type 25 for the logged-in user; the floating button's mark follows the answer.
    // `logsFailure`: a failed request also writes "请求礼包数据失败", in every mode (the registration's check).
    static void checkPrizePacks(bool logsFailure = false);
    // The login report (14) and the login-window-closed report (15).
    static void sendLoginReports();
    // After a successful sign-in: the result to the facade's delegate, the floating button, the screen gone.
    static void loginCallBack(const std::shared_ptr<UIViewController>& screen);
    // The prize-pack answer's verdict: true shows the mark, false hides it.
    static bool prizePacksShowMark(const std::string& data);
};
