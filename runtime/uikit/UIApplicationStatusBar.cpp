// UIApplication: the status bar's orientation and what follows it (windows, presented screens, keyboard).
#include <cmath>

#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIKeyboard.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIViewController.h"
#include "runtime/uikit/UIWindow.h"

namespace {
// Counts the 90-degree steps between two orientations by the shorter way round. The lambda numbers
// them from portrait at 0; portrait to landscape left differs by 3, which is one turn the other
// way, hence 1.
int quarterTurns(UIInterfaceOrientation from, UIInterfaceOrientation to) {
    auto index = [](UIInterfaceOrientation o) {
        switch (o) {
            case UIInterfaceOrientationLandscapeRight:
                return 1;
            case UIInterfaceOrientationPortraitUpsideDown:
                return 2;
            case UIInterfaceOrientationLandscapeLeft:
                return 3;
            default:
                return 0;
        }
    };
    int d = std::abs(index(to) - index(from)) % 4;
    return d == 3 ? 1 : d;
}
}  // namespace

// Notifies observers before and after the change, and in between fits windows, presented
// controllers and the keyboard to it. An orientation out of range or equal to the current one
// returns early, so no notification goes out.
void UIApplication::setStatusBarOrientation(UIInterfaceOrientation orientation, bool animated) {
    if (orientation < UIInterfaceOrientationPortrait || orientation > UIInterfaceOrientationLandscapeLeft)
        return;
    const UIInterfaceOrientation old = statusBarOrientation_;
    if (orientation == old) return;
    // 0.3 s per quarter turn, so portrait to upside down takes 0.6 s. The member gets this value
    // even when the change is not animated; only the duration passed on drops to 0.
    statusBarRotationDuration_ = 0.3 * std::max(1, quarterTurns(old, orientation));
    const double duration = animated ? statusBarRotationDuration_ : 0.0;
    auto& center = NSNotificationCenter::defaultCenter();
    Json::Value willInfo;
    willInfo[UIApplicationStatusBarOrientationUserInfoKey] = static_cast<int>(orientation);
    willInfo[UIApplicationStatusBarOrientationAnimationDurationUserInfoKey] = duration;
    center.postNotificationName(UIApplicationWillChangeStatusBarOrientationNotification, shared_from_this(),
                                willInfo);

    // The bounds are read on both sides of the assignment because they may turn with the
    // orientation; the old ones pick out the windows that covered the screen.
    const CGRect oldScreen = UIScreen::mainScreen()->bounds();
    statusBarOrientation_ = orientation;
    const CGRect newScreen = UIScreen::mainScreen()->bounds();
    // Loops over a copy, so a layout that adds or removes a window cannot invalidate the
    // iteration.
    auto windows = windows_;
    for (const auto& window : windows) {
        // Windows that cover the screen follow its bounds (from version 8 on they turn with it).
        if (window->frame() == oldScreen) window->setFrame(newScreen);
        for (auto c = window->rootViewController(); c; c = c->presentedViewController()) {
            if (c->isViewLoaded() && c->view()->window() == window) c->layoutViewInWindow(window);
        }
    }
    UIKeyboard::shared().interfaceOrientationDidChange(duration);

    Json::Value didInfo;
    // Carries the orientation just left, whereas the first notification carried the one to come.
    didInfo[UIApplicationStatusBarOrientationUserInfoKey] = static_cast<int>(old);
    didInfo[UIApplicationStatusBarOrientationAnimationDurationUserInfoKey] = duration;
    center.postNotificationName(UIApplicationDidChangeStatusBarOrientationNotification, shared_from_this(),
                                didInfo);
}

// Empty while the bar is hidden. On a 320 by 480 portrait screen, upside down puts the 20-point
// bar at y = 460.
CGRect UIApplication::statusBarFrame() const {
    if (statusBarHidden_) return CGRectZero;
    const CGRect screen = UIScreen::mainScreen()->bounds();
    if (UIDevice::currentDevice()->systemVersionFloat() >= 8.0f ||
        UIInterfaceOrientationIsPortrait(statusBarOrientation_)) {
        return CGRectMake(
            0,
            statusBarOrientation_ == UIInterfaceOrientationPortraitUpsideDown ? screen.size.height - 20 : 0,
            screen.size.width, 20);
    }
    // Before version 8 the screen stays portrait: the bar runs down one long side.
    return statusBarOrientation_ == UIInterfaceOrientationLandscapeRight
               ? CGRectMake(screen.size.width - 20, 0, 20, screen.size.height)
               : CGRectMake(0, 0, 20, screen.size.height);
}
