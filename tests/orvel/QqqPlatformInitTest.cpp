// The facade's initialisation against the platform API peer over loopback HTTP: what the request carries, the
// answer turned into configuration step by step, every notice type, failures, misshapen answers, the
// activation report, the floating-button host, and the login and notice screens.
#include <gtest/gtest.h>

#include "orvel/Class/View/Common/QxAssistiveTouchParentView.h"
#include "orvel/Class/View/Login/QxBulletinViewController.h"
#include "orvel/Class/View/Login/QxLoginViewController.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/providers/WeChatClient.h"
#include "runtime/uikit/UIButton.h"
#include "tests/orvel/FacadeFixture.h"

namespace {

using qz::test::HttpResponse;

// A parse failure is recorded but doesn't stop the test: the caller gets whatever the parser left
// in `v`, and the message shows the offending text.
Json::Value json(const std::string& text) {
    Json::Value v;
    EXPECT_TRUE(qz::json::parse(text, v)) << text;
    return v;
}

// Looks only at direct children and keeps their order. The cast also accepts classes derived from
// T, so the counts in the tests cover such screens too.
template <class T>
std::vector<std::shared_ptr<T>> childrenOf(const std::shared_ptr<UIViewController>& root) {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& c : root->childViewControllers())
        if (auto t = std::dynamic_pointer_cast<T>(c)) out.push_back(t);
    return out;
}

class QqqPlatformInitTest : public qz::test::FacadeTest {};

TEST_F(QqqPlatformInitTest, TheAnswerBecomesConfigurationAndSuccessReachesTheDelegate) {
    // Each URL is different, so two keys mapped to each other's fields would show up below. Ids
    // and view flags come both as numbers and as strings, because the answer may hold either form.
    // Some money entries have no "view" at all.
    api.setAnswer(1, json(R"({"config":{
        "game":"http://game/","libao":"http://p/1","mylibao":"http://p/2","receivelibao":"http://p/3",
        "xsk":"http://p/4","receivexsk":"http://p/5","bbs":"http://bbs/","gonglue":"http://guide/","use_sft":"1",
        "service":{"info":[{"name":"QQ","number":"10001"},{"name":"电话","number":"400-1"}]},
        "list":[{"name":"账户","img":"http://i/a","img2":"http://i/a2","gourl":"account","view":0},
                {"name":"隐藏","img":"x","view":1},
                {"name":"论坛","img":"http://i/b","gourl":"bbs"}],
        "money":{"prompt":"1元=10金币","list":[
            {"id":"3","name":"微信支付","message":"m1","view":"0"},
            {"id":4,"name":"支付宝","message":"m2","view":1},
            {"id":5,"name":"移动卡充值","view":0},{"id":6,"name":"联通卡充值"},{"id":7,"name":"电信卡充值"},
            {"id":8,"name":"财付通"},{"id":9,"name":"储蓄卡"},{"id":10,"name":"信用卡"},{"id":11,"name":"点卡"}]},
        "notice":{"type":0,"title":"t","content":"c"}}})"));
    initialise();

    // The request: type 1 with "u", k under the run's s (the peer checks both).
    ASSERT_EQ(api.calls(1).size(), 1u);
    EXPECT_EQ(api.calls(1)[0].parameterName, "u");
    // The streamed front() runs only when the check fails, which means the list has at least one
    // entry. On success nothing is streamed, so the empty list is never read.
    EXPECT_TRUE(api.faults().empty()) << api.faults().front();

    // Fatal, because the lines after it index the first call. The exact count also rules out a
    // second report for the same initialisation.
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].kind, "init");
    EXPECT_EQ(recorder->calls[0].result.result, 0);
    EXPECT_EQ(recorder->calls[0].result.errorCode, 0);
    EXPECT_FALSE(recorder->calls[0].result.errorMessage);

    EXPECT_TRUE(data->initDate());
    EXPECT_EQ(data->gameUrl, "http://game/");
    ASSERT_EQ(data->service.size(), 2u);
    EXPECT_EQ(data->service[1]->name, "电话");
    EXPECT_EQ(data->service[1]->number, "400-1");
    // Three entries go in and two come out. Finding "论坛" at index 1 shows that the hidden entry
    // leaves no gap and that the order of the answer is kept.
    ASSERT_EQ(data->menu.size(), 2u);  // the view-1 entry is left out
    EXPECT_EQ(data->menu[0]->title, "账户");
    EXPECT_EQ(data->menu[0]->imageURL, "http://i/a");
    EXPECT_EQ(data->menu[0]->highlightedImageURL, "http://i/a2");
    EXPECT_EQ(data->menu[0]->direction, "account");
    EXPECT_EQ(data->menu[1]->title, "论坛");
    ASSERT_TRUE(platform->kTouchParent());
    // The same two entries must also have reached the floating button, which builds one menu
    // button for each.
    EXPECT_EQ(platform->kTouchParent()->touch()->buttonArray().size(), 2u);
    EXPECT_EQ(data->prompt, "1元=10金币");

    // Nine ways are sent and eight are kept: id 4 has view 1 and drops out, while ids 6 to 11 have
    // no view and stay. The pay type is a code separate from the id, so id 3 gives 7 and id 5
    // gives 0.
    std::vector<std::pair<std::int32_t, std::int32_t>> ways;  // pid, payType, in answer order
    for (const auto& item : data->money) ways.emplace_back(item->pid, item->payType);
    EXPECT_EQ(ways, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                        {3, 7}, {5, 0}, {6, 1}, {7, 2}, {8, 4}, {9, 5}, {10, 6}, {11, 8}}));
    EXPECT_EQ(data->money[0]->message, "m1");

    // The field names differ from the answer's keys: "libao" fills prizePackUrl and "mylibao"
    // fills claimedPrizePackUrl. The numbered addresses p/1 to p/5 tie each field to its key.
    EXPECT_EQ(data->prizePackUrl, "http://p/1");
    EXPECT_EQ(data->claimedPrizePackUrl, "http://p/2");
    EXPECT_EQ(data->receivePrizePackUrl, "http://p/3");
    EXPECT_EQ(data->beginnerCardUrl, "http://p/4");
    EXPECT_EQ(data->receiveBeginnerCardUrl, "http://p/5");
    EXPECT_EQ(data->bbsUrl, "http://bbs/");
    EXPECT_EQ(data->strategyUrl, "http://guide/");
    // The flag arrives as the string "1" and has to be read as true.
    EXPECT_TRUE(data->sftPayFlag);

    // The record went into the shared state; the messaging-app id was registered.
    EXPECT_EQ(data->fromId(), "ch01");
    EXPECT_EQ(data->gameId(), "1001");
    // Comparing the whole list also proves that one initialisation registers the id exactly once.
    EXPECT_EQ(WeChatClient::shared().registeredAppIds(), std::vector<std::string>{"wx1001"});
}

