// The account centre's prize-pack tab, opened as the floating button opens the centre, signed in, its five
// addresses from a real initialisation answer served by the loopback API peer. Pack states around today,
// paging, the beginner card and its server panel, claims and copies through the UI driver, answers that come
// late or broken, the floating button's mark notifications, and portrait snapshots. Wall time is fixed (10:00
// on 2024-05-15 in UTC+8), the run loop's clock is virtual.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "orvel/Class/Model/QxPrizePack.h"
#include "orvel/Class/View/AccountCenter/QxAccountMainViewController.h"
#include "orvel/Class/View/AccountCenter/QxPrizePackTableViewCell.h"
#include "orvel/Class/View/AccountCenter/QxPrizePackViewController.h"
#include "orvel/Class/View/Common/QxAssistiveTouch.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "runtime/device/UIPasteboard.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/uikit/UILayoutCheck.h"
#include "tests/orvel/FacadeFixture.h"

namespace {

using qz::test::HttpRequest;
using qz::test::HttpResponse;

constexpr double kNow = 1715738400;  // 2024-05-15 10:00 in UTC+8

// A null argument leaves its key out of the object altogether, which is not the same as an empty
// value: the state of a pack depends on which of "end_time" and "time" is present.
Json::Value pack(const std::string& id, const std::string& name, const char* endTime,
                 const char* time = nullptr, const char* code = nullptr) {
    Json::Value v;
    v["id"] = id;
    v["name"] = name;
    if (endTime) v["end_time"] = endTime;
    if (time) v["time"] = time;
    if (code) v["card_info"] = code;
    return v;
}

// The claimable list's answer is an object with the packs under "libao". The array is created
// before the loop, so an empty list goes out as [] and not as a missing key.
Json::Value list(std::vector<Json::Value> packs, int isview = 0) {
    Json::Value v;
    v["isview"] = isview;
    v["libao"] = Json::Value(Json::arrayValue);
    for (auto& p : packs) v["libao"].append(p);
    return v;
}

// The claimed list's answer is a bare array without the "isview" wrapper; the server list of the
// beginner card is built with it too.
Json::Value array(std::vector<Json::Value> items) {
    Json::Value v(Json::arrayValue);
    for (auto& i : items) v.append(i);
    return v;
}

// Takes the body as raw text, so a test can send broken JSON or an error status that the
// Json::Value helpers could not express.
HttpResponse text(const std::string& body, int status = 200) {
    return HttpResponse{status, {}, body};
}

// SetUp prepares the clock, the addresses and the user but does not open the screen. Each test
// sets its answers first and then calls open(), because opening already sends the first two
// requests.
class PrizePackScreenTest : public qz::test::FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        // The value is copied into a string because the pointer from getenv may no longer be valid
        // after setenv. hadTz tells an unset variable from an empty one, so that TearDown can
        // restore either.
        if (const char* tz = std::getenv("TZ")) savedTz = tz;
        hadTz = std::getenv("TZ") != nullptr;
        ::setenv("TZ", "<+08>-8", 1);
        ::tzset();
        // Pack states compare dates with today, so the clock is fixed after the zone is set and
        // before anything is opened.
        NSDate::setNow(kNow);
        UIPasteboard::generalPasteboard().reset();

