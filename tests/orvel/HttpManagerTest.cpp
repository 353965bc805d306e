// The platform API client against the platform API peer over real loopback HTTP: every encrypted request type,
// the answer paths (status x body x network), time-out, cancellation (also with the answer already queued and
// from a worker), destroyed delegates, the statistics and click-event reports with their known answers, the
// plain requests, and what the debug log may hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Model/KUser.h"
#include "qz/BuildSettings.h"
#include "runtime/device/ASIdentifierManager.h"
#include "runtime/device/CTTelephonyNetworkInfo.h"
#include "runtime/device/SCNetworkReachability.h"
#include "runtime/foundation/Clock.h"
#include "runtime/foundation/HttpCore.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/foundation/NSError.h"
#include "runtime/foundation/NSHTTPURLResponse.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/NSUserDefaults.h"
#include "runtime/foundation/PlatformEndpoints.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/PlatformApiPeer.h"
#include "tests/support/TempDir.h"

namespace {

using qz::test::HttpPeer;
using qz::test::HttpResponse;
using qz::test::PlatformApiCall;
using qz::test::PlatformApiPeer;

// The two texts a failed request hands its delegate when no usable answer came: this one while the
// reachability flags are 0, the next while they report wifi. The status table further down pins
// which wins.
constexpr const char kNoNetwork[] = "无网络连接，请先连接网络";
constexpr const char kNetworkFailed[] = "网络连接失败，请稍后再试";
constexpr const char kZeroIdfa[] = "00000000-0000-0000-0000-000000000000";

// One flat record for the three delegate callbacks. message is filled for "failed" alone, and
// value stays null there. type starts at -1, which no request in the routing table uses, so the
// empty Call that send() returns after a failure cannot pass for a real answer.
struct Call {
    std::string kind;  // "data", "response", "failed"
    Json::Value value;
    std::string message;
    std::int32_t type = -1;
    std::string identifier;
};

class Recorder : public HttpDelegate, public std::enable_shared_from_this<Recorder> {
  public:
    std::vector<Call> calls;
    // Runs after the call has been stored, still inside the client's callback, so a hook can look
    // at calls and can cancel requests while an answer is being delivered.
    std::function<void()> onCall;

    void didRequestWithData(HttpClientRequest&, const Json::Value& data, std::int32_t type,
                            const std::string& identifier) override {
        record({"data", data, "", type, identifier});
    }
    void didRequestWithResponseData(HttpClientRequest&, const Json::Value& response, std::int32_t type,
                                    const std::string& identifier) override {
        record({"response", response, "", type, identifier});
    }
    void didFailedWithMessage(HttpClientRequest&, const std::string& message, std::int32_t type,
                              const std::string& identifier) override {
        record({"failed", Json::Value(), message, type, identifier});
    }

