// The login screen from QqqPlatform::login(), driven as a player would against the platform API peer over
// loopback HTTP: the input checks and what the peer deciphered, the remembered accounts and their drop-down,
// the remember box, success (user, remembered record, prize-pack check, reports, the callback a second later,
// the floating-button host, the screen gone), failures, one login at a time, the moves, sizing and roll-up of
// the base view, what the log may hold, and snapshots of the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orvel/Class/View/Common/QxAssistiveTouchParentView.h"
#include "orvel/Class/View/Login/KLoginKit.h"
#include "orvel/Class/View/Login/KLoginView.h"
#include "orvel/Class/View/Login/QxForgetPasswordViewController.h"
#include "orvel/Class/View/Login/QxLoginViewController.h"
#include "orvel/Class/View/Login/QxRegisterViewController.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/uikit/QzProgressDisplay.h"
#include "runtime/uikit/UILayoutCheck.h"
#include "runtime/uikit/UITableViewCell.h"
#include "tests/orvel/FacadeFixture.h"

namespace {

using qz::test::HttpResponse;

// The account check has this single message for every refusal: a wrong length, a wrong first
// character, a character outside the set and an empty field. Tests compare it whole with the
// alert's text.
constexpr const char kAccountMessage[] =
    "账号必须以字母或者数字开头，长度在6-20之间，只能包含字符、数字和下划线！";
// Expected when the connection drops, and also when the peer reports success but leaves out uid or
// sends an empty old_uid.
constexpr const char kNetworkFailed[] = "网络连接失败，请稍后再试";

// The fixture works on process-wide state (user defaults, notification centre, shared user), so a
// test that opens several screens has to remove each one itself before opening the next.
class LoginScreenTest : public qz::test::FacadeTest {
  protected:
    // The base fixture must be set up first, because peer and data are used right after it. A
    // fatal assertion in the base leaves only the base's function, hence the explicit check before
    // going on.
    void SetUp() override {
        FacadeTest::SetUp();
        if (HasFatalFailure()) return;
        // Remembered accounts and the box's choice live in the standard defaults. Without these
        // two removals an earlier test's accounts would fill the fields; with the second key
        // absent the box starts ticked.
        NSUserDefaults::standardUserDefaults().removeObjectForKey("users");
        NSUserDefaults::standardUserDefaults().removeObjectForKey(
            QxLoginViewController::kNotRememberPasswordKey);
        // The default answer, isview 0 with one pack, is one that leads to the show mark. Tests
        // that need another answer register it again for the same path.
        peer.addResponse("/libao", HttpResponse{200, {}, R"({"isview":0,"libao":[1]})"});
        data->prizePackUrl = peer.url("/libao") + "?ct=libao";
        // The observers hold their own reference to the list and do not touch the fixture. Both
        // names write into one list, so a single comparison checks which mark was posted, how
        // often, and that the other was not.
        marks = std::make_shared<std::vector<std::string>>();
        for (const char* name : {KLoginKit::kShowMarkNotification, KLoginKit::kHideMarkNotification})
            observations.push_back(NSNotificationCenter::defaultCenter().observe(
                name, {}, [m = marks](const NSNotification& n) { m->push_back(n.name); }));
    }
    void TearDown() override {
        // The fixture's own state goes before the base's teardown, the reverse of SetUp, while
        // data can still be used.
        observations.clear();
        data->prizePackUrl.clear();
        FacadeTest::TearDown();
    }

