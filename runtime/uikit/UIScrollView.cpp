#include "runtime/uikit/UIScrollView.h"

#include <algorithm>
#include <cstdio>

#include "runtime/uikit/UITouch.h"

CGPoint UIScrollView::maximumContentOffset() const {
    return CGPoint{std::max(0.0, contentSize_.width - bounds().size.width),
                   std::max(0.0, contentSize_.height - bounds().size.height)};
}

void UIScrollView::setContentOffset(const CGPoint& offset, bool animated) {
    CGRect b = bounds();
    if (b.origin == offset) return;
    b.origin = offset;
    if (animated) {
        animateWithDuration(0.3, [&] { setBounds(b); });
    } else {
        setBounds(b);
    }
    didScroll();
}

void UIScrollView::touchesBegan(const UITouchSet& touches, const UIEvent& event) {
    dragging_ = scrollEnabled_;
}

void UIScrollView::touchesMoved(const UITouchSet& touches, const UIEvent& event) {
    if (!dragging_ || touches.empty()) return;
    // In the superview's space, which the content offset does not move.
    auto parent = superview();
    CGPoint now = touches.front()->locationInView(parent),
            before = touches.front()->previousLocationInView(parent);
    CGPoint max = maximumContentOffset();
    CGPoint offset = contentOffset();
    offset.x = std::clamp(offset.x - (now.x - before.x), 0.0, max.x);
    offset.y = std::clamp(offset.y - (now.y - before.y), 0.0, max.y);
    setContentOffset(offset, false);
}

void UIScrollView::touchesEnded(const UITouchSet& touches, const UIEvent& event) {
    dragging_ = false;
}

void UIScrollView::touchesCancelled(const UITouchSet& touches, const UIEvent& event) {
    dragging_ = false;
}

std::string UIScrollView::debugState() const {
    char text[96];
    std::snprintf(text, sizeof text, "offset=(%g,%g) content=(%g,%g)", contentOffset().x, contentOffset().y,
                  contentSize_.width, contentSize_.height);
    return text;
}