  private:
    void record(Call call) {
        calls.push_back(std::move(call));
        if (onCall) onCall();
    }
};

// A screen that cancels its requests while it is torn down, as every screen of the front end does.
class Screen : public Recorder {
  public:
    // While a destructor runs, the strong count is already zero and this weak pointer can no
    // longer be locked. The client therefore has to find the request by ownership of the pointer,
    // not by locking it. DestroyedDelegatesGetNothing depends on this.
    ~Screen() override { HttpManager::getInstance()->cancelRequestsForHttpDelegate(weak_from_this()); }
};

// What a completion handler received. The handler and the test share it, so a handler that runs
// late still writes to live memory. done is separate because the response, the data and the error
// may each be absent.
struct Completion {
    bool done = false;
    std::shared_ptr<const NSHTTPURLResponse> response;
    std::optional<std::string> data;
    std::shared_ptr<const NSError> error;
};

// An answer the peer holds back until release(). Its body would count as a success, so if it
// slipped past a cancellation the recorder would show a "data" call.
HttpResponse stall() {
    HttpResponse r{200, {{"Content-Type", "application/json"}}, "{\"code\":0,\"data\":{}}"};
    r.delivery = HttpResponse::Delivery::StallUntilRelease;
    return r;
}

// Order values with the peer's field layout, signed under the empty client secret.
std::string orderValue(int type) {
    // f holds the fields in the order they are sent, at the positions of those that enter the
    // signature. For type 19 positions 1, 6, 7, 8 and 9 ("card", "100", "num", "pwd", "x") are
    // sent but not signed; for the last layout all eight fields are signed.
    std::vector<std::string> f;
    std::vector<std::size_t> at;
    if (type == 19 || type == 20) {
        f = {"7", "card", "s1", "server one", "r9", "info", "100", "num", "pwd", "x", "http://n/", "1700000000"};
        at = {0, 2, 3, 4, 5, 10, 11};
    } else if (type == 21) {
        f = {"7", "card", "s1", "server one", "r9", "info", "100", "num", "pwd", "http://n/", "1700000000"};
        at = {0, 2, 3, 4, 5, 9, 10};
    } else {
        f = {"7", "600", "s1", "server one", "r9", "info", "http://n/", "1700000000"};
        at = {0, 2, 3, 4, 5, 6, 7};
    }
    std::vector<std::string> signedFields;
    for (std::size_t i : at) signedFields.push_back(f[i]);
    // The signature goes last, after the signed fields have been picked, so the positions in at
    // stay right. The debug log test relies on this place when it cuts the signature off behind
    // the last "|".
    f.push_back(PlatformApiPeer::orderSign(signedFields, ""));
    std::string out;
    // The separator is left out while out is still empty, which works because the first field is
    // "7" and not an empty string. Type 16 gives eight fields and a signature, so nine parts and
    // eight separators.
    for (const auto& s : f) out += (out.empty() ? "" : "|") + s;
    return out;
}

// Runs the real client singleton against a loopback peer. The manager, the game data, the run
// loop, the clock and the endpoints are process-wide, so whatever a test changes there has to be
// put back in TearDown or it leaks into the next test.
class HttpManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peer.running()) << peer.error();
        savedHome = NSHomeDirectory();
        // The home is moved before its layout is created, so the folders and the stored defaults
        // land in the temporary folder and not in the real home.
        NSSetHomeDirectory(home.path());
        ASSERT_TRUE(NSCreateHomeLayout());
        loop.reset();
        std::string error;
        // Has to come before the first request: from here on the platform addresses lead to the
        // loopback peer.
        ASSERT_TRUE(PlatformEndpoints::setServer(peer.baseUrl(), error)) << error;
        SCNetworkReachability::setFlags(SCNetworkReachability::wifiFlags());
        data->setFromId("ch01");
        data->setGameId("1001");
        data->resetRand();
        KUser::shareInstance()->setOldUid("");
        nslog::setQuiet(true);
    }
    void TearDown() override {
        // The order matters: requests are cancelled first so that no delegate is called any more,
        // then the peer lets go of stalled answers, then the loop runs what is queued. Only after
        // that are the settings and endpoints reset.
        manager->cancelAllRequests();
        peer.release();
        drain();
        HttpManager::setRequestSettings({});
        PlatformEndpoints::reset();
        SCNetworkReachability::reset();
        ASIdentifierManager::sharedManager().reset();
        CTTelephonyNetworkInfo::reset();
        data->setDebug(false);
        data->strategyUrl.clear();
        data->prizePackUrl.clear();
        NSDate::useSystemTime();
        Clock::useReal();
        nslog::endCapture();
        nslog::setQuiet(false);
        loop.reset();
        NSSetHomeDirectory(savedHome);
        // The peer notes calls it could not accept, so each test also checks its requests without
        // saying so. The streamed front() is evaluated only when the expectation fails, so an
        // empty list is never read.
        EXPECT_TRUE(api.faults().empty()) << api.faults().front();
    }
    void drain() {
        // Each pass has a zero time limit, and the loop ends with the first pass that runs
        // nothing. It does not wait, so an answer still under way is missed; use deliverQueued
        // when one is expected.
        while (loop.runOnce(NSDefaultRunLoopMode, 0) > 0) {
        }
    }
    // One request, run until its delegate heard back.
    Call send(std::int32_t type, const std::optional<std::string>& value) {
        // The local pointer keeps the delegate alive until it is called; the manager does not, as
        // DestroyedDelegatesGetNothing shows.
        auto delegate = std::make_shared<Recorder>();
        EXPECT_TRUE(manager->requestWithParaValue(value, delegate, type, "tag"));
        EXPECT_TRUE(loop.runUntil([&] { return !delegate->calls.empty(); }, 10));
        EXPECT_EQ(delegate->calls.size(), 1u);
        // The expectations above do not stop the function, so after a time-out the list may be
        // empty and front() would be undefined.
        return delegate->calls.empty() ? Call{} : delegate->calls.front();
    }
    // Puts a fresh handler into the caller's variable and returns the record it fills. Tests reuse
    // one variable for several requests; earlier records stay intact because each handler holds
    // its own.
    std::shared_ptr<Completion> completion(HttpManager::CompletionHandler& handler) {
        auto c = std::make_shared<Completion>();
        handler = [c](auto& response, auto& bytes, auto& error) {
            c->done = true;
            c->response = response;
            c->data = bytes;
            c->error = error;
        };
        return c;
    }
    // Waits until `count` more outcomes have been posted to the main run loop, then runs them in one go.
    void deliverQueued(std::size_t before, std::size_t count) {
        // before must be read before the request is sent or cancelled, otherwise an outcome posted
        // in between is not counted and the wait runs out. The wait does not turn the main loop,
        // so the outcomes really are queued together when drain() starts.
        ASSERT_TRUE(HttpCore::waitForOutcomesPosted(before + count, 10));
        drain();
    }

    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    HttpPeer peer;
    // Built on peer, so it must stay declared after it: members are constructed in this order and
    // destroyed in reverse.
    PlatformApiPeer api{peer};
    qz::test::TempDir home{"httpmanager"};
    std::string savedHome;
    std::shared_ptr<HttpManager> manager = HttpManager::getInstance();
    std::shared_ptr<KGameData> data = KGameData::shareInstance();
};

