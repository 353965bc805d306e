// The registration and bulletin screens, driven as a player would against the platform API peer over loopback
// HTTP: the checks and the value the peer deciphered, the edit filter, a registration from the login screen to
// the callback a second later, answers without ids, the remember choice, the agreement and the four bulletin
// types, and snapshots of both screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "orvel/Class/Model/KInfo.h"
#include "orvel/Class/View/Common/QxAssistiveTouchParentView.h"
#include "orvel/Class/View/Login/KLoginKit.h"
#include "orvel/Class/View/Login/QxBulletinViewController.h"
#include "orvel/Class/View/Login/QxForgetPasswordViewController.h"
#include "orvel/Class/View/Login/QxLoginViewController.h"
#include "orvel/Class/View/Login/QxRegisterViewController.h"
#include "orvel/Class/View/Login/QxResetPasswordViewController.h"
#include "runtime/uikit/UILayoutCheck.h"
#include "tests/orvel/SignInScreenFixture.h"

namespace {

using qz::test::HttpResponse;

// Adds to the sign-in fixture a clean account store, a local prize pack answer and a ready
// successful registration answer, so each test starts with no remembered accounts and the remember
// choice unset.
class RegisterScreenTest : public qz::test::SignInScreenTest {
  protected:
    void SetUp() override {
        SignInScreenTest::SetUp();
        // A fatal assertion in the base SetUp() only returns from that function, so without this
        // check the lines below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        // Both keys steer what registration stores. Accounts left by an earlier test would break
        // the checks on the list's size and first entry, and a leftover remember choice would
        // blank the saved password.
        NSUserDefaults::standardUserDefaults().removeObjectForKey("users");
        NSUserDefaults::standardUserDefaults().removeObjectForKey(QxLoginViewController::kNotRememberPasswordKey);
        peer.addResponse("/libao", HttpResponse{200, {}, R"({"isview":0,"libao":[]})"});
        data->prizePackUrl = peer.url("/libao") + "?ct=libao";
    }
    void TearDown() override {
        data->prizePackUrl.clear();
        SignInScreenTest::TearDown();
    }
    // From the facade's login, through the login screen's one-tap registration.
    std::shared_ptr<QxRegisterViewController> openFromLogin() {
        platform->login();
        driver.settle();
        tap("registerButton");
        return screen<QxRegisterViewController>();
    }
    // The two ids differ on purpose so that a test can tell which is used where: uid goes to the
    // current user and the prize pack request, old_uid to the stored account list and the login
    // callback.
    Json::Value successAnswer() const {
        Json::Value d;
        // This is 2^32 + 5, so a conversion through 32 bits would leave 5 and fail the comparison
        // with the full text.
        d["uid"] = Json::Int64(4294967301LL);  // past 32 bits
        d["old_uid"] = "77";
        d["name"] = "k123456789";
        d["timestamp"] = 1700000000;
        d["sign"] = "sig";
        d["message"] = "注册成功";
        return d;
    }
};

TEST_F(RegisterScreenTest, ChecksAlertTheFirstFailureElseThePeerDeciphersTheValue) {
    auto s = show(std::make_shared<QxRegisterViewController>());
    const std::string generated = s->registerView()->currentUserNameText();
    EXPECT_EQ(generated.size(), 10u);
    EXPECT_EQ(generated[0], 'k');
    EXPECT_FALSE(s->registerView()->passwordTextField()->isSecureTextEntry());  // the player notes it
    std::size_t alerts = 0;

    tap("agreementButton");
    EXPECT_FALSE(s->isAgree());
    // With the account empty as well, the alert still has to be the agreement's, which shows that
    // the agreement is checked first.
    setText("userNameTextField", "");
    tap("confirmButton");
    expectAlert(alerts, QxRegisterViewController::kAgreementMessage);
    tap("agreementButton");

    // Each row has one fault and is otherwise acceptable: no account, an account starting with a
    // digit, no password, and a password of five characters, one short of the 123456 that goes
    // through below.
    const struct {
        const char *account, *password, *alert;
    } cases[] = {
        {"", "123456", QxRegisterViewController::kNoAccountMessage},
        {"9player", "123456", QxRegisterViewController::kAccountMessage},
        {"kplayer", "", QxRegisterViewController::kNoPasswordMessage},
        {"kplayer", "12345", QxRegisterViewController::kPasswordLengthMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        setText("userNameTextField", c.account);
        setText("passwordTextField", c.password);
        tap("confirmButton");
        expectAlert(alerts, c.alert);
        // A refused attempt must leave what the player typed in place.
        EXPECT_EQ(s->registerView()->currentUserNameText(), c.account);
    }
    EXPECT_TRUE(api.calls(10).empty());

    setText("userNameTextField", "kplayer");
    setText("passwordTextField", "123456");
    tap("confirmButton");
    ASSERT_TRUE(api.waitForCalls(1, std::chrono::seconds(10)));
    ASSERT_TRUE(displayGone(s->view()));
    ASSERT_EQ(api.calls(10).size(), 1u);
    // Three fields are expected, but only the account and the password are compared by value.
    EXPECT_EQ(api.calls(10)[0].fields.size(), 3u);
    EXPECT_EQ(api.calls(10)[0].fields[0], "kplayer");
    EXPECT_EQ(api.calls(10)[0].fields[1], "123456");
    // The empty answer names nobody: nothing is stored and the screen stays.
    expectAlert(alerts, "网络连接失败，请稍后再试");
    EXPECT_EQ(KUser::shareInstance()->uid(), "");
    EXPECT_TRUE(KUser::getNewUserList().empty());
    EXPECT_EQ(screen<QxRegisterViewController>(), s);
}

TEST_F(RegisterScreenTest, FieldsTakeDeletionsAndSingleAsciiCharactersOnly) {
    show(std::make_shared<QxRegisterViewController>());
    for (const char* name : {"userNameTextField", "passwordTextField"}) {
        SCOPED_TRACE(name);
        auto f = field(name);
        // The screen opens with generated text in these fields; clearing it lets the comparisons
        // below see only what was typed.
        f->setText("");
        EXPECT_TRUE(driver.type(f, "a"));
        // The space is refused although it is ASCII, as are the Chinese character and the bar that
        // separates the values in a request.
        for (const char* refused : {" ", "中", "|"}) driver.type(f, refused);
        // Both letters are allowed one at a time. The paste is refused because it brings two
        // characters in one edit, so the field still holds the single a.
        driver.paste(f, "bc");
        EXPECT_EQ(f->text(), "a");
        EXPECT_TRUE(driver.deleteBackward(f));
        EXPECT_EQ(f->text(), "");
    }
}

TEST_F(RegisterScreenTest, SuccessSignsInAndASecondLaterCallsBackShowsTheHostAndLeaves) {
    initialise();
    // Set again after initialise(), so that the prize pack request goes to the local peer whatever
    // initialise() left in this address.
    data->prizePackUrl = peer.url("/libao") + "?ct=libao";
    // Hidden beforehand so that finding it visible after the login callback proves the
    // registration showed it.
    platform->hideAssistiveTouch();
    api.setAnswer(10, successAnswer());
    // Debug output is switched on before the capture starts, so the search for the password at the
    // end covers the more talkative logging too.
    data->setDebug(true);
    nslog::beginCapture();
    auto s = openFromLogin();
    ASSERT_TRUE(s);
    const std::string password = s->registerView()->currentPasswordText();
    // Starting up and opening the login screen may already have made calls; only those after this
    // index belong to the registration.
    const std::size_t before = api.calls().size();
    tap("confirmButton");
    ASSERT_TRUE(driver.waitFor([&] { return !KUser::shareInstance()->uid().empty(); }, 10));
    // Taken as soon as the user id is seen, which is the earliest sign that the answer was
    // handled. The callback must come at least one second later, and the 1e-6 allows for rounding
    // in the clock's sums.
    const double answered = Clock::now();
    auto user = KUser::shareInstance();
    EXPECT_EQ(user->uid(), "4294967301");
    EXPECT_EQ(user->oldUid(), "77");
    EXPECT_EQ(user->password(), password);
    const Json::Value users = KUser::getNewUserList();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]["userid"].asString(), "77");
    EXPECT_EQ(users[0]["password"].asString(), password);

