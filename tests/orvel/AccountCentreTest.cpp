// The account centre as the floating button opens it: a QxNavigationViewController presented on the root,
// its tabs from a real initialisation answer, its pages from the loopback HTTP and API peers. Page requests
// per tab kind, opening on an entry and coming back from a pushed screen, tab changes and transitions, the
// back button over the page history, failures and refused schemes, and portrait snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "orvel/Class/View/AccountCenter/QxAccountMainViewController.h"
#include "orvel/Class/View/AccountCenter/QxBindingPhoneViewController.h"
#include "orvel/Class/View/AccountCenter/QxChangePasswordViewController.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "runtime/device/ASIdentifierManager.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/URLEscaping.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UILayoutCheck.h"
#include "tests/orvel/FacadeFixture.h"
#include "tests/support/PeerCrypto.h"

namespace {

using qz::test::HttpRequest;
using qz::test::HttpResponse;

// SetUp installs this id in the identifier manager, and the customer service check expects it
// after the uid, as "7|" plus this id, so both places must go on sharing the one constant.
constexpr const char* kAdvertisingId = "1E2DFA89-496A-47FD-9941-DF1FC4E6484A";

// The link goes into the href unescaped, so pass only text that needs no quoting. A relative link
// resolves against the folder of the page that holds it: "next.html" on /bbs/index.php leads to
// /bbs/next.html.
std::string html(const std::string& title, const std::string& link) {
    return "<html><body><h1>" + title + "</h1><a href=\"" + link + "\">more</a></body></html>";
}

// A test calls configure first, then open, and only then the tab and back helpers, since centre
// and nav are null until open builds them. The helpers read the page through the centre's web view
// and the counted clicks through data, while the requests come from the peers.
class AccountCentreTest : public qz::test::FacadeTest {
  protected:
    // One menu item of the initialisation answer. name is the tab's title and the text tapTab
    // looks for; gourl is a keyword such as "bbs", a full page address, or "#" for a tab without a
    // page.
    struct Entry {
        std::string name;
        std::string gourl;
    };

    // The user is filled in here because the page addresses carry it: the forum's u decrypts to
    // "player01|secret9", and the customer service value starts with the uid 7. Changing these
    // values means changing those expectations too.
    void SetUp() override {
        FacadeTest::SetUp();
        ASIdentifierManager::sharedManager().setAdvertisingIdentifier(kAdvertisingId);
        const HttpResponse page{
            200, {{"Content-Type", "text/html; charset=utf-8"}}, html("page", "next.html")};
        // Each folder gets its own next.html, so the relative link of the shared page can be
        // followed from the forum, the strategy page and the free page alike.
        for (const char* path :
             {"/bbs/index.php", "/guide/", "/bbs/next.html", "/guide/next.html", "/free/next.html"})
            peer.addResponse(path, page);
        // Registered in escaped form, as the request arrives with %E6%B4%BB%E5%8A%A8 in its target
        // and not with the raw characters.
        peer.addResponse("/free/" + qz::url::escapeComponent("活动") + ".html", page);
        auto user = KUser::shareInstance();
        user->setUid("7");
        user->setName("player01");
        user->setPassword("secret9");
    }

    // The presentation is taken down while the fixture still holds both controllers, and settled
    // before they are released. The check on the presenter skips this when a test never opened the
    // centre or has already dismissed it.
    void TearDown() override {
        ASIdentifierManager::sharedManager().reset();
        if (nav && nav->presentingViewController()) {
            root->dismissViewControllerAnimated(false);
            driver.settle();
        }
        centre.reset();
        nav.reset();
        FacadeTest::TearDown();
    }

    // Left raw on purpose, with non-ASCII characters and a space, so that the escaping is the
    // centre's work. The request must arrive with the query q=%E4%B8%80%20%E4%BA%8C.
    std::string freePage() const { return peer.url("/free/活动.html?q=一 二"); }

    // The tests open entries by position: 2 is the strategy page, 3 the forum, 4 customer service
    // and 5 the free page. Append new entries at the end, and keep the list short enough that
    // index 9 stays outside it.
    std::vector<Entry> standardMenu() const {
        return {{"账户", "account"}, {"礼包", "libao"},    {"攻略", "gonglue"}, {"论坛", "bbs"},
                {"客服", "service"}, {"活动", freePage()}, {"敬请期待", "#"}};
    }

