/*
 * Keeps a tree of views with their geometry, touches, layout and animations. The animatable
 * setters write the model value at once and pass the value shown before to animateChange, which
 * records an animation when a block is open; the presentation getters then blend between the two
 * by the clock. Tree edits go through insertSubview and removeFromSuperview, which keep the child
 * list, the back pointer and the visibility notices in step. Layout is lazy: a request sets a flag
 * and posts one pass over the application's windows.
 */
#include "runtime/uikit/UIView.h"

#include <algorithm>
#include <cmath>

#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIViewAnimation.h"
#include "runtime/uikit/UIViewController.h"
#include "runtime/uikit/UIWindow.h"

namespace {

// One layout pass per run-loop pass over the shown windows, asked for by setNeedsLayout. The token lives in
// the posted block, so a loop reset that drops the block lets the next request post again.
std::weak_ptr<int>& pendingLayoutPass() {
    static std::weak_ptr<int> token;
    return token;
}

void scheduleLayoutPass() {
    // Ten requests before the loop runs still post one block, because the waiting block keeps the
    // token alive.
    if (!pendingLayoutPass().expired()) return;
    auto token = std::make_shared<int>(0);
    pendingLayoutPass() = token;
    NSRunLoop::mainRunLoop().post([token] {
        // Cleared before the layout: the running block still holds the token, so a setNeedsLayout
        // made during the pass would otherwise find it alive and post nothing.
        pendingLayoutPass().reset();
        for (const auto& window : UIApplication::sharedApplication()->windows()) window->layoutIfNeeded();
    });
}

CGPoint lerp(CGPoint a, CGPoint b, double p) { return CGPoint{a.x + (b.x - a.x) * p, a.y + (b.y - a.y) * p}; }
double lerp(double a, double b, double p) { return a + (b - a) * p; }

// The transform acts around the centre, so the box is built around the origin, transformed, then
// moved. Bounds of 100 by 50 with centre (60, 40) give the frame (10, 15, 100, 50), and with a
// quarter turn (35, -10, 50, 100). The origin of the bounds plays no part.
CGRect frameOf(const CGRect& bounds, const CGPoint& center, const CGAffineTransform& t) {
    CGRect local = CGRectMake(-bounds.size.width / 2, -bounds.size.height / 2, bounds.size.width, bounds.size.height);
    CGRect r = CGAffineTransformIsIdentity(t) ? local : CGRectApplyAffineTransform(local, t);
    return CGRectOffset(r, center.x, center.y);
}

}  // namespace

// Sets the fields directly, so no layout is asked for and no animation starts. A negative size is
// turned round first: (10, 10, -4, 6) becomes (6, 10, 4, 6) with centre (8, 13).
UIView::UIView(const CGRect& frame) {
    CGRect f = CGRectStandardize(frame);
    bounds_ = CGRect{CGPoint{}, f.size};
    center_ = CGPoint{CGRectGetMidX(f), CGRectGetMidY(f)};
}

UIView::~UIView() {
    // A child may outlive its parent through other references, and its plain back pointer would
    // then dangle.
    for (auto& child : subviews_) child->superview_ = nullptr;
}

// --- geometry ---

CGRect UIView::frame() const { return frameOf(bounds_, center_, transform_); }

void UIView::setFrame(const CGRect& frame) {
    CGRect f = CGRectStandardize(frame);
    CGSize size = f.size;
    const auto& t = transform_;
    if (!CGAffineTransformIsIdentity(t)) {
        // The size whose transformed box is the frame, for scales and quarter turns.
        if (std::fabs(t.b) < 1e-9 && std::fabs(t.c) < 1e-9 && t.a != 0 && t.d != 0) {
            // With a scale of 2, a 100 by 50 frame needs bounds of 50 by 25. The absolute value
            // lets mirrored views through.
            size = CGSize{f.size.width / std::fabs(t.a), f.size.height / std::fabs(t.d)};
        } else if (std::fabs(t.a) < 1e-9 && std::fabs(t.d) < 1e-9 && t.b != 0 && t.c != 0) {
            // A quarter turn swaps the axes: the frame's height comes from the bounds' width
            // through b, and its width from the bounds' height through c.
            size = CGSize{f.size.height / std::fabs(t.b), f.size.width / std::fabs(t.c)};
        }
    }
    setCenter(CGPoint{CGRectGetMidX(f), CGRectGetMidY(f)});
    // Keeps the bounds origin, so a scrolled view stays scrolled when its frame changes.
    setBounds(CGRect{bounds_.origin, size});
}

