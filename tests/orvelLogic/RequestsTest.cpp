// The integration API requests against the integration API peer over real loopback HTTP: the five queries
// byte for byte, escaping, amounts and user ids, the order answers and the logs.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orvelLogic/Model/QxIntegratedSDKStatistics.h"
#include "orvelLogic/Util/network/QxURLRequestManager.h"
#include "runtime/foundation/JsonText.h"
#include "tests/orvelLogic/IntegrationFixture.h"

namespace qz::test {
namespace {

using Kind = IntegrationApiCall::Kind;

// Checks what the integration requests put on the wire and what comes back from them. The fixture
// fills the shared configuration and payment record from which the requests are built; a test
// sends one and reads the peer's recorded call, the returned order id and error text, or the
// captured log. An order blocks its caller, so its call can be read at once, while statistics and
// announcements need the loop to run first. Expected targets are templates filled in here: the
// search resumes after the inserted text, so a value holding its own placeholder cannot loop, but
// placeholders must not be empty.
std::string replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [from, to] : values)
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    return text;
}

// The configuration shares the `init` and `payment` objects with the fixture, so a test changes a
// field on them and the next request uses it, with nothing to store again.
class Requests : public IntegrationFixture {
  protected:
    void SetUp() override {
        IntegrationFixture::SetUp();
        configuration().currentUserId = "u1001";
        payment->amount = 6.0f;
        payment->serverId = "s1";
        payment->roleId = "r1";
        // The question mark and ampersand are there to be escaped; unescaped, they would split the
        // query.
        payment->notifyURL = "http://game.example/pay/notify?order&qz";
        payment->userInfo = "cb-1";
    }

    // Makes a new manager for each order. A caller not interested in the error text gets a
    // throwaway string, so the manager is handed a valid pointer either way.
    std::optional<std::string> order(std::string* error = nullptr) {
        std::string ignored;
        return std::make_shared<QxURLRequestManager>()->requestOrderIdForxvWithErrorMessage(error ? error
                                                                                                  : &ignored);
    }
    // Returns a value, so a fatal check cannot be used here; with no calls it records the failure
    // and gives back an empty call instead of reading past the list.
    IntegrationApiCall lastCall() {
        auto calls = api.calls();
        EXPECT_FALSE(calls.empty());
        return calls.empty() ? IntegrationApiCall{} : calls.back();
    }
    // Leaves out the network probe's lines, which would otherwise upset the tests that count lines
    // or read them by position.
    std::vector<std::string> logsWithoutProbe() {
        std::vector<std::string> lines;
        for (const auto& line : nslog::captured())
            if (line.rfind("Reachability Flag Status", 0) != 0) lines.push_back(line);
        return lines;
    }
};