    // The floating-button host exists from the first initialisation on.
    void initialiseHost() {
        initialise();
        // A fatal assertion ends only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(platform->kTouchParent());
        // Hidden on purpose: a host seen visible later can then only have been shown by the login,
        // and the failure test can check that it stayed hidden.
        platform->hideAssistiveTouch();
        data->prizePackUrl = peer.url("/libao") + "?ct=libao";  // the initialisation answer had none
    }
    // Returns null when no login screen is among the root's children after things settle. The
    // lookup returns the first match, so an earlier login screen must be gone before this is
    // called again.
    std::shared_ptr<QxLoginViewController> open() {
        platform->login();
        driver.settle();
        return screen();
    }
    std::shared_ptr<QxLoginViewController> screen() const {
        for (const auto& c : root->childViewControllers())
            if (auto s = std::dynamic_pointer_cast<QxLoginViewController>(c)) return s;
        return nullptr;
    }
    // Gives null both when nothing has the name and when the view found is not a text field. Most
    // callers use the result unchecked, so a login screen must be showing.
    std::shared_ptr<UITextField> field(const char* name) const {
        return std::dynamic_pointer_cast<UITextField>(driver.find(std::string("name=") + name));
    }
    // Fields are emptied directly but filled by typing, so the field's own input rules act on the
    // text. Emptying comes first because a new screen may be prefilled from the remembered
    // accounts and a refused login keeps its texts. An empty argument leaves its field empty.
    void fill(const std::string& account, const std::string& password) {
        field("userNameTextField")->setText("");
        field("passwordTextField")->setText("");
        if (!account.empty()) {
            ASSERT_TRUE(driver.type(field("userNameTextField"), account));
        }
        if (!password.empty()) {
            ASSERT_TRUE(driver.type(field("passwordTextField"), password));
        }
    }
    // Checks that the view exists, not that it took the touch: driver.tap returns the view that
    // did, and a test that cares calls the driver itself.
    void tap(const char* name) {
        auto view = driver.find(std::string("name=") + name);
        ASSERT_TRUE(view) << name;
        driver.tap(view);
    }
    // Until the screen's progress display has gone.
    bool displayGone(const std::shared_ptr<QxLoginViewController>& s) {
        // Gives false if a display is still on the login view after ten seconds. A finished
        // display also means that the screen takes the next login tap.
        return driver.waitFor([&] { return QzProgressDisplay::allDisplaysForView(s->loginView()).empty(); },
                              10);
    }
    // The text-only texts the displays showed, in order.
    static std::vector<std::string> shownTexts() {
        // Only entries in text mode count, so the display shown while a request runs is left out.
        // The history keeps growing until it is reset, so a test with several logins has to reset
        // it between them.
        std::vector<std::string> out;
        for (const auto& e : QzProgressDisplay::history())
            if (e.what == "text" && e.mode == QzProgressDisplayMode::Text) out.push_back(e.text);
        return out;
    }
    // The order given is the order of age: the last name saved is the newest. Id and password
    // follow from the name, as in "id-alpha1" and "pw-alpha1", so a test can work out what a pick
    // should fill in.
    void remember(const std::vector<std::string>& names) {
        for (const auto& n : names) ASSERT_TRUE(KUser::saveUser("id-" + n, n, "pw-" + n));
    }
    // uid and timestamp are numbers here while old_uid is a string; the success test expects all
    // of them back as text, "123" and "1700000000" among them. uid and old_uid differ so that a
    // mix-up shows.
    Json::Value successAnswer() const {
        Json::Value d;
        d["uid"] = 123;
        d["old_uid"] = "77";
        d["name"] = "player1";
        d["phone"] = "13800000000";
        d["timestamp"] = 1700000000;
        d["sign"] = "sig";
        d["message"] = "登录成功";
        return d;
    }

    // The screen's images, drawn by the project's placeholder tool at the sizes the layouts need.
    void drawImages(const std::vector<std::string>& names) {
        // Each entry is width, height and colour. The sizes of qqq_bg and qqq_orvel_logo are those
        // the base view test expects for the panel, 284 x 275, and the logo, 82 x 34. A name not
        // in the table makes at() throw.
        const std::map<std::string, std::vector<std::string>> sizes = {
            {"qqq_bg", {"284", "275", "F4F4F4"}},       {"qqq_orvel_logo", {"82", "34", "3A7BD5"}},
            {"qqq_input", {"31", "11", "FFFFFF"}},      {"qqq_pulldown", {"20", "12", "999999"}},
            {"qqq_check_true", {"14", "14", "FDAF00"}}, {"qqq_check_false", {"14", "14", "DDDDDD"}},
            {"qqq_gray_off", {"15", "35", "E0E0E0"}},   {"qqq_gray_on", {"15", "35", "C8C8C8"}},
            {"qqq_orange_off", {"15", "35", "FF8A00"}}, {"qqq_orange_on", {"15", "35", "E07000"}}};
        for (const auto& name : names) {
            const auto& i = sizes.at(name);
            auto made =
                qz::test::runProcess(qz::test::buildProgram("tools/qzplaceholder"),
                                     {"--both", "--color", i[2],
                                      bundle.file("app/Qqq_Image.bundle/" + name + ".png"), i[0], i[1], " "},
                                     30);
            ASSERT_EQ(made.exitCode, 0) << made.output;
        }
    }
    // No image gives an empty name, so a missing picture fails the caller's search instead of
    // crashing the test.
    static std::string imageName(const std::shared_ptr<UIImage>& image) { return image ? image->name() : ""; }