void UIView::setBounds(const CGRect& bounds) {
    CGRect b = CGRectStandardize(bounds);
    if (b == bounds_) return;
    const CGSize oldSize = bounds_.size;
    // Read before the write: afterwards, with no animation running, it would equal the new value
    // and there would be nothing to animate. During an animation it is what shows now, so a new
    // one starts from there without a jump.
    const auto before = presentationValue();
    bounds_ = b;
    animateChange(Key::Bounds, before);
    // A change of origin alone only scrolls the content, so it needs neither autoresizing nor
    // layout.
    if (oldSize != b.size) {
        // Children are moved through setFrame, so inside an animation block they animate along
        // with this view.
        if (autoresizesSubviews_) resizeSubviews(oldSize);
        setNeedsLayout();
    }
}

void UIView::setCenter(const CGPoint& center) {
    if (center == center_) return;
    const auto before = presentationValue();
    center_ = center;
    animateChange(Key::Center, before);
}

void UIView::setTransform(const CGAffineTransform& transform) {
    if (transform == transform_) return;
    const auto before = presentationValue();
    transform_ = transform;
    animateChange(Key::Transform, before);
}

void UIView::sizeToFit() {
    CGRect f = frame();
    CGSize fit = sizeThatFits(bounds_.size);
    // With no transform the top left corner stays where it is and the centre moves with the new
    // size.
    setFrame(CGRect{f.origin, fit});
}

void UIView::resizeSubviews(const CGSize& oldSize) {
    // The device's rule: per axis the change is shared among the flexible parts (margins and size) in
    // proportion to their current lengths, or evenly when those are all zero.
    auto share = [](double delta, bool flexLow, double low, bool flexSize, double size, bool flexHigh, double high,
                    double& outLow, double& outSize) {
        outLow = 0;
        outSize = 0;
        int count = int(flexLow) + int(flexSize) + int(flexHigh);
        // Leaving here when nothing is flexible also keeps the division by count below from
        // dividing by zero.
        if (count == 0 || delta == 0) return;
        // Take a width going from 100 to 160 and a child at x 10 with width 40, both flexible, and
        // a fixed right margin of 50. The total is 50, so x gains 60 * 10 / 50 = 12 and the width
        // gains 48: x 22, width 88, right margin still 50.
        double total = (flexLow ? std::max(0.0, low) : 0) + (flexSize ? std::max(0.0, size) : 0) +
                       (flexHigh ? std::max(0.0, high) : 0);
        auto part = [&](bool flex, double length) {
            if (!flex) return 0.0;
            // A negative length, as for a child that hangs over the edge, counts as zero and so
            // takes no share of the wrong sign.
            return total > 0 ? delta * std::max(0.0, length) / total : delta / count;
        };
        outLow = part(flexLow, low);
        // The high margin's share is not returned: it is whatever the low margin and the size
        // leave over.
        outSize = part(flexSize, size);
    };
    for (const auto& child : subviews_) {
        unsigned m = child->autoresizingMask_;
        if (m == UIViewAutoresizingNone) continue;
        // This frame still belongs to the old size, while bounds_ already holds the new one, so
        // the high margins below are measured with oldSize.
        CGRect f = child->frame();
        double dx, dw, dy, dh;
        share(bounds_.size.width - oldSize.width, m & UIViewAutoresizingFlexibleLeftMargin, f.origin.x,
              m & UIViewAutoresizingFlexibleWidth, f.size.width, m & UIViewAutoresizingFlexibleRightMargin,
              oldSize.width - f.origin.x - f.size.width, dx, dw);
        share(bounds_.size.height - oldSize.height, m & UIViewAutoresizingFlexibleTopMargin, f.origin.y,
              m & UIViewAutoresizingFlexibleHeight, f.size.height, m & UIViewAutoresizingFlexibleBottomMargin,
              oldSize.height - f.origin.y - f.size.height, dy, dh);
        child->setFrame(CGRectMake(f.origin.x + dx, f.origin.y + dy, f.size.width + dw, f.size.height + dh));
    }
}

