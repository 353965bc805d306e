#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvel/Class/Model/KMenuItem.h"
#include "runtime/device/CMMotionManager.h"
#include "runtime/foundation/HttpCore.h"
#include "runtime/foundation/NSNotification.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UIView.h"

class NSTimer;
class UIPanGestureRecognizer;
class UITapGestureRecognizer;

// The floating button: a 40 x 40 icon that opens a horizontal menu strip beside it, follows a drag and docks
// at the nearer side, turns idle after 5 seconds at rest, fades out or in with a shake of the device and
// carries a red dot while unclaimed prize packs exist. Lives in a QxAssistiveTouchParentView, whose bounds
// are the W and H of its geometry. Main thread; menu images arrive through the HTTP core's worker.
class QxAssistiveTouch : public UIView {
  public:
    // Icon states.
    enum State : std::int32_t { Dragging = 0, Resting = 1, MenuOpen = 2, Idle = 3 };

    static constexpr const char* kShowMarkNotification = "KAssistiveTouchViewWillShowMarkNotification";
    static constexpr const char* kHideMarkNotification = "KAssistiveTouchViewWillHideMarkNotification";
    static constexpr const char* kMenuImageName = "qqq_assitive_touch_menu";
    static constexpr double kSide = 40;
    static constexpr int kIdleSeconds = 5;
    static constexpr double kShakePollSeconds = 0.2;
    static constexpr double kShakeRate = 6;  // radians a second around x; a shake exceeds it
    static constexpr double kFadeSeconds = 1.2;
    static constexpr double kDockSeconds = 0.2;
    // Menu images: each fetch gives up after this long.
    static constexpr double kImageFetchTimeout = 15;

    // The icon, its recognisers, the strip, the red dot (shown), the gyroscope and its poll (run once at
    // once), and the two mark observers.
    static std::shared_ptr<QxAssistiveTouch> init();
    ~QxAssistiveTouch() override;
    const char* className() const override { return "QxAssistiveTouch"; }

    // Replaces the menu: one button per shown record, in order, built at once; their images follow from
    // the network. Images still on their way for an earlier menu are dropped.
    void addItemsWithArray(const std::vector<std::shared_ptr<KMenuItem>>& items);
    // Places the centre by location code 1 to 6 (any other as 3), not animated.
    void setLocation(std::int32_t code);
    static CGPoint centerForLocation(std::int32_t code, const CGSize& host);
    void setShowMenu(bool show);
    void setButtonState(std::int32_t state);
    void setShowMarkView(bool show);
    void showMarkView(const NSNotification& notification);
    void hideMarkView(const NSNotification& notification);
    void sendHitEventNotificationWithKey(std::int32_t key);
    // Hit statistics key of a menu title: "账户" 1, "客服" 2, "礼包" 3, "论坛" 4, "攻略" 5, else 0.
    static std::int32_t hitKeyForTitle(const std::string& title);

    // Recogniser and control actions.
    void tapGestureRecognized(UITapGestureRecognizer& recognizer);
    void panGestureRecognized(UIPanGestureRecognizer& recognizer);
    void menuButtonClicked(UIButton& sender);

    const std::shared_ptr<UIImageView>& menuView() const { return menuView_; }
    const std::shared_ptr<UIImageView>& floatImageView() const { return floatImageView_; }
    const std::vector<std::shared_ptr<UIButton>>& buttonArray() const { return buttonArray_; }
    const std::shared_ptr<UIView>& markView() const { return markView_; }
    // Null while no menu entry is titled "礼包".
    const std::shared_ptr<UIView>& buttonMarkView() const { return buttonMarkView_; }
    const std::shared_ptr<CMMotionManager>& cmManager() const { return cmManager_; }
    bool isShowMenu() const { return isShowMenu_; }
    std::int32_t buttonState() const { return buttonState_; }
    int secondsOfClearButton() const { return secondsOfClearButton_; }
    bool isCounting() const { return isCounting_; }
    // The width of the open menu strip for the current buttons: 41 n + 5.
    double menuWidth() const;

    struct Key {
      private:
        Key() = default;
        friend class QxAssistiveTouch;
    };
    explicit QxAssistiveTouch(Key);

  private:
    void showMenu();
    void hideMenu();
    void countDown();
    void pollGyro();
    void dock(const CGPoint& finger);
    // The account centre on the tab of that menu position, in the front end's navigation controller.
    void presentAccountCentre(int menuIndex);
    CGSize hostSize() const;
    void fetchImage(const std::string& url, const std::shared_ptr<UIButton>& button, unsigned state);
    void cancelImageFetches();

    std::shared_ptr<UIImageView> menuView_;
    std::shared_ptr<UIImageView> floatImageView_;
    std::vector<std::shared_ptr<UIButton>> buttonArray_;
    std::shared_ptr<UIView> markView_;
    std::shared_ptr<UIView> buttonMarkView_;
    std::shared_ptr<CMMotionManager> cmManager_;
    bool isShowMenu_ = false;
    std::int32_t buttonState_ = Dragging;
    int secondsOfClearButton_ = kIdleSeconds;
    bool isCounting_ = false;

    bool showsMark_ = true;  // what a red dot made later starts as
    std::shared_ptr<NSTimer> countTimer_;
    std::shared_ptr<NSTimer> shakeTimer_;
    std::vector<std::shared_ptr<HttpCore::Task>> imageFetches_;
};
