// scripts/run as the README gives it, on what is built: the demo game and platform servers, a throw-away wallet
// key pair, the demo bundle and its recharge driver script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/HostProcess.h"

namespace {

struct ScopedEnv {
    ScopedEnv(const char* name, const std::string& value) : name(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { ::unsetenv(name); }
    const char* name;
};

TEST(DemoRun, TheChannelRoadEndsInAPaidWalletRecharge) {
    ScopedEnv skip("QZ_SKIP_BUILD", "1");
    ScopedEnv build("QZ_BUILD_DIR", QZ_BINARY_DIR);
    const auto result = qz::test::runProcess(std::string(QZ_SOURCE_DIR) + "/scripts/run", {}, 120);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::size_t at = 0;
    for (const std::string text :
         {"UnionInterfaceMgr setInterface", "initOstraBSDK:", "demo: channel answers APPStore=false",
          "PlatformInterface openLogin:", "初始化成功", "demo: echo type=103", "demo: opening the recharge",
          "⽀支付回调", "⽀支付成功"}) {
        const std::size_t found = result.output.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << result.output;
        at = found + text.size();
    }
    EXPECT_EQ(result.output.find("初始化失败"), std::string::npos) << result.output;
}

}  // namespace
