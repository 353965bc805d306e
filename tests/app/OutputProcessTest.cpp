// What the real qzhost writes, as a harness reading its output through a pipe sees it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/HostProcess.h"
#include "tests/support/TempDir.h"

using qz::test::buildProgram;
using qz::test::runProcess;
using qz::test::TempDir;

// No flush in the script: the line must come through the pipe while the host still runs, and before the
// engine's log line (standard error) that follows it.
TEST(OutputProcess, APrintLineReachesThePipeWhileTheHostRunsAndInOrderWithTheLog) {
    TempDir work;
    // The scheduled function unschedules itself first, because error() leaves it at once and it
    // would otherwise run again on later frames. The script never exits, so the host is still
    // running when the test looks at its output.
    ASSERT_TRUE(work.write("bundle/scripts/main.lua", R"(
print("first-line")
local scheduler = CCDirector:sharedDirector():getScheduler()
local entry
entry = scheduler:scheduleScriptFunc(function()
    scheduler:unscheduleScriptEntry(entry)
    print("before-error")
    error("marker-error")
end, 0, false)
)"));
    bool sawFirst = false, terminated = false;
    auto result = runProcess(buildProgram("qzhost"),
                             {"--bundle", work.file("bundle"), "--home", work.file("home")}, 30,
                             [&](int pid, const std::string& out) {
                                 // Once seen, the flag stays set. The callback is handed the
                                 // running host's pid and output, so a hit here means the line
                                 // arrived before the host ended.
                                 sawFirst = sawFirst || out.find("first-line\n") != std::string::npos;
                                 if (!terminated && out.find("marker-error") != std::string::npos) {
                                     // The flag makes sure the signal is sent once. Without the
                                     // signal the host would run on until the bound of 30.
                                     terminated = true;
                                     kill(pid, SIGTERM);
                                 }
                             });
    EXPECT_FALSE(result.timedOut) << result.output;
    EXPECT_TRUE(sawFirst && terminated) << result.output;
    const auto before = result.output.find("before-error\n");
    const auto error = result.output.find("marker-error");
    ASSERT_NE(before, std::string::npos) << result.output;
    EXPECT_LT(before, error) << result.output;
}

TEST(OutputProcess, HelpPrintsTheUsageOnStandardOutputAndSucceeds) {
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        // Standard error is thrown away, so a usage text written there would leave `out` empty and
        // fail the test.
        const std::string command = buildProgram("qzhost") + " " + flag + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        // pclose gives a wait status, not an exit code, so it is taken apart with the W macros
        // below.
        const int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // Searching backwards from position 0 can match only at the start, so this is a "starts
        // with" test.
        EXPECT_EQ(out.rfind("usage: qzhost --bundle DIR --home DIR", 0), 0u) << out;
    }
}
