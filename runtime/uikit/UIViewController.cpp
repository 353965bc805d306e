/*
 * Drives a view controller's life: loading its view on demand, sending will/did appearance
 * messages, keeping the parent and child tree, and presenting or dismissing other controllers over
 * a window. Appearance is a small state machine stamped with a transition counter, so a delayed
 * "did" can tell that it has been overtaken. Presentation links are kept on the topmost parent of
 * a controller, and presenting, dismissing and the lookups climb the parent chain to find them.
 * Ownership runs downwards, with strong references to children and to the presented controller and
 * weak ones back up. Delayed work goes through later(), whose blocks mostly hold weak references
 * and check them before acting.
 */
#include "runtime/uikit/UIInterfaceOrientation.h"
#include "runtime/uikit/UIViewController.h"

#include <algorithm>
#include <cmath>

#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSTimer.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UINavigationController.h"
#include "runtime/uikit/UINavigationItem.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIWindow.h"

namespace {

// While a presentation adds its view, the controllers that appear report "did" after the animation.
double& appearanceDelay() {
    // Shared by the whole process, and above 0 only while presentViewController adds a view with
    // animation. viewVisibilityChanged reads it both as the wait before "did" and as the animated
    // flag.
    static double delay = 0;
    return delay;
}

bool& transitionsFinish() {
    static bool finish = true;
    return finish;
}

// After `delay` on the clock, or on a later pass for none.
void later(double delay, std::function<void()> block) {
    if (delay <= 0) {
        NSRunLoop::mainRunLoop().post(std::move(block));
        return;
    }
    NSTimer::scheduledTimerWithTimeInterval(delay, false, [block = std::move(block)](NSTimer&) { block(); });
}

// The controllers whose views lie in `view`'s subtree, parents first.
void collectControllers(const std::shared_ptr<UIView>& view,
                        std::vector<std::weak_ptr<UIViewController>>& out) {
    // isViewLoaded() is asked before view(), because view() would load a view just to compare it.
    if (auto c = view->viewController(); c && c->isViewLoaded() && c->view() == view) out.push_back(c);
    for (const auto& child : view->subviews()) collectControllers(child, out);
}

}  // namespace

std::shared_ptr<UIView> UIViewController::view() {
    if (!view_) {
        loadView();
        // A loadView override may leave no view behind; a plain screen-sized one then stands in,
        // so callers get a non-null view.
        if (!view_) view_ = std::make_shared<UIView>(UIScreen::mainScreen()->bounds());
        // view_ is set and linked before viewDidLoad runs, so an override that calls view() gets
        // this view back instead of loading again.
        adoptView();
        viewDidLoad();
    }
    return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
    view_ = std::move(view);
    adoptView();
}

void UIViewController::adoptView() {
    // The link back is weak, since the controller owns the view and a strong one would keep both
    // alive forever.
    if (view_) view_->controller_ = weak_from_this();
}

void UIViewController::loadView() {
    view_ = std::make_shared<UIView>(UIScreen::mainScreen()->bounds());
}

void UIViewController::setTitle(std::string title) {
    title_ = std::move(title);
    navigationItem()->setTitle(title_);
}

std::shared_ptr<UINavigationItem> UIViewController::navigationItem() {
    if (!navigationItem_) {
        navigationItem_ = std::make_shared<UINavigationItem>();
        // The item is made on first request, so it picks up a title set earlier; later changes
        // reach it through setTitle.
        navigationItem_->setTitle(title_);
    }
    return navigationItem_;
}

// Goes from the controller to its view's superview, or to the parent controller when the view is
// not loaded or has no superview. Reads view_ directly so that asking does not load the view.
std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
    if (view_) {
        if (auto parent = view_->superview()) return parent;
    }
    return parent_.lock();
}

// --- appearance ---

void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
    // Repeating the current direction is ignored, so "will" is sent once per change. Reversing
    // halfway is allowed: Appearing can go straight to Disappearing, and the "did" of the
    // abandoned direction is not sent.
    if (appearing && (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared)) return;
    if (!appearing && (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared))
        return;
    // Marks any "did" still waiting from an earlier transition as stale.
    ++transition_;
    appearance_ = appearing ? Appearance::Appearing : Appearance::Disappearing;
    appearanceAnimated_ = animated;
    if (appearing) {
        viewWillAppear(animated);
    } else {
        viewWillDisappear(animated);
    }
}

