/*
 * Holds the floating button and decides which touches reach it. Most calls are passed on to the
 * button, while the host itself answers for visibility, hit testing and, on older systems, its own
 * frame. The constructor makes the button before anything else can use it, so the other methods
 * use touch_ without a null check.
 */
#include "orvel/Class/View/Common/QxAssistiveTouchParentView.h"

#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIColor.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIScreen.h"

QxAssistiveTouchParentView::QxAssistiveTouchParentView(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    setHidden(true);
    setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
                        UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleTopMargin |
                        UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleBottomMargin);
    touch_ = QxAssistiveTouch::init();
    // A left edge of 0.1 counts as docked on the left, so the menu opens to the right from the
    // start.
    touch_->setFrame(CGRectMake(0.1, 100, QxAssistiveTouch::kSide, QxAssistiveTouch::kSide));
    addSubview(touch_);
    // A duration of 0 sets the first frame directly, without an animation.
    applyOrientationFrame(0);
    // A block under a token: the host cannot hand out a weak pointer to itself while it is being made, and it
    // removes the observation when it dies, on the main thread that posts the notification.
    orientationObserver_ = NSNotificationCenter::defaultCenter().addObserver(
        UIApplicationDidChangeStatusBarOrientationNotification, {}, [this](const NSNotification&) {
            applyOrientationFrame(UIApplication::sharedApplication()->statusBarOrientationAnimationDuration());
        });
}

QxAssistiveTouchParentView::~QxAssistiveTouchParentView() {
    // The block captures a bare this, so the observation must not outlive the host.
    NSNotificationCenter::defaultCenter().removeObserver(orientationObserver_);
}

void QxAssistiveTouchParentView::setPosition(std::int32_t position) {
    position_ = position;
    touch_->setLocation(position);
}

void QxAssistiveTouchParentView::addItemsWithArray(const std::vector<std::shared_ptr<KMenuItem>>& items) {
    touch_->addItemsWithArray(items);
}

void QxAssistiveTouchParentView::showFloatParent() {
    setHidden(false);
    touch_->setButtonState(QxAssistiveTouch::Resting);
}

std::shared_ptr<UIView> QxAssistiveTouchParentView::hitTest(const CGPoint& point, const UIEvent* event) {
    // The frame is in the host's coordinates, like the point, and it widens with an open menu, so
    // the strip's buttons count as inside. For the frame (0.1, 100, 40, 40) the point (40.1, 140)
    // is still a hit.
    const CGRect f = touch_->frame();
    isHit_ = point.x >= f.origin.x && point.x <= f.origin.x + f.size.width && point.y >= f.origin.y &&
             point.y <= f.origin.y + f.size.height;
    if (!isHit_) return nullptr;
    auto hit = UIView::hitTest(point, event);
    // On the frame's far edges the button itself may not answer; the host still takes nothing.
    return hit.get() == this ? nullptr : hit;
}

// Picks a frame for the current orientation and sets it, animated when a duration is given.
void QxAssistiveTouchParentView::applyOrientationFrame(double duration) {
    if (UIDevice::currentDevice()->systemVersionFloat() >= 8.0f) return;
    const UIInterfaceOrientation orientation = UIApplication::sharedApplication()->statusBarOrientation();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    CGRect target;
    switch (orientation) {
        case UIInterfaceOrientationPortrait:
        case UIInterfaceOrientationPortraitUpsideDown:
            target = screen;
            break;
        case UIInterfaceOrientationLandscapeRight:
        case UIInterfaceOrientationLandscapeLeft:
            // Here the screen's bounds stay portrait, so a 320 x 568 screen gives a frame of 568 x
            // 320.
            target = CGRectMake(0, 0, screen.size.height, screen.size.width);
            break;
        default:
            // For an unknown orientation the present frame stays.
            return;
    }
    if (duration > 0)
        UIView::animateWithDuration(duration, [this, target] { setFrame(target); });
    else
        setFrame(target);
}
