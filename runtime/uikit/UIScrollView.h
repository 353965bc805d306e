#pragma once

#include "runtime/uikit/UIView.h"

// A view whose content is larger than its bounds: the bounds' origin is the content offset. A drag moves
// the content while scrolling is enabled, kept within the content size.
class UIScrollView : public UIView {
  public:
    using UIView::UIView;
    const char* className() const override { return "UIScrollView"; }

    CGSize contentSize() const { return contentSize_; }
    void setContentSize(const CGSize& size) { contentSize_ = size; }
    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(const CGPoint& offset, bool animated = false);
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
    // The largest offset the content allows.
    CGPoint maximumContentOffset() const;

    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent& event) override;
    std::string debugState() const override;

  protected:
    // Called after the offset changed by a drag or setContentOffset.
    virtual void didScroll() {}

  private:
    CGSize contentSize_{};
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool dragging_ = false;
};