    ASSERT_TRUE(driver.waitFor([&] { return !recorder->of("login").empty(); }, 10));
    EXPECT_GE(Clock::now() - answered, 1.0 - 1e-6);
    // The host gets the old id 77, not the new uid. The fallback text only makes a missing id show
    // up as a plain mismatch.
    EXPECT_EQ(recorder->of("login")[0].result.userId.value_or("-"), "77");
    EXPECT_FALSE(platform->kTouchParent()->isHidden());
    EXPECT_FALSE(screen<QxRegisterViewController>());
    EXPECT_EQ(shownTexts().back(), "注册成功");

    // The four are the registration, two reports of type 14 and one of type 15. They may arrive in
    // any order, so they are compared as a multiset, which also catches a call sent twice.
    ASSERT_TRUE(driver.waitFor([&] { return api.calls().size() >= before + 4; }, 10));
    // Sent in the order 10, 25, 14 (registration), 14 (login), 15; the reports travel side by side.
    std::multiset<std::string> types;
    const auto calls = api.calls();
    for (std::size_t i = before; i < calls.size(); ++i) {
        const auto& call = calls[i];
        // The two type 14 reports differ only in their type query value, so it is added to the
        // label, giving 14:1 and 14:2.
        types.insert(std::to_string(call.type) + (call.type == 14 ? ":" + call.request.queryValue("type") : ""));
    }
    EXPECT_EQ(types, (std::multiset<std::string>{"10", "14:1", "14:2", "15"}));
    bool prizePackAsked = false;
    // The peer sees prize pack requests beside the API calls, so its whole list is searched for
    // one that carries the full 64-bit uid.
    for (const auto& r : peer.requests()) prizePackAsked |= r.path == "/libao" && r.queryValue("uid") == "4294967301";
    EXPECT_TRUE(prizePackAsked);
    for (const auto& line : nslog::captured()) EXPECT_EQ(line.find(password), std::string::npos) << line;
}