TEST_F(QqqPlatformInitTest, EveryNoticeTypeAgainstDelegatesWithAndWithoutTheCallback) {
    // One notice and everything it should cause. The callback fields matter only when
    // expectCallback is set, and a null message stands for an absent error text.
    struct Case {
        const char* notice;
        bool expectCallback;
        std::int32_t result, errorCode;
        const char* message;
        std::int32_t bulletinType;  // 0: none
    };
    // Types 0 and 1 call the delegate, type 1 as a failure with a bulletin on top. Type 2 opens
    // only a bulletin and sends no callback; type 3 does neither. The bulletin's own type differs
    // from the notice's: notice 1 opens bulletin 3.
    const std::vector<Case> cases = {
        {R"({"type":0,"title":"T","content":"C"})", true, 0, 0, nullptr, 0},
        {R"({"type":1,"title":"维护","content":"稍后"})", true, 1, 1001, "系统正在维护", 3},
        {R"({"type":"2","title":"公告","content":"内容"})", false, 0, 0, nullptr, 2},
        {R"({"type":3,"title":"T","content":"C"})", false, 0, 0, nullptr, 0},
        {nullptr, true, 0, 0, nullptr, 0},  // no notice: type 0
    };
    // Each notice runs with both kinds of delegate, because the bulletin must appear even when
    // nobody listens for the result.
    for (bool withCallback : {true, false}) {
        for (const auto& c : cases) {
            // The null check comes first because a std::string can't be built from a null pointer.
            SCOPED_TRACE(std::string(c.notice ? c.notice : "(none)") +
                         (withCallback ? "" : " without callback"));
            // A fresh delegate for each case starts with an empty record, so the counts below need
            // no clearing.
            auto delegate = std::make_shared<qz::test::RecordingDelegate>(withCallback);
            platform->setDelegate(delegate);
            // "config" is present in each case, so the last one tests a missing notice and not a
            // missing configuration.
            Json::Value answer(Json::objectValue);
            answer["config"] = Json::Value(Json::objectValue);
            if (c.notice) answer["config"]["notice"] = json(c.notice);
            api.setAnswer(1, answer);
            // Bulletins stay attached to the root after their case. Without this removal the count
            // below would include those of earlier cases.
            for (auto& child : root->childViewControllers()) child->removeFromParentViewController();
            initialise();

            const auto inits = delegate->of("init");
            // A callback is due only if the delegate has the method and the notice type calls for
            // one. In all other combinations the list must be empty.
            ASSERT_EQ(inits.size(), withCallback && c.expectCallback ? 1u : 0u);
            if (!inits.empty()) {
                EXPECT_EQ(inits[0].result.result, c.result);
                EXPECT_EQ(inits[0].result.errorCode, c.errorCode);
                EXPECT_EQ(inits[0].result.errorMessage.value_or(""), c.message ? c.message : "");
            }
            const auto bulletins = childrenOf<QxBulletinViewController>(root);
            // Fatal, so that bulletins[0] is read only when it exists.
            ASSERT_EQ(bulletins.size(), c.bulletinType ? 1u : 0u);
            if (c.bulletinType) {
                EXPECT_EQ(bulletins[0]->type(), c.bulletinType);
                const Json::Value notice = json(c.notice);
                // The text is three tabs, the title, a colon, an empty line and the content. The
                // type 1 case gives "\t\t\t维护:\n\n稍后".
                EXPECT_EQ(bulletins[0]->content(),
                          "\t\t\t" + notice["title"].asString() + ":\n\n" + notice["content"].asString());
                // Being a child controller doesn't yet put the screen in view, so its view's
                // parent is checked as well.
                EXPECT_EQ(bulletins[0]->view()->superview(), root->view());
            }
        }
    }
}

