// The announcement: the facade's request against the integration API peer, the panel it shows over the game's
// key window half a second later, operated through the UI driver on the virtual clock, and its close.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "orvel/Class/API/QqqPlatform.h"
#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/View/Common/QxAssistiveTouchParentView.h"
#include "orvelLogic/Model/QxIntegratedSDKCallBackResult.h"
#include "orvelLogic/QxIntegratedSDK.h"
#include "orvelLogic/View/QxIntegratedSDKAnnouncementViewController.h"
#include "runtime/foundation/HttpCore.h"
#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UILayoutCheck.h"
#include "runtime/uikit/UITextView.h"
#include "tests/orvelLogic/IntegrationFixture.h"
#include "tests/orvelLogic/XvImages.h"
#include "tests/support/PlatformApiPeer.h"
#include "tests/support/UIKitTest.h"

namespace qz::test {
namespace {

using Panel = QxIntegratedSDKAnnouncementViewController;

// Drives an announcement from the question to the close and checks what the player sees at each
// stage. Tests enter either through request(), which goes over the network to the API peer, or
// through showGameAnnouncementWithTitle, which skips the request. Both then move the virtual clock
// half a second and look for the panel with shownPanel(). The floating button, the open-panel
// count and closeCount are the shared evidence: the button hides while a panel is up and a close
// raises the count by one. The shared objects outlive a test, so SetUp and TearDown both reset
// them.
class Announcement : public IntegrationBed<UIKitTest> {
  protected:
    void SetUp() override {
        IntegrationBed<UIKitTest>::SetUp();
        // The images must be in the bundle before a view that draws them is built. A fatal failure
        // in SetUp makes the test framework skip the test body, while TearDown still runs.
        ASSERT_TRUE(copyXvImages(bundle.path()));
        Panel::resetForTesting();
        QxIntegratedSDK::sharedSDK()->resetForTesting();
        QqqPlatform::resetForTesting();
        // The front end's floating button, made by its first initialisation (answered by the platform API
        // peer on the same server), and shown as after a sign-in.
        const std::size_t before = HttpCore::outcomesPosted();
        QqqPlatformInitInfo info;
        info.gameId = "1001";
        info.fromId = "ch01";
        info.assistiveTouchLocation = 3;
        QqqPlatform::sharedInstance()->initSDKWithInitInfo(info);
        // The count was read before initialisation began, so outcomes posted by earlier work are
        // not mistaken for these two. Posting is not handling: settle() then runs the loop, and
        // only after it is the button looked up.
        ASSERT_TRUE(HttpCore::waitForOutcomesPosted(before + 2, 10));
        driver.settle();
        ASSERT_TRUE(floatingButton());
        QqqPlatform::sharedInstance()->showAssistiveTouch();
        ASSERT_FALSE(floatingButton()->isHidden());
        // The callback captures this fixture, so the observation must end before the fixture does.
        // The handle kept in closes does that when it is reset.
        closes = NSNotificationCenter::defaultCenter().observe(
            kXvIntegratedSDKCloseViewResultNotification, {}, [this](const NSNotification&) { ++closeCount; });
    }
    // The observer goes first, so a panel closed by the clean-up below is not counted. Requests
    // and reports still under way are ended or waited for before the platform and the panels are
    // reset, and the base fixture goes last because it was set up first.
    void TearDown() override {
        closes.reset();
        HttpManager::getInstance()->cancelAllRequests();
        QqqPlatform::sharedInstance()->waitForReports(10);
        QqqPlatform::resetForTesting();
        Panel::resetForTesting();
        IntegrationBed<UIKitTest>::TearDown();
    }