TEST_F(RegisterScreenTest, AnUntickedRememberBoxKeepsTheAccountWithoutItsPassword) {
    // The key is a negative: true means the password is not to be remembered. The account must
    // still be stored, with an empty password.
    NSUserDefaults::standardUserDefaults().setObject(true, QxLoginViewController::kNotRememberPasswordKey);
    api.setAnswer(10, successAnswer());
    auto s = show(std::make_shared<QxRegisterViewController>());
    tap("confirmButton");
    ASSERT_TRUE(driver.waitFor([&] { return !KUser::getNewUserList().empty(); }, 10));
    EXPECT_EQ(KUser::getNewUserList()[0]["password"].asString(), "");
}

TEST_F(RegisterScreenTest, BulletinTypesActByTypeWithAndWithoutInitCallBack) {
    // The delegate either has the init callback or lacks it. The notification must be posted in
    // both cases, while the callback is counted only when it exists.
    for (bool withInit : {true, false}) {
        SCOPED_TRACE(withInit);
        auto delegate = std::make_shared<qz::test::RecordingDelegate>(withInit);
        platform->setDelegate(delegate);
        std::vector<Json::Value> posted;
        // The handler writes to posted by reference. Being declared after it, observation is
        // destroyed first at the end of each round.
        auto observation = NSNotificationCenter::defaultCenter().observe(
            QxBulletinViewController::kInitSucceededNotification, {},
            [&](const NSNotification& n) { posted.push_back(n.userInfo); });

        for (int type : {1, 2, 3, 4}) {
            SCOPED_TRACE(type);
            auto bulletin = std::make_shared<QxBulletinViewController>();
            bulletin->setType(type);
            show(bulletin);
            auto button = bulletin->bulletinView()->backButton();
            // Type 3 offers no way back: its button is hidden, so it is not tapped and the
            // bulletin must stay where it is.
            EXPECT_EQ(button->isHidden(), type == 3);
            // No content and no contacts were set, so every type shows the agreement text, type 4
            // included.
            EXPECT_EQ(bulletin->bulletinView()->textView()->text(), KBulletinView::kAgreementText);
            if (type != 3) tap("backButton");
            const bool stays = type == 3;
            EXPECT_EQ(bulletin->parentViewController() != nullptr, stays);
            if (type == 1) {
                EXPECT_TRUE(screen<QxRegisterViewController>());
            }
            if (type == 4) {
                auto forget = screen<QxForgetPasswordViewController>();
                ASSERT_TRUE(forget);
                EXPECT_EQ(forget->forgetPasswordView()->currentUserNameText(), "");
            }
            for (const auto& c : root->childViewControllers()) {
                c->view()->removeFromSuperview();
                c->removeFromParentViewController();
            }
        }
        // Counted over all four types together, so the one callback and the one notification also
        // show that the remaining types report no initialisation.
        EXPECT_EQ(delegate->of("init").size(), withInit ? 1u : 0u);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0]["result"].asString(), "success");
    }
}

