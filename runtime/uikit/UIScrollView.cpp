/*
 * Scrolls by moving the bounds' origin: drags, springing back and direct calls all go through
 * setContentOffset, which then tells the delegate and the observers. A touch is tracked from its
 * start, becomes a drag once it passes the slop, and from then on is measured against the offset
 * held at that moment. When it ends, the flags are cleared before the callbacks and the offset is
 * clamped after them, so a callback can change the insets that decide where the content comes to
 * rest.
 */
#include "runtime/uikit/UIScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/uikit/CGContext.h"
#include "runtime/uikit/UITouch.h"

namespace {
// How far a finger moves before the content follows it (smaller moves stay taps).
constexpr double kDragSlop = 10;
// Beyond an edge the content follows the finger at this rate.
constexpr double kRubberBand = 0.5;
// How many scroll views are tracking a touch now, across the process.
int g_tracking = 0;

// With lo at 0, a raw offset of -40 gives -20 when bouncing and 0 when not.
double follow(double raw, double lo, double hi, bool bounces) {
    if (raw < lo) return bounces ? lo - (lo - raw) * kRubberBand : lo;
    if (raw > hi) return bounces ? hi + (raw - hi) * kRubberBand : hi;
    return raw;
}
}  // namespace

UIScrollView::~UIScrollView() {
    // A view destroyed while tracking takes its share out of the count, or isAnyTracking would
    // stay true.
    if (tracking_) --g_tracking;
}

bool UIScrollView::isAnyTracking() { return g_tracking > 0; }

void UIScrollView::setTracking(bool tracking) {
    // A second touchesBegan before the first touch ended must not count the view twice.
    if (tracking == tracking_) return;
    tracking_ = tracking;
    g_tracking += tracking ? 1 : -1;
}

void UIScrollView::addScrollObserver(std::weak_ptr<Observer> observer) { observers_.push_back(std::move(observer)); }

void UIScrollView::setContentSize(const CGSize& size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    // A size set before a shared pointer owns the view is stored without telling the observers,
    // since shared_from_this would throw.
    if (weak_from_this().expired()) return;
    auto keep = shared_from_this();
    // The loop runs over a copy because a callback may add an observer, which can move the
    // vector's elements.
    auto observers = observers_;
    for (const auto& o : observers) {
        if (auto live = o.lock()) live->scrollViewDidChangeContentSize(*this);
    }
}

template <class Call>
void UIScrollView::tell(Call call) {
    // Keeps the view alive through the callbacks. A shared pointer must already own the view here,
    // so its offset cannot be changed from a constructor.
    auto keep = shared_from_this();
    if (auto d = delegate()) call(*d);
    std::erase_if(observers_, [](const auto& o) { return o.expired(); });
    auto observers = observers_;
    for (const auto& o : observers) {
        if (auto live = o.lock()) call(*live);
    }
}

CGPoint UIScrollView::minimumContentOffset() const { return CGPoint{-contentInset_.left, -contentInset_.top}; }

CGPoint UIScrollView::maximumContentOffset() const {
    const CGPoint min = minimumContentOffset();
    // The max keeps the range from turning inside out, which std::clamp relies on. Without insets,
    // a height of 1000 in bounds of 400 gives 600, and a height of 100 gives 0.
    return CGPoint{std::max(min.x, contentSize_.width + contentInset_.right - bounds().size.width),
                   std::max(min.y, contentSize_.height + contentInset_.bottom - bounds().size.height)};
}

bool UIScrollView::bouncesVertically() const {
    return bounces_ && (alwaysBounceVertical_ || maximumContentOffset().y > minimumContentOffset().y);
}

bool UIScrollView::bouncesHorizontally() const {
    return bounces_ && (alwaysBounceHorizontal_ || maximumContentOffset().x > minimumContentOffset().x);
}

void UIScrollView::setContentOffset(const CGPoint& offset, bool animated) {
    CGRect b = bounds();
    // Setting the offset it already has sends no callback.
    if (b.origin == offset) return;
    b.origin = offset;
    if (animated) {
        animateWithDuration(0.3, [&] { setBounds(b); });
    } else {
        setBounds(b);
    }
    didScroll();
}

void UIScrollView::didScroll() {
    tell([this](UIScrollViewDelegate& d) { d.scrollViewDidScroll(*this); });
}

void UIScrollView::touchesBegan(const UITouchSet& touches, const UIEvent& event) {
    if (touches.empty()) return;
    setTracking(true);
    dragging_ = false;
    touchStart_ = touches.front()->locationInView(nullptr);
}

