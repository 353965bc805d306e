// The password-recovery and reset screens, driven as a player would against the platform API peer over
// loopback HTTP: the checks and the values the peer deciphered, the code button's one request at a time and
// its countdown, the secret replaced by a later answer, answers without a user id, the reset lengths, the
// customer-service bulletin, and snapshots.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orvel/Class/Model/KInfo.h"
#include "orvel/Class/View/Login/QxBulletinViewController.h"
#include "orvel/Class/View/Login/QxForgetPasswordViewController.h"
#include "orvel/Class/View/Login/QxLoginViewController.h"
#include "orvel/Class/View/Login/QxRegisterViewController.h"
#include "orvel/Class/View/Login/QxResetPasswordViewController.h"
#include "tests/orvel/SignInScreenFixture.h"

namespace {

// Built on the sign-in fixture: open() shows the screen with a chosen account name, fill()
// rewrites the phone and code fields, and codeAnswer() is the body the peer gives to a type 12
// request. Screens belong to the shared root, so a test that shows several in a row has to remove
// the old one itself.
class RecoveryScreenTest : public qz::test::SignInScreenTest {
  protected:
    std::shared_ptr<QxForgetPasswordViewController> open(const std::string& userName = "kate01") {
        auto s = std::make_shared<QxForgetPasswordViewController>();
        s->setUserName(userName);
        return show(s);
    }
    void fill(const std::string& phone, const std::string& code) {
        setText("phoneTextField", phone);
        setText("codeTextField", code);
    }
    // A null secret leaves the key out of the answer altogether instead of sending an empty one,
    // which is how a test gets a code answer without a secret.
    static Json::Value codeAnswer(const char* secret) {
        Json::Value d;
        d["message"] = "验证码已发送";
        if (secret) d["secret"] = secret;
        return d;
    }
};

// The checks run in the order account, phone, code, secret, and each step here repairs just the
// fault that was reported last. The code button needs only the account and the phone; the confirm
// button also wants the code and a secret from an earlier code answer.
TEST_F(RecoveryScreenTest, ChecksAlertTheFirstFailureElseThePeerDeciphersTheValues) {
    auto s = open("");
    EXPECT_EQ(s->forgetPasswordView()->currentUserNameText(), "");
    std::size_t alerts = 0;
    tap("codeButton");
    expectAlert(alerts, QxForgetPasswordViewController::kNoAccountMessage);
    setText("nameTextField", "kate01");
    tap("codeButton");
    expectAlert(alerts, QxForgetPasswordViewController::kNoPhoneMessage);
    fill("138", "");
    tap("confirmButton");
    expectAlert(alerts, QxForgetPasswordViewController::kNoCodeMessage);
    fill("138", "9999");
    tap("confirmButton");
    expectAlert(alerts, QxForgetPasswordViewController::kNoSecretMessage);
    EXPECT_TRUE(api.calls().empty());

    api.setAnswer(12, codeAnswer("a1"));
    tap("codeButton");
    ASSERT_TRUE(api.waitForCalls(1, std::chrono::seconds(10)));
    // waitForCalls() only tells that the peer received the request. Waiting for the progress
    // display to go lets the answer be handled before the secret is read.
    ASSERT_TRUE(displayGone(s->view()));
    EXPECT_EQ(api.calls(12).back().value, "kate01|138|0");
    EXPECT_EQ(s->secret(), "a1");
    tap("confirmButton");
    ASSERT_TRUE(api.waitForCalls(2, std::chrono::seconds(10)));
    // The values are joined by bars, so the confirmation is the code request's account and phone,
    // then the typed code, the 0 and the secret a1 taken from the answer to type 12.
    EXPECT_EQ(api.calls(11).back().value, "kate01|138|9999|0|a1");
}

TEST_F(RecoveryScreenTest, OneCodeRequestAtATimeThenSixtySecondsOfCountdown) {
    auto s = open();
    fill("138", "");
    api.setAnswer(12, codeAnswer("a1"));
    auto button = s->forgetPasswordView()->codeButton();
    tap("codeButton");
    EXPECT_FALSE(button->isEnabled());  // from the tap
    // The button is already disabled while the first request runs, so this tap must send nothing.
    // The count of one call further down covers it, together with the tap during the countdown.
    tap("codeButton");
    ASSERT_TRUE(driver.waitFor([&] { return button->isCounting(); }, 10));
    const double started = Clock::now();
    EXPECT_EQ(button->countLabel()->text(), "获取验证码\r\n(60)");
    driver.wait(1);
    EXPECT_EQ(button->countLabel()->text(), "获取验证码\r\n(59)");
    tap("codeButton");
    // The wait is worked out from the moment counting was seen, so time spent on the tap and the
    // label checks is taken off. With about 1 second gone it waits 58.5 and lands at 59.5, where
    // the button must still be disabled; the next second reaches 60.5, past the end of the count.
    driver.wait(59 - (Clock::now() - started) + 0.5);
    EXPECT_FALSE(button->isEnabled());
    driver.wait(1);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(api.calls(12).size(), 1u);

    api.setAnswer(12, codeAnswer("a2"));
    tap("codeButton");
    ASSERT_TRUE(driver.waitFor([&] { return s->secret() == "a2"; }, 10));
    EXPECT_EQ(api.calls(12).size(), 2u);

    // A failure enables the button again; an answer without a secret leaves none to confirm with.
    ASSERT_TRUE(displayGone(s->view()));
    // The a2 answer began another countdown. Without stopping it the next tap would meet a
    // disabled button and the failure would not be asked for.
    button->stopCount();
    api.setFailure(12, 1, "手机号码未绑定");
    tap("codeButton");
    ASSERT_TRUE(driver.waitFor([&] { return !UIAlertView::shownAlerts().empty(); }, 10));
    // expectAlert() compares with the number of all alerts shown so far, so starting from 0 also
    // proves that the two successful requests raised none.
    std::size_t alerts = 0;
    expectAlert(alerts, "手机号码未绑定");
    EXPECT_TRUE(button->isEnabled());
    ASSERT_TRUE(displayGone(s->view()));
    api.setAnswer(12, codeAnswer(nullptr));
    tap("codeButton");
    ASSERT_TRUE(driver.waitFor([&] { return s->secret().empty(); }, 10));
}

TEST_F(RecoveryScreenTest, AnAcceptedCodeLeadsToTheResetScreenASecondLater) {
    auto s = open();
    fill("138", "9999");
    api.setAnswer(12, codeAnswer("a1"));
    tap("codeButton");
    ASSERT_TRUE(driver.waitFor([&] { return s->secret() == "a1"; }, 10));
    ASSERT_TRUE(displayGone(s->view()));

    // Without a user id nothing moves.
    api.setAnswer(11, Json::Value(Json::objectValue));
    tap("confirmButton");
    ASSERT_TRUE(driver.waitFor([&] { return !UIAlertView::shownAlerts().empty(); }, 10));
    std::size_t alerts = 0;
    expectAlert(alerts, "网络连接失败，请稍后再试");
    // Longer than the one second an accepted code waits before changing screens, so a move that
    // was wrongly scheduled would have happened by the check below.
    driver.wait(1.5);
    ASSERT_TRUE(displayGone(s->view()));
    EXPECT_EQ(screen<QxForgetPasswordViewController>(), s);

    Json::Value accepted;
    // The id arrives as a number and the reset screen must hold it as the text 9001.
    accepted["uid"] = 9001;
    accepted["message"] = "验证成功";
    api.setAnswer(11, accepted);
    tap("confirmButton");
    // Two, because the answer without an id was already the first type 11 call.
    ASSERT_TRUE(driver.waitFor([&] { return api.calls(11).size() == 2; }, 10));
    ASSERT_TRUE(displayGone(s->view()));
    ASSERT_TRUE(driver.waitFor([&] { return screen<QxResetPasswordViewController>() != nullptr; }, 10));
    EXPECT_EQ(screen<QxResetPasswordViewController>()->userId(), "9001");
    EXPECT_FALSE(s->parentViewController());
}

TEST_F(RecoveryScreenTest, ResetChecksLengthsSendsIdAndPasswordAndGoesToLogin) {
    auto reset = std::make_shared<QxResetPasswordViewController>();
    reset->setUserId("9001");
    show(reset);
    EXPECT_TRUE(reset->resetPasswordView()->passwordTextField()->isSecureTextEntry());
    std::size_t alerts = 0;
    // Lengths 0, 5 and 21 are refused here, while 20 and 6 go through further down, which fixes
    // the accepted range at 6 to 20 with both ends included. An empty password has its own
    // message, so it is checked before the length.
    for (const std::string& password : {std::string(), std::string(5, 'a'), std::string(21, 'a')}) {
        setText("passwordTextField", password);
        tap("confirmButton");
        expectAlert(alerts, password.empty() ? QxResetPasswordViewController::kNoPasswordMessage
                                             : QxResetPasswordViewController::kPasswordLengthMessage);
    }
    api.setFailure(13, 1, "修改失败");
    setText("passwordTextField", std::string(20, 'b'));
    tap("confirmButton");
    // expectAlert() does not wait, so the alert that comes with the peer's answer has to be
    // awaited first. Its title is empty, unlike that of the local checks.
    ASSERT_TRUE(driver.waitFor([&] { return UIAlertView::shownAlerts().size() > alerts; }, 10));
    expectAlert(alerts, "修改失败", "");
    ASSERT_TRUE(displayGone(reset->view()));
    EXPECT_EQ(api.calls(13).back().value, "9001|" + std::string(20, 'b'));

    // Unlike the code confirmation, a reset needs nothing from the answer's data: an empty object
    // is enough to move on to the login screen.
    api.setAnswer(13, Json::Value(Json::objectValue));
    setText("passwordTextField", "bbbbbb");
    tap("confirmButton");
    ASSERT_TRUE(driver.waitFor([&] { return api.calls(13).size() == 2; }, 10));
    EXPECT_EQ(api.calls(13).back().value, "9001|bbbbbb");
    ASSERT_TRUE(driver.waitFor([&] { return screen<QxLoginViewController>() != nullptr; }, 10));
    EXPECT_FALSE(reset->parentViewController());
}

TEST_F(RecoveryScreenTest, CustomerServiceListsTheContactsInTheBulletinAndComesBackEmpty) {
    for (bool contacts : {true, false}) {
        SCOPED_TRACE(contacts);
        data->service.clear();
        if (contacts) {
            data->service.push_back(std::make_shared<KInfo>(KInfo{"客服QQ", "10001"}));
            data->service.push_back(std::make_shared<KInfo>(KInfo{"电话", "400-1"}));
        }
        open();
        tap("serviceButton");
        auto bulletin = screen<QxBulletinViewController>();
        ASSERT_TRUE(bulletin);
        EXPECT_EQ(bulletin->type(), 4);
        // Each contact becomes its title, a tab, its value and a blank line. With no contacts the
        // bulletin falls back to the agreement text.
        EXPECT_EQ(bulletin->bulletinView()->textView()->text(),
                  contacts ? "客服QQ\t10001\n\n电话\t400-1\n\n" : KBulletinView::kAgreementText);
        tap("backButton");
        auto back = screen<QxForgetPasswordViewController>();
        ASSERT_TRUE(back);
        // Going back builds a new recovery screen, so the kate01 given to open() is not carried
        // over.
        EXPECT_EQ(back->forgetPasswordView()->currentUserNameText(), "");
        // screen() returns the first child of the class it is asked for, so a screen left here
        // could be found in place of the next round's.
        back->view()->removeFromSuperview();
        back->removeFromParentViewController();
    }
    data->service.clear();
}

TEST_F(RecoveryScreenTest, FieldsRefuseABar) {
    open("");
    for (const char* name : {"nameTextField", "phoneTextField", "codeTextField"}) {
        auto f = field(name);
        // Typing offers the characters one by one, so only the bar is lost and a中 stays. A paste
        // is offered as one piece, so the bar inside x|y makes the field refuse all of it. The bar
        // must stay out because it separates the values in a request.
        driver.type(f, "a|中");
        driver.paste(f, "x|y");
        EXPECT_EQ(f->text(), "a中") << name;
    }
}

}  // namespace