        // The menu list is added to the address answer. "礼包" comes second, which is why open()
        // selects menu index 1.
        Json::Value config = api.prizePackAddresses();
        config["list"] = Json::Value(Json::arrayValue);
        for (const char* name : {"账户", "礼包"}) {
            Json::Value item;
            item["name"] = name;
            item["gourl"] = "";
            item["view"] = 0;
            config["list"].append(item);
        }
        config["notice"]["type"] = 0;
        Json::Value answer;
        answer["config"] = config;
        // The answer has to be in place before initialise(), which fetches it and so gives the
        // screen its addresses.
        api.setAnswer(1, answer);
        initialise();
        auto user = KUser::shareInstance();
        // The requests are expected to carry this id as "uid".
        user->setUid("7");
        user->setName("player01");
        // The observers capture the shared pointer by value, so the vector they write to lives at
        // least as long as they do. It records the names in the order of posting, which lets tests
        // check both the count and the latest mark.
        marks = std::make_shared<std::vector<std::string>>();
        for (const char* name :
             {QxAssistiveTouch::kShowMarkNotification, QxAssistiveTouch::kHideMarkNotification})
            observations.push_back(NSNotificationCenter::defaultCenter().observe(
                name, {}, [m = marks](const NSNotification& n) { m->push_back(n.name); }));
    }
    // Takes things down in reverse: the observers go first so that nothing more is recorded, then
    // the presented centre is dismissed while its controllers are still held, and the base fixture
    // comes last because root and driver are needed until then.
    void TearDown() override {
        observations.clear();
        // nav is null if a test ended before open(), and has no presenter if the test dismissed
        // the centre itself, as the snapshot test does.
        if (nav && nav->presentingViewController()) {
            root->dismissViewControllerAnimated(false);
            driver.settle();
        }
        screen.reset();
        centre.reset();
        nav.reset();
        UIPasteboard::generalPasteboard().reset();
        NSDate::useSystemTime();
        // An originally unset TZ must be removed, not set to an empty text. The tzset call after
        // it makes the C library read the restored value.
        if (hadTz)
            ::setenv("TZ", savedTz.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        FacadeTest::TearDown();
    }

    // The centre on its "礼包" tab, presented as the floating button presents it; its first load answered.
    void open() {
        // Read before the controllers exist, so that answers to requests sent during presentation
        // are counted. With 3 outcomes posted so far, the wait below is for the fifth.
        const std::size_t before = HttpCore::outcomesPosted();
        centre = std::make_shared<QxAccountMainViewController>();
        // Set before presentation so that the centre comes up on the pack tab at once.
        centre->setMenuIndex(1);
        nav = std::make_shared<QxNavigationViewController>();
        nav->initWithRootViewController(centre);
        // The ASSERT macros need a function returning void, and a failure returns from this helper
        // only, not from the test that called it.
        ASSERT_TRUE(root->presentViewController(nav, false));
        screen = centre->prizePackView();
        ASSERT_TRUE(
            driver.waitFor([&] { return screen->appearance() == UIViewController::Appearance::Appeared; }));
        answered(before, 2);  // the beginner card and the claimable list
    }
    // Until `count` answers after `before` have been handled and the progress displays are gone.
    void answered(std::size_t before, std::size_t count) {
        // Counts outcomes, not successes: a closed connection or an error status counts as well,
        // which the failure tests rely on.
        ASSERT_TRUE(HttpCore::waitForOutcomesPosted(before + count, 10));
        // A posted outcome still has to be handled on the run loop, hence the first settle. The
        // second, after the displays have gone, lets the work that follows them finish.
        driver.settle();
        ASSERT_TRUE(
            driver.waitFor([&] { return QzProgressDisplay::allDisplaysForView(screen->view()).empty(); }));
        driver.settle();
    }
    // Runs `action` and waits for `count` answers.
    void expectAnswers(std::size_t count, const std::function<void()>& action) {
        // The counter must be read before the action runs; read afterwards, a quick answer could
        // already be included and the wait would be for one too many.
        const std::size_t before = HttpCore::outcomesPosted();
        action();
        answered(before, count);
    }
    // Sends the event by hand, because in UIKit a selection made in code does not fire it.
    void switchTab(int index) {
        screen->segmentedControl()->setSelectedIndex(index);
        screen->segmentedControl()->sendActionsForControlEvents(UIControlEventValueChanged);
    }
    // A player's pull on the pack list: down from the top (the header) or up from the bottom (the footer).
    void pull(bool down) {
        auto table = screen->prizePackTableView();
        // A null target view converts to window coordinates, which is what the driver's gestures
        // are given.
        const CGRect r = table->convertRectToView(table->bounds(), nullptr);
        const double x = r.origin.x + r.size.width / 2;
        // Starts 20 points inside the table's edge so that the touch lands on the table, then
        // drags 200 points inwards.
        const double top = r.origin.y + 20, bottom = r.origin.y + r.size.height - 20;
        if (down)
            driver.pan(CGPointMake(x, top), CGPointMake(x, top + 200), 10);
        else
            driver.pan(CGPointMake(x, bottom), CGPointMake(x, bottom - 200), 10);
    }
    // Reads the titles from the cells on screen and not from the controller's arrays, so it checks
    // what the player sees. A row without a pack cell gives "?", which keeps the row count right
    // and makes the comparison fail visibly.
    std::vector<std::string> rowNames() {
        std::vector<std::string> out;
        auto table = screen->prizePackTableView();
        // Lays the table out first, so that rows changed by the last answer have their cells.
        table->layoutIfNeeded();
        for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
            auto cell = std::dynamic_pointer_cast<QxPrizePackTableViewCell>(
                table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0)));
            out.push_back(cell ? cell->packTitleLabel()->text() : "?");
        }
        return out;
    }
    // Gives null if the row has no pack cell. Callers use the result directly, so they should know
    // that the row exists.
    std::shared_ptr<QxPrizePackTableViewCell> cell(long row) {
        screen->prizePackTableView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<QxPrizePackTableViewCell>(
            screen->prizePackTableView()->cellForRowAtIndexPath(
                NSIndexPath::indexPathForRowInSection(row, 0)));
    }
    // Whether a progress display turned into that text alone.
    static bool hudSaid(const std::string& text) {
        // Searches the recorded history, because the display may already be gone by the time the
        // test looks. Call resetHistory() before the step if an earlier display must not count.
        for (const auto& e : QzProgressDisplay::history())
            if (e.text == text && e.mode == QzProgressDisplayMode::Text) return true;
        return false;
    }
    // Looks for the moment a display appeared with the text, whatever its mode, while hudSaid()
    // asks for the text-only mode.
    static bool hudShown(const std::string& text) {
        for (const auto& e : QzProgressDisplay::history())
            if (e.text == text && e.what == "shown") return true;
        return false;
    }
    // Tests take this number before a step and compare it afterwards, so alerts of earlier steps
    // do not matter.
    std::size_t alerts() const { return UIAlertView::shownAlerts().size(); }
    std::string pasteboard() const { return UIPasteboard::generalPasteboard().string().value_or("<none>"); }
    // Turns each fault the API peer has noted into a failure of the running test.
    void expectNoFaults() {
        for (const auto& f : api.faults()) ADD_FAILURE() << f;
    }

    // Only the snapshot test needs these pictures; the other tests check texts, frames and
    // requests.
    void drawImages() {
        drawBarImages();
        drawPlaceholders({{"qqq_tab_line_gray", "320", "1", "DCDCDC", " "},
                          {"qqq_tab_line", "80", "2", "D5714A", " "},
                          {"qqq_icon_packs", "57", "57", "D5714A", "礼包"},
                          {"qqq_receive_off", "11", "15", "FBEDE7", " "},
                          {"qqq_receive_on", "11", "15", "D5714A", " "}});
    }

    // These three are set by open() and are null before it. screen is the pack tab belonging to
    // centre, and nav is what root presents.
    std::shared_ptr<QxAccountMainViewController> centre;
    std::shared_ptr<QxNavigationViewController> nav;
    std::shared_ptr<QxPrizePackViewController> screen;
    std::shared_ptr<std::vector<std::string>> marks;
    // Holding these keeps the two mark observers registered; TearDown clears them before anything
    // else.
    std::vector<NSNotificationCenter::Observation> observations;
    std::string savedTz;
    bool hadTz = false;
};