void UIScrollView::touchesMoved(const UITouchSet& touches, const UIEvent& event) {
    if (!tracking_ || touches.empty()) return;
    // In the window's space, which the content offset does not move.
    const CGPoint now = touches.front()->locationInView(nullptr);
    const double dx = now.x - touchStart_.x, dy = now.y - touchStart_.y;
    if (!dragging_) {
        // With scrolling disabled a touch does not become a drag however far it moves, so it still
        // ends as a tap.
        if (!scrollEnabled_ || std::hypot(dx, dy) <= kDragSlop) return;
        dragging_ = true;
        offsetStart_ = contentOffset();
        tell([this](UIScrollViewDelegate& d) { d.scrollViewWillBeginDragging(*this); });
    }
    const CGPoint min = minimumContentOffset(), max = maximumContentOffset();
    // Each move starts again from offsetStart_, so errors do not add up. The slop is included: a
    // first move of 12 shifts the content by 12. An axis with neither range nor bounce keeps its
    // starting offset.
    CGPoint offset = offsetStart_;
    if (max.x > min.x || bouncesHorizontally()) offset.x = follow(offsetStart_.x - dx, min.x, max.x, bouncesHorizontally());
    if (max.y > min.y || bouncesVertically()) offset.y = follow(offsetStart_.y - dy, min.y, max.y, bouncesVertically());
    setContentOffset(offset, false);
}

void UIScrollView::endTouch(bool cancelled) {
    auto keep = shared_from_this();
    setTracking(false);
    if (!dragging_) return;
    // Cleared before the callbacks, as an observer that asks isDragging must learn that the finger
    // has lifted.
    dragging_ = false;
    tell([this](UIScrollViewDelegate& d) { d.scrollViewDidEndDragging(*this, false); });
    // Back inside the edges, which the delegate or an observer may just have moved.
    const CGPoint min = minimumContentOffset(), max = maximumContentOffset();
    const CGPoint now = contentOffset();
    const CGPoint inside{std::clamp(now.x, min.x, max.x), std::clamp(now.y, min.y, max.y)};
    if (inside != now) setContentOffset(inside, true);
}

void UIScrollView::touchesEnded(const UITouchSet& touches, const UIEvent& event) {
    // Read first, because endTouch clears both flags.
    const bool tap = tracking_ && !dragging_;
    endTouch(false);
    if (tap && !touches.empty()) didTapContent(*touches.front());
}

void UIScrollView::touchesCancelled(const UITouchSet& touches, const UIEvent& event) { endTouch(true); }

void UIScrollView::drawRect(CGContext& context, const CGRect& rect) {
    if (!dragging_) return;
    const CGRect b = bounds();
    const UIColor bar = UIColor::colorWithWhite(0, 0.35);
    if (showsVertical_ && contentSize_.height > b.size.height && b.size.height > 0) {
        // Bounds of 400 over content of 1600 give a bar of 100. At offset 600 of a range of 1200
        // it starts at 600 + 300 * 0.5 = 750, which is 350 below the visible top.
        const double h = std::max(7.0, b.size.height * b.size.height / contentSize_.height);
        const double range = std::max(1.0, contentSize_.height - b.size.height);
        const double y = b.origin.y + (b.size.height - h) * std::clamp(b.origin.y / range, 0.0, 1.0);
        context.fillRoundedRect(CGRectMake(b.origin.x + b.size.width - 3.5, y, 2.5, h), 1.25, bar);
    }
    if (showsHorizontal_ && contentSize_.width > b.size.width && b.size.width > 0) {
        const double w = std::max(7.0, b.size.width * b.size.width / contentSize_.width);
        const double range = std::max(1.0, contentSize_.width - b.size.width);
        const double x = b.origin.x + (b.size.width - w) * std::clamp(b.origin.x / range, 0.0, 1.0);
        context.fillRoundedRect(CGRectMake(x, b.origin.y + b.size.height - 3.5, w, 2.5), 1.25, bar);
    }
}

std::string UIScrollView::debugState() const {
    char text[160];
    std::snprintf(text, sizeof text, "offset=(%g,%g) content=(%g,%g)", contentOffset().x, contentOffset().y,
                  contentSize_.width, contentSize_.height);
    std::string s = text;
    if (contentInset_ != UIEdgeInsetsZero) {
        std::snprintf(text, sizeof text, " inset=(%g,%g,%g,%g)", contentInset_.top, contentInset_.left,
                      contentInset_.bottom, contentInset_.right);
        s += text;
    }
    if (!scrollEnabled_) s += " scroll-off";
    if (!bounces_) s += " no-bounce";
    if (dragging_) s += " dragging";
    return s;
}