// Uses the animated flag saved at the start, so "will" and "did" agree. In a settled state it does
// nothing, so a second call is harmless.
void UIViewController::endAppearanceTransition() {
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    }
}

void UIViewController::viewVisibilityChanged(bool visible) {
    const unsigned before = transition_;
    const double delay = appearanceDelay();
    beginAppearanceTransition(visible, delay > 0);
    if (transition_ == before) return;  // already on the way there
    // The number this transition got is kept for the delayed block. If appearing made it 1 and the
    // view leaves before the delay ends, it becomes 2: the first block sees 1 against 2 and stops,
    // and only the second reports its "did".
    const unsigned transition = transition_;
    std::weak_ptr<UIViewController> weak = weak_from_this();
    later(delay, [weak, transition] {
        auto self = weak.lock();
        if (!self || self->transition_ != transition) return;  // gone, or reversed before it finished
        self->endAppearanceTransition();
    });
}

// --- containment ---

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child) {
    if (!child || child.get() == this) return;
    if (child->parent_.lock().get() == this) return;
    // A child has one parent at a time, so it leaves the old one, with its will and did calls,
    // before joining this one.
    if (child->parent_.lock()) {
        child->willMoveToParentViewController(nullptr);
        child->removeFromParentViewController();
    }
    // The child hears "will" before the tree changes. didMoveToParentViewController is not called
    // here for the new parent.
    child->willMoveToParentViewController(shared_from_this());
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void UIViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent) return;
    auto self = shared_from_this();  // the parent may hold the only reference
    auto& list = parent->children_;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    // Starts at the parent, so a navigation controller does not find itself; the nearest one above
    // wins.
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(p)) return nav;
    }
    return nullptr;
}

void UIViewController::setTransitionsFinishForTesting(bool finish) {
    transitionsFinish() = finish;
}

// Swaps the views of two children of this controller. Returns false, with nothing changed and no
// completion, unless both are already children and the view of `from` is loaded and sits in a
// superview. The children list is left as it is.
bool UIViewController::transitionFromViewController(const std::shared_ptr<UIViewController>& from,
                                                    const std::shared_ptr<UIViewController>& to,
                                                    double duration, unsigned options,
                                                    const std::function<void()>& animations,
                                                    std::function<void(bool)> completion) {
    if (!from || !to || from == to) return false;
    if (from->parent_.lock().get() != this || to->parent_.lock().get() != this) return false;
    if (!from->isViewLoaded()) return false;
    auto container = from->view()->superview();
    if (!container) return false;
    auto toView = to->view();
    if (toView->superview() != container) container->insertSubviewAboveSubview(toView, from->view());
    // Runs directly, not inside an animation block of its own; duration only decides when the old
    // view leaves and completion is called.
    if (animations) animations();
    // Read now, so changing the setting later does not alter a transition already under way.
    const bool finished = transitionsFinish();
    std::weak_ptr<UIViewController> weakFrom = from, weakSelf = weak_from_this();
    auto end = [weakFrom, weakSelf, finished, completion = std::move(completion),
                container = std::weak_ptr<UIView>(container)] {
        // If the old view has meanwhile moved to another superview, it is left there.
        if (auto f = weakFrom.lock(); f && f->isViewLoaded() && f->view()->superview() == container.lock())
            f->view()->removeFromSuperview();
        if (completion && weakSelf.lock()) completion(finished);
    };
    if (duration <= 0) {
        from->view()->removeFromSuperview();  // the swap at once, the completion on a later pass
        later(0, end);
        return true;
    }
    later(duration, end);
    return true;
}

// --- presentation ---

UIInterfaceOrientation UIViewController::orientationFor(UIInterfaceOrientation current) {
    const unsigned mask = supportedInterfaceOrientations();
    // The mask has one bit per orientation, at the position of its enum value. The current
    // orientation wins if allowed; otherwise the first allowed in the order below, so a mask with
    // both landscapes gives LandscapeRight when the interface is in portrait.
    if (mask & (1u << current)) return current;
    for (auto candidate : {UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeRight,
                           UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationPortraitUpsideDown}) {
        if (mask & (1u << candidate)) return candidate;
    }
    return current;
}

