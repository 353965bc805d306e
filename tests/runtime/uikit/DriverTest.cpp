/*
 * Checks the driver that other UI tests rely on: selectors, the view dump, scripts, waiting, added
 * commands and file output. The fixture builds one small screen whose views differ in name, tag,
 * title, placeholder and visibility, so a selector or a dump line can be tied to a single view.
 * Taps on the login button are counted and script output is collected in a string, which lets the
 * script tests see both effects and messages. Word splitting is tested without the fixture, as it
 * needs no screen.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "runtime/foundation/NSTimer.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UITextField.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIKitTest.h"

namespace {

using qz::test::UIKitTest;

class DriverTest : public UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        login = UIButton::buttonWithType(UIButtonTypeCustom);
        login->setFrame(CGRectMake(150, 210, 120, 35));
        login->setName("loginButton");
        login->setTag(3);
        login->setTitle("快速登录");
        login->addAction([this](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
        back = std::make_shared<UIButton>(CGRectMake(0, 0, 60, 40));
        back->setAccessibilityLabel("Back");
        // Carries the same text as the login button, so a search that failed to skip hidden views
        // would have two candidates.
        hiddenLabel = std::make_shared<UILabel>(CGRectMake(0, 100, 60, 20));
        hiddenLabel->setText("快速登录");
        hiddenLabel->setHidden(true);
        field = std::make_shared<UITextField>(CGRectMake(50, 60, 160, 30));
        field->setName("account");
        field->setPlaceholder("请输入帐号");
        for (auto v : std::vector<std::shared_ptr<UIView>>{login, back, hiddenLabel, field})
            content()->addSubview(v);
        // Collects what scripts print, so that echo can be checked.
        driver.output = [this](const std::string& s) { printed += s; };
    }
    std::shared_ptr<UIButton> login, back;
    std::shared_ptr<UILabel> hiddenLabel;
    std::shared_ptr<UITextField> field;
    int taps = 0;
    std::string printed;
};

TEST_F(DriverTest, FindsShownViewsBySelector) {
    struct Case {
        const char* selector;
        std::shared_ptr<UIView> expected;
    };
    // An empty field is found by its placeholder. A partial match may start in the middle, as "速登"
    // does inside "快速登录", but an empty part matches nothing and a part longer than the text fails.
    const Case cases[] = {
        {"tag=3", login},
        {"name=loginButton", login},
        {"class=UITextField", field},
        {"text=快速登录", login},  // the hidden label with the same text is not shown
        {"text=请输入帐号", field},
        {"label=Back", back},
        {"name=nothing", nullptr},
        {"text=快速", nullptr},  // the whole text, unless asked for a part
        {"text~=速登", login},
        {"text~=帐号", field},
        {"text~=", nullptr},
        {"text~=快速登录吧", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        EXPECT_EQ(driver.find(c.selector), c.expected);
    }
    // The login button and the back button.
    EXPECT_EQ(driver.findAll("class=UIButton").size(), 2u);
    std::string error;
    // Three ways to be malformed: an unknown key, a tag that is not a number, and no key at all.
    EXPECT_FALSE(UIDriver::isValidSelector("colour=red", &error));
    EXPECT_FALSE(UIDriver::isValidSelector("tag=x", &error));
    EXPECT_FALSE(UIDriver::isValidSelector("loginButton", &error));
    EXPECT_FALSE(UIDriver::isValidSelector("name~=login", &error)) << "only text has a part form";
    EXPECT_FALSE(error.empty());
}

TEST_F(DriverTest, TheDumpShowsClassNameTagFrameStateAndText) {
    const std::string dump = driver.dump();
    // Each level of the tree is indented by two more spaces, and the root view also names its
    // controller in brackets.
    EXPECT_NE(dump.find("UIWindow frame=(0,0,568,320)\n  UIView [UIViewController] frame=(0,0,568,320)\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(
        dump.find("    UIButton name=loginButton tag=3 frame=(150,210,120,35) enabled title=\"快速登录\"\n"),
        std::string::npos)
        << dump;
    // The line ends straight after "hidden", so the text of a hidden label is left out of the
    // dump.
    EXPECT_NE(dump.find("UILabel frame=(0,100,60,20) hidden\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("placeholder=\"请输入帐号\""), std::string::npos) << dump;
}

TEST_F(DriverTest, ScriptsRunStepByStepAndNameTheFailedStep) {
    auto result =
        driver.runScript("# log in\n\ntap name=loginButton\ntype name=account \"qq 123\"\necho typed\n");
    EXPECT_TRUE(result.ok) << result.message();
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(field->text(), "qq 123");
    EXPECT_EQ(printed, "typed\n");

    struct Case {
        const char* script;
        const char* message;
        int taps;  // the script stops at the failed step
    };
    // Messages give the step number, the step as written and the reason. In the first case the
    // login button is tapped once, step 2 fails and the third line never runs. In the last case
    // the partial match taps the button before step 3 fails, so the count is again 1.
    const Case cases[] = {
        {"tap name=loginButton\ntap name=missing\ntap name=loginButton",
         "step 2 (tap name=missing): no shown view matches name=missing", 1},
        {"fly away", "step 1 (fly away): unknown command \"fly\"", 0},
        {"wait soon", "step 1 (wait soon): SECONDS must be a number from 0 to 3600", 0},
        {"rotate sideways", "step 1 (rotate sideways): unknown orientation \"sideways\"", 0},
        {"expect-none class=UIButton",
         "step 1 (expect-none class=UIButton): a shown view matches class=UIButton", 0},
        {"wait-for name=later 0.1",
         "step 1 (wait-for name=later 0.1): no shown view matched name=later in time", 0},
        {"expect text~=登录\ntap text~=速登\nexpect text~=验证码",
         "step 3 (expect text~=验证码): no shown view matches text~=验证码", 1},
    };
    for (const auto& c : cases) {
        // The counter belongs to the fixture and would otherwise carry over from the previous
        // case.
        taps = 0;
        auto r = driver.runScript(c.script);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message(), c.message);
        EXPECT_EQ(taps, c.taps) << c.script;
    }
}

TEST_F(DriverTest, WaitingMovesTheVirtualClockToTheNextTimer) {
    bool fired = false;
    const double start = Clock::now();
    NSTimer::scheduledTimerWithTimeInterval(10, false, [&](NSTimer&) { fired = true; });
    EXPECT_TRUE(driver.waitFor([&] { return fired; }, 20));
    // The clock stops at the timer's 10 seconds and does not run on to the 20 second limit.
    EXPECT_NEAR(Clock::now() - start, 10, 1e-6);
    // A condition that never holds ends in false once the limit is reached.
    EXPECT_FALSE(driver.waitFor([] { return false; }, 0.1));
    // Work posted from another thread is waited for in real time.
    bool posted = false;
    // The worker just queues the inner block. The flag is set when the main run loop runs that
    // block, not by the worker itself.
    std::thread worker([&] { NSRunLoop::mainRunLoop().post([&] { posted = true; }); });
    EXPECT_TRUE(driver.waitFor([&] { return posted; }, 5));
    // Needed before the locals go out of scope: destroying a thread that is still joinable ends
    // the program.
    worker.join();
}

TEST_F(DriverTest, LaterStandInsAddTheirOwnCommands) {
    // Registration is made on the class, not on this driver object, and the new word can then be
    // used in scripts like a built-in one.
    UIDriver::registerCommand("press-login", "press-login",
                              [](UIDriver& d, const auto& args, std::string& error) {
                                  // The comma expression stores the message and then returns
                                  // false, which fails the step; the message appears after the
                                  // step prefix.
                                  if (!args.empty()) return error = "no arguments", false;
                                  return d.tap(d.find("name=loginButton")) != nullptr;
                              });
    EXPECT_TRUE(driver.runScript("press-login").ok);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(driver.runScript("press-login now").message(), "step 1 (press-login now): no arguments");
}

TEST_F(DriverTest, DumpAndSnapshotCommandsWriteFiles) {
    // Gives the script file paths of its own to write to.
    qz::test::TempDir dir;
    auto r = driver.runScript("dump " + dir.file("tree.txt") + "\nsnapshot " + dir.file("screen.png") +
                              "\nsnapshot " + dir.file("button.png") + " name=loginButton\ncheck-layout");
    ASSERT_TRUE(r.ok) << r.message();
    std::ifstream tree(dir.file("tree.txt"));
    std::stringstream text;
    text << tree.rdbuf();
    EXPECT_NE(text.str().find("name=loginButton"), std::string::npos);
    auto button = UIImage::imageWithContentsOfFile(dir.file("button.png"));
    ASSERT_TRUE(button);
    // The button is 120 by 35 points, so the picture holds two pixels per point in each direction.
    EXPECT_EQ(button->size(), CGSizeMake(240, 70));
    field->setFrame(CGRectMake(50, 60, 40, 30));  // the placeholder no longer fits
    r = driver.runScript("check-layout");
    // The same command passed above; narrowing the field from 160 to 40 points is what makes it
    // fail, and the message names the view and its new frame.
    EXPECT_EQ(
        r.message(),
        "step 1 (check-layout): layout: UITextField \"account\" (50,60 40x30) does not show its whole text");
}

TEST(DriverWords, QuotesKeepSpaces) {
    // Escaped quotes inside a quoted word stay as characters and do not end it.
    EXPECT_EQ(UIDriver::splitWords(R"(type name=x "a b \"c\"" d)"),
              (std::vector<std::string>{"type", "name=x", "a b \"c\"", "d"}));
    // Runs of spaces produce no words, but an empty pair of quotes does, so an empty argument can
    // be passed on purpose.
    EXPECT_EQ(UIDriver::splitWords("tap  \"\"  "), (std::vector<std::string>{"tap", ""}));
}

}  // namespace
