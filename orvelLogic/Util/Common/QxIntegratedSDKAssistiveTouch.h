#pragma once

#include <cstdint>
#include <memory>

#include "runtime/uikit/UIWindow.h"

class NSNotification;
class UIGestureRecognizer;
class UIImageView;

// The integration layer's floating button: a 40 x 40 window at the alert level that can be dragged, snaps to
// the nearer side (or, in landscape, the nearer top or bottom) edge when let go, follows the interface
// orientation, and on a tap asks the channel adapter for the account centre and hides. Created once, hidden
// until setLocation; nothing in this build creates it. Main thread.
class QxIntegratedSDKAssistiveTouch : public UIWindow {
  public:
    static constexpr double kSide = 40;
    static constexpr double kSnapDuration = 0.2;
    static constexpr double kFadeDuration = 0.1;

    static std::shared_ptr<QxIntegratedSDKAssistiveTouch> sharedInstance();
    const char* className() const override { return "QxIntegratedSDKAssistiveTouch"; }

    // Location codes 1, 2, 3, 6, 7 and 8; any other places the window as 1 does. Shows the window.
    void setLocation(std::int32_t location);
    std::int32_t location() const { return _location; }

    // The rotation and frame of the status bar's orientation; nothing for an unknown one.
    void handleFrame();
    void initPortraitFrame();
    void initPortraitUpsideDownFrame();
    void initLandscapeLeftFrame();   // orientation 3
    void initLandscapeRightFrame();  // orientation 4

    void panGestureHandler(UIGestureRecognizer& recognizer);
    void tapGestureHandler(UIGestureRecognizer& recognizer);
    void onDeviceOrientationChange(const NSNotification& notification);
    void onAccountCenterDidHidden(const NSNotification& notification);

    const std::shared_ptr<UIImageView>& imageView() const { return _imageView; }

    // Tests: hidden, unturned, at full alpha, no location, no animation in flight.
    void resetForTesting();

    struct Key {
      private:
        Key() = default;
        friend class QxIntegratedSDKAssistiveTouch;
    };
    explicit QxIntegratedSDKAssistiveTouch(Key);

  private:
    void setUp();
    void place(double angle, const CGPoint& origin);

    std::shared_ptr<UIImageView> _imageView;
    std::int32_t _location = 0;
};