// Sends the same objects through the parser and through the screen. With today at 2024-05-15, a
// pack ending on that day has already expired, and one ending on 2024-05-16 can still be claimed.
TEST_F(PrizePackScreenTest, PackStatesFollowTheDatesAroundToday) {
    struct Case {
        const char* name;
        Json::Value object;
        int state;
    };
    // Has a claim day and an end day still to come; the claim day decides, so the state is Claimed
    // and not Claimable.
    Json::Value both = pack("b", "both", "2024-05-16", "2024-05-01");
    Json::Value number = pack("n", "number", nullptr);
    // A number instead of a text: the key is present but gives no readable day, and such a pack
    // stays claimable, as does one with "15/05/2024".
    number["end_time"] = 20240516;
    const Case cases[] = {
        {"ended yesterday", pack("1", "yesterday", "2024-05-14"), QxPrizePack::Expired},
        {"ends today", pack("2", "today", "2024-05-15"), QxPrizePack::Expired},
        {"ends tomorrow", pack("3", "tomorrow", "2024-05-16"), QxPrizePack::Claimable},
        {"claimed", pack("4", "claimed", nullptr, "2024-05-01", "CODE4"), QxPrizePack::Claimed},
        {"time wins", both, QxPrizePack::Claimed},
        {"neither key", pack("5", "neither", nullptr), QxPrizePack::Neither},
        {"unreadable day", pack("6", "unreadable", "15/05/2024"), QxPrizePack::Claimable},
        {"day of another kind", number, QxPrizePack::Claimable},
    };
    // Collects all the cases in one answer, so the list below also shows that expired, claimed and
    // keyless packs are left out.
    Json::Value answer = list({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QxPrizePack::prizePackWithDictionary(c.object)->state, c.state);
        answer["libao"].append(c.object);
    }
    answer["libao"].append(7);  // no pack object: skipped
    answer["libao"].append("x");
    api.setPrizePackAnswer("libao", answer);
    open();

    // Only the claimable packs are rows, each with its expiry day and a claim button.
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"tomorrow", "unreadable", "number"}));
    EXPECT_EQ(cell(0)->packDeatilsLabel()->text(), "过期时间：2024-05-16");
    // The unreadable day is not shown as it came: the label keeps its caption with nothing after
    // it.
    EXPECT_EQ(cell(1)->packDeatilsLabel()->text(), "过期时间：");
    EXPECT_FALSE(cell(0)->actionButton()->isHidden());
    EXPECT_TRUE(cell(0)->packCommentLabel()->isHidden());
    EXPECT_EQ(cell(0)->packState(), 0);

    // What went out: the beginner card without parameters, the list with the user and page 1.
    const auto listAsked = api.prizePackRequests("libao");
    ASSERT_EQ(listAsked.size(), 1u);
    EXPECT_EQ(listAsked[0].queryValue("uid"), "7");
    EXPECT_EQ(listAsked[0].queryValue("p"), "1");
    EXPECT_EQ(api.prizePackRequests("xsk").size(), 1u);
    // The claimed list is not fetched in advance; its first request goes out when the player turns
    // to its tab.
    EXPECT_TRUE(api.prizePackRequests("mylibao").empty());
    expectNoFaults();

    // The claimed list keeps only claimed packs, with code and day, and no button.
    Json::Value claimed =
        array({pack("4", "claimed", nullptr, "2024-05-01", "CODE4"), pack("3", "open", "2024-06-01")});
    // The second pack has only an end day, so it must be filtered out even though the server put
    // it in the claimed list.
    api.setPrizePackAnswer("mylibao", claimed);
    // One answer is expected, since the claimed tab asks for its list alone. Turning to the
    // claimable tab asks for the beginner card too and needs two.
    expectAnswers(1, [&] { driver.tap(driver.find("text=已领取礼包")); });
    EXPECT_EQ(rowNames(), std::vector<std::string>{"claimed"});
    EXPECT_EQ(cell(0)->packDeatilsLabel()->text(), "激活码：CODE4");
    EXPECT_EQ(cell(0)->packCommentLabel()->text(), "领取日期：2024-05-01");
    EXPECT_FALSE(cell(0)->packCommentLabel()->isHidden());
    EXPECT_TRUE(cell(0)->actionButton()->isHidden());
    // The claimed layout places the title 10 points from the top, with the code and the day as
    // further texts in the row.
    EXPECT_EQ(cell(0)->packTitleLabel()->frame().origin.y, 10);
    EXPECT_EQ(api.prizePackRequests("mylibao").at(0).queryValue("p"), "1");
}

