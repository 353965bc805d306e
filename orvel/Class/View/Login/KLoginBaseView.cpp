/*
 * Gives the sign-in screens a common frame: a view sized to the screen, a centred panel with a
 * logo, and a response to rotation and keyboard. Notifications set the view's frame, and
 * layoutSubviews then centres the panel in the new bounds. The text field callbacks record which
 * field is being edited, and the keyboard handler uses that record to decide how far to roll the
 * view up. The view must be owned by a shared pointer before it presents itself, rolls or hands
 * itself out as a delegate.
 */
#include "orvel/Class/View/Login/KLoginBaseView.h"

#include <cmath>
#include <string>

#include "orvel/Class/Public/KLog.h"
#include "orvel/Class/Public/PublicKit.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIKeyboard.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIViewController.h"
#include "runtime/uikit/UIWindow.h"

namespace {

// The platform's description of a rectangle, "{{x, y}, {w, h}}".
std::string describe(const CGRect& r) {
    // %g drops trailing zeros and the decimal point of whole values: 18.0 prints as 18, 102.5 as
    // 102.5.
    auto n = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return std::string(buf);
    };
    return "{{" + n(r.origin.x) + ", " + n(r.origin.y) + "}, {" + n(r.size.width) + ", " + n(r.size.height) +
           "}}";
}

}  // namespace

KLoginBaseView::KLoginBaseView(const CGRect& frame) : UIView(frame) {
    mainView_ = std::make_shared<UIImageView>(PublicKit::setLocaImage("qqq_bg"));
    mainView_->setName("mainView");
    mainView_->setFrame(CGRectMake(0, 0, kPanelWidth, kPanelHeight));
    // Image views ignore touches by default, and that would also cut off the buttons and fields
    // placed inside the panel.
    mainView_->setUserInteractionEnabled(true);
    addSubview(mainView_);

    logoView_ = std::make_shared<UIImageView>(PublicKit::setLocaImage("qqq_orvel_logo"));
    logoView_->setName("logoView");
    logoView_->setFrame(CGRectMake(101, 15, 82, 34));
    mainView_->addSubview(logoView_);

    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                        UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    // Sizes the view to the screen right away, without waiting for a rotation; the handler does
    // not read its argument, so null is fine.
    onDeviceOrientationChange(nullptr);

    // The observations end with the view, so the blocks never outlive it.
    auto& center = NSNotificationCenter::defaultCenter();
    orientationObservation_ =
        center.observe(UIApplicationDidChangeStatusBarOrientationNotification, {},
                       [this](const NSNotification& n) { onDeviceOrientationChange(&n); });
    keyboardShowObservation_ = center.observe(UIKeyboardWillShowNotification, {},
                                              [this](const NSNotification& n) { onKeyBoardWillShow(n); });
    keyboardHideObservation_ = center.observe(UIKeyboardWillHideNotification, {},
                                              [this](const NSNotification& n) { onKeyBoardWillHidden(n); });
}

std::weak_ptr<UITextFieldDelegate> KLoginBaseView::textFieldDelegate() {
    // Shares ownership with the whole view but points at its delegate base. The temporary shared
    // pointer ends here, yet the weak one stays valid as long as the view has an owner. Called
    // from a constructor, shared_from_this would throw.
    return std::shared_ptr<UITextFieldDelegate>(shared_from_this(), this);
}

void KLoginBaseView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    // For a 320 x 480 view the panel's origin is (18, 102.5).
    mainView_->setFrame(CGRectMake((b.size.width - kPanelWidth) / 2, (b.size.height - kPanelHeight) / 2,
                                   kPanelWidth, kPanelHeight));
    logoView_->setFrame(CGRectMake(101, 15, 82, 34));
}

