/*
 * Shows a floating button in its own window above the game, opens the account centre on a tap and
 * lets the player drag it to a screen edge. A location code and the status bar orientation
 * together select an origin and a rotation from four tables, one for each orientation. The code is
 * kept in _location, so a rotation can place the button again; a dragged position is not kept. A
 * tap hides the button, and the notification that a platform view closed brings it back.
 */
#include "orvelLogic/Util/Common/QxIntegratedSDKAssistiveTouch.h"

#include <algorithm>
#include <cmath>

#include "orvelLogic/Factories/QxPlatformSDKFactory.h"
#include "orvelLogic/Products/QxAbstractSDK.h"
#include "orvelLogic/QxIntegratedSDK.h"
#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UIPanGestureRecognizer.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UITapGestureRecognizer.h"

namespace {

CGSize screenSize() {
    return UIScreen::mainScreen()->bounds().size;
}

}  // namespace

std::shared_ptr<QxIntegratedSDKAssistiveTouch> QxIntegratedSDKAssistiveTouch::sharedInstance() {
    // Setup runs after make_shared, because shared_from_this() does not work inside a constructor.
    // Nothing called from setUp() may ask for sharedInstance(), whose static is still being
    // initialised.
    static auto* instance = [] {
        auto* made = new std::shared_ptr<QxIntegratedSDKAssistiveTouch>(
            std::make_shared<QxIntegratedSDKAssistiveTouch>(Key()));
        (*made)->setUp();
        return made;
    }();
    return *instance;
}

QxIntegratedSDKAssistiveTouch::QxIntegratedSDKAssistiveTouch(Key)
    : UIWindow(CGRectMake(0, 0, kSide, kSide)) {}

// What needs the shared pointer: showing, the recognisers' and observers' targets.
void QxIntegratedSDKAssistiveTouch::setUp() {
    auto self = std::static_pointer_cast<QxIntegratedSDKAssistiveTouch>(shared_from_this());
    setClipsToBounds(true);
    setWindowLevel(UIWindowLevelAlert);
    // Made key and visible, then hidden, as a new window is set up; the key window goes back to the one
    // before, so that the front end's screens and the announcement still attach to the game's window.
    auto previousKey = UIApplication::sharedApplication()->keyWindow();
    // This changes the key window, which is why the previous one is read beforehand.
    makeKeyAndVisible();
    setHidden(true);
    if (previousKey && previousKey.get() != this) previousKey->makeKeyWindow();

    _imageView = std::make_shared<UIImageView>(CGRectMake(0, 0, kSide, kSide));
    _imageView->setName("assistiveTouchImage");
    _imageView->setImage(UIImage::imageNamed("xv_PP_assistiveTouch"));
    // Image views ignore touches by default in UIKit.
    _imageView->setUserInteractionEnabled(true);
    addSubview(_imageView);

    auto pan = std::make_shared<UIPanGestureRecognizer>();
    pan->setDelaysTouchesBegan(true);
    pan->addTarget(self, &QxIntegratedSDKAssistiveTouch::panGestureHandler);
    addGestureRecognizer(pan);
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget(self, &QxIntegratedSDKAssistiveTouch::tapGestureHandler);
    addGestureRecognizer(tap);

    auto& center = NSNotificationCenter::defaultCenter();
    // The status bar notification, not the raw device orientation, drives the new placement, in
    // line with handleFrame(), which reads the status bar orientation.
    center.addObserver(self, &QxIntegratedSDKAssistiveTouch::onDeviceOrientationChange,
                       UIApplicationDidChangeStatusBarOrientationNotification);
    center.addObserver(self, &QxIntegratedSDKAssistiveTouch::onAccountCenterDidHidden,
                       kXvIntegratedSDKCloseViewResultNotification);
}

// Also makes a hidden button visible. The code is stored first because handleFrame() reads it; it
// is not range-checked, and codes outside the tables behave like code 1.
void QxIntegratedSDKAssistiveTouch::setLocation(std::int32_t location) {
    _location = location;
    setHidden(false);
    handleFrame();
}