TEST_F(PrizePackScreenTest, PullsAskForPageOneAndTheNextPageAndIsviewDecides) {
    // Chooses the answer by the page asked for: two packs on page 1, one on page 2 and an empty
    // list from page 3 on. The rows therefore show which pages were asked for and how they were
    // joined.
    api.setPrizePackAnswerer("libao", [](const HttpRequest& r) {
        const std::string p = r.queryValue("p");
        Json::Value v = p == "1"   ? list({pack("1", "one", "2024-06-01"), pack("2", "two", "2024-06-01")})
                        : p == "2" ? list({pack("3", "three", "2024-06-01")})
                                   : list({});
        return HttpResponse{200, {}, Json::writeString(Json::StreamWriterBuilder(), v)};
    });
    open();
    ASSERT_EQ(rowNames(), (std::vector<std::string>{"one", "two"}));
    auto header = screen->refreshHeader();
    auto footer = screen->refreshFooter();
    EXPECT_EQ(header->titleForState(UIPullRefreshState::Idle), "下拉可以刷新");
    EXPECT_EQ(header->titleForState(UIPullRefreshState::Pulling), "松开马上刷新");
    EXPECT_EQ(header->titleForState(UIPullRefreshState::Refreshing), "正在刷新...");
    EXPECT_EQ(footer->titleForState(UIPullRefreshState::Idle), "上拉可以加载更多数据");
    EXPECT_EQ(footer->titleForState(UIPullRefreshState::Pulling), "松开马上加载更多数据");
    EXPECT_EQ(footer->titleForState(UIPullRefreshState::Refreshing), "正在刷新...");

    // An upward pull asks for the next page. Two answers are awaited because a refresh of the
    // claimable list also asks for the beginner card.
    expectAnswers(2, [&] { pull(false); });
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"one", "two", "three"}));
    expectAnswers(2, [&] { pull(false); });  // page 3 is empty: the list stays
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"one", "two", "three"}));
    // An empty page must still end the refresh, or the header or footer would stay in its running
    // state.
    EXPECT_FALSE(header->isRefreshing());
    EXPECT_FALSE(footer->isRefreshing());
    // Page 1 replaces the list and does not extend it: three rows become two, not five.
    expectAnswers(2, [&] { pull(true); });  // from page 1 again
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"one", "two"}));
    std::vector<std::string> pages;
    for (const auto& r : api.prizePackRequests("libao")) pages.push_back(r.queryValue("p"));
    // The order covers the first load, the two upward pulls and the downward pull, which resets
    // the page count to 1.
    EXPECT_EQ(pages, (std::vector<std::string>{"1", "2", "3", "1"}));

    // "isview" 1: the page-1 answer empties the list and shows nothing; the card hides only on the next
    // appearance.
    api.setPrizePackAnswer("libao", list({pack("1", "one", "2024-06-01")}, 1));
    // The answer does contain a pack, so the empty list comes from "isview" and not from missing
    // data.
    expectAnswers(2, [&] { pull(true); });
    EXPECT_TRUE(rowNames().empty());
    expectNoFaults();
}

// Each answer must be stored by the list and page of its request, not by the tab that is open when
// it arrives. To show this, one answer is held at the peer while the player changes tabs.
TEST_F(PrizePackScreenTest, AnAnswerFillsTheListAndPageItWasSentFor) {
    api.setPrizePackAnswer("libao", list({pack("1", "one", "2024-06-01"), pack("2", "two", "2024-06-01")}));
    open();
    // Page 2 of the claimable list is held back while the player turns to the claimed list.
    api.setPrizePackAnswerer("libao", [](const HttpRequest&) {
        HttpResponse r{
            200, {}, R"({"isview":0,"libao":[{"id":"3","name":"three","end_time":"2024-06-01"}]})"};
        // The peer receives the request but holds the answer until peer.release().
        r.delivery = HttpResponse::Delivery::StallUntilRelease;
        return r;
    });
    api.setPrizePackAnswer("mylibao", array({pack("9", "mine", nullptr, "2024-05-01", "C9")}));
    // Taken before the refresh starts, so the later counts cover all three requests: the beginner
    // card, the claimed list and the held page 2.
    const std::size_t before = HttpCore::outcomesPosted();
    screen->refreshFooter()->beginRefreshing();
    // Makes sure page 2 has reached the peer before the tab changes; otherwise the switch could
    // come before the request and the late answer would not be tested.
    ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(10)));
    switchTab(1);  // ends the running refresh and starts the claimed list's
    // Waits for two outcomes only, since the third cannot come before the release.
    ASSERT_TRUE(HttpCore::waitForOutcomesPosted(before + 2, 10));  // the beginner card and the claimed list
    driver.settle();
    EXPECT_EQ(screen->listType(), 1);
    EXPECT_EQ(rowNames(), std::vector<std::string>{"mine"});
    // The header belongs to both lists, so the refresh begun for the claimed list has to end even
    // though page 2 is still on its way.
    EXPECT_FALSE(screen->refreshHeader()->isRefreshing());

    // The late page 2 goes to the claimable list, behind its page 1, and leaves the claimed list alone.
    peer.release();
    // The count still starts from before, so the held page is the third outcome.
    answered(before, 3);
    // Two packs from page 1 and one from the late page 2. Appending to the visible list would have
    // given two claimed packs instead.
    EXPECT_EQ(screen->unclaimedPrizePackArray().size(), 3u);
    EXPECT_EQ(screen->claimedPrizePackArray().size(), 1u);
    EXPECT_EQ(rowNames(), std::vector<std::string>{"mine"});
    EXPECT_EQ(api.prizePackRequests("libao").back().queryValue("p"), "2");
    EXPECT_EQ(api.prizePackRequests("mylibao").back().queryValue("p"), "1");
}