    // An initialisation whose answer carries the menu and the forum and strategy addresses.
    void configure(const std::vector<Entry>& menu) {
        Json::Value config;
        // This address already holds a query, while the strategy address below has none. The pair
        // covers both ways of adding parameters: "&sdk=i" after mod=forum, and "?sdk=i" after
        // /guide/.
        config["bbs"] = peer.url("/bbs/index.php?mod=forum");
        config["gonglue"] = peer.url("/guide/");
        // Typed as an array up front, so that an empty menu is sent as an empty list and not as
        // null.
        config["list"] = Json::Value(Json::arrayValue);
        for (const auto& e : menu) {
            Json::Value item;
            item["name"] = e.name;
            item["gourl"] = e.gourl;
            item["view"] = 0;
            config["list"].append(item);
        }
        config["notice"]["type"] = 0;
        Json::Value answer;
        answer["config"] = config;
        // The answer has to be in place before initialise, which asks for it.
        api.setAnswer(1, answer);
        initialise();
        // Drops whatever the initialisation counted, so that clicks and the size of the report
        // array start from nothing in the test.
        data->takeHitReportArray();
    }

    // The centre on an entry, presented as the floating button's menu presents it, settled.
    void open(std::size_t index) {
        // A new centre is built on each call, so a test may open several entries in turn if it
        // dismisses the last one first. The index is set before the presentation because the
        // centre picks its first tab from it. A failed ASSERT here leaves only this helper; the
        // calling test runs on.
        centre = std::make_shared<QxAccountMainViewController>();
        centre->setMenuIndex(index);
        nav = std::make_shared<QxNavigationViewController>();
        nav->initWithRootViewController(centre);
        ASSERT_TRUE(root->presentViewController(nav, true));
        ASSERT_TRUE(
            driver.waitFor([&] { return centre->appearance() == UIViewController::Appearance::Appeared; }));
        ASSERT_TRUE(idle());
    }

    // No page loading and no transition on its way.
    bool idle() {
        // A missing web view counts as idle, as on a tab that has shown no page yet. If the wait
        // times out, the && skips settle and the result is false; otherwise the comma discards
        // settle's result and yields true.
        return driver.waitFor([&] {
            auto web = centre->webPageView()->webView();
            return !web || !web->isLoading();
        }) && (driver.settle(), true);
    }

    // Finds the tab by its visible text, so the title must match the menu entry's name exactly.
    // Returning only when idle lets the caller check requests and titles at once.
    void tapTab(const std::string& title) {
        auto tab = driver.find("text=" + title);
        ASSERT_TRUE(tab) << title << "\n" << driver.dump();
        driver.tap(tab);
        ASSERT_TRUE(idle());
    }

    // Asserts that the button is shown before tapping it, so a test that expects a way back fails
    // here and not at some later page check.
    void tapBack() {
        ASSERT_FALSE(nav->backButton()->isHidden());
        driver.tap(nav->backButton());
        ASSERT_TRUE(idle());
    }

    bool backShown() const { return !nav->backButton()->isHidden(); }

    std::shared_ptr<UIWebView> web() const { return centre->webPageView()->webView(); }

    // Counted clicks of an event name (0 when none).
    int clicks(const std::string& name) const {
        // The count may be stored as text or as a number, so "2" and 2 both give 2. The first
        // entry with the name decides.
        for (const auto& e : data->hitReportArray())
            if (e["name"].asString() == name)
                return e["acc"].isString() ? std::stoi(e["acc"].asString()) : e["acc"].asInt();
        return 0;
    }

    // Compares only the start of the path, so "/bbs/" matches /bbs/index.php and /bbs/next.html
    // alike. The list covers the whole test so far, which is why a reload shows up as a second
    // entry and not as a fresh first one.
    std::vector<HttpRequest> pageRequests(const std::string& prefix) const {
        std::vector<HttpRequest> out;
        for (const auto& r : peer.requests())
            if (r.path.rfind(prefix, 0) == 0) out.push_back(r);
        return out;
    }

    // Keeps the order of arrival and any repeated name, so callers can check the order of the
    // fixed parameters and sort the rest themselves.
    std::vector<std::string> names(const HttpRequest& r) const {
        std::vector<std::string> out;
        for (const auto& item : r.queryItems) out.push_back(item.first);
        return out;
    }

