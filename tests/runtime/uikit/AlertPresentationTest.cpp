// Alerts on screen: drawn, dumped, found, pressed by touch and by the driver; touches below reach nothing.
#include <string>
#include <vector>

#include "runtime/uikit/UIAlertView.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UIOverlayWindow.h"
#include "tests/support/UIKitTest.h"

namespace {

// Both calls land in one list, so a test can compare their order as well as their indexes. onClick
// runs inside the click call, before the dismissal is reported, so a test can act on the alert in
// mid-press.
struct Listener : UIAlertViewDelegate {
    std::vector<std::string> calls;
    std::function<void(UIAlertView&)> onClick;
    void clickedButtonAtIndex(UIAlertView& a, int i) override {
        calls.push_back("clicked " + std::to_string(i));
        if (onClick) onClick(a);
    }
    void didDismissWithButtonIndex(UIAlertView&, int i) override { calls.push_back("dismissed " + std::to_string(i)); }
};

class AlertPresentationTest : public qz::test::UIKitTest {
  protected:
    // The frame spans x 234 to 334 and y 140 to 180, so its centre is (284, 160), the middle of
    // the 568 by 320 screen and right under an alert. The action holds presses by reference, so
    // the counter must outlive the button.
    std::shared_ptr<UIButton> addButton(int& presses) {
        auto b = UIButton::buttonWithType(UIButtonTypeCustom);
        b->setFrame(CGRectMake(234, 140, 100, 40));
        b->setTitle("登录");
        b->setBackgroundColor(UIColor(0.2, 0.6, 0.2, 1));
        b->addAction([&presses](UIControl&) { ++presses; }, UIControlEventTouchUpInside);
        content()->addSubview(b);
        return b;
    }
};

TEST_F(AlertPresentationTest, AShownAlertIsDrawnAndDumpedAndNothingBelowCanBeTouched) {
    int presses = 0;
    auto button = addButton(presses);
    auto listener = std::make_shared<Listener>();
    auto alert = std::make_shared<UIAlertView>("提示", "密码错误，请重新输入", listener, "取消", std::vector<std::string>{"确定"});
    int confirmed = 0;
    alert->setButtonAction(1, [&] { ++confirmed; });
    alert->show();

    const std::string tree = driver.dump();
    EXPECT_NE(tree.find("UIAlertView"), std::string::npos) << tree;
    EXPECT_NE(tree.find("title=\"提示\" message=\"密码错误，请重新输入\" buttons=\"取消|确定\""), std::string::npos) << tree;
    EXPECT_TRUE(driver.find("text=密码错误，请重新输入"));

    auto shot = snapshotScreen();
    const CGPoint middle{284, 160};
    // The sample at (284, 120) lies 20 points above the button's top edge at 140, so the button
    // cannot supply this colour.
    EXPECT_GT(shot.colorAt(CGPointMake(middle.x, 120)).red(), 0.9) << "the alert's light box in the middle";
    EXPECT_LT(shot.colorAt(CGPointMake(20, 20)).red(), 0.3) << "the screen around is dimmed";

    auto took = driver.tap(button);
    EXPECT_NE(took, button);
    EXPECT_EQ(presses, 0) << "a tap under the alert reaches nothing";

    EXPECT_TRUE(driver.tap(driver.find("text=确定")));
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"clicked 1", "dismissed 1"}));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(driver.find("text=密码错误，请重新输入"));
    EXPECT_FALSE(alert->pressButtonAtIndex(1)) << "a dismissed alert refuses presses";
    EXPECT_EQ(confirmed, 1);

    // The same tap as before now counts, which shows that the alert stopped the first one and not
    // the way the button was set up.
    driver.tap(button);
    EXPECT_EQ(presses, 1) << "with the alert gone the button takes its tap";
}

