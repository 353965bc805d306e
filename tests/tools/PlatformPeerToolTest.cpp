// The demo platform server as a real process, driven through the URL loading stand-in: registration, login with
// the sign the channel layer checks, and orders on both APIs.
#include <gtest/gtest.h>
#include <json/json.h>

#include <future>
#include <string>
#include <thread>

#include "qz/BuildSettings.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/NSURLConnection.h"
#include "runtime/foundation/URLEscaping.h"
#include "tests/support/HostProcess.h"
#include "tests/support/PlatformApiPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRsaKeyPair.h"

namespace {

using qz::test::PlatformApiPeer;

// Encrypts the request values and also travels in the clear as the "s" parameter, so the peer can
// read them.
constexpr char kS[] = "abcdefghij";

// Sends a POST without a body, as the parameters are all in the URL. A missing or unparsable
// answer is recorded as a failure naming the URL, and the caller goes on with the value it gets.
Json::Value post(const std::string& url) {
    NSURLRequest r(NSURL::URLWithString(qz::url::escapeURL(url)));
    r.setHTTPMethod("POST");
    r.setTimeoutInterval(5);
    r.setValueForHTTPHeaderField("application/json", "Content-type");
    r.setValueForHTTPHeaderField("qz-test", "User-Agent");
    const auto data = NSURLConnection::sendSynchronousRequest(r, nullptr, nullptr);
    Json::Value v;
    EXPECT_TRUE(data && Json::Reader().parse(*data, v)) << url;
    return v;
}

// runProcess blocks until the peer exits, so it runs on its own thread while this one waits for
// the port and sends the requests. The six post() calls use up "--connections 6", which lets the
// peer end before its 30 seconds are over. Adding or removing a request means changing that option
// and the count expected at the end.
TEST(PlatformPeerTool, RegistrationLoginAndOrders) {
    const auto& keys = qz::test::TestRsaKeyPair::shared();
    ASSERT_TRUE(keys.valid()) << keys.error();
    std::promise<int> portPromise;
    bool portSet = false;
    qz::test::ProcessResult result;
    std::thread runner([&] {
        result = qz::test::runProcess(qz::test::buildProgram("tools/platform_peer"), {"--seconds", "30", "--connections", "6",
                                       "--wallet-public-key", keys.publicKeyFile()},
                                      40, [&](int, const std::string& out) {
                                          // Waits for a whole line, so a port number that has
                                          // arrived only in part is not read. The flag matters
                                          // because the callback can run again, and setting a
                                          // promise twice throws.
                                          const std::size_t nl = out.find('\n');
                                          if (portSet || nl == std::string::npos) return;
                                          portSet = true;
                                          const std::size_t colon = out.rfind(':', nl);
                                          portPromise.set_value(std::atoi(out.c_str() + colon + 1));
                                      });
        // Releases the wait below when the process ends without printing a port; 0 fails the check
        // that follows.
        if (!portSet) portPromise.set_value(0);
    });
    const int port = portPromise.get_future().get();
    ASSERT_GT(port, 0);
    const std::string root = "http://127.0.0.1:" + std::to_string(port);
    // The demo server speaks for the channel build's game.
    const std::string k = PlatformApiPeer::encrypt(std::string("ch01|") + qz::settings::kChannelAppId, kS);
    // Only `value` is encrypted here; `k` already is, and the names go in as they are.
    auto api = [&](const std::string& ct, const std::string& ac, const std::string& name, const std::string& value) {
        return root + "/api/?ct=" + ct + "&ac=" + ac + "&" + name + "=" + PlatformApiPeer::encrypt(value, kS) +
               "&k=" + k + "&s=" + kS + "&sdk=i&version=3.1";
    };

    const Json::Value reg = post(api("user", "init_register", "u", "player1|secret1|0"));
    ASSERT_EQ(reg["code"].asInt(), 0);
    // The name is taken, so a second registration is refused even with another password.
    EXPECT_EQ(post(api("user", "init_register", "u", "player1|other|0"))["code"].asInt(), 1);
    const Json::Value login = post(api("user", "init_login", "u", "player1|secret1"));
    ASSERT_EQ(login["code"].asInt(), 0);
    const Json::Value& d = login["data"];
    EXPECT_EQ(d["old_uid"].asString(), reg["data"]["old_uid"].asString());
    // Recomputes the sign from the answer's own user id and timestamp plus the app key, in that
    // order.
    EXPECT_EQ(d["sign"].asString(), PlatformApiPeer::md5(d["old_uid"].asString() + d["timestamp"].asString() +
                                                         qz::settings::kPlatformAppKey));
    EXPECT_EQ(post(api("user", "init_login", "u", "player1|wrong"))["code"].asInt(), 1);

    const std::string uid = d["old_uid"].asString();
    // The fields follow the order of the request below, without the amount of 600. The values
    // appear in both places and must be changed together.
    const std::string sign = PlatformApiPeer::orderSign({uid, "s1", "S", "r1", "cb", "http://n/x", "1700000000"},
                                                        qz::settings::kPlatformAppKey);
    const Json::Value wallet =
        post(api("alipay_n", "index", "p", uid + "|600|s1|S|r1|cb|http://n/x|1700000000|" + sign));
    ASSERT_EQ(wallet["code"].asInt(), 0);
    // The answer's key is encrypted with the "rand" sent beside it, so the test encrypts the known
    // key the same way and compares the results.
    EXPECT_EQ(wallet["data"]["rsa_alipay_public"].asString(),
              PlatformApiPeer::encrypt(keys.publicKeyBase64(), wallet["data"]["rand"].asString()))
        << "the named public key is what wallet answers hand out";

    // The number is the request's "t" value, so the two must stay equal. The sign further down is
    // then made from this digest and the order sign key.
    const std::string key = PlatformApiPeer::md5("1400000000abcdefghij");
    const Json::Value order = post(
        root + "/platform_api/?channel=xv&ct=index&ac=make_order&amount=600&user_id=" + uid +
        "&game_id=g1&game_name=g&server_id=s1&role_id=r1&notify_url=n&callback_info=cb&key=" + key +
        "&sign=" + PlatformApiPeer::md5(key + qz::settings::kOrderSignKey) +
        "&version=3.3&platform=2&platform_version=2.4&t=1400000000&game_version=1.0&screen=1*1&os=2&os_version=9"
        "&model=m&net=3&operators=4&location=0,0&idfa=0&utma=0");
    EXPECT_TRUE(order["state"].asBool());
    EXPECT_FALSE(order["order_id"].asString().empty());

    // The runner thread writes `result`, so it may be read only after the join.
    runner.join();
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("6 request(s), 0 fault(s)"), std::string::npos) << result.output;
}

TEST(PlatformPeerTool, AWalletKeyFileWithoutAPublicKeyStopsIt) {
    qz::test::TempDir dir;
    // The PEM frame is well formed and only its content is no key, so this case gets past a mere
    // look at the markers.
    ASSERT_TRUE(dir.write("not-a-key.pem", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"));
    // The private half is no public key file either.
    for (const std::string& file : {dir.file("not-a-key.pem"), dir.file("missing.pem"),
                                    qz::test::TestRsaKeyPair::shared().privateKeyFile()}) {
        // The short "--seconds" keeps the run brief should the peer start serving instead of
        // stopping with code 2.
        const auto result = qz::test::runProcess(qz::test::buildProgram("tools/platform_peer"),
                                                 {"--seconds", "5", "--wallet-public-key", file}, 10);
        EXPECT_EQ(result.exitCode, 2) << file;
        EXPECT_NE(result.output.find("holds no RSA public key"), std::string::npos) << result.output;
    }
}

}  // namespace
