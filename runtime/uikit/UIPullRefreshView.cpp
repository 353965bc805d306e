/*
 * Turns scroll notifications into a cycle of idle, pulling and refreshing. Scroll callbacks during
 * a drag switch between idle and pulling, and a drag that ends while pulling starts refreshing,
 * which widens one inset edge, scrolls the view into sight and runs the action. That state lasts
 * until endRefreshing takes back the room that was added. Subclasses supply the geometry, and
 * install has to link the view to its scroll view first.
 */
#include "runtime/uikit/UIPullRefreshView.h"

#include <algorithm>

namespace {
std::size_t indexOf(UIPullRefreshState state) { return static_cast<std::size_t>(state); }
const char* nameOf(UIPullRefreshState state) {
    switch (state) {
        case UIPullRefreshState::Pulling: return "pulling";
        case UIPullRefreshState::Refreshing: return "refreshing";
        default: return "idle";
    }
}
}  // namespace

UIPullRefreshView::UIPullRefreshView(std::string idleTitle, std::string pullingTitle, std::string refreshingTitle)
    : UIView(CGRectMake(0, -kHeight, 320, kHeight)),
      titles_{std::move(idleTitle), std::move(pullingTitle), std::move(refreshingTitle)} {
    setBackgroundColor(UIColor::clearColor());
    label_ = std::make_shared<UILabel>();
    label_->setFont(UIFont::boldSystemFontOfSize(13));
    label_->setTextColor(UIColor(0.35, 0.35, 0.35, 1));
    label_->setTextAlignment(NSTextAlignmentCenter);
    label_->setText(titles_[0]);
    label_->setName("refreshLabel");
    // Scroll views take the touches; the view only shows where the content is pulled.
    setUserInteractionEnabled(false);
}

void UIPullRefreshView::install(const std::shared_ptr<UIPullRefreshView>& view,
                                const std::shared_ptr<UIScrollView>& scrollView) {
    if (!view || !scrollView) return;
    view->addSubview(view->label_);
    view->scrollView_ = scrollView;
    scrollView->addSubview(view);
    scrollView->addScrollObserver(view);
    view->place();
}

void UIPullRefreshView::setTitle(std::string title, UIPullRefreshState state) {
    titles_[indexOf(state)] = std::move(title);
    if (state == state_) label_->setText(titles_[indexOf(state)]);
}

std::string UIPullRefreshView::titleForState(UIPullRefreshState state) const { return titles_[indexOf(state)]; }

void UIPullRefreshView::setRefreshingAction(std::weak_ptr<void> owner, std::function<void()> action) {
    owner_ = std::move(owner);
    // With this set, an expired owner stops the action, and so does an empty one passed in.
    hasOwner_ = true;
    action_ = std::move(action);
}

void UIPullRefreshView::setState(UIPullRefreshState state) {
    if (state == state_) return;
    state_ = state;
    label_->setText(titles_[indexOf(state)]);
}

UIEdgeInsets UIPullRefreshView::baseInset(const UIScrollView& scrollView) const {
    UIEdgeInsets insets = scrollView.contentInset();
    // insetEdge refers into the local copy, so the scroll view is untouched. While refreshing, an
    // edge of 80 with 60 added gives 20.
    insetEdge(insets) -= addedInset_;
    return insets;
}

void UIPullRefreshView::place() {
    if (auto s = scrollView()) setFrame(placeIn(*s));
}

void UIPullRefreshView::beginRefreshing() {
    if (isRefreshing()) return;
    // Holds the view to the end of the call, as the action may release the last other pointer to
    // it.
    auto keep = weak_from_this().lock();
    // Set before the scroll view is changed, so a nested call from its callbacks returns at the
    // check above.
    setState(UIPullRefreshState::Refreshing);
    if (auto s = scrollView()) {
        UIEdgeInsets insets = s->contentInset();
        // Remembered so that endRefreshing subtracts the same amount, even if roomNeeded would
        // give another by then.
        addedInset_ = roomNeeded(*s);
        insetEdge(insets) += addedInset_;
        s->setContentInset(insets);
        place();
        // While the finger is still down the scroll view springs to the new edge itself when it lifts.
        if (!s->isDragging()) s->setContentOffset(refreshingOffset(*s), true);
    }
    ++refreshCount_;
    auto owner = owner_.lock();
    if (!action_ || (hasOwner_ && !owner)) return;
    // A copy, because the action may call setRefreshingAction and replace the function while it
    // runs.
    auto action = action_;
    action();
}

void UIPullRefreshView::endRefreshing() {
    if (!isRefreshing()) return;
    setState(UIPullRefreshState::Idle);
    auto s = scrollView();
    if (!s) return;
    UIEdgeInsets insets = s->contentInset();
    insetEdge(insets) -= addedInset_;
    addedInset_ = 0;
    s->setContentInset(insets);
    place();
    if (s->isDragging()) return;
    const CGPoint min = s->minimumContentOffset(), max = s->maximumContentOffset(), now = s->contentOffset();
    // If the top inset has just shrunk from 80 to 20, an offset of -80 becomes -20 and the content
    // slides back over the header.
    const CGPoint inside{std::clamp(now.x, min.x, max.x), std::clamp(now.y, min.y, max.y)};
    if (inside != now) s->setContentOffset(inside, true);
}

void UIPullRefreshView::scrollViewDidScroll(UIScrollView& scrollView) {
    place();
    // Without a finger dragging, a scroll moves the view but leaves its state and text alone.
    if (isRefreshing() || !scrollView.isDragging()) return;
    setState(pulledFarEnough(scrollView) ? UIPullRefreshState::Pulling : UIPullRefreshState::Idle);
}

void UIPullRefreshView::scrollViewDidEndDragging(UIScrollView& scrollView, bool) {
    // The scroll view has cleared its dragging flag by now, so beginRefreshing scrolls to the
    // refreshing offset itself.
    if (state_ == UIPullRefreshState::Pulling) beginRefreshing();
}

void UIPullRefreshView::scrollViewDidChangeContentSize(UIScrollView&) { place(); }

void UIPullRefreshView::layoutSubviews() {
    UIView::layoutSubviews();
    label_->setFrame(bounds());
}

std::string UIPullRefreshView::debugState() const { return std::string("state=") + nameOf(state_); }