void KLoginBaseView::onDeviceOrientationChange(const NSNotification*) {
    const UIInterfaceOrientation orientation = UIApplication::sharedApplication()->statusBarOrientation();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const double w = screen.size.width, h = screen.size.height;
    switch (orientation) {
        case UIInterfaceOrientationPortrait:
        case UIInterfaceOrientationPortraitUpsideDown:
            setFrame(CGRectMake(0, 0, w, h));
            break;
        case UIInterfaceOrientationLandscapeRight:
        case UIInterfaceOrientationLandscapeLeft:
            if (UIDevice::currentDevice()->systemVersionFloat() >= 8.0f)
                setFrame(CGRectMake(0, 0, w, h));
            else
                setFrame(CGRectMake(0, 0, h, w));
            break;
        default:
            break;
    }
}

void KLoginBaseView::onKeyBoardWillShow(const NSNotification& notification) {
    CGRect keyboard = UIKeyboard::frameFromUserInfo(notification.userInfo, UIKeyboardFrameBeginUserInfoKey);
    auto keyWindow = UIApplication::sharedApplication()->keyWindow();
    // The height is subtracted from this view's own bounds below, so the rectangle must first be
    // in this view's coordinates.
    keyboard = convertRectFromView(keyboard, keyWindow);
    CGRect visible = bounds();
    visible.size.height -= keyboard.size.height;

    // The active field's lower left corner; a field's height above the keyboard is left free.
    CGPoint point{0, 0};
    double fieldHeight = 0;
    if (activeTextField_) {
        point = activeTextField_->convertPointToView(activeTextField_->bounds().origin, superview());
        fieldHeight = activeTextField_->frame().size.height;
        point.y += fieldHeight;
    }
    if (CGRectContainsPoint(visible, point)) return;
    // Example: a 320 x 480 view at its superview's origin and a keyboard 216 high leave 264
    // visible. A field 30 high whose lower edge is at 293.5 gives 293.5 - 264 + 30 = 59.5.
    PublicKit::rollUpView(shared_from_this(), point.y - std::fabs(visible.size.height) + fieldHeight);
}

void KLoginBaseView::onKeyBoardWillHidden(const NSNotification&) {
    PublicKit::rollUpView(shared_from_this(), 0);
}

void KLoginBaseView::textFieldDidBeginEditing(UITextField& textField) {
    // Held strongly until editing ends, so the keyboard handler can measure the field without
    // checking that it still exists.
    activeTextField_ = std::static_pointer_cast<UITextField>(textField.shared_from_this());
}

void KLoginBaseView::textFieldDidEndEditing(UITextField&) {
    activeTextField_.reset();
}

bool KLoginBaseView::textFieldShouldReturn(UITextField& textField) {
    textField.resignFirstResponder();
    PublicKit::rollUpView(shared_from_this(), 0);
    return true;
}

void KLoginBaseView::presentView() {
    if (isPresenting_) return;
    auto keyWindow = UIApplication::sharedApplication()->keyWindow();
    auto root = keyWindow ? keyWindow->rootViewController() : nullptr;
    // Without a root view controller nothing is marked as presented, so a later call can try
    // again.
    if (!root) return;
    // The status bar may have turned since the view was built, so the frame is refreshed before it
    // is shown.
    onDeviceOrientationChange(nullptr);
    root->view()->insertSubviewAtIndex(shared_from_this(), kPresentIndex);
    isPresenting_ = true;
}

void KLoginBaseView::dismissView() {
    if (!isPresenting_) return;
    // Cleared before the removal, because the superview may hold the last reference and the view
    // could be destroyed by the next call.
    isPresenting_ = false;
    removeFromSuperview();
}

void KLoginBaseView::initHorizontalFrame() {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    // Width and height trade places: upright bounds of 320 x 480 put the panel at (98, 22.5). The
    // result lasts until the next layoutSubviews, which centres the panel by the view's bounds
    // again.
    mainView_->setFrame(CGRectMake((screen.size.height - kPanelWidth) / 2,
                                   (screen.size.width - kPanelHeight) / 2, kPanelWidth, kPanelHeight));
    KLog::debug("%s", describe(mainView_->frame()).c_str());
}

void KLoginBaseView::initVerticalFrame() {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    mainView_->setFrame(CGRectMake((screen.size.width - kPanelWidth) / 2,
                                   (screen.size.height - kPanelHeight) / 2, kPanelWidth, kPanelHeight));
    KLog::debug("%s", describe(mainView_->frame()).c_str());
}
