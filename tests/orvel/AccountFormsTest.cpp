// The password change and phone binding screens, pushed on the account centre's navigation stack over a real
// initialisation, typed into through the UI driver and answered by the loopback platform API peer, whose
// deciphered values are checked; the virtual clock runs the HUD and the delayed pop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvel/Class/View/AccountCenter/QxAccountViewController.h"
#include "orvel/Class/View/AccountCenter/QxBindingPhoneViewController.h"
#include "orvel/Class/View/AccountCenter/QxChangePasswordViewController.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "orvel/Class/View/Common/QxTimerButton.h"
#include "runtime/uikit/QzProgressDisplay.h"
#include "runtime/uikit/UILayoutCheck.h"
#include "runtime/uikit/UITextField.h"
#include "tests/orvel/FacadeFixture.h"

namespace {

using qz::test::HttpResponse;

// The fixture owns the account tab and the navigation controller so that a test can compare the
// top of the stack with them once a screen has popped. A test calls push() first; field() and
// tap() then look views up by name.
class AccountFormsTest : public qz::test::FacadeTest {
  protected:
    // The uid 7 and the old uid 70 differ on purpose: the password change must send 7, while the
    // remembered account is saved under 70, so a mix-up of the two shows in the checked values.
    void SetUp() override {
        FacadeTest::SetUp();
        initialise();
        auto user = KUser::shareInstance();
        user->setUid("7");
        user->setOldUid("70");
        user->setName("player01");
        user->setPassword("secret9");
        ASSERT_TRUE(KUser::saveUser("70", "player01", "secret9"));
    }
    // The presented controller has to go before the base fixture tears down the window. nav is
    // null in a test that never called push(), and it has no presenter when the test dismissed it
    // itself.
    void TearDown() override {
        if (nav && nav->presentingViewController()) {
            root->dismissViewControllerAnimated(false);
            driver.settle();
        }
        nav.reset();
        tab.reset();
        FacadeTest::TearDown();
    }

    // The account tab in a presented navigation controller, `screen` pushed on it, settled.
    void push(const std::shared_ptr<UIViewController>& screen) {
        tab = std::make_shared<QxAccountViewController>();
        nav = std::make_shared<QxNavigationViewController>();
        nav->initWithRootViewController(tab);
        // A failed ASSERT in a helper leaves only the helper; the calling test runs on, so later
        // failures may merely follow from this one.
        ASSERT_TRUE(root->presentViewController(nav, false));
        driver.settle();
        // The push is animated, so the screen counts as usable only once it reports Appeared; a
        // tap during the transition could miss its views.
        nav->pushViewController(screen, true);
        ASSERT_TRUE(
            driver.waitFor([&] { return screen->appearance() == UIViewController::Appearance::Appeared; }));
        driver.settle();
    }
    // Gives null when the named view is not a text field. The view is looked up afresh on each
    // call, so no test holds on to a field of a screen that has left.
    std::shared_ptr<UITextField> field(const char* name) const {
        return std::dynamic_pointer_cast<UITextField>(driver.find(std::string("name=") + name));
    }
    void tap(const char* name) {
        auto view = driver.find(std::string("name=") + name);
        ASSERT_TRUE(view) << name << "\n" << driver.dump();
        driver.tap(view);
        driver.settle();
    }
    // The message of the newest alert ("" without a new one), dismissed.
    std::string takeAlert(std::size_t& seen) {
        // `seen` is the caller's count of alerts already taken. With seen = 0 and one alert shown,
        // the call returns its message and leaves seen = 1; a second call then returns "".
        if (UIAlertView::shownAlerts().size() == seen) return "";
        ++seen;
        auto alert = UIAlertView::lastShownAlert();
        EXPECT_EQ(alert->title(), "提示");
        const std::string message = alert->message();
        // The button is pressed so that the alert is out of the way before the test's next tap.
        alert->pressButtonWithTitle("确定");
        driver.settle();
        return message;
    }
    // Until `count` calls of `type` reached the peer and their answers were handled.
    void answered(int type, std::size_t count) {
        // The peer can have the call before the client has its answer, so a second wait follows
        // for the request table to empty. The first wait takes `count` or more; a test that needs
        // the exact number compares it itself.
        ASSERT_TRUE(driver.waitFor([&] { return api.calls(type).size() >= count; }, 10));
        ASSERT_TRUE(driver.waitFor([&] { return HttpManager::getInstance()->requestsDic().empty(); }, 10));
        driver.settle();
    }
    // Until the screen's progress displays have faded out (they swallow touches while there).
    void hudGone(const std::shared_ptr<UIViewController>& screen) {
        ASSERT_TRUE(
            driver.waitFor([&] { return QzProgressDisplay::allDisplaysForView(screen->view()).empty(); }));
    }
    // Only the snapshot test draws these; the other tests find views by name and need no pictures.
    void drawImages() {
        drawBarImages();
        drawPlaceholders({{"qqq_input_middle", "100", "44", "FFFFFF", " "},
                          {"qqq_ok_btn_off", "20", "40", "FF8A00", " "},
                          {"qqq_ok_btn_on", "20", "40", "E07000", " "},
                          {"qqq_captcha_btn_off", "20", "34", "F4F4F4", " "},
                          {"qqq_captcha_btn_on", "20", "34", "3A7BD5", " "}});
    }

