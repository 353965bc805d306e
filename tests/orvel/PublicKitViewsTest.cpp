// PublicKit's alerts, progress displays, colour, image and view operations, over the demo bundle's image
// bundle and real HTTP peers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "orvel/Class/Public/PublicKit.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/uikit/QzProgressDisplay.h"
#include "runtime/uikit/UIImage.h"
#include "runtime/uikit/UILayoutCheck.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/UIKitTest.h"

namespace {

// Adds the demo bundle to the UI fixture, so that image names resolve against the files the build
// puts there.
class PublicKitViewsTest : public qz::test::UIKitTest {
  protected:
    void SetUp() override {
        savedBundle = NSMainBundlePath();
        // The bundle path is in place before the base SetUp runs, so anything set up there already
        // sees the demo bundle. TearDown goes in the opposite order.
        NSSetMainBundlePath(std::string(QZ_BINARY_DIR) + "/demo-bundle");
        UIKitTest::SetUp();
    }
    void TearDown() override {
        UIKitTest::TearDown();
        NSSetMainBundlePath(savedBundle);
    }
    // Reads in binary so that image bytes arrive unchanged. A file that cannot be opened gives an
    // empty string, not an error, so a caller has to check for that.
    static std::string demoFile(const std::string& name) {
        std::ifstream in(std::string(QZ_BINARY_DIR) + "/demo-bundle/" + name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    std::string savedBundle;
};

// The bytes are red, green and blue from high to low, each divided by 255: 0xFF8000 gives 1,
// 128/255 and 0. Alpha comes from the second argument, so the top byte 0x12 in the third row is
// dropped, not read as alpha.
TEST_F(PublicKitViewsTest, HexColours) {
    struct Case {
        unsigned hex;
        double alpha;
        UIColor expected;
    };
    for (const Case& c :
         {Case{0xFF8000, 1, UIColor(1, 128 / 255.0, 0, 1)}, Case{0x000000, 0.5, UIColor(0, 0, 0, 0.5)},
          Case{0x12FFFFFF, 1, UIColor(1, 1, 1, 1)},  // only the low 24 bits count
          Case{0x0A141E, 0, UIColor(10 / 255.0, 20 / 255.0, 30 / 255.0, 0)}}) {
        EXPECT_EQ(PublicKit::colorWithHexValue(c.hex, c.alpha), c.expected) << std::hex << c.hex;
    }
}

TEST_F(PublicKitViewsTest, BundleImagesAndResizing) {
    for (const char* name : {"qqq_star_off", "qqq_star_on", "qqq_input"}) {
        auto image = PublicKit::setLocaImage(name);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->size(), CGSizeMake(std::string(name) == "qqq_input" ? 31 : 11, 11)) << name;
        // The image's name carries the folder of the image bundle, not just the name that was
        // asked for.
        EXPECT_EQ(image->name(), std::string("Qqq_Image.bundle/") + name);
    }
    EXPECT_EQ(PublicKit::setLocaImage("none"), nullptr);
    EXPECT_EQ(PublicKit::setLocaImage(""), nullptr);
    // A name that climbs out of the image bundle gives no image, just like an unknown or empty
    // one.
    EXPECT_EQ(PublicKit::setLocaImage("../Info.plist"), nullptr);

    auto star = PublicKit::setLocaImage("qqq_star_on");
    // An 11 x 11 star becomes exactly 30 x 20, so the requested size wins over the proportions.
    // The result has scale 1, which makes one point one pixel.
    auto resized = PublicKit::resizeOriginImage(star, CGSizeMake(30, 20));
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->size(), CGSizeMake(30, 20));
    EXPECT_EQ(resized->scale(), 1);
    auto scaled = PublicKit::scaleToSize(star, CGSizeMake(22, 22));
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->size(), CGSizeMake(22, 22));
    EXPECT_EQ(PublicKit::resizeOriginImage(nullptr, CGSizeMake(1, 1)), nullptr);
}

// Distinguishes the view's frame, which takes its final value at once, from the presentation
// frame, which travels there over time.
TEST_F(PublicKitViewsTest, RollUpAnimatesTheFrameOnTheClock) {
    auto panel = std::make_shared<UIView>(CGRectMake(40, 100, 200, 80));
    content()->addSubview(panel);
    PublicKit::rollUpView(panel, 80);
    // Passing 80 puts the top at -80, so a panel 80 high ends just above its parent's top edge.
    // The x position and the size stay as they were.
    EXPECT_EQ(panel->frame(), CGRectMake(40, -80, 200, 80));
    EXPECT_TRUE(panel->isAnimating());
    // After 0.1 s the panel must be strictly between start and end. The second wait brings the
    // total to 0.25 s, by which time the animation has to be over.
    driver.wait(0.1);
    const CGRect midway = panel->presentationFrame();
    EXPECT_GT(midway.origin.y, -80);
    EXPECT_LT(midway.origin.y, 100);
    EXPECT_EQ(midway.size, CGSizeMake(200, 80));
    driver.wait(0.15);
    EXPECT_FALSE(panel->isAnimating());
    EXPECT_EQ(panel->presentationFrame(), CGRectMake(40, -80, 200, 80));
    // A null view must be ignored, and reaching the end of the test is the whole check.
    PublicKit::rollUpView(nullptr, 10);
}