    // The five images of the centre, as the demo bundle has them, beside the bar's.
    void drawImages() {
        drawBarImages();
        drawPlaceholders({{"qqq_tab_line_gray", "320", "1", "DCDCDC", " "},
                          {"qqq_tab_line", "80", "2", "D5714A", " "},
                          {"qqq_user", "39", "39", "8FB8E8", "头像"},
                          {"qqq_icon_lock", "22", "22", "F0A040", " "},
                          {"qqq_icon_phone", "22", "22", "50B070", " "}});
    }

    // ADD_FAILURE does not stop the test, so one run lists all the layout issues of the screen.
    void expectLayoutClean() {
        for (const auto& issue : UILayoutCheck::checkScreen()) ADD_FAILURE() << issue.message;
    }

    std::shared_ptr<QxAccountMainViewController> centre;
    std::shared_ptr<QxNavigationViewController> nav;
};

TEST_F(AccountCentreTest, EachKindRequestsItsPage) {
    configure(standardMenu());
    open(0);
    // Serves as the key for decrypting u and k below, and must also travel in the query as s, or
    // the receiver could not decrypt them.
    const std::string s = data->s();

    // Forum: the bbs address (it holds "?"), then sdk and version, then u, k and s.
    tapTab("论坛");
    auto forum = pageRequests("/bbs/");
    ASSERT_EQ(forum.size(), 1u);
    EXPECT_EQ(forum[0].method, "GET");
    EXPECT_EQ(forum[0].path, "/bbs/index.php");
    auto got = names(forum[0]);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 3),
              (std::vector<std::string>{"mod", "sdk", "version"}));
    // Only mod, sdk and version have a fixed order. The last three may come in any order, so they
    // are sorted before the comparison.
    std::sort(got.begin() + 3, got.end());
    EXPECT_EQ(std::vector<std::string>(got.begin() + 3, got.end()),
              (std::vector<std::string>{"k", "s", "u"}));
    EXPECT_EQ(forum[0].queryValue("sdk"), "i");
    EXPECT_EQ(forum[0].queryValue("version"), "2.4");
    EXPECT_EQ(forum[0].queryValue("s"), s);
    // Decrypted and compared as plain text, which checks the key and the field order
    // "name|password" together.
    EXPECT_EQ(qz::test::peercrypto::decryptHex(forum[0].queryValue("u"), s), "player01|secret9");
    EXPECT_EQ(qz::test::peercrypto::decryptHex(forum[0].queryValue("k"), s), "ch01|1001");
    EXPECT_EQ(centre->title(), "游戏论坛");
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "游戏论坛");
    // A prefix check, because what follows the version is the encrypted part in no fixed order.
    // The "&" before sdk shows that the "?" of the configured address was noticed.
    EXPECT_EQ(centre->webPageView()->webPageString().rfind(
                  peer.url("/bbs/index.php?mod=forum&sdk=i&version=2.4&"), 0),
              0u);

    // Strategy: bare, "?" first.
    tapTab("攻略");
    auto guide = pageRequests("/guide/");
    ASSERT_EQ(guide.size(), 1u);
    EXPECT_EQ(guide[0].query, "sdk=i&version=2.4");
    EXPECT_EQ(centre->title(), "游戏攻略");

    // Customer service: the question page under the API root; the API peer decrypts u and k under s.
    tapTab("客服");
    auto service = api.calls(9);
    ASSERT_EQ(service.size(), 1u);
    EXPECT_EQ(service[0].request.method, "GET");
    EXPECT_EQ(service[0].value, std::string("7|") + kAdvertisingId);
    EXPECT_EQ(qz::test::peercrypto::decryptHex(service[0].k, service[0].s), "ch01|1001");
    EXPECT_EQ(centre->title(), "联系客服");

    // A free page: its address escaped as a whole, nothing added.
    tapTab("活动");
    auto free = pageRequests("/free/");
    ASSERT_EQ(free.size(), 1u);
    // The raw target is compared, since a decoded path would hide the escaping. The "?" and "="
    // keep their meaning, and the space becomes %20.
    EXPECT_EQ(free[0].target, "/free/%E6%B4%BB%E5%8A%A8.html?q=%E4%B8%80%20%E4%BA%8C");
    EXPECT_EQ(centre->title(), "活动");

    // "#": the no-data label and no request; the next web tab drops the label.
    const std::size_t before = peer.requestCount();
    tapTab("敬请期待");
    EXPECT_EQ(peer.requestCount(), before);
    auto label = driver.find("tag=333");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->visibleText(), "暂无数据!");
    EXPECT_FALSE(backShown());
    tapTab("攻略");
    EXPECT_FALSE(driver.find("tag=333"));
    // Two, because returning to a web tab loads its page again instead of showing the earlier one.
    EXPECT_EQ(pageRequests("/guide/").size(), 2u);
    // gtest evaluates the streamed message only when the check fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(api.faults().empty()) << api.faults().front();
}