    std::shared_ptr<std::vector<std::string>> marks;
    std::vector<NSNotificationCenter::Observation> observations;
};

TEST_F(LoginScreenTest, InputChecksAlertOrSendTheValueThePeerDeciphers) {
    struct Case {
        const char* account;
        const char* password;
        const char* alert;  // null: sent
        const char* sent;
    };
    // The lengths sit on both sides of each limit: 5 and 21 characters are refused, 6 and 20
    // accepted, for the password as well as the account (whose shortest accepted name here has 7).
    // A case has either an alert or a sent value, never both.
    const Case cases[] = {
        {"abcde", "secret1", kAccountMessage, nullptr},
        {"_abcdef", "secret1", kAccountMessage, nullptr},
        {"abc-def", "secret1", kAccountMessage, nullptr},
        {"", "secret1", kAccountMessage, nullptr},
        {"abcdefghijklmnopqrstu", "secret1", kAccountMessage, nullptr},
        {"9player", "", "请输入密码！", nullptr},
        {"9player", "12345", "密码长度应在6-20之间！", nullptr},
        {"9player", "123456789012345678901", "密码长度应在6-20之间！", nullptr},
        {"9player", "123456", nullptr, "9player|123456"},
        {"player_20_characters", "12345678901234567890", nullptr,
         "player_20_characters|12345678901234567890"},
        {"9player", "ab|cdefg", nullptr, "9player|abcdefg"},  // the field takes no "|"
    };
    auto s = open();
    ASSERT_TRUE(s);
    // Running totals, because one screen serves all cases and both alerts and calls pile up. The
    // table ends at 8 alerts and 3 calls.
    std::size_t alerts = 0, sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.account) + " / " + c.password);
        fill(c.account, c.password);
        tap("loginButton");
        driver.settle();
        if (c.alert) {
            // Raising the count inside the comparison asks for exactly one new alert per refused
            // case; a second alert for the same tap would fail as well.
            ASSERT_EQ(UIAlertView::shownAlerts().size(), ++alerts);
            auto alert = UIAlertView::lastShownAlert();
            EXPECT_EQ(alert->title(), "提示");
            EXPECT_EQ(alert->message(), c.alert);
            EXPECT_TRUE(alert->pressButtonWithTitle("确定"));
            driver.settle();
            EXPECT_EQ(api.calls(0).size(), sent);
            EXPECT_EQ(s->loginView()->currentUserNameText(), c.account);  // the fields keep their texts
        } else {
            ASSERT_TRUE(api.waitForCalls(1, std::chrono::seconds(10)));
            // The display must go before the next case: while a login runs, the screen takes no
            // further tap.
            ASSERT_TRUE(displayGone(s));
            const auto calls = api.calls(0);
            ASSERT_EQ(calls.size(), ++sent);
            EXPECT_EQ(calls.back().value, c.sent);
            EXPECT_EQ(UIAlertView::shownAlerts().size(), alerts);
        }
    }
    // The empty answer names nobody: nobody signs in.
    EXPECT_TRUE(recorder->of("login").empty());
    EXPECT_EQ(KUser::shareInstance()->uid(), "");

    // Pasted text with a "|" is refused whole.
    fill("", "");
    // The bar separates account and password in the sent value, as in "9player|123456", so the
    // password may not contain it. Typing "ab|cdefg" lost only the bar; the paste leaves the field
    // empty, not with "abcd".
    driver.paste(field("passwordTextField"), "ab|cd");
    EXPECT_EQ(field("passwordTextField")->text(), "");
}

TEST_F(LoginScreenTest, TheDropDownShowsTheThreeNewestAndAPickFillsAndCloses) {
    struct Case {
        std::vector<std::string> names;  // oldest first
        double height;
        long rows;
    };
    // A row is 40 points high and at most three are shown: two names give 80, three give 120, and
    // five still give 120 with three rows.
    const Case cases[] = {{{}, 0, 0},
                          {{"alpha1", "bravo2"}, 80, 2},
                          {{"alpha1", "bravo2", "charlie3"}, 120, 3},
                          {{"alpha1", "bravo2", "charlie3", "delta4", "echo55"}, 120, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.size());
        // Each case starts from an empty record; otherwise the previous case's names would still
        // be counted in the list.
        NSUserDefaults::standardUserDefaults().removeObjectForKey("users");
        remember(c.names);
        auto s = open();
        ASSERT_TRUE(s);
        auto view = s->loginView();
        const std::string newest = c.names.empty() ? "" : c.names.back();
        EXPECT_EQ(view->currentUserNameText(), newest);
        EXPECT_EQ(view->currentPasswordText(), c.names.empty() ? "" : "pw-" + newest);
        EXPECT_EQ(view->userListTableView()->frame().size.height, 0);

        tap("openUserListButton");
        // The list grows in an animation, so its frame is read only after the full opening time.
        driver.wait(KLoginView::kUserListOpenDuration);
        // The list counts as open even with no accounts, when its height stays 0.
        EXPECT_TRUE(s->isUserListOpen());
        auto table = view->userListTableView();
        EXPECT_EQ(table->frame(), CGRectMake(15, 100, 253, c.height));
        EXPECT_EQ(table->numberOfRowsInSection(0), c.rows);
        // For a rotation the transform's b is the sine of the angle. The arrow turns by -3.14 and
        // not by exactly minus pi, so b is about -0.0016, which the tolerance of 1e-9 tells apart
        // from 0.
        EXPECT_NEAR(view->openUserListButton()->imageView()->transform().b, std::sin(-3.14), 1e-9);
        for (long row = 0; row < c.rows; ++row) {
            auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0));
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->reuseIdentifier(), "SelectionCell");
            // Rows run from newest to oldest. With five names, row 0 is names[4], "echo55", and
            // row 2 is names[2], "charlie3".
            EXPECT_EQ(cell->textLabel()->text(), c.names[c.names.size() - 1 - row]);
        }
        if (c.rows >= 2) {
            // The second newest, picked by a tap on its row.
            driver.tap(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(1, 0)));
            driver.wait(KLoginView::kUserListOpenDuration);
            // Row 1 of the table: "alpha1" out of two names, "delta4" out of five.
            const std::string picked = c.names[c.names.size() - 2];
            EXPECT_EQ(view->currentUserNameText(), picked);
            EXPECT_EQ(view->currentPasswordText(), "pw-" + picked);
            EXPECT_FALSE(s->isUserListOpen());
            EXPECT_EQ(table->frame().size.height, 0);
            EXPECT_TRUE(CGAffineTransformIsIdentity(view->openUserListButton()->imageView()->transform()));
        }
        // View and controller are both taken away by hand, since no login closes this screen and
        // the next open() would otherwise find the old one first.
        s->view()->removeFromSuperview();
        s->removeFromParentViewController();
        driver.settle();
    }
}