TEST_F(PublicKitViewsTest, ImagesFromTheNetworkFollowTheFetchRules) {
    nslog::setQuiet(true);
    qz::test::HttpPeer peer;
    ASSERT_TRUE(peer.running());
    const std::string png = demoFile("Qqq_Image.bundle/qqq_star_on@2x.png");
    ASSERT_FALSE(png.empty());
    peer.addFile("/star.png", png);
    peer.addFile("/text", "not an image");
    // The body is a valid image, so nothing but the 404 status can be the reason for the refusal
    // below.
    peer.addResponse("/missing.png", {404, {}, png});

    auto image = PublicKit::getImageFromURL(peer.url("/star.png"));
    ASSERT_TRUE(image);
    // Bytes from the network carry no "@2x" name, so the 22 x 22 pixels count as 22 x 22 points
    // and not as 11 x 11.
    EXPECT_EQ(image->size(), CGSizeMake(22, 22)) << "bytes at scale 1";
    EXPECT_EQ(PublicKit::getImageFromURL(peer.url("/text")), nullptr);
    EXPECT_EQ(PublicKit::getImageFromURL(peer.url("/missing.png")), nullptr) << "an error page is no image";
    // Taken after the fetches that are meant to reach the peer, so that the refused addresses can
    // be shown to add no request.
    const std::size_t asked = peer.requestCount();

    const std::string file = std::string(QZ_BINARY_DIR) + "/demo-bundle/Qqq_Image.bundle/qqq_star_on.png";
    // The file address names an image in the demo bundle and the ftp one points at the peer's own
    // port, so it is the scheme that rules them out. The last two have no scheme at all.
    for (const std::string& refused :
         {"file://" + file, "ftp://127.0.0.1:" + std::to_string(peer.port()) + "/star.png",
          std::string("star.png"), std::string("")})
        EXPECT_EQ(PublicKit::getImageFromURL(refused), nullptr) << refused;
    EXPECT_EQ(peer.requestCount(), asked);

    // A TLS peer whose authority the system does not trust.
    auto secure = qz::test::HttpPeer::https();
    // The pointer is tested before it is used, so a TLS peer that could not be created fails here
    // instead of crashing the test.
    ASSERT_TRUE(secure && secure->running());
    secure->addFile("/star.png", png);
    // The same bytes load over plain HTTP above, which leaves the untrusted certificate as the
    // reason for getting no image.
    EXPECT_EQ(PublicKit::getImageFromURL(secure->url("/star.png")), nullptr);
    nslog::setQuiet(false);
}

}  // namespace

namespace {

// Adds a record of progress display events to the view fixture, so that tests can check the order
// of showing and hiding as well as the end state.
class PublicKitModalTest : public PublicKitViewsTest {
  protected:
    void SetUp() override {
        PublicKitViewsTest::SetUp();
        // Cleared after the base SetUp, so the history starts with the test's own first event.
        QzProgressDisplay::resetHistory();
    }
    // Turns each event into "what:label", with ":text" added when the display was in text mode, as
    // in "shown:复制成功:text". An indicator display has no suffix.
    static std::vector<std::string> events() {
        std::vector<std::string> out;
        for (const auto& e : QzProgressDisplay::history())
            out.push_back(e.what + ":" + e.text + (e.mode == QzProgressDisplayMode::Text ? ":text" : ""));
        return out;
    }
};

TEST_F(PublicKitModalTest, SimpleAlertHasOneButtonAndNoDelegate) {
    // The message comes first and the title second; the checks below would catch the two being
    // swapped.
    PublicKit::showSimpleAlertWithMessage("网络连接失败", "提示");
    auto alert = UIAlertView::lastShownAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "网络连接失败");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
    EXPECT_FALSE(alert->delegate());
    // The alert is given time to settle before its button is looked up and tapped, so the tap
    // lands on a finished layout.
    driver.settle();
    auto ok = driver.find("text=确定");
    ASSERT_TRUE(ok);
    driver.tap(ok);
    driver.settle();
    EXPECT_FALSE(alert->isVisible());