// Each row gives the route the client must choose for a type, the name of the query item carrying
// the value, and the plain value. The peer deciphers that item, so comparing got.value with the
// row checks routing and encryption in one go.
TEST_F(HttpManagerTest, EveryEncryptedTypeReachesThePeerWhichDeciphersIt) {
    struct Case {
        std::int32_t type;
        const char* ct;
        const char* ac;
        const char* parameter;
        // Without a value the item is still sent, and the peer reads it back as an empty string.
        std::optional<std::string> value;
    };
    const std::vector<Case> cases = {
        {0, "user", "init_login", "u", "player|pa ss&w=rd"},
        {1, "user", "init3", "u", std::nullopt},
        {2, "app", "app_detail", "id", "12"},
        {3, "app", "app_list", "", std::nullopt},
        {4, "onlineservice", "show_service", "", std::nullopt},
        {5, "user", "changepwd", "u", "7|player|old|new"},
        {6, "user", "sendyzm", "u", "player|13800000000|0"},
        {7, "user", "reset", "u", "player|13800000000|1234|1|sec"},
        {8, "user", "reset", "u", "player|13800000000|1234|2|sec"},
        {9, "onlineservice", "get_page", "u", std::nullopt},
        {10, "user", "init_register", "u", "player|secret|" + std::string(kZeroIdfa)},
        {11, "user", "reset", "u", "player|13800000000|1234|0|sec"},
        {12, "user", "sendyzm", "u", "player|13800000000|1"},
        {13, "user", "resetpwd", "u", "7|new"},
        {16, "alipay_n", "index", "p", orderValue(16)},
        {17, "tenpay", "", "p", orderValue(17)},
        {18, "chinapay", "", "p", orderValue(18)},
        {19, "pay", "shengfutong", "p", orderValue(19)},
        {20, "yeepay", "", "p", orderValue(20)},
        {21, "szfpay", "", "p", orderValue(21)},
        {22, "pay", "wechat", "p", orderValue(22)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        // Counting before and after shows that one send makes exactly one call, and that
        // calls.back() belongs to this row.
        const std::size_t before = api.calls().size();
        const Call answer = send(c.type, c.value);
        EXPECT_EQ(answer.kind, "data");
        EXPECT_EQ(answer.type, c.type);
        EXPECT_EQ(answer.identifier, "tag");
        EXPECT_TRUE(answer.value.isObject());
        const std::vector<PlatformApiCall> calls = api.calls();
        ASSERT_EQ(calls.size(), before + 1);
        const PlatformApiCall& got = calls.back();
        EXPECT_EQ(got.ct, c.ct);
        EXPECT_EQ(got.ac, c.ac);
        EXPECT_EQ(got.parameterName, c.parameter);
        EXPECT_EQ(got.value, c.value.value_or(""));
        EXPECT_EQ(got.s, data->s());
        EXPECT_EQ(got.request.method, "POST");
        // Although the method is POST, the parameters travel in the query and the body stays
        // empty.
        EXPECT_TRUE(got.request.body.empty());
        EXPECT_EQ(got.request.header("User-Agent"), qz::settings::kPlatformUserAgent);
        EXPECT_EQ(got.request.header("Content-type"), "application/json");
        if (!c.value) {
            // The seven items are ct, ac, the parameter, k, s, sdk and version, so index 2 is the
            // enciphered value.
            ASSERT_EQ(got.request.queryItems.size(), 7u);
            EXPECT_EQ(got.request.queryItems[2].second.size(), 32u);  // one block of zero fill
        }
    }
    // No route: nothing goes out.
    const std::size_t sent = peer.requestCount();
    // 14 and 15 are sent by the report function and have no route here. The call returns null, and
    // the checks below make sure that no bookkeeping entry is left behind either.
    for (std::int32_t type : {-1, 14, 15, 23, 29, 30})
        EXPECT_FALSE(manager->requestWithParaValue("x", {}, type)) << type;
    drain();
    EXPECT_EQ(peer.requestCount(), sent);
    EXPECT_TRUE(manager->requestsDic().empty());
    EXPECT_EQ(manager->requestsDelegateCount(), 0u);
}

// The rows fix an order of precedence. A body that is there but cannot be parsed gives the
// reader's error, even offline. Otherwise a failure while offline gives the no-network text, even
// if the answer had a message of its own. Online, the message inside "data" is used, or an empty
// one if there is none, and a missing body gives the network-failed text.
TEST_F(HttpManagerTest, AnswersByStatusBodyAndNetwork) {
    const HttpResponse kClose = [] {
        HttpResponse r;
        r.delivery = HttpResponse::Delivery::CloseUnanswered;
        return r;
    }();
    struct Case {
        const char* name;
        HttpResponse response;
        // Changes the reachability flags alone. The loopback connection still works, so offline
        // rows do get the peer's answer and show how the client treats it.
        bool connected;
        const char* kind;
        std::optional<std::string> message;  // none: the JSON reader's error
    };
    auto json = [](int status, const char* body) { return HttpResponse{status, {}, body}; };
    // Success needs status 200 and a code that is zero as a number or as text. Several rows guard
    // against loose conversion: "abc" and 0.5 would both become 0 as integers, and a missing or
    // null code could be read as 0, yet all four must fail.
    const std::vector<Case> cases = {
        {"code 0", json(200, R"({"code":0,"data":{"a":1}})"), true, "data", ""},
        {"code as text", json(200, R"({"code":"0","data":{"a":1}})"), true, "data", ""},
        {"code 1", json(200, R"({"code":1,"data":{"message":"密码错误"}})"), true, "failed", "密码错误"},
        {"code 1 offline", json(200, R"({"code":1,"data":{"message":"密码错误"}})"), false, "failed", kNoNetwork},
        {"no code", json(200, R"({"data":{"message":"m"}})"), true, "failed", "m"},
        {"code abc", json(200, R"({"code":"abc","data":{"message":"m"}})"), true, "failed", "m"},
        {"code 0.5", json(200, R"({"code":0.5,"data":{}})"), true, "failed", ""},
        {"code null", json(200, R"({"code":null,"data":{}})"), true, "failed", ""},
        {"404 with code 0", json(404, R"({"code":0,"data":{"message":"gone"}})"), true, "failed", "gone"},
        {"500 with code 0", json(500, R"({"code":0,"data":{}})"), true, "failed", ""},
        {"html", json(200, "<html>"), true, "failed", std::nullopt},
        {"html offline", json(502, "<html>"), false, "failed", std::nullopt},
        {"bare 5", json(200, "5"), true, "failed", ""},
        {"array", json(200, R"([{"code":0}])"), true, "failed", ""},
        {"empty", json(200, ""), true, "failed", kNetworkFailed},
        {"empty offline", json(200, ""), false, "failed", kNoNetwork},
        {"closed", kClose, true, "failed", kNetworkFailed},
        {"closed offline", kClose, false, "failed", kNoNetwork},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the peer's answer for type 0 until the next call, so each row sets its own.
        api.setResponse(0, c.response);
        SCNetworkReachability::setFlags(c.connected ? SCNetworkReachability::wifiFlags() : 0u);
        const Call answer = send(0, "player|pw");
        EXPECT_EQ(answer.kind, c.kind);
        if (answer.kind == "data") {
            // The delegate receives what is inside "data", not the whole answer, so "a" is found
            // at the top.
            EXPECT_EQ(answer.value["a"], 1);
        } else if (c.message) {
            EXPECT_EQ(answer.message, *c.message);
        } else {
            // The reader's wording is not pinned; it only must not be empty or be mistaken for one
            // of the two network texts.
            EXPECT_FALSE(answer.message.empty());
            EXPECT_NE(answer.message, kNoNetwork);
            EXPECT_NE(answer.message, kNetworkFailed);
        }
    }
    EXPECT_TRUE(manager->requestsDic().empty());

    // A type above 22 (only through startWithRequest) gets the whole answer.
    api.setResponse(0, json(200, R"({"code":3,"x":"y"})"));
    auto delegate = std::make_shared<Recorder>();
    // The address is that of type 0, so the peer answers with the response set for type 0. The 25
    // passed to startWithRequest decides only how the client handles the answer: code 3 is not
    // treated as a failure and "x" beside it is kept.
    auto request = HttpClientRequest::requestWithURL(
        NSURL::URLWithString(api.apiRoot() + "?ct=user&ac=init_login&u=" + data->encrypt("").value() +
                             "&k=" + data->k() + "&s=" + data->s() + "&sdk=i&version=3.1"));
    request->setRequestMethod("POST");
    ASSERT_TRUE(manager->startWithRequest(request, 25, delegate, "whole"));
    ASSERT_TRUE(loop.runUntil([&] { return !delegate->calls.empty(); }, 10));
    EXPECT_EQ(delegate->calls[0].kind, "response");
    EXPECT_EQ(delegate->calls[0].value["x"], "y");
    EXPECT_EQ(delegate->calls[0].identifier, "whole");
}

TEST_F(HttpManagerTest, StalledPeerTimesOutWhileTheMainLoopTurns) {
    // Shorter than the waits below, so the time-out is what ends the request. TearDown puts the
    // default settings back.
    HttpManager::setRequestSettings({0.3});
    api.setResponse(0, stall());
    auto delegate = std::make_shared<Recorder>();
    ASSERT_TRUE(manager->requestWithParaValue("player|pw", delegate, 0));
    // Makes sure the peer has the request in hand, so that the failure comes from waiting for an
    // answer and not from connecting.
    ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(5)));
    bool turned = false;
    // A task posted while the request hangs must run before the delegate hears anything. If the
    // request blocked the main loop, the failure would already be there when the list is checked.
    loop.post([&] { turned = true; });
    ASSERT_TRUE(loop.runUntil([&] { return turned; }, 5));
    EXPECT_TRUE(delegate->calls.empty());
    ASSERT_TRUE(loop.runUntil([&] { return !delegate->calls.empty(); }, 10));
    EXPECT_EQ(delegate->calls[0].kind, "failed");
    // The reachability flags say wifi, so a time-out is reported with the same text as a closed
    // connection.
    EXPECT_EQ(delegate->calls[0].message, kNetworkFailed);
    EXPECT_TRUE(manager->requestsDic().empty());
    EXPECT_EQ(manager->requestsDelegateCount(), 0u);
}