TEST_F(LoginScreenTest, TheRememberBoxIsThePlayersChoiceAndKeepsPasswordsOutWhenClear) {
    initialiseHost();
    drawImages({"qqq_check_true", "qqq_check_false"});
    remember({"alpha1", "bravo2"});
    // The stored key is a negative: true means that passwords are not to be remembered, so the box
    // starts clear.
    NSUserDefaults::standardUserDefaults().setObject(Json::Value(true),
                                                     QxLoginViewController::kNotRememberPasswordKey);
    auto s = open();
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->isPasswordRemembered());
    EXPECT_EQ(s->loginView()->currentUserNameText(), "bravo2");
    // The record does hold "pw-bravo2"; the clear box alone keeps it out of the field.
    EXPECT_EQ(s->loginView()->currentPasswordText(), "");
    EXPECT_NE(imageName(s->loginView()->rememberPasswordButton()->imageForState(UIControlStateNormal))
                  .find("qqq_check_false"),
              std::string::npos);
    // A pick fills no password while the box is clear.
    tap("openUserListButton");
    driver.wait(KLoginView::kUserListOpenDuration);
    driver.tap(s->loginView()->userListTableView()->cellForRowAtIndexPath(
        NSIndexPath::indexPathForRowInSection(1, 0)));
    EXPECT_EQ(s->loginView()->currentUserNameText(), "alpha1");
    EXPECT_EQ(s->loginView()->currentPasswordText(), "");

    // Ticking and leaving the screen stores nothing: the next one shows the stored choice.
    tap("rememberPasswordButton");
    EXPECT_TRUE(s->isPasswordRemembered());
    EXPECT_NE(imageName(s->loginView()->rememberPasswordButton()->imageForState(UIControlStateNormal))
                  .find("qqq_check_true"),
              std::string::npos);
    s->view()->removeFromSuperview();
    s->removeFromParentViewController();
    s = open();
    // The key still holds true, because ticking changed only the screen that was left. The choice
    // is stored by a successful login, as checked further down.
    EXPECT_FALSE(s->isPasswordRemembered());

    // A login with the box clear replaces the stored password with none, and says so next time.
    NSUserDefaults::standardUserDefaults().removeObjectForKey(QxLoginViewController::kNotRememberPasswordKey);
    // The screen open now read its choice before the key was removed, so a new one is needed to
    // see the default, a ticked box, which the next tap then clears.
    s->view()->removeFromSuperview();
    s->removeFromParentViewController();
    s = open();
    EXPECT_TRUE(s->isPasswordRemembered());
    tap("rememberPasswordButton");
    EXPECT_FALSE(s->isPasswordRemembered());
    Json::Value answer = successAnswer();
    // Name and old_uid match the record saved as "bravo2", so the login updates that entry and the
    // list stays at two instead of growing to three.
    answer["name"] = "bravo2";
    answer["old_uid"] = "id-bravo2";
    api.setAnswer(0, answer);
    fill("bravo2", "newpass1");
    tap("loginButton");
    ASSERT_TRUE(driver.waitFor([&] { return !recorder->of("login").empty(); }, 10));
    const Json::Value users = KUser::getNewUserList();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0]["username"].asString(), "bravo2");
    // Neither the old "pw-bravo2" nor the typed "newpass1" may remain. The other account's
    // password is left as it was.
    EXPECT_EQ(users[0]["password"].asString(), "");
    EXPECT_EQ(users[1]["password"].asString(), "pw-alpha1");
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()
                    .objectForKey(QxLoginViewController::kNotRememberPasswordKey)
                    .asBool());
    // The login callback has arrived, and by then the previous screen has left its parent, so this
    // finds the new one.
    auto next = open();
    EXPECT_FALSE(next->isPasswordRemembered());
    EXPECT_EQ(next->loginView()->currentPasswordText(), "");
}

