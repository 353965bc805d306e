/*
 * Checks the alert's own bookkeeping without a window or driver: button numbering, the record of
 * shown alerts, the list of visible ones, and what a press sets off. A press on a visible alert
 * tells the delegate of the click, runs the callback, then reports the dismissal, and the alert
 * leaves the visible list but stays in the shown record. Both lists belong to the class and not to
 * an alert, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/uikit/UIAlertView.h"

namespace {

struct Listener : UIAlertViewDelegate {
    std::vector<std::string> calls;
    void clickedButtonAtIndex(UIAlertView& a, int i) override {
        calls.push_back("clicked " + std::to_string(i));
    }
    void didDismissWithButtonIndex(UIAlertView& a, int i) override {
        calls.push_back("dismissed " + std::to_string(i));
    }
};

class AlertViewTest : public ::testing::Test {
  protected:
    void SetUp() override { UIAlertView::resetRecords(); }
    void TearDown() override { UIAlertView::resetRecords(); }
};

TEST_F(AlertViewTest, ShownAlertsAreRecordedWithTheirButtonsInOrder) {
    auto alert =
        std::make_shared<UIAlertView>("提示", "购买失败!", std::weak_ptr<UIAlertViewDelegate>(), "关闭");
    alert->show();
    alert->show();  // once on screen
    ASSERT_EQ(UIAlertView::shownAlerts().size(), 1u);
    auto shown = UIAlertView::lastShownAlert();
    EXPECT_EQ(shown->title(), "提示");
    EXPECT_EQ(shown->message(), "购买失败!");
    EXPECT_EQ(shown->numberOfButtons(), 1);
    EXPECT_EQ(shown->buttonTitleAtIndex(0), "关闭");
    EXPECT_EQ(shown->cancelButtonIndex(), 0);
    EXPECT_EQ(shown->firstOtherButtonIndex(), -1);

    // These two alerts are never shown; their indexes follow from construction alone.
    UIAlertView two("", "m", {}, "取消", {"确定"});
    EXPECT_EQ(two.buttonTitleAtIndex(1), "确定");
    EXPECT_EQ(two.firstOtherButtonIndex(), 1);
    // An empty cancel title means no cancel button, so the other titles start at index 0 instead
    // of 1. Index 2 is past the end and yields an empty title.
    UIAlertView noCancel("t", "m", {}, "", {"a", "b"});
    EXPECT_EQ(noCancel.cancelButtonIndex(), -1);
    EXPECT_EQ(noCancel.buttonTitleAtIndex(0), "a");
    EXPECT_EQ(noCancel.buttonTitleAtIndex(2), "");
}

TEST_F(AlertViewTest, PressingAButtonReachesDelegateThenCallbackAndDismisses) {
    auto listener = std::make_shared<Listener>();
    auto alert = std::make_shared<UIAlertView>("t", "m", listener, "取消", std::vector<std::string>{"确定"});
    // The callback writes into the listener's list so that its place between the two delegate
    // calls can be checked.
    alert->onButtonPressed = [&](UIAlertView&, int i) {
        listener->calls.push_back("callback " + std::to_string(i));
    };

    EXPECT_FALSE(alert->pressButtonAtIndex(0)) << "not on screen yet";
    alert->show();
    // Valid indexes here are 0 and 1. The refused presses must also leave no trace, as the full
    // list compared below starts with the accepted one.
    EXPECT_FALSE(alert->pressButtonAtIndex(2));
    EXPECT_FALSE(alert->pressButtonWithTitle("nope"));
    EXPECT_TRUE(alert->pressButtonWithTitle("确定"));
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"clicked 1", "callback 1", "dismissed 1"}));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    EXPECT_EQ(UIAlertView::shownAlerts().size(), 1u) << "the record of what was shown stays";
    EXPECT_FALSE(alert->pressButtonAtIndex(0)) << "a dismissed alert takes no more presses";
}

TEST_F(AlertViewTest, TheShownAlertOutlivesItsCreatorAndAGoneDelegateIsSkipped) {
    std::weak_ptr<UIAlertView> weak;
    {
        auto listener = std::make_shared<Listener>();
        auto alert = std::make_shared<UIAlertView>("t", "m", listener, "关闭");
        alert->show();
        weak = alert;
    }
    // The test's own strong references ended with the inner block, so the lock succeeds only if
    // showing the alert made something else hold it. The listener died there too, and the press
    // must cope with that.
    auto alert = weak.lock();
    ASSERT_TRUE(alert) << "the platform keeps a shown alert";
    EXPECT_TRUE(alert->pressButtonAtIndex(0));
    alert.reset();
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

TEST_F(AlertViewTest, ADelegateMayShowTheNextAlertFromItsCallback) {
    struct Chain : UIAlertViewDelegate {
        void clickedButtonAtIndex(UIAlertView&, int) override {
            auto next = std::make_shared<UIAlertView>("next", "", std::weak_ptr<UIAlertViewDelegate>(), "ok");
            next->show();
        }
    };
    auto chain = std::make_shared<Chain>();
    auto alert = std::make_shared<UIAlertView>("first", "", chain, "ok");
    alert->show();
    // The next alert appears while the first is still handling its press. The dismissal that
    // follows must remove the first alert itself and not whichever is newest, or "next" would
    // vanish here.
    EXPECT_TRUE(alert->pressButtonAtIndex(0));
    auto visible = UIAlertView::visibleAlerts();
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible.front()->title(), "next");
}

}  // namespace
