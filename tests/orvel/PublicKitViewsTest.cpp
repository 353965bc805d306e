// PublicKit's colour, image and view operations, over the demo bundle's image bundle and real HTTP peers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "orvel/Class/Public/PublicKit.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/uikit/UIImage.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/UIKitTest.h"

namespace {

class PublicKitViewsTest : public qz::test::UIKitTest {
  protected:
    void SetUp() override {
        savedBundle = NSMainBundlePath();
        NSSetMainBundlePath(std::string(QZ_BINARY_DIR) + "/demo-bundle");
        UIKitTest::SetUp();
    }
    void TearDown() override {
        UIKitTest::TearDown();
        NSSetMainBundlePath(savedBundle);
    }
    static std::string demoFile(const std::string& name) {
        std::ifstream in(std::string(QZ_BINARY_DIR) + "/demo-bundle/" + name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    std::string savedBundle;
};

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
        EXPECT_EQ(image->size(), CGSizeMake(11, 11)) << name;
        EXPECT_EQ(image->name(), std::string("Qqq_Image.bundle/") + name);
    }
    EXPECT_EQ(PublicKit::setLocaImage("none"), nullptr);
    EXPECT_EQ(PublicKit::setLocaImage(""), nullptr);
    EXPECT_EQ(PublicKit::setLocaImage("../Info.plist"), nullptr);

    auto star = PublicKit::setLocaImage("qqq_star_on");
    auto resized = PublicKit::resizeOriginImage(star, CGSizeMake(30, 20));
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->size(), CGSizeMake(30, 20));
    EXPECT_EQ(resized->scale(), 1);
    auto scaled = PublicKit::scaleToSize(star, CGSizeMake(22, 22));
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->size(), CGSizeMake(22, 22));
    EXPECT_EQ(PublicKit::resizeOriginImage(nullptr, CGSizeMake(1, 1)), nullptr);
}

TEST_F(PublicKitViewsTest, RollUpAnimatesTheFrameOnTheClock) {
    auto panel = std::make_shared<UIView>(CGRectMake(40, 100, 200, 80));
    content()->addSubview(panel);
    PublicKit::rollUpView(panel, 80);
    EXPECT_EQ(panel->frame(), CGRectMake(40, -80, 200, 80));
    EXPECT_TRUE(panel->isAnimating());
    driver.wait(0.1);
    const CGRect midway = panel->presentationFrame();
    EXPECT_GT(midway.origin.y, -80);
    EXPECT_LT(midway.origin.y, 100);
    EXPECT_EQ(midway.size, CGSizeMake(200, 80));
    driver.wait(0.15);
    EXPECT_FALSE(panel->isAnimating());
    EXPECT_EQ(panel->presentationFrame(), CGRectMake(40, -80, 200, 80));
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
    peer.addResponse("/missing.png", {404, {}, png});

    auto image = PublicKit::getImageFromURL(peer.url("/star.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(22, 22)) << "bytes at scale 1";
    EXPECT_EQ(PublicKit::getImageFromURL(peer.url("/text")), nullptr);
    EXPECT_EQ(PublicKit::getImageFromURL(peer.url("/missing.png")), nullptr) << "an error page is no image";
    const std::size_t asked = peer.requestCount();

    const std::string file = std::string(QZ_BINARY_DIR) + "/demo-bundle/Qqq_Image.bundle/qqq_star_on.png";
    for (const std::string& refused :
         {"file://" + file, "ftp://127.0.0.1:" + std::to_string(peer.port()) + "/star.png",
          std::string("star.png"), std::string("")})
        EXPECT_EQ(PublicKit::getImageFromURL(refused), nullptr) << refused;
    EXPECT_EQ(peer.requestCount(), asked);

    // A TLS peer whose authority the system does not trust.
    auto secure = qz::test::HttpPeer::https();
    ASSERT_TRUE(secure && secure->running());
    secure->addFile("/star.png", png);
    EXPECT_EQ(PublicKit::getImageFromURL(secure->url("/star.png")), nullptr);
    nslog::setQuiet(false);
}

}  // namespace