TEST_F(LoginScreenTest, SuccessSignsInAndASecondLaterCallsBackShowsTheHostAndLeaves) {
    initialiseHost();
    api.setAnswer(0, successAnswer());
    // Debug output is switched on and captured before the screen opens, so the lines of the whole
    // login are at hand for the checks at the end.
    data->setDebug(true);
    nslog::beginCapture();
    auto s = open();
    ASSERT_TRUE(s);
    fill("player1", "s3cretPass");
    tap("loginButton");
    // The shared user is filled as soon as the answer is handled, well before the callback, so the
    // uid marks the start of the one-second wait.
    ASSERT_TRUE(driver.waitFor([&] { return KUser::shareInstance()->uid() == "123"; }, 10));
    const double answered = Clock::now();

    auto user = KUser::shareInstance();
    EXPECT_EQ(user->oldUid(), "77");
    EXPECT_EQ(user->name(), "player1");
    EXPECT_EQ(user->phone(), "13800000000");
    EXPECT_EQ(user->timestamp(), "1700000000");
    EXPECT_EQ(user->sign(), "sig");
    EXPECT_EQ(user->password(), "s3cretPass");
    const Json::Value users = KUser::getNewUserList();
    ASSERT_GE(users.size(), 1u);
    // The remembered record is keyed by old_uid, 77, and not by the new uid, 123.
    EXPECT_EQ(users[0]["userid"].asString(), "77");
    EXPECT_EQ(users[0]["username"].asString(), "player1");
    EXPECT_EQ(users[0]["password"].asString(), "s3cretPass");
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()
                     .objectForKey(QxLoginViewController::kNotRememberPasswordKey)
                     .asBool());
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"登录成功"});
    // User, record and message are in place by now, but the caller has not been told yet.
    EXPECT_TRUE(recorder->of("login").empty());

    // Until the screen goes nothing is taken: a second tap sends nothing.
    tap("loginButton");
    // This falls within the second between answer and callback. The count of login calls near the
    // end, still one, shows that the tap sent nothing.
    driver.settle();

    ASSERT_TRUE(driver.waitFor([&] { return !recorder->of("login").empty(); }, 10));
    // The small allowance covers floating-point rounding in the clock values.
    EXPECT_GE(Clock::now() - answered, 1.0 - 1e-6);
    const auto logins = recorder->of("login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].result.result, 0);
    // The caller gets old_uid as its user id. The user name is set but empty, and the "-" fallback
    // is what tells an empty value from one never set.
    EXPECT_EQ(logins[0].result.userId.value_or("-"), "77");
    EXPECT_EQ(logins[0].result.userName.value_or("-"), "");
    EXPECT_EQ(logins[0].result.timeStamp.value_or("-"), "1700000000");
    EXPECT_EQ(logins[0].result.sign.value_or("-"), "sig");
    EXPECT_FALSE(platform->kTouchParent()->isHidden());
    EXPECT_FALSE(screen());
    EXPECT_FALSE(s->view()->superview());
    EXPECT_FALSE(s->parentViewController());

    // The prize-pack check and both reports went out; the mark shows.
    ASSERT_TRUE(driver.waitFor(
        [&] { return !marks->empty() && api.calls(14).size() + api.calls(15).size() >= 3; }, 10));
    EXPECT_EQ(*marks, std::vector<std::string>{KLoginKit::kShowMarkNotification});
    std::vector<std::string> prize;
    // Only the path is compared, since the address already carries its own query. The check asks
    // with the new uid, 123, unlike the callback, and goes out exactly once.
    for (const auto& r : peer.requests())
        if (r.path == "/libao") prize.push_back(r.queryValue("uid") + "," + r.queryValue("p"));
    EXPECT_EQ(prize, std::vector<std::string>{"123,1"});
    ASSERT_EQ(api.calls(14).size(), 2u);  // the init's activation report and the login report
    auto report14 = api.calls(14).back().request;
    auto report15 = api.calls(15);
    ASSERT_EQ(report15.size(), 2u);  // login window opened, then closed
    EXPECT_EQ(report14.queryValue("app_id"), "-1");
    EXPECT_EQ(report14.queryValue("type"), "2");
    // This report carries its fields as JSON text in one parameter, so they have to be parsed
    // before the type of the last one, the closing, can be read.
    Json::Value s15;
    ASSERT_TRUE(qz::json::parse(report15.back().s, s15));
    EXPECT_EQ(s15["type"].asString(), "2");
    EXPECT_EQ(api.calls(0).size(), 1u);

    // The debug lines, and nothing of the password or the request value.
    ASSERT_TRUE(driver.waitFor(
        [&] {
            const auto lines = nslog::captured();
            // The line about the closed login window is waited for first, so that the list read
            // afterwards holds the lines of the reports too.
            return std::count(lines.begin(), lines.end(), "请求统计登录窗口关闭成功") == 1;
        },
        10));
    const auto lines = nslog::captured();
    for (const char* expected : {"orvel--请求登录", "orvel--请求登录成功", "orvel--检查可领取的礼包",
                                 "orvel--请求统计登录", "请求统计登录成功"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    for (const auto& line : lines) {
        // The sent value begins with "player1|", so the two searches cover the password by itself
        // and the account joined with it, on every captured line.
        EXPECT_EQ(line.find("s3cretPass"), std::string::npos) << line;
        EXPECT_EQ(line.find("player1|"), std::string::npos) << line;
    }
}

TEST_F(LoginScreenTest, FailuresShowTheMessageLogAndLeaveTheScreen) {
    initialiseHost();
    struct Case {
        const char* name;
        // Sets up the peer's answer just before the case's tap. The lambdas hold references, so
        // the altered answers above must outlive the loop.
        std::function<void()> arrange;
        std::string message;
    };
    // The two altered answers are otherwise complete, so each shows that one missing or empty id
    // is enough to turn a success into a failure.
    Json::Value noUid = successAnswer();
    noUid.removeMember("uid");
    Json::Value noOldUid = successAnswer();
    noOldUid["old_uid"] = "";
    const std::vector<Case> cases = {
        {"server refuses", [&] { api.setFailure(0, 1, "密码错误"); }, "密码错误"},
        {"no uid", [&] { api.setAnswer(0, noUid); }, kNetworkFailed},
        {"empty old_uid", [&] { api.setAnswer(0, noOldUid); }, kNetworkFailed},
        {"peer gone",
         [&] {
             HttpResponse closed;
             closed.delivery = HttpResponse::Delivery::CloseUnanswered;
             api.setResponse(0, closed);
         },
         kNetworkFailed},
    };
    auto s = open();
    ASSERT_TRUE(s);
    nslog::beginCapture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, the wait below would end at once on the previous case's message.
        QzProgressDisplay::resetHistory();
        c.arrange();
        fill("player1", "secret1");
        tap("loginButton");
        ASSERT_TRUE(driver.waitFor([&] { return !shownTexts().empty(); }, 10));
        EXPECT_EQ(shownTexts(), std::vector<std::string>{c.message});
        ASSERT_TRUE(displayGone(s));
        // The very same controller must still be there, not a new screen in its place.
        EXPECT_EQ(screen(), s);
        EXPECT_EQ(s->loginView()->currentUserNameText(), "player1");
    }
    const auto lines = nslog::captured();
    // One line per failed login, four in all, whatever the cause.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "登录失败"), static_cast<long>(cases.size()));
    EXPECT_TRUE(recorder->of("login").empty());
    EXPECT_EQ(KUser::shareInstance()->uid(), "");
    EXPECT_TRUE(KUser::getNewUserList().isNull() || KUser::getNewUserList().empty());
    EXPECT_TRUE(platform->kTouchParent()->isHidden());
    EXPECT_EQ(api.calls(25).size() + api.calls(14).size(), 1u);  // only the init's activation report
}

TEST_F(LoginScreenTest, ARunningLoginTakesNoSecondTap) {
    // The held answer names no uid, so once released it ends as a failure and the screen stays for
    // the second half of the test.
    HttpResponse stalled{200, {{"Content-Type", "application/json"}}, R"({"code":1,"data":{"message":"x"}})"};
    stalled.delivery = HttpResponse::Delivery::StallUntilRelease;
    api.setResponse(0, stalled);
    auto s = open();
    fill("player1", "secret1");
    tap("loginButton");
    ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(10)));
    // The driver returns the view that took the touch. Here it is the progress display lying over
    // the button, which is what keeps a second login from starting.
    auto taken = driver.tap(driver.find("name=loginButton"));
    EXPECT_TRUE(std::dynamic_pointer_cast<QzProgressDisplay>(taken));
    peer.release();
    ASSERT_TRUE(displayGone(s));
    EXPECT_EQ(api.calls(0).size(), 1u);

    // A screen torn down while its login runs cancels it: nothing is left registered, nothing answers.
    fill("player1", "secret1");
    tap("loginButton");
    ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(10)));
    // Shows that the request is registered while it runs; without this, the empty list checked
    // after the teardown would prove nothing.
    EXPECT_EQ(HttpManager::getInstance()->requestsDic().size(), 1u);
    s->view()->removeFromSuperview();
    s->removeFromParentViewController();
    std::weak_ptr<QxLoginViewController> gone = s;
    // This drops the test's last reference. If the running request kept the screen alive, the weak
    // pointer would not expire.
    s.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(HttpManager::getInstance()->requestsDic().empty());
    peer.release();
    // Gives the released answer time to arrive with its screen already gone. The count of two is
    // both logins of this test.
    driver.wait(0.5);
    EXPECT_EQ(api.calls(0).size(), 2u);
}

