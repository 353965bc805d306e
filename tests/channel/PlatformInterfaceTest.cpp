// The channel implementation in process: the identity messages against OstraBConfig, the init handler and
// the handlers it keeps, through real scripts on the engine's state.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "channel/HalvoroXvwViewController.h"
#include "orvelLogic/Model/QxIntegratedSDKCallBackResult.h"
#include "orvelLogic/Model/QxIntegratedSDKPaymentInfo.h"
#include "qz/BuildSettings.h"
#include "runtime/foundation/NSNotificationCenter.h"
#include "tests/channel/ChannelFixture.h"

namespace {

using qz::test::ChannelTest;

// A snapshot of the three identity values in the shared record, so that one comparison covers them
// all and a message that changes the wrong one is caught.
struct Identity {
    int player = 0, server = 0;
    std::string name;
    bool operator==(const Identity&) const = default;
};

// Copies the values out of the process-wide record, so a snapshot does not change when a later
// message does.
Identity current() {
    const OstraBConfig* c = OstraBConfig::shared();
    return {c->getPlayer_id(), c->getServer_id(), c->getServer_name()};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Identity. A failure then prints as 1001/-1/before instead of raw bytes.
void PrintTo(const Identity& i, std::ostream* os) {
    *os << i.player << "/" << i.server << "/" << i.name;
}

}  // namespace

// What each message leaves when player, server and name stood at -1, -1 and "before".
TEST(ReceiveMsg, ReadsIdentityAndIgnoresWhatDoesNotFit) {
    // One message and the whole identity expected after it, including the values the message must
    // leave alone.
    struct Case {
        std::string text;
        Identity after;
    };
    // These differ from the 0 and "" that an absent or mistyped value leaves, so the table can
    // tell a message that was read without a usable value (0) from one that was ignored (-1).
    const Identity before{-1, -1, "before"};
    // 10000 characters of arrays nested 5000 deep: well-formed brackets that must be turned down
    // without exhausting the stack.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    // Function 2 writes only the player, function 3 only the server and its name. Text that does
    // not parse whole, is no object, or has an unknown or non-numeric function changes nothing.
    // Once the function is accepted, a missing or wrongly typed value becomes 0 or "". Numbers
    // drop their fraction and are held to the int range: -7.9 gives -7, 3000000000 gives INT_MAX,
    // and a function of 2.7 counts as 2. A name's bytes are kept even when they are not UTF-8.
    const std::vector<Case> cases = {
        {R"({"_functionId":2,"_data":{"playid":1001,"lv":5,"nn":"x","gl":1,"kid":2,"vipLv":3}})",
         {1001, -1, "before"}},
        {R"({"_functionId":3,"_data":{"serverId":7,"serverName":"S7"}})", {-1, 7, "S7"}},
        {R"({"_functionId":2})", {0, -1, "before"}},
        {R"({"_functionId":3,"_data":{}})", {-1, 0, ""}},
        {"not json", before},
        {"", before},
        {R"({"_functionId":2,"_data":{"playid":3}} trailing)", before},
        {deep, before},
        {"2", before},                                                         // a bare value
        {R"("{\"_functionId\":2}")", before},                                  // a bare text
        {R"([2,{"playid":5}])", before},                                       // an array
        {R"({"_functionId":2,"_data":"{\"playid\":5}"})", {0, -1, "before"}},  // _data as text
        {R"({"_functionId":2,"_data":[1001]})", {0, -1, "before"}},
        {R"({"_functionId":2,"_data":{"playid":"12"}})", {0, -1, "before"}},
        {R"({"_functionId":2,"_data":{"playid":true}})", {0, -1, "before"}},
        {R"({"_functionId":2,"_data":{"playid":1e12}})", {INT_MAX, -1, "before"}},
        {R"({"_functionId":2,"_data":{"playid":-1e12}})", {INT_MIN, -1, "before"}},
        {R"({"_functionId":2,"_data":{"playid":3000000000}})", {INT_MAX, -1, "before"}},
        {R"({"_functionId":2,"_data":{"playid":-7.9}})", {-7, -1, "before"}},
        {R"({"_functionId":2.7,"_data":{"playid":5}})", {5, -1, "before"}},
        {R"({"_functionId":9,"_data":{"playid":5,"serverId":6}})", before},
        {R"({"_functionId":"2","_data":{"playid":5}})", before},
        {R"({"_functionId":null,"_data":{"playid":5}})", before},
        {R"({"_functionId":3,"_data":{"serverId":"7","serverName":5}})", {-1, 0, ""}},
        {"{\"_functionId\":3,\"_data\":{\"serverId\":8,\"serverName\":\"S\xff\"}}", {-1, 8, "S\xff"}},
    };
    PlatformInterface channel;
    for (const auto& c : cases) {
        // The record outlives each case, so it is put back to the starting values before every
        // message; otherwise an ignored message would show the result of the case before it.
        OstraBConfig* config = OstraBConfig::shared();
        config->setPlayer_id(before.player);
        config->setServer_id(before.server);
        config->setServer_name(before.name);
        channel.receiveMsg(c.text);
        // Only the first 80 characters go into the failure text, which keeps the deeply nested
        // case readable.
        EXPECT_EQ(current(), c.after) << c.text.substr(0, 80);
    }
}

TEST(OstraBConfigRecord, MadeOnceAndItsLinesNameItsAddress) {
    ::testing::internal::CaptureStdout();
    // Capture has to start before this call, because the line is printed only when the record is
    // made.
    OstraBConfig* first = OstraBConfig::shared();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(OstraBConfig::shared(), first);
    // Made by an earlier test in this process, or just now with its line.
    if (!out.empty()) {
        EXPECT_EQ(out.rfind("new 0x", 0), 0u) << out;
    }
    // Both stay empty because nothing in these tests gives them a value.
    EXPECT_EQ(first->getGameId(), "");
    EXPECT_EQ(first->getGameKey(), "");
}

TEST_F(ChannelTest, InitSDKAnswersTheFixedTableAtOnceAndEachNewHandlerOnce) {
    // The handlers count their calls and keep the table they were given, so the checks can look at
    // both after the native call has returned.
    ASSERT_EQ(run("calls1, calls2 = 0, 0\n"
                  "f1 = function(t) calls1 = calls1 + 1; t1 = t end\n"
                  "f2 = function(t) calls2 = calls2 + 1; t2 = t end"),
              "");
    // The count is read straight after the chunk, with no frame or clock step between, so the
    // handler must have run inside initSDK itself.
    const std::string out1 = quietly([&] { ASSERT_EQ(run("m:initSDK(f1)"), ""); });
    EXPECT_EQ(global("calls1"), "1");
    const int first = OstraBConfig::shared()->getInitCallback();
    EXPECT_NE(out1.find("initOstraBSDK:" + std::to_string(first)), std::string::npos) << out1;

    // The second call must reach f2 alone: calls1 staying at 1 shows that the first handler is not
    // called again when it is replaced.
    const std::string out2 = quietly([&] { ASSERT_EQ(run("m:initSDK(f2)"), ""); });
    EXPECT_EQ(global("calls1"), "1");
    EXPECT_EQ(global("calls2"), "1");
    const int second = OstraBConfig::shared()->getInitCallback();
    EXPECT_NE(second, first);
    EXPECT_EQ(out2, "initOstraBSDK:" + std::to_string(second));

    // pairs has no fixed order, so the entries are sorted before joining; capitals come before
    // small letters. The exact list catches an added or missing key in t2, and the loop over t1
    // checks that the first answer held the same values.
    ASSERT_EQ(run("keys = {}\n"
                  "for k, v in pairs(t2) do keys[#keys + 1] = k .. '=' .. tostring(v) end\n"
                  "table.sort(keys); keys = table.concat(keys, ',')\n"
                  "same = true\n"
                  "for k, v in pairs(t1) do same = same and t2[k] == v end"),
              "");
    EXPECT_EQ(global("keys"),
              "APPStore=false,IsClickServerlCenter=true,IsMyIap=false,IsSendPayCh=false,isEnterAmount=false,"
              "isKelpoLogin=true,isKelpoRecharge=false");
    EXPECT_EQ(global("same"), "true");
}

TEST_F(ChannelTest, InitSDKFromACoroutineLeavesItRunning) {
    // The handler is called while the coroutine is the running Lua thread, so a call that upset
    // its stack would lose the local or break the yield. The full collection between the two
    // resumes also catches anything that was left unreferenced.
    const std::string out = quietly([&] {
        ASSERT_EQ(run("co = coroutine.create(function(a)\n"
                      "  local kept = a .. '!'\n"
                      "  m:initSDK(function(t) heard = t.isKelpoLogin end)\n"
                      "  local b = coroutine.yield(kept)\n"
                      "  return kept .. b\n"
                      "end)\n"
                      "ok1, v1 = coroutine.resume(co, 'x')\n"
                      "collectgarbage('collect')\n"
                      "ok2, v2 = coroutine.resume(co, 'y')"),
                  "");
    });
    EXPECT_EQ(out.rfind("initOstraBSDK:", 0), 0u) << out;
    EXPECT_EQ(global("heard"), "true");
    EXPECT_EQ(global("ok1"), "true");
    // 'x' with '!' added is yielded as "x!", and the second resume appends 'y' to that same local.
    EXPECT_EQ(global("v1"), "x!");
    EXPECT_EQ(global("ok2"), "true");
    EXPECT_EQ(global("v2"), "x!y");
}

TEST_F(ChannelTest, HandlersAreKeptOnlyWhereUsedAndReleasedWhenReplaced) {
    ASSERT_EQ(run("f = function() end"), "");
    // Counted after f is defined and before any call, so only the references left by the loop make
    // a difference.
    const int before = handlerCount();
    // Each round hands over five handlers, 100 in all. Those for openWindows, takeHeartbeat and
    // updateLevel must be let go within the call, and each new init or login handler must release
    // the one it replaces, or the count would grow with the rounds.
    quietly([&] {
        ASSERT_EQ(run("for i = 1, 20 do\n"
                      "  m:initSDK(function() end)\n"
                      "  m:openLogin(function() end)\n"
                      "  m:openWindows(f)\n"
                      "  m:takeHeartbeat(f, 'x')\n"
                      "  m:updateLevel(f)\n"
                      "end"),
                  "");
    });
    // The last init and login handlers stay.
    EXPECT_EQ(handlerCount(), before + 2);
    const OstraBConfig* config = OstraBConfig::shared();
    // The fixture sets both to 0, which stands for no handler, so a positive value is a live
    // reference.
    EXPECT_GT(config->getInitCallback(), 0);
    EXPECT_GT(config->getLoginCallback(), 0);
}

TEST_F(ChannelTest, OpenLoginOnlyKeepsItsHandler) {
    const std::string out = quietly([&] { ASSERT_EQ(run("m:openLogin(function() end)"), ""); });
    const int id = OstraBConfig::shared()->getLoginCallback();
    // Both layers print without a line break, so the two texts run together, and the same id in
    // both shows that the handler was passed on unchanged.
    EXPECT_EQ(out, "UnionInterfaceMgr openlogin:" + std::to_string(id) +
                       "PlatformInterface openLogin:" + std::to_string(id));
    // Lets pending interface work run first, so a login screen shown with a delay would be seen by
    // the checks below.
    driver.settle();
    EXPECT_TRUE(root->childViewControllers().empty());
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(ChannelTest, ResultsOfTheIntegrationLayerAreLogged) {
    // Asked for before anything is posted, because a notification centre does not keep
    // notifications for observers that register later.
    HalvoroXvwViewController::shareLoginViewController();
    struct Case {
        const char* name;
        int result;
        std::vector<std::string> lines;
    };
    // Result 0 is success and 1 is failure for both notifications; 2 is used for payment only,
    // where the outcome is still being confirmed.
    const std::vector<Case> cases = {
        {kXvIntegratedSDKInitResultNotification, 0, {"初始化回调", "初始化成功"}},
        {kXvIntegratedSDKInitResultNotification, 1, {"初始化回调", "初始化失败"}},
        {kXvIntegratedSDKPaymentResultNotification, 0, {"⽀支付回调", "⽀支付成功"}},
        {kXvIntegratedSDKPaymentResultNotification, 2, {"⽀支付回调", "⽀支付结果确认中..."}},
        {kXvIntegratedSDKPaymentResultNotification, 1, {"⽀支付回调", "⽀支付失败"}},
    };
    for (const auto& c : cases) {
        auto result = std::make_shared<QxIntegratedSDKCallBackResult>();
        result->result = c.result;
        // Capture starts afresh for each case, so the comparison sees only the lines of this
        // notification.
        nslog::beginCapture();
        // The result object travels in the map of objects under its key, while the JSON part stays
        // empty.
        NSNotificationCenter::defaultCenter().postNotificationName(
            c.name, {}, Json::Value(), {{kXvIntegratedSDKCallBackResultKey, NSObjectRef(result)}});
        EXPECT_EQ(nslog::captured(), c.lines) << c.name << " " << c.result;
    }
    // U+2F40, not U+652F.
    EXPECT_EQ(std::string("⽀支付回调").substr(0, 3), "\xe2\xbd\x80");
}

TEST_F(ChannelTest, TheRechargeCarriesTheIdentityAndDropsANameThatIsNoUtf8) {
    // The fixture has put the ids back to 0 and the name to "", so this order shows what is sent
    // for a player nobody has named yet.
    channel.openRecharge("ignored");
    auto& configuration = QxIntegratedSDKConfiguration::sharedConfiguration();
    ASSERT_TRUE(configuration.paymentInfo);
    // The "-" fallback tells a field that is absent from one that is present but empty.
    EXPECT_EQ(configuration.paymentInfo->roleId.value_or("-"), "0");  // before any identity
    EXPECT_EQ(configuration.paymentInfo->serverId.value_or("-"), "0");
    EXPECT_EQ(configuration.paymentInfo->serverName.value_or("-"), "");

    channel.receiveMsg(R"({"_functionId":2,"_data":{"playid":1001,"lv":5}})");
    // 0xC3 opens a two-byte character, but 0x28 cannot continue it, so the name is not valid
    // UTF-8. The record takes it as it is; the payment must leave it out and still carry the
    // server id.
    channel.receiveMsg("{\"_functionId\":3,\"_data\":{\"serverId\":7,\"serverName\":\"S\xc3\x28\"}}");
    driver.settle();
    // The first recharge's screen has to be gone before the second is opened, and settling on both
    // sides lets each transition finish.
    root->dismissViewControllerAnimated(false);
    driver.settle();
    channel.openRecharge("");
    // Read again after the second recharge, since the values checked above belong to the first.
    const auto info = configuration.paymentInfo;
    ASSERT_TRUE(info);
    EXPECT_EQ(info->amount, 0.0f);
    EXPECT_EQ(info->orderTitle.value_or("-"), "");
    EXPECT_EQ(info->roleId.value_or("-"), "1001");
    // The player id fills both the role and the custom user id, and the server id is repeated as
    // the user info.
    EXPECT_EQ(info->customUId.value_or("-"), "1001");
    EXPECT_EQ(info->serverId.value_or("-"), "7");
    EXPECT_EQ(info->userInfo.value_or("-"), "7");
    EXPECT_FALSE(info->serverName);
    EXPECT_EQ(info->notifyURL.value_or("-"),
              std::string(qz::settings::kGameConfirmBase) + "/service/confirm/orvelios");
    EXPECT_GE(server.integration().calls().size(), 2u);
}
