/*
 * Tests how view controllers contain, push, present and dismiss one another, and what that does to
 * their views, their appearance events and the orientation of the interface. Appearance follows
 * the view's way into and out of a visible window: the will events come inside the call, the did
 * events on a later pass or when a timed transition ends. Recorder controllers write these events
 * into one list per test, which is cleared between steps so that only the step in question is
 * compared. Steps that take time need the driver's clock, as settle alone does not finish them.
 * The rotation tests also cover the older system versions, where the screen keeps its upright
 * bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/uikit/UINavigationController.h"
#include "tests/support/UIKitTest.h"

namespace {

using qz::test::UIKitTest;

// The event list is borrowed from the fixture and shared by the controllers of a test, so the
// order between different controllers can be checked. mask is what the controller answers when
// asked for its orientations, and tests set it before the controller is put on screen.
struct Recorder : UIViewController {
    std::vector<std::string>* events;
    std::string name;
    unsigned mask = UIInterfaceOrientationMaskAllButUpsideDown;
    Recorder(std::vector<std::string>* e, std::string n) : events(e), name(std::move(n)) {}
    void viewWillAppear(bool) override { events->push_back(name + ".willAppear"); }
    void viewDidAppear(bool) override { events->push_back(name + ".didAppear"); }
    void viewWillDisappear(bool) override { events->push_back(name + ".willDisappear"); }
    void viewDidDisappear(bool) override { events->push_back(name + ".didDisappear"); }
    unsigned supportedInterfaceOrientations() override { return mask; }
};

class ContainmentTest : public UIKitTest {
  protected:
    std::shared_ptr<Recorder> make(const std::string& name) {
        return std::make_shared<Recorder>(&events, name);
    }
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST_F(ContainmentTest, AppearanceFollowsTheViewIntoAndOutOfTheWindow) {
    auto parent = make("parent"), child = make("child");
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    // Adding the child controller and nesting its view raised no event so far. Only now does the
    // whole tree enter the window, and the parent hears it before the child.
    content()->addSubview(parent->view());
    EXPECT_EQ(events, (Events{"parent.willAppear", "child.willAppear"}))
        << "children hear it through their views";
    driver.settle();
    EXPECT_EQ(events,
              (Events{"parent.willAppear", "child.willAppear", "parent.didAppear", "child.didAppear"}));

    events.clear();
    auto other = make("other");
    other->view();
    // Moving the view under another view counts as leaving, because that view is in no window
    // itself.
    other->view()->addSubview(parent->view());  // moved out of the window
    driver.settle();
    EXPECT_EQ(events, (Events{"parent.willDisappear", "child.willDisappear", "parent.didDisappear",
                              "child.didDisappear"}));

    events.clear();
    content()->addSubview(other->view());
    // Hiding the window takes the screens away and showing it brings them back before a pass has
    // run. So three rounds of will events are followed by one round of did events, for the final
    // state only.
    window->setHidden(true);
    window->makeKeyAndVisible();
    driver.settle();
    EXPECT_EQ(events,
              (Events{"other.willAppear", "parent.willAppear", "child.willAppear", "other.willDisappear",
                      "parent.willDisappear", "child.willDisappear", "other.willAppear", "parent.willAppear",
                      "child.willAppear", "other.didAppear", "parent.didAppear", "child.didAppear"}))
        << "a transition reversed before its did never reports it";
}

TEST_F(ContainmentTest, TransitionSwapsChildrenAtOnceWithNoDuration) {
    auto login = make("login"), next = make("next");
    root->addChildViewController(login);
    content()->addSubview(login->view());
    driver.settle();
    events.clear();

    root->addChildViewController(next);
    std::vector<bool> done;
    ASSERT_TRUE(
        root->transitionFromViewController(login, next, 0, 0, {}, [&](bool f) { done.push_back(f); }));
    // The old controller is already cut off from its parent here, yet it must still get its
    // didDisappear on the later pass.
    login->removeFromParentViewController();
    EXPECT_EQ(login->view()->superview(), nullptr);
    EXPECT_EQ(next->view()->superview(), content());
    // The views have been swapped inside the call, but the completion waits for a later pass even
    // with a duration of 0.
    EXPECT_TRUE(done.empty());
    driver.settle();
    EXPECT_EQ(done, (std::vector<bool>{true}));
    EXPECT_EQ(events,
              (Events{"next.willAppear", "login.willDisappear", "next.didAppear", "login.didDisappear"}));
    EXPECT_EQ(root->childViewControllers(), (std::vector<std::shared_ptr<UIViewController>>{next}));

    // A timed transition leaves the old view until the end; the test hook reports it unfinished.
    auto third = make("third");
    root->addChildViewController(third);
    UIViewController::setTransitionsFinishForTesting(false);
    ASSERT_TRUE(
        root->transitionFromViewController(next, third, 0.5, 0, {}, [&](bool f) { done.push_back(f); }));
    // After 0.4 of 0.5 seconds the old view is still in place; a further 0.2 passes the end and
    // removes it. The second entry in done is false because of the hook set above.
    driver.wait(0.4);
    EXPECT_EQ(next->view()->superview(), content());
    driver.wait(0.2);
    EXPECT_EQ(next->view()->superview(), nullptr);
    EXPECT_EQ(done, (std::vector<bool>{true, false}));

    // Both controllers must be children of the one that runs the transition, and this one was
    // never added.
    EXPECT_FALSE(root->transitionFromViewController(third, make("stranger"), 0, 0, {}, {})) << "not a child";
}

TEST_F(ContainmentTest, PushAndPopSwapTheTopViewUnderTheBar) {
    auto nav = std::make_shared<UINavigationController>();
    auto first = make("first"), second = make("second");
    first->setTitle("账户");
    second->setTitle("修改密码");
    // Without extended edges the view starts below the bars: 64 points down, which leaves 320 - 64
    // = 256 of the height. The first controller keeps the default and gets the full screen.
    second->setEdgesForExtendedLayout(UIRectEdgeNone);
    nav->initWithRootViewController(first);
    content()->addSubview(nav->view());
    driver.settle();
    events.clear();

    nav->pushViewController(second, true);
    driver.settle();
    EXPECT_EQ(events,
              (Events{"first.willDisappear", "second.willAppear", "first.didDisappear", "second.didAppear"}));
    EXPECT_EQ(second->navigationController(), nav);
    EXPECT_EQ(second->view()->frame(), CGRectMake(0, 64, 568, 256)) << "below the bar and the status bar";
    EXPECT_FALSE(nav->navigationBar()->backButton()->isHidden());
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "修改密码");

    events.clear();
    // The tap has to return the button itself, which proves that no other view lies over it and
    // takes the touch.
    EXPECT_EQ(driver.tap(nav->navigationBar()->backButton()), nav->navigationBar()->backButton())
        << driver.dump();
    driver.settle();
    EXPECT_EQ(events,
              (Events{"second.willDisappear", "first.willAppear", "second.didDisappear", "first.didAppear"}));
    EXPECT_EQ(nav->topViewController(), first);
    EXPECT_TRUE(nav->navigationBar()->backButton()->isHidden());
    EXPECT_EQ(first->view()->frame(), CGRectMake(0, 0, 568, 320)) << "under the translucent bar";
    // Only the root is left, so there is nothing to pop and the call returns null.
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr) << "the root stays";

    // A new title of the top screen shows at once; the screen that left no longer writes to the bar.
    first->setTitle("账户中心");
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "账户中心");
    second->setTitle("绑定手机");
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "账户中心");
}

TEST_F(ContainmentTest, PresentAndDismissTakeAShortTimeOnTheClock) {
    auto modal = make("modal"), top = make("top");
    bool presented = false;
    ASSERT_TRUE(root->presentViewController(modal, true, [&] { presented = true; }));
    EXPECT_EQ(events, (Events{"modal.willAppear"}));
    // Refused even though the first presentation is still on its way in: the place is taken from
    // the moment of the call.
    EXPECT_FALSE(root->presentViewController(make("x"), false)) << "one presented controller at a time";
    driver.settle();
    EXPECT_FALSE(presented);
    driver.wait(UIViewController::presentationDuration);
    EXPECT_TRUE(presented);
    EXPECT_EQ(events, (Events{"modal.willAppear", "modal.didAppear"}));
    ASSERT_TRUE(modal->presentViewController(top, false));
    driver.settle();
    events.clear();

    // Dismissing from the bottom takes what is presented on top with it.
    bool dismissed = false;
    // The will events come inside the call, from the lower controller to the upper, and the did
    // events keep the same order once the time is up.
    root->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    EXPECT_EQ(events, (Events{"modal.willDisappear", "top.willDisappear"}));
    driver.wait(UIViewController::presentationDuration);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(events,
              (Events{"modal.willDisappear", "top.willDisappear", "modal.didDisappear", "top.didDisappear"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(top->view()->superview(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
}

TEST_F(ContainmentTest, APortraitScreenOverTheLandscapeGameTurnsTheInterfaceUntilItIsDismissed) {
    struct Case {
        const char* version;
        CGSize screenWhilePortrait, screenAfter;
    };
    const Case cases[] = {
        {"9.3", CGSizeMake(320, 568), CGSizeMake(568, 320)},
        {"7.1", CGSizeMake(320, 568), CGSizeMake(320, 568)},  // screens read upright before 8
    };
    auto app = UIApplication::sharedApplication();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        UIDevice::currentDevice()->setSystemVersion(c.version);
        // The screen's bounds depend on the version, so the window has to be fitted again after
        // each change of version.
        window->setFrame(UIScreen::mainScreen()->bounds());
        auto game = make("game");
        game->mask = UIInterfaceOrientationMaskLandscape;
        window->setRootViewController(game);
        std::vector<int> turns;
        auto observation = NSNotificationCenter::defaultCenter().observe(
            UIApplicationDidChangeStatusBarOrientationNotification, {},
            [&](const NSNotification&) { turns.push_back(app->statusBarOrientation()); });

        auto portrait = make("portrait");
        portrait->mask = UIInterfaceOrientationMaskPortrait;
        ASSERT_TRUE(game->presentViewController(portrait, true));
        // The turn happens inside the presenting call, without waiting for the animation.
        EXPECT_EQ(turns, (std::vector<int>{UIInterfaceOrientationPortrait})) << "the interface follows it";
        EXPECT_EQ(UIScreen::mainScreen()->bounds().size, c.screenWhilePortrait);
        EXPECT_EQ(window->bounds().size, CGSizeMake(320, 568));
        auto v = portrait->view();
        EXPECT_EQ(portrait->interfaceOrientation(), UIInterfaceOrientationPortrait);
        EXPECT_EQ(v->frame(), window->bounds());
        EXPECT_EQ(v->convertPointToView(CGPointZero, nullptr), CGPointZero) << "upright, not turned";
        // Bounds are in the view's own coordinates and keep 568 by 320; the frame shows the same
        // view turned into the 320 by 568 window.
        EXPECT_EQ(game->view()->bounds().size, CGSizeMake(568, 320)) << "the game stays landscape beneath";
        EXPECT_EQ(game->view()->frame(), window->bounds());

        // What it presents in turn takes the portrait interface when it can.
        auto any = make("any");
        // The default mask allows all but upside down, so this controller accepts portrait and
        // causes no further turn. That is why turns ends with two entries and not more.
        ASSERT_TRUE(portrait->presentViewController(any, false));
        EXPECT_EQ(any->interfaceOrientation(), UIInterfaceOrientationPortrait);
        EXPECT_EQ(any->view()->bounds().size, CGSizeMake(320, 568));

        // Gone, the interface turns back when the dismissal ends, before its completion runs.
        UIInterfaceOrientation atCompletion = UIInterfaceOrientationUnknown;
        // The completion notes the orientation it finds. Had the interface turned back only
        // afterwards, it would still read portrait.
        game->dismissViewControllerAnimated(true, [&] { atCompletion = app->statusBarOrientation(); });
        driver.settle();
        EXPECT_EQ(app->statusBarOrientation(), UIInterfaceOrientationPortrait) << "while it leaves";
        driver.wait(UIViewController::presentationDuration);
        EXPECT_EQ(atCompletion, UIInterfaceOrientationLandscapeRight);
        EXPECT_EQ(turns,
                  (std::vector<int>{UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeRight}));
        EXPECT_EQ(UIScreen::mainScreen()->bounds().size, c.screenAfter);
        EXPECT_EQ(game->view()->frame(), window->bounds());
        // A null target converts to window coordinates. From 8 on the screen itself turns, so the
        // view's origin stays at zero. Before that the view makes a quarter turn inside an upright
        // window, which puts its origin at the top right corner, (320, 0).
        EXPECT_EQ(game->view()->convertPointToView(CGPointZero, nullptr),
                  std::string(c.version) == "9.3" ? CGPointZero : CGPointMake(320, 0));
    }

    // A turn made meanwhile (the player, a test) is left standing.
    UIDevice::currentDevice()->setSystemVersion("9.3");
    // The loop ended on 7.1, hence the version set again above.
    auto portrait = make("portrait");
    portrait->mask = UIInterfaceOrientationMaskPortrait;
    ASSERT_TRUE(window->rootViewController()->presentViewController(portrait, false));
    // Dismissal undoes only the turn the presentation made. The interface is no longer in the
    // portrait orientation that was set then, so it is not turned back.
    driver.rotate(UIInterfaceOrientationPortraitUpsideDown);
    window->rootViewController()->dismissViewControllerAnimated(false);
    EXPECT_EQ(app->statusBarOrientation(), UIInterfaceOrientationPortraitUpsideDown);
}

TEST_F(ContainmentTest, AChildPresentsFromItsContextAndLeavesWithIt) {
    // A card screen inside the presented navigation controller presents the bank's plugin.
    auto nav = std::make_shared<UINavigationController>();
    auto way = make("way"), plugin = make("plugin");
    nav->initWithRootViewController(way);
    ASSERT_TRUE(root->presentViewController(nav, false));
    driver.settle();
    events.clear();

    // The child stands inside the navigation controller, so the presentation is made in that
    // controller's name. This is why both answer with the same presented controller, and why the
    // place is taken for either of them.
    ASSERT_TRUE(way->presentViewController(plugin, true));
    EXPECT_EQ(plugin->presentingViewController(), nav) << "the presenting context, not the child";
    EXPECT_EQ(nav->presentedViewController(), plugin);
    EXPECT_EQ(way->presentedViewController(), plugin) << "a child answers for its context";
    EXPECT_EQ(way->presentingViewController(), root);
    EXPECT_EQ(plugin->view()->superview(), window);
    EXPECT_FALSE(way->presentViewController(make("second"), false)) << "one at a time, also from a child";
    driver.wait(UIViewController::presentationDuration);

    // Closing the whole front end from its presenter takes the plugin along.
    root->dismissViewControllerAnimated(true);
    // Cleared after the dismissal has begun, so the will events are dropped and only the did
    // events remain. The navigation controller is not a Recorder and adds no entry.
    events.clear();
    driver.wait(UIViewController::presentationDuration);
    EXPECT_EQ(events, (Events{"way.didDisappear", "plugin.didDisappear"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(plugin->presentingViewController(), nullptr);
    EXPECT_EQ(plugin->view()->superview(), nullptr);
    EXPECT_EQ(nav->view()->superview(), nullptr);
    // Only the root's view is left in the window; neither presented view has stayed behind.
    EXPECT_EQ(window->subviews().size(), 1u) << driver.dump();

    // A screen inside dismissing itself: with the plugin up the plugin alone goes, as on the device; then
    // the navigation controller it stands in.
    ASSERT_TRUE(root->presentViewController(nav, false));
    // The controllers dismissed before are used again, so dismissal must leave them fit to be
    // presented a second time.
    ASSERT_TRUE(way->presentViewController(plugin, false));
    // The same call does two different things: while the plugin is up it removes the plugin, and
    // when nothing is presented on top, the call below removes the navigation controller itself.
    way->dismissViewControllerAnimated(false);
    driver.settle();
    EXPECT_EQ(plugin->view()->superview(), nullptr);
    EXPECT_EQ(nav->view()->superview(), window);
    way->dismissViewControllerAnimated(false);
    driver.settle();
    EXPECT_EQ(nav->view()->superview(), nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ContainmentTest, BeforeVersionEightTheLandscapeRootTurnsInAPortraitWindow) {
    UIDevice::currentDevice()->setSystemVersion("7.1");
    // The window must be made after the version is set, as it takes its size from the upright
    // bounds, 320 by 568.
    auto w = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    EXPECT_EQ(w->bounds().size, CGSizeMake(320, 568));
    auto game = make("game");
    game->mask = UIInterfaceOrientationMaskLandscape;
    w->setRootViewController(game);
    // Only the root's view is turned: it is 568 by 320 in its own coordinates and still fills the
    // upright window exactly.
    EXPECT_EQ(game->view()->bounds().size, CGSizeMake(568, 320));
    EXPECT_EQ(game->view()->frame(), w->bounds());
}

}  // namespace

namespace {

TEST_F(ContainmentTest, RotatingPostsTheChangeAndLaysWindowsOutAgain) {
    auto game = make("game");
    game->mask = UIInterfaceOrientationMaskLandscape;
    window->setRootViewController(game);
    std::vector<std::string> seen;
    // Returns the observation for the caller to keep. Each notification becomes one short text, so
    // that order, orientation and duration can be compared together.
    auto observe = [&](const char* name) {
        return NSNotificationCenter::defaultCenter().observe(name, {}, [&seen](const NSNotification& n) {
            // The names start with the 13 letters of "UIApplication", so the four letters after
            // them are "Will" or "DidC".
            char text[64];
            std::snprintf(
                text, sizeof text, "%s:%d:%g", n.name.substr(13, 4).c_str(),
                n.userInfo[UIApplicationStatusBarOrientationUserInfoKey].asInt(),
                n.userInfo[UIApplicationStatusBarOrientationAnimationDurationUserInfoKey].asDouble());
            seen.push_back(text);
        });
    };
    auto will = observe(UIApplicationWillChangeStatusBarOrientationNotification);
    auto did = observe(UIApplicationDidChangeStatusBarOrientationNotification);

    // From landscape right (3) to portrait (1): the first notification carries the new
    // orientation, 1, and the second the one just left, 3.
    driver.rotate(UIInterfaceOrientationPortrait);
    EXPECT_EQ(seen, (std::vector<std::string>{"Will:1:0.3", "DidC:3:0.3"}))
        << "the did-change carries the old one";
    EXPECT_EQ(UIScreen::mainScreen()->bounds(), CGRectMake(0, 0, 320, 568));
    EXPECT_EQ(window->bounds().size, CGSizeMake(320, 568)) << "a screen-sized window follows the screen";
    EXPECT_EQ(game->view()->bounds().size, CGSizeMake(568, 320)) << "the landscape-only game stays landscape";
    EXPECT_EQ(game->view()->frame(), window->bounds());

    seen.clear();
    // Portrait to upside down is a half turn, so 0.3 doubles to 0.6, and the old orientation
    // reported is 1.
    driver.rotate(UIInterfaceOrientationPortraitUpsideDown, true);
    EXPECT_EQ(seen.back(), "DidC:1:0.6") << "a half turn takes twice as long";
}

}  // namespace