// Only the integers 0 and 2 in "error" lead to an alert. For 0 the text is the screen's own and
// the server's "ok" is not shown; for 2 the server's "msg" is shown. Other values, kinds and
// bodies end without an alert.
TEST_F(PrizePackScreenTest, ClaimAnswersByTheirError) {
    struct Case {
        const char* name;
        HttpResponse answer;
        const char* title;  // null: no alert
        const char* message;
    };
    const Case cases[] = {
        {"claimed", text(R"({"error":0,"msg":"ok"})"), "提示", "领取成功，请到已领取礼包中查看"},
        {"refused", text(R"({"error":2,"msg":"已经领过了"})"), "提示", "已经领过了"},
        {"other value", text(R"({"error":5,"msg":"x"})"), nullptr, nullptr},
        {"no error", text(R"({"msg":"x"})"), nullptr, nullptr},
        {"not an integer", text(R"({"error":0.5,"msg":"x"})"), nullptr, nullptr},
        {"error of another kind", text(R"({"error":[0],"msg":"x"})"), nullptr, nullptr},
        {"no object", text(R"([0])"), nullptr, nullptr},
        {"not JSON", text("<html>"), nullptr, nullptr},
    };
    api.setPrizePackAnswer("libao",
                           list({pack("11", "first", "2024-06-01"), pack("12", "second", "2024-06-01")}));
    open();
    // The cases run on one open screen, so each must leave both rows and the claimable tab as it
    // found them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.setPrizePackResponse("receivelibao", c.answer);
        const std::size_t shown = alerts();
        // Claims the second row, so that a request naming the first pack or a row number would
        // show up in the check of "pid" below.
        expectAnswers(1, [&] { driver.tap(cell(1)->actionButton()); });
        EXPECT_TRUE(hudShown("正在领取..."));
        // A silent case must leave the number of alerts unchanged; there is then no alert to
        // press.
        if (!c.title) {
            EXPECT_EQ(alerts(), shown);
            continue;
        }
        ASSERT_EQ(alerts(), shown + 1);
        auto alert = UIAlertView::lastShownAlert();
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        // Index 0 never confirms a successful claim, so the pack stays and the next case can claim
        // the same row again.
        alert->pressButtonAtIndex(0);  // "确定" of a plain alert, "取消" of a confirmation
        driver.settle();
    }
    // The claims carried the user and the pack; the rows are all still there (every alert was cancelled).
    for (const auto& r : api.prizePackRequests("receivelibao")) {
        EXPECT_EQ(r.queryValue("uid"), "7");
        EXPECT_EQ(r.queryValue("pid"), "12");
    }
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(screen->listType(), 0);
    // Answers alone do not change the floating button's mark; that takes a confirmed claim.
    EXPECT_TRUE(marks->empty());
    expectNoFaults();
}

// A pack leaves the claimable list on "确定", not when the server answers. The same press sets the
// mark by what is left and opens the claimed list.
TEST_F(PrizePackScreenTest, ConfirmedClaimsRemoveTheirPackSetTheMarkAndOpenTheClaimedList) {
    api.setPrizePackAnswer("libao",
                           list({pack("11", "first", "2024-06-01"), pack("12", "second", "2024-06-01")}));
    api.setPrizePackAnswer("receivelibao", Json::Value(Json::objectValue));
    api.setPrizePackResponse("receivelibao", text(R"({"error":0,"msg":""})"));
    api.setPrizePackAnswer("mylibao", array({pack("12", "second", nullptr, "2024-05-15", "C12")}));
    open();

    // The claim of "first" is answered; before its "确定" a refresh turns the rows round (new objects).
    expectAnswers(1, [&] { driver.tap(cell(0)->actionButton()); });
    // Keeps the alert for "first" so that it can be pressed after the rows have changed.
    auto alert = UIAlertView::lastShownAlert();
    api.setPrizePackAnswer("libao",
                           list({pack("12", "second", "2024-06-01"), pack("11", "first", "2024-06-01")}));
    // Swaps the order while the alert is up. "first" moves from row 0 to row 1, so removing by the
    // old row would take "second" away, and comparing object pointers would find nothing.
    expectAnswers(2, [&] { screen->refreshHeader()->beginRefreshing(); });
    ASSERT_EQ(rowNames(), (std::vector<std::string>{"second", "first"}));
    // The awaited answer is the first page of the claimed list, which the confirmation opens.
    expectAnswers(1, [&] {
        alert->pressButtonWithTitle("确定");
        driver.settle();
    });
    // One claimable pack is left, so the mark is shown.
    EXPECT_EQ(*marks, std::vector<std::string>{QxAssistiveTouch::kShowMarkNotification});
    EXPECT_EQ(screen->segmentedControl()->selectedIndex(), 1);
    EXPECT_EQ(screen->listType(), 1);
    ASSERT_EQ(screen->unclaimedPrizePackArray().size(), 1u);
    EXPECT_EQ(screen->unclaimedPrizePackArray()[0]->prizePackName, "second");
    // This row comes from the claimed list's answer; the claimable pack of the same name is
    // checked through its own array above.
    EXPECT_EQ(rowNames(), std::vector<std::string>{"second"});
    EXPECT_EQ(api.prizePackRequests("mylibao").back().queryValue("p"), "1");

    // "取消" keeps the pack; the last one claimed and confirmed hides the mark.
    api.setPrizePackAnswer("libao", list({pack("12", "second", "2024-06-01")}));
    // Turning back fetches the claimable list again, which now holds "second" alone.
    expectAnswers(2, [&] { driver.tap(driver.find("text=可领取礼包")); });
    expectAnswers(1, [&] { driver.tap(cell(0)->actionButton()); });
    // Cancelling sends no request, so settling is enough and there is no answer to wait for.
    UIAlertView::lastShownAlert()->pressButtonWithTitle("取消");
    driver.settle();
    EXPECT_EQ(rowNames(), std::vector<std::string>{"second"});
    // Still the one mark from the first confirmation: cancelling posts neither notification.
    EXPECT_EQ(marks->size(), 1u);
    expectAnswers(1, [&] { driver.tap(cell(0)->actionButton()); });
    expectAnswers(1, [&] {
        UIAlertView::lastShownAlert()->pressButtonWithTitle("确定");
        driver.settle();
    });
    // Nothing claimable is left after this confirmation, so the last notification is the one that
    // hides the mark.
    EXPECT_EQ(marks->back(), QxAssistiveTouch::kHideMarkNotification);
    EXPECT_TRUE(screen->unclaimedPrizePackArray().empty());
    expectNoFaults();
}