TEST_F(AccountCentreTest, AddressesThatMayNotLoadEndAsFailedLoads) {
    std::vector<Entry> menu = standardMenu();
    menu.push_back({"本地", "file:///etc/passwd"});
    menu.push_back({"脚本", "javascript:alert(1)"});
    configure(menu);
    open(1);
    nslog::beginCapture();
    // Cleared after open, so the initialisation cannot fill it again. Opening on the gift tab
    // keeps page loads out of the counts taken below.
    data->bbsUrl.clear();  // a forum address the answer did not carry
    const std::size_t before = peer.requestCount();
    for (const char* tab : {"论坛", "本地", "脚本"}) {
        SCOPED_TRACE(tab);
        // Settles before the history is reset, so that late changes from the previous tab do not
        // land in this tab's history.
        driver.settle();
        QzProgressDisplay::resetHistory();
        tapTab(tab);
        auto history = QzProgressDisplay::history();
        ASSERT_FALSE(history.empty());
        EXPECT_EQ(history.back().text, "请求失败，请检查您的网络！");
        // The failure text stays for a second and then fades, so this wait lets it go before the
        // next tab is tried.
        driver.wait(1.5);
    }
    EXPECT_EQ(peer.requestCount(), before);
    const auto lines = nslog::captured();
    nslog::endCapture();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "地址为空"), lines.end());
    EXPECT_TRUE(UIApplication::sharedApplication()->openedURLs().empty());
}

TEST_F(AccountCentreTest, OpeningOnAnEntryAndComingBack) {
    configure(standardMenu());
    struct Case {
        std::size_t index;
        const char* title;
        const char* event;
        const char* child;
    };
    // The event of a free page (index 5) is counted under the account's name, though its title is
    // its own. Index 9 lies outside the seven entries and falls back to entry 0, so both 9 < 7
    // checks below expect 0.
    const Case cases[] = {{0, "账户中心", "账户(视图)点击", "QxAccountViewController"},
                          {1, "游戏礼包", "礼包(视图)点击", "QxPrizePackViewController"},
                          {2, "游戏攻略", "攻略(视图)点击", "QxWebViewController"},
                          {3, "游戏论坛", "论坛(视图)点击", "QxWebViewController"},
                          {4, "联系客服", "客服(视图)点击", "QxWebViewController"},
                          {5, "活动", "账户(视图)点击", "QxWebViewController"},
                          {9, "账户中心", "账户(视图)点击", "QxAccountViewController"}};  // outside: entry 0
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Emptied for each case, so a size of 1 afterwards means that this opening counted exactly
        // one click.
        data->takeHitReportArray();
        open(c.index);
        EXPECT_EQ(centre->segmentControl()->selectedIndex(), c.index < 7 ? static_cast<int>(c.index) : 0);
        EXPECT_EQ(centre->menuIndex(), c.index < 7 ? c.index : 0u);
        ASSERT_TRUE(centre->currentViewController());
        EXPECT_STREQ(centre->currentViewController()->className(), c.child);
        EXPECT_EQ(centre->currentViewController()->view()->superview(), centre->view());
        EXPECT_EQ(centre->title(), c.title);
        EXPECT_EQ(data->hitReportArray().size(), 1u);
        EXPECT_EQ(clicks(c.event), 1);
        EXPECT_FALSE(backShown());
        // The root must be free again before the next round, because open asserts that its
        // presentation is accepted.
        root->dismissViewControllerAnimated(false);
        driver.settle();
    }
}

