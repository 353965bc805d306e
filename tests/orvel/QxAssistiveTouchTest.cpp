// The floating button as the facade makes it, on a 480 x 320 landscape screen over a recording game view:
// locations, pass-through hit test, the idle countdown, taps, drags and docking, the menu geometry on both
// sides with images from the loopback API peer's image routes, the shake, the red dots, the menu entries and
// the host's orientation frame. Everything runs through the UI driver on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "orvel/Class/View/AccountCenter/QxAccountMainViewController.h"
#include "orvel/Class/View/Common/QxAssistiveTouch.h"
#include "orvel/Class/View/Common/QxAssistiveTouchParentView.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "runtime/device/CMMotionManager.h"
#include "runtime/uikit/UIControl.h"
#include "runtime/uikit/UIPanGestureRecognizer.h"
#include "tests/orvel/FacadeFixture.h"

namespace {

using qz::test::HttpResponse;

// The positions below follow from these sizes: a 40-point icon docked right has its centre at 480
// - 20 = 460, and at the bottom at 320 - 20 = 300.
constexpr double kW = 480, kH = 320;

// The game's view: counts the touches that reach it.
class GameView : public UIView {
  public:
    using UIView::UIView;
    // Counted when a touch begins, so one tap adds exactly one.
    int touches = 0;
    void touchesBegan(const UITouchSet&, const UIEvent&) override { ++touches; }
};

// Frames made of sums like 20.2 - 20 differ from the literal in the last bit.
void expectRect(const CGRect& actual, const CGRect& expected) {
    // The tolerance is far above rounding error and far below the 0.1 by which some of the
    // expected positions differ.
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

// Opened as binary so that image bytes aren't altered. A file that can't be opened gives an empty
// string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Puts a counting game view under the floating host on a small landscape screen and gives the peer
// image routes of each kind: good, missing, not an image, and held back.
class QxAssistiveTouchTest : public qz::test::FacadeTest {
  protected:
    // The button's four images, drawn once for the suite and copied into each test's bundle.
    static void SetUpTestSuite() {
        images = new qz::test::TempDir("touch-images");
        // Each row holds the file stem, two sizes, the colour and the text. The tests tell the
        // button's states apart by these stems, so the names must match those the button loads.
        const std::vector<std::vector<std::string>> list = {{"k_icon_normal", "40", "40", "3A7BD5", "浮"},
                                                            {"k_icon_open", "40", "40", "E0892A", "开"},
                                                            {"k_icon_clear", "40", "40", "9A9A9A", " "},
                                                            {"qqq_assitive_touch_menu", "45", "40", "33414F", " "}};
        for (const auto& i : list) {
            // Each image needs a separate program run, which is why this happens once for the
            // suite and not for each test.
            auto made = qz::test::runProcess(qz::test::buildProgram("tools/qzplaceholder"),
                                             {"--both", "--color", i[3], images->file(i[0] + ".png"), i[1],
                                              i[2], i[4]},
                                             30);
            ASSERT_EQ(made.exitCode, 0) << made.output;
        }
    }
    // The suite owns the directory through a raw pointer, so it is released here, after the last
    // test.
    static void TearDownTestSuite() {
        delete images;
        images = nullptr;
    }

    void SetUp() override {
        // The base class goes first, because the lines below change its bundle, window and peer.
        FacadeTest::SetUp();
        // Clears the motion state in case an earlier test left a shake or a missing gyroscope
        // behind. TearDown does it again for whoever comes next.
        CMMotionManager::reset();
        for (const auto& entry : std::filesystem::directory_iterator(images->file("")))
            std::filesystem::copy_file(entry.path(),
                                       bundle.file("app/Qqq_Image.bundle/" + entry.path().filename().string()));
        UIApplication::sharedApplication()->setStatusBarHidden(true);  // as the game shows its window
        // The screen is resized first, since the window takes its frame from it and the content
        // view follows the window.
        UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, kW, kH));
        window->setFrame(UIScreen::mainScreen()->bounds());
        content()->setFrame(window->bounds());
        // The game view is added before the facade creates its host, so it lies beneath it and
        // receives only what the host lets through.
        game = std::make_shared<GameView>(content()->bounds());
        game->setName("game");
        content()->addSubview(game);
        png = readFile(images->file("k_icon_open.png"));
        peer.addResponse("/img/a", {200, {{"Content-Type", "image/png"}}, png});
        peer.addResponse("/img/a2", {200, {{"Content-Type", "image/png"}}, png});
        // Two ways for an image to fail: an error status here, and below a good status with a body
        // that is no image.
        peer.addErrorPage("/img/missing", 404);
        peer.addResponse("/img/text", {200, {{"Content-Type", "text/plain"}}, "no image"});
        HttpResponse stalled;
        // This answer is held until a test calls peer.release(), which makes "still loading" a
        // state that can be checked without racing the clock.
        stalled.delivery = HttpResponse::Delivery::StallUntilRelease;
        peer.addResponse("/img/slow", stalled);
    }
    void TearDown() override {
        CMMotionManager::reset();
        FacadeTest::TearDown();
    }

