#pragma once

class UIScrollView;

// Every operation is optional. The scroll view holds its delegate weakly.
class UIScrollViewDelegate {
  public:
    virtual ~UIScrollViewDelegate() = default;
    // After every change of the content offset (drags, springing back, setContentOffset).
    virtual void scrollViewDidScroll(UIScrollView& scrollView) {}
    // When a touch has moved far enough to drag the content.
    virtual void scrollViewWillBeginDragging(UIScrollView& scrollView) {}
    // When the finger lifts after a drag; the content then springs back inside its edges.
    virtual void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {}
};