TEST_F(AccountCentreTest, TheAccountTabGreetsAndPushesByPhone) {
    configure(standardMenu());
    open(0);
    EXPECT_EQ(centre->accountView()->userNameLabel()->text(), "player01，欢迎您");
    // Looks the cell up anew on each call, because a reload may put another cell in the second row
    // and a kept pointer would show the old text.
    auto row1 = [&] { return centre->accountView()->contentTableView()->cellForRowAtIndexPath({0, 1}); };
    ASSERT_TRUE(row1());
    EXPECT_EQ(row1()->textLabel()->text(), "绑定手机");

    // Bind mode while there is no phone; coming back counts again and reloads the rows.
    driver.tap(driver.find("text=绑定手机"));
    driver.settle();
    auto binding = std::dynamic_pointer_cast<QxBindingPhoneViewController>(nav->topViewController());
    ASSERT_TRUE(binding);
    EXPECT_TRUE(binding->phoneBinding());
    // Changed while the pushed screen covers the centre, so the new row text can only come from
    // the reload on return.
    KUser::shareInstance()->setPhone("13800000000");
    nav->setBackButtonHidden(false);  // the pushed screens set it themselves
    tapBack();
    ASSERT_EQ(nav->topViewController(), centre);
    EXPECT_EQ(clicks("账户(视图)点击"), 2);
    EXPECT_EQ(row1()->textLabel()->text(), "解绑手机");
    EXPECT_FALSE(backShown());

    driver.tap(driver.find("text=解绑手机"));
    driver.settle();
    binding = std::dynamic_pointer_cast<QxBindingPhoneViewController>(nav->topViewController());
    ASSERT_TRUE(binding);
    EXPECT_FALSE(binding->phoneBinding());
    KUser::shareInstance()->setPhone("");
    nav->popViewControllerAnimated(true);
    ASSERT_TRUE(idle());
    EXPECT_EQ(row1()->textLabel()->text(), "绑定手机");

    driver.tap(driver.find("text=修改密码"));
    driver.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<QxChangePasswordViewController>(nav->topViewController()));
    nav->popViewControllerAnimated(true);
    ASSERT_TRUE(idle());
    // One count for the opening and one for each of the three returns from a pushed screen.
    EXPECT_EQ(clicks("账户(视图)点击"), 4);
    EXPECT_FALSE(centre->accountView()->contentTableView()->indexPathForSelectedRow());
}

TEST_F(AccountCentreTest, AWebTabReloadsWhenTheCentreComesBack) {
    configure(standardMenu());
    open(3);
    ASSERT_EQ(pageRequests("/bbs/").size(), 1u);
    // The pushed screen matters only as a cover: what is tested is that the centre's reappearance
    // loads the current tab again and counts another click.
    nav->pushViewController(std::make_shared<QxChangePasswordViewController>(), true);
    driver.settle();
    nav->popViewControllerAnimated(true);
    ASSERT_TRUE(idle());
    EXPECT_EQ(pageRequests("/bbs/").size(), 2u);
    EXPECT_EQ(clicks("论坛(视图)点击"), 2);
    EXPECT_EQ(centre->currentViewController(), centre->webPageView());
}

TEST_F(AccountCentreTest, TabChangesAndTransitions) {
    configure(standardMenu());
    open(2);
    const std::size_t before = peer.requestCount();
    const Json::Value events = data->hitReportArray();

    // The selected tab does nothing.
    tapTab("攻略");
    EXPECT_EQ(peer.requestCount(), before);
    EXPECT_EQ(data->hitReportArray(), events);

    // Web to web keeps the child and loads the new page; the underline follows.
    tapTab("论坛");
    EXPECT_EQ(centre->currentViewController(), centre->webPageView());
    EXPECT_EQ(pageRequests("/bbs/").size(), 1u);
    // Gives the underline time to finish sliding. It is one tab wide, so under the forum, index 3,
    // it must start at three times its own width.
    driver.wait(0.3);
    EXPECT_DOUBLE_EQ(centre->selectedMarkView()->frame().origin.x,
                     centre->selectedMarkView()->frame().size.width * 3);

    // Web to account: a transition; the account view alone is shown.
    tapTab("账户");
    EXPECT_EQ(centre->currentViewController(), centre->accountView());
    EXPECT_EQ(centre->accountView()->view()->superview(), centre->view());
    EXPECT_FALSE(centre->webPageView()->view()->superview());
    EXPECT_EQ(centre->title(), "账户中心");

    // An unfinished transition leaves the old child current, and shown.
    UIViewController::setTransitionsFinishForTesting(false);
    tapTab("礼包");
    EXPECT_EQ(centre->currentViewController(), centre->accountView());
    EXPECT_EQ(centre->accountView()->view()->superview(), centre->view());
    EXPECT_FALSE(centre->prizePackView()->view()->superview());
    UIViewController::setTransitionsFinishForTesting(true);
    // After the abandoned change the centre must still be able to leave the account view, which
    // shows that no half-made state was left behind.
    tapTab("客服");
    EXPECT_EQ(centre->currentViewController(), centre->webPageView());
    EXPECT_FALSE(centre->accountView()->view()->superview());
}