    static std::shared_ptr<QxAssistiveTouchParentView> floatingButton() {
        return QqqPlatform::sharedInstance()->kTouchParent();
    }
    // The panel's root view in the key window, if one is there.
    std::shared_ptr<UIView> shownPanel() const {
        // The match is by the controller's class name, and views without a controller are passed
        // over. A panel that is open but still waiting for its half second is not in the window
        // yet and gives null. With two panels in the window the lower one would be returned, so
        // tests that loop close theirs before the next round.
        for (const auto& v : window->subviews())
            if (auto c = v->viewController();
                c && std::string(c->className()) == "QxIntegratedSDKAnnouncementViewController")
                return v;
        return nullptr;
    }
    // Sets the screen, the interface orientation and the game's window to a size.
    void useScreen(UIInterfaceOrientation orientation, double width, double height) {
        // The orientation comes first because turning can swap the sides of the screen on newer
        // systems. Setting the bounds afterwards gives exactly the size asked for, and the window
        // then copies it.
        UIApplication::sharedApplication()->setStatusBarOrientation(orientation);
        UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, width, height));
        window->setFrame(UIScreen::mainScreen()->bounds());
        driver.settle();
    }
    // Asks for the announcement and runs the loop until its answer has been handled.
    void request() {
        // The number of calls so far is taken before asking, so that a call from an earlier round
        // cannot satisfy the wait below.
        const std::size_t calls = api.calls().size();
        // Ending and restarting the capture empties it. Otherwise a line logged by an earlier
        // request would end the second wait at once and spoil the count of lines in tests that
        // loop.
        nslog::endCapture();
        nslog::beginCapture();
        // A successful verification is what sets off the request for the announcement; there is no
        // direct call for it here.
        QxIntegratedSDK::sharedSDK()->resultOfCustomUserVerification(true, "u1", std::nullopt);
        ASSERT_TRUE(waitForCalls(calls + 1));
        // Either result ends the wait: a panel counted as open, which happens before it is
        // visible, or a log line when there is nothing to show. That lets good and bad answers
        // share this helper.
        ASSERT_TRUE(
            driver.waitFor([&] { return Panel::openPanelCount() > 0 || !nslog::captured().empty(); }, 5));
    }

    NSNotificationCenter::Observation closes;
    int closeCount = 0;
};

// The two waits bracket the delay: at 0.45 the panel is open but not in the window, and at 0.55 it
// is there. The floating button must stay visible through the first wait, since it is hidden by
// the panel's appearance and not by the answer.
TEST_F(Announcement, AnAnswerShowsThePanelHalfASecondLaterOverTheGame) {
    api.setAnnouncement("维护公告", "今晚 23:00 停服维护两小时。");
    request();
    EXPECT_EQ(api.calls().back().kind, IntegrationApiCall::Kind::Announcement);
    ASSERT_EQ(Panel::openPanelCount(), 1u);
    driver.wait(0.45);
    EXPECT_FALSE(shownPanel());
    EXPECT_FALSE(driver.find("text=维护公告"));
    EXPECT_FALSE(floatingButton()->isHidden());

    driver.wait(0.1);
    auto panel = shownPanel();
    ASSERT_TRUE(panel);
    // The last subview is drawn frontmost, so being at the back of the list means nothing in the
    // game's window covers the panel.
    EXPECT_EQ(window->subviews().back(), panel) << "on top of what the game's window holds";
    EXPECT_TRUE(driver.find("text=公  告"));
    EXPECT_TRUE(driver.find("text=维护公告"));
    EXPECT_TRUE(driver.find("text=今晚 23:00 停服维护两小时。"));
    EXPECT_TRUE(floatingButton()->isHidden());
    EXPECT_EQ(closeCount, 0);
    EXPECT_TRUE(UILayoutCheck::checkScreen().empty());
    snapshotScreen();
}

