/*
 * Supplies the geometry that the shared refresh logic asks for when its view sits above the
 * content, at negative y.
 */
#include "runtime/uikit/UIPullRefreshHeader.h"

UIPullRefreshHeader::UIPullRefreshHeader() : UIPullRefreshView("下拉可以刷新", "松开马上刷新", "正在刷新...") {}

std::shared_ptr<UIPullRefreshHeader> UIPullRefreshHeader::addToScrollView(const std::shared_ptr<UIScrollView>& scrollView) {
    auto header = std::make_shared<UIPullRefreshHeader>();
    install(header, scrollView);
    return header;
}

bool UIPullRefreshHeader::pulledFarEnough(const UIScrollView& s) const {
    // With a base top inset of 20 the offset must go below -80; exactly -80 is not enough.
    return s.contentOffset().y < -baseInset(s).top - kHeight;
}

CGRect UIPullRefreshHeader::placeIn(const UIScrollView& s) const {
    return CGRectMake(0, -kHeight, s.bounds().size.width, kHeight);
}

CGPoint UIPullRefreshHeader::refreshingOffset(const UIScrollView& s) const {
    return CGPoint{s.contentOffset().x, -s.contentInset().top};
}