// A view without a parent is its own root. Comparing roots tells whether two views are in the same
// tree.
const UIView* UIView::root() const {
    const UIView* v = this;
    for (const UIView* parent = v->superview_; parent; parent = parent->superview_) v = parent;
    return v;
}

namespace {
// Measures the point from the middle of the bounds, transforms it and sets it down from the
// centre. With bounds origin (0, 20), size 100 by 100, centre (50, 50) and no transform, (10, 30)
// becomes (-40, -40) from the middle and lands on (10, 10).
CGPoint toSuper(const UIView& v, CGPoint p) {
    CGRect b = v.bounds();
    CGPoint d{p.x - (b.origin.x + b.size.width / 2), p.y - (b.origin.y + b.size.height / 2)};
    CGPoint q = CGPointApplyAffineTransform(d, v.transform());
    return CGPoint{v.center().x + q.x, v.center().y + q.y};
}
// Undoes toSuper step by step in reverse. That works only for a transform with an inverse; a scale
// of zero loses the point.
CGPoint fromSuper(const UIView& v, CGPoint p) {
    CGRect b = v.bounds();
    CGPoint d{p.x - v.center().x, p.y - v.center().y};
    CGPoint q = CGPointApplyAffineTransform(d, CGAffineTransformInvert(v.transform()));
    return CGPoint{b.origin.x + b.size.width / 2 + q.x, b.origin.y + b.size.height / 2 + q.y};
}
}  // namespace

CGPoint UIView::toRootSpace(CGPoint p, bool includeRoot) const {
    const UIView* v = this;
    while (v) {
        const UIView* parent = v->superview_;
        // Stopping here leaves the point in the root's own bounds coordinates; with includeRoot it
        // takes one more step, into the space that the root's centre is given in.
        if (!parent && !includeRoot) break;
        p = toSuper(*v, p);
        v = parent;
    }
    return p;
}

CGPoint UIView::fromRootSpace(CGPoint p, bool includeRoot) const {
    // The way down starts at the root, but views link only upwards, so the chain is gathered first
    // and walked backwards.
    std::vector<const UIView*> chain;
    for (const UIView* v = this; v; v = v->superview_) chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it == chain.rbegin() && !includeRoot) continue;
        p = fromSuper(**it, p);
    }
    return p;
}

CGPoint UIView::convertPointToView(const CGPoint& point, const std::shared_ptr<UIView>& view) const {
    if (!view) return toRootSpace(point, false);
    if (view.get() == this) return point;
    // Within one tree the two paths meet in the root's bounds, so the root's own position and
    // transform have no effect.
    if (view->root() == root()) return view->fromRootSpace(toRootSpace(point, false), false);
    // Two trees have no view in common, so the paths meet one step further out, where both roots
    // are placed.
    return view->fromRootSpace(toRootSpace(point, true), true);
}

CGPoint UIView::convertPointFromView(const CGPoint& point, const std::shared_ptr<UIView>& view) const {
    if (!view) return fromRootSpace(point, false);
    if (view.get() == this) return point;
    if (view->root() == root()) return fromRootSpace(view->toRootSpace(point, false), false);
    return fromRootSpace(view->toRootSpace(point, true), true);
}

namespace {
// A turned rectangle is no longer upright, so all four corners are converted and the box around
// them is returned. It can be larger than the source: a 10 by 10 square turned by 45 degrees gives
// about 14.14 by 14.14.
template <class Convert>
CGRect convertCorners(const CGRect& rect, Convert convert) {
    CGRect r = CGRectStandardize(rect);
    CGPoint p[4] = {convert(r.origin), convert(CGPoint{r.origin.x + r.size.width, r.origin.y}),
                    convert(CGPoint{r.origin.x, r.origin.y + r.size.height}),
                    convert(CGPoint{r.origin.x + r.size.width, r.origin.y + r.size.height})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const auto& q : p) x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    // Quarter turns give whole numbers; keep them so.
    auto clean = [](double v) { double r = std::round(v); return std::fabs(v - r) < 1e-9 ? r : v; };
    return CGRectMake(clean(x0), clean(y0), clean(x1 - x0), clean(y1 - y0));
}
}  // namespace

