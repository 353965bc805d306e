/*
 * Sits below a scroll view's content and tells when a drag has gone far enough past the end to
 * load more; place, distance and room are all worked out from top().
 */
#include "runtime/uikit/UIPullRefreshFooter.h"

#include <algorithm>

UIPullRefreshFooter::UIPullRefreshFooter()
    : UIPullRefreshView("上拉可以加载更多数据", "松开马上加载更多数据", "正在刷新...") {}

std::shared_ptr<UIPullRefreshFooter> UIPullRefreshFooter::addToScrollView(const std::shared_ptr<UIScrollView>& scrollView) {
    auto footer = std::make_shared<UIPullRefreshFooter>();
    install(footer, scrollView);
    return footer;
}

double UIPullRefreshFooter::top(const UIScrollView& s) const {
    const UIEdgeInsets base = baseInset(s);
    // Short content puts the footer at the foot of the visible area: without insets, 200 in bounds
    // of 480 gives 480, while 900 gives 900.
    return std::max(s.contentSize().height, s.bounds().size.height - base.top - base.bottom);
}

bool UIPullRefreshFooter::pulledFarEnough(const UIScrollView& s) const {
    // Compares the lowest visible point with the footer's lower edge, so the whole footer must be
    // in view and a little more.
    return s.contentOffset().y + s.bounds().size.height - baseInset(s).bottom > top(s) + kHeight;
}

CGRect UIPullRefreshFooter::placeIn(const UIScrollView& s) const {
    return CGRectMake(0, top(s), s.bounds().size.width, kHeight);
}

double UIPullRefreshFooter::roomNeeded(const UIScrollView& s) const {
    // Content shorter than the bounds: also the gap down to the footer.
    return kHeight + std::max(0.0, top(s) - s.contentSize().height);
}

CGPoint UIPullRefreshFooter::refreshingOffset(const UIScrollView& s) const {
    return CGPoint{s.contentOffset().x, s.maximumContentOffset().y};
}
