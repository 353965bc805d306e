/*
 * Renders views, single or as a whole screen, and samples the picture to check that drawing agrees
 * with geometry, text measurement and state. Test images are painted with cairo and passed on as
 * PNG bytes, so their expected colours are known exactly. Sample points are in points while the
 * picture has two pixels per point, which is why scans step by 0.5. The fixture hides the status
 * bar and paints the content white, and the expected colours rely on both. Some tests switch the
 * system version, and they set it before building that round's screens.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UIKeyboard.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UILayoutCheck.h"
#include "runtime/uikit/UINavigationController.h"
#include "runtime/uikit/UIStringDrawing.h"
#include "runtime/uikit/UITextField.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIKitTest.h"

namespace {

using qz::test::UIKitTest;

// The surface's PNG bytes; the surface is destroyed.
std::string pngOf(cairo_surface_t* s) {
    std::string bytes;
    // cairo hands over the PNG in pieces, as many as it likes, so the callback appends to the
    // string passed as closure. Returning success asks for the next piece. The lambda captures
    // nothing, because cairo takes a plain function pointer.
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    // Ends the caller's ownership too: s must not be used after pngOf, and a context drawing on it
    // has to be finished first.
    cairo_surface_destroy(s);
    return bytes;
}

// PNG bytes of a strip of coloured columns, each `width` pixels wide and 10 high.
std::string stripPng(const std::vector<uint32_t>& colours, int width) {
    // Three colours at width 10 give a picture 30 pixels wide.
    const int w = width * static_cast<int>(colours.size());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, 10);
    cairo_t* cr = cairo_create(s);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        uint32_t c = colours[i];
        // Colours are 0xRRGGBB: 0x00FF00 becomes (0, 1, 0). Higher bits are ignored, and every
        // column is opaque.
        cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
        cairo_rectangle(cr, static_cast<double>(i) * width, 0, width, 10);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return pngOf(s);
}

// Compares red, green and blue but not alpha. The tolerance of 0.03 is between 7 and 8 steps of
// 255, enough for rounding and blending. The trace names the sampled place in a failure, since the
// line reported would be the same for every call.
void expectColour(const UIColor& actual, const UIColor& expected, const char* where,
                  double tolerance = 0.03) {
    SCOPED_TRACE(where);
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << actual.hexText();
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << actual.hexText();
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << actual.hexText();
}

class SnapshotTest : public UIKitTest {
  protected:
    // The base set-up runs first, before the application and the content view are used. The status
    // bar goes because many tests place views in the top rows it would cover.
    void SetUp() override {
        UIKitTest::SetUp();
        UIApplication::sharedApplication()->setStatusBarHidden(true);
        content()->setBackgroundColor(UIColor::whiteColor());
    }
    // Returns the view already in the content, so changes a test makes afterwards still reach the
    // next snapshot.
    std::shared_ptr<UIView> box(const CGRect& frame, const UIColor& colour) {
        auto v = std::make_shared<UIView>(frame);
        v->setBackgroundColor(colour);
        content()->addSubview(v);
        return v;
    }
};

TEST_F(SnapshotTest, PixelsShowColoursRoundedClipsAlphaBordersAndTurns) {
    auto rounded = box(CGRectMake(10, 10, 100, 100), UIColor::redColor());
    rounded->layer().setCornerRadius(20);
    rounded->layer().setMasksToBounds(true);
    auto child = std::make_shared<UIView>(CGRectMake(-10, -10, 40, 40));  // clipped by the rounded corner
    child->setBackgroundColor(UIColor::blackColor());
    rounded->addSubview(child);
    box(CGRectMake(200, 10, 50, 50), UIColor::blueColor())->setAlpha(0.5);
    // The bar turns about its centre (350,110), so from 300..400 by 100..120 it comes to cover
    // 340..360 by 60..160. That puts (350,70) on it and leaves (310,110) bare.
    auto bar = box(CGRectMake(300, 100, 100, 20), UIColor::greenColor());
    bar->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
    auto bordered = box(CGRectMake(450, 10, 60, 60), UIColor::whiteColor());
    // The border grows inwards: it covers x from 450 to 452, so 451 is black and 455 is already
    // the view's own white.
    bordered->layer().setBorderWidth(2);
    bordered->layer().setBorderColor(UIColor::blackColor());

    UISnapshot shot = snapshotScreen();
    ASSERT_TRUE(shot.isValid());
    // The landscape screen of 568 x 320 points at two pixels per point.
    EXPECT_EQ(shot.pixelWidth(), 1136);
    EXPECT_EQ(shot.pixelHeight(), 640);
    // The corner's arc has its centre at (30,30) and radius 20. (12,12) is about 25 away and cut
    // off; (22,22) is about 11 away and shows the child, which on screen reaches from (0,0) to
    // (40,40).
    expectColour(shot.colorAt({12, 12}), UIColor::whiteColor(), "outside the rounded corner");
    expectColour(shot.colorAt({22, 22}), UIColor::blackColor(), "the child inside the corner");
    expectColour(shot.colorAt({60, 60}), UIColor::redColor(), "the middle");
    // Half of blue (0,0,1) plus half of the white behind it gives (0.5, 0.5, 1).
    expectColour(shot.colorAt({225, 35}), UIColor(0.5, 0.5, 1, 1), "half-transparent blue over white");
    expectColour(shot.colorAt({350, 70}), UIColor::greenColor(), "the turned bar stands up");
    expectColour(shot.colorAt({310, 110}), UIColor::whiteColor(), "where it lay before turning");
    expectColour(shot.colorAt({451, 40}), UIColor::blackColor(), "the border");
    expectColour(shot.colorAt({455, 40}), UIColor::whiteColor(), "inside the border");
}

TEST_F(SnapshotTest, ImagesStretchBetweenTheirCaps) {
    // At scale 1 a pixel is a point, so each colour is 10 points wide and the caps below fall
    // exactly on the colour borders.
    auto image = UIImage::imageWithData(stripPng({0xFF0000, 0x00FF00, 0x0000FF}, 10), 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(30, 10));
    // The caps keep their 10 points at each end, and the green middle stretches over the remaining
    // 180, from x = 10 to 190.
    auto insets =
        std::make_shared<UIImageView>(image->resizableImageWithCapInsets(UIEdgeInsetsMake(0, 10, 0, 10)));
    insets->setFrame(CGRectMake(0, 0, 200, 10));
    // A left cap of 10 and one stretching column leave 30 - 10 - 1 = 19 columns as the right cap,
    // 9 green and 10 blue. At 200 wide that cap starts at 181, turns blue at 190, and the
    // stretched column fills 10 to 181.
    auto legacy = std::make_shared<UIImageView>(image->stretchableImageWithLeftCapWidth(10, 0));
    legacy->setFrame(CGRectMake(0, 20, 200, 10));
    auto turned = std::make_shared<UIImageView>(
        UIImage::imageWithCGImage(image->CGImageRef(), 1, UIImageOrientationDown));
    turned->setFrame(CGRectMake(0, 40, 30, 10));
    for (auto& v : {insets, legacy, turned}) content()->addSubview(v);

    UISnapshot shot = snapshotScreen();
    expectColour(shot.colorAt({5, 5}), UIColor::redColor(), "left cap");
    expectColour(shot.colorAt({100, 5}), UIColor::greenColor(), "stretched middle");
    expectColour(shot.colorAt({195, 5}), UIColor::blueColor(), "right cap");
    // The older form: one stretching column after the left cap, the rest is the right cap.
    expectColour(shot.colorAt({150, 25}), UIColor::greenColor(), "the one column stretched");
    expectColour(shot.colorAt({185, 25}), UIColor::greenColor(), "the right cap's green part");
    expectColour(shot.colorAt({195, 25}), UIColor::blueColor(), "the right cap's blue part");
    expectColour(shot.colorAt({5, 45}), UIColor::blueColor(), "turned half round, blue comes first");
}

TEST_F(SnapshotTest, ChineseTextDrawsWhereItWasMeasured) {
    const UIFont font = UIFont::systemFontOfSize(20);
    const std::string text = "登录帐号";
    const CGSize size = sizeWithFont(text, font);
    EXPECT_NEAR(size.width, 80, 2) << "four full-width characters of 20 points";
    // The label is given exactly the measured size, so a measurement that is too small would show
    // as missing ink.
    auto label = std::make_shared<UILabel>(CGRectMake(20, 100, size.width, size.height));
    label->setText(text);
    label->setFont(font);
    content()->addSubview(label);
    UISnapshot shot = snapshotScreen();

    // The ink lies inside the measured box and fills most of its width.
    double minX = 1e9, maxX = -1;
    // The scan reaches beyond the label on all sides, so ink outside it would be found as well.
    // Pixels darker than half count as ink. With no ink at all the two bounds checks would pass on
    // the starting values, and the width check after them would fail.
    for (double x = 0; x < 200; x += 0.5) {
        for (double y = 90; y < 140; y += 0.5) {
            if (shot.colorAt({x, y}).red() < 0.5) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
    }
    EXPECT_GE(minX, 20);
    EXPECT_LE(maxX, 20 + size.width);
    EXPECT_GT(maxX - minX, 0.85 * size.width);

    // Wrapped within 45 points the same text takes two lines.
    const CGSize wrapped = sizeWithFont(text, font, CGSizeMake(45, 0));
    // 45 points hold two characters of 20 but not a third, so the four split two and two. A height
    // of 0 in the constraint sets no limit.
    EXPECT_NEAR(wrapped.height, 2 * font.lineHeight(), 1.5);
    // Room for one and a half lines yields the height of one, so a half line is not counted.
    const CGSize capped = sizeWithFont(text, font, CGSizeMake(45, font.lineHeight() * 1.5));
    EXPECT_NEAR(capped.height, font.lineHeight(), 1) << "only the whole lines that fit";
}

TEST_F(SnapshotTest, ColourRangesPaintTheirCharacters) {
    auto label = std::make_shared<UILabel>(CGRectMake(20, 100, 200, 40));
    label->setFont(UIFont::boldSystemFontOfSize(32));
    label->setTextColor(UIColor::redColor());
    label->setAttributedText("红绿", {{NSMakeRange(1, 5), UIColor::blueColor()}});  // cut to the text
    // Range (1,5) starts at the second of two characters, so one is left of its five. Positions
    // count characters, not the bytes of the string. The assert guards the index on the next line.
    ASSERT_EQ(label->colorRanges().size(), 1u);
    EXPECT_EQ(label->colorRanges()[0].range, NSMakeRange(1, 1));
    content()->addSubview(label);
    UISnapshot shot = snapshotScreen();
    int red = 0, blue = 0, blueInFirst = 0;
    // At 32 points the first character takes x from 20 to 52 and the second from 52 to 84.
    for (double x = 20; x < 84; x += 0.5) {
        for (double y = 100; y < 140; y += 0.5) {
            UIColor c = shot.colorAt({x, y});
            // The thresholds drop the blended edge pixels: one half red over white has blue 0.5
            // and counts as neither colour.
            bool isRed = c.red() > 0.8 && c.blue()<0.3, isBlue = c.blue()> 0.8 && c.red() < 0.3;
            if (x < 52) red += isRed, blueInFirst += isBlue;
            if (x >= 52) blue += isBlue;
        }
    }
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, 50);
    EXPECT_EQ(blueInFirst, 0);
}

TEST_F(SnapshotTest, AnimationsDrawAsPresentedAndTheScreenHasItsBars) {
    auto fading = box(CGRectMake(100, 100, 50, 50), UIColor::blackColor());
    // The view's own alpha is 0 as soon as the block has run, so a snapshot that read it would
    // show white. The linear curve makes the presented alpha at half time exactly 0.5.
    UIView::animateWithDuration(1, 0, UIViewAnimationOptionCurveLinear, [&] { fading->setAlpha(0); }, {});
    driver.wait(0.5);
    UIApplication::sharedApplication()->setStatusBarHidden(false);
    auto field = std::make_shared<UITextField>(CGRectMake(10, 200, 100, 30));
    content()->addSubview(field);
    // Tapping the field brings up the keyboard. The alpha falls by 1 per second, so with a
    // tolerance of 0.03 hardly any clock time may pass between the wait above and the snapshot.
    driver.tap(field);
    UISnapshot shot = snapshotScreen();
    expectColour(shot.colorAt({125, 125}), UIColor(0.5, 0.5, 0.5, 1), "half faded");
    expectColour(shot.colorAt({2, 2}), UIColor::blackColor(), "the status bar");
    expectColour(shot.colorAt({2, 318}), UIColor(0.82, 0.84, 0.86, 1), "the keyboard area");
}

TEST_F(SnapshotTest, APresentedPortraitScreenIsDrawnUprightWithItsKeyboardAtItsBottom) {
    struct Portrait : UIViewController {
        unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }
    };
    for (const char* version : {"9.3", "7.1"}) {
        SCOPED_TRACE(version);
        // From version 8 on the screen's bounds turn with the interface, before that they stay
        // portrait. The window therefore takes its frame again after each change of version.
        UIDevice::currentDevice()->setSystemVersion(version);
        window->setFrame(UIScreen::mainScreen()->bounds());
        auto screen = std::make_shared<Portrait>();
        screen->view()->setBackgroundColor(UIColor::whiteColor());
        auto top = std::make_shared<UIView>(CGRectMake(0, 0, 320, 44));
        top->setBackgroundColor(UIColor::blueColor());
        screen->view()->addSubview(top);
        auto field = std::make_shared<UITextField>(CGRectMake(20, 300, 280, 30));
        field->setBackgroundColor(UIColor::redColor());
        screen->view()->addSubview(field);
        root->presentViewController(screen, false);
        CGRect end, hideBegin;
        std::vector<std::string> announced;
        // The observers write into this round's locals: the list keeps the order of the
        // announcements, and the rectangles keep the last frame announced.
        auto shows = NSNotificationCenter::defaultCenter().observe(
            UIKeyboardWillShowNotification, {}, [&](const NSNotification& n) {
                announced.push_back("show");
                end = UIKeyboard::frameFromUserInfo(n.userInfo, UIKeyboardFrameEndUserInfoKey);
            });
        auto hides = NSNotificationCenter::defaultCenter().observe(
            UIKeyboardWillHideNotification, {}, [&](const NSNotification& n) {
                announced.push_back("hide");
                hideBegin = UIKeyboard::frameFromUserInfo(n.userInfo, UIKeyboardFrameBeginUserInfoKey);
            });
        driver.tap(field);
        // The keyboard is 216 high on a screen 568 high, so it starts at 568 - 216 = 352.
        EXPECT_EQ(end, CGRectMake(0, 352, 320, 216)) << "a portrait keyboard in upright screen points";
        EXPECT_EQ(UIApplication::sharedApplication()->statusBarOrientation(), UIInterfaceOrientationPortrait);
        UISnapshot shot = snapshotScreen(std::string(".") + version);
        EXPECT_EQ(shot.pixelWidth(), 640);
        EXPECT_EQ(shot.pixelHeight(), 1136);
        expectColour(shot.colorAt({160, 20}), UIColor::blueColor(), "the bar on top");
        expectColour(shot.colorAt({30, 315}), UIColor::redColor(), "the field above the keyboard");
        expectColour(shot.colorAt({10, 400}), UIColor(0.82, 0.84, 0.86, 1), "the keyboard across the bottom");
        // y = 340 lies between the field, which ends at 330, and the keyboard, which starts at
        // 352.
        expectColour(shot.colorAt({10, 340}), UIColor::whiteColor(), "nothing else of the keyboard");
        // Drawn alone it is the same picture.
        expectColour(UISnapshot::ofView(screen->view()).colorAt({160, 20}), UIColor::blueColor(), "alone");
        // Dismissed while editing: the keyboard goes down from the portrait bottom, and the interface turns
        // back without announcing it again.
        announced.clear();
        // One round dismisses with animation and the other without, so both ways have to end in
        // the same state.
        const bool animated = std::string(version) == "9.3";
        root->dismissViewControllerAnimated(animated);
        driver.wait(1);
        // The list was cleared just before dismissing, so a second "hide" or a "show" caused by
        // the turn back to landscape would appear here.
        EXPECT_EQ(announced, (std::vector<std::string>{"hide"}));
        EXPECT_EQ(hideBegin, CGRectMake(0, 352, 320, 216));
        EXPECT_FALSE(UIKeyboard::shared().isVisible());
        EXPECT_EQ(UIApplication::sharedApplication()->statusBarOrientation(),
                  UIInterfaceOrientationLandscapeRight);
    }
}

TEST_F(SnapshotTest, WritesAValidPng) {
    qz::test::TempDir dir;
    std::string error;
    ASSERT_TRUE(UISnapshot::ofScreen().writePNG(dir.file("screen.png"), &error)) << error;
    std::ifstream in(dir.file("screen.png"), std::ios::binary);
    // The buffer starts as zeros, so a file that is too short fails the signature comparison
    // instead of leaving stray bytes to compare.
    std::string head(24, '\0');
    in.read(head.data(), 24);
    EXPECT_EQ(head.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    auto image = UIImage::imageWithContentsOfFile(dir.file("screen.png"));
    ASSERT_TRUE(image);
    // Read back from the file, the picture counts one point per pixel, so its size is the screen's
    // pixel size and not 568 x 320.
    EXPECT_EQ(image->size(), CGSizeMake(1136, 640));
    // Writing creates no missing directories: it returns false and puts the reason into error,
    // which the successful write above left without a message.
    EXPECT_FALSE(UISnapshot::ofScreen().writePNG(dir.file("missing/dir/x.png"), &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(SnapshotTest, TheLayoutCheckFindsCutOffTextAndControlsOffScreen) {
    auto fits = std::make_shared<UILabel>(CGRectMake(10, 10, 200, 30));
    fits->setText("账号");
    auto cut = std::make_shared<UILabel>(CGRectMake(10, 50, 40, 20));
    cut->setName("notice");
    cut->setText("账号必须以字母或者数字开头");
    // It reaches from x = 540 to 600 on a window 568 wide. Sticking out in part is enough to be
    // reported.
    auto off = std::make_shared<UIButton>(CGRectMake(540, 10, 60, 30));
    off->setName("close");
    auto panel = std::make_shared<UIView>(CGRectMake(100, 100, 100, 100));
    panel->setClipsToBounds(true);
    // In the panel it covers x from 80 to 120, but the panel clips at 100. In window coordinates
    // that is 180 to 220 cut at 200, hence the (180,110) in the message.
    auto clipped = std::make_shared<UIButton>(CGRectMake(80, 10, 40, 20));
    clipped->setTag(7);
    panel->addSubview(clipped);
    // Lies wholly off screen, yet is missing from the expected messages because it is hidden.
    auto hidden = std::make_shared<UIButton>(CGRectMake(-100, 0, 60, 30));
    hidden->setHidden(true);
    // The element type is spelled out because labels, buttons and plain views share no type that a
    // bare brace list could deduce.
    for (auto v : std::vector<std::shared_ptr<UIView>>{fits, cut, off, panel, hidden})
        content()->addSubview(v);

    auto issues = UILayoutCheck::checkWindow(window);
    std::vector<std::string> messages;
    for (auto& i : issues) messages.push_back(i.message);
    // The list is compared whole and in order, so a report about fits or hidden would fail too.
    // Messages give window coordinates and identify a view by its name, or by its tag when it has
    // no name.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "UILabel \"notice\" (10,50 40x20) does not show its whole text",
                            "UIButton \"close\" (540,10 60x30) lies outside its window",
                            "UIButton tag=7 (180,110 40x20) is cut off by UIView (100,100 100x100)",
                        }));
    snapshotScreen();
}

}  // namespace

namespace {

// A PNG of one colour, with alpha.
std::string plainPng(int width, int height, double r, double g, double b, double a) {
    // A new surface starts fully transparent, so painting once with alpha a leaves exactly that
    // alpha in the PNG.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, r, g, b, a);
    cairo_paint(cr);
    cairo_destroy(cr);
    return pngOf(s);
}

}  // namespace

TEST_F(SnapshotTest, ScreensExtendUnderTheBarOnlyFromVersionSevenAndOnlyUnderATranslucentOne) {
    struct PortraitNavigation : UINavigationController {
        unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }
    };
    enum class Background { None, Opaque, HalfClear };
    // One row of the table: the bar's set-up and the y at which the screen's view must then start,
    // 0 under the bar or 44 below it.
    struct Case {
        const char* version;
        Background background;
        int translucent;  // -1 unset
        unsigned edges;
        double top;
    };
    // The view goes under the bar when the version is at least 7, the edges allow it and the bar
    // is translucent. Left unset, translucency follows the background image: an opaque one turns
    // it off, a half-clear one or none leaves it on. A value set by hand wins over the image, as
    // the fourth and fifth rows show.
    const Case cases[] = {
        {"9.3", Background::None, -1, UIRectEdgeAll, 0},
        {"9.3", Background::Opaque, -1, UIRectEdgeAll, 44},
        {"9.3", Background::HalfClear, -1, UIRectEdgeAll, 0},
        {"9.3", Background::Opaque, 1, UIRectEdgeAll, 0},
        {"9.3", Background::None, 0, UIRectEdgeAll, 44},
        {"9.3", Background::None, -1, UIRectEdgeNone, 44},
        {"7.1", Background::None, -1, UIRectEdgeAll, 0},
        {"6.1", Background::None, -1, UIRectEdgeAll, 44},
        {"5.1", Background::HalfClear, -1, UIRectEdgeAll, 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " background " +
                     std::to_string(static_cast<int>(c.background)) + " translucent " +
                     std::to_string(c.translucent) + " edges " + std::to_string(c.edges));
        // Set before the round's screen and navigation controller exist, so both are built under
        // the version being tested.
        UIDevice::currentDevice()->setSystemVersion(c.version);
        window->setFrame(UIScreen::mainScreen()->bounds());
        auto screen = std::make_shared<UIViewController>();
        screen->setEdgesForExtendedLayout(c.edges);
        screen->view()->setBackgroundColor(UIColor::whiteColor());
        auto avatar = std::make_shared<UIView>(CGRectMake(16, 10, 60, 60));
        avatar->setBackgroundColor(UIColor::redColor());
        screen->view()->addSubview(avatar);
        auto nav = std::make_shared<PortraitNavigation>();
        nav->initWithRootViewController(screen);
        if (c.background == Background::Opaque)
            nav->navigationBar()->setBackgroundImage(UIImage::imageWithData(plainPng(320, 45, 0, 0.6, 0, 1)));
        if (c.background == Background::HalfClear)
            nav->navigationBar()->setBackgroundImage(
                UIImage::imageWithData(plainPng(320, 45, 0, 0.6, 0, 0.5)));
        // Unset is not the same as false: without a background at 9.3, unset gives a top of 0 and
        // false gives 44. So for -1 the setter must not be called.
        if (c.translucent >= 0) nav->navigationBar()->setTranslucent(c.translucent == 1);
        ASSERT_TRUE(root->presentViewController(nav, false));
        driver.settle();
        // The view shrinks as well as moves: a top of 44 leaves a height of 524, and its bottom
        // stays at the screen's edge. The status bar is hidden, so it adds nothing to the 44.
        EXPECT_EQ(screen->view()->frame(), CGRectMake(0, c.top, 320, 568 - c.top));
        // Of the table, just the second row meets both conditions, so one picture is taken.
        if (c.background == Background::Opaque && c.top == 44) {
            UISnapshot shot = snapshotScreen();
            expectColour(shot.colorAt({160, 20}), UIColor(0, 0.6, 0, 1), "the bar's image");
            // The avatar's 10 points from the top of its view become 54 on screen.
            expectColour(shot.colorAt({46, 60}), UIColor::redColor(), "the avatar below the bar");
        }
        // Clears the way for the next round, which presents from the same root controller.
        root->dismissViewControllerAnimated(false);
        driver.settle();
    }
}

TEST_F(SnapshotTest, AButtonsImageViewTurnsTheImageAlone) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(100, 100, 38, 38));
    button->setBackgroundColor(UIColor::whiteColor());
    // The 20 x 10 image sits centred in the 38 x 38 button, over x from 109 to 129 and y from 114
    // to 124. Red and blue meet at x = 119, the button's centre.
    button->setImage(UIImage::imageWithData(stripPng({0xFF0000, 0x0000FF}, 10)));  // red | blue, 20 x 10
    auto green = UIImage::imageWithData(stripPng({0x00FF00, 0x00FF00}, 10));
    button->setImage(green, UIControlStateHighlighted);
    int taps = 0;
    button->addAction([&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    content()->addSubview(button);

    UISnapshot before = snapshotScreen(".upright");
    expectColour(before.colorAt({112, 119}), UIColor::redColor(), "upright: red on the left");
    expectColour(before.colorAt({126, 119}), UIColor::blueColor(), "upright: blue on the right");

    auto imageView = button->imageView();
    // The same object has to come back each time, or a transform set on it would be lost at the
    // next call.
    ASSERT_EQ(imageView, button->imageView()) << "one image view";
    // Almost half a turn about the image's centre swaps the two colour halves. The sample at
    // (119,104) lies above the image, so it shows the button's own background.
    imageView->setTransform(CGAffineTransformMakeRotation(-3.14));
    UISnapshot turned = snapshotScreen(".turned");
    expectColour(turned.colorAt({112, 119}), UIColor::blueColor(), "turned: blue on the left");
    expectColour(turned.colorAt({126, 119}), UIColor::redColor(), "turned: red on the right");
    expectColour(turned.colorAt({119, 104}), UIColor::whiteColor(), "the button itself stays put");
    EXPECT_EQ(button->frame(), CGRectMake(100, 100, 38, 38));

    // The image view follows the state and leaves the touches to the button.
    button->setHighlighted(true);
    driver.settle();
    // Compares the image objects, not just their pixels. Both halves of this one are green, so the
    // turn still in force does not matter to the sample.
    EXPECT_EQ(imageView->image(), green);
    expectColour(snapshotScreen(".highlighted").colorAt({112, 119}), UIColor::greenColor(), "highlighted");
    button->setHighlighted(false);
    // The tap lands where the image view lies and still reports the button, so the image view lets
    // touches through.
    EXPECT_EQ(driver.tap(button), button);
    EXPECT_EQ(taps, 1);
    driver.settle();
    EXPECT_NE(imageView->image(), green);
}

TEST_F(SnapshotTest, ACarriageReturnAndLineFeedIsOneLineBreak) {
    // The verification-code button's countdown overlay: system 14, any number of lines, centred, by
    // character, over a 103 x 35 button.
    auto countLabel = [](const std::string& text) {
        auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 103, 35));
        label->setFont(UIFont::systemFontOfSize(14));
        // 0 sets no limit on the number of lines.
        label->setNumberOfLines(0);
        label->setTextAlignment(NSTextAlignmentCenter);
        label->setLineBreakMode(NSLineBreakByCharWrapping);
        label->setText(text);
        return label;
    };
    // Five characters of 14 points take 70 of the 103 available, so nothing wraps by itself and
    // the second line comes from the break alone. Counting the return and the line feed separately
    // would give three lines.
    auto crlf = countLabel("获取验证码\r\n(60)"), lf = countLabel("获取验证码\n(60)");
    const UIFont font = UIFont::systemFontOfSize(14);
    EXPECT_EQ(crlf->sizeThatFits(CGSizeMake(103, 0)), lf->sizeThatFits(CGSizeMake(103, 0)));
    EXPECT_NEAR(crlf->sizeThatFits(CGSizeMake(103, 0)).height, 2 * font.lineHeight(), 1) << "two lines";
    EXPECT_EQ(sizeWithFont("获取验证码\r\n(60)", font), sizeWithFont("获取验证码\n(60)", font));
    EXPECT_TRUE(crlf->textFits()) << "both lines fit the button";

    // Drawn alike, pixel for pixel.
    auto samePicture = [](const std::shared_ptr<UIView>& a, const std::shared_ptr<UIView>& b) {
        UISnapshot pa = UISnapshot::ofView(a), pb = UISnapshot::ofView(b);
        // Sizes are compared first, so that the loops below read the same area in both pictures.
        // Colours are then compared by their text, with no tolerance.
        if (pa.pixelWidth() != pb.pixelWidth() || pa.pixelHeight() != pb.pixelHeight()) return false;
        for (double y = 0; y < a->bounds().size.height; y += 0.5)
            for (double x = 0; x < a->bounds().size.width; x += 0.5)
                if (pa.colorAt({x, y}).hexText() != pb.colorAt({x, y}).hexText()) return false;
        return true;
    };
    // Done before the label gets a new frame and a superview, while both labels still have the
    // same frame.
    EXPECT_TRUE(samePicture(crlf, lf));
    crlf->setFrame(CGRectMake(20, 20, 103, 35));
    content()->addSubview(crlf);
    snapshotScreen();

    // A button title breaks there too once its label takes more than one line.
    auto button = [](const std::string& title) {
        auto b = UIButton::buttonWithType(UIButtonTypeCustom);
        b->setFrame(CGRectMake(0, 0, 103, 35));
        b->setBackgroundColor(UIColor::grayColor());
        b->titleLabel().setFont(UIFont::systemFontOfSize(14));
        // The title needs this to take a second line; with it the button's natural height comes to
        // two lines as well.
        b->titleLabel().setNumberOfLines(0);
        b->setTitle(title);
        return b;
    };
    auto b1 = button("获取验证码\r\n(60)"), b2 = button("获取验证码\n(60)");
    // A size of zero asks for the natural size, without a width to wrap at.
    EXPECT_EQ(b1->sizeThatFits(CGSizeZero), b2->sizeThatFits(CGSizeZero));
    EXPECT_NEAR(b1->sizeThatFits(CGSizeZero).height, 2 * font.lineHeight(), 1);
    EXPECT_TRUE(samePicture(b1, b2));
}

TEST_F(SnapshotTest, PlaceholdersTakeTheirOwnColourAndFont) {
    auto field = std::make_shared<UITextField>(CGRectMake(20, 20, 150, 30));
    field->setPlaceholder("请输入金额");
    field->setFont(UIFont::systemFontOfSize(14));
    content()->addSubview(field);
    // Draws the field afresh on each call and returns the largest red minus green of any pixel.
    // White and grey score 0 whatever their brightness, pure red scores 1. The picture holds the
    // field alone, so coordinates start at the field's corner.
    auto reddest = [&] {
        UISnapshot shot = UISnapshot::ofView(field);
        double best = 0;
        for (double y = 0; y < 30; y += 0.5)
            for (double x = 0; x < 150; x += 0.5) {
                UIColor c = shot.colorAt({x, y});
                best = std::max(best, c.red() - c.green());
            }
        return best;
    };
    EXPECT_LT(reddest(), 0.1) << "light grey by default";
    EXPECT_TRUE(field->placeholderFits());

    field->setPlaceholderColor(UIColor::redColor());
    EXPECT_GT(reddest(), 0.8);
    EXPECT_EQ(field->placeholderFont().pointSize(), 14) << "the field's font until given one";
    // Five characters of 18 points take about 90 of the field's 150, so this fits; at 40 points
    // they need about 200 and do not.
    field->setPlaceholderFont(UIFont::systemFontOfSize(18));
    snapshotScreen();
    EXPECT_TRUE(field->placeholderFits());
    field->setPlaceholderFont(UIFont::systemFontOfSize(40));
    EXPECT_FALSE(field->placeholderFits()) << "measured in its own font";
    field->setText("50");
    // The placeholder font is still 40 here, so it is the text that turns the answer back to true.
    EXPECT_TRUE(field->placeholderFits()) << "no placeholder shows over a text";
}