CGRect UIView::convertRectToView(const CGRect& rect, const std::shared_ptr<UIView>& view) const {
    return convertCorners(rect, [&](CGPoint p) { return convertPointToView(p, view); });
}

CGRect UIView::convertRectFromView(const CGRect& rect, const std::shared_ptr<UIView>& view) const {
    return convertCorners(rect, [&](CGPoint p) { return convertPointFromView(p, view); });
}

// --- look ---

void UIView::setAlpha(double alpha) {
    // Clamped before the comparison, so 1.5 on a view already at 1 counts as no change.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == alpha_) return;
    const auto before = presentationValue();
    alpha_ = alpha;
    animateChange(Key::Alpha, before);
}

void UIView::setBackgroundColor(const UIColor& color) {
    if (color == backgroundColor_) return;
    const auto before = presentationValue();
    backgroundColor_ = color;
    animateChange(Key::Background, before);
}

// --- touches ---

bool UIView::pointInside(const CGPoint& point, const UIEvent*) const { return CGRectContainsPoint(bounds_, point); }

std::shared_ptr<UIView> UIView::hitTest(const CGPoint& point, const UIEvent* event) {
    // Tests the model alpha: a view fading out to 0 stops taking touches as soon as the block sets
    // it, while it can still be seen.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
    // A point outside ends the search for the whole subtree, so children that hang over the edge
    // get no touches there unless pointInside is overridden.
    if (!pointInside(point, event)) return nullptr;
    auto children = subviews_;  // an override may change the tree
    // The last subview is the front one, so the walk goes backwards and the first answer wins.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (auto hit = (*it)->hitTest(fromSuper(**it, point), event)) return hit;
    }
    return shared_from_this();
}

std::shared_ptr<UIResponder> UIView::nextResponder() const {
    // The controller counts only while this view is the one it holds; otherwise the chain goes
    // straight to the superview.
    if (auto controller = controller_.lock(); controller && controller->isViewLoaded() && controller->view().get() == this)
        return controller;
    return superview();
}

// --- tree ---

bool UIView::insertSubview(const std::shared_ptr<UIView>& view, std::size_t index) {
    if (!view || view.get() == this) return false;
    // Putting an ancestor below its own descendant would close a loop: the walks up the tree would
    // not end and the views would own each other.
    if (isDescendantOfView(view.get())) return false;
    auto keep = view;  // the old parent may hold the only reference
    const bool wasVisible = keep->isInVisibleWindow();
    if (UIView* old = keep->superview_) {
        // Moving: no appearance changes unless the move changes whether it is on screen.
        old->willRemoveSubview(keep);
        auto& list = old->subviews_;
        list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    }
    // Clamped after the removal, because a view that leaves this same parent makes the list one
    // shorter.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<long>(index), keep);
    // Set before the hook and the second visibility check, as both need to find the view in its
    // new place.
    keep->superview_ = this;
    didAddSubview(keep);
    const bool nowVisible = keep->isInVisibleWindow();
    // A move inside a shown window, or from one to another, reports nothing, so animations and the
    // first responder survive it.
    if (wasVisible != nowVisible) keep->subtreeVisibilityChanged(nowVisible);
    setNeedsLayout();
    keep->setNeedsLayout();
    return true;
}

bool UIView::addSubview(const std::shared_ptr<UIView>& view) {
    std::size_t end = subviews_.size();
    if (view && view->superview_ == this) --end;  // it leaves its own place first
    return insertSubview(view, end);
}

bool UIView::insertSubviewAtIndex(const std::shared_ptr<UIView>& view, long index) {
    // A negative index is caught before the cast, which would turn it into a huge number and put
    // the view on top.
    return insertSubview(view, index < 0 ? 0 : static_cast<std::size_t>(index));
}

bool UIView::insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling) {
    // A null view passes this test and is refused by insertSubview.
    if (!sibling || sibling->superview_ != this || view == sibling) return false;
    if (view && view->superview_ == this) {
        auto& list = subviews_;
        // Position among the others once the view has left its own place.
        std::vector<std::shared_ptr<UIView>> others;
        // Moving the first of three above the second: among the others the second is at 0, so the
        // view goes in at 1, between them. The sibling's old index would give 2 and put the view
        // on top.
        for (auto& v : list) if (v != view) others.push_back(v);
        auto at = std::find(others.begin(), others.end(), sibling) - others.begin();
        return insertSubview(view, static_cast<std::size_t>(at + 1));
    }
    auto at = std::find(subviews_.begin(), subviews_.end(), sibling) - subviews_.begin();
    return insertSubview(view, static_cast<std::size_t>(at + 1));
}

