/*
 * Tracks whether the keyboard is up, works out its frame on the screen and announces each change
 * by notifications. inputDidBegin places the first responder's own input views in an overlay
 * window and posts the show; inputDidEnd puts off its decision to a later run loop pass, where the
 * hide may follow. Every change raises generation_, and deferred work compares it with the number
 * it captured to learn whether it is out of date. The frames depend on visible_ and the shown
 * views, so the order in which these are updated matters.
 */
#include "runtime/uikit/UIKeyboard.h"

#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSTimer.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIResponder.h"
#include "runtime/uikit/UIOverlayWindow.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIView.h"
#include "runtime/uikit/UIWindow.h"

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

std::shared_ptr<UIOverlayWindow>& inputWindowSlot() {
    static auto* w = new std::shared_ptr<UIOverlayWindow>();  // never destroyed: it may be up at exit
    return *w;
}

// The first responder's input views, when it has any.
std::shared_ptr<UIView> responderInputView() {
    auto r = UIResponder::currentFirstResponder();
    // Null also when the responder has no view of its own; callers then reckon with the standard
    // keys.
    return r && r->wantsKeyboard() ? r->inputView() : nullptr;
}
std::shared_ptr<UIView> responderAccessory() {
    auto r = UIResponder::currentFirstResponder();
    return r && r->wantsKeyboard() ? r->inputAccessoryView() : nullptr;
}
double heightOf(const std::shared_ptr<UIView>& v) { return v ? v->bounds().size.height : 0; }
}  // namespace

// While up, it measures the views really placed, as the first responder may have changed already;
// otherwise it tells what would come up. A phone in portrait with a 44 point accessory gives 216 +
// 44 = 260.
CGRect UIKeyboard::shownFrame() const {
    const auto o = UIApplication::sharedApplication()->statusBarOrientation();
    auto input = visible_ ? shownInputView_ : responderInputView();
    auto accessory = visible_ ? shownAccessory_ : responderAccessory();
    const double keys = input ? heightOf(input) : keyboardHeight(UIInterfaceOrientationIsLandscape(o));
    return frameWithHeight(keys + heightOf(accessory));
}

CGRect UIKeyboard::keysFrame() const {
    // A custom input view takes the place of the keys, so there is no key area. The accessory is
    // not counted here.
    if (!visible_ || shownInputView_) return CGRectZero;
    const auto o = UIApplication::sharedApplication()->statusBarOrientation();
    return frameWithHeight(keyboardHeight(UIInterfaceOrientationIsLandscape(o)));
}

std::shared_ptr<UIOverlayWindow> UIKeyboard::inputWindow() const {
    // The window object outlives its use, so it is given out only while it carries a view.
    if (!visible_ || (!shownInputView_ && !shownAccessory_)) return nullptr;
    return inputWindowSlot();
}

void UIKeyboard::removeInputViews() {
    for (auto* v : {&shownInputView_, &shownAccessory_}) {
        // A view that has since been moved to another parent is left there.
        if (*v && inputWindowSlot() && (*v)->isDescendantOfView(inputWindowSlot().get())) (*v)->removeFromSuperview();
        v->reset();
    }
    // Dismissed but kept in the slot for the next time.
    if (inputWindowSlot()) inputWindowSlot()->dismiss();
}

void UIKeyboard::placeInputViews() {
    auto input = responderInputView();
    auto accessory = responderAccessory();
    // Must run before the members are overwritten, since it takes down the views they name.
    // Unchanged views stay and are only laid out again.
    if (input != shownInputView_ || accessory != shownAccessory_) removeInputViews();
    shownInputView_ = input;
    shownAccessory_ = accessory;
    // The standard keys have no view here, so without custom views no window is needed.
    if (!input && !accessory) return;
    auto& window = inputWindowSlot();
    if (!window) window = std::make_shared<UIOverlayWindow>(UIWindowLevelStatusBar + 500, false);
    window->present();
    auto content = window->content();
    // Bottom of the interface, full width: the input view (or the keys' place), the accessory above it.
    const CGRect b = content->bounds();
    const auto o = UIApplication::sharedApplication()->statusBarOrientation();
    // Without an input view the keys' height is still left free: in a content 480 high, keys of
    // 216 and an accessory of 44 put the accessory at y 220.
    const double keys = input ? heightOf(input) : keyboardHeight(UIInterfaceOrientationIsLandscape(o));
    if (input) {
        input->setFrame(CGRectMake(0, b.size.height - keys, b.size.width, keys));
        // The flexible top margin keeps the view at the bottom when the content changes height.
        input->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
        content->addSubview(input);
    }
    if (accessory) {
        const double h = heightOf(accessory);
        accessory->setFrame(CGRectMake(0, b.size.height - keys - h, b.size.width, h));
        accessory->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
        content->addSubview(accessory);
    }
}

