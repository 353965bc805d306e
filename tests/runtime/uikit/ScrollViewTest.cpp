/*
 * Drives scroll views with simulated fingers and checks the content offset, the delegate calls,
 * the run loop's mode during a drag and the pull-to-refresh views built on top. The expected
 * offsets follow from two rules: inside its range the content moves as far as the finger, beyond
 * the edge half as far. A touch sequence without an ended phase leaves the finger down, so a test
 * can look at the state in mid-drag and then lift the finger by calling touchesEnded itself.
 * Refreshing works through the same offset, with the top inset holding the header in view.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListsFixture.h"
#include "runtime/foundation/NSTimer.h"
#include "runtime/uikit/UIEvent.h"
#include "runtime/uikit/UIPullRefreshFooter.h"
#include "runtime/uikit/UIPullRefreshHeader.h"
#include "runtime/uikit/UITableView.h"

namespace {

struct Recorder : UIScrollViewDelegate {
    std::vector<std::string> calls;
    std::vector<std::string> modes;
    void scrollViewDidScroll(UIScrollView&) override {
        // Scroll calls in a row are logged as one, so the expected lists do not depend on how many
        // moves a drag is split into. A scroll after "ended" still gets its own entry, which is
        // how the spring back shows.
        if (calls.empty() || calls.back() != "scrolled") calls.push_back("scrolled");
    }
    void scrollViewWillBeginDragging(UIScrollView&) override { calls.push_back("began"); }
    void scrollViewDidEndDragging(UIScrollView&, bool) override { calls.push_back("ended"); }
};

// The target of the refresh callbacks. Tests hold it in a shared_ptr so that they can destroy it
// while the header still has it as target.
struct Screen {
    int headerCalls = 0;
    int footerCalls = 0;
    void headerRereshing() { ++headerCalls; }
    void footerRereshing() { ++footerCalls; }
};

class ScrollViewTest : public ListsFixture {
  protected:
    // Content 1000 high in a view 200 high lets the offset run from 0 to 800. The widths are
    // equal, so nothing scrolls sideways.
    std::shared_ptr<UIScrollView> tallScroll() {
        auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 300, 200));
        scroll->setContentSize(CGSizeMake(300, 1000));
        content()->addSubview(scroll);
        return scroll;
    }
};

TEST_F(ScrollViewTest, DragsFollowTheFingerTellTheDelegateAndSpringBackFromTheEdge) {
    auto scroll = tallScroll();
    auto recorder = std::make_shared<Recorder>();
    scroll->setDelegate(recorder);
    // The finger goes up from 180 to 80, so the content moves up with it and the offset grows by
    // 100.
    driver.pan(CGPointMake(150, 180), CGPointMake(150, 80));
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 100);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"began", "scrolled", "ended"}));

    // Beyond the top the content follows at half speed and springs back on lifting.
    recorder->calls.clear();
    driver.touch({{UITouchPhaseBegan, CGPointMake(150, 20)}, {UITouchPhaseMoved, CGPointMake(150, 120)},
                  {UITouchPhaseMoved, CGPointMake(150, 180)}});
    // The drag starts at offset 100. The first move, 100 down, uses that up and reaches the edge
    // at 0; the next 60 count half, giving -30.
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -30) << "100 inside the edge, then 60 at half speed";
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_TRUE(UIScrollView::isAnyTracking());
    scroll->touchesEnded({}, UIEvent());  // the finger lifts
    // The offset is back at 0 with no wait on the clock, and that jump is the "scrolled" logged
    // after "ended".
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"began", "scrolled", "ended", "scrolled"}));

    // A tap is no drag; a scroll view that does not scroll or bounce stays put.
    recorder->calls.clear();
    driver.tapAt(CGPointMake(150, 100));
    EXPECT_TRUE(recorder->calls.empty());
    scroll->setBounces(false);
    scroll->setContentOffset(CGPointZero);
    driver.pan(CGPointMake(150, 20), CGPointMake(150, 180));
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0) << "no bounce: stops at the edge";
    scroll->setScrollEnabled(false);
    // With scrolling on, this drag would have moved the offset to 160.
    driver.pan(CGPointMake(150, 180), CGPointMake(150, 20));
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);

    // Insets widen the range.
    scroll->setScrollEnabled(true);
    scroll->setContentInset(UIEdgeInsetsMake(60, 0, 40, 0));
    // The top inset of 60 lowers the minimum from 0 to -60; the bottom inset of 40 raises the
    // maximum from 1000 - 200 = 800 to 840.
    EXPECT_EQ(scroll->minimumContentOffset(), CGPointMake(0, -60));
    EXPECT_EQ(scroll->maximumContentOffset(), CGPointMake(0, 840));
    EXPECT_NE(driver.dump().find("inset=(60,0,40,0) no-bounce"), std::string::npos);
}

TEST_F(ScrollViewTest, TheLoopRunsInTrackingModeWhileAFingerDrags) {
    auto scroll = tallScroll();
    int defaultFired = 0, commonFired = 0;
    // Both timers fire once and are due after the same 0.02 s, so the mode each is added to makes
    // the whole difference.
    auto inDefault = NSTimer::timerWithTimeInterval(0.02, false, [&](NSTimer&) { ++defaultFired; });
    auto inCommon = NSTimer::timerWithTimeInterval(0.02, false, [&](NSTimer&) { ++commonFired; });
    NSRunLoop::mainRunLoop().addTimer(inDefault, NSDefaultRunLoopMode);
    NSRunLoop::mainRunLoop().addTimer(inCommon, NSRunLoopCommonModes);
    driver.pan(CGPointMake(150, 180), CGPointMake(150, 40), 10);
    EXPECT_EQ(commonFired, 1) << "a common-modes timer fires during the drag";
    EXPECT_EQ(defaultFired, 0) << "a default-mode timer waits for the finger to lift";
    EXPECT_FALSE(UIScrollView::isAnyTracking());
    // This wait is shorter than the timer's interval, so firing within it shows the timer was
    // already due and had been held back by the drag.
    driver.wait(0.01);
    EXPECT_EQ(defaultFired, 1);
}

TEST_F(ScrollViewTest, PullingTheHeaderPastItsHeightRefreshesOnceAndEndingGivesTheRoomBack) {
    auto table = std::make_shared<UITableView>(CGRectMake(0, 50, 320, 250));
    table->setShowsHorizontalScrollIndicator(true);
    content()->addSubview(table);
    auto screen = std::make_shared<Screen>();
    auto header = UIPullRefreshHeader::addToScrollView(table);
    auto footer = UIPullRefreshFooter::addToScrollView(table);
    header->setRefreshingTarget(screen, &Screen::headerRereshing);
    footer->setRefreshingTarget(screen, &Screen::footerRereshing);
    driver.settle();
    // The header waits above the rows: a list clips, as on the device, so it shows only while pulled.
    EXPECT_TRUE(table->clipsToBounds());

    // The finger travels 100 points beyond the edge, which at half speed moves the content 50.
    ASSERT_EQ(run("pull class=UITableView down 100"), "ok");
    EXPECT_EQ(screen->headerCalls, 0) << "50 points of pull are short of the 60 needed";
    EXPECT_EQ(header->state(), UIPullRefreshState::Idle);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 0);

    // Mid-pull the header offers release; lifting starts the refresh and calls back once.
    driver.touch({{UITouchPhaseBegan, CGPointMake(160, 60)}, {UITouchPhaseMoved, CGPointMake(160, 120)},
                  {UITouchPhaseMoved, CGPointMake(160, 220)}});
    // The finger has moved 60 + 100 = 160 points down, so the content is pulled by 80, past the 60
    // needed. It is still down, so no callback has come yet.
    EXPECT_EQ(header->state(), UIPullRefreshState::Pulling);
    EXPECT_TRUE(driver.find("text=松开马上刷新"));
    snapshotScreen("-pulling");
    table->touchesEnded({}, UIEvent());
    EXPECT_EQ(screen->headerCalls, 1);
    EXPECT_TRUE(header->isRefreshing());
    EXPECT_TRUE(driver.find("text=正在刷新..."));
    // The inset makes -60 a resting offset; without it the content would spring back to 0 and take
    // the header out of sight.
    EXPECT_DOUBLE_EQ(table->contentInset().top, 60);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, -60) << "the header stays in sight";
    header->beginRefreshing();
    EXPECT_EQ(screen->headerCalls, 1) << "already refreshing";
    driver.wait(0.5);
    snapshotScreen("-refreshing");

    header->endRefreshing();
    EXPECT_EQ(header->state(), UIPullRefreshState::Idle);
    EXPECT_DOUBLE_EQ(table->contentInset().top, 0);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 0);
    EXPECT_TRUE(driver.find("text=下拉可以刷新"));

    // The footer: pulled up from the bottom.
    ASSERT_EQ(run("pull class=UITableView up"), "ok");
    EXPECT_EQ(screen->footerCalls, 1);
    EXPECT_TRUE(footer->isRefreshing());
    footer->endRefreshing();
    driver.wait(0.5);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 0);

    // A refresh begun by the program calls back; nothing calls a screen that is gone.
    header->beginRefreshing();
    EXPECT_EQ(screen->headerCalls, 2);
    header->endRefreshing();
    // Drops the test's only reference to the target, so the next refresh finds nobody to call.
    screen.reset();
    header->beginRefreshing();
    // The three are the pulled refresh, the one begun by the program and this one. The call made
    // while already refreshing did not count.
    EXPECT_EQ(header->refreshCount(), 3) << "refreshed without calling anybody";
}

TEST_F(ScrollViewTest, RefreshTextsCanBeSetPerState) {
    auto table = std::make_shared<UITableView>(CGRectMake(0, 50, 320, 250));
    content()->addSubview(table);
    auto footer = UIPullRefreshFooter::addToScrollView(table);
    EXPECT_EQ(footer->titleForState(UIPullRefreshState::Idle), "上拉可以加载更多数据");
    EXPECT_EQ(footer->titleForState(UIPullRefreshState::Pulling), "松开马上加载更多数据");
    // Set before the refresh begins, so the new title is the one found on screen when the state
    // changes.
    footer->setTitle("加载中", UIPullRefreshState::Refreshing);
    footer->beginRefreshing();
    EXPECT_TRUE(driver.find("text=加载中"));
    EXPECT_NE(driver.dump().find("UIPullRefreshFooter"), std::string::npos);
}

}  // namespace