namespace {

// Each screen torn down while its request runs cancels it: nothing stays registered and nothing answers.
TEST_F(RecoveryScreenTest, ScreensTornDownMidRequestCancelIt) {
    qz::test::HttpResponse stalled{200, {{"Content-Type", "application/json"}}, R"({"code":0,"data":{}})"};
    stalled.delivery = qz::test::HttpResponse::Delivery::StallUntilRelease;
    // One type for each screen below: 10 for registration, 12 for the recovery code and 13 for the
    // reset.
    for (int type : {10, 12, 13}) api.setResponse(type, stalled);
    // Each case pairs a maker with the steps that start its request. Registration needs no typing
    // because its screen opens with a generated account and password.
    const std::vector<std::pair<std::function<std::shared_ptr<UIViewController>()>, std::function<void()>>> cases =
        {{[] { return std::make_shared<QxRegisterViewController>(); }, [this] { tap("confirmButton"); }},
         {[] { return std::make_shared<QxForgetPasswordViewController>(); },
          [this] {
              setText("nameTextField", "kate01");
              setText("phoneTextField", "138");
              tap("codeButton");
          }},
         {[] { return std::make_shared<QxResetPasswordViewController>(); },
          [this] {
              setText("passwordTextField", "123456");
              tap("confirmButton");
          }}};
    std::size_t stalls = 0;
    for (const auto& [make, start] : cases) {
        SCOPED_TRACE(++stalls);
        auto s = show(make());
        start();
        ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(10)));
        EXPECT_EQ(HttpManager::getInstance()->requestsDic().size(), 1u);
        s->view()->removeFromSuperview();
        s->removeFromParentViewController();
        // After the view and the controller are detached, s is the test's last strong reference.
        // Once it is reset, expiry shows that the running request does not keep the controller
        // alive.
        std::weak_ptr<UIViewController> gone = s;
        s.reset();
        driver.settle();
        EXPECT_TRUE(gone.expired());
        EXPECT_TRUE(HttpManager::getInstance()->requestsDic().empty());
        EXPECT_TRUE(peer.waitForStalled(0, std::chrono::seconds(10)));  // the connection was closed
    }
    // Released only after every screen has gone; the half second then gives a late answer time to
    // raise an alert, which must not happen.
    peer.release();
    driver.wait(0.5);
    EXPECT_TRUE(UIAlertView::shownAlerts().empty());
}

}  // namespace
