// QZ_PLATFORM_SERVER through the real host process: a bad value stops the launch with status 2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/HostProcess.h"
#include "tests/support/TempDir.h"

namespace {

using qz::test::buildProgram;
using qz::test::runProcess;
using qz::test::TempDir;

// Sets the variable in the test's own environment, from which the host process takes it, and
// checks the exit status and output of each launch. The destructor unsets it again, so one value
// does not outlive its scope and reach the next run.
struct ScopedEnv {
    explicit ScopedEnv(const char* value) { ::setenv("QZ_PLATFORM_SERVER", value, 1); }
    ~ScopedEnv() { ::unsetenv("QZ_PLATFORM_SERVER"); }
};

TEST(PlatformServerLaunch, BadValueStopsTheLaunchGoodValueStartsIt) {
    TempDir work;
    ASSERT_TRUE(work.write("bundle/scripts/main.lua", "print('booted') os.exit(0)\n"));
    const std::vector<std::string> args{"--bundle", work.file("bundle"), "--home", work.file("home"), "--seconds", "10"};
    // Each value breaks a different part: the scheme is not http, the scheme is absent, the port
    // is absent.
    for (const char* bad : {"ftp://127.0.0.1:21", "127.0.0.1:8000", "http://127.0.0.1"}) {
        ScopedEnv env(bad);
        const auto result = runProcess(buildProgram("qzhost"), args, 20);
        EXPECT_EQ(result.exitCode, 2) << bad << result.output;
        EXPECT_NE(result.output.find("QZ_PLATFORM_SERVER"), std::string::npos) << result.output;
    }
    ScopedEnv env("http://127.0.0.1:8123");
    const auto result = runProcess(buildProgram("qzhost"), args, 20);
    // Status 0 comes from the script's own os.exit, so the launch got as far as running main.lua.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("booted"), std::string::npos) << result.output;
}

}  // namespace