    // A menu entry of the initialisation answer.
    Json::Value entry(const std::string& name, const std::string& img, const std::string& img2) {
        Json::Value e(Json::objectValue);
        e["name"] = name;
        // An empty path stays empty; passed through peer.url() it would become an address and set
        // off a fetch.
        e["img"] = img.empty() ? "" : peer.url(img);
        e["img2"] = img2.empty() ? "" : peer.url(img2);
        e["gourl"] = "x";
        e["view"] = 0;
        return e;
    }
    // The list is made an array explicitly, so no entries still means an empty list in the answer.
    // Notice type 0 keeps a bulletin from covering the screen.
    void answerMenu(const std::vector<Json::Value>& entries) {
        Json::Value data(Json::objectValue);
        data["config"]["notice"]["type"] = 0;
        data["config"]["list"] = Json::Value(Json::arrayValue);
        for (const auto& e : entries) data["config"]["list"].append(e);
        api.setAnswer(1, data);
    }
    // The facade's initialisation with three entries at `location`; the host shown, above the game.
    std::shared_ptr<QxAssistiveTouchParentView> start(int location = 3) {
        // The three entries have both images, only the normal one, and none. The middle one is
        // named "礼包", the entry that carries the red dot.
        answerMenu({entry("账户", "/img/a", "/img/a2"), entry("礼包", "/img/a", ""), entry("论坛", "", "")});
        auto info = initInfo();
        info.assistiveTouchLocation = location;
        initialise(info);
        auto host = platform->kTouchParent();
        EXPECT_TRUE(host);
        // The host stays hidden after initialisation until it is asked to show, and showing it
        // also starts the idle countdown.
        platform->showAssistiveTouch();
        driver.settle();
        return host;
    }
    // Runs the loop until every image request so far has been answered (or failed).
    void waitForImages(std::size_t requests) {
        ASSERT_TRUE(driver.waitFor([&] { return peer.requestCount("GET") >= requests; }, 5));
        driver.wait(0.05);
        driver.waitFor([] { return false; }, 0.2);
    }
    // The button's state is read from the file its icon came from, such as "k_icon_open". Without
    // an image the result is empty and matches none of the names.
    static std::string iconName(const std::shared_ptr<QxAssistiveTouch>& touch) {
        auto image = touch->floatImageView()->image();
        return image ? std::filesystem::path(image->name()).stem().string() : "";
    }
    // Tap counts are stored under the event's name and as text. An event that hasn't happened has
    // no entry and counts as 0.
    long long hits(std::int32_t key) const {
        for (const auto& e : data->hitReportArray())
            if (e["name"].asString() == KGameData::eventName(key)) return std::stoll(e["acc"].asString());
        return 0;
    }
    // The button and its strip lie wholly on the screen.
    void expectOnScreen(const std::shared_ptr<QxAssistiveTouch>& touch) {
        // Uses the frame as drawn, which during an animation differs from the frame already set as
        // the goal.
        const CGRect f = touch->presentationFrame();
        EXPECT_GE(f.origin.x, 0);
        EXPECT_GE(f.origin.y, 0);
        EXPECT_LE(f.origin.x + f.size.width, kW);
        EXPECT_LE(f.origin.y + f.size.height, kH);
    }

    static qz::test::TempDir* images;
    std::shared_ptr<GameView> game;
    std::string png;
};
qz::test::TempDir* QxAssistiveTouchTest::images = nullptr;