    std::shared_ptr<QxAccountViewController> tab;
    std::shared_ptr<QxNavigationViewController> nav;
};

// All cases share one screen. Neither a local alert nor the peer's refusal closes it or changes
// the stored password, so each case starts from the same state.
TEST_F(AccountFormsTest, PasswordChecksAlertOrSendTheValueThePeerDeciphers) {
    struct Case {
        const char* typed;
        const char* alert;  // null: sent, and the peer's refusal alerted
        // The deciphered value is uid, name, old password and new password joined by "|", so a "|"
        // accepted into the new password would add a part.
        const char* sent;
    };
    // 5 and 21 characters lie just outside the range, 6 and 20 just inside. "secret9" has 7, so it
    // passes the length check and reaches the comparison with the old password.
    const Case cases[] = {
        {"12345", "密码长度必须在6-20之间！", nullptr},
        {"123456789012345678901", "密码长度必须在6-20之间！", nullptr},
        {"secret9", "新密码和旧密码不能相同！", nullptr},
        {"123456", nullptr, "7|player01|secret9|123456"},
        {"12345678901234567890", nullptr, "7|player01|secret9|12345678901234567890"},
        {"ab|c d中efg", nullptr, "7|player01|secret9|abcdefg"},  // "|", space and non-ASCII refused
    };
    api.setFailure(5, 1, "旧密码错误");
    auto screen = std::make_shared<QxChangePasswordViewController>();
    push(screen);
    EXPECT_EQ(field("userNameTextField")->text(), "账号：player01");
    EXPECT_FALSE(field("userNameTextField")->isEnabled());
    // The old password is shown in a disabled field, yet its text must not contain it. The same
    // goes for the driver's dump, which tap() prints into the failure message.
    EXPECT_EQ(field("oldPasswordTextField")->text().find("secret9"), std::string::npos);
    EXPECT_FALSE(field("oldPasswordTextField")->isEnabled());
    EXPECT_TRUE(field("newPasswordTextField")->isSecureTextEntry());
    EXPECT_EQ(driver.dump().find("secret9"), std::string::npos);

    // `sent` is the number of type 5 calls expected so far; a case that ends in a local alert must
    // leave it unchanged.
    std::size_t alerts = 0, sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        field("newPasswordTextField")->setText("");
        // The result of typing matters only for the alerted cases. For the sent ones the value at
        // the peer shows what the field took, as with the last case, where some characters are
        // dropped.
        ASSERT_TRUE(driver.type(field("newPasswordTextField"), c.typed) || !c.alert);
        tap("commitButton");
        if (c.alert) {
            EXPECT_EQ(takeAlert(alerts), c.alert);
            EXPECT_EQ(api.calls(5).size(), sent);
        } else {
            answered(5, ++sent);
            // answered() is content with more calls than asked for; this line catches a change
            // sent twice.
            ASSERT_EQ(api.calls(5).size(), sent);
            EXPECT_EQ(api.calls(5).back().value, c.sent);
            hudGone(screen);
            EXPECT_EQ(takeAlert(alerts), "旧密码错误");
            EXPECT_EQ(KUser::shareInstance()->password(), "secret9");
            EXPECT_EQ(nav->topViewController(), screen);
        }
    }
    // A paste of more than one character is refused whole; return commits.
    field("newPasswordTextField")->setText("");
    driver.paste(field("newPasswordTextField"), "abcdefg");
    EXPECT_EQ(field("newPasswordTextField")->text(), "");
    // Three characters are below the minimum of six, so the length alert shows that return runs
    // the same check as the button.
    ASSERT_TRUE(driver.type(field("newPasswordTextField"), "abc"));
    driver.pressReturn(field("newPasswordTextField"));
    driver.settle();
    EXPECT_EQ(takeAlert(alerts), "密码长度必须在6-20之间！");
}

