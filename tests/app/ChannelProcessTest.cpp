// The channel road through the real qzhost: a script initialises the channel, passes the player's identity
// and opens the recharge against the test's platform peers (QZ_PLATFORM_SERVER); UI driver scripts operate
// the screens and answer the wallet as its app would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qz/BuildSettings.h"
#include "tests/support/HostProcess.h"
#include "tests/support/PlatformDemoServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRsaKeyPair.h"

namespace {

using qz::test::IntegrationApiCall;
using qz::test::PlatformDemoServer;
using qz::test::TempDir;

// Sets an environment variable for as long as the object lives, so that a host started meanwhile
// inherits it. The destructor removes the variable and does not bring back an earlier value.
struct ScopedEnv {
    ScopedEnv(const char* name, const std::string& value) : name(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { ::unsetenv(name); }
    // Only the pointer is kept, so the text must outlive the object; the callers pass literals.
    const char* name;
};

// Steps 1 to 5 as a game's scripts take them. The recharge opens once the platform has answered the
// initialisation (its first-activation mark is in the user defaults), so the screens see its configuration.
const char kMainLua[] = R"(
local m = UnionInterfaceMgr:getInstance()
m:initSDK(function(t)
    local keys = {}
    for k, v in pairs(t) do keys[#keys + 1] = k .. "=" .. tostring(v) end
    table.sort(keys)
    print("table " .. table.concat(keys, ","))
end)
m:openLogin(function() end)
print("")
m:receiveMsg('{"_functionId":2,"_data":{"playid":1001,"lv":5}}')
m:receiveMsg('{"_functionId":3,"_data":{"serverId":7,"serverName":"S7"}}')
io.stdout:flush()

local defaults = os.getenv("QZ_TEST_DEFAULTS")
local function answered()
    local f = io.open(defaults, "rb")
    if not f then return false end
    local text = f:read("*a")
    f:close()
    return text:find("firstActive", 1, true) ~= nil
end
if os.getenv("QZ_TEST_NO_RECHARGE") then return end
local scheduler = CCDirector:sharedDirector():getScheduler()
local entry
entry = scheduler:scheduleScriptFunc(function()
    if os.getenv("QZ_TEST_WAIT_INIT") and not answered() then return end
    scheduler:unscheduleScriptEntry(entry)
    print("opening the recharge")
    io.stdout:flush()
    m:openRecharge("")
    print("recharge opened")
    io.stdout:flush()
end, 0, false)
)";

class ChannelProcess : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the tests can count on valid keys,
    // a running server and a complete bundle.
    void SetUp() override {
        ASSERT_TRUE(keys().valid()) << keys().error();
        ASSERT_TRUE(server.running());
        // The demo bundle (images, channel file, framework archive) with this test's start-up script.
        std::error_code ec;
        // Each test gets its own copy, so replacing the script leaves the shared demo bundle
        // untouched. With the error code argument a failed copy is reported through ec and does
        // not throw.
        std::filesystem::copy(std::filesystem::path(QZ_BINARY_DIR) / "demo-bundle", dir.file("bundle"),
                              std::filesystem::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
        // Must come after the copy, which has no overwrite option and would fail on a main.lua
        // that is already there.
        ASSERT_TRUE(dir.write("bundle/scripts/main.lua", kMainLua));
    }

    // One key pair serves both sides: the server gets the public half through options, and the
    // wallet driver gets the private key file. They have to come from the same pair.
    static const qz::test::TestRsaKeyPair& keys() { return qz::test::TestRsaKeyPair::shared(); }
    static PlatformDemoServer::Options options() {
        PlatformDemoServer::Options o;
        o.walletPublicKey = keys().publicKeyBase64();
        return o;
    }

    // One run of the host on the bundle and `home`, with a driver script.
    enum class Recharge { Open, OpenAfterInit, None };
    // Blocks until the host has ended. Open lets the script open the recharge on its first
    // scheduler tick, OpenAfterInit makes it poll for the platform's answer first, and None stops
    // it before any recharge. Reusing a home name within a test keeps the user defaults of the
    // earlier run.
    qz::test::ProcessResult run(const std::string& driver, const std::string& home = "home",
                                Recharge recharge = Recharge::Open) {
        // A failed ASSERT returns without a value, which is not possible in a function with a
        // result, hence EXPECT.
        EXPECT_TRUE(dir.write("driver.txt", driver));
        ScopedEnv platform("QZ_PLATFORM_SERVER", server.server());
        // The script polls this file for the first-activation mark, so it must lie in the same
        // home that is passed to the host below.
        ScopedEnv defaults("QZ_TEST_DEFAULTS",
                           dir.file(home + "/Library/Preferences/standardUserDefaults.json"));
        // Held by pointer so that a variable set inside an if lasts until the host has ended. With
        // Recharge::Open it stays empty and neither variable is set.
        std::unique_ptr<ScopedEnv> wait;
        if (recharge == Recharge::OpenAfterInit) wait = std::make_unique<ScopedEnv>("QZ_TEST_WAIT_INIT", "1");
        if (recharge == Recharge::None) wait = std::make_unique<ScopedEnv>("QZ_TEST_NO_RECHARGE", "1");
        // The host's own limit of 60 is below the bound of 90, so a stalled run normally ends by
        // itself with its output complete before it would be stopped from outside.
        return qz::test::runProcess(qz::test::buildProgram("qzhost"),
                                    {"--bundle", dir.file("bundle"), "--home", dir.file(home), "--seconds",
                                     "60", "--driver-script", dir.file("driver.txt")},
                                    90);
    }

    // An empty ac selects every call of the kind. The result holds copies in the order in which
    // the server lists them.
    std::vector<IntegrationApiCall> calls(IntegrationApiCall::Kind kind, const std::string& ac = "") {
        std::vector<IntegrationApiCall> out;
        for (auto& c : server.integration().calls())
            if (c.kind == kind && (ac.empty() || c.value("ac") == ac)) out.push_back(c);
        return out;
    }

    // The texts in this order in `output`; the first missing one otherwise.
    static std::string inOrder(const std::string& output, const std::vector<std::string>& texts) {
        // Each search starts where the last match ended, so a text listed twice must occur twice,
        // and one that occurs only earlier counts as missing.
        std::size_t at = 0;
        for (const auto& t : texts) {
            const std::size_t found = output.find(t, at);
            if (found == std::string::npos) return "missing or out of order: " + t;
            at = found + t.size();
        }
        return "";
    }

    TempDir dir;
    // A new server for each test, so its recorded calls and order ids start empty, yet they add up
    // over several runs within one test.
    PlatformDemoServer server{options()};
};

TEST_F(ChannelProcess, InitLoginIdentityAndOrderReachThePeersAndTheAmountScreenOpens) {
    // The snapshot is taken only after the amount title has appeared, so the picture shows the
    // open screen.
    const auto first = run("wait-for text=充值金额 20\nsnapshot " + dir.file("amount.png") + "\n", "home",
                           Recharge::OpenAfterInit);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const std::string& out = first.output;
    // The script sorts the keys before printing, because Lua gives no fixed order for pairs. Plain
    // byte order puts capitals first, so APPStore comes before isEnterAmount.
    EXPECT_EQ(inOrder(out, {"UnionInterfaceMgr setInterface", "new 0x", "initOstraBSDK:",
                            "table APPStore=false,IsClickServerlCenter=true,IsMyIap=false,IsSendPayCh=false,"
                            "isEnterAmount=false,isKelpoLogin=true,isKelpoRecharge=false",
                            "UnionInterfaceMgr openlogin:", "PlatformInterface openLogin:", "初始化回调",
                            "初始化成功", "opening the recharge", "recharge opened"}),
              "")
        << out;
    // The handler ids in both lines are the same.
    const std::size_t mgr = out.find("UnionInterfaceMgr openlogin:");
    ASSERT_NE(mgr, std::string::npos);
    // 28 is the length of "UnionInterfaceMgr openlogin:", so the id is whatever stands between
    // that label and the next "PlatformInterface".
    const std::string id = out.substr(mgr + 28, out.find("PlatformInterface", mgr) - mgr - 28);
    EXPECT_NE(out.find("PlatformInterface openLogin:" + id + "\n"), std::string::npos) << out;
    // No sign-in screen: the channel never asks the front end for one.
    EXPECT_EQ(out.find("QxLoginViewController"), std::string::npos);
    // The key never reaches a log.
    EXPECT_EQ(out.find(qz::settings::kPlatformAppKey), std::string::npos);

    // The front end's initialisation, for the channel build's game and the bundle's channel id.
    EXPECT_EQ(server.api().calls(1).size(), 1u);
    const auto orders = calls(IntegrationApiCall::Kind::Order);
    ASSERT_EQ(orders.size(), 1u);
    const auto& order = orders[0];
    // The ids come from the start-up script's messages: playid 1001 fills both the role and the
    // user, and serverId 7 fills the server and the callback text.
    EXPECT_EQ(order.value("role_id"), "1001");
    EXPECT_EQ(order.value("user_id"), "1001");
    EXPECT_EQ(order.value("server_id"), "7");
    EXPECT_EQ(order.value("callback_info"), "7");
    // The order is placed while the recharge opens, before the player has picked an amount, so it
    // carries 0.
    EXPECT_EQ(order.value("amount"), "0");
    EXPECT_EQ(order.value("game_id"), qz::settings::kChannelGameId);
    EXPECT_EQ(order.value("game_name"), qz::settings::kChannelGameName);
    EXPECT_EQ(order.value("notify_url"),
              std::string(qz::settings::kGameConfirmBase) + "/service/confirm/orvelios");
    EXPECT_EQ(calls(IntegrationApiCall::Kind::SdkStatistics, "active").size(), 1u);
    const auto faults = server.faults();
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(faults.empty()) << faults.front();
    const auto png = TempDir::readFile(dir.file("amount.png"));
    ASSERT_TRUE(png && png->size() > 24) << "no snapshot";
    // Portrait at scale 2: 320 points wide.
    EXPECT_EQ(static_cast<unsigned char>((*png)[18]) * 256 + static_cast<unsigned char>((*png)[19]), 640);

    // A second run in that home reports no activation again.
    const auto second = run("wait-for text=充值金额 20\n");
    ASSERT_EQ(second.exitCode, 0) << second.output;
    // The server counts over both runs: the second one adds an order, while the activation count
    // below stays at 1 because the mark was kept in the home.
    EXPECT_EQ(calls(IntegrationApiCall::Kind::Order).size(), 2u);
    EXPECT_EQ(calls(IntegrationApiCall::Kind::SdkStatistics, "active").size(), 1u);
}

TEST_F(ChannelProcess, ARefusedOrderShowsItsMessageAndNoScreen) {
    // Must be set before the host starts, since the script asks for the order soon after launch.
    server.integration().refuseOrders("服务器维护中");
    // The alert is checked while it is still up, together with the absence of the amount screen,
    // and only then dismissed.
    const auto result =
        run("wait-for class=UIAlertView 20\nalert-expect 服务器维护中 提示\n"
            "expect-none text=充值金额\nalert-press 确定\n");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(inOrder(result.output, {"opening the recharge", "recharge opened"}), "") << result.output;
    EXPECT_EQ(calls(IntegrationApiCall::Kind::Order).size(), 1u);
    // A refused order leaves nothing to pay, so the call that the wallet test looks for must not
    // appear.
    EXPECT_TRUE(server.api().calls(16).empty());
}

TEST_F(ChannelProcess, TheWalletPaysAndItsResultComesBackThroughTheApplication) {
    // The recharge waits for the initialisation answer here, so the payment ways on the screen
    // come from the platform's configuration. The wallet's result is sent only after the pause,
    // when an order is there to be answered.
    const auto result =
        run("wallet-key " + keys().privateKeyFile() +
                "\n"
                "wait-for text=充值金额 20\n"
                "tap name=amountButton10\n"
                "tap name=confirmButton\n"
                "wait-for name=way3 10\n"
                "tap name=way3\n"
                "# the order's answer closes the screens; the wallet has the order once they are gone\n"
                "wait 1.5\n"
                "wallet-result 9000\n"
                "wait 0.5\n",
            "home", Recharge::OpenAfterInit);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(inOrder(result.output, {"初始化成功", "recharge opened", "⽀支付回调", "⽀支付成功"}), "")
        << result.output;

    const auto orders = calls(IntegrationApiCall::Kind::Order);
    // Picking an amount and a payment way must reuse the order placed at opening; a second order
    // would show here.
    ASSERT_EQ(orders.size(), 1u);
    ASSERT_EQ(server.integration().orderIds().size(), 1u);
    const auto wallet = server.api().calls(16);
    ASSERT_EQ(wallet.size(), 1u);
    const auto& f = wallet[0].fields;
    // Stops the test before the fields are indexed if the call carries fewer than expected.
    ASSERT_GE(f.size(), 9u);
    // The button for 10 was tapped, and 10 yuan are 1000 fen.
    EXPECT_EQ(f[1], "1000");  // fen
    EXPECT_EQ(f[2], "7");
    EXPECT_EQ(f[3], "S7");
    EXPECT_EQ(f[4], "1001");
    // Ties the two servers together: the payment must carry the order id that the integration side
    // gave out.
    EXPECT_EQ(f[5], server.integration().orderIds()[0]);
    EXPECT_EQ(f[6], server.integration().base() + "?channel=xv&ac=notify");
    const auto faults = server.faults();
    EXPECT_TRUE(faults.empty()) << faults.front();
}

// The platform's notice in the initialisation answer: an init notice waits for "确定" before the start
// completes; a maintenance notice fails the start and stays, with no button.
TEST_F(ChannelProcess, AnInitNoticeClosesWithItsButtonAndTheStartCompletes) {
    // Set before the host starts, because the notice travels in the initialisation answer. The
    // first argument separates this closable notice from the maintenance one, which uses 1.
    server.setInitNotice(2, "更新公告", "新版本已上线");
    const auto result =
        run("wait-for text~=新版本已上线 20\n"
            "check-layout\n"
            "snapshot " +
                dir.file("notice.png") +
                "\n"
                "echo notice shown\n"
                "tap text=确定\n"
                "wait 0.5\n"
                "expect-none class=KBulletinView\n",
            "home", Recharge::None);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The driver echoes "notice shown" before it taps the button, so finding the callback after
    // that text proves that the start had waited for the tap.
    EXPECT_EQ(inOrder(result.output, {"notice shown", "初始化回调", "初始化成功"}), "") << result.output;
    // Closing the notice must report success once, not a second time on top of an earlier report.
    EXPECT_EQ(qz::test::occurrences(result.output, "初始化成功"), 1u) << result.output;
    const auto png = TempDir::readFile(dir.file("notice.png"));
    EXPECT_TRUE(png && png->size() > 24) << "no snapshot";
}

TEST_F(ChannelProcess, AMaintenanceNoticeStaysWithoutAButtonAndTheStartFails) {
    server.setInitNotice(1, "维护公告", "服务器维护中");
    // The text is looked for again after a pause, which shows that the notice does not close by
    // itself. The missing button is checked in between.
    const auto result =
        run("wait-for text~=服务器维护中 20\n"
            "check-layout\n"
            "expect-none text=确定\n"
            "wait 1\n"
            "expect text~=服务器维护中\n",
            "home", Recharge::None);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(inOrder(result.output, {"初始化回调", "初始化失败"}), "") << result.output;
    // Failure must be the only outcome reported: a success line anywhere in the output would mean
    // that the start went on behind the notice.
    EXPECT_EQ(result.output.find("初始化成功"), std::string::npos) << result.output;
}

}  // namespace