TEST_F(QxAssistiveTouchTest, TheFacadesHostIsClearHiddenAndPlacesTheButtonByLocation) {
    // Built without the facade, to see what the constructor alone sets up.
    auto host = std::make_shared<QxAssistiveTouchParentView>(CGRectMake(0, 0, kW, kH));
    EXPECT_TRUE(host->isHidden());
    EXPECT_EQ(host->backgroundColor().alpha(), 0);
    // 0x3F has all six resizing bits set: both sizes and all four margins are flexible.
    EXPECT_EQ(host->autoresizingMask(), 0x3Fu);
    auto touch = host->touch();
    ASSERT_TRUE(touch);
    // This is the place before any location is set. The table below then moves the button.
    expectRect(touch->frame(), CGRectMake(0.1, 100, 40, 40));
    EXPECT_TRUE(touch->clipsToBounds());
    EXPECT_TRUE(touch->menuView()->clipsToBounds());
    EXPECT_EQ(iconName(touch), "k_icon_normal");
    EXPECT_FALSE(touch->markView()->isHidden());
    // The dot is 6 points wide, so the radius of 3 checked next makes it a circle.
    expectRect(touch->markView()->frame(), CGRectMake(30, 0, 6, 6));
    EXPECT_EQ(touch->markView()->layer().cornerRadius(), 3);

    // Left and top centres are at 20.2, half the icon plus a gap of 0.2; right and bottom ones sit
    // flush at 460 and 300. Codes outside 1 to 6 use the place of 3, yet position() still returns
    // the code as given.
    const std::vector<std::pair<int, CGPoint>> table = {
        {1, {20.2, 20.2}}, {2, {20.2, 160}}, {3, {20.2, 300}}, {4, {460, 20.2}},
        {5, {460, 160}},   {6, {460, 300}},  {7, {20.2, 300}}, {0, {20.2, 300}}};
    for (const auto& [code, centre] : table) {
        SCOPED_TRACE(code);
        host->setPosition(code);
        EXPECT_EQ(host->position(), code);
        EXPECT_EQ(touch->center(), centre);
    }

    // Through the facade: added over the game at the record's location, shown at rest.
    auto shown = start(6);
    EXPECT_EQ(shown->superview(), content());
    EXPECT_EQ(shown->touch()->center(), CGPointMake(460, 300));
    EXPECT_FALSE(shown->isHidden());
    EXPECT_EQ(shown->touch()->buttonState(), QxAssistiveTouch::Resting);
}

TEST_F(QxAssistiveTouchTest, TouchesOutsideTheButtonReachTheGameAndTheButtonKeepsItsOwn) {
    // Location 1 puts the icon at 0.2 to 40.2 on both axes.
    auto host = start(1);
    auto touch = host->touch();
    // (41, 20) and (20, 41) are just 0.8 outside the icon, so they would catch a touch area larger
    // than the picture.
    for (CGPoint p : {CGPointMake(240, 160), CGPointMake(41, 20), CGPointMake(20, 41), CGPointMake(470, 10)}) {
        const int before = game->touches;
        EXPECT_EQ(driver.tapAt(p), game) << p.x << "," << p.y;
        EXPECT_EQ(game->touches, before + 1);
    }
    EXPECT_FALSE(touch->isShowMenu());

    // The icon's edges belong to the button: the host never answers itself.
    EXPECT_NE(host->hitTest(CGPointMake(40.2, 40.2), nullptr), host);
    EXPECT_TRUE(host->isHit());
    // One tenth beyond the edge nothing is hit, and the null lets the touch go on to the game.
    // isHit() follows the latest hit test, so it flips from true to false here.
    EXPECT_EQ(host->hitTest(CGPointMake(40.3, 40.2), nullptr), nullptr);
    EXPECT_FALSE(host->isHit());
    EXPECT_EQ(host->hitTest(CGPointMake(1, 1), nullptr), touch->floatImageView());

    EXPECT_EQ(driver.tapAt(CGPointMake(20, 20)), touch->floatImageView());
    EXPECT_TRUE(touch->isShowMenu());
    // The open strip gets its touches; beside it the game still does.
    EXPECT_EQ(driver.tapAt(CGPointMake(40.2 + 5 + 41 + 20, 20)), touch->buttonArray()[1]);
    driver.wait(2);  // its toast ("请先登录") takes the screen's touches while it shows
    const int before = game->touches;
    // The open button ends at 0.2 + 168 = 168.2, so x = 200 is outside the strip.
    EXPECT_EQ(driver.tapAt(CGPointMake(200, 20)), game);
    EXPECT_EQ(game->touches, before + 1);
}

