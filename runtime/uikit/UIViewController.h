#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/uikit/UIGeometry.h"
#include "runtime/uikit/UIInterfaceOrientation.h"
#include "runtime/uikit/UIView.h"

class UINavigationController;
class UINavigationItem;

enum UIViewAnimationTransitionOptions : unsigned { UIViewAnimationOptionTransitionNone = 0 };

// A controller owns its view (made on first use by loadView) and its child controllers.
//
// Appearance follows the view: when the controller's view enters or leaves a shown window (added, removed,
// the window shown or hidden, a root change, a presentation, a transition), the "will" callback runs at once
// and the "did" callback on a later pass of the main run loop (after the animation, for an animated
// presentation). A transition reversed before its "did" never reports it. Child controllers hear of it
// through their own views, which lie inside the parent's.
class UIViewController : public UIResponder, public std::enable_shared_from_this<UIViewController> {
  public:
    UIViewController() = default;
    ~UIViewController() override = default;
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    // Subclasses override: what dumps show.
    virtual const char* className() const { return "UIViewController"; }

    std::shared_ptr<UIView> view();
    void setView(std::shared_ptr<UIView> view);
    bool isViewLoaded() const { return view_ != nullptr; }

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    std::shared_ptr<UINavigationItem> navigationItem();
    unsigned edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
    void setEdgesForExtendedLayout(unsigned edges) { edgesForExtendedLayout_ = edges; }
    bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
    void setWantsFullScreenLayout(bool wants) { wantsFullScreenLayout_ = wants; }

    // Overridable behaviour; the defaults are the device's.
    virtual void loadView();  // a plain view the size of the main screen
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void viewWillLayoutSubviews() {}
    virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
        return orientation == UIInterfaceOrientationPortrait;
    }
    virtual unsigned supportedInterfaceOrientations() { return UIInterfaceOrientationMaskAllButUpsideDown; }
    virtual bool shouldAutorotate() { return true; }
    virtual bool prefersStatusBarHidden() { return false; }
    virtual void didReceiveMemoryWarning() {}
    virtual void viewDidUnload() {}
    virtual void willMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) {}
    virtual void didMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) {}

    // --- containment ---
    // The child leaves its old parent first (hearing willMove with null); willMove with this parent is sent
    // here, didMove is the caller's to send, as on the device.
    void addChildViewController(const std::shared_ptr<UIViewController>& child);
    // Sends didMove with null; willMove is the caller's to send.
    void removeFromParentViewController();
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children_; }
    std::shared_ptr<UIViewController> parentViewController() const { return parent_.lock(); }
    // The nearest navigation controller up the parents, if any.
    std::shared_ptr<UINavigationController> navigationController() const;

    // Replaces a child's view by another child's in the same superview. With no duration the views swap at
    // once; otherwise the old view leaves when the duration has passed on the clock. The animations run at
    // the start; the completion hears whether the transition finished, on a later pass. False (and nothing
    // happens) unless both are children of this controller and the old one's view is in a superview.
    bool transitionFromViewController(const std::shared_ptr<UIViewController>& from,
                                      const std::shared_ptr<UIViewController>& to, double duration,
                                      unsigned options, const std::function<void()>& animations,
                                      std::function<void(bool finished)> completion);
    // Tests: make transitions report finished = false (as an interrupted one does on the device).
    static void setTransitionsFinishForTesting(bool finish);

    // --- presentation ---
    // Modal presentation over this controller's window; one presented controller at a time (a second
    // present is refused and returns false). A child controller presents from its presenting context: the
    // top of its parent chain (a screen inside a navigation controller presents on the navigation
    // controller), so dismissing that context takes the presentation along. Animated presentations take
    // presentationDuration on the clock; the completion runs after that (on a later pass without
    // animation).
    // Orientation: the presented view is laid out in the current interface orientation when the controller
    // supports it, else in the first one it does (portrait first). When that happens over the key window
    // the interface turns with it, as on the device: the status bar (and with it the screen's bounds from
    // version 8 on, the keyboard and snapshots) takes the presented controller's orientation, and the
    // orientation from before comes back when that controller is dismissed (unless the status bar was turned
    // meanwhile). A controller presented over another window only stands turned in it.
    bool presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses the controller this one (or its presenting context) presents, with everything presented on
    // top of it; or, when it presents none, this one (its context) from its presenter.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    // As on the device, a child answers for its presenting context: what the nearest ancestor presents, and
    // who presents the nearest presented ancestor.
    std::shared_ptr<UIViewController> presentedViewController() const;
    std::shared_ptr<UIViewController> presentingViewController() const;
    static constexpr double presentationDuration = 0.3;

    // The orientation the view was last laid out in.
    UIInterfaceOrientation interfaceOrientation() const { return orientation_; }
    // Lays the view out to fill `window` in the orientation this controller takes (see presentation).
    void layoutViewInWindow(const std::shared_ptr<UIWindow>& window);
    // The orientation this controller takes when the interface stands in `current`: that one when it is
    // supported, else the first supported one (portrait first).
    UIInterfaceOrientation orientationFor(UIInterfaceOrientation current);

    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return appearance_; }
    // The "will" callback now (ignored when already on the way there) ...
    void beginAppearanceTransition(bool appearing, bool animated);
    // ... and the "did" callback.
    void endAppearanceTransition();

    // The view's superview, else the parent controller.
    std::shared_ptr<UIResponder> nextResponder() const override;

  protected:
    std::shared_ptr<UIResponder> responderSelf() override { return shared_from_this(); }

  private:
    friend class UIView;
    void viewVisibilityChanged(bool visible);
    void adoptView();
    // The top of the parent chain: where presentations of this controller go.
    std::shared_ptr<UIViewController> presentationContext();
    // When the controllers of `stack` leave, the interface orientation that one of them turned comes back
    // (unless it was turned meanwhile): taken from them as they leave, turned back after they have gone.
    struct OrientationTurn {
        UIInterfaceOrientation before, turnedTo;
    };
    static OrientationTurn takeOrientationTurn(const std::vector<std::shared_ptr<UIViewController>>& stack);
    static void turnBack(const OrientationTurn& turn, bool animated);

    std::shared_ptr<UIView> view_;
    std::string title_;
    std::shared_ptr<UINavigationItem> navigationItem_;
    unsigned edgesForExtendedLayout_ = UIRectEdgeAll;
    bool wantsFullScreenLayout_ = false;
    std::vector<std::shared_ptr<UIViewController>> children_;
    std::weak_ptr<UIViewController> parent_;
    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    // Set while this presented controller holds the interface in an orientation it turned it to: the one
    // from before, and the one it set.
    UIInterfaceOrientation orientationBefore_ = UIInterfaceOrientationUnknown;
    UIInterfaceOrientation orientationTurnedTo_ = UIInterfaceOrientationUnknown;
    UIInterfaceOrientation orientation_ = UIInterfaceOrientationUnknown;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;
    unsigned transition_ = 0;
};
