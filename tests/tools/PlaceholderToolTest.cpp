// qzplaceholder as a real process; its files as the image bundles' readers see them.
#include <gtest/gtest.h>

#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/uikit/UIImage.h"
#include "runtime/uikit/UIScreen.h"
#include "tests/support/HostProcess.h"
#include "tests/support/TempDir.h"

using qz::test::buildProgram;
using qz::test::runProcess;
using qz::test::TempDir;

namespace {

// Runs the same command twice, before and after the target folder exists, to tell exit code 1 from
// success, then loads the results through UIImage.
TEST(PlaceholderTool, DrawsBothScalesAndTheBundleReaderPrefersTwice) {
    TempDir dir;
    ASSERT_EQ(runProcess(buildProgram("tools/qzplaceholder"),
                         {"--both", dir.file("bundle/Qqq_Image.bundle/qqq_input.png"), "253", "42", "帐号"}, 30)
                  .exitCode,
              1)
        << "the folder must exist first";
    // Writing a dummy file is what brings the bundle folder into being; the second run depends on
    // it.
    ASSERT_TRUE(dir.write("bundle/Qqq_Image.bundle/.keep", ""));
    auto made = runProcess(buildProgram("tools/qzplaceholder"),
                           {"--both", dir.file("bundle/Qqq_Image.bundle/qqq_input.png"), "253", "42", "帐号"}, 30);
    ASSERT_EQ(made.exitCode, 0) << made.output;

    auto one = UIImage::imageWithContentsOfFile(dir.file("bundle/Qqq_Image.bundle/qqq_input.png"));
    auto two = UIImage::imageWithContentsOfFile(dir.file("bundle/Qqq_Image.bundle/qqq_input@2x.png"));
    ASSERT_TRUE(one && two);
    // Sizes are in points, so both files report 253 by 42; the @2x one is 506 pixels wide, and 506
    // / 2 = 253.
    EXPECT_EQ(one->size(), CGSizeMake(253, 42));
    EXPECT_EQ(two->size(), CGSizeMake(253, 42));
    EXPECT_EQ(two->scale(), 2);
    EXPECT_EQ(two->CGImageRef()->width(), 506);

    // The names below are resolved against the main bundle, so its path must be set before the
    // first imageNamed call.
    NSSetMainBundlePath(dir.file("bundle"));
    auto named = UIImage::imageNamed("Qqq_Image.bundle/qqq_input");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->scale(), 2) << "a scale-2 screen takes the @2x file";
    EXPECT_EQ(named->name(), "Qqq_Image.bundle/qqq_input");
    // A name that climbs out of the bundle gives null, just as a missing image does.
    EXPECT_EQ(UIImage::imageNamed("../outside"), nullptr);
    EXPECT_EQ(UIImage::imageNamed("Qqq_Image.bundle/none"), nullptr);

    // Bad arguments give 2, apart from the 1 for a missing folder: a zero width, a name not ending
    // in .png, and an unknown option.
    for (const auto& bad : std::vector<std::vector<std::string>>{{dir.file("x.png"), "0", "10"},
                                                                 {dir.file("x.jpg"), "10", "10"},
                                                                 {"--wide", dir.file("x.png"), "10", "10"}}) {
        EXPECT_EQ(runProcess(buildProgram("tools/qzplaceholder"), bad, 30).exitCode, 2);
    }
}

}  // namespace