TEST_F(HttpManagerTest, CancelledRequestsCallNobodyAlsoWithTheAnswerQueued) {
    using Cancel = std::function<void(const std::shared_ptr<HttpRequestIdentifier>&, const std::shared_ptr<Recorder>&)>;
    // Five ways to cancel, each taking what it needs from the identifier or the delegate. The
    // worker is joined inside its lambda, so its cancel call has returned before the checks start.
    const std::vector<std::pair<const char*, Cancel>> ways = {
        {"identifier", [&](auto& id, auto&) { manager->cancelRequestForRequestIdentifier(id); }},
        {"uuid", [&](auto& id, auto&) { manager->cancelRequestForUuid(id->uuid()); }},
        {"delegate", [&](auto&, auto& d) { manager->cancelRequestsForHttpDelegate(d); }},
        {"all", [&](auto&, auto&) { manager->cancelAllRequests(); }},
        {"from a worker", [&](auto& id, auto&) { std::thread([&] { manager->cancelRequestForUuid(id->uuid()); }).join(); }},
    };
    for (const auto& [name, cancel] : ways) {
        SCOPED_TRACE(name);
        auto delegate = std::make_shared<Recorder>();

        // Before the answer.
        api.setResponse(0, stall());
        auto stalled = manager->requestWithParaValue("player|pw", delegate, 0);
        ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(5)));
        // Read before cancelling, because a cancelled request still posts one outcome.
        // deliverQueued below waits for that one and runs it, which is the moment a wrong callback
        // would happen.
        const std::size_t before = HttpCore::outcomesPosted();
        cancel(stalled, delegate);
        // Checked before the loop turns: the bookkeeping must be empty as soon as the cancel
        // returns, also when it came from a worker.
        EXPECT_TRUE(manager->requestsDic().empty());
        EXPECT_EQ(manager->requestsDelegateCount(), 0u);
        // The delegate is still alive here, so an expired pointer shows that the cancel itself cut
        // the link.
        EXPECT_TRUE(stalled->httpDelegate().expired());
        drain();  // a cancel from a worker is carried out on the main loop
        peer.release();
        deliverQueued(before, 1);

        // With its answer already queued on the main loop.
        api.setResponse(0, HttpResponse{200, {}, R"({"code":0,"data":{}})"});
        const std::size_t posted = HttpCore::outcomesPosted();
        auto queued = manager->requestWithParaValue("player|pw", delegate, 0);
        // Waits without turning the loop, so the successful answer is posted but not yet delivered
        // when the cancel comes. Stopping the transfer is too late by then; the delivery itself
        // has to notice the cancel.
        ASSERT_TRUE(HttpCore::waitForOutcomesPosted(posted + 1, 10));
        cancel(queued, delegate);
        drain();
        // The same recorder served both halves, so this covers the stalled request as well.
        EXPECT_TRUE(delegate->calls.empty());
        EXPECT_TRUE(manager->requestsDic().empty());
    }
}