TEST_F(LoginScreenTest, PrizePackAnswersSetTheMark) {
    struct Case {
        const char* name;
        HttpResponse response;
        const char* mark;
    };
    HttpResponse closed;
    closed.delivery = HttpResponse::Delivery::CloseUnanswered;
    // The show mark needs a readable object with at least one pack and no isview of 1; a missing
    // isview counts as not set. All else hides the mark, including a bare 1, which is valid JSON
    // but no object.
    const Case cases[] = {
        {"isview 1", HttpResponse{200, {}, R"({"isview":1,"libao":[1]})"}, KLoginKit::kHideMarkNotification},
        {"empty list", HttpResponse{200, {}, R"({"isview":0,"libao":[]})"}, KLoginKit::kHideMarkNotification},
        {"one pack", HttpResponse{200, {}, R"({"isview":0,"libao":[1]})"}, KLoginKit::kShowMarkNotification},
        {"no isview", HttpResponse{200, {}, R"({"libao":[{"id":3}]})"}, KLoginKit::kShowMarkNotification},
        {"not JSON", HttpResponse{200, {}, "<html>"}, KLoginKit::kHideMarkNotification},
        {"a fragment", HttpResponse{200, {}, "1"}, KLoginKit::kHideMarkNotification},
        {"no answer", closed, KLoginKit::kHideMarkNotification},
    };
    // The check is called directly, with no login before it, so the user it asks for has to be set
    // here.
    KUser::shareInstance()->setUid("42");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        marks->clear();
        peer.addResponse("/libao", c.response);
        KLoginKit::checkPrizePacks();
        ASSERT_TRUE(driver.waitFor([&] { return !marks->empty(); }, 10));
        // Settling after the first mark lets a second one arrive too, and the comparison of the
        // whole list would then fail.
        driver.settle();
        EXPECT_EQ(*marks, std::vector<std::string>{c.mark});
    }
}