TEST_F(Announcement, OnlyASuccessfulSignInAsksForIt) {
    api.setAnnouncement("公告", "内容");
    auto sdk = QxIntegratedSDK::sharedSDK();
    // Hands the result straight to loginCallBack under the key that the callback reads, without
    // posting it through the notification centre. Code 0 is success; the test uses 1 as a failure.
    auto signIn = [&](std::int32_t code) {
        auto result = std::make_shared<QxIntegratedSDKCallBackResult>();
        result->result = code;
        sdk->loginCallBack(NSNotification{kXvIntegratedSDKLoginResultNotification,
                                          {},
                                          Json::Value(),
                                          {{kXvIntegratedSDKCallBackResultKey, NSObjectRef(result)}}});
    };
    // Counts announcement calls alone, so other calls that a sign-in may cause do not disturb the
    // result.
    auto announcements = [&] {
        std::size_t n = 0;
        for (const auto& c : api.calls()) n += c.kind == IntegrationApiCall::Kind::Announcement;
        return n;
    };
    signIn(1);
    sdk->resultOfCustomUserVerification(false, "u1", std::string("校验失败"));
    // The count is read a full second after both failures, so a request sent with some delay would
    // be noticed too.
    driver.wait(1);
    EXPECT_EQ(announcements(), 0u);
    signIn(0);
    ASSERT_TRUE(driver.waitFor([&] { return announcements() == 1; }, 5));
    ASSERT_TRUE(driver.waitFor([&] { return shownPanel() != nullptr; }, 5));
    EXPECT_TRUE(driver.find("text=内容"));
}

