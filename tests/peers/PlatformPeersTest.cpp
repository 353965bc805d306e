// The platform's loopback API peers against values computed independently (python hashlib, the openssl command
// line): what they accept, what they record as faults, and how they answer.
#include <gtest/gtest.h>
#include <json/json.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/NSURLConnection.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/IntegrationApiPeer.h"
#include "tests/support/PlatformApiPeer.h"

namespace {

using qz::test::HttpPeer;
using qz::test::HttpResponse;
using qz::test::IntegrationApiCall;
using qz::test::IntegrationApiPeer;
using qz::test::PlatformApiPeer;

// Sent in clear as the s parameter and also used by encrypted() to encipher the values, so the
// peer can derive the same key. The known answers below were computed for this string and change
// with it.
constexpr char kS[] = "abcdefghij";
// Both sides of an order sign need this value: the fixture hands it to the peer as clientSecret,
// and the tests pass it to order().
constexpr char kSecret[] = "qzdemokey1";

// The result of one request. status stays 0 when no HTTP response came back, and failed says
// whether data was absent, so a dropped connection can be told apart from a reply with an error
// status.
struct Answer {
    long status = 0;
    std::string body;
    bool failed = false;
};

// Sends one synchronous request, so when it returns the tests can read the peer's recorded calls
// and faults straight away. A URL that doesn't parse is reported with its text, but the function
// carries on.
Answer send(const std::string& url, const std::string& method = "POST", const std::string& body = "",
            bool headers = true) {
    NSURLRequest r(NSURL::URLWithString(url));
    EXPECT_TRUE(r.URL()) << url;
    r.setHTTPMethod(method);
    r.setHTTPBody(body);
    r.setTimeoutInterval(5);
    // Both headers go together. Passing false lets a test provoke the peer's Content-type fault.
    if (headers) {
        r.setValueForHTTPHeaderField("application/json", "Content-type");
        r.setValueForHTTPHeaderField("qz-test", "User-Agent");
    }
    std::shared_ptr<const NSHTTPURLResponse> response;
    Answer a;
    const auto data = NSURLConnection::sendSynchronousRequest(r, &response, nullptr);
    // Absence of data is what counts as failure. A reply with an empty body still leaves failed
    // false, and value_or below only turns absent data into an empty string.
    a.failed = !data;
    if (response) a.status = response->statusCode();
    a.body = data.value_or("");
    return a;
}

TEST(PlatformPeerKnownAnswers, CipherKeysAndSigns) {
    // The IV on the next line is this key read backwards: 9579...1486 becomes 6841...9759.
    EXPECT_EQ(PlatformApiPeer::keyOf(kS), "957929be5a611486");
    EXPECT_EQ(PlatformApiPeer::ivOf(kS), "684116a5eb929759");
    EXPECT_EQ(PlatformApiPeer::encrypt("0|1001", kS), "20048ea39a3d631a36bb2e60298954a0");
    // The output is hex, so 32 characters stand for 16 bytes, the same length that the six
    // characters of 0|1001 give above.
    EXPECT_EQ(PlatformApiPeer::encrypt("", kS).size(), 32u);
    const std::string mobile = PlatformApiPeer::md5("00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(PlatformApiPeer::statisticsKey14("-1", "ch01", "-1", mobile, "1700000000"),
              "aca97cfe4d5f6c4035366e294bdc79bc");
    EXPECT_EQ(PlatformApiPeer::statisticsKey15("ch01", "1001", "1700000000"), "93ee31af3a97a43191b3ea7d4fa83ff2");
    EXPECT_EQ(PlatformApiPeer::eventLogKey(3, "1700000000"), "37c8391044c6a0bb93557b7eafa11406");
    EXPECT_EQ(IntegrationApiPeer::sign("1400000000", "abcdefghij", "TESTORDER1234"),
              "41bfa3b66a4dbe6bd259fedf4bd5a4b0");
    // Only top-level names are returned, in the order of the text: z and y sit in nested objects
    // and are left out. b comes before a on purpose, since JsonCpp keeps object members sorted and
    // reading names from a parsed value would give a, b, c.
    EXPECT_EQ(PlatformApiPeer::memberOrder(R"({"b":"1","a":{"z":1},"c":[{"y":2}]})"),
              (std::vector<std::string>{"b", "a", "c"}));
}

// http is declared before api because members are built in declaration order and api's initialiser
// uses http. Destruction runs the other way, so api goes first.
class PlatformApiPeerTest : public ::testing::Test {
  protected:
    HttpPeer http;
    // The lambda is called on the spot, which lets a member initialiser set one option and leave
    // the others at their defaults.
    PlatformApiPeer api{http, [] {
                            PlatformApiPeer::Options o;
                            o.clientSecret = kSecret;
                            return o;
                        }()};