TEST_F(Requests, TheFiveQueriesGoOutByteForByteAndSigned) {
    // Follows from the device set by the bed: 568 x 320 points at scale 2 give 1136*640, and the
    // location is written longitude first with six decimals.
    const std::string device =
        "screen=1136*640&model=iPhone&os_version=9.3&net=3&operators=1"
        "&location=121.473700,31.230400";
    // The name is escaped twice: the first character is the bytes E6 B5 8B, which become %E6%B5%8B
    // and then %25E6%25B5%258B.
    const std::string gameName = "game_name=%25E6%25B5%258B%25E8%25AF%2595";
    struct Case {
        const char* name;
        Kind kind;
        std::function<void()> send;
        std::string target;
    };
    // Each row holds the whole target, so a change in the order of parameters fails as surely as a
    // change of value. The pieces in braces are filled in below.
    const std::vector<Case> cases = {
        {"order", Kind::Order, [&] { EXPECT_TRUE(order()); },
         "/platform_api/?channel=xv&ct=index&ac=make_order&amount=600&user_id=u1001&game_id=1001&" +
             gameName +
             "&server_id=s1&role_id=r1&notify_url=http%253A%252F%252Fgame.example%252Fpay%252Fnotify%"
             "253Forder%2526qz"
             "&callback_info=cb-1&key={KEY}&sign={ORDER_SIGN}&version=3.3&platform=2&platform_version=2.4"
             "&t=1400000000&game_version=1.2.0&screen=1136*640&os=2&os_version=9.3&model=iPhone&net=3&"
             "operators=1"
             "&location=121.473700,31.230400&idfa={IDFA}&utma={UTMA}"},
        {"role statistics", Kind::RoleStatistics,
         [] {
             // The role and server names are escaped twice like the game name, and the balance
             // "100" comes last in the query.
             QxIntegratedSDKStatistics::requestGameRoleStatisticsWithRoleId("r1", "勇者", "10", "s1", "一区",
                                                                            "2", "100", 2);
         },
         "/platform_api/?ac=role_level&channel=xv&user_id=u1001&game_id=1001&" + gameName +
             "&role_id=r1&role_name=%25E5%258B%2587%25E8%2580%2585&new_level=10&server_id=s1"
             "&server_name=%25E4%25B8%2580%25E5%258C%25BA&utma={UTMA}&" +
             device +
             "&game_version=3.3&vip_level=2&game_version=1.2.0&platform_version=2.4&version=3.3&os=2&key={"
             "KEY}"
             "&sign={STATS_SIGN}&idfa={IDFA}&balance=100"},
        {"sdk statistics", Kind::SdkStatistics,
         [] { std::make_shared<QxURLRequestManager>()->requestInSDKCountGameLoginWithType("active"); },
         "/platform_api/?ac=active&channel=xv&user_id=u1001&game_id=1001&" + gameName +
             "&utma={UTMA}&screen=1136*640&model=iPhone&os=2&net=3&operators=1&location=121.473700,31.230400"
             "&idfa={IDFA}&platform_version=2.4&version=3.3&os_version=9.3&key={KEY}&sign={STATS_SIGN}"
             "&game_version=1.2.0"},
        {"gold statistics", Kind::GoldStatistics,
         [] { QxIntegratedSDKStatistics::requestGamePaymentStatisticsWithAmount(50); },
         "/platform_api/?channel=xv&ac=use_gold&user_id=u1001&use_gold=50&access_flag=0&key={KEY}"
         "&sign={STATS_SIGN}&utma={UTMA}"},
        {"announcement", Kind::Announcement,
         [] { QxURLRequestManager::requestGameAnnouncementWithDictionary(Json::Value(), nullptr); },
         "/platform_api/?ac=announcement&channel=xv&game_id=1001&game_version=120&utma={UTMA}"},
    };
    // These can be known beforehand because the bed fixes the clock and the random source. The key
    // is the MD5 of the time and the nonce, and a sign is the MD5 of that key followed by a
    // constant, which differs between orders and statistics.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"{KEY}", key()},
        {"{ORDER_SIGN}", sign(qz::settings::kOrderSignKey)},
        {"{STATS_SIGN}", sign(qz::settings::kStatsSignKey)},
        {"{IDFA}", kIdfa},
        {"{UTMA}", utma()}};
    std::size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.send();
        // The peer keeps all calls, so the awaited number rises by one per row; waiting before the
        // next send also keeps `lastCall` on the right request.
        ASSERT_TRUE(waitForCalls(++count));
        const IntegrationApiCall call = lastCall();
        EXPECT_EQ(call.kind, c.kind);
        EXPECT_EQ(call.request.target, replaced(c.target, values));
    }
    EXPECT_TRUE(api.faults().empty()) << api.faults().front();
}