TEST_F(AccountCentreTest, TheBackButtonFollowsThePageHistory) {
    configure(standardMenu());
    open(3);
    EXPECT_FALSE(backShown());
    ASSERT_TRUE(web()->followLink("next.html"));
    ASSERT_TRUE(idle());
    EXPECT_EQ(web()->request().URL()->path(), "/bbs/next.html");
    EXPECT_TRUE(backShown());
    // One tap: nothing to pop at the root, the page steps back; hidden at the tab's page.
    tapBack();
    EXPECT_EQ(nav->topViewController(), centre);
    EXPECT_EQ(web()->request().URL()->path(), "/bbs/index.php");
    EXPECT_FALSE(backShown());

    // A free page after the forum, with a non-ASCII address, is its tab's page too.
    tapTab("活动");
    // The forum pages are still in the web view's history, so canGoBack is true although the
    // button is hidden. The button therefore depends on whether the tab's own page is showing, not
    // on canGoBack alone.
    EXPECT_TRUE(web()->canGoBack());
    EXPECT_FALSE(backShown());
    ASSERT_TRUE(web()->followLink("next.html"));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(backShown());
    tapBack();
    // The menu gave this address unescaped, while the request holds it escaped. The two must be
    // recognised as the same page, or the button would stay visible here.
    EXPECT_EQ(web()->request().URL()->path(), "/free/%E6%B4%BB%E5%8A%A8.html");
    EXPECT_FALSE(backShown());
}

TEST_F(AccountCentreTest, LinksStayOnTheWeb) {
    configure(standardMenu());
    open(2);
    const auto history = web()->historyURLs();
    const std::size_t before = peer.requestCount();
    QzProgressDisplay::resetHistory();
    for (const char* link : {"javascript:alert(document.cookie)", "file:///etc/passwd",
                             "data:text/html,<b>x</b>", "qqqgame://pay?amount=1", "about:srcdoc"}) {
        SCOPED_TRACE(link);
        // The result is left unchecked; what counts is that afterwards history, request count,
        // progress display and opened addresses are all as they were.
        web()->followLink(link);
        ASSERT_TRUE(idle());
    }
    EXPECT_EQ(web()->historyURLs(), history);
    EXPECT_EQ(peer.requestCount(), before);
    EXPECT_TRUE(QzProgressDisplay::history().empty());
    EXPECT_TRUE(UIApplication::sharedApplication()->openedURLs().empty());
    EXPECT_FALSE(backShown());
}

TEST_F(AccountCentreTest, APeerDownShowsTheFailureForASecond) {
    std::vector<Entry> menu = standardMenu();
    int closedPort = 0;
    {
        // Lives only within this block. It supplies a port number that nothing serves once the
        // peer is destroyed, so the load fails to connect.
        qz::test::HttpPeer gone;
        closedPort = gone.port();
    }
    menu[5].gourl = "http://127.0.0.1:" + std::to_string(closedPort) + "/free/";
    configure(menu);
    open(5);
    const auto history = QzProgressDisplay::history();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front().text, "正在努力加载...");
    auto shown = QzProgressDisplay::displayForView(centre->webPageView()->view());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->labelText(), "请求失败，请检查您的网络！");
    EXPECT_EQ(shown->mode(), QzProgressDisplayMode::Text);
    // From the moment the text showed: still there at 0.9 s, gone after 1 s and the fade.
    double failedAt = -1;
    for (const auto& e : QzProgressDisplay::history())
        if (e.text == "请求失败，请检查您的网络！" && failedAt < 0) failedAt = e.time;
    ASSERT_GE(failedAt, 0);
    driver.wait(failedAt + 0.9 - Clock::now());
    EXPECT_FALSE(QzProgressDisplay::allDisplaysForView(centre->webPageView()->view()).empty());
    driver.wait(failedAt + 1.5 - Clock::now());
    EXPECT_TRUE(QzProgressDisplay::allDisplaysForView(centre->webPageView()->view()).empty());
}

