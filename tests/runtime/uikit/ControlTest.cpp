/*
 * Exercises buttons, text fields, the keyboard and a read-only text view by sending touches and
 * keystrokes through the fixture's driver, then comparing recorded callbacks and view state.
 * Handlers append to logs or bump counters, so both the number and the order of events can be
 * asserted. Views are put under content() before the driver acts on them. The keyboard tests use
 * their own fixture, which records notifications and the latest pair of frames; its log is cleared
 * between phases so that each phase is judged alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UIKeyboard.h"
#include "runtime/uikit/UITextField.h"
#include "runtime/uikit/UITextView.h"
#include "tests/support/UIKitTest.h"

namespace {

using qz::test::UIKitTest;

// Holds a plain pointer to the test's log, so the log must outlive any event that can still reach
// the target.
struct Target {
    std::vector<std::string>* log;
    std::string name;
    // Joins the target's name to the sender's title, so one entry such as "first:OK" shows who was
    // called and by which button.
    void pressed(UIButton& b) { log->push_back(name + ":" + b.currentTitle()); }
};

using ControlTest = UIKitTest;

TEST_F(ControlTest, TargetsRunInOrderAndADeadOneIsSkipped) {
    std::vector<std::string> log;
    auto button = std::make_shared<UIButton>(CGRectMake(10, 10, 100, 40));
    button->setTitle("OK");
    content()->addSubview(button);
    auto first = std::make_shared<Target>(Target{&log, "first"});
    auto second = std::make_shared<Target>(Target{&log, "second"});
    auto third = std::make_shared<Target>(Target{&log, "third"});
    button->addTarget(first, &Target::pressed, UIControlEventTouchUpInside);
    button->addTarget(second, &Target::pressed, UIControlEventTouchUpInside);
    // The mask joins two events, so one tap calls this target twice: at touch down, and again at
    // touch up.
    button->addTarget(third, &Target::pressed, UIControlEventTouchUpInside | UIControlEventTouchDown);
    second.reset();  // held weakly: gone with its owner

    EXPECT_EQ(driver.tap(button), button);
    // Touch down reaches just the third target. Touch up then runs the first and the third in the
    // order they were added, with the expired second one passed over.
    EXPECT_EQ(log, (std::vector<std::string>{"third:OK", "first:OK", "third:OK"}));
    // The expired target no longer counts, although it was never removed explicitly.
    EXPECT_EQ(button->targetCount(UIControlEventTouchUpInside), 2u);
    // Removal goes by the object's address and names no event. The next tap is then logged twice
    // by the third target, once for each event in its mask.
    button->removeTarget(first.get());
    log.clear();
    driver.tap(button);
    EXPECT_EQ(log, (std::vector<std::string>{"third:OK", "third:OK"}));
}

TEST_F(ControlTest, ADragOutAndBackDecidesInsideOrOutside) {
    auto button = std::make_shared<UIButton>(CGRectMake(100, 100, 100, 40));
    content()->addSubview(button);
    std::vector<unsigned> events;
    // Each action pushes the constant it was registered for, so the vector reads as the sequence
    // of events the button sent.
    button->addAction([&](UIControl&) { events.push_back(UIControlEventTouchUpOutside); }, UIControlEventTouchUpOutside);
    button->addAction([&](UIControl&) { events.push_back(UIControlEventTouchUpInside); }, UIControlEventTouchUpInside);
    button->addAction([&](UIControl&) { events.push_back(UIControlEventTouchCancel); }, UIControlEventTouchCancel);
    // The button covers x from 100 to 200, so x = 450 is 250 points past its right edge and counts
    // as outside.
    driver.pan(CGPointMake(150, 120), CGPointMake(450, 120));  // far beyond the slop
    // Here the touch lifts 30 points past the right edge, which still counts as inside.
    driver.pan(CGPointMake(150, 120), CGPointMake(230, 120));  // within the slop, lifted outside the bounds
    // The finger stays within the bounds at x = 160, yet the expected event is a cancel: the final
    // argument makes this touch end without a normal lift.
    driver.pan(CGPointMake(150, 120), CGPointMake(160, 120), 3, true);
    EXPECT_EQ(events, (std::vector<unsigned>{UIControlEventTouchUpOutside, UIControlEventTouchUpInside, UIControlEventTouchCancel}));
    // Checked after the cancelled touch, which must clear the highlight just as a lift does.
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ControlTest, ButtonStatesFallBackToNormal) {
    auto b = UIButton::buttonWithType(UIButtonTypeCustom);
    b->setTitle("记住密码");
    b->setTitleColor(UIColor::grayColor());
    // 253 is FD and 175 is AF in hexadecimal, which gives the "#FDAF00" expected below.
    b->setTitleColor(UIColor(253 / 255.0, 175 / 255.0, 0, 1), UIControlStateHighlighted);
    EXPECT_EQ(b->titleForState(UIControlStateHighlighted), "记住密码");
    // No colour was set for the selected state, so the grey of the normal state is returned.
    EXPECT_EQ(b->titleColorForState(UIControlStateSelected), UIColor::grayColor());
    b->setHighlighted(true);
    EXPECT_EQ(b->currentTitleColor().hexText(), "#FDAF00");
    // The button is now highlighted and selected at once. Neither that combination nor selected
    // alone has a colour, and the highlighted colour must win over the normal grey.
    b->setSelected(true);
    EXPECT_EQ(b->currentTitleColor().hexText(), "#FDAF00") << "highlighted while selected falls back to highlighted";
}

// Refuses digits, as a screen's change filter may.
struct NoDigits : UITextFieldDelegate {
    // One entry per question, written as location+length:replacement. "1+1:" asks to delete one
    // character at position 1.
    std::vector<std::string> asked;
    int returns = 0;
    bool shouldChangeCharactersInRange(UITextField&, NSRange range, const std::string& s) override {
        // Logged before the answer is worked out, so refused changes appear in the list too.
        asked.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) + ":" + s);
        // A single digit anywhere refuses the whole string. An empty replacement, as sent for a
        // deletion, has no digit and passes.
        return s.find_first_of("0123456789") == std::string::npos;
    }
    bool textFieldShouldReturn(UITextField& f) override {
        ++returns;
        // Giving up first responder here is what ends editing when return is pressed.
        f.resignFirstResponder();
        return true;
    }
};

TEST_F(ControlTest, TypingGoesThroughTheFilterPerCharacterAndSetTextBypassesIt) {
    auto field = std::make_shared<UITextField>(CGRectMake(50, 50, 200, 30));
    auto filter = std::make_shared<NoDigits>();
    field->setDelegate(filter);
    content()->addSubview(field);
    int changes = 0;
    auto observation = NSNotificationCenter::defaultCenter().observe(UITextFieldTextDidChangeNotification, {},
                                                                      [&](const NSNotification&) { ++changes; });

    ASSERT_TRUE(driver.type(field, "帐a1b"));
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->text(), "帐ab");
    // Positions count characters, not UTF-8 bytes: "帐" takes three bytes, yet "a" is asked at 1.
    // The refused "1" leaves the text as it was, so "b" is asked at position 2 again.
    EXPECT_EQ(filter->asked, (std::vector<std::string>{"0+0:帐", "1+0:a", "2+0:1", "2+0:b"}));
    // Four characters were typed and one was refused; a refused change posts no notification.
    EXPECT_EQ(changes, 3);

    driver.paste(field, "x9");  // one call for the whole paste: refused whole
    EXPECT_EQ(field->text(), "帐ab");
    driver.deleteBackward(field, 2);
    EXPECT_EQ(field->text(), "帐");
    // Deletions pass through the filter as well. "b" goes first, so the last question is about
    // "a", at position 1 with length 1.
    EXPECT_EQ(filter->asked.back(), "1+1:");

    field->setText("123");  // the program's own text is not filtered
    EXPECT_EQ(field->text(), "123");
    EXPECT_TRUE(driver.pressReturn(field));
    EXPECT_EQ(filter->returns, 1);
    EXPECT_FALSE(field->isEditing());
}

TEST_F(ControlTest, SecureTextNeverShowsInDumpsOrPictures) {
    auto field = std::make_shared<UITextField>(CGRectMake(50, 50, 200, 30));
    field->setName("password");
    field->setSecureTextEntry(true);
    content()->addSubview(field);
    driver.type(field, "hunter22");
    const std::string dump = driver.dump();
    EXPECT_EQ(dump.find("hunter22"), std::string::npos) << dump;
    EXPECT_NE(dump.find("secure"), std::string::npos);
    // One bullet for each of the eight characters typed.
    EXPECT_EQ(field->visibleText(), "●●●●●●●●");
    // A text selector must not match the hidden value either, while text() still hands the real
    // string to the program.
    EXPECT_EQ(driver.find("text=hunter22"), nullptr);
    EXPECT_EQ(field->text(), "hunter22");
}

TEST_F(ControlTest, TheClearButtonShowsWhileEditingAndAsksTheDelegate) {
    auto field = std::make_shared<UITextField>(CGRectMake(50, 50, 200, 30));
    field->setClearButtonMode(UITextFieldViewModeWhileEditing);
    content()->addSubview(field);
    driver.type(field, "abc");
    ASSERT_TRUE(field->isClearButtonShown());
    // The rectangle is in the field's own coordinates. Its middle is converted with a null target
    // view, meaning the window, before it is tapped.
    CGRect clear = field->clearButtonRectForBounds(field->bounds());
    driver.tapAt(field->convertPointToView(CGPointMake(CGRectGetMidX(clear), CGRectGetMidY(clear)), nullptr));
    EXPECT_EQ(field->text(), "");
    // Clearing empties the text but leaves the field first responder, so typing can go on.
    EXPECT_TRUE(field->isEditing());
}

// Subscribes to the four keyboard notifications before any field is tapped, so the first
// appearance is recorded too. The callbacks write to members through this, and each one overwrites
// begin and end, so a test sees the frames of the latest notification.
class KeyboardTest : public UIKitTest {
  protected:
    void SetUp() override {
        // Must run first, because the fields below are added to the content view of the base
        // fixture.
        UIKitTest::SetUp();
        auto& center = NSNotificationCenter::defaultCenter();
        for (const char* name : {UIKeyboardWillShowNotification, UIKeyboardDidShowNotification,
                                 UIKeyboardWillHideNotification, UIKeyboardDidHideNotification}) {
            observations.push_back(center.observe(name, {}, [this](const NSNotification& n) {
                seen.push_back(n.name.substr(10));  // drop "UIKeyboard"
                begin = UIKeyboard::frameFromUserInfo(n.userInfo, UIKeyboardFrameBeginUserInfoKey);
                end = UIKeyboard::frameFromUserInfo(n.userInfo, UIKeyboardFrameEndUserInfoKey);
            }));
        }
        first = std::make_shared<UITextField>(CGRectMake(50, 50, 200, 30));
        second = std::make_shared<UITextField>(CGRectMake(50, 100, 200, 30));
        content()->addSubview(first);
        content()->addSubview(second);
    }
    std::vector<NSNotificationCenter::Observation> observations;
    std::vector<std::string> seen;
    CGRect begin, end;
    std::shared_ptr<UITextField> first, second;
};

TEST_F(KeyboardTest, ShowsOnceForTheFirstFieldAndHidesAfterTheLast) {
    driver.tap(first);
    EXPECT_EQ(seen, (std::vector<std::string>{"WillShowNotification"}));
    // The screen is 568 by 320 and the keyboard 162 high. It starts just below the screen at y =
    // 320 and ends at 320 - 162 = 158.
    EXPECT_EQ(begin, CGRectMake(0, 320, 568, 162));
    EXPECT_EQ(end, CGRectMake(0, 158, 568, 162));
    // The "did" notification is not posted until the animation time has passed, which is why the
    // list held one entry before this wait.
    driver.wait(UIKeyboard::animationDuration);
    EXPECT_EQ(seen.back(), "DidShowNotification");

    seen.clear();
    driver.tap(second);  // moving between fields: announced again, not hidden
    driver.wait(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"WillShowNotification", "DidShowNotification"}));
    // The keyboard is already up, so its start and end frames are the same.
    EXPECT_EQ(begin, end);

    seen.clear();
    // Called on the container, so the test need not know which of its fields is editing.
    content()->endEditing(true);
    driver.wait(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"WillHideNotification", "DidHideNotification"}));
    EXPECT_EQ(begin, CGRectMake(0, 158, 568, 162));
    EXPECT_FALSE(UIKeyboard::shared().isVisible());
}

TEST_F(KeyboardTest, FramesAfterARotationAreInScreenPointsOfTheSystem) {
    struct Case {
        const char* version;
        UIInterfaceOrientation orientation;
        CGRect end;
    };
    // On 9.3 the frame follows the interface: in portrait the keyboard sits at 568 - 216 = 352. On
    // 7.1 the axes stay those of the portrait screen, so in landscape the 162 points become the
    // width, and the keyboard lies at x = 320 - 162 = 158 or at x = 0, depending on which way the
    // device is turned.
    const Case cases[] = {
        {"9.3", UIInterfaceOrientationLandscapeLeft, CGRectMake(0, 158, 568, 162)},
        {"9.3", UIInterfaceOrientationPortrait, CGRectMake(0, 352, 320, 216)},
        {"7.1", UIInterfaceOrientationLandscapeLeft, CGRectMake(158, 0, 162, 568)},
        {"7.1", UIInterfaceOrientationLandscapeRight, CGRectMake(0, 0, 162, 568)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.orientation));
        UIDevice::currentDevice()->setSystemVersion(c.version);
        // Each case starts from the same orientation with the keyboard up, so what is seen later
        // comes from the rotation.
        UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationLandscapeRight);
        driver.tap(first);
        driver.wait(1);
        // Drops the notifications of the first appearance, leaving the list to the rotation alone.
        seen.clear();
        driver.rotate(c.orientation);
        // Rotating to the starting orientation changes nothing and posts nothing. The recorded end
        // frame would prove little here, so the keyboard is asked directly.
        if (c.orientation == UIInterfaceOrientationLandscapeRight) {
            EXPECT_TRUE(seen.empty());
            EXPECT_EQ(UIKeyboard::shared().frame(), c.end);
        } else {
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.front(), "WillShowNotification");
            EXPECT_EQ(end, c.end);
        }
        // Hides the keyboard and lets the animation finish, so the next case can show it afresh
        // under its own system version.
        content()->endEditing(true);
        driver.wait(1);
    }
}

TEST_F(ControlTest, AReadOnlyTextViewScrollsItsLongTextByDragging) {
    auto text = std::make_shared<UITextView>(CGRectMake(20, 20, 270, 126));
    text->setEditable(false);
    std::string body;
    for (int i = 0; i < 40; ++i) body += "公告内容第" + std::to_string(i) + "行。";
    text->setText(body);
    content()->addSubview(text);
    // Without content taller than the view there would be nothing to scroll. The full 90 point
    // drag below needs a height of at least 126 + 90 = 216.
    ASSERT_GT(text->contentSize().height, 126);
    // The finger moves up from 130 to 40, so the content follows by 90 points.
    driver.pan(CGPointMake(150, 130), CGPointMake(150, 40));
    EXPECT_DOUBLE_EQ(text->contentOffset().y, 90);
    // Dragging down by 100 from an offset of 90 would give -10; the offset stops at 0.
    driver.pan(CGPointMake(150, 40), CGPointMake(150, 140));
    EXPECT_DOUBLE_EQ(text->contentOffset().y, 0) << "never above the top";
    EXPECT_FALSE(text->isFirstResponder());
    EXPECT_EQ(text->frame().size, CGSizeMake(270, 126)) << "the view never grows";
}

}  // namespace