bool UIView::insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling) {
    if (!sibling || sibling->superview_ != this || view == sibling) return false;
    std::vector<std::shared_ptr<UIView>> others;
    for (auto& v : subviews_) if (v != view) others.push_back(v);
    auto at = std::find(others.begin(), others.end(), sibling) - others.begin();
    // Inserting at the sibling's own index pushes the sibling one place forward, which leaves the
    // view just behind it.
    return insertSubview(view, static_cast<std::size_t>(at));
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view) {
    // Adding it again moves it to the end of the list, the front. The parent's remove and add
    // hooks run for the move.
    if (view && view->superview_ == this) addSubview(view);
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view) {
    if (view && view->superview_ == this) insertSubview(view, 0);
}

void UIView::removeFromSuperview() {
    if (!superview_) return;
    UIView* parent = superview_;
    auto keepParent = superview();  // empty while the parent is still being made
    // The parent's list may hold the last other reference, so this one keeps the view alive until
    // the method ends.
    auto self = shared_from_this();
    // Must be read before superview_ is cleared, since window() climbs through it.
    const bool wasVisible = isInVisibleWindow();
    parent->willRemoveSubview(self);
    auto& list = parent->subviews_;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    superview_ = nullptr;
    parent->setNeedsLayout();
    // Told last, so the controllers and hooks that run from here find the view already out of its
    // parent.
    if (wasVisible) subtreeVisibilityChanged(false);
}

bool UIView::isDescendantOfView(const UIView* view) const {
    if (!view) return false;
    if (view == this) return true;
    for (const UIView* parent = superview_; parent; parent = parent->superview_) {
        if (parent == view) return true;
    }
    return false;
}

std::shared_ptr<UIView> UIView::superview() const {
    // Also null while no shared_ptr owns the parent yet, as when a constructor adds subviews.
    return superview_ ? std::const_pointer_cast<UIView>(superview_->weak_from_this().lock()) : nullptr;
}

std::shared_ptr<UIWindow> UIView::window() const {
    // The base only passes the question up; an override above must answer it, and a tree without
    // one gives null.
    return superview_ ? superview_->window() : nullptr;
}

bool UIView::isInVisibleWindow() const {
    auto w = window();
    return w && !w->isHidden();
}

void UIView::forEachInSubtree(const std::function<void(UIView&)>& visit) {
    auto keep = shared_from_this();
    visit(*this);
    // Copied after the visit, so views that the visitor adds here are walked too. The copy also
    // lets it remove views safely during the walk, though a removed child is still visited.
    auto children = subviews_;
    for (auto& child : children) child->forEachInSubtree(visit);
}

void UIView::subtreeVisibilityChanged(bool visible) {
    forEachInSubtree([visible](UIView& v) {
        if (!visible) {
            // Each view drops its animations and gives up the first responder before its own
            // controller and hook hear that it is gone.
            v.removeAllAnimations();
            if (v.isFirstResponder()) v.resignFirstResponder();
        }
        if (auto controller = v.controller_.lock(); controller && controller->isViewLoaded() &&
                                                     controller->view().get() == &v) {
            controller->viewVisibilityChanged(visible);
        }
        v.didChangeVisibility(visible);
    });
}

std::shared_ptr<UIView> UIView::viewWithTag(int tag) {
    // Views start with tag 0, so a search for 0 gives this view itself unless it was tagged.
    if (tag_ == tag) return shared_from_this();
    for (auto& child : subviews_) {
        if (auto found = child->viewWithTag(tag)) return found;
    }
    return nullptr;
}

std::shared_ptr<UIView> UIView::viewWithName(const std::string& name) {
    // Names start empty, so an empty search would otherwise match the first unnamed view.
    if (name.empty()) return nullptr;
    if (name_ == name) return shared_from_this();
    for (auto& child : subviews_) {
        if (auto found = child->viewWithName(name)) return found;
    }
    return nullptr;
}