TEST_F(QxAssistiveTouchTest, IdleFiveSecondsAfterShowingAndTapsOpenAndClose) {
    auto host = start(3);
    auto touch = host->touch();
    EXPECT_EQ(iconName(touch), "k_icon_normal");
    EXPECT_TRUE(touch->isCounting());
    // The pair 4.99 and 0.02 brackets the change: still normal just before five seconds, clear
    // just after.
    driver.wait(4.99);
    EXPECT_EQ(iconName(touch), "k_icon_normal");
    driver.wait(0.02);
    EXPECT_EQ(iconName(touch), "k_icon_clear");
    EXPECT_EQ(touch->buttonState(), QxAssistiveTouch::Idle);
    EXPECT_FALSE(touch->isCounting());

    // Showing again starts the countdown over; while it runs, on the running second's beat.
    platform->showAssistiveTouch();
    EXPECT_EQ(iconName(touch), "k_icon_normal");
    driver.wait(2.5);
    platform->showAssistiveTouch();
    // Showing again sets the counter back to 5 but leaves the running timer's beat alone, so the
    // next tick comes after half a second.
    EXPECT_EQ(touch->secondsOfClearButton(), 5);
    // 2.5 + 5.4 = 7.9 seconds since the timer started, just before the eighth tick. The 0.2 that
    // follow take it to 8.1.
    driver.wait(5.4);  // ticks at 3, 4, 5, 6 and 7 count down, the one at 8 turns it idle
    EXPECT_EQ(iconName(touch), "k_icon_normal");
    driver.wait(0.2);
    EXPECT_EQ(iconName(touch), "k_icon_clear");

    driver.tap(touch->floatImageView());
    EXPECT_TRUE(touch->isShowMenu());
    EXPECT_EQ(iconName(touch), "k_icon_open");
    // The tap is counted for the hit report, and closing counts as well: the total is 2 after the
    // second tap.
    EXPECT_EQ(hits(0), 1);
    driver.wait(12);  // the countdown runs out while open: it stays open
    EXPECT_EQ(iconName(touch), "k_icon_open");
    EXPECT_TRUE(touch->isShowMenu());

    // Closing must start a new countdown, because the earlier one ran out while the menu was open.
    // The two waits below bracket its five seconds.
    driver.tap(touch->floatImageView());
    EXPECT_FALSE(touch->isShowMenu());
    EXPECT_EQ(hits(0), 2);
    EXPECT_EQ(iconName(touch), "k_icon_normal");
    driver.wait(4.99);
    EXPECT_EQ(iconName(touch), "k_icon_normal");
    driver.wait(0.02);
    EXPECT_EQ(iconName(touch), "k_icon_clear");
}