// On success the message appears in a progress display instead of an alert, and the new password
// must reach both KUser and the remembered list before the screen pops.
TEST_F(AccountFormsTest, APasswordChangeTakesEffectEverywhereAndPopsAfterItsMessage) {
    Json::Value ok;
    ok["message"] = "修改成功";
    api.setAnswer(5, ok);
    // Debug output is captured over both changes, so that the end of the test can search all of it
    // for what must not be logged.
    data->setDebug(true);
    nslog::beginCapture();

    auto screen = std::make_shared<QxChangePasswordViewController>();
    push(screen);
    // Cleared so that an entry found below can only come from this change.
    QzProgressDisplay::resetHistory();
    ASSERT_TRUE(driver.type(field("newPasswordTextField"), "newpass1"));
    tap("commitButton");
    answered(5, 1);
    EXPECT_EQ(api.calls(5)[0].value, "7|player01|secret9|newpass1");
    // The history is searched because it also holds what a display showed earlier; the check does
    // not depend on the display still being up.
    bool shown = false;
    for (const auto& e : QzProgressDisplay::history())
        shown = shown || (e.what == "text" && e.mode == QzProgressDisplayMode::Text && e.text == "修改成功");
    EXPECT_TRUE(shown);
    EXPECT_EQ(KUser::shareInstance()->password(), "newpass1");
    const Json::Value users = KUser::getNewUserList();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]["password"].asString(), "newpass1");
    // The screen is still on top after 1.0 and gone after 1.3, which pins the delay between the
    // two on the virtual clock.
    driver.wait(1.0);
    EXPECT_EQ(nav->topViewController(), screen);
    driver.wait(0.3);
    driver.settle();
    EXPECT_EQ(nav->topViewController(), tab);

    // The next change sends the new one as old; an account remembered without password keeps none; a screen
    // pushed over it in the meantime is not popped.
    ASSERT_TRUE(KUser::saveUser("70", "player01", ""));
    auto again = std::make_shared<QxChangePasswordViewController>();
    nav->pushViewController(again, false);
    driver.settle();
    ASSERT_TRUE(driver.type(field("newPasswordTextField"), "newpass2"));
    tap("commitButton");
    answered(5, 2);
    // The old password now comes out as newpass1, so the screen took it from the user as changed
    // by the first request.
    EXPECT_EQ(api.calls(5)[1].value, "7|player01|newpass1|newpass2");
    EXPECT_EQ(KUser::shareInstance()->password(), "newpass2");
    EXPECT_EQ(KUser::getNewUserList()[0]["password"].asString(), "");
    // This screen goes on top before the delayed pop is due. The wait of 1.5 is longer than the
    // 1.3 that sufficed above, so the pop would have happened by then.
    auto over = std::make_shared<UIViewController>();
    nav->pushViewController(over, false);
    driver.wait(1.5);
    driver.settle();
    EXPECT_EQ(nav->topViewController(), over);
    // The three are the tab, `again` and `over`; the first password screen was popped earlier.
    EXPECT_EQ(nav->viewControllers().size(), 3u);

    const auto lines = nslog::captured();
    nslog::endCapture();
    // One request line per change is expected. The count also proves that the capture held the
    // request lines, without which the searches in the loop would pass on an empty log.
    int requests = 0;
    for (const auto& line : lines) {
        requests += line.find("orvel--请求修改密码") != std::string::npos;
        // "newpass" is the common start of newpass1 and newpass2, so one search covers both.
        EXPECT_EQ(line.find("newpass"), std::string::npos) << line;
        EXPECT_EQ(line.find(api.calls(5)[1].request.queryValue("u")), std::string::npos) << line;
    }
    EXPECT_EQ(requests, 2);
}