    // Builds a request whose route is chosen by ct and ac and whose one business value travels
    // enciphered under the given parameter name. An empty k means the normal one, the enciphered
    // pair ch01|1001; a test passes its own k to make the pair disagree with what the peer
    // expects.
    std::string encrypted(const std::string& ct, const std::string& ac, const std::string& name,
                          const std::string& value, const std::string& k = "") {
        return api.apiRoot() + "?ct=" + ct + "&ac=" + ac + "&" + name + "=" + PlatformApiPeer::encrypt(value, kS) +
               "&k=" + (k.empty() ? PlatformApiPeer::encrypt("ch01|1001", kS) : k) + "&s=" + kS +
               "&sdk=i&version=3.1";
    }

    // A wallet order value: user, fen, server, server name, role, pass-through, notify address, time, sign.
    static std::string order(const std::string& secret) {
        const std::vector<std::string> f{"77", "600", "s1", "Server", "r9", "cb", "http://n/x", "1700000000"};
        // The sign is computed over f[0] and f[2] to f[7] in that order. f[1], the amount in fen,
        // is not among the arguments, so a changed amount leaves the sign as it is.
        const std::string sign = PlatformApiPeer::orderSign({f[0], f[2], f[3], f[4], f[5], f[6], f[7]}, secret);
        std::string v;
        // Each field is followed by a bar, including the last, so the sign can be appended
        // directly. Eight fields and the sign make the nine fields that the peer reports after
        // splitting.
        for (const auto& x : f) v += x + "|";
        return v + sign;
    }
};

TEST_F(PlatformApiPeerTest, DecodesAnOrderAndAnswersWithEncipheredFields) {
    // The answer has to be in place before the request is sent. 16 is the call type under which
    // the peer files the alipay_n order, as the lookup by the same number below shows.
    api.setAnswer(16, PlatformApiPeer::walletAnswer("partner%3D1", "sig", "klmnopqrst", "PUBKEY"));
    const Answer a = send(encrypted("alipay_n", "index", "p", order(kSecret)));
    ASSERT_EQ(a.status, 200);
    // GoogleTest evaluates the streamed message only when the assertion fails, so faults()[0] is
    // never read from an empty list.
    EXPECT_TRUE(api.faults().empty()) << api.faults()[0];
    ASSERT_EQ(api.calls(16).size(), 1u);
    const auto call = api.calls(16)[0];
    EXPECT_EQ(call.parameterName, "p");
    EXPECT_EQ(call.fields.size(), 9u);
    EXPECT_EQ(call.fields[1], "600");

    Json::Value answer;
    ASSERT_TRUE(Json::Reader().parse(a.body, answer));
    EXPECT_EQ(answer["code"].asInt(), 0);
    EXPECT_EQ(answer["data"]["rand"].asString(), "klmnopqrst");
    // The answer is enciphered under its own rand, klmnopqrst, and not under the s of the request,
    // so a client has to read rand first.
    EXPECT_EQ(answer["data"]["rsa_alipay_public"].asString(), PlatformApiPeer::encrypt("PUBKEY", "klmnopqrst"));
}

TEST_F(PlatformApiPeerTest, RecordsFaults) {
    struct Case {
        std::string url;
        bool headers;
        // A fragment to look for in the recorded fault, not its whole text.
        const char* fault;
    } cases[] = {
        {encrypted("alipay_n", "index", "p", order("wrong secret")), true, "order sign mismatch"},
        {encrypted("user", "init3", "u", "", PlatformApiPeer::encrypt("ch01|9999", kS)), true, "k does not"},
        {encrypted("user", "init3", "u", ""), false, "Content-type"},
        {encrypted("user", "init3", "x", ""), true, "parameter named"},
    };
    for (const Case& c : cases) {
        // One peer serves the whole loop and its faults pile up, so the count taken here is the
        // index of the first new fault. The expected text must be in that one, even if the request
        // causes several.
        const std::size_t before = api.faults().size();
        send(c.url, "POST", "", c.headers);
        const auto faults = api.faults();
        ASSERT_GT(faults.size(), before) << c.fault;
        EXPECT_NE(faults[before].find(c.fault), std::string::npos) << faults[before];
    }
    // The method is not part of Case, so the GET request is made separately and looked up as the
    // latest fault.
    send(encrypted("user", "init3", "u", ""), "GET");
    EXPECT_NE(api.faults().back().find("not POST"), std::string::npos);
}

TEST_F(PlatformApiPeerTest, TellsTheSharedRoutesApartAndAnswersAsTold) {
    // Three operations share the route user/reset and differ only in the fourth field of the
    // enciphered value: 0 is recorded as type 11, 1 as type 7 and 2 as type 8. The calls are
    // listed in order of arrival.
    for (const auto& [purpose, type] : std::vector<std::pair<std::string, int>>{{"0", 11}, {"1", 7}, {"2", 8}})
        send(encrypted("user", "reset", "u", "name|13800000000|1234|" + purpose + "|secret"));
    ASSERT_EQ(api.calls().size(), 3u);
    EXPECT_EQ(api.calls()[0].type, 11);
    EXPECT_EQ(api.calls()[1].type, 7);
    EXPECT_EQ(api.calls()[2].type, 8);
    EXPECT_TRUE(api.faults().empty());

    // The first argument is the call type, here that of init_login, and the second is the code the
    // answer will carry. The message comes back inside data, not beside code.
    api.setFailure(0, 1, "用户名或密码错误");
    Json::Value v;
    ASSERT_TRUE(Json::Reader().parse(send(encrypted("user", "init_login", "u", "a|b")).body, v));
    EXPECT_EQ(v["code"].asInt(), 1);
    EXPECT_EQ(v["data"]["message"].asString(), "用户名或密码错误");
    // A response set this way is sent as it stands, so status and body may contradict each other:
    // 500 here goes with a body whose code is 0. Each later setResponse for type 1 replaces the
    // one before.
    api.setResponse(1, HttpResponse{500, {}, "{\"code\":0,\"data\":{}}"});
    EXPECT_EQ(send(encrypted("user", "init3", "u", "")).status, 500);
    api.setResponse(1, HttpResponse{200, {}, "not json {"});
    EXPECT_EQ(send(encrypted("user", "init3", "u", "")).body, "not json {");
    HttpResponse close;
    // The peer hangs up without replying. The client then gets no data at all, which is the case
    // that failed reports.
    close.delivery = HttpResponse::Delivery::CloseUnanswered;
    api.setResponse(1, close);
    EXPECT_TRUE(send(encrypted("user", "init3", "u", "")).failed);
}

TEST_F(PlatformApiPeerTest, StatisticsKeysAndMemberOrderChecked) {
    const std::string mobile = PlatformApiPeer::md5("00000000-0000-0000-0000-000000000000");
    // The query is cut in two around the value of k, so the same request can be sent with a right
    // and a wrong digest.
    const std::string head = api.apiRoot() + "?ct=log&ac=basic&uid=-1&from_id=ch01&mobile=" + mobile +
                             "&phone_type=iPhone&operators=4&net=1&sysversion=9.0&has_sd=2&screen=320*568&k=";
    const std::string tail = "&version=2.4&timestamp=1700000000&is_ios=1&app_id=-1&type=3&idfa=00000000-0000-0000-0000-000000000000";
    // This digest is the known answer of statisticsKey14 above. It depends on the -1 values,
    // from_id, mobile and timestamp in the query, so changing one of them means computing it anew.
    send(head + "aca97cfe4d5f6c4035366e294bdc79bc" + tail);
    EXPECT_TRUE(api.faults().empty()) << api.faults()[0];
    // Only k differs from the request before, so exactly one fault may be added.
    send(head + "00000000000000000000000000000000" + tail);
    ASSERT_EQ(api.faults().size(), 1u);
    EXPECT_NE(api.faults()[0].find("k mismatch"), std::string::npos);

    // The order matters here: the peer compares the members as they stand in the text, so names
    // and values must stay in step and in this sequence.
    const std::string members[] = {"ad_id", "from_id", "mobile", "phone_type", "operators", "net", "sysversion",
                                   "has_sd", "screen", "type", "version", "timestamp", "sdk"};
    const std::string values[] = {"1001", "ch01", mobile, "iPhone", "OTHER", "1", "9.0",
                                  "2", "320*568", "1", "2.4", "1700000000", "i"};
    // Braces and quotes are percent-encoded because they may not stand raw in a URL. The text
    // begins %7B%22ad_id%22:%221001%22,%22from_id%22, with a comma before each member but the
    // first.
    std::string s = "%7B";
    for (int i = 0; i < 13; ++i) s += std::string(i ? "," : "") + "%22" + members[i] + "%22:%22" + values[i] + "%22";
    s += "%7D";
    send(api.apiRoot() + "?ac=window_log&ct=log&s=" + s + "&k=93ee31af3a97a43191b3ea7d4fa83ff2&idfa=0");
    // The one fault is still the k mismatch from earlier, so this request added none.
    EXPECT_EQ(api.faults().size(), 1u);
    ASSERT_EQ(api.calls(15).size(), 1u);
    // Here from_id comes before ad_id, the other eleven members are missing and k is wrong as
    // well. Starting from one fault, a total above two means that at least two were added.
    const std::string swapped = "%7B%22from_id%22:%22ch01%22,%22ad_id%22:%221001%22%7D";
    send(api.apiRoot() + "?ac=window_log&ct=log&s=" + swapped + "&k=x&idfa=0");
    EXPECT_GT(api.faults().size(), 2u);
}

TEST_F(PlatformApiPeerTest, ClickEventServers) {
    // k is the known answer of eventLogKey(3, "1700000000"): data holds three events, and the
    // first of them has that time. Adding an event or changing the first time calls for a new
    // digest.
    const std::string body = R"({"gameid":"1001","fromid":"ch01","version":"2.4","sdk":"i",)"
                             R"("k":"37c8391044c6a0bb93557b7eafa11406","data":[{"name":"a","acc":"1","time":1700000000},)"
                             R"({"name":"b","acc":"2","time":1700000005},{"name":"c","acc":"1","time":1700000009}]})";
    EXPECT_EQ(send(api.eventLogRoot() + "?ct=event_log&ac=event", "POST", body).body, "success");
    EXPECT_TRUE(api.faults().empty()) << api.faults()[0];
    std::string bad = body;
    // Four characters replace four, so the body stays valid JSON of the same length and only the
    // digest is wrong.
    bad.replace(bad.find("37c8"), 4, "0000");
    send(api.eventLogRoot() + "?ct=event_log&ac=event", "POST", bad);
    ASSERT_EQ(api.faults().size(), 1u);

    // The query starts with an ampersand, which leaves an empty parameter before utma. The peer
    // takes this without a fault, as the unchanged count below shows.
    const std::string query = "?&utma=u&game_id=1001&from_id=ch01&resolution=640*1136&device=iPhone&system=9.0&net=1"
                              "&operators=4&location=0.000000,0.000000&st=0&et=1700000000&isnew=1&version=2.2"
                              "&platform=ios&rand=abcdefghij";
    EXPECT_EQ(send(api.logReportRoot() + query, "POST", "[]").body, "{\"state\":true}");
    EXPECT_EQ(api.faults().size(), 1u);
    EXPECT_EQ(api.logReports().size(), 1u);
    EXPECT_EQ(api.logReports()[0].queryValue("location"), "0.000000,0.000000");
}

// Uses the same member order as the fixture above, http before api. The three strings give the
// peer its path, the key for order signs and the key for statistics signs.
class IntegrationApiPeerTest : public ::testing::Test {
  protected:
    HttpPeer http;
    IntegrationApiPeer api{http, {"/platform_api/", "TESTORDER1234", "TESTSTATS1234"}};