TEST_F(RegisterScreenTest, AgreementLinkAndBackGiveAFreshScreenWithTheAgreementTicked) {
    auto s = show(std::make_shared<QxRegisterViewController>());
    const std::string first = s->registerView()->currentUserNameText();
    // Unticks the box before the link is followed, so the tick found on the later screen cannot
    // have been carried over.
    tap("agreementButton");
    tap("agreementContentButton");
    auto bulletin = screen<QxBulletinViewController>();
    ASSERT_TRUE(bulletin);
    EXPECT_EQ(bulletin->type(), 1);
    tap("backButton");
    auto fresh = screen<QxRegisterViewController>();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, s);
    EXPECT_TRUE(fresh->isAgree());
    // A new generated account is further proof that the screen was built again and not brought
    // back.
    EXPECT_NE(fresh->registerView()->currentUserNameText(), first);

    tap("cancelButton");  // back to a new login screen
    EXPECT_TRUE(screen<QxLoginViewController>());
    EXPECT_FALSE(fresh->parentViewController());
}

}  // namespace

namespace {

// Derives straight from the sign-in fixture, without the stored-account reset and prize pack
// answer that the registration tests need.
class SignInSnapshotTest : public qz::test::SignInScreenTest {};

// Every screen of this family over the demo bundle's images, small and large: the panel inside the screen, no
// control outside the panel or the window, no text cut off.
TEST_F(SignInSnapshotTest, EveryScreenFitsItsPanelSmallAndLarge) {
    NSSetMainBundlePath(std::string(QZ_BINARY_DIR) + "/demo-bundle");
    data->service = {std::make_shared<KInfo>(KInfo{"客服QQ", "10001"})};
    // Makers instead of finished controllers, because each screen is removed after its check and
    // has to be built anew for the second size.
    const std::vector<std::pair<std::string, std::function<std::shared_ptr<UIViewController>()>>> screens = {
        {"register", [] { return std::make_shared<QxRegisterViewController>(); }},
        {"bulletin", [] { return std::make_shared<QxBulletinViewController>(); }},
        {"maintenance",
         [] {
             auto b = std::make_shared<QxBulletinViewController>();
             b->setType(3);
             b->setContent("系统维护中，预计两小时后恢复。");
             return b;
         }},
        {"forget",
         [] {
             auto f = std::make_shared<QxForgetPasswordViewController>();
             f->setUserName("kate01");
             return f;
         }},
        {"reset", [] { return std::make_shared<QxResetPasswordViewController>(); }},
    };
    for (const CGSize size : {CGSizeMake(480, 320), CGSizeMake(1024, 768)}) {
        // The screen's bounds come first, since the window copies its frame from them, and both
        // come before the controller is made so that it is laid out at this size.
        UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, size.width, size.height));
        window->setFrame(UIScreen::mainScreen()->bounds());
        for (const auto& [name, make] : screens) {
            SCOPED_TRACE(name + " " + std::to_string(static_cast<int>(size.width)));
            auto controller = show(make());
            auto base = std::dynamic_pointer_cast<KLoginBaseView>(controller->view());
            ASSERT_TRUE(base);
            // Name and width keep the pictures apart, for example -register-480 and
            // -register-1024.
            snapshotScreen("-" + name + "-" + std::to_string(static_cast<int>(size.width)));
            // A null target view means window coordinates, so the panel's rectangle can be
            // compared with the screen even though it sits inside other views.
            EXPECT_TRUE(CGRectContainsRect(UIScreen::mainScreen()->bounds(),
                                           base->mainView()->convertRectToView(base->mainView()->bounds(), nullptr)));
            // The panel's own bounds, not its frame, because its subviews' frames are measured in
            // that same coordinate space.
            const CGRect panel = base->mainView()->bounds();
            for (const auto& control : base->mainView()->subviews())
                EXPECT_TRUE(CGRectContainsRect(panel, control->frame())) << control->name();
            // ADD_FAILURE() does not end the test, so every layout issue of every screen is
            // reported in one run.
            for (const auto& issue : UILayoutCheck::checkWindow(window)) ADD_FAILURE() << issue.message;
            controller->view()->removeFromSuperview();
            controller->removeFromParentViewController();
            driver.settle();
        }
    }
    data->service.clear();
}

}  // namespace