// The code request yields a secret, which the screen keeps and sends back as the last part of the
// binding value.
TEST_F(AccountFormsTest, BindingChecksInOrderAndSendsTheCodeAnswersSecret) {
    Json::Value code;
    code["secret"] = "s3cr";
    code["message"] = "验证码已发送";
    api.setAnswer(12, code);
    Json::Value bound;
    bound["message"] = "绑定成功";
    api.setAnswer(7, bound);
    auto screen = std::make_shared<QxBindingPhoneViewController>();
    // Set before the push in each test, since the title and the number field already depend on it
    // when the screen appears.
    screen->setPhoneBinding(true);
    push(screen);
    EXPECT_EQ(screen->title(), "绑定手机");
    EXPECT_TRUE(field("phoneNumberTextField")->isEnabled());
    std::size_t alerts = 0;

    // Commit before any code: the empty code first, then the missing secret.
    tap("commitButton");
    // The phone number is still empty at this commit and the next, yet the alerts are about the
    // code and the secret: the number is checked after both.
    EXPECT_EQ(takeAlert(alerts), "验证码不能为空");
    ASSERT_TRUE(driver.type(field("verificationCodeTextField"), "12|34"));
    EXPECT_EQ(field("verificationCodeTextField")->text(), "1234");
    tap("commitButton");
    EXPECT_EQ(takeAlert(alerts), "验证码无效或已过期,请重新获取！");

    // The accepted numbers below have eleven digits starting with 1. These rows miss that by being
    // empty, having 10 or 12 digits, starting with 2, or carrying spaces or a country prefix.
    const struct {
        const char* phone;
        const char* alert;
    } phones[] = {{"", "手机号码不能为空"},
                  {"1380000000", "手机号码格式不正确"},
                  {"23800000000", "手机号码格式不正确"},
                  {"138 0000 0000", "手机号码格式不正确"},
                  {"+8613800000000", "手机号码格式不正确"},
                  {"138000000001", "手机号码格式不正确"}};
    for (const auto& p : phones) {
        SCOPED_TRACE(p.phone);
        field("phoneNumberTextField")->setText("");
        if (*p.phone) {
            ASSERT_TRUE(driver.type(field("phoneNumberTextField"), p.phone));
        }
        tap("verificationCodeButton");
        EXPECT_EQ(takeAlert(alerts), p.alert);
    }
    // None of the refused numbers may have cost a request.
    EXPECT_TRUE(api.calls(12).empty());

    field("phoneNumberTextField")->setText("");
    ASSERT_TRUE(driver.type(field("phoneNumberTextField"), "13800000000"));
    tap("verificationCodeButton");
    answered(12, 1);
    // The last part tells the purpose of the code: 1 for binding here, 2 for unbinding in the next
    // test.
    EXPECT_EQ(api.calls(12)[0].value, "player01|13800000000|1");
    EXPECT_EQ(screen->secret(), "s3cr");
    EXPECT_EQ(takeAlert(alerts), "验证码已发送");
    hudGone(screen);
    auto button = screen->verificationCodeButton();
    // The countdown starts with the successful answer, and the disabled button blocks a second
    // request while it runs.
    EXPECT_TRUE(button->isCounting());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->countLabel()->text(), "获取验证码\r\n(60)");

    // A number changed after the code is checked again; the one sent is what KUser keeps.
    field("phoneNumberTextField")->setText("1390000");
    tap("commitButton");
    EXPECT_EQ(takeAlert(alerts), "手机号码格式不正确");
    EXPECT_TRUE(api.calls(7).empty());
    field("phoneNumberTextField")->setText("13900000000");
    tap("commitButton");
    answered(7, 1);
    // The code was requested for 13800000000, but the number in the field at commit time is the
    // one sent and stored.
    EXPECT_EQ(api.calls(7)[0].value, "player01|13900000000|1234|1|s3cr");
    EXPECT_EQ(KUser::shareInstance()->phone(), "13900000000");
    // Equal counts mean that the successful binding raised no alert of its own.
    EXPECT_EQ(alerts, UIAlertView::shownAlerts().size());
    driver.wait(1.3);
    driver.settle();
    EXPECT_EQ(nav->topViewController(), tab);
    // The row offers the opposite action now, so the tab has taken up the stored number after the
    // pop.
    EXPECT_EQ(tab->contentTableView()->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "解绑手机");
}