// Covers cancelling from inside a callback: both answers are queued, and the first one delivered
// cancels the rest for this delegate while the client is still in its delivery code.
TEST_F(HttpManagerTest, FirstOfTwoQueuedAnswersCancelsTheSecond) {
    auto delegate = std::make_shared<Recorder>();
    // Captures the pointer by reference. A copy stored in the recorder's own hook would make it
    // own itself, and it would never be destroyed.
    delegate->onCall = [&] { manager->cancelRequestsForHttpDelegate(delegate); };
    const std::size_t posted = HttpCore::outcomesPosted();
    ASSERT_TRUE(manager->requestWithParaValue("a|1", delegate, 0, "first"));
    ASSERT_TRUE(manager->requestWithParaValue("b|2", delegate, 0, "second"));
    deliverQueued(posted, 2);
    ASSERT_EQ(delegate->calls.size(), 1u);
    EXPECT_EQ(delegate->calls[0].kind, "data");
    // Both requests reached the peer, so the second answer was dropped in the client and not saved
    // by never being sent.
    EXPECT_EQ(api.calls(0).size(), 2u);
    EXPECT_TRUE(manager->requestsDic().empty());
}

TEST_F(HttpManagerTest, DestroyedDelegatesGetNothing) {
    api.setResponse(0, stall());
    // Destroyed while its request runs, without cancelling.
    auto gone = std::make_shared<Recorder>();
    // Kept outside the recorders, since their own lists vanish with them.
    bool heard = false;
    gone->onCall = [&] { heard = true; };
    ASSERT_TRUE(manager->requestWithParaValue("player|pw", gone, 0));
    // A screen that cancels while it is torn down.
    auto screen = std::make_shared<Screen>();
    screen->onCall = [&] { heard = true; };
    ASSERT_TRUE(manager->requestWithParaValue("player|pw", screen, 0));
    // A live delegate beside them still hears its answer.
    auto live = std::make_shared<Recorder>();
    ASSERT_TRUE(manager->requestWithParaValue("player|pw", live, 0));
    // All three requests must be at the peer before the delegates go; otherwise the test could
    // pass because a request had not started yet.
    ASSERT_TRUE(peer.waitForStalled(3, std::chrono::seconds(5)));
    EXPECT_EQ(manager->requestsDic().size(), 3u);

    // This recorder does not cancel, so its entry stays in the dictionary until the answer comes,
    // and the client then finds nobody to call. The screen cancels in its destructor, which takes
    // the count from 3 to 2.
    gone.reset();
    screen.reset();
    EXPECT_EQ(manager->requestsDic().size(), 2u);  // the screen's request is cancelled
    peer.release();
    // Waiting for the live delegate alone is not enough: the answer for the destroyed one may come
    // later, and heard must be checked after both.
    ASSERT_TRUE(loop.runUntil([&] { return !live->calls.empty() && manager->requestsDic().empty(); }, 10));
    EXPECT_FALSE(heard);
    EXPECT_EQ(live->calls.size(), 1u);
    EXPECT_EQ(manager->requestsDelegateCount(), 0u);
}