void QxIntegratedSDKAssistiveTouch::handleFrame() {
    switch (UIApplication::sharedApplication()->statusBarOrientation()) {
        case UIInterfaceOrientationPortrait:
            initPortraitFrame();
            break;
        case UIInterfaceOrientationPortraitUpsideDown:
            initPortraitUpsideDownFrame();
            break;
        case UIInterfaceOrientationLandscapeRight:
            // The function names are crossed with the orientation constants: LandscapeRight takes
            // the table turned by +90 degrees, LandscapeLeft the one turned by -90.
            initLandscapeLeftFrame();
            break;
        case UIInterfaceOrientationLandscapeLeft:
            initLandscapeRightFrame();
            break;
        // An unknown orientation keeps the present frame and rotation.
        default:
            break;
    }
}

// Callers pass only multiples of a quarter turn, so the square covers the same 40 x 40 box once
// rotated and `origin` is the visible top left corner.
void QxIntegratedSDKAssistiveTouch::place(double angle, const CGPoint& origin) {
    setTransform(angle == 0 ? CGAffineTransformIdentity : CGAffineTransformMakeRotation(angle));
    setFrame(CGRectMake(origin.x, origin.y, kSide, kSide));
}

// Each column of the frame table: the origin of the 40 x 40 frame for a location code, with W and H the
// screen's bounds; codes outside the table take the row of code 1.
void QxIntegratedSDKAssistiveTouch::initPortraitFrame() {
    const CGSize s = screenSize();
    // The largest origins that keep the button fully on screen: bounds of 320 x 480 give right 280
    // and bottom 440. Codes 1 to 3 run down the left edge and 6 to 8 down the right, so code 7
    // lands at (280, 220).
    const double right = s.width - kSide, bottom = s.height - kSide;
    CGPoint o{0, 0};
    switch (_location) {
        case 2:
            o = {0, bottom / 2};
            break;
        case 3:
            o = {0, bottom};
            break;
        case 6:
            o = {right, 0};
            break;
        case 7:
            o = {right, bottom / 2};
            break;
        case 8:
            o = {right, bottom};
            break;
        default:
            break;
    }
    place(0, o);
}

void QxIntegratedSDKAssistiveTouch::initPortraitUpsideDownFrame() {
    const CGSize s = screenSize();
    const double right = s.width - kSide, bottom = s.height - kSide;
    // Each origin is the portrait one mirrored through the screen's centre, (right - x, bottom -
    // y). With 320 x 480, code 3 moves from (0, 440) to (280, 0).
    CGPoint o{right, bottom};
    switch (_location) {
        case 2:
            o = {right, bottom / 2};
            break;
        case 3:
            o = {right, 0};
            break;
        case 6:
            o = {0, bottom};
            break;
        case 7:
            o = {0, bottom / 2};
            break;
        case 8:
            o = {0, 0};
            break;
        default:
            break;
    }
    place(M_PI, o);
}

void QxIntegratedSDKAssistiveTouch::initLandscapeLeftFrame() {
    const CGSize s = screenSize();
    const double right = s.width - kSide, bottom = s.height - kSide;
    // Codes 1 to 3 run along the top of the bounds from right to left, and 6 to 8 along the
    // bottom. With 320 x 480, code 2 gives (140, 0) and code 8 gives (0, 440).
    CGPoint o{right, 0};
    switch (_location) {
        case 2:
            o = {right / 2, 0};
            break;
        case 3:
            o = {0, 0};
            break;
        case 6:
            o = {right, bottom};
            break;
        case 7:
            o = {right / 2, bottom};
            break;
        case 8:
            o = {0, bottom};
            break;
        default:
            break;
    }
    place(M_PI_2, o);
}

