#pragma once

#include <memory>

#include "runtime/uikit/UIViewController.h"

class NSBundle;
class UIActivityIndicatorView;
class UIView;
struct NSNotification;

// The agent controller: initialises the integration layer with the build's channel constants, answers the
// scripts' init handler, opens the recharge with the player's identity and logs the integration layer's init
// and payment results. One for the process's life, its view on the engine's GL view. Main thread only.
class HalvoroXvwViewController : public UIViewController {
  public:
    // Made on first use: its view goes onto the GL view, which takes multiple touches.
    static std::shared_ptr<HalvoroXvwViewController> shareLoginViewController();

    const char* className() const override { return "HalvoroXvwViewController"; }

    // Observes the integration layer's init and payment results (for the process's life).
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    HalvoroXvwViewController& initWithNibName(const char* nibName, const std::shared_ptr<NSBundle>& bundle);

    // Initialises the integration layer, then calls the script's init handler with the fixed table at once,
    // before the platform has answered.
    void initSDK();
    // The recharge for the identity the scripts have passed (role and server 0 before any).
    void openPayView();

    void initCallBack(const NSNotification& notification);
    void paymentCallBack(const NSNotification& notification);

    // The busy overlay; nothing in this build shows it.
    void initActivityIndicator();
    void addActivityIndicator();
    void removeActivityIndicator();
    void setIsTouch(bool touch);

    std::shared_ptr<UIView> overlay() const { return view_; }
    std::shared_ptr<UIActivityIndicatorView> activityIndicator() const { return activityIndicator_; }

  private:
    std::shared_ptr<UIView> view_;  // the busy overlay, not the controller's own view
    std::shared_ptr<UIActivityIndicatorView> activityIndicator_;
};