TEST_F(AccountFormsTest, UnbindingSendsTheStoredNumberAndFailuresKeepSecretAndCountdown) {
    // Stored before the push because the screen shows it, masked, as soon as it appears.
    KUser::shareInstance()->setPhone("13812345678");
    api.setFailure(12, 1, "请求太频繁");
    auto screen = std::make_shared<QxBindingPhoneViewController>();
    screen->setPhoneBinding(false);
    push(screen);
    EXPECT_EQ(screen->title(), "解绑手机");
    EXPECT_EQ(field("phoneNumberTextField")->text(), "138****5678");
    EXPECT_FALSE(field("phoneNumberTextField")->isEnabled());
    std::size_t alerts = 0;

    tap("verificationCodeButton");
    answered(12, 1);
    // The peer gets all eleven digits although the field reads 138****5678, so the value is taken
    // from KUser and not from the field.
    EXPECT_EQ(api.calls(12)[0].value, "player01|13812345678|2");
    EXPECT_EQ(takeAlert(alerts), "请求太频繁");
    hudGone(screen);
    // A refused code request leaves no secret and no countdown, and the button can be pressed
    // again at once.
    EXPECT_EQ(screen->secret(), "");
    EXPECT_FALSE(screen->verificationCodeButton()->isCounting());

    Json::Value code;
    code["secret"] = "sx";
    code["message"] = "已发送";
    api.setAnswer(12, code);
    tap("verificationCodeButton");
    answered(12, 2);
    EXPECT_EQ(takeAlert(alerts), "已发送");
    hudGone(screen);
    ASSERT_TRUE(driver.type(field("verificationCodeTextField"), "6666"));
    // A refused unbinding must keep the secret, the countdown and the stored number; the second
    // commit below relies on this and goes through without a new code.
    api.setFailure(8, 1, "验证码错误");
    tap("commitButton");
    answered(8, 1);
    EXPECT_EQ(api.calls(8)[0].value, "player01|13812345678|6666|2|sx");
    EXPECT_EQ(takeAlert(alerts), "验证码错误");
    hudGone(screen);
    EXPECT_EQ(screen->secret(), "sx");
    EXPECT_TRUE(screen->verificationCodeButton()->isCounting());
    EXPECT_EQ(KUser::shareInstance()->phone(), "13812345678");

    Json::Value unbound;
    unbound["message"] = "解绑成功";
    api.setAnswer(8, unbound);
    QzProgressDisplay::resetHistory();
    tap("commitButton");
    answered(8, 2);
    // Here the message labels a display in Indicator mode, unlike the password change, which shows
    // its message in Text mode.
    bool labelled = false;
    for (const auto& e : QzProgressDisplay::history())
        labelled = labelled || (e.text == "解绑成功" && e.mode == QzProgressDisplayMode::Indicator);
    EXPECT_TRUE(labelled);
    EXPECT_EQ(KUser::shareInstance()->phone(), "");
    driver.wait(1.3);
    driver.settle();
    EXPECT_EQ(nav->topViewController(), tab);
    EXPECT_EQ(tab->contentTableView()->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "绑定手机");
}