// The expected keys are fixed strings, so the clock and the advertising identifier are pinned
// before the first report. Type 14 sends its values as separate query items, type 15 packs them
// into JSON in the item s, which is why the two are read differently.
TEST_F(HttpManagerTest, StatisticsReportsKnownAnswersAndWholeValues) {
    Clock::useVirtual();
    NSDate::setNow(1700000000);
    ASIdentifierManager::sharedManager().setAdvertisingIdentifier(kZeroIdfa);
    HttpManager::CompletionHandler handler;

    auto c14 = completion(handler);
    HttpManager::sendASynchronousSDKReportWithDictionary({{"app_id", "-1"}, {"type", "3"}}, 14, "", handler);
    ASSERT_TRUE(loop.runUntil([&] { return c14->done; }, 10));
    EXPECT_FALSE(c14->error);
    ASSERT_TRUE(c14->response);
    EXPECT_EQ(c14->response->statusCode(), 200);
    ASSERT_EQ(api.calls(14).size(), 1u);
    const auto r14 = api.calls(14)[0].request;
    EXPECT_EQ(api.calls(14)[0].k, "aca97cfe4d5f6c4035366e294bdc79bc");
    EXPECT_EQ(r14.queryValue("uid"), "-1");
    EXPECT_EQ(r14.queryValue("timestamp"), "1700000000");
    // The identifier goes out twice: as an MD5 in mobile and in plain form in idfa.
    EXPECT_EQ(r14.queryValue("mobile"), PlatformApiPeer::md5(kZeroIdfa));
    EXPECT_EQ(r14.queryValue("idfa"), kZeroIdfa);
    EXPECT_EQ(r14.queryValue("screen"), "568*320");
    // Counted from the end, because the client puts its own items first: the last is idfa, the one
    // before it type, and the third from the end app_id. The caller's order is kept.
    const auto& items = r14.queryItems;
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[items.size() - 3].first, "app_id");  // the caller's parameters, then idfa
    EXPECT_EQ(items[items.size() - 2].first, "type");

    auto c15 = completion(handler);
    HttpManager::sendASynchronousSDKReportWithDictionary({{"type", "1"}}, 15, "", handler);
    ASSERT_TRUE(loop.runUntil([&] { return c15->done; }, 10));
    EXPECT_FALSE(c15->error);
    ASSERT_EQ(api.calls(15).size(), 1u);
    EXPECT_EQ(api.calls(15)[0].k, "93ee31af3a97a43191b3ea7d4fa83ff2");
    Json::Value s;
    ASSERT_TRUE(qz::json::parse(api.calls(15)[0].s, s));
    EXPECT_EQ(s["type"], "1");
    // The test sets no carrier, which gives the same name as an unknown network code.
    EXPECT_EQ(s["operators"], "OTHER");
    EXPECT_EQ(s["sdk"], "i");

    // A from_id holding "&" arrives whole (the peer checks both keys over what it received).
    data->setFromId("ch&01=x+y?");
    // Both forms are tried: the query needs "&", "=", "+" and "?" escaped, the JSON has to be
    // escaped as a whole. Unescaped, type 14 would arrive with from_id "ch" and a stray item "01".
    for (int type : {14, 15}) {
        auto c = completion(handler);
        HttpManager::sendASynchronousSDKReportWithDictionary({{"app_id", "-1"}, {"type", "2"}}, type, "", handler);
        ASSERT_TRUE(loop.runUntil([&] { return c->done; }, 10));
    }
    EXPECT_EQ(api.calls(14).back().request.queryValue("from_id"), "ch&01=x+y?");
    ASSERT_TRUE(qz::json::parse(api.calls(15).back().s, s));
    EXPECT_EQ(s["from_id"], "ch&01=x+y?");

    // Time stamps past 2038 stay whole.
    NSDate::setNow(4102444800);
    auto late = completion(handler);
    HttpManager::sendASynchronousSDKReportWithDictionary({{"app_id", "-1"}, {"type", "2"}}, 14, "", handler);
    ASSERT_TRUE(loop.runUntil([&] { return late->done; }, 10));
    // A signed 32-bit number ends at 2147483647, so a narrower type anywhere on the way would
    // change this value.
    EXPECT_EQ(api.calls(14).back().request.queryValue("timestamp"), "4102444800");

    // No other report type goes out.
    const std::size_t sent = peer.requestCount();
    auto other = completion(handler);
    HttpManager::sendASynchronousSDKReportWithDictionary({}, 16, "", handler);
    ASSERT_TRUE(loop.runUntil([&] { return other->done; }, 10));
    // A refused type still calls the handler, with an error, so a caller waiting for it does not
    // hang.
    EXPECT_TRUE(other->error);
    EXPECT_EQ(peer.requestCount(), sent);
}