TEST_F(QqqPlatformInitTest, EveryFailureOfTheRequestGivesNetworkFailure) {
    // The body on its own would be a success with code 0, so only the status 500 can cause the
    // failure.
    HttpResponse serverError{500, {{"Content-Type", "application/json"}}, R"({"code":0,"data":{}})"};
    // This is the reverse: the status is 200, and only the unreadable body can make the request
    // fail.
    HttpResponse notJson{200, {{"Content-Type", "text/html"}}, "<html>busy</html>"};
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // Each arrangement is a function because it must take effect just before its own run; done
    // while the table is built, they would overwrite one another. The first changes the server
    // address, the others change the peer's answer.
    const std::vector<Case> cases = {
        {"refused port",
         [] {
             // ASSERT leaves only this lambda, not the test. If setServer failed here, the loop
             // would go on and the case would fail at its later checks.
             std::string error;
             ASSERT_TRUE(PlatformEndpoints::setServer("http://127.0.0.1:1", error)) << error;
         }},
        {"500", [&] { api.setResponse(1, serverError); }},
        {"not JSON", [&] { api.setResponse(1, notJson); }},
        {"code 1", [&] { api.setFailure(1, 1, "服务器繁忙"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->calls.clear();
        c.arrange();
        // With this mark stored, no activation report is sent, so the run consists of the
        // initialisation request alone.
        NSUserDefaults::standardUserDefaults().setObject("yes", "activated");
        initialise();
        ASSERT_EQ(recorder->calls.size(), 1u);
        EXPECT_EQ(recorder->calls[0].result.result, 1);
        EXPECT_EQ(recorder->calls[0].result.errorCode, 8000);
        EXPECT_EQ(recorder->calls[0].result.errorMessage.value_or(""), "网络连接失败");
        // The flag starts false for this test, and none of the four failures may set it.
        EXPECT_FALSE(data->initDate());
        std::string error;
        // Undoes the refused port of the first case; without it the later cases would never reach
        // the peer.
        ASSERT_TRUE(PlatformEndpoints::setServer(peer.baseUrl(), error));
    }
    // A delegate without the callback hears nothing and nothing breaks.
    platform->setDelegate(std::make_shared<qz::test::RecordingDelegate>(false));
    api.setFailure(1, 1, "x");
    initialise();
}

TEST_F(QqqPlatformInitTest, MisshapenAnswersReadAsMissingAndNeverBreak) {
    // The shapes go from a wrong top level down to wrong members inside the lists. The last answer
    // must stay last, because the checks after the loop read the lists it leaves behind.
    const std::vector<const char*> answers = {
        R"("config")",
        R"([1,2])",
        R"({"config":"text"})",
        R"({"config":{"service":{"info":{"name":"x"}},"list":"no","money":[1],"notice":[0]}})",
        R"({"config":{"service":{"info":[1,"a",null,{"name":3,"number":{"n":1}}]},
             "list":[7,{"view":{"v":1},"name":["n"]}],"money":{"prompt":{},"list":[{"id":{},"view":[]},2]},
             "notice":{"type":{"t":2},"title":5},"game":7,"libao":[],"use_sft":{}}})",
    };
    for (const char* text : answers) {
        SCOPED_TRACE(text);
        recorder->calls.clear();
        api.setAnswer(1, json(text));
        initialise();
        ASSERT_EQ(recorder->calls.size(), 1u);  // no notice type reads as 0: success
        EXPECT_EQ(recorder->calls[0].result.result, 0);
        // Other kinds aren't converted: the number 7 sent as "game" in the last answer reads as
        // empty, not as "7".
        EXPECT_EQ(data->gameUrl, "");
        EXPECT_EQ(data->prizePackUrl, "");
        EXPECT_FALSE(data->sftPayFlag);
    }
    // Entries of another kind are skipped; object entries with odd members read as empty.
    ASSERT_EQ(data->service.size(), 1u);
    // Of the four elements 1, "a", null and the object, only the object is kept. Its numeric name
    // 3 reads as empty text.
    EXPECT_EQ(data->service[0]->name, "");
    // The 7 is skipped. The other entry has an object as its view, which doesn't hide it, and an
    // array as its name, which gives an empty title.
    ASSERT_EQ(data->menu.size(), 1u);
    EXPECT_EQ(data->menu[0]->title, "");
    ASSERT_EQ(data->money.size(), 1u);
    // Pay type 8 is what an entry without a name gets. The first test shows the same code for
    // "点卡".
    EXPECT_EQ(data->money[0]->payType, 8);
    // A notice whose type is an object counts as type 0, so none of the answers opens a bulletin.
    EXPECT_TRUE(childrenOf<QxBulletinViewController>(root).empty());
}

