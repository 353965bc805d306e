/*
 * Checks when a view controller hears that its view appears or disappears as its window is shown,
 * hidden or given another root. A recording controller appends each callback to a list owned by
 * the fixture. The "will" callbacks come during the call that causes them, while the "did"
 * callbacks wait for the main run loop, so the tests settle the loop to receive them. The run loop
 * and the application object are shared by the whole process and are reset around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/foundation/NSRunLoop.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIViewController.h"
#include "runtime/uikit/UIWindow.h"

namespace {

struct Recorder : UIViewController {
    // Not owned: the list belongs to the fixture and must outlive every controller that writes to
    // it.
    std::vector<std::string>* events;
    std::string name;
    Recorder(std::vector<std::string>* e, std::string n) : events(e), name(std::move(n)) {}
    void viewWillAppear(bool) override { events->push_back(name + ".willAppear"); }
    void viewDidAppear(bool) override { events->push_back(name + ".didAppear"); }
    void viewWillDisappear(bool) override { events->push_back(name + ".willDisappear"); }
    void viewDidDisappear(bool) override { events->push_back(name + ".didDisappear"); }
};

class ViewControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clears what an earlier test may have left in the shared loop, so that its late callbacks
        // cannot run during this one.
        NSRunLoop::mainRunLoop().reset();
        UIApplication::sharedApplication()->reset();
    }
    void TearDown() override { UIApplication::sharedApplication()->reset(); }
    // Runs the loop until nothing more is posted.
    void settle() {
        // Handling one item may post another, so the loop goes on until a pass reports that it
        // handled nothing.
        while (NSRunLoop::mainRunLoop().runOnce(NSDefaultRunLoopMode, 0) > 0) {
        }
    }
    std::vector<std::string> events;
};

TEST_F(ViewControllerTest, RootAppearsWithTheWindowAndReportsDidAppearOnALaterPass) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    auto root = std::make_shared<Recorder>(&events, "root");
    window->setRootViewController(root);
    EXPECT_TRUE(events.empty()) << "a hidden window shows nothing";
    // The view is already in the window at this point, so being attached is not enough to count as
    // appearing.
    EXPECT_EQ(root->view()->superview(), window);
    EXPECT_EQ(root->view()->frame(), window->bounds());

    window->makeKeyAndVisible();
    // Only the first half has been reported, because the second waits for the run loop that
    // settle() drives.
    EXPECT_EQ(events, (std::vector<std::string>{"root.willAppear"}));
    settle();
    EXPECT_EQ(events, (std::vector<std::string>{"root.willAppear", "root.didAppear"}));
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), window);
    EXPECT_TRUE(window->isKeyWindow());

    // Making it visible again does not repeat the appearance.
    window->makeKeyAndVisible();
    settle();
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(ViewControllerTest, ReplacingTheRootOfAVisibleWindowSwapsViewsAndAppearance) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    auto first = std::make_shared<Recorder>(&events, "first");
    auto second = std::make_shared<Recorder>(&events, "second");
    window->setRootViewController(first);
    window->makeKeyAndVisible();
    settle();
    events.clear();

    window->setRootViewController(second);
    settle();
    // Both "will" callbacks come before either "did", and in each pair the controller that leaves
    // goes first.
    EXPECT_EQ(events, (std::vector<std::string>{"first.willDisappear", "second.willAppear",
                                                "first.didDisappear", "second.didAppear"}));
    EXPECT_EQ(first->view()->superview(), nullptr);
    ASSERT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(window->subviews().front(), second->view());
}

TEST_F(ViewControllerTest, ATransitionReversedBeforeItsDidNeverReportsIt) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    auto root = std::make_shared<Recorder>(&events, "root");
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // Hiding the window before the loop has run reverses the appearance while its didAppear is
    // still waiting. That pending call must be dropped, while the disappearance is reported in
    // full.
    window->setHidden(true);
    settle();
    EXPECT_EQ(events,
              (std::vector<std::string>{"root.willAppear", "root.willDisappear", "root.didDisappear"}));
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), nullptr);
}

TEST_F(ViewControllerTest, ADeferredAppearanceOfADestroyedControllerIsDropped) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    // The window holds the only lasting reference, so replacing the root with null below destroys
    // the controller while its deferred callbacks are still outstanding.
    window->setRootViewController(std::make_shared<Recorder>(&events, "gone"));
    window->makeKeyAndVisible();
    window->setRootViewController(nullptr);
    settle();  // must not touch the freed controller
    // The "will" callbacks were delivered while the controller was alive; neither "did" may follow
    // after its end.
    EXPECT_EQ(events, (std::vector<std::string>{"gone.willAppear", "gone.willDisappear"}));
}

}  // namespace