TEST_F(HttpManagerTest, PlainRequestsToTheConfiguredAddresses) {
    peer.addResponse("/libao", HttpResponse{200, {}, R"({"list":[]})"});
    // The configured address already has a query and a bare space, so the client must append with
    // "&" instead of a second "?" and escape the space without touching the rest.
    data->prizePackUrl = peer.url("/libao") + "?from=init answer";
    HttpManager::CompletionHandler handler;
    auto c = completion(handler);
    HttpManager::sendRequestWithType(25, {{"uid", "7&p=9"}, {"p", "1"}}, handler);
    ASSERT_TRUE(loop.runUntil([&] { return c->done; }, 10));
    EXPECT_EQ(c->data, std::optional<std::string>(R"({"list":[]})"));
    const auto requests = peer.requests();
    ASSERT_FALSE(requests.empty());
    const auto& r = requests.back();
    EXPECT_EQ(r.method, "POST");
    // The address keeps its "=" and gets %20, while the caller's value is escaped in full: "7&p=9"
    // becomes 7%26p%3D9 and cannot pass for a second p beside the real one.
    EXPECT_EQ(r.query, "from=init%20answer&uid=7%26p%3D9&p=1");
    EXPECT_EQ(r.queryValue("uid"), "7&p=9");

    auto question = completion(handler);
    HttpManager::sendRequestWithType(9, {{"q", "1"}}, handler);
    ASSERT_TRUE(loop.runUntil([&] { return question->done; }, 10));
    ASSERT_EQ(api.calls(9).size(), 1u);
    EXPECT_EQ(api.calls(9)[0].request.queryValue("q"), "1");

    // Without an address: logged, and the handler receives the error.
    nslog::beginCapture();
    // The test configures nothing for type 24. The capture has to begin before the request, and
    // the wait makes sure the line has been written before it is read.
    auto missing = completion(handler);
    HttpManager::sendRequestWithType(24, {{"uid", "7"}}, handler);
    ASSERT_TRUE(loop.runUntil([&] { return missing->done; }, 10));
    EXPECT_TRUE(missing->error);
    const auto lines = nslog::captured();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "地址为空"), lines.end());
}

TEST_F(HttpManagerTest, ClickReportsFromABackgroundThread) {
    Clock::useVirtual();
    NSDate::setNow(1700000100);
    // The fraction is there on purpose: st is expected as 1700000050, so the time is cut off and
    // not rounded up to 1700000051.
    data->setInitDate(1700000050.9);
    Json::Value batch(Json::arrayValue);
    for (int i = 0; i < 3; ++i) {
        Json::Value entry;
        entry["name"] = "click" + std::to_string(i);
        entry["acc"] = i + 1;
        entry["time"] = std::to_string(1700000000 + i);
        batch.append(entry);
    }
    std::optional<std::string> events, logs, logsAgain;
    // The main thread sits in join() and does not turn its loop, so these calls must finish
    // without it. A version that needed the main loop would hang here.
    std::thread([&] {
        events = HttpManager::sendSynchronousHitCountReport2WithJsonArray(batch);
        logs = HttpManager::sendSynchronousHitCountReportWithJsonArray(batch);
        logsAgain = HttpManager::sendSynchronousHitCountReportWithJsonArray(batch);
    }).join();
    EXPECT_EQ(events, std::optional<std::string>("success"));
    EXPECT_EQ(logs, std::optional<std::string>("{\"state\":true}"));
    EXPECT_TRUE(logsAgain);

    ASSERT_EQ(api.eventLogReports().size(), 1u);
    Json::Value body;
    ASSERT_TRUE(qz::json::parse(api.eventLogReports()[0].body, body));
    EXPECT_EQ(body["k"], "37c8391044c6a0bb93557b7eafa11406");
    EXPECT_EQ(body["gameid"], "1001");
    EXPECT_EQ(body["fromid"], "ch01");
    // This report wraps the batch in an object next to the key and the ids; the other one sends
    // the bare array as its body and puts the ids in the query.
    EXPECT_EQ(body["data"], batch);

    const auto reports = api.logReports();
    ASSERT_EQ(reports.size(), 2u);
    // Two sends of the same batch, in order: the first report is marked new and later ones are
    // not.
    EXPECT_EQ(reports[0].queryValue("isnew"), "1");
    EXPECT_EQ(reports[1].queryValue("isnew"), "0");
    EXPECT_EQ(reports[0].queryValue("st"), "1700000050");
    EXPECT_EQ(reports[0].queryValue("et"), "1700000100");
    EXPECT_EQ(reports[0].queryValue("game_id"), "1001");
    EXPECT_EQ(reports[0].queryValue("rand").size(), 10u);
    ASSERT_TRUE(qz::json::parse(reports[0].body, body));
    EXPECT_EQ(body, batch);
    // Parameters are kept only for a failed report, so nothing may be left after these successes.
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().objectForKey("eventReportParameters").isNull());

    // A refused port: nothing comes back and the parameters are kept.
    int closedPort = 0;
    {
        // Opened just to learn a port number. It is closed again at the end of the block, so
        // connecting to that port is refused at once instead of running into the time-out.
        HttpPeer gone;
        closedPort = gone.port();
    }
    std::string error;
    ASSERT_TRUE(PlatformEndpoints::setServer("http://127.0.0.1:" + std::to_string(closedPort), error)) << error;
    std::thread([&] { events = HttpManager::sendSynchronousHitCountReport2WithJsonArray(batch); }).join();
    EXPECT_FALSE(events);
    // Each failure stores its own parameters under the same key, so the value is read again after
    // the second one. That one must show the other report's fields, with isnew at "0" since
    // earlier reports got through.
    Json::Value kept = NSUserDefaults::standardUserDefaults().objectForKey("eventReportParameters");
    EXPECT_EQ(kept["k"], "37c8391044c6a0bb93557b7eafa11406");
    std::thread([&] { logs = HttpManager::sendSynchronousHitCountReportWithJsonArray(batch); }).join();
    EXPECT_FALSE(logs);
    kept = NSUserDefaults::standardUserDefaults().objectForKey("eventReportParameters");
    EXPECT_EQ(kept["isnew"], "0");
    EXPECT_EQ(kept["version"], "2.2");
}