TEST_F(QqqPlatformInitTest, TheChannelIdComesFromTheBundleFileWhenTheRecordHasNone) {
    // No file has been written yet, and this must give an empty optional rather than an empty id.
    EXPECT_FALSE(platform->fromIdFromFile());
    ASSERT_TRUE(bundle.write("app/XvChannel.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>fromId</key><string>ch01</string></dict></plist>)"));
    // The "-" keeps a missing value apart from an id that was found but is empty.
    EXPECT_EQ(platform->fromIdFromFile().value_or("-"), "ch01");

    // An id left from before must be replaced. Without this step, a stale "ch01" could hide a
    // fallback that never ran.
    data->setFromId("other");
    auto info = initInfo();
    info.fromId = "";
    initialise(info);
    EXPECT_EQ(data->fromId(), "ch01");
    EXPECT_TRUE(api.faults().empty()) << api.faults().front();  // k was made with the file's id

    // Two ways for the file to be of no use: first a proper list without the fromId key, then text
    // that is no list at all. Both must read like an absent file.
    ASSERT_TRUE(bundle.write("app/XvChannel.plist",
                             R"(<plist version="1.0"><dict><key>id</key><string>x</string></dict></plist>)"));
    EXPECT_FALSE(platform->fromIdFromFile());
    ASSERT_TRUE(bundle.write("app/XvChannel.plist", "not a list"));
    EXPECT_FALSE(platform->fromIdFromFile());
}

