#pragma once

#include <memory>
#include <vector>

#include "runtime/uikit/UIGeometry.h"
#include "runtime/uikit/UIScrollViewDelegate.h"
#include "runtime/uikit/UIView.h"

class UITouch;

// A view whose content is larger than its bounds: the bounds' origin is the content offset. A touch that moves
// past a small slop drags the content while scrolling is enabled: one to one inside the edges (content size
// plus insets), at half the finger's speed beyond them when the view bounces, and not beyond them when it does
// not. On lifting, content dragged beyond an edge springs back to it (animated). While a finger is on a scroll
// view the run loop of the UI driver runs in UITrackingRunLoopMode, as on the device. It clips its content to
// its bounds from the start, as on the device.
class UIScrollView : public UIView {
  public:
    UIScrollView() { setClipsToBounds(true); }
    explicit UIScrollView(const CGRect& frame) : UIView(frame) { setClipsToBounds(true); }
    ~UIScrollView() override;
    const char* className() const override { return "UIScrollView"; }

    CGSize contentSize() const { return contentSize_; }
    void setContentSize(const CGSize& size);
    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(const CGPoint& offset, bool animated = false);
    // Room around the content that the offset may reach: a top inset of 60 lets the offset go to -60.
    UIEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const UIEdgeInsets& insets) { contentInset_ = insets; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    // Bouncing along an axis even when the content does not exceed the bounds there.
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounces) { alwaysBounceVertical_ = bounces; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounces) { alwaysBounceHorizontal_ = bounces; }
    // Indicators show (and are drawn) only while the content is dragged, as on the device.
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }

    std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Parts of the project that follow the scrolling besides the delegate (pull-to-refresh): told after the
    // delegate, and of content size changes. Held weakly.
    class Observer : public UIScrollViewDelegate {
      public:
        virtual void scrollViewDidChangeContentSize(UIScrollView& scrollView) {}
    };
    void addScrollObserver(std::weak_ptr<Observer> observer);

    // The smallest and largest offsets the content and the insets allow.
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;
    // A finger is on the view / the content follows it.
    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    // Some scroll view has a finger on it (the driver runs the loop in tracking mode then).
    static bool isAnyTracking();

    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent& event) override;
    void drawRect(CGContext& context, const CGRect& rect) override;
    std::string debugState() const override;

  protected:
    // Called after the offset changed by a drag or setContentOffset.
    virtual void didScroll();
    // A touch that ended without dragging (a tap on the content); `touch` is in its last phase.
    virtual void didTapContent(const UITouch& touch) {}

  private:
    template <class Call>
    void tell(Call call);
    void setTracking(bool tracking);
    void endTouch(bool cancelled);
    bool bouncesVertically() const;
    bool bouncesHorizontally() const;

    CGSize contentSize_{};
    UIEdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool tracking_ = false;
    bool dragging_ = false;
    CGPoint touchStart_{};   // in the superview's space
    CGPoint offsetStart_{};  // when the drag began
    std::weak_ptr<UIScrollViewDelegate> delegate_;
    std::vector<std::weak_ptr<Observer>> observers_;
};