// Two alerts are open at once, each for its own code. Keeping just the last tapped code in the
// screen would copy CODE-B when the first alert is confirmed.
TEST_F(PrizePackScreenTest, OnlyThePressedAlertsCodeIsCopied) {
    api.setPrizePackAnswer("mylibao", array({pack("1", "a", nullptr, "2024-05-01", "CODE-A"),
                                             pack("2", "b", nullptr, "2024-05-02", "CODE-B")}));
    open();
    expectAnswers(1, [&] { switchTab(1); });
    ASSERT_EQ(rowNames(), (std::vector<std::string>{"a", "b"}));
    driver.tap(cell(0));
    driver.settle();
    auto first = UIAlertView::lastShownAlert();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->message(), "激活码：CODE-A，点击确定复制");
    // The row is deselected after the tap, so it does not stay highlighted and can be tapped
    // again.
    EXPECT_FALSE(screen->prizePackTableView()->indexPathForSelectedRow());
    // A second alert while the first is up (the row tapped from behind it).
    screen->prizePackTableView()->tapRowAtIndexPath(NSIndexPath::indexPathForRowInSection(1, 0));
    driver.settle();
    auto second = UIAlertView::lastShownAlert();
    // Without two separate alerts the presses below would not prove which code belongs to which.
    ASSERT_NE(first, second);
    second->pressButtonWithTitle("取消");
    driver.settle();
    // SetUp emptied the pasteboard, so this shows that cancelling wrote nothing.
    EXPECT_EQ(pasteboard(), "<none>");
    first->pressButtonWithTitle("确定");
    driver.settle();
    EXPECT_EQ(pasteboard(), "CODE-A");

    // Claimable rows offer nothing on a tap.
    const std::size_t shown = alerts();
    api.setPrizePackAnswer("libao", list({pack("3", "open", "2024-06-01")}));
    expectAnswers(2, [&] { switchTab(0); });
    // Taps the title and not the claim button, which would send a claim.
    driver.tap(cell(0)->packTitleLabel());
    driver.settle();
    EXPECT_EQ(alerts(), shown);
}