// --- layout ---

void UIView::layoutSubviews() { ++layoutCount_; }

void UIView::setNeedsLayout() {
    // The flag stays set on a view outside the application's windows until some layoutIfNeeded
    // call reaches it.
    needsLayout_ = true;
    scheduleLayoutPass();
}

void UIView::layoutIfNeeded() {
    auto keep = shared_from_this();
    if (needsLayout_) {
        // Cleared before the call, so a setNeedsLayout made inside layoutSubviews stays set
        // instead of being wiped.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Children are walked even when this view needed nothing, as a flag may be set deeper down.
    // The copy comes after layoutSubviews, so subviews made there are laid out in the same pass.
    auto children = subviews_;
    for (auto& child : children) child->layoutIfNeeded();
}

bool UIView::endEditing(bool force) {
    auto responder = UIResponder::currentFirstResponder();
    auto view = std::dynamic_pointer_cast<UIView>(responder);
    // True also when there is no first responder or it is not a view: nothing here is left to
    // resign.
    if (!view || !view->isDescendantOfView(this)) return true;
    // Force skips only this question; the result below still tells whether the view really
    // resigned.
    if (!force && !view->canResignFirstResponder()) return false;
    view->resignFirstResponder();
    return !view->isFirstResponder();
}

// --- animation ---

void UIView::animateWithDuration(double duration, const std::function<void()>& animations,
                                 std::function<void(bool)> completion) {
    animateWithDuration(duration, 0, 0, animations, std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, unsigned options,
                                 const std::function<void()>& animations, std::function<void(bool)> completion) {
    auto& state = UIViewAnimationState::shared();
    state.push(duration, delay, options, std::move(completion));
    // Runs at once, between push and pop, so the changes it makes are recorded under this entry.
    if (animations) animations();
    state.pop();
}

void UIView::beginAnimations(const std::string&) {
    // The entry stays open until commitAnimations, so the two calls must be paired, or later
    // changes would be animated too.
    UIViewAnimationState::shared().push(0.2, 0, 0, {});  // the device's default duration
}

void UIView::setAnimationDuration(double duration) {
    auto& s = UIViewAnimationState::shared();
    // Adjusts the innermost open entry and does nothing outside one. Animations already recorded
    // share the transaction, so they take the new duration as well.
    if (!s.stack.empty()) s.stack.back().transaction->duration = std::max(0.0, duration);
}

void UIView::setAnimationDelay(double delay) {
    auto& s = UIViewAnimationState::shared();
    // The start is a point on the clock, not a length: a delay of 0.5 at time 12 gives 12.5. A
    // negative delay counts as none.
    if (!s.stack.empty()) s.stack.back().transaction->start = Clock::now() + std::max(0.0, delay);
}

void UIView::setAnimationCurve(unsigned curveOption) {
    auto& s = UIViewAnimationState::shared();
    if (!s.stack.empty()) s.stack.back().transaction->options = curveOption;
}

void UIView::commitAnimations() { UIViewAnimationState::shared().pop(); }

void UIView::setAnimationsEnabled(bool enabled) { UIViewAnimationState::shared().enabled = enabled; }

bool UIView::areAnimationsEnabled() { return UIViewAnimationState::shared().enabled; }

// animateChange drops the old animation before adding another for the same key, so the first match
// is enough.
const UIViewPropertyAnimation* UIView::animationFor(Key key) const {
    for (const auto& a : animations_) {
        if (a->key == static_cast<int>(key)) return a.get();
    }
    return nullptr;
}

void UIView::dropAnimation(Key key) {
    // Moved out first: a completion may run while the list is being changed.
    std::vector<std::shared_ptr<UIViewPropertyAnimation>> dropped;
    auto& list = animations_;
    for (auto it = list.begin(); it != list.end();) {
        if ((*it)->key == static_cast<int>(key)) {
            dropped.push_back(*it);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

void UIView::removeAllAnimations() {
    // Moved out first, so whatever the end of these animations sets off finds them no longer on
    // the view.
    auto dropped = std::move(animations_);
    // A moved-from vector has no promised contents, so it is emptied explicitly.
    animations_.clear();
}

UIViewAnimatedValue UIView::presentationValue() const {
    // The order must follow the fields of UIViewAnimatedValue: the centre goes into point, the
    // bounds into rect and alpha into number.
    return UIViewAnimatedValue{presentationCenter(), presentationBounds(), presentationTransform(), presentationAlpha(),
                               presentationBackgroundColor()};
}

// Must be called after the field has been written, because the target is read from the fields
// while the start comes in as `before`.
void UIView::animateChange(Key key, const UIViewAnimatedValue& before) {
    auto* context = UIViewAnimationState::shared().current();
    if (!context) {
        if (animationFor(key)) dropAnimation(key);  // set outright: the change shows at once
        return;
    }
    dropAnimation(key);  // replaced: its completion hears false
    auto animation = std::make_shared<UIViewPropertyAnimation>();
    animation->key = static_cast<int>(key);
    animation->from = before;
    animation->to = UIViewAnimatedValue{center_, bounds_, transform_, alpha_, backgroundColor_};
    animation->transaction = context->transaction;
    ++context->transaction->live;
    animations_.push_back(animation);
    // Held weakly, so an open block does not keep the view alive.
    context->views.push_back(weak_from_this());
}

CGPoint UIView::presentationCenter() const {
    auto* a = animationFor(Key::Center);
    if (!a) return center_;
    // From x 10 to x 50 at progress 0.25 this gives 10 + 40 * 0.25 = 20.
    return lerp(a->from.point, a->to.point, a->transaction->progress(Clock::now()));
}

CGRect UIView::presentationBounds() const {
    auto* a = animationFor(Key::Bounds);
    if (!a) return bounds_;
    double p = a->transaction->progress(Clock::now());
    return CGRectMake(lerp(a->from.rect.origin.x, a->to.rect.origin.x, p), lerp(a->from.rect.origin.y, a->to.rect.origin.y, p),
                      lerp(a->from.rect.size.width, a->to.rect.size.width, p),
                      lerp(a->from.rect.size.height, a->to.rect.size.height, p));
}

CGAffineTransform UIView::presentationTransform() const {
    auto* a = animationFor(Key::Transform);
    if (!a) return transform_;
    double p = a->transaction->progress(Clock::now());
    // Rotations turn through the angle between, scales grow along; translations move.
    const auto& f = a->from.transform;
    const auto& t = a->to.transform;
    // Angle, scale and move are blended separately. Halfway from no turn to a half turn this gives
    // a quarter turn at full size, where blending the matrix entries would shrink the view to
    // nothing.
    double af = std::atan2(f.b, f.a), at = std::atan2(t.b, t.a);
    double sf = std::hypot(f.a, f.b), st = std::hypot(t.a, t.b);
    double angle = lerp(af, at, p), scale = lerp(sf, st, p);
    CGAffineTransform r = CGAffineTransformMakeRotation(angle);
    r.a *= scale, r.b *= scale, r.c *= scale, r.d *= scale;
    r.tx = lerp(f.tx, t.tx, p);
    r.ty = lerp(f.ty, t.ty, p);
    return r;
}

double UIView::presentationAlpha() const {
    auto* a = animationFor(Key::Alpha);
    if (!a) return alpha_;
    return lerp(a->from.number, a->to.number, a->transaction->progress(Clock::now()));
}

UIColor UIView::presentationBackgroundColor() const {
    auto* a = animationFor(Key::Background);
    if (!a) return backgroundColor_;
    double p = a->transaction->progress(Clock::now());
    const auto& f = a->from.color;
    const auto& t = a->to.color;
    return UIColor(lerp(f.red(), t.red(), p), lerp(f.green(), t.green(), p), lerp(f.blue(), t.blue(), p),
                   lerp(f.alpha(), t.alpha(), p));
}

CGRect UIView::presentationFrame() const {
    // Built from the three blended parts by the same rule as frame(), so it holds when only one of
    // them is animated.
    return frameOf(presentationBounds(), presentationCenter(), presentationTransform());
}

std::vector<std::string> UIView::animationKeys() const {
    // Indexed by the number of the Key, so the order must follow that enum, and a new key needs
    // its name here.
    static const char* const names[] = {"position", "bounds", "transform", "opacity", "backgroundColor"};
    std::vector<std::string> keys;
    for (const auto& a : animations_) keys.emplace_back(names[a->key]);
    return keys;
}