TEST_F(AccountFormsTest, ShortStoredNumbersAreMaskedToo) {
    // The fourth to seventh characters give way to four stars. "13812345678" keeps 138 and 5678;
    // with seven characters or fewer nothing follows the stars, and only the empty number gets
    // none.
    const std::vector<std::pair<std::string, std::string>> cases = {{"", ""},
                                                                    {"12", "12****"},
                                                                    {"1234", "123****"},
                                                                    {"123456", "123****"},
                                                                    {"1234567", "123****"},
                                                                    {"13812345678", "138****5678"}};
    for (const auto& [phone, shown] : cases)
        EXPECT_EQ(QxBindingPhoneViewController::maskedPhone(phone), shown);
}

TEST_F(AccountFormsTest, ALeavingScreenCancelsItsRequest) {
    HttpResponse stalled{200, {{"Content-Type", "application/json"}}, R"({"code":0,"data":{"secret":"x"}})"};
    // The peer holds the answer back until release(), so the request is certain to be open when
    // the screen leaves.
    stalled.delivery = HttpResponse::Delivery::StallUntilRelease;
    api.setResponse(12, stalled);
    std::weak_ptr<QxBindingPhoneViewController> weak;
    {
        // The block ends the test's own reference; after the pop nothing else should hold the
        // screen, and the weak pointer can tell.
        auto screen = std::make_shared<QxBindingPhoneViewController>();
        screen->setPhoneBinding(true);
        weak = screen;
        push(screen);
        ASSERT_TRUE(driver.type(field("phoneNumberTextField"), "13800000000"));
        tap("verificationCodeButton");
        ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(10)));
        QzProgressDisplay::hideAllForView(screen->view(), false);
        nav->popViewControllerAnimated(false);
        driver.settle();
    }
    EXPECT_TRUE(weak.expired());
    // The peer has not answered yet, so the table is empty because the request was cancelled, not
    // because it finished.
    EXPECT_TRUE(HttpManager::getInstance()->requestsDic().empty());
    // Released only now, the late answer would be a success; the wait gives it time to arrive, and
    // it must raise no alert.
    peer.release();
    driver.wait(0.5);
    EXPECT_TRUE(UIAlertView::shownAlerts().empty());
}

TEST_F(AccountFormsTest, SnapshotsShowTheFormsWhole) {
    drawImages();
    KUser::shareInstance()->setPhone("13812345678");
    auto password = std::make_shared<QxChangePasswordViewController>();
    push(password);
    ASSERT_TRUE(driver.type(field("newPasswordTextField"), "hidden77"));
    // ADD_FAILURE does not stop the test, so the snapshot is still taken and shows the reported
    // layout.
    for (const auto& issue : UILayoutCheck::checkScreen()) ADD_FAILURE() << issue.message;
    snapshotScreen("-password");
    EXPECT_EQ(driver.dump().find("hidden77"), std::string::npos);
    // push() presents a new navigation controller each time, so the former one has to be dismissed
    // first.
    root->dismissViewControllerAnimated(false);
    driver.settle();

    // Binding is shown with a typed number, unbinding with the masked one stored above.
    for (bool binding : {true, false}) {
        auto screen = std::make_shared<QxBindingPhoneViewController>();
        screen->setPhoneBinding(binding);
        push(screen);
        if (binding) {
            ASSERT_TRUE(driver.type(field("phoneNumberTextField"), "13800000000"));
        } else {
            screen->verificationCodeButton()->startCount();  // the countdown's two lines in the button
            driver.settle();
        }
        for (const auto& issue : UILayoutCheck::checkScreen()) ADD_FAILURE() << issue.message;
        snapshotScreen(binding ? "-bind" : "-unbind");
        root->dismissViewControllerAnimated(false);
        driver.settle();
    }
}

}  // namespace
