#include <string>
#include <vector>

#include "runtime/providers/ProviderRecords.h"
#include "runtime/providers/UnionPayCardPlugin.h"
#include "runtime/providers/UnionPayCardScreen.h"
#include "runtime/uikit/UINavigationController.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIWindow.h"
#include "tests/runtime/providers/ProvidersTest.h"

namespace {

using Fields = ProviderRecords::Fields;

struct ResultListener : UnionPayCardPluginDelegate {
    std::vector<std::string>* heard;
    explicit ResultListener(std::vector<std::string>* h) : heard(h) {}
    void unionPayResult(const std::string& result) override { heard->push_back(result); }
};

struct WayScreen : UIViewController, UnionPayCardPluginDelegate {
    std::vector<std::string> heard;
    const char* className() const override { return "WayScreen"; }
    void unionPayResult(const std::string& result) override {
        // The plugin's screen has gone when the result arrives.
        heard.push_back(result + (UnionPayCardPlugin::shared().isRunning() ? " (screen up)" : ""));
    }
};

// A landscape root presenting a navigation stack whose top screen starts the payment, as the recharge does.
class UnionPayCardPluginTest : public qz::test::ProvidersTest {
  protected:
    void SetUp() override {
        ProvidersTest::SetUp();
        window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        nav->initWithRootViewController(way);
        ASSERT_TRUE(root->presentViewController(nav, true));
        settle();
    }
    void TearDown() override {
        window.reset();
        ProvidersTest::TearDown();
    }
    void settle() { driver.wait(1); }
    bool start(const std::weak_ptr<UnionPayCardPluginDelegate>& delegate) {
        return UnionPayCardPlugin::shared().startPay("201512250001", "00", way, delegate);
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
    std::shared_ptr<UINavigationController> nav = std::make_shared<UINavigationController>();
    std::shared_ptr<WayScreen> way = std::make_shared<WayScreen>();
    UnionPayCardPlugin& plugin = UnionPayCardPlugin::shared();
};

TEST_F(UnionPayCardPluginTest, ItsScreenShowsOverThePresenterAndGoesBeforeTheDelegateHears) {
    ASSERT_TRUE(start(way));
    EXPECT_EQ(ProviderRecords::all().back(), (ProviderRecords::Record{"card", "start",
                                                                      Fields{{"tn", "201512250001"},
                                                                             {"mode", "00"},
                                                                             {"presenter", "WayScreen"},
                                                                             {"accepted", "yes"}}}));
    settle();
    auto screen = plugin.screen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->presentingViewController(), nav) << "a child presents through its container";
    EXPECT_TRUE(screen->view()->isInVisibleWindow());
    EXPECT_TRUE(driver.find("text=订单号：201512250001"));
    EXPECT_FALSE(start(way)) << "one payment at a time";

    ASSERT_TRUE(plugin.deliverResult("success"));
    EXPECT_TRUE(way->heard.empty()) << "the screen leaves first";
    settle();
    EXPECT_EQ(way->heard, std::vector<std::string>{"success"});
    EXPECT_FALSE(screen->view()->superview());
    EXPECT_EQ(nav->presentingViewController(), root) << "the front end stays";
    EXPECT_EQ(
        ProviderRecords::all().back(),
        (ProviderRecords::Record{"card", "result", Fields{{"result", "success"}, {"delivered", "yes"}}}));
    EXPECT_FALSE(plugin.deliverResult("fail"));
    settle();
    EXPECT_EQ(way->heard.size(), 1u);
}

TEST_F(UnionPayCardPluginTest, TheFrontEndsDismissalTakesTheScreenAlongAndALaterResultReachesNobody) {
    ASSERT_TRUE(start(way));
    settle();
    auto screen = plugin.screen();
    ASSERT_TRUE(screen);
    root->dismissViewControllerAnimated(true);
    settle();
    EXPECT_FALSE(screen->view()->superview());
    EXPECT_FALSE(plugin.isRunning());
    EXPECT_FALSE(plugin.deliverResult("cancel"));
    settle();
    EXPECT_TRUE(way->heard.empty());
    EXPECT_EQ(ProviderRecords::all().back().fields.back(),
              (std::pair<std::string, std::string>{"delivered", "no"}));
}

TEST_F(UnionPayCardPluginTest, ADelegateTornDownWhileThePluginIsUpHearsNothing) {
    std::vector<std::string> heard;
    auto listener = std::make_shared<ResultListener>(&heard);
    ASSERT_TRUE(start(listener));
    settle();
    listener.reset();  // under ASan a call into it would be a use after free
    ASSERT_TRUE(plugin.deliverResult("success"));
    settle();
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(plugin.isRunning());
}

TEST_F(UnionPayCardPluginTest, StartsWithoutAnOrderNumberOrPresenterAreRefused) {
    EXPECT_FALSE(plugin.startPay("", "00", way, way));
    EXPECT_FALSE(plugin.startPay("1", "00", nullptr, way));
    settle();
    EXPECT_FALSE(plugin.isRunning());
    EXPECT_FALSE(nav->presentedViewController());
    ASSERT_EQ(ProviderRecords::all().size(), 2u);
    EXPECT_EQ(ProviderRecords::all()[1].fields,
              (Fields{{"tn", "1"}, {"mode", "00"}, {"presenter", ""}, {"accepted", "no"}}));
}

}  // namespace