    PublicKit::showSimpleAlertWithMessage("请输入金额", "");
    // The count is 2 because the list still holds the first alert, although it has been dismissed.
    ASSERT_EQ(UIAlertView::shownAlerts().size(), 2u);
    EXPECT_EQ(UIAlertView::lastShownAlert()->title(), "");
    EXPECT_TRUE(UIAlertView::lastShownAlert()->isVisible());
    driver.settle();
    snapshotScreen();
    for (const auto& issue : UILayoutCheck::checkScreen()) ADD_FAILURE() << issue.message;
}

// Stacks two displays on one page, then removes them in two ways: the newer at once, the older
// after a closing message.
TEST_F(PublicKitModalTest, LoadingViewShowsHidesAndTurnsIntoText) {
    auto page = content();
    PublicKit::hideLoadingView(page);
    PublicKit::hideLoadingView(page, 1, "nothing to hide");
    EXPECT_TRUE(events().empty()) << "a view without a display is left alone";

    PublicKit::showLoadingView(page, "正在登录...");
    auto first = QzProgressDisplay::displayForView(page);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->mode(), QzProgressDisplayMode::Indicator);
    EXPECT_EQ(first->labelText(), "正在登录...");
    EXPECT_EQ(first->frame(), page->bounds());
    PublicKit::showLoadingView(page, "正在加载...");
    auto second = QzProgressDisplay::displayForView(page);
    // A second call adds a display instead of reusing the first, and the lookup for the view then
    // answers the newer one.
    ASSERT_NE(second, first);

    PublicKit::hideLoadingView(page);  // the newest only
    // Hiding ends the showing state at once, but the display stays on its parent until the fade is
    // over. That is why the superview is checked after the wait.
    EXPECT_FALSE(second->isShowing());
    EXPECT_TRUE(first->isShowing());
    driver.wait(QzProgressDisplay::animationDuration + 0.05);
    EXPECT_FALSE(second->superview()) << "taken off the view once hidden";

    // With a delay and a text, the display still on the page turns into a plain message first and
    // hides when the delay has passed.
    PublicKit::hideLoadingView(page, 1, "登录成功");
    EXPECT_EQ(first->mode(), QzProgressDisplayMode::Text);
    EXPECT_EQ(first->labelText(), "登录成功");
    driver.wait(0.5);
    EXPECT_TRUE(first->isShowing());
    // Together with the 0.5 s above this passes the full second and the fade, with 0.05 s to
    // spare.
    driver.wait(0.5 + QzProgressDisplay::animationDuration + 0.05);
    EXPECT_FALSE(first->superview());
    EXPECT_TRUE(QzProgressDisplay::allDisplaysForView(page).empty());
    // The "mode" entry still carries the old label, which shows that the mode is switched before
    // the text is replaced.
    EXPECT_EQ(events(),
              (std::vector<std::string>{"shown:正在登录...", "shown:正在加载...", "hiding:正在加载...",
                                        "hidden:正在加载...", "mode:正在登录...:text", "text:登录成功:text",
                                        "hiding:登录成功:text", "hidden:登录成功:text"}));
}

TEST_F(PublicKitModalTest, ToastOnTheKeyWindowGoesAfterOneSecond) {
    content()->setBackgroundColor(UIColor::whiteColor());
    PublicKit::showToast("复制成功");
    // The toast hangs on the window and not on the page, so it is looked up there.
    auto toast = QzProgressDisplay::displayForView(window);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->mode(), QzProgressDisplayMode::Text);
    EXPECT_EQ(toast->labelText(), "复制成功");
    EXPECT_EQ(toast->margin(), 10);
    EXPECT_TRUE(driver.find("text=复制成功"));
    driver.wait(0.5);
    auto shot = snapshotScreen();
    for (const auto& issue : UILayoutCheck::checkWindow(window)) ADD_FAILURE() << issue.message;
    EXPECT_TRUE(toast->isShowing());
    // A loading display is started while the toast is up, to prove that the toast's timer removes
    // the toast and leaves other displays alone.
    PublicKit::showLoadingView(content(), "正在加载...");
    ASSERT_TRUE(driver.waitFor([&] { return !toast->superview(); }, 3));
    EXPECT_EQ(events(), (std::vector<std::string>{"shown:复制成功:text", "shown:正在加载...",
                                                  "hiding:复制成功:text", "hidden:复制成功:text"}));
    // Entry 0 is the toast being shown and entry 2 the start of its hiding, with the loading
    // display between them. The difference is the visible time of one second, without the fade.
    EXPECT_NEAR(QzProgressDisplay::history()[2].time - QzProgressDisplay::history()[0].time, 1, 1e-6);
    EXPECT_TRUE(QzProgressDisplay::displayForView(content())) << "the toast hides only itself";

    // After the reset there is no key window, and the call has to return without one.
    UIApplication::sharedApplication()->reset();
    PublicKit::showToast("no key window");  // nothing to show it on
}

}  // namespace