void QxIntegratedSDKAssistiveTouch::initLandscapeRightFrame() {
    const CGSize s = screenSize();
    const double right = s.width - kSide, bottom = s.height - kSide;
    // The other landscape table mirrored through the centre, so the two must be changed together:
    // with 320 x 480, code 3 is (0, 0) there and (280, 440) here.
    CGPoint o{0, bottom};
    switch (_location) {
        case 2:
            o = {right / 2, bottom};
            break;
        case 3:
            o = {right, bottom};
            break;
        case 6:
            o = {0, 0};
            break;
        case 7:
            o = {right / 2, 0};
            break;
        case 8:
            o = {right, 0};
            break;
        default:
            break;
    }
    place(-M_PI_2, o);
}

void QxIntegratedSDKAssistiveTouch::panGestureHandler(UIGestureRecognizer& recognizer) {
    const auto state = recognizer.state();
    // Other states are ignored, so a cancelled drag leaves the button where the last move put it,
    // without snapping to an edge.
    if (state != UIGestureRecognizerStateChanged && state != UIGestureRecognizerStateEnded) return;
    // In the key window (the game's), whose coordinates are the screen's; without one, the screen's.
    auto key = UIApplication::sharedApplication()->keyWindow();
    const CGPoint p = key ? recognizer.locationInView(key)
                          : convertPointToScreen(recognizer.locationInView(shared_from_this()));
    if (state == UIGestureRecognizerStateChanged) {
        // During the drag the centre follows the finger without limits; clamping waits for the
        // release.
        setCenter(p);
        return;
    }
    const CGSize s = screenSize();
    const double half = kSide / 2;
    CGPoint end;
    if (UIInterfaceOrientationIsPortrait(UIApplication::sharedApplication()->statusBarOrientation())) {
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires: a height of 30 would otherwise give 10 against a minimum of 20.
        end.y = std::clamp(p.y, half, std::max(half, s.height - half));
        // Portrait snaps to the nearer side, the exact middle going left. On 320 x 480, a release
        // at (100, 470) ends with the centre at (20, 460).
        end.x = p.x <= s.width / 2 ? half : s.width - half;
    } else {
        // Landscape swaps the axes: x is kept within the screen and y snaps. On 320 x 480, a
        // release at (310, 250) ends at (300, 460).
        end.x = std::clamp(p.x, half, std::max(half, s.width - half));
        end.y = p.y <= s.height / 2 ? half : s.height - half;
    }
    std::weak_ptr<UIView> weak = weak_from_this();
    UIView::animateWithDuration(kSnapDuration, [weak, end] {
        if (auto self = weak.lock()) self->setCenter(end);
    });
}

void QxIntegratedSDKAssistiveTouch::tapGestureHandler(UIGestureRecognizer&) {
    if (auto adapter = QxPlatformSDKFactory::sdkInstance()) adapter->showAccountCenter();
    // Hidden even when there is no adapter; onAccountCenterDidHidden() shows it again.
    setHidden(true);
}

void QxIntegratedSDKAssistiveTouch::onDeviceOrientationChange(const NSNotification&) {
    std::weak_ptr<QxIntegratedSDKAssistiveTouch> weak =
        std::static_pointer_cast<QxIntegratedSDKAssistiveTouch>(shared_from_this());
    // Fades out, moves the button while it is invisible, then fades back in, so the jump between
    // tables is not seen. Since handleFrame() starts from _location, a dragged button returns to
    // its configured place.
    UIView::animateWithDuration(
        kFadeDuration,
        [weak] {
            if (auto self = weak.lock()) self->setAlpha(0);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            self->handleFrame();
            UIView::animateWithDuration(kFadeDuration, [weak] {
                if (auto again = weak.lock()) again->setAlpha(1);
            });
        });
}

void QxIntegratedSDKAssistiveTouch::onAccountCenterDidHidden(const NSNotification&) {
    // Only visibility changes; the button reappears where it was, at a dragged position too.
    if (isHidden()) setHidden(false);
}

void QxIntegratedSDKAssistiveTouch::resetForTesting() {
    removeAllAnimations();
    setHidden(true);
    setAlpha(1);
    // Reset before the frame, because UIKit interprets a frame through the current transform.
    setTransform(CGAffineTransformIdentity);
    setFrame(CGRectMake(0, 0, kSide, kSide));
    _location = 0;
}