TEST_F(LoginScreenTest, MovesReplaceTheScreenUnderTheSameParent) {
    auto s = open();
    // Only the account is filled in, because the forgotten-password screen takes it over.
    fill("player1", "");
    tap("forgetPasswordButton");
    driver.settle();
    EXPECT_FALSE(screen());
    EXPECT_FALSE(s->parentViewController());
    EXPECT_FALSE(s->view()->superview());
    std::shared_ptr<QxForgetPasswordViewController> forget;
    for (const auto& c : root->childViewControllers())
        if (auto f = std::dynamic_pointer_cast<QxForgetPasswordViewController>(c)) forget = f;
    ASSERT_TRUE(forget);
    EXPECT_EQ(forget->userName(), "player1");
    EXPECT_EQ(forget->view()->superview(), root->view());
    EXPECT_EQ(forget.use_count(), 2);  // the parent and this test

    // The forgotten-password screen is still under the root here; the lookup goes by type, so it
    // does not get in the way.
    auto again = open();
    tap("registerButton");
    driver.settle();
    EXPECT_FALSE(screen());
    std::shared_ptr<QxRegisterViewController> reg;
    for (const auto& c : root->childViewControllers())
        if (auto r = std::dynamic_pointer_cast<QxRegisterViewController>(c)) reg = r;
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->view()->superview(), root->view());

    // A screen that is not shown under a parent does not move.
    auto loose = std::make_shared<QxLoginViewController>();
    EXPECT_FALSE(KLoginKit::move(loose, std::make_shared<QxRegisterViewController>()));
}

TEST_F(LoginScreenTest, TheBaseViewFollowsTheStatusBarOnOldAndNewSystems) {
    struct Case {
        const char* version;
        UIInterfaceOrientation orientation;
        CGSize size;
    };
    // Each version has one landscape and one portrait case, and the expected rectangle depends
    // only on the orientation, with its origin at zero.
    const Case cases[] = {
        {"7.1", UIInterfaceOrientationLandscapeRight, {568, 320}},
        {"7.1", UIInterfaceOrientationPortrait, {320, 568}},
        {"8.0", UIInterfaceOrientationLandscapeLeft, {568, 320}},
        {"8.0", UIInterfaceOrientationPortraitUpsideDown, {320, 568}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.orientation));
        UIDevice::currentDevice()->setSystemVersion(c.version);
        // Every case starts from the same landscape, so the portrait cases have to change the
        // view's size from 568 x 320 to 320 x 568.
        driver.rotate(UIInterfaceOrientationLandscapeRight, false);
        auto view = KLoginView::initWithFrame(CGRectZero);
        // An empty frame was passed in, so the size comes from the screen.
        EXPECT_EQ(view->frame().size, CGSizeMake(568, 320));
        driver.rotate(c.orientation, false);
        driver.settle();
        EXPECT_EQ(view->frame(), (CGRect{{0, 0}, c.size}));
        view->layoutIfNeeded();
        // The panel is centred: its origin is (142, 22.5) on 568 x 320 and (18, 146.5) on 320 x
        // 568.
        EXPECT_EQ(view->mainView()->frame(),
                  CGRectMake((c.size.width - 284) / 2, (c.size.height - 275) / 2, 284, 275));
        // Measured inside the panel, so it is the same in every case; 101 is (284 - 82) / 2.
        EXPECT_EQ(view->logoView()->frame(), CGRectMake(101, 15, 82, 34));
    }
    // A view shown without a controller.
    driver.rotate(UIInterfaceOrientationLandscapeRight, false);
    auto view = std::make_shared<KLoginBaseView>();
    // Without a controller the view puts itself on the root's view as the last subview, which
    // draws it above the others.
    view->presentView();
    EXPECT_TRUE(view->isPresenting());
    EXPECT_EQ(view->superview(), root->view());
    EXPECT_EQ(root->view()->subviews().back(), view);
    view->dismissView();
    EXPECT_FALSE(view->isPresenting());
    EXPECT_FALSE(view->superview());
}