TEST_F(PrizePackScreenTest, TheBeginnerCardIsClaimedForTheChosenServer) {
    Json::Value card;
    card["isview"] = 0;
    // The two null values turn into objects when their keys are set below; the 5 stays a number
    // and serves as the bad element.
    card["server"] = array({Json::Value(), Json::Value(), 5});
    // The index is written 0u because a plain 0 could also be taken as a null pointer to a key
    // name.
    card["server"][0u]["id"] = "s1";
    card["server"][0u]["name"] = "一区";
    // One id is a text and the other a number; both must reach the claim request as the text of
    // "server_id", here "s1" and "9".
    card["server"][1u]["id"] = 9;
    card["server"][1u]["name"] = "二区";
    api.setPrizePackAnswer("xsk", card);
    api.setPrizePackResponse("receivexsk", text(R"({"error":0,"msg":"","card":"XSK-77"})"));
    open();
    ASSERT_TRUE(screen->isBeginnerCardShow());
    EXPECT_EQ(screen->serversArray().size(), 2u);  // the bad element is no server
    ASSERT_TRUE(driver.find("name=beginnerCardView")) << driver.dump();
    EXPECT_EQ(screen->currentServerNameLabel()->text(), "选择服务器");

    // The dimmed area closes the panel and claims nothing.
    driver.tap(driver.find("name=beginnerPackClaimButton"));
    driver.settle();
    // Keeps its own reference to the panel's base view, so that its removal can be checked after
    // the screen has let go of it.
    auto base = screen->controlBaseView();
    ASSERT_TRUE(base);
    // The base lies on the navigation controller's view, so it covers the navigation bar as well
    // as the pack tab.
    EXPECT_EQ(base->superview(), nav->view());
    EXPECT_TRUE(base->frame() == nav->view()->bounds());
    // A point near the corner, which belongs to the dimmed area and not to the panel in the
    // middle.
    driver.tapAt(CGPointMake(5, 5));
    driver.settle();
    EXPECT_FALSE(base->superview());
    EXPECT_TRUE(api.prizePackRequests("receivexsk").empty());

    // Choosing a server claims at once for it; "确定" copies the card; the line reads "选择服务器" again.
    driver.tap(driver.find("name=beginnerPackClaimButton"));
    driver.settle();
    // Tapping the row is itself the claim; there is no further button to press.
    expectAnswers(1, [&] { driver.tap(driver.find("name=serverRow1")); });
    EXPECT_FALSE(screen->controlBaseView());
    ASSERT_EQ(api.prizePackRequests("receivexsk").size(), 1u);
    // The second row has the numeric id 9, so this also rules out that the row number 1 is sent.
    EXPECT_EQ(api.prizePackRequests("receivexsk")[0].queryValue("server_id"), "9");
    auto alert = UIAlertView::lastShownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "领取成功");
    EXPECT_EQ(alert->message(), "兑换码：XSK-77,点击确定复制兑换码");
    // -1 means that no server is chosen. The choice is cleared once the claim is answered, so the
    // next claim has to start from the panel again.
    EXPECT_EQ(screen->currentServerNumber(), -1);
    EXPECT_EQ(screen->currentServerNameLabel()->text(), "选择服务器");
    alert->pressButtonWithTitle("确定");
    driver.settle();
    EXPECT_EQ(pasteboard(), "XSK-77");

    // Refused: the server's text.
    api.setPrizePackResponse("receivexsk", text(R"({"error":2,"msg":"本服已领取"})"));
    driver.tap(driver.find("name=beginnerPackClaimButton"));
    driver.settle();
    // The first row this time, whose id is a text.
    expectAnswers(1, [&] { driver.tap(driver.find("name=serverRow0")); });
    EXPECT_EQ(api.prizePackRequests("receivexsk").back().queryValue("server_id"), "s1");
    EXPECT_EQ(UIAlertView::lastShownAlert()->message(), "本服已领取");
    UIAlertView::lastShownAlert()->pressButtonWithTitle("确定");
    driver.settle();

    // A row the server list no longer has (a newer answer has one server) claims nothing.
    driver.tap(driver.find("name=beginnerPackClaimButton"));
    driver.settle();
    // The panel was opened with two rows. The shorter answer arrives while it is still up.
    card["server"].resize(1);
    api.setPrizePackAnswer("xsk", card);
    expectAnswers(1, [&] { screen->requestBeginnerCard(); });
    ASSERT_TRUE(screen->serversTableView());
    EXPECT_EQ(screen->serversArray().size(), 1u);
    // Taps row 1 directly when just one server is left, as a player could with a row drawn before
    // the answer. Using it as an index without a check would read past the end of the list.
    screen->serversTableView()->tapRowAtIndexPath(NSIndexPath::indexPathForRowInSection(1, 0));
    driver.settle();
    EXPECT_FALSE(screen->controlBaseView());
    // Still two claims, the one for "9" and the one for "s1".
    EXPECT_EQ(api.prizePackRequests("receivexsk").size(), 2u);

    // Only the claimable list shows the card.
    expectAnswers(1, [&] { switchTab(1); });
    EXPECT_FALSE(driver.find("name=beginnerCardView"));
    expectNoFaults();
}