TEST_F(HttpManagerTest, DebugLogHoldsNoSecretOrEncipheredValue) {
    data->setDebug(true);
    nslog::beginCapture();
    // One failing and one successful request, so that the logging of both paths is searched.
    api.setFailure(0, 1, "密码错误");
    EXPECT_EQ(send(0, "player|hunter2pass").kind, "failed");
    const std::string order = orderValue(16);
    EXPECT_EQ(send(16, order).kind, "data");
    const auto calls = api.calls();
    ASSERT_EQ(calls.size(), 2u);
    // The password, the enciphered parameter of both calls (query index 2), s and k of the first
    // call, and the order's signature, taken from behind the last "|".
    const std::vector<std::string> secrets = {"hunter2pass", calls[0].request.queryItems[2].second,
                                              calls[1].request.queryItems[2].second, calls[0].s, calls[0].k,
                                              order.substr(order.rfind('|') + 1)};
    const auto lines = nslog::captured();
    bool debugLines = false;
    for (const auto& line : lines) {
        debugLines = debugLines || line.rfind("orvel--", 0) == 0;
        for (const auto& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
    // Without this the test would also pass if debug logging wrote nothing at all.
    EXPECT_TRUE(debugLines);
}

TEST_F(HttpManagerTest, HelpersAndIdentifiers) {
    struct Case {
        const char* mnc;
        const char* name;
    };
    // Each network code maps to a short carrier name; one that is not known, here "11", gives
    // "OTHER".
    for (const Case& c : std::vector<Case>{{"00", "CM"}, {"01", "CU"}, {"03", "CT"}, {"11", "OTHER"}}) {
        CTTelephonyNetworkInfo::setCarrier(CTCarrier{"x", "460", c.mnc});
        EXPECT_EQ(HttpManager::carrierCodeStr(), c.name) << c.mnc;
    }
    // This helper neither sorts nor escapes: b stays before a, and "1&2" and the space pass
    // through. Do not use its result as a query without escaping.
    EXPECT_EQ(HttpManager::parameterStringFromDictionary({{"b", "1&2"}, {"a", "x y"}}), "b=1&2&a=x y");
    Json::Value object;
    object["a"] = "q\"uote";
    EXPECT_EQ(HttpManager::JSONStringFromDictionary(object), R"({"a":"q\"uote"})");
    EXPECT_EQ(HttpManager::JSONStringFromArray(Json::Value(Json::arrayValue)), "[]");
    EXPECT_EQ(manager->accessUrl(), manager->baseUrl() + "/BusinessAction");
    EXPECT_FALSE(manager->baseUrl().empty());

    auto delegate = std::make_shared<Recorder>();
    // Not the API's path: the request may reach the peer before it is cancelled, and carries no parameters.
    auto request = HttpClientRequest::requestWithURL(NSURL::URLWithString(peer.url("/identifiers")));
    // A request gets its identifier when it is started, so a new one has none.
    EXPECT_FALSE(HttpManager::httpRequestIdentifierInHttpRequest(*request));
    auto id = manager->startWithRequest(request, 0, delegate, "mine");
    ASSERT_TRUE(id);
    EXPECT_EQ(HttpManager::httpRequestIdentifierInHttpRequest(*request), id);
    // The usual text form of a UUID: 32 hex digits and four hyphens.
    EXPECT_EQ(id->uuid().size(), 36u);
    EXPECT_NE(id->description().find("identifier: mine"), std::string::npos);
    // Starting the request added these; the peer sees them as User-Agent and Content-type in the
    // first test.
    EXPECT_EQ(request->requestHeaders().size(), 2u);
    manager->cancelRequestForRequestIdentifier(id);
    EXPECT_TRUE(id->httpDelegate().expired());
    // A null request is refused with a null identifier.
    EXPECT_FALSE(manager->startWithRequest(nullptr, 0, delegate, ""));
}

}  // namespace
