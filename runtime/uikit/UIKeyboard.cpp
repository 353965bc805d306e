#include "runtime/uikit/UIKeyboard.h"

#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSTimer.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIResponder.h"
#include "runtime/uikit/UIScreen.h"

UIKeyboard& UIKeyboard::shared() {
    static UIKeyboard keyboard;
    return keyboard;
}

namespace {
double keyboardHeight(bool landscape) {
    const bool pad = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
    if (pad) return landscape ? 352 : 264;
    return landscape ? 162 : 216;
}
}  // namespace

CGRect UIKeyboard::shownFrame() const {
    const auto o = UIApplication::sharedApplication()->statusBarOrientation();
    const bool landscape = UIInterfaceOrientationIsLandscape(o);
    const double h = keyboardHeight(landscape);
    const CGRect s = UIScreen::mainScreen()->bounds();
    const double W = s.size.width, H = s.size.height;
    if (UIDevice::currentDevice()->systemVersionFloat() >= 8.0f) return CGRectMake(0, H - h, W, h);
    // Before version 8 screen coordinates stay upright: the interface's bottom is one side of the screen.
    switch (o) {
        case UIInterfaceOrientationLandscapeRight:
            return CGRectMake(0, 0, h, H);
        case UIInterfaceOrientationLandscapeLeft:
            return CGRectMake(W - h, 0, h, H);
        case UIInterfaceOrientationPortraitUpsideDown:
            return CGRectMake(0, 0, W, h);
        default:
            return CGRectMake(0, H - h, W, h);
    }
}

CGRect UIKeyboard::hiddenFrame() const {
    // Just past the interface's bottom edge.
    CGRect f = shownFrame();
    const auto o = UIApplication::sharedApplication()->statusBarOrientation();
    if (UIDevice::currentDevice()->systemVersionFloat() >= 8.0f) return CGRectOffset(f, 0, f.size.height);
    switch (o) {
        case UIInterfaceOrientationLandscapeRight:
            return CGRectOffset(f, -f.size.width, 0);
        case UIInterfaceOrientationLandscapeLeft:
            return CGRectOffset(f, f.size.width, 0);
        case UIInterfaceOrientationPortraitUpsideDown:
            return CGRectOffset(f, 0, -f.size.height);
        default:
            return CGRectOffset(f, 0, f.size.height);
    }
}

Json::Value UIKeyboard::valueWithCGRect(const CGRect& r) {
    Json::Value v;
    v["x"] = r.origin.x;
    v["y"] = r.origin.y;
    v["width"] = r.size.width;
    v["height"] = r.size.height;
    return v;
}

CGRect UIKeyboard::frameFromUserInfo(const Json::Value& userInfo, const char* key) {
    if (!userInfo.isObject() || !userInfo.isMember(key)) return CGRectZero;
    const Json::Value& v = userInfo[key];
    if (!v.isObject()) return CGRectZero;
    auto num = [&](const char* k) { return v[k].isNumeric() ? v[k].asDouble() : 0.0; };
    return CGRectMake(num("x"), num("y"), num("width"), num("height"));
}

void UIKeyboard::post(const char* will, const char* did, const CGRect& begin, const CGRect& end,
                      double duration) {
    Json::Value info;
    info[UIKeyboardFrameBeginUserInfoKey] = valueWithCGRect(begin);
    info[UIKeyboardFrameEndUserInfoKey] = valueWithCGRect(end);
    info[UIKeyboardAnimationDurationUserInfoKey] = duration;
    info[UIKeyboardAnimationCurveUserInfoKey] = 7;
    NSNotificationCenter::defaultCenter().postNotificationName(will, {}, info);
    const unsigned generation = generation_;
    auto didPost = [this, did, info, generation] {
        // A newer change of the keyboard makes this one's "did" moot.
        if (generation_ == generation)
            NSNotificationCenter::defaultCenter().postNotificationName(did, {}, info);
    };
    if (duration > 0) {
        NSTimer::scheduledTimerWithTimeInterval(duration, false, [didPost](NSTimer&) { didPost(); });
    } else {
        NSRunLoop::mainRunLoop().post(didPost);
    }
}

void UIKeyboard::inputDidBegin() {
    ++generation_;
    const CGRect end = shownFrame();
    const CGRect begin = visible_ ? end : hiddenFrame();
    visible_ = true;
    post(UIKeyboardWillShowNotification, UIKeyboardDidShowNotification, begin, end, animationDuration);
}

void UIKeyboard::inputDidEnd() {
    // Decided on a later pass: the next field may take over at once.
    const unsigned generation = ++generation_;
    NSRunLoop::mainRunLoop().post([this, generation] {
        if (generation_ != generation || !visible_) return;
        auto responder = UIResponder::currentFirstResponder();
        if (responder && responder->wantsKeyboard()) return;
        visible_ = false;
        ++generation_;
        post(UIKeyboardWillHideNotification, UIKeyboardDidHideNotification, shownFrame(), hiddenFrame(),
             animationDuration);
    });
}

void UIKeyboard::interfaceOrientationDidChange(double duration) {
    if (!visible_) return;
    ++generation_;
    // Announced again in the new orientation, from where it would come up.
    post(UIKeyboardWillShowNotification, UIKeyboardDidShowNotification, hiddenFrame(), shownFrame(),
         duration);
}

void UIKeyboard::reset() {
    visible_ = false;
    ++generation_;
}