TEST_F(QxAssistiveTouchTest, ADragClosesFollowsAndDocksAtTheNearerSide) {
    auto host = start(3);
    auto touch = host->touch();
    // The first drag starts with the menu open, so that case also shows that dragging closes it.
    driver.tap(touch->floatImageView());
    ASSERT_TRUE(touch->isShowMenu());

    // Every move set state 0 after closing the menu.
    std::vector<std::int32_t> states;
    // The pan is the first recognizer on the icon, so a change in the order they are added would
    // break this cast.
    auto pan = std::dynamic_pointer_cast<UIPanGestureRecognizer>(touch->floatImageView()->gestureRecognizers()[0]);
    ASSERT_TRUE(pan);
    // The owner is a bare int that only serves as the target's object; the lambda does the work by
    // noting the button's state at each step of the gesture.
    auto owner = std::make_shared<int>(0);
    pan->addTarget(owner, owner.get(), [&](UIGestureRecognizer&) { states.push_back(touch->buttonState()); });

    struct Case {
        CGPoint release;
        CGPoint docked;
    };
    // The sides divide at x = 240: 239 docks left at 20.1 and 241 right at 460. The height is held
    // between 20 and 300, so a release at (300, -40) ends at (460, 20) and one at (200, 400) at
    // (20.1, 300).
    const std::vector<Case> cases = {
        {{239, 150}, {20.1, 150}}, {{241, 150}, {460, 150}}, {{100, 5}, {20.1, 20}},
        {{-30, 100}, {20.1, 100}}, {{600, 100}, {460, 100}}, {{300, -40}, {460, 20}},
        {{200, 400}, {20.1, 300}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.release.x) + "," + std::to_string(c.release.y));
        // One recorder serves all the drags, so its list is emptied before each of them.
        states.clear();
        // Starts from wherever the last case left the icon, so the drags begin on both sides of
        // the screen.
        driver.pan(UIDriver::screenPointOf(touch->floatImageView()), c.release, 6);
        EXPECT_FALSE(touch->isShowMenu());
        EXPECT_EQ(touch->frame().size.width, 40);
        ASSERT_GE(states.size(), 3u);
        EXPECT_EQ(states.front(), QxAssistiveTouch::Dragging);
        EXPECT_EQ(states.back(), QxAssistiveTouch::Resting);
        // It followed the finger to the release point and glides from there.
        EXPECT_EQ(touch->presentationCenter(), c.release);
        // center() already gives the docked place while the drawn position is still at the finger.
        // Code that needs what the user sees must read the presentation values.
        EXPECT_EQ(touch->center(), c.docked);
        EXPECT_EQ(touch->buttonState(), QxAssistiveTouch::Resting);
        // 0.19 and then 0.02 bracket the glide's length of 0.2 seconds.
        driver.wait(0.19);
        EXPECT_TRUE(touch->isAnimating());
        driver.wait(0.02);
        EXPECT_FALSE(touch->isAnimating());
        // Only the centres matter here. They are wrapped in rectangles of no size to borrow the
        // tolerance of expectRect.
        expectRect({touch->presentationCenter(), {}}, {c.docked, {}});
        expectOnScreen(touch);
        snapshotScreen("-" + std::to_string(index++));
    }

    // A cancelled drag docks as an ended one.
    driver.pan(UIDriver::screenPointOf(touch->floatImageView()), CGPointMake(300, -50), 6, true);
    EXPECT_EQ(touch->center(), CGPointMake(460, 20));
    EXPECT_EQ(touch->buttonState(), QxAssistiveTouch::Resting);
    driver.wait(0.2);
    expectOnScreen(touch);
}

TEST_F(QxAssistiveTouchTest, TheMenuOpensBesideTheIconOnEitherSide) {
    auto host = start(1);
    auto touch = host->touch();
    ASSERT_EQ(touch->buttonArray().size(), 3u);
    // 5 points of inset plus three steps of 41 make 128.
    EXPECT_EQ(touch->menuWidth(), 128);
    for (int i = 0; i < 3; ++i) {
        auto button = touch->buttonArray()[i];
        // The lefts are 5, 46 and 87. Each button is 39 wide with 2 points between, so the last
        // ends at 126, inside the strip.
        expectRect(button->frame(), CGRectMake(5 + 41 * i, 3, 39, 34));
        EXPECT_EQ(button->tag(), i);
        EXPECT_EQ(button->imageEdgeInsets(), UIEdgeInsetsMake(0, 7, 0, 7));
        EXPECT_EQ(button->superview(), touch->menuView());
    }
    ASSERT_TRUE(touch->buttonMarkView());
    // The dot follows the entry's name, not its place: it sits on the second button because that
    // one is "礼包".
    EXPECT_EQ(touch->buttonMarkView()->superview(), touch->buttonArray()[1]);  // "礼包"
    // 34 + 5 = 39 puts the dot flush with the button's right edge.
    expectRect(touch->buttonMarkView()->frame(), CGRectMake(34, 0, 5, 5));
    EXPECT_EQ(touch->buttonMarkView()->layer().cornerRadius(), 2.5);

    driver.tap(touch->floatImageView());
    // The frame grows from 40 to 40 + 128 = 168 with its left edge fixed, so the icon doesn't move
    // under the finger.
    expectRect(touch->frame(), CGRectMake(0.2, 0.2, 168, 40));
    expectRect(touch->menuView()->frame(), CGRectMake(40, 0, 128, 40));
    expectRect(touch->floatImageView()->frame(), CGRectMake(0, 0, 40, 40));
    auto strip = touch->menuView()->image();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->leftCapWidth(), 20);
    EXPECT_EQ(strip->topCapHeight(), 5);
    EXPECT_EQ(strip->imageOrientation(), UIImageOrientationUp);
    expectOnScreen(touch);
    snapshotScreen("-left");
    driver.tap(touch->floatImageView());
    expectRect(touch->frame(), CGRectMake(0.2, 0.2, 40, 40));
    // The closed strip keeps a width of 0.01 rather than zero, and its picture is taken away.
    expectRect(touch->menuView()->frame(), CGRectMake(40, 0, 0.01, 40));
    EXPECT_FALSE(touch->menuView()->image());

    host->setPosition(4);
    driver.tap(touch->floatImageView());
    // On the right the frame grows leftwards: 480 - 168 = 312, and the right edge stays at 480.
    // Inside it the strip moves to 0 and the icon to 128, so the icon stays put on the screen.
    expectRect(touch->frame(), CGRectMake(312, 0.2, 168, 40));
    expectRect(touch->menuView()->frame(), CGRectMake(0, 0, 128, 40));
    expectRect(touch->floatImageView()->frame(), CGRectMake(128, 0, 40, 40));
    strip = touch->menuView()->image();
    ASSERT_TRUE(strip);
    // The same strip picture is turned by 180 degrees for this side. The turned one has its own
    // scale and a top cap of 10, against 5 on the left.
    EXPECT_EQ(strip->imageOrientation(), UIImageOrientationDown);
    EXPECT_EQ(strip->scale(), 2);
    EXPECT_EQ(strip->leftCapWidth(), 20);
    EXPECT_EQ(strip->topCapHeight(), 10);
    expectOnScreen(touch);
    // The icon, now at the right end, still toggles; the entries take their taps.
    EXPECT_EQ(driver.tapAt(CGPointMake(312 + 5 + 20, 20)), touch->buttonArray()[0]);
    driver.wait(2);  // the toast goes
    snapshotScreen("-right");
    driver.tap(touch->floatImageView());
    // Closing moves the frame back to 480 - 40 = 440 and the icon back to 0 within it. If only one
    // of them changed, the icon would jump.
    expectRect(touch->frame(), CGRectMake(440, 0.2, 40, 40));
    expectRect(touch->floatImageView()->frame(), CGRectMake(0, 0, 40, 40));
    expectRect(touch->menuView()->frame(), CGRectMake(0, 0, 0.01, 40));
}