TEST_F(QqqPlatformInitTest, ASecondInitialisationKeepsTheOneHostWhereItIs) {
    initialise();
    auto host = platform->kTouchParent();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->superview(), root->view());
    EXPECT_EQ(host->frame(), UIScreen::mainScreen()->bounds());
    EXPECT_EQ(host->position(), 3);
    EXPECT_TRUE(host->isHidden());  // until the channel layer shows it

    auto info = initInfo();
    // The location differs from the first run's 3, so the check below can tell a host that stayed
    // put from one that was placed again.
    info.assistiveTouchLocation = 5;
    initialise(info);
    EXPECT_EQ(platform->kTouchParent(), host);
    EXPECT_EQ(host->position(), 3);
    // The pointer comparison shows only which host the facade holds. Counting the subviews shows
    // that no second one was left in the view.
    int hosts = 0;
    for (const auto& v : root->view()->subviews())
        hosts += dynamic_cast<QxAssistiveTouchParentView*>(v.get()) != nullptr;
    EXPECT_EQ(hosts, 1);
    EXPECT_EQ(api.calls(1).size(), 2u);
    // Unlike the host, the app id is registered anew by each initialisation, so it is listed
    // twice.
    EXPECT_EQ(WeChatClient::shared().registeredAppIds().size(), 2u);

    // The host lets touches through to what lies below it.
    platform->showAssistiveTouch();
    // The button covers x 100 to 180 and y 100 to 140, so the tap at (140, 120) hits its centre.
    // That point is well away from the floating icon at the lower left, while the host still lies
    // above it.
    auto below = std::make_shared<UIButton>(CGRectMake(100, 100, 80, 40));
    root->view()->insertSubviewBelowSubview(below, host);
    int taps = 0;
    below->addAction([&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    driver.tapAt(CGPointMake(140, 120));
    EXPECT_EQ(taps, 1);
}

TEST_F(QqqPlatformInitTest, ActivationIsReportedOnceAndOnlyAfterA2xxAnswer) {
    // The body reports code 0, so only the HTTP status can keep the activation from counting.
    api.setResponse(14, HttpResponse{500, {{"Content-Type", "application/json"}}, R"({"code":0})"});
    initialise();
    ASSERT_EQ(api.calls(14).size(), 1u);
    // The report went out but wasn't accepted, so no mark is stored and the next initialisation
    // has to try again.
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().objectForKey("activated").isNull());

    api.setResponse(14, HttpResponse{200, {{"Content-Type", "application/json"}}, R"({"code":0})"});
    initialise();
    ASSERT_EQ(api.calls(14).size(), 2u);
    // Index 1 is the second report, the one that was accepted.
    const auto fields = api.calls(14)[1].request.queryItems;
    // The fallback text makes an absent parameter differ from one sent with an empty value.
    auto valueOf = [&](const std::string& name) {
        for (const auto& [k, v] : fields)
            if (k == name) return v;
        return std::string("(missing)");
    };
    EXPECT_EQ(valueOf("app_id"), "-1");
    EXPECT_EQ(valueOf("type"), "3");
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().objectForKey("activated").asString(), "yes");

    initialise();
    // The third initialisation asks for the configuration again but sends no further report: three
    // calls of type 1 against two of type 14.
    EXPECT_EQ(api.calls(14).size(), 2u);
    EXPECT_EQ(api.calls(1).size(), 3u);
}

TEST_F(QqqPlatformInitTest, LoginSendsTheWindowReportAndOpensTheLoginScreen) {
    // The count is read before login() so that an answer arriving at once is still noticed by the
    // wait for before + 1.
    const std::size_t before = HttpCore::outcomesPosted();
    platform->login();
    ASSERT_TRUE(HttpCore::waitForOutcomesPosted(before + 1, 10));
    driver.settle();
    ASSERT_EQ(api.calls(15).size(), 1u);
    Json::Value window;
    const auto report = api.calls(15)[0];
    // The "s" parameter is itself JSON text. If it were missing, window would stay null and the
    // type check would fail with an empty string.
    for (const auto& [k, v] : report.request.queryItems)
        if (k == "s") window = json(v);
    EXPECT_EQ(window["type"].asString(), "1");
    auto logins = childrenOf<QxLoginViewController>(root);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0]->view()->superview(), root->view());

    // Logout forgets the user and keeps the remembered accounts.
    auto user = KUser::shareInstance();
    // All three fields are filled first, since an empty value after logout proves something only
    // if it wasn't empty before.
    user->setUid("7");
    user->setName("player");
    user->setSign("s");
    platform->logout();
    EXPECT_EQ(user->uid(), "");
    EXPECT_EQ(user->name(), "");
    EXPECT_EQ(user->sign(), "");
}

}  // namespace