TEST_F(Requests, EachValueStaysOneValue) {
    // The values here and below contain characters that mean something in a query, such as &, =,
    // +, ?, # and %. One that was left unescaped would cut its value short or start another
    // parameter.
    init->gameNameForXv = "A&B=C+D?E#F 测";
    configuration().currentUserId = "u 1&x=2";
    payment->serverId = "s=1";
    payment->roleId = "r+1";
    payment->notifyURL = "https://game.example/n?a=1&b=2+3#top";
    payment->userInfo = "a&b=c+d?e#f%";
    ASSERT_TRUE(order());
    const IntegrationApiCall call = lastCall();
    EXPECT_TRUE(api.faults().empty()) << api.faults().front();
    // The peer gives back the original text whether the field was escaped once or twice, so the
    // raw target is checked separately below.
    EXPECT_EQ(call.value("game_name"), "A&B=C+D?E#F 测");
    EXPECT_EQ(call.value("user_id"), "u 1&x=2");
    EXPECT_EQ(call.value("server_id"), "s=1");
    EXPECT_EQ(call.value("role_id"), "r+1");
    EXPECT_EQ(call.value("notify_url"), "https://game.example/n?a=1&b=2+3#top");
    EXPECT_EQ(call.value("callback_info"), "a&b=c+d?e#f%");
    const std::string& target = call.request.target;
    // Escaped twice: a colon becomes %3A and then %253A.
    EXPECT_NE(
        target.find(
            "&notify_url=https%253A%252F%252Fgame.example%252Fn%253Fa%253D1%2526b%253D2%252B3%2523top&"),
        std::string::npos);
    // Escaped only once, unlike the notify URL: an ampersand is %26, not %2526. The two fields
    // must not be given the same treatment.
    EXPECT_NE(target.find("&callback_info=a%26b%3Dc%2Bd%3Fe%23f%25&"), std::string::npos);

    QxIntegratedSDKStatistics::requestGameRoleStatisticsWithRoleId("r&1", "50%", "1=2", "s1", "a+b", "0",
                                                                   "9&9", 7);
    // Two, because the order above is already in the peer's list.
    ASSERT_TRUE(waitForCalls(2));
    const IntegrationApiCall role = lastCall();
    EXPECT_TRUE(api.faults().empty()) << api.faults().front();
    EXPECT_EQ(role.value("ac"), "");
    EXPECT_EQ(role.value("role_id"), "r&1");
    EXPECT_EQ(role.value("role_name"), "50%");
    EXPECT_EQ(role.value("role_level"), "1=2");
    EXPECT_EQ(role.value("server_name"), "a+b");
    EXPECT_EQ(role.value("balance"), "9&9");
    // Twice again: the percent sign of "50%" becomes %25 and then %2525.
    EXPECT_NE(role.request.target.find("&role_name=50%2525&"), std::string::npos);
}

TEST_F(Requests, AmountInFenAndTheUserId) {
    // The fractions catch cutting instead of rounding: 0.53f is stored as about 0.52999997, so a
    // hundred times it lies just under 53 and dropping the fraction would give 52.
    const std::vector<std::pair<float, std::string>> amounts = {
        {0.0f, "0"}, {6.0f, "600"}, {0.53f, "53"}, {0.29f, "29"}, {648.0f, "64800"}};
    for (const auto& [yuan, fen] : amounts) {
        payment->amount = yuan;
        ASSERT_TRUE(order());
        EXPECT_EQ(lastCall().value("amount"), fen) << yuan;
    }

    struct UserCase {
        std::optional<std::string> id, name;
        std::string expected;
    };
    // The id wins if it has text, then the name is used, and with neither the result is empty. A
    // missing id and an empty one are treated alike.
    const std::vector<UserCase> users = {
        {"", "abc", "abc"}, {"1001", "abc", "1001"}, {std::nullopt, "abc", "abc"}, {"", std::nullopt, ""}};
    auto manager = std::make_shared<QxURLRequestManager>();
    for (const auto& u : users) {
        configuration().currentUserId = u.id;
        configuration().currentUserName = u.name;
        EXPECT_EQ(manager->userIdForOrderId(), u.expected);
    }
    // The rows above ask the method alone; this shows that the fallback also reaches the order's
    // query.
    configuration().currentUserId = "";
    configuration().currentUserName = "abc";
    ASSERT_TRUE(order());
    EXPECT_EQ(lastCall().value("user_id"), "abc");
}