TEST_F(QxAssistiveTouchTest, MenuImagesComeInTheBackgroundAndFailuresSetNothing) {
    answerMenu({entry("账户", "/img/a", "/img/a2"), entry("客服", "/img/missing", "/img/text"),
                entry("礼包", "/img/slow", "/img/a"), entry("攻略", "", "/img/missing")});
    // Read before the initialisation, so that outcomes posted while it runs count towards the
    // total waited for below.
    const std::size_t before = HttpCore::outcomesPosted();
    initialise();  // the answer and the activation report
    auto touch = platform->kTouchParent()->touch();
    // Built at once, in order; seven fetches, one of them held by the host.
    ASSERT_EQ(touch->buttonArray().size(), 4u);
    // Two outcomes for the answer and the activation report, and six for the images that finish.
    // The seventh is held, so waiting for it would time out.
    ASSERT_TRUE(HttpCore::waitForOutcomesPosted(before + 2 + 6, 5));
    // Makes sure the held request has really reached the peer, so that it is in flight when the
    // menu is replaced.
    ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(5)));
    driver.settle();
    // A copy of the list that keeps the old buttons alive after the menu is rebuilt; the last
    // checks need them.
    auto buttons = touch->buttonArray();
    EXPECT_TRUE(buttons[0]->imageForState(UIControlStateNormal));
    EXPECT_TRUE(buttons[0]->imageForState(UIControlStateHighlighted));
    EXPECT_FALSE(buttons[1]->imageForState(UIControlStateNormal));       // 404
    EXPECT_FALSE(buttons[1]->imageForState(UIControlStateHighlighted));  // no image
    EXPECT_FALSE(buttons[2]->imageForState(UIControlStateNormal));       // still on its way
    EXPECT_TRUE(buttons[2]->imageForState(UIControlStateHighlighted));
    EXPECT_FALSE(buttons[3]->imageForState(UIControlStateNormal));
    EXPECT_FALSE(buttons[3]->imageForState(UIControlStateHighlighted));

    // A second initialisation replaces the menu; the held image of the old button never lands.
    answerMenu({entry("账户", "/img/a", ""), entry("论坛", "", "")});
    const std::size_t second = HttpCore::outcomesPosted();
    initialise();
    ASSERT_EQ(touch->buttonArray().size(), 2u);
    EXPECT_EQ(touch->menuView()->subviews().size(), 2u);
    // The new menu has no "礼包" entry, so the old dot must be gone along with its button.
    EXPECT_FALSE(touch->buttonMarkView());
    // This time two outcomes are due: the answer, and the single image of the new menu.
    ASSERT_TRUE(HttpCore::waitForOutcomesPosted(second + 2, 5));
    // Released only after the new menu stands, so a late image would have to land on a button that
    // has been replaced.
    peer.release();
    HttpCore::waitForOutcomesPosted(second + 3, 0.5);  // a late outcome, if one still came, is posted by now
    driver.settle();
    EXPECT_FALSE(buttons[2]->imageForState(UIControlStateNormal));
    EXPECT_TRUE(touch->buttonArray()[0]->imageForState(UIControlStateNormal));
    EXPECT_NE(touch->buttonArray()[0], buttons[0]);
}