TEST_F(LoginScreenTest, TheViewRollsUpWhileTheKeyboardWouldCoverTheField) {
    auto s = open();
    auto view = s->loginView();
    // Landscape 568 x 320, keyboard 162 high: 158 points stay visible. The account field's lower edge lies
    // at 22.5 + 60 + 6 + 30 = 118.5, the password field's at 168.5.
    ASSERT_TRUE(driver.type(field("userNameTextField"), "a"));
    driver.wait(0.3);
    // 118.5 lies above the visible 158 points, so nothing moves.
    EXPECT_EQ(view->frame().origin.y, 0);
    ASSERT_TRUE(driver.type(field("passwordTextField"), "b"));
    driver.wait(0.1);
    // A tenth of a second in, the roll must still be under way, which shows that the view slides
    // instead of jumping.
    EXPECT_TRUE(view->isAnimating());
    driver.wait(0.2);
    // The password field is covered by 10.5 points, and 30 more are added as a margin, so the view
    // ends at -40.5.
    EXPECT_DOUBLE_EQ(view->frame().origin.y, -(168.5 - 158 + 30));
    // Return rolls back and ends editing.
    ASSERT_TRUE(driver.pressReturn(field("passwordTextField")));
    driver.wait(0.5);
    EXPECT_EQ(view->frame().origin.y, 0);
    EXPECT_FALSE(view->activeTextField());
    // And the keyboard going down does too.
    ASSERT_TRUE(driver.type(field("passwordTextField"), "c"));
    driver.wait(0.3);
    EXPECT_LT(view->frame().origin.y, 0);
    // The field gives up editing without the return key, so this roll back comes from the keyboard
    // going down.
    field("passwordTextField")->resignFirstResponder();
    driver.wait(0.5);
    EXPECT_EQ(view->frame().origin.y, 0);
}

// The panel as a player sees it, with the project's placeholder images, on both landscape phone sizes.
TEST_F(LoginScreenTest, SnapshotsShowThePanelWholeWithTheListOpenAndTheKeyboardUp) {
    // The images must exist before the first screen opens, and the three accounts give the opened
    // list its full height.
    drawImages({"qqq_bg", "qqq_orvel_logo", "qqq_input", "qqq_pulldown", "qqq_check_true", "qqq_check_false",
                "qqq_gray_off", "qqq_gray_on", "qqq_orange_off", "qqq_orange_on"});
    remember({"alpha1", "bravo2", "charlie3"});
    for (double width : {568.0, 480.0}) {
        SCOPED_TRACE(width);
        // Screen and window are both resized before the screen opens, because the view takes its
        // size from them.
        UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, width, 320));
        window->setFrame(UIScreen::mainScreen()->bounds());
        auto s = open();
        ASSERT_TRUE(s);
        auto view = s->loginView();
        driver.settle();
        const std::string suffix = "-" + std::to_string(static_cast<int>(width));
        auto shot = snapshotScreen(suffix);
        // A null target converts to window coordinates, so the whole panel is compared with the
        // screen, not with its parent view.
        EXPECT_TRUE(
            CGRectContainsRect(UIScreen::mainScreen()->bounds(),
                               view->mainView()->convertRectToView(view->mainView()->bounds(), nullptr)));
        for (const char* name :
             {"loginButton", "registerButton", "rememberPasswordButton", "forgetPasswordButton"}) {
            auto button = std::dynamic_pointer_cast<UIButton>(driver.find(std::string("name=") + name));
            ASSERT_TRUE(button) << name;
            EXPECT_TRUE(button->textFits()) << name;
        }
        // The newest account, "charlie3", is prefilled, and a field with text shows no
        // placeholder; the fit matters only when it is empty.
        EXPECT_TRUE(field("userNameTextField")->placeholderFits() ||
                    !field("userNameTextField")->text().empty());

        tap("openUserListButton");
        driver.wait(KLoginView::kUserListOpenDuration);
        snapshotScreen(suffix + "-list");
        // The second tap closes the list again, so that it does not lie over the panel in the
        // keyboard picture.
        tap("openUserListButton");
        driver.wait(KLoginView::kUserListOpenDuration);

        // The letter is only there to start editing and bring up the keyboard; no login is sent in
        // this test.
        ASSERT_TRUE(driver.type(field("passwordTextField"), "x"));
        driver.wait(0.5);
        snapshotScreen(suffix + "-keyboard");
        // The field being edited stays above the keyboard.
        const CGRect fieldOnScreen =
            field("passwordTextField")->convertRectToView(field("passwordTextField")->bounds(), nullptr);
        // Measured in window coordinates after the roll-up: the field's lower edge may touch the
        // keyboard's top but not pass it.
        EXPECT_LE(CGRectGetMaxY(fieldOnScreen), UIKeyboard::shared().frame().origin.y);
        // The keyboard goes down and the view rolls back before the screen is removed, so the next
        // width starts without either.
        field("passwordTextField")->resignFirstResponder();
        driver.wait(0.5);
        s->view()->removeFromSuperview();
        s->removeFromParentViewController();
        driver.settle();
    }
}

}  // namespace
