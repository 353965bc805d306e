#pragma once

#include <memory>

#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UINavigationController.h"

// The navigation controller that carries every presented screen of the front end, portrait only, over the
// landscape game. Its bar draws its own back and close buttons. Closing (the close button, or the
// notification "QqqPlatformSDKViewWillClosed" that result alerts post) dismisses the whole presented stack
// once per presentation, then shows the floating button again (when the facade allows it) and tells the
// facade's delegate. Main thread.
class QxNavigationViewController : public UINavigationController {
  public:
    ~QxNavigationViewController() override;
    const char* className() const override { return "QxNavigationViewController"; }

    // Both exist once the view has loaded.
    const std::shared_ptr<UIButton>& backButton() const { return backButton_; }
    const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }
    void setBackButtonHidden(bool hidden);
    void setCloseButtonHidden(bool hidden);

    // Dismisses the whole presented stack; does nothing while not presented or already closing.
    void closeView();
    // Observes QqqPlatform::kViewWillClosedNotification; a second call changes nothing.
    void registerObserver();
    void viewWillClosedListener(const NSNotification& notification);
    void backButtonClicked(UIButton& sender);
    void closeButtonClicked(UIButton& sender);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotate() override { return true; }
    unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
        return orientation == UIInterfaceOrientationPortrait;
    }

  private:
    void removeObserver();

    std::shared_ptr<UIButton> backButton_;
    std::shared_ptr<UIButton> closeButton_;
    NSNotificationCenter::Token observer_ = 0;
};
