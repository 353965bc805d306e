#pragma once

#include "runtime/uikit/UIPullRefreshView.h"

// Pull-to-refresh below a scroll view's content (or below its bounds when the content is shorter): pulled up
// from the bottom. Texts by default "上拉可以加载更多数据", "松开马上加载更多数据" and "正在刷新...".
class UIPullRefreshFooter : public UIPullRefreshView {
  public:
    static std::shared_ptr<UIPullRefreshFooter> addToScrollView(const std::shared_ptr<UIScrollView>& scrollView);
    UIPullRefreshFooter();
    const char* className() const override { return "UIPullRefreshFooter"; }

  protected:
    bool pulledFarEnough(const UIScrollView& scrollView) const override;
    double& insetEdge(UIEdgeInsets& insets) const override { return insets.bottom; }
    CGRect placeIn(const UIScrollView& scrollView) const override;
    CGPoint refreshingOffset(const UIScrollView& scrollView) const override;
    double roomNeeded(const UIScrollView& scrollView) const override;

  private:
    // Where the footer's top lies in the content.
    double top(const UIScrollView& scrollView) const;
};