TEST_F(QxAssistiveTouchTest, AShakeFadesTheButtonOutAndBackIn) {
    auto host = start(3);
    auto touch = host->touch();
    // Exactly 6, and a turn the other way, are no shake.
    for (double rate : {6.0, -7.0}) {
        // The rate has to be above 6, so 6.0 itself does nothing. Its sign counts too: -7 is
        // larger in size but turns the other way.
        CMMotionManager::shake(rate, 0.5);
        driver.wait(0.6);
        EXPECT_EQ(touch->alpha(), 1) << rate;
        EXPECT_FALSE(touch->isAnimating()) << rate;
    }
    CMMotionManager::shake(6.1, 0.5);
    // alpha() drops to 0 as soon as the fade begins, which makes it a good signal for the start.
    // The drawn value lags behind and is read below through presentationAlpha().
    ASSERT_TRUE(driver.waitFor([&] { return touch->alpha() == 0; }, 0.3));
    EXPECT_TRUE(touch->isAnimating());
    driver.wait(0.6);  // the polls of the rest of the shake find it mid-fade
    EXPECT_GT(touch->presentationAlpha(), 0);
    EXPECT_LT(touch->presentationAlpha(), 1);
    // 0.6 + 0.59 = 1.19 seconds, just short of the fade's 1.2. The host may be hidden only at the
    // end, or the fade would be cut off.
    driver.wait(0.59);
    EXPECT_FALSE(host->isHidden());
    driver.wait(0.02);  // 1.2 s after the fade began
    EXPECT_TRUE(host->isHidden());
    EXPECT_EQ(touch->presentationAlpha(), 0);

    // The next shake brings the hidden host back and fades the button in.
    CMMotionManager::shake(8, 0.3);
    ASSERT_TRUE(driver.waitFor([&] { return !host->isHidden(); }, 0.3));
    // The goal is set at once, as in the fade out; the drawn value is checked once the 1.2 seconds
    // have passed.
    EXPECT_EQ(touch->alpha(), 1);
    driver.wait(1.2);
    EXPECT_EQ(touch->presentationAlpha(), 1);
    EXPECT_FALSE(host->isHidden());

    // Kept: a shake also unhides a host that the facade hid.
    platform->hideAssistiveTouch();
    CMMotionManager::shake(8, 0.3);
    EXPECT_TRUE(driver.waitFor([&] { return !host->isHidden(); }, 0.3));
}

TEST_F(QxAssistiveTouchTest, WithoutAGyroscopeNothingShakes) {
    // Must come before the initialisation, since the button looks for the gyroscope when it is set
    // up.
    CMMotionManager::setGyroAvailable(false);
    answerMenu({});
    auto info = initInfo();
    // The message about the gyroscope is looked for in the log, so debug output is switched on for
    // this run.
    info.debug = true;
    nslog::beginCapture();
    initialise(info);
    auto lines = nslog::captured();
    nslog::endCapture();
    data->setDebug(false);
    auto host = platform->kTouchParent();
    platform->showAssistiveTouch();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Gyro is unavailable"), lines.end());
    // The gyroscope comes back and a strong shake follows, yet nothing fades: a button set up
    // without one doesn't start listening later.
    CMMotionManager::setGyroAvailable(true);
    CMMotionManager::shake(9, 1);
    driver.wait(1);
    EXPECT_EQ(host->touch()->alpha(), 1);
}

