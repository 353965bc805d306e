#include "orvel/Class/View/Common/QxAssistiveTouchParentView.h"

#include "runtime/uikit/UIColor.h"

QxAssistiveTouchParentView::QxAssistiveTouchParentView(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    setHidden(true);
    setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
                        UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleTopMargin |
                        UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleBottomMargin);
}

std::shared_ptr<UIView> QxAssistiveTouchParentView::hitTest(const CGPoint& point, const UIEvent* event) {
    auto hit = UIView::hitTest(point, event);
    return hit.get() == this ? nullptr : hit;
}