TEST_F(Announcement, NoUsableAnswerOnlyLogs) {
    struct Case {
        const char* what;
        HttpResponse response;
        const char* log;
    };
    // A connection closed without an answer gives a network error, which has its own log text,
    // unlike an answer that arrives but cannot be used.
    HttpResponse closed;
    closed.delivery = HttpResponse::Delivery::CloseUnanswered;
    // A missing state counts as false, and a title that is not text counts as missing. The bare
    // value true is valid JSON without the expected object, so it is logged as having nothing to
    // show; only text that does not parse gets the JSON error line.
    const std::vector<Case> cases = {
        {"false state",
         {200, {}, R"({"state":false,"data":{"title":"t","content":"c"}})"},
         "没有可显示的公告"},
        {"no state", {200, {}, R"({"data":{"title":"t","content":"c"}})"}, "没有可显示的公告"},
        {"data no object", {200, {}, R"({"state":true,"data":"t"})"}, "没有可显示的公告"},
        {"title no text",
         {200, {}, R"({"state":true,"data":{"title":5,"content":"c"}})"},
         "没有可显示的公告"},
        {"no content", {200, {}, R"({"state":true,"data":{"title":"t"}})"}, "没有可显示的公告"},
        {"bare value", {200, {}, "true"}, "没有可显示的公告"},
        {"bad JSON", {200, {}, R"({"state":true,)"}, "获取公告数据有误---error："},
        {"network error", closed, "网络连接不稳定---"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        api.setResponse(IntegrationApiCall::Kind::Announcement, c.response);
        request();
        // Waits well past the half second, so a panel opened by mistake would be visible by now.
        driver.wait(1);
        ASSERT_EQ(nslog::captured().size(), 1u);
        // rfind with position 0 matches only at the start of the line, so this is a prefix test.
        // What follows the prefix, such as the error's own text, is left open.
        EXPECT_EQ(nslog::captured()[0].rfind(c.log, 0), 0u) << nslog::captured()[0];
        EXPECT_EQ(Panel::openPanelCount(), 0u);
        EXPECT_FALSE(shownPanel());
        EXPECT_FALSE(floatingButton()->isHidden());
    }
}

TEST_F(Announcement, APanelIsCentredAndLaidOutAsDrawn) {
    struct Size {
        UIInterfaceOrientation orientation;
        double width, height;
        CGPoint container;
    };
    // The container is 308 by 239, centred on the screen. On 320 x 480 that gives (320 - 308) / 2
    // = 6 and (480 - 239) / 2 = 120.5; on 480 x 320 it gives 86 and 40.5.
    for (const Size& s : {Size{UIInterfaceOrientationPortrait, 320, 480, {6, 120.5}},
                          Size{UIInterfaceOrientationLandscapeRight, 480, 320, {86, 40.5}}}) {
        SCOPED_TRACE(s.width);
        useScreen(s.orientation, s.width, s.height);
        QxIntegratedSDK::sharedSDK()->showGameAnnouncementWithTitle("新服开启", "第 12 区今日 10:00 开启。");
        driver.wait(0.5);
        auto root = shownPanel();
        ASSERT_TRUE(root);
        EXPECT_EQ(root->frame(), CGRectMake(0, 0, s.width, s.height));
        auto container = root->viewWithName("announcementPanel");
        ASSERT_TRUE(container);
        EXPECT_EQ(container->frame(), CGRectMake(s.container.x, s.container.y, 308, 239));
        EXPECT_TRUE(container->clipsToBounds());
        // The frames are relative to each view's own parent. The body starts at 32 and is 210
        // high, so it ends at 242, three points below the 239-point container, which is why
        // clipping matters. The OK button is centred: (308 - 80) / 2 = 114.
        const std::vector<std::pair<const char*, CGRect>> children = {
            {"titleBar", {0, 0, 308, 32}},     {"caption", {10, 8, 288, 22}},
            {"closeButton", {238, 5, 60, 30}}, {"separator", {0, 32, 308, 2}},
            {"body", {0, 32, 308, 210}},       {"announcementTitle", {5, 3, 298, 22}},
            {"textFrame", {14, 27, 280, 130}}, {"announcementContent", {5, 2, 270, 126}},
            {"okButton", {114, 165, 80, 28}}};
        for (const auto& [name, frame] : children) {
            auto v = root->viewWithName(name);
            ASSERT_TRUE(v) << name;
            EXPECT_EQ(v->frame(), frame) << name;
        }
        // The separator lies over the body; the images came from the bundle.
        const auto& order = container->subviews();
        EXPECT_EQ(order.size(), 3u);
        // Later subviews are drawn over earlier ones. The body and the separator both start at y =
        // 32, so with the order reversed the body would cover the two-point line.
        EXPECT_EQ(order[1], root->viewWithName("body"));
        EXPECT_EQ(order[2], root->viewWithName("separator"));
        auto line = std::static_pointer_cast<UIImageView>(root->viewWithName("separator"))->image();
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->isResizable());
        // The caps keep 117 points at the left and right unstretched, and one point at the top and
        // bottom; only the middle is resized to the 308-point width.
        EXPECT_EQ(line->capInsets(), UIEdgeInsetsMake(1, 117, 1, 117));
        auto bar = std::static_pointer_cast<UIImageView>(root->viewWithName("titleBar"))->image();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->leftCapWidth(), 15);
        auto close = std::static_pointer_cast<UIButton>(root->viewWithName("closeButton"));
        // The left inset of 30 leaves the right 30 by 30 of the 60 by 30 button for the image, so
        // the area that takes a tap is twice as wide as the picture.
        EXPECT_EQ(close->imageEdgeInsets(), UIEdgeInsetsMake(0, 30, 0, 0));
        EXPECT_TRUE(close->imageForState(UIControlStateHighlighted));
        auto ok = std::static_pointer_cast<UIButton>(root->viewWithName("okButton"));
        EXPECT_TRUE(ok->backgroundImageForState(UIControlStateNormal));
        // The button carries no title text; what it shows comes from its background image.
        EXPECT_EQ(ok->currentTitle(), "");
        auto text = std::static_pointer_cast<UITextView>(root->viewWithName("announcementContent"));
        EXPECT_FALSE(text->isEditable());
        EXPECT_TRUE(UILayoutCheck::checkScreen().empty());
        snapshotScreen(s.width < s.height ? "-portrait" : "-landscape");
        // Closed before the next size, because shownPanel() returns the first match and would
        // otherwise find this panel again.
        std::static_pointer_cast<Panel>(root->viewController())->closeAnnounceView();
    }
}