TEST_F(QxAssistiveTouchTest, TheMarkNotificationsShowAndHideBothDots) {
    auto host = start(3);
    auto touch = host->touch();
    auto& center = NSNotificationCenter::defaultCenter();
    EXPECT_FALSE(touch->markView()->isHidden());
    EXPECT_FALSE(touch->buttonMarkView()->isHidden());
    center.postNotificationName(QxAssistiveTouch::kHideMarkNotification);
    // One notification has to reach both dots, the one on the icon and the one on the menu entry.
    EXPECT_TRUE(touch->markView()->isHidden());
    EXPECT_TRUE(touch->buttonMarkView()->isHidden());
    // A menu built after the hide starts without its dot.
    answerMenu({entry("礼包", "", "")});
    initialise();
    ASSERT_TRUE(touch->buttonMarkView());
    EXPECT_TRUE(touch->buttonMarkView()->isHidden());
    center.postNotificationName(QxAssistiveTouch::kShowMarkNotification);
    EXPECT_FALSE(touch->markView()->isHidden());
    EXPECT_FALSE(touch->buttonMarkView()->isHidden());
    // The host's own switch hides the icon's dot without any notification.
    host->setShowsMark(false);
    EXPECT_TRUE(touch->markView()->isHidden());
}

TEST_F(QxAssistiveTouchTest, AnEntryOpensTheAccountCentreOnlyForASignedInUser) {
    auto host = start(1);
    auto touch = host->touch();
    driver.tap(touch->floatImageView());
    // No user is signed in yet, so the tap may only raise the toast: the menu stays open, nothing
    // is presented and no hit is counted.
    driver.tap(touch->buttonArray()[1]);
    auto toast = QzProgressDisplay::displayForView(window);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->labelText(), "请先登录");
    EXPECT_TRUE(touch->isShowMenu());
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(hits(3), 0);
    // The toast takes touches while it is up, so the next tap has to wait until it has gone.
    driver.wait(2);

    // The same button is tapped again; the uid is the only thing that has changed.
    KUser::shareInstance()->setUid("42");
    driver.tap(touch->buttonArray()[1]);
    driver.settle();
    EXPECT_FALSE(touch->isShowMenu());
    EXPECT_TRUE(host->isHidden());
    EXPECT_EQ(hits(3), 1);  // "礼包"
    auto navigation = std::dynamic_pointer_cast<QxNavigationViewController>(root->presentedViewController());
    ASSERT_TRUE(navigation);
    ASSERT_FALSE(navigation->viewControllers().empty());
    auto centre = std::dynamic_pointer_cast<QxAccountMainViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(centre);
    // The index of the tapped button becomes the page of the account centre, so button 1 must open
    // page 1 and mark segment 1.
    EXPECT_EQ(centre->menuIndex(), 1u);
    ASSERT_TRUE(centre->segmentControl());
    EXPECT_EQ(centre->segmentControl()->selectedIndex(), 1);
    snapshotScreen();

    // Closing the stack brings the button back.
    driver.tap(navigation->closeButton());
    // The dismissal takes time, so both conditions are polled together: the stack gone and the
    // host visible again.
    EXPECT_TRUE(driver.waitFor([&] { return !root->presentedViewController() && !host->isHidden(); }));
}

TEST_F(QxAssistiveTouchTest, BeforeSystemEightTheHostTurnsItsOwnFrame) {
    struct Case {
        const char* version;
        CGRect created, afterPortrait;
    };
    // Undoes the 480 x 320 of SetUp, since this test needs a screen with the phone's own portrait
    // size.
    UIScreen::mainScreen()->reset();  // the phone's 320 x 568
    for (const Case& c : {Case{"7.1", {0, 0, 568, 320}, {0, 0, 320, 568}},
                          Case{"8.0", {0, 0, 568, 320}, {0, 0, 568, 320}}}) {
        SCOPED_TRACE(c.version);
        UIDevice::currentDevice()->setSystemVersion(c.version);
        // Set before the host is built, because its first frame depends on the orientation at that
        // moment.
        UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationLandscapeRight);
        auto host = std::make_shared<QxAssistiveTouchParentView>(UIScreen::mainScreen()->bounds());
        EXPECT_EQ(host->frame(), c.created);
        // The turn is animated. Under 7.1 the host swaps its own sides from 568 x 320 to 320 x
        // 568; under 8.0 it leaves its frame alone and doesn't animate.
        UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationPortrait, true);
        EXPECT_EQ(host->frame(), c.afterPortrait);
        EXPECT_EQ(host->isAnimating(), std::string(c.version) == "7.1");
        // Enough time for the turn to finish, so an animation still running here would be one that
        // never ends.
        driver.wait(0.3);
        EXPECT_FALSE(host->isAnimating());
    }
}

}  // namespace