void UIViewController::layoutViewInWindow(const std::shared_ptr<UIWindow>& window) {
    if (!window) return;
    auto app = UIApplication::sharedApplication();
    const UIInterfaceOrientation current = app->statusBarOrientation();
    const UIInterfaceOrientation o = orientationFor(current);
    // From version 8 on a window's coordinates follow the interface orientation; before, they are portrait.
    const UIInterfaceOrientation space =
        UIDevice::currentDevice()->systemVersionFloat() >= 8.0f ? current : UIInterfaceOrientationPortrait;
    double delta = UIInterfaceOrientationAngle(o) - UIInterfaceOrientationAngle(space);
    // True when the two orientations are an odd number of quarter turns apart: 3π/2 leaves π/2
    // after the remainder by π, while 0 and π leave 0. The tolerance absorbs rounding.
    const bool quarter = std::fabs(std::fmod(std::fabs(delta), M_PI) - M_PI / 2) < 1e-6;
    CGSize size = window->bounds().size;
    // The size is in the view's own, unrotated axes. In a 320 by 480 window a quarter turn needs
    // bounds of 480 by 320, which cover the window once rotated about its centre.
    if (quarter) std::swap(size.width, size.height);
    auto v = view();
    v->setTransform(CGAffineTransformMakeRotation(delta));
    v->setBounds(CGRect{CGPoint{}, size});
    CGRect wb = window->bounds();
    v->setCenter(CGPoint{CGRectGetMidX(wb), CGRectGetMidY(wb)});
    orientation_ = o;
}

std::shared_ptr<UIViewController> UIViewController::presentationContext() {
    auto context = shared_from_this();
    while (auto parent = context->parent_.lock()) context = parent;
    return context;
}

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const {
    for (const UIViewController* c = this; c;) {
        // The nearest controller up the chain with a presentation answers, so a child sees what
        // its container presents.
        if (c->presented_) return c->presented_;
        auto parent = c->parent_.lock();
        c = parent.get();  // the parent holds its children, so it outlives this loop's step
    }
    return nullptr;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const {
    for (const UIViewController* c = this; c;) {
        if (auto presenter = c->presenting_.lock()) return presenter;
        auto parent = c->parent_.lock();
        c = parent.get();
    }
    return nullptr;
}

bool UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller,
                                             bool animated, std::function<void()> completion) {
    // Hands over to the topmost parent, which holds the link for its whole tree.
    if (auto context = presentationContext(); context.get() != this)
        return context->presentViewController(controller, animated, std::move(completion));
    // One presentation at a time per presenter, and a controller already presented elsewhere is
    // refused; completion is then not called.
    if (!controller || presented_ || controller.get() == this || controller->presenting_.lock()) {
        return false;
    }
    presented_ = controller;
    controller->presenting_ = weak_from_this();
    const double duration = animated ? presentationDuration : 0;
    if (auto window = view()->window()) {
        // Over the key window the interface turns to what the presented controller takes.
        auto app = UIApplication::sharedApplication();
        const UIInterfaceOrientation current = app->statusBarOrientation();
        const UIInterfaceOrientation wanted = controller->orientationFor(current);
        if (wanted != current && window->isKeyWindow()) {
            // Remembers the turn so that dismissal can undo it.
            controller->orientationBefore_ = current;
            controller->orientationTurnedTo_ = wanted;
            app->setStatusBarOrientation(wanted, animated);
        }
        // Comes after the status bar turn, because the layout reads the status bar orientation.
        controller->layoutViewInWindow(window);
        // Saved and put back rather than zeroed, as a controller appearing here may itself present
        // another one.
        const double saved = appearanceDelay();
        appearanceDelay() = duration;
        window->addSubview(controller->view());
        appearanceDelay() = saved;
    }
    if (completion) {
        std::weak_ptr<UIViewController> weak = weak_from_this();
        later(duration, [weak, completion = std::move(completion)] {
            if (weak.lock()) completion();
        });
    }
    return true;
}