TEST_F(Announcement, ALongBodyScrollsInsideTheTextView) {
    std::string body;
    // Forty lines, each ended by a line break, are far more than the 126-point text view holds.
    // The content must exceed four view heights, 504 points, while the view and the panel keep
    // their sizes.
    for (int i = 1; i <= 40; ++i) body += "第" + std::to_string(i) + "条：活动期间登录即送礼包。\n";
    QxIntegratedSDK::sharedSDK()->showGameAnnouncementWithTitle("活动公告", body);
    driver.wait(0.5);
    auto text = std::dynamic_pointer_cast<UITextView>(driver.find("name=announcementContent"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->bounds().size, (CGSize{270, 126}));
    EXPECT_GT(text->contentSize().height, 126 * 4);
    EXPECT_TRUE(text->clipsToBounds());
    EXPECT_EQ(driver.find("name=announcementPanel")->bounds().size, (CGSize{308, 239}));
    snapshotScreen();
}

TEST_F(Announcement, TextsSetLaterShowAtOnce) {
    QxIntegratedSDK::sharedSDK()->showGameAnnouncementWithTitle("旧标题", "旧内容");
    driver.wait(0.5);
    auto panel = std::static_pointer_cast<Panel>(shownPanel()->viewController());
    panel->setAnnouncementTitle("新标题");
    // No content clears the text view to an empty string; the old content must not stay.
    panel->setAnnouncementContent(std::nullopt);
    EXPECT_EQ(panel->announcementTitleLabel()->text(), "新标题");
    EXPECT_EQ(panel->announcementContenTextView()->text(), "");
    // A panel whose view is built before its texts are set shows them too.
    auto early = Panel::init();
    // Asking for the view builds it while the texts are still unset, so the setter below has to
    // reach a label that already exists.
    early->view();
    early->setAnnouncementTitle("先建后填");
    EXPECT_EQ(early->announcementTitleLabel()->text(), "先建后填");
    early->closeAnnounceView();
}

TEST_F(Announcement, EitherButtonClosesOnce) {
    for (const char* button : {"name=closeButton", "name=okButton"}) {
        SCOPED_TRACE(button);
        closeCount = 0;
        QxIntegratedSDK::sharedSDK()->showGameAnnouncementWithTitle("公告", "内容");
        driver.wait(0.5);
        ASSERT_TRUE(floatingButton()->isHidden());
        auto target = std::dynamic_pointer_cast<UIButton>(driver.find(button));
        ASSERT_TRUE(target);
        // A weak pointer lets the test see whether the panel is freed. The shared pointers on this
        // line are temporary and gone when it ends, so they do not keep the panel alive. The
        // button in target is held on purpose, to be pressed again after the close.
        std::weak_ptr<Panel> panel = std::static_pointer_cast<Panel>(shownPanel()->viewController());
        EXPECT_EQ(driver.tap(target), target);
        EXPECT_FALSE(shownPanel());
        EXPECT_FALSE(driver.find("text=公  告"));
        EXPECT_EQ(closeCount, 1);
        EXPECT_FALSE(floatingButton()->isHidden());
        EXPECT_EQ(Panel::openPanelCount(), 0u);
        EXPECT_TRUE(panel.expired()) << "released with its close";
        // A second event from the same button does nothing.
        floatingButton()->hideFloatParent();
        target->sendActionsForControlEvents(UIControlEventTouchUpInside);
        EXPECT_EQ(closeCount, 1);
        EXPECT_TRUE(floatingButton()->isHidden());
        // Puts the button back as the next round expects to find it.
        floatingButton()->showFloatParent();
    }
}

// The first panel is waiting for its half second while a second one is made and closed twice. The
// repeated close must post one notification in total, and it must not cancel the first panel,
// which still appears.
TEST_F(Announcement, APanelClosedBeforeItsTurnIsNeverShown) {
    QxIntegratedSDK::sharedSDK()->showGameAnnouncementWithTitle("公告", "内容");
    ASSERT_EQ(Panel::openPanelCount(), 1u);
    auto panel = Panel::init();  // another, closed at once
    panel->closeAnnounceView();
    panel->closeAnnounceView();
    EXPECT_EQ(closeCount, 1);
    driver.wait(0.5);
    EXPECT_TRUE(shownPanel());
}

TEST_F(Announcement, MissingImagesLeaveTheirViewsEmpty) {
    // SetUp has already copied the images, so they are removed here, before the panel is built and
    // looks for them.
    std::filesystem::remove_all(bundle.file("XvImages.bundle"));
    QxIntegratedSDK::sharedSDK()->showGameAnnouncementWithTitle("公告", "内容");
    driver.wait(0.5);
    ASSERT_TRUE(shownPanel());
    EXPECT_FALSE(std::static_pointer_cast<UIImageView>(driver.find("name=titleBar"))->image());
    EXPECT_FALSE(std::static_pointer_cast<UIImageView>(driver.find("name=separator"))->image());
    auto ok = std::static_pointer_cast<UIButton>(driver.find("name=okButton"));
    EXPECT_FALSE(ok->backgroundImageForState(UIControlStateNormal));
    EXPECT_TRUE(driver.find("text=内容"));
    // The tap still lands with no image drawn, because the button's size comes from its fixed
    // frame. A player can therefore close the panel even without the bundle.
    EXPECT_EQ(driver.tap(ok), ok);
    EXPECT_FALSE(shownPanel());
}

TEST_F(Announcement, OnlyOlderSystemsTurnThePanel) {
    struct Case {
        const char* version;
        UIInterfaceOrientation orientation;
        double angle;  // nan: identity
    };
    // From system 8 the panel must leave its transform alone, marked by NAN. Before that it turns
    // itself to match the status bar: a quarter turn either way for the landscapes, half a turn
    // upside down and none in portrait.
    for (const Case& c : {Case{"8.0", UIInterfaceOrientationLandscapeRight, NAN},
                          Case{"9.3", UIInterfaceOrientationPortrait, NAN},
                          Case{"7.1", UIInterfaceOrientationLandscapeRight, M_PI_2},
                          Case{"7.1", UIInterfaceOrientationLandscapeLeft, -M_PI_2},
                          Case{"7.1", UIInterfaceOrientationPortraitUpsideDown, M_PI},
                          Case{"7.1", UIInterfaceOrientationPortrait, 0}}) {
        SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.orientation));
        // Version and orientation are set before the panel exists, since both decide the transform
        // that its view is built with.
        UIDevice::currentDevice()->setSystemVersion(c.version);
        UIApplication::sharedApplication()->setStatusBarOrientation(c.orientation);
        auto panel = Panel::init();
        auto root = panel->view();
        const CGRect screen = UIScreen::mainScreen()->bounds();
        if (std::isnan(c.angle)) {
            EXPECT_TRUE(CGAffineTransformIsIdentity(root->transform()));
        } else {
            const CGAffineTransform t = root->transform();
            // A rotation holds its cosine in a and its sine in b, so atan2(b, a) gives the angle
            // back. For a = 0 and b = 1 it gives a quarter turn, M_PI_2.
            EXPECT_NEAR(std::atan2(t.b, t.a), c.angle, 1e-9);
        }
        // The bounds are compared and not the frame, since the frame of a turned view is the box
        // around it and has its sides swapped after a quarter turn.
        EXPECT_EQ(root->bounds(), CGRectMake(0, 0, screen.size.width, screen.size.height));
        panel->closeAnnounceView();
    }
}

}  // namespace
}  // namespace qz::test