TEST_F(AccountCentreTest, AnEmptyMenuGivesNoTabs) {
    configure({});
    // With no entries even index 9 becomes 0, and the account view is shown without a tab, an
    // underline or a counted click.
    open(9);
    EXPECT_EQ(centre->segmentControl()->numberOfSegments(), 0);
    EXPECT_FALSE(centre->selectedMarkView());
    EXPECT_EQ(centre->menuIndex(), 0u);
    EXPECT_EQ(centre->currentViewController(), centre->accountView());
    EXPECT_EQ(centre->title(), "账户中心");
    EXPECT_TRUE(data->hitReportArray().empty());
    // There is no tab to tap, so the change event is sent by hand; with nothing selected it must
    // not count anything.
    centre->segmentControl()->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_TRUE(data->hitReportArray().empty());
}

TEST_F(AccountCentreTest, NoLogHoldsAPageAddress) {
    configure(standardMenu());
    // Debug output is on and the capture starts before the centre opens, so the lines of the first
    // page load are checked as well.
    data->setDebug(true);
    nslog::beginCapture();
    open(3);
    tapTab("客服");
    ASSERT_TRUE(web()->followLink("/service/faq.html"));
    ASSERT_TRUE(idle());
    const auto lines = nslog::captured();
    nslog::endCapture();
    const std::string u = pageRequests("/bbs/").at(0).queryValue("u");
    // An empty string is found in every line, so without this check a missing u would make all the
    // comparisons below fail misleadingly.
    ASSERT_FALSE(u.empty());
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(u), std::string::npos) << line;
        EXPECT_EQ(line.find("127.0.0.1"), std::string::npos) << line;
        EXPECT_EQ(line.find("secret9"), std::string::npos) << line;
    }
}

TEST_F(AccountCentreTest, SnapshotOfTheAccountTab) {
    drawImages();
    // A name of twenty characters makes the greeting long, which gives the textFits check below
    // something to prove.
    KUser::shareInstance()->setName("abcdefghij0123456789");
    configure({{"账户", ""}, {"礼包", ""}, {"攻略", ""}, {"论坛", ""}, {"客服", ""}, {"活动", "#"}});
    open(0);
    driver.wait(0.5);
    snapshotScreen();
    EXPECT_EQ(centre->segmentControl()->numberOfSegments(), 6);
    EXPECT_TRUE(centre->accountView()->userNameLabel()->textFits());
    expectLayoutClean();
}

TEST_F(AccountCentreTest, SnapshotOfTheNoDataPage) {
    drawImages();
    configure({{"账户", ""}, {"敬请期待", "#"}});
    open(1);
    driver.wait(0.5);
    snapshotScreen();
    ASSERT_TRUE(driver.find("text=暂无数据!"));
    expectLayoutClean();
}

TEST_F(AccountCentreTest, SnapshotOfAPageWhileItLoadsAndAfter) {
    drawImages();
    configure({{"账户", ""}, {"礼包", ""}, {"攻略", ""}, {"论坛", ""}, {"客服", ""}, {"活动", "#"}});
    // Replaces the answer from SetUp with one that is held back until release, so the loading
    // state lasts as long as the test needs it.
    peer.addResponse(
        "/guide/",
        HttpResponse{200, {}, html("guide", "next.html"), HttpResponse::Delivery::StallUntilRelease});
    // Built by hand instead of through open, which waits for the page to finish and would time out
    // while the answer is held back.
    centre = std::make_shared<QxAccountMainViewController>();
    centre->setMenuIndex(2);
    nav = std::make_shared<QxNavigationViewController>();
    nav->initWithRootViewController(centre);
    ASSERT_TRUE(root->presentViewController(nav, true));
    // Waits until the request has reached the peer, so the first snapshot is sure to show a load
    // under way.
    ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(5)));
    driver.wait(0.5);
    snapshotScreen("-loading");
    ASSERT_TRUE(QzProgressDisplay::displayForView(centre->webPageView()->view()));
    EXPECT_EQ(QzProgressDisplay::displayForView(centre->webPageView()->view())->labelText(),
              "正在努力加载...");
    peer.release();
    ASSERT_TRUE(idle());
    driver.wait(0.5);
    snapshotScreen();
    EXPECT_TRUE(QzProgressDisplay::allDisplaysForView(centre->webPageView()->view()).empty());
    // Converting to a null view gives window coordinates, so the page's lower edge can be compared
    // with the window's height directly.
    const CGRect page = web()->convertRectToView(web()->bounds(), nullptr);
    EXPECT_LE(page.origin.y + page.size.height, window->bounds().size.height) << driver.dump();
    expectLayoutClean();
}

}  // namespace
