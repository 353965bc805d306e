// qzhost on the demo bundle, driven by a script of UI driver commands.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/HostProcess.h"
#include "tests/support/TempDir.h"

using qz::test::buildProgram;
using qz::test::runProcess;
using qz::test::TempDir;

namespace {

// A file that cannot be opened gives an empty string, so a picture or tree that was never written
// fails in the caller's content checks.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The script file lies beside the host's home, not inside it. No --seconds is passed: the host
// ends by itself when the script is done or a step fails, and the 30 is a limit for a hang.
qz::test::ProcessResult runScript(const TempDir& home, const std::string& script) {
    EXPECT_TRUE(home.write("driver.txt", script));
    return runProcess(buildProgram("qzhost"),
                      {"--bundle", std::string(QZ_BINARY_DIR) + "/demo-bundle", "--home", home.file("home"),
                       "--driver-script", home.file("driver.txt")},
                      30);
}

TEST(DriverScriptProcess, TapsTheGameViewDumpsTheTreeAndWritesAPicture) {
    TempDir dir;
    auto result = runScript(dir,
                            "# straight after launch\n"
                            "expect class=EAGLView\n"
                            "tap 100 100\n"
                            "dump " +
                                dir.file("tree.txt") +
                                "\n"
                                "snapshot " +
                                dir.file("screen.png") + "\n");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string tree = readFile(dir.file("tree.txt"));
    EXPECT_NE(tree.find("UIWindow frame=(0,0,568,320)"), std::string::npos) << tree;
    EXPECT_NE(tree.find("EAGLView [RootViewController] frame=(0,0,568,320) touches=2"), std::string::npos)
        << tree;
    const std::string png = readFile(dir.file("screen.png"));
    // Guards the fixed offsets below. A PNG opens with 8 signature bytes, then 4 for the chunk
    // length, 4 for its type and 4 each for width and height, 24 in all.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // The width is big-endian in bytes 16 to 19, and the low two are enough here: 4 * 256 + 112 =
    // 1136, which is 568 points at scale 2.
    EXPECT_EQ(static_cast<unsigned char>(png[18]) * 256 + static_cast<unsigned char>(png[19]), 1136)
        << "width at scale 2";
}

TEST(DriverScriptProcess, AFailedStepEndsTheProcessNamingIt) {
    TempDir dir;
    auto result = runScript(dir, "expect class=EAGLView\ntap name=loginButton\ndump\n");
    // A step that fails while running ends with 3; a script that cannot be read, further down,
    // ends with 2.
    EXPECT_EQ(result.exitCode, 3) << result.output;
    EXPECT_NE(result.output.find(
                  "qzhost: driver script failed at step 2 (tap name=loginButton): no shown view matches "
                  "name=loginButton"),
              std::string::npos)
        << result.output;

    auto missing = runProcess(buildProgram("qzhost"),
                              {"--bundle", std::string(QZ_BINARY_DIR) + "/demo-bundle", "--home",
                               dir.file("home"), "--driver-script", dir.file("no-such-script")},
                              30);
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.output.find("cannot read the driver script"), std::string::npos) << missing.output;
}

TEST(DriverScriptProcess, ModalAndMotionCommandsAreThere) {
    TempDir dir;
    // The last command is meant to fail, as no alert is up. Failing at step 4 proves that the
    // three before it were recognised and passed.
    auto result = runScript(dir, "shake 6 0.5\nalert-expect-none\nprogress-expect-none\nalert-read\n");
    EXPECT_EQ(result.exitCode, 3) << result.output;
    EXPECT_NE(result.output.find("driver script failed at step 4 (alert-read): no alert is shown"), std::string::npos)
        << result.output;
}

}  // namespace
