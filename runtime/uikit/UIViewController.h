#pragma once

#include <functional>
#include <memory>

#include "runtime/uikit/UIView.h"

enum UIInterfaceOrientation {
    UIInterfaceOrientationUnknown = 0,
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeRight = 3,
    UIInterfaceOrientationLandscapeLeft = 4,
};
enum UIInterfaceOrientationMask : unsigned {
    UIInterfaceOrientationMaskPortrait = 1u << UIInterfaceOrientationPortrait,
    UIInterfaceOrientationMaskPortraitUpsideDown = 1u << UIInterfaceOrientationPortraitUpsideDown,
    UIInterfaceOrientationMaskLandscapeRight = 1u << UIInterfaceOrientationLandscapeRight,
    UIInterfaceOrientationMaskLandscapeLeft = 1u << UIInterfaceOrientationLandscapeLeft,
    UIInterfaceOrientationMaskLandscape =
        UIInterfaceOrientationMaskLandscapeLeft | UIInterfaceOrientationMaskLandscapeRight,
    UIInterfaceOrientationMaskAllButUpsideDown =
        UIInterfaceOrientationMaskPortrait | UIInterfaceOrientationMaskLandscape,
    UIInterfaceOrientationMaskAll =
        UIInterfaceOrientationMaskAllButUpsideDown | UIInterfaceOrientationMaskPortraitUpsideDown,
};

// A controller owns its view (made on first use by loadView). Appearance follows the device: the "will"
// callback runs at once, the "did" callback on a later pass of the main run loop, and a transition that is
// reversed before then never reports its "did".
class UIViewController : public std::enable_shared_from_this<UIViewController> {
  public:
    UIViewController() = default;
    virtual ~UIViewController() = default;
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    std::shared_ptr<UIView> view();
    void setView(std::shared_ptr<UIView> view);
    bool isViewLoaded() const { return view_ != nullptr; }

    bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
    void setWantsFullScreenLayout(bool wants) { wantsFullScreenLayout_ = wants; }

    // Overridable behaviour; the defaults are the device's.
    virtual void loadView();  // a plain view the size of the main screen
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
        return orientation == UIInterfaceOrientationPortrait;
    }
    virtual unsigned supportedInterfaceOrientations() { return UIInterfaceOrientationMaskAllButUpsideDown; }
    virtual bool shouldAutorotate() { return true; }
    virtual bool prefersStatusBarHidden() { return false; }
    virtual void didReceiveMemoryWarning() {}
    virtual void viewDidUnload() {}

    // Modal presentation; one presented controller at a time (a second present is refused and returns false).
    // The completion runs on a later pass of the main run loop.
    bool presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses the controller this one presents, or, when it presents none, this one from its presenter.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    std::shared_ptr<UIViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<UIViewController> presentingViewController() const { return presenting_.lock(); }

    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return appearance_; }
    // Used by windows and presentation: starts an appearing or disappearing transition.
    void beginAppearanceTransition(bool appearing, bool animated);

  private:
    std::shared_ptr<UIView> view_;
    bool wantsFullScreenLayout_ = false;
    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    Appearance appearance_ = Appearance::Disappeared;
    unsigned transition_ = 0;
};