TEST_F(AlertPresentationTest, AnActionRunsOnceAndOnlyWhileItsOwnerLives) {
    auto listener = std::make_shared<Listener>();
    auto alert = std::make_shared<UIAlertView>("", "确定要领取吗?", listener, "取消", std::vector<std::string>{});
    int cancelled = 0, confirmed = 0;
    alert->setButtonAction(0, [&] { ++cancelled; });
    auto owner = std::make_shared<int>(0);
    alert->addButtonWithTitle("确定");
    // The alert must not keep this owner alive: the test holds the sole strong reference, and
    // resetting it has to switch the action off. The button is added first so that index 1 exists
    // when the action is tied to it.
    alert->setButtonAction(1, owner, [&] { ++confirmed; });
    // A second press from inside the first (a delegate that presses again) is refused.
    listener->onClick = [](UIAlertView& a) { EXPECT_FALSE(a.pressButtonAtIndex(0)); };
    alert->show();
    EXPECT_FALSE(driver.dump().find("UILabel") == std::string::npos);
    owner.reset();
    // The press still succeeds and the delegate still hears both calls; a dead owner drops only
    // the action.
    EXPECT_TRUE(alert->pressButtonWithTitle("确定"));
    EXPECT_EQ(confirmed, 0) << "the owner died: its action is not called";
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"clicked 1", "dismissed 1"}));

    auto noTitle = std::make_shared<UIAlertView>("", "请输入金额", std::weak_ptr<UIAlertViewDelegate>(), "确定");
    noTitle->addButtonWithTitle("再试", [&] { ++confirmed; });
    noTitle->show();
    // confirmed is still 0 here, so the final 1 means the action ran on the first press and not on
    // the refused second one.
    EXPECT_TRUE(noTitle->pressButtonAtIndex(1));
    EXPECT_TRUE(noTitle->pressButtonAtIndex(1) == false);
    EXPECT_EQ(confirmed, 1);
}

TEST_F(AlertPresentationTest, SeveralAlertsStackNewestOnTopAndTheDriverReadsAndPressesThem) {
    auto first = std::make_shared<UIAlertView>("提示", "网络连接失败", std::weak_ptr<UIAlertViewDelegate>(), "确定");
    auto second = std::make_shared<UIAlertView>("", "领取成功", std::weak_ptr<UIAlertViewDelegate>(), "否",
                                                std::vector<std::string>{"是"});
    int yes = 0;
    second->setButtonAction(1, [&] { ++yes; });
    first->show();
    second->show();
    auto window = UIAlertView::alertWindow();
    ASSERT_TRUE(window);
    // Both alerts share one window, and the order of its subviews is the stacking order, with the
    // last one in front.
    ASSERT_EQ(window->content()->subviews().size(), 2u);
    EXPECT_EQ(window->content()->subviews().back(), second) << "newest on top";
    snapshotScreen();

    std::string printed;
    driver.output = [&](const std::string& text) { printed += text; };
    // The commands act on the top alert. Pressing index 1 closes the second alert and raises yes
    // to 1, so the next expectation already meets the first alert; pressing its only button leaves
    // none. Only alert-read prints, hence the single line in printed.
    auto result = driver.runScript("alert-expect 领取成功\n"
                                   "alert-read\n"
                                   "alert-press-index 1\n"
                                   "alert-expect 网络连接失败 提示\n"
                                   "alert-press 确定\n"
                                   "alert-expect-none\n");
    EXPECT_TRUE(result.ok) << result.message();
    EXPECT_EQ(printed, "alert title=\"\" message=\"领取成功\" buttons=\"否|是\"\n");
    EXPECT_EQ(yes, 1);
    EXPECT_TRUE(window->isHidden()) << "the alert window goes with the last alert";

    first->show();
    // Each command fails and leaves its reason in e, and none of them closes the alert, since the
    // last row still finds it. In the second row the message matches, so the title is what gets
    // compared.
    for (const auto& [line, error] : std::vector<std::pair<std::string, std::string>>{
             {"alert-expect 领取成功", "the alert says \"网络连接失败\""},
             {"alert-expect 网络连接失败 调用错误", "the alert is titled \"提示\""},
             {"alert-press-index 3", "the alert has no button 3"},
             {"alert-press-index x", "INDEX must be a whole number"},
             {"alert-expect-none", "an alert is shown: \"网络连接失败\""}}) {
        std::string e;
        EXPECT_FALSE(driver.runCommand(line, e)) << line;
        EXPECT_EQ(e, error) << line;
    }
    // Resetting also takes the visible alert away, so the next read has nothing to report.
    UIAlertView::resetRecords();
    std::string e;
    EXPECT_FALSE(driver.runCommand("alert-read", e));
    EXPECT_EQ(e, "no alert is shown");
}

}  // namespace