    std::string orderQuery(const std::string& sign) {
        // The hashed text is the value of t in the query followed by ten random letters. The sign
        // known answer at the top was computed from the same two parts, so it fits this query.
        const std::string key = PlatformApiPeer::md5("1400000000abcdefghij");
        // game_name and notify_url are encoded twice. %2526 becomes %26 after one decoding and an
        // ampersand after the second. The equals sign inside notify_url is left raw, so the value
        // has to be split from its name at the first one only.
        return api.base() + "?channel=xv&ct=index&ac=make_order&amount=600&user_id=1001&game_id=g1"
                            "&game_name=%25E6%25B8%25B8&server_id=s1&role_id=r1"
                            "&notify_url=http%253A%252F%252Fg.example%252Fn%253Fa=1%2526b=2&callback_info=cb&key=" +
               key + "&sign=" + sign +
               "&version=3.3&platform=2&platform_version=2.4&t=1400000000&game_version=1.0&screen=640*1136&os=2"
               "&os_version=9.0&model=iPhone&net=3&operators=4&location=0.000000,0.000000&idfa=0&utma=0";
    }
};

TEST_F(IntegrationApiPeerTest, OrderDecodedTwiceSignedAndAnswered) {
    const Answer a = send(orderQuery("41bfa3b66a4dbe6bd259fedf4bd5a4b0"));
    EXPECT_TRUE(api.faults().empty()) << api.faults()[0];
    ASSERT_EQ(api.calls().size(), 1u);
    const IntegrationApiCall call = api.calls()[0];
    EXPECT_EQ(call.kind, IntegrationApiCall::Kind::Order);
    EXPECT_EQ(call.value("notify_url"), "http://g.example/n?a=1&b=2");
    // %25E6%25B8%25B8 decodes to %E6%B8%B8 and then to these three bytes, one character in UTF-8.
    EXPECT_EQ(call.value("game_name"), "\xE6\xB8\xB8");
    Json::Value v;
    ASSERT_TRUE(Json::Reader().parse(a.body, v));
    EXPECT_TRUE(v["state"].asBool());
    EXPECT_EQ(v["order_id"].asString(), api.orderIds().at(0));

    // Only the last digit differs from the right sign, 1 instead of 0.
    send(orderQuery("41bfa3b66a4dbe6bd259fedf4bd5a4b1"));
    ASSERT_EQ(api.faults().size(), 1u);
    EXPECT_NE(api.faults()[0].find("sign mismatch"), std::string::npos);
    send(orderQuery("41bfa3b66a4dbe6bd259fedf4bd5a4b0"), "GET");
    EXPECT_NE(api.faults().back().find("method GET"), std::string::npos);

    // From here a correct order gets state false and this message, so a refusal is an ordinary
    // answer and not a fault.
    api.refuseOrders("库存不足");
    ASSERT_TRUE(Json::Reader().parse(send(orderQuery("41bfa3b66a4dbe6bd259fedf4bd5a4b0")).body, v));
    EXPECT_FALSE(v["state"].asBool());
    EXPECT_EQ(v["msg"].asString(), "库存不足");
}

TEST_F(IntegrationApiPeerTest, StatisticsAndAnnouncement) {
    const std::string key = "k1";
    // A statistics sign is the MD5 of the request's key followed by the statistics key. Any key
    // will do as long as the sign is made from it.
    const std::string sign = PlatformApiPeer::md5(key + "TESTSTATS1234");
    // game_version occurs twice on purpose, as 3.3 and as 1.0, and the peer expects both.
    // role_name is encoded twice: %2525 gives %25 and then a single percent sign.
    const std::string role = api.base() + "?ac=role_level&channel=xv&user_id=1001&game_id=g1&game_name=g&role_id=r1"
                                          "&role_name=%2525&new_level=10&server_id=s1&server_name=S&utma=0&screen=1*1"
                                          "&model=m&os_version=9&net=3&operators=4&location=0,0&game_version=3.3"
                                          "&vip_level=0&game_version=1.0&platform_version=2.4&version=3.3&os=2&key=" +
                             key + "&sign=" + sign + "&idfa=0&balance=5";
    Json::Value v;
    ASSERT_TRUE(Json::Reader().parse(send(role, "GET").body, v));
    EXPECT_TRUE(v["state"].asBool());
    EXPECT_TRUE(api.faults().empty()) << api.faults()[0];
    EXPECT_EQ(api.calls()[0].kind, IntegrationApiCall::Kind::RoleStatistics);
    EXPECT_EQ(api.calls()[0].value("role_name"), "%");

    std::string oneVersion = role;
    // Searching with the value 3.3 removes the first game_version and keeps the second, which is
    // enough for the peer to object to the parameters.
    oneVersion.erase(oneVersion.find("&game_version=3.3"), std::string("&game_version=3.3").size());
    send(oneVersion, "GET");
    ASSERT_EQ(api.faults().size(), 1u);
    EXPECT_NE(api.faults()[0].find("parameters"), std::string::npos);

    api.setAnnouncement("维护", "今晚维护");
    // An announcement carries neither key nor sign and goes out as a POST, the default of send.
    // The fault count below stays at one, so the peer accepts that.
    ASSERT_TRUE(Json::Reader().parse(
        send(api.base() + "?ac=announcement&channel=xv&game_id=g1&game_version=100&utma=0").body, v));
    EXPECT_EQ(v["data"]["title"].asString(), "维护");
    EXPECT_EQ(v["data"]["content"].asString(), "今晚维护");
    EXPECT_EQ(api.faults().size(), 1u);
}

}  // namespace