TEST_F(Requests, OrderAnswers) {
    auto json = [](const std::string& body) {
        return HttpResponse{200, {{"Content-Type", "application/json"}}, body};
    };
    const std::string generic = QxURLRequestManager::kOrderErrorText;
    struct Case {
        const char* name;
        HttpResponse answer;
        std::optional<std::string> orderId;
        std::string error;  // "(untouched)" when it must stay as it was
    };
    // An id is accepted only with a true state, for which the number 1 also counts, and as
    // non-empty text or a number, so 12345 becomes "12345". The server's message is used only if
    // it is text; every other failure, including valid JSON that is not an object, gives the
    // generic text.
    const std::vector<Case> cases = {
        {"id as text", json(R"({"state":true,"order_id":"QZ42"})"), "QZ42", "(untouched)"},
        {"id as number", json(R"({"state":1,"order_id":12345})"), "12345", "(untouched)"},
        {"refused with msg", json(R"({"state":false,"msg":"余额不足"})"), std::nullopt, "余额不足"},
        {"refused without msg", json(R"({"state":false})"), std::nullopt, generic},
        {"refused, msg no text", json(R"({"state":false,"msg":5})"), std::nullopt, generic},
        {"true without id", json(R"({"state":true})"), std::nullopt, generic},
        {"true with empty id", json(R"({"state":true,"order_id":""})"), std::nullopt, generic},
        {"true with id of another kind", json(R"({"state":true,"order_id":{"a":1}})"), std::nullopt, generic},
        {"not JSON", json("<html>busy</html>"), std::nullopt, generic},
        {"a bare value", json("\"QZ1\""), std::nullopt, generic},
        {"empty", json(""), std::nullopt, generic},
        {"closed unanswered", HttpResponse{200, {}, "", HttpResponse::Delivery::CloseUnanswered},
         std::nullopt, generic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.setResponse(Kind::Order, c.answer);
        // Set anew for each case, so a successful order that writes to the error text is noticed.
        std::string error = "(untouched)";
        EXPECT_EQ(order(&error), c.orderId);
        EXPECT_EQ(error, c.error);
    }

    // Stalled past the order time-out: the main thread is blocked only that long.
    QxURLRequestManager::setOrderTimeout(0.3);
    api.setResponse(Kind::Order, HttpResponse{200, {}, "", HttpResponse::Delivery::StallUntilRelease});
    std::string error;
    EXPECT_EQ(order(&error), std::nullopt);
    EXPECT_EQ(error, generic);
    // Lets the held answer go, now that the time-out has been checked.
    http.release();

    // Nobody listening.
    std::string port;
    {
        // The peer lives only inside this block. Its address is kept and its server is gone before
        // the order is sent, so the connection finds no listener.
        HttpPeer gone;
        port = gone.baseUrl();
    }
    std::string setError;
    ASSERT_TRUE(PlatformEndpoints::setServer(port, setError));
    // Emptied because the stalled order left the same generic text behind, which would let the
    // check below pass without a new error.
    error.clear();
    EXPECT_EQ(order(&error), std::nullopt);
    EXPECT_EQ(error, generic);
}

TEST_F(Requests, LogsOnlyTheStatisticsUrlsUnlessDebugging) {
    // Set so that the search for the app key at the end has a real value to look for.
    init->appKey = qz::settings::kPlatformAppKey;
    // Sends one request of each of the five kinds. `before` is the number of calls the peer
    // already has, since its list is not cleared between the rounds.
    auto all = [&](std::size_t before) {
        EXPECT_TRUE(order());
        QxIntegratedSDKStatistics::requestGameRoleStatisticsWithRoleId("r1", "n", "1", "s1", "S", "0", "0",
                                                                       0);
        std::make_shared<QxURLRequestManager>()->requestInSDKCountGameLoginWithType("user_login");
        QxIntegratedSDKStatistics::requestGamePaymentStatisticsWithAmount(5);
        QxURLRequestManager::requestGameAnnouncementWithDictionary(Json::Value(), nullptr);
        EXPECT_TRUE(waitForCalls(before + 5));
    };

    all(0);
    std::vector<std::string> lines = logsWithoutProbe();
    // Five requests but two lines: without debug mode only the role and SDK statistics write their
    // URL, in the order they were sent.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("ROLE_STATICS_URL: http://127.0.0.1:", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("SDK_STATICS_URL: http://127.0.0.1:", 0), 0u) << lines[1];

    init->debugMode = true;
    nslog::beginCapture();
    all(5);
    for (const char* prefix :
         {"请求订单号的URL http://", "xv生成订单返回的结果: {", "ROLE_STATICS_URL: ", "角色统计的URL: ",
          "SDK_STATICS_URL: ", "SDK统计的URL: ", "游戏金币消耗统计URL: ", "获取游戏公告的URL: "})
        EXPECT_TRUE(hasLog(prefix)) << prefix;
    // The answer is logged after the peer has seen the call, so this line needs the loop to run,
    // unlike the URLs above, which are written on sending.
    EXPECT_TRUE(waitForLog("统计返回状态: {\"state\":true}"));

    api.refuseOrders("维护中");
    EXPECT_FALSE(order());
    // No waiting is needed, since an order's answer has been handled by the time the call returns.
    EXPECT_TRUE(hasLog("返回错误：维护中"));
    api.setResponse(Kind::Order, HttpResponse{200, {}, "<html>"});
    // Counted without the probe's lines, so the difference below comes from the order alone.
    const std::size_t before = logsWithoutProbe().size();
    EXPECT_FALSE(order());
    EXPECT_EQ(logsWithoutProbe().size(), before + 2);  // the URL and the parse error
    api.setResponse(Kind::SdkStatistics, HttpResponse{200, {}, ""});
    std::make_shared<QxURLRequestManager>()->requestInSDKCountGameLoginWithType("user_login");
    EXPECT_TRUE(waitForLog("数据包为空"));
    api.setResponse(Kind::GoldStatistics, HttpResponse{200, {}, "", HttpResponse::Delivery::CloseUnanswered});
    QxIntegratedSDKStatistics::requestGamePaymentStatisticsWithAmount(1);
    EXPECT_TRUE(waitForLog("网络超时"));

    // Covers the debug lines too: URLs may show the derived key and sign, but the signing
    // constants and the app key must not appear in any line.
    for (const auto& line : nslog::captured()) {
        EXPECT_EQ(line.find(qz::settings::kOrderSignKey), std::string::npos) << line;
        EXPECT_EQ(line.find(qz::settings::kStatsSignKey), std::string::npos) << line;
        EXPECT_EQ(line.find(qz::settings::kPlatformAppKey), std::string::npos) << line;
    }
}

TEST_F(Requests, AnnouncementAnswerReachesTheHandler) {
    api.setAnnouncement("标题", "内容");
    bool done = false;
    Json::Value answer;
    QxURLRequestManager::requestGameAnnouncementWithDictionary(
        Json::Value(), [&](const auto& response, const auto& data, const auto& error) {
            // Set before the checks: a failed fatal check leaves only this handler, and the loop
            // outside must still end. The handler writes to locals by reference, which is sound
            // because the test waits for it.
            done = true;
            EXPECT_FALSE(error);
            ASSERT_TRUE(data);
            EXPECT_TRUE(qz::json::parse(*data, answer));
        });
    ASSERT_TRUE(loop.runUntil([&] { return done; }, 10));
    EXPECT_EQ(answer["data"]["title"].asString(), "标题");
    EXPECT_EQ(answer["data"]["content"].asString(), "内容");
}

TEST_F(Requests, AnHttpsBaseIsVerified) {
    auto secure = HttpPeer::https();
    ASSERT_TRUE(secure->running()) << secure->error();
    // A second peer on the TLS server, so a request that got through would be recorded here and
    // not in `api`.
    IntegrationApiPeer secureApi{
        *secure, {"/platform_api/", qz::settings::kOrderSignKey, qz::settings::kStatsSignKey}};
    std::string error;
    ASSERT_TRUE(PlatformEndpoints::setServer(secure->baseUrl(), error)) << error;
    // The peer's certificate comes from the tests' own authority, which the device does not trust.
    error.clear();
    EXPECT_EQ(order(&error), std::nullopt);
    EXPECT_EQ(error, QxURLRequestManager::kOrderErrorText);
    // An empty list shows that the request was dropped while the connection was being set up,
    // before its signed query was sent.
    EXPECT_TRUE(secureApi.calls().empty());
}

}  // namespace
}  // namespace qz::test