UIViewController::OrientationTurn UIViewController::takeOrientationTurn(
    const std::vector<std::shared_ptr<UIViewController>>& stack) {
    // The lowest turn holds the orientation from before; the highest the one the status bar should show.
    OrientationTurn turn{UIInterfaceOrientationUnknown, UIInterfaceOrientationUnknown};
    for (const auto& c : stack) {
        if (c->orientationTurnedTo_ == UIInterfaceOrientationUnknown) continue;
        // Example: one controller turned Portrait to LandscapeRight and the one above it
        // LandscapeRight to LandscapeLeft; the result is before Portrait, turnedTo LandscapeLeft.
        // The records are cleared as they are read, so a turn is undone once.
        if (turn.before == UIInterfaceOrientationUnknown) turn.before = c->orientationBefore_;
        turn.turnedTo = c->orientationTurnedTo_;
        c->orientationBefore_ = c->orientationTurnedTo_ = UIInterfaceOrientationUnknown;
    }
    return turn;
}

void UIViewController::turnBack(const OrientationTurn& turn, bool animated) {
    if (turn.before == UIInterfaceOrientationUnknown) return;
    auto app = UIApplication::sharedApplication();
    // If the status bar no longer shows the orientation the presentation set, something else has
    // changed it since, and it is left alone.
    if (app->statusBarOrientation() == turn.turnedTo) app->setStatusBarOrientation(turn.before, animated);
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    auto context = presentationContext();
    // A controller that has presented something dismisses that; otherwise it is dismissed itself
    // by its presenter. With A presenting B and B presenting C, a call on B or on C removes C, and
    // a call on A removes both.
    std::shared_ptr<UIViewController> presenter = context->presented_ ? context : context->presenting_.lock();
    std::weak_ptr<UIViewController> weakPresenter = presenter;
    auto finish = [weakPresenter, completion = std::move(completion)] {
        if (completion && weakPresenter.lock()) completion();
    };
    if (!presenter || !presenter->presented_) {
        later(0, finish);
        return;
    }
    // Everything presented from here up, bottom first.
    std::vector<std::shared_ptr<UIViewController>> stack;
    // These strong references keep the controllers alive while the links between them are cut
    // below.
    for (auto c = presenter->presented_; c; c = c->presented_) stack.push_back(c);
    for (auto& c : stack) {
        c->presenting_.reset();
        c->presented_.reset();
        // The keyboard goes down as the dismissal starts, in the orientation the leaving screens stand in.
        if (c->isViewLoaded()) c->view()->endEditing(true);
    }
    presenter->presented_.reset();
    if (!animated) {
        for (auto& c : stack) {
            if (c->isViewLoaded()) c->view()->removeFromSuperview();
        }
        // On a later pass, after the keyboard has gone down.
        later(0, [turn = takeOrientationTurn(stack), finish] {
            // The turn was taken from the controllers when this block was made, so the block needs
            // none of them; the status bar is compared only now.
            turnBack(turn, false);
            finish();
        });
        return;
    }
    // Animated: every controller on the way out hears "will" now, leaves and hears "did" at the end.
    std::vector<std::weak_ptr<UIViewController>> leaving;
    for (auto& c : stack) {
        // Gathered while the views are still in place, and including child controllers inside
        // them; ones not in a visible window get no messages from here.
        if (c->isViewLoaded() && c->view()->isInVisibleWindow()) collectControllers(c->view(), leaving);
    }
    for (auto& weak : leaving) {
        // Moves them to Disappearing now, so a visibility change reported when the views are
        // removed finds them on the way out and does not send "will" again.
        if (auto c = weak.lock()) c->beginAppearanceTransition(false, true);
    }
    std::vector<std::weak_ptr<UIView>> views;
    for (auto& c : stack) {
        if (c->isViewLoaded()) views.push_back(c->view());
    }
    // The stack is kept alive until its views have gone, as the device's animation holds them.
    later(presentationDuration, [stack, views, leaving, finish] {
        for (auto& weak : views) {
            if (auto v = weak.lock()) v->removeFromSuperview();
        }
        for (auto& weak : leaving) {
            // Follows the removal, so "did" is heard once the views have left.
            if (auto c = weak.lock()) c->endAppearanceTransition();
        }
        turnBack(takeOrientationTurn(stack), true);
        finish();
    });
}