CGRect UIKeyboard::frameWithHeight(double h) const {
    const auto o = UIApplication::sharedApplication()->statusBarOrientation();
    const CGRect s = UIScreen::mainScreen()->bounds();
    const double W = s.size.width, H = s.size.height;
    // From version 8 the screen's bounds turn with the interface, so its bottom is the bottom of
    // these coordinates.
    if (UIDevice::currentDevice()->systemVersionFloat() >= 8.0f) return CGRectMake(0, H - h, W, h);
    // Before version 8 screen coordinates stay upright: the interface's bottom is one side of the screen.
    switch (o) {
        // In landscape the keyboard's height becomes the rectangle's width. On a 320 by 480 screen
        // with h 162, landscape right gives x 0 and landscape left x 158, both 162 wide and 480
        // high.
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
    // Each case moves the frame out over the edge that frameWithHeight put it against: landscape
    // right goes from x 0 to -162 for a height of 162.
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

// The keys written here are the ones frameFromUserInfo reads back.
Json::Value UIKeyboard::valueWithCGRect(const CGRect& r) {
    Json::Value v;
    v["x"] = r.origin.x;
    v["y"] = r.origin.y;
    v["width"] = r.size.width;
    v["height"] = r.size.height;
    return v;
}

CGRect UIKeyboard::frameFromUserInfo(const Json::Value& userInfo, const char* key) {
    // Missing or malformed info gives the zero rectangle; a single member that is not a number
    // counts as 0.
    if (!userInfo.isObject() || !userInfo.isMember(key)) return CGRectZero;
    const Json::Value& v = userInfo[key];
    if (!v.isObject()) return CGRectZero;
    auto num = [&](const char* k) { return v[k].isNumeric() ? v[k].asDouble() : 0.0; };
    return CGRectMake(num("x"), num("y"), num("width"), num("height"));
}

// Sends the "will" at once and the "did" when the animation time has passed. The deferred part
// keeps did as a bare pointer, so its text must live until then.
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
        // Even without animation the "did" goes through the run loop, so it is not sent from
        // within this call.
        NSRunLoop::mainRunLoop().post(didPost);
    }
}

void UIKeyboard::inputDidBegin() {
    // Also voids a waiting inputDidEnd, so moving from one field to the next does not hide the
    // keyboard.
    ++generation_;
    const bool was = visible_;
    // Taken before placeInputViews replaces the views it is measured from.
    const CGRect before = visible_ ? shownFrame() : CGRectZero;
    placeInputViews();
    visible_ = true;
    const CGRect end = shownFrame();
    // A keyboard already up starts from its old frame, so a new accessory reads as a change of
    // height; a fresh one starts past the edge.
    const CGRect begin = was ? before : hiddenFrame();
    post(UIKeyboardWillShowNotification, UIKeyboardDidShowNotification, begin, end, animationDuration);
}

void UIKeyboard::inputDidEnd() {
    // Decided on a later pass: the next field may take over at once.
    const unsigned generation = ++generation_;
    NSRunLoop::mainRunLoop().post([this, generation] {
        if (generation_ != generation || !visible_) return;
        auto responder = UIResponder::currentFirstResponder();
        // A responder that wants the keyboard keeps it up.
        if (responder && responder->wantsKeyboard()) return;
        // Both frames are measured while the views are still recorded as shown; once visible_ is
        // false they would follow the first responder instead.
        const CGRect from = shownFrame(), to = hiddenFrame();
        visible_ = false;
        ++generation_;
        removeInputViews();
        post(UIKeyboardWillHideNotification, UIKeyboardDidHideNotification, from, to, animationDuration);
    });
}

// Call it once the status bar orientation has changed, because the frames are worked out from
// that.
void UIKeyboard::interfaceOrientationDidChange(double duration) {
    if (!visible_) return;
    placeInputViews();
    // Drops a "did" still waiting from the old orientation.
    ++generation_;
    // Announced again in the new orientation, from where it would come up.
    post(UIKeyboardWillShowNotification, UIKeyboardDidShowNotification, hiddenFrame(), shownFrame(),
         duration);
}

// Takes the keyboard down without any notification. The new generation also stops a pending "did"
// or a deferred hide from acting afterwards.
void UIKeyboard::reset() {
    removeInputViews();
    visible_ = false;
    ++generation_;
}