// Three outcomes are told apart. A lost connection or an error status shows the error and keeps
// the rows; a body that is not a JSON object keeps them without a message; an object without
// usable packs counts as an empty page 1 and clears them.
TEST_F(PrizePackScreenTest, FailedAndMalformedAnswersKeepTheRows) {
    api.setPrizePackAnswer("libao", list({pack("1", "one", "2024-06-01")}));
    api.setPrizePackAnswer("mylibao", array({pack("2", "mine", nullptr, "2024-05-01", "C2")}));
    open();
    HttpResponse closed;
    // The peer closes the connection without an answer, so no status or body reaches the client.
    closed.delivery = HttpResponse::Delivery::CloseUnanswered;
    struct Case {
        const char* name;
        HttpResponse answer;
        bool failed;            // the error display
        std::size_t claimable;  // rows after a page-1 answer
    };
    // The 500 answer carries a well-formed list with another pack, so keeping the old row shows
    // that the status is checked before the body is used.
    const Case cases[] = {
        {"no answer", closed, true, 1},
        {"server error", text(R"({"isview":0,"libao":[{"id":"8","name":"x","end_time":"2024-06-01"}]})", 500),
         true, 1},
        {"not JSON", text("<html>"), false, 1},
        {"wrong kind", text("[1,2]"), false, 1},
        {"no list", text(R"({"isview":0,"libao":{"id":"8"}})"), false, 0},
        {"bad elements", text(R"({"isview":0,"libao":[1,"x",null,[]]})"), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores a good list with one row first, because the last cases empty it and the next
        // one needs a row to keep or lose.
        api.setPrizePackAnswer("libao", list({pack("1", "one", "2024-06-01")}));
        expectAnswers(2, [&] { screen->refreshHeader()->beginRefreshing(); });
        ASSERT_EQ(rowNames().size(), 1u);
        // Drops the displays of the loading step and of earlier cases, so hudSaid() below speaks
        // for this answer alone.
        QzProgressDisplay::resetHistory();
        api.setPrizePackResponse("libao", c.answer);
        expectAnswers(2, [&] { pull(true); });
        EXPECT_EQ(hudSaid("请求失败，请检查你的网络"), c.failed);
        EXPECT_EQ(rowNames().size(), c.claimable);
        // Each kind of failure has to end the refresh too, or later pulls would find one still
        // running.
        EXPECT_FALSE(screen->refreshHeader()->isRefreshing());
        EXPECT_FALSE(screen->refreshFooter()->isRefreshing());
    }

    // The claimed list: its own failure text; an object is no claimed list.
    expectAnswers(1, [&] { switchTab(1); });
    ASSERT_EQ(rowNames(), std::vector<std::string>{"mine"});
    // The three answers are a lost connection, an object where an array is due, and an array with
    // status 404. The row stays in each case.
    for (const auto& answer : {closed, text("{}"), text("[1]", 404)}) {
        QzProgressDisplay::resetHistory();
        api.setPrizePackResponse("mylibao", answer);
        expectAnswers(1, [&] { pull(true); });
        EXPECT_EQ(rowNames(), std::vector<std::string>{"mine"});
    }
    // The history is reset in each round, so this text comes from the last answer, the one with
    // status 404.
    EXPECT_TRUE(hudSaid("请求失败，请检查网络"));

    // A failed claim: its text, no alert, the rows kept.
    api.setPrizePackAnswer("libao", list({pack("1", "one", "2024-06-01")}));
    expectAnswers(2, [&] { switchTab(0); });
    // The second answer says "error":0 but has status 502, so it must not pass for a successful
    // claim.
    for (const auto& answer : {closed, text(R"({"error":0})", 502)}) {
        QzProgressDisplay::resetHistory();
        api.setPrizePackResponse("receivelibao", answer);
        const std::size_t shown = alerts();
        expectAnswers(1, [&] { driver.tap(cell(0)->actionButton()); });
        EXPECT_TRUE(hudSaid("请求失败，请检查网络！"));
        EXPECT_EQ(alerts(), shown);
        EXPECT_EQ(rowNames(), std::vector<std::string>{"one"});
    }
    EXPECT_TRUE(marks->empty());
}

// Goes through the claimable list, the server panel and the claimed list at two screen sizes.
// Besides the pictures it checks that the table and panel stay within the window and that the
// texts fit.
TEST_F(PrizePackScreenTest, SnapshotsShowTheListsTheCardAndThePanelWhole) {
    drawImages();
    Json::Value card;
    card["isview"] = 0;
    card["server"] = Json::Value(Json::arrayValue);
    // Twelve servers with long names make a list that puts the panel's height limit to the test.
    for (int i = 1; i <= 12; ++i) {
        Json::Value s;
        s["id"] = i;
        s["name"] = "双线" + std::to_string(i) + "区 · 龙腾四海";
        card["server"].append(s);
    }
    api.setPrizePackAnswer("xsk", card);
    api.setPrizePackAnswer(
        "libao", list({pack("1", "新手成长大礼包", "2024-06-01"), pack("2", "周末登录礼包", "2024-05-20"),
                       pack("3", "充值回馈豪华礼包", "2024-12-31")}));
    api.setPrizePackAnswer("mylibao",
                           array({pack("6", "公测纪念礼包", nullptr, "2024-05-01", "A8F3-K29D-77QX-M1ZP"),
                                  pack("7", "新手成长大礼包", nullptr, "2024-05-10", "ZX81Q")}));
    struct Size {
        const char* suffix;
        CGSize size;
    };
    // The centre is opened anew for each size, so that its views are laid out for the new bounds
    // from the start.
    for (const Size& s : {Size{"-small", CGSizeMake(320, 480)}, Size{"-large", CGSizeMake(414, 736)}}) {
        SCOPED_TRACE(s.suffix);
        UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, s.size.height, s.size.width));
        window->setFrame(UIScreen::mainScreen()->bounds());
        open();
        // Lets half a second of virtual time pass, so that the picture does not catch a movement
        // halfway.
        driver.wait(0.5);
        ASSERT_TRUE(driver.find("name=beginnerCardView"));
        for (const auto& issue : UILayoutCheck::checkScreen()) ADD_FAILURE() << issue.message;
        snapshotScreen(std::string(s.suffix) + "-claimable");
        const CGRect table =
            screen->prizePackTableView()->convertRectToView(screen->prizePackTableView()->bounds(), nullptr);
        // The table must end within the window, or its last rows could not be scrolled fully into
        // view. The half point allows for rounding.
        EXPECT_LE(table.origin.y + table.size.height, window->bounds().size.height + 0.5);

        driver.tap(driver.find("name=beginnerPackClaimButton"));
        driver.settle();
        driver.wait(0.5);
        auto panel = driver.find("name=serverPanel");
        ASSERT_TRUE(panel);
        const CGRect p = panel->convertRectToView(panel->bounds(), nullptr);
        EXPECT_GE(p.origin.y, 0);
        EXPECT_LE(p.origin.y + p.size.height, window->bounds().size.height);
        // Equal margins on both sides give 2 * x + width = window width, so this checks that the
        // panel is centred to within one point.
        EXPECT_NEAR(p.origin.x * 2 + p.size.width, window->bounds().size.width, 1);
        for (const auto& issue : UILayoutCheck::checkScreen()) ADD_FAILURE() << issue.message;
        snapshotScreen(std::string(s.suffix) + "-servers");
        // Closes the panel without choosing a server, so no claim is sent and the tab switch below
        // has just its own answer to wait for.
        screen->dismissServerListView();
        driver.settle();

        expectAnswers(1, [&] { switchTab(1); });
        driver.wait(0.5);
        for (const auto& issue : UILayoutCheck::checkScreen()) ADD_FAILURE() << issue.message;
        snapshotScreen(std::string(s.suffix) + "-claimed");
        // The first code is long and the second short; neither they nor the claim days may be cut
        // off.
        for (long row = 0; row < 2; ++row) {
            EXPECT_TRUE(cell(row)->packDeatilsLabel()->textFits());
            EXPECT_TRUE(cell(row)->packCommentLabel()->textFits());
        }
        // Root must be free again before the next round's open() can present a new centre.
        root->dismissViewControllerAnimated(false);
        driver.settle();
    }
}

}  // namespace
