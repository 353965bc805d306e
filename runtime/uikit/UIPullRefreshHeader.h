#pragma once

#include "runtime/uikit/UIPullRefreshView.h"

// Pull-to-refresh above a scroll view's content: pulled down from the top. Texts by default "下拉可以刷新",
// "松开马上刷新" and "正在刷新...".
class UIPullRefreshHeader : public UIPullRefreshView {
  public:
    // A new header in the scroll view (one per scroll view is the intended use).
    static std::shared_ptr<UIPullRefreshHeader> addToScrollView(const std::shared_ptr<UIScrollView>& scrollView);
    UIPullRefreshHeader();
    const char* className() const override { return "UIPullRefreshHeader"; }

  protected:
    bool pulledFarEnough(const UIScrollView& scrollView) const override;
    double& insetEdge(UIEdgeInsets& insets) const override { return insets.top; }
    CGRect placeIn(const UIScrollView& scrollView) const override;
    CGPoint refreshingOffset(const UIScrollView& scrollView) const override;
};
