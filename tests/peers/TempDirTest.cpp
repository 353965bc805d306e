/*
 * Checks that a temporary folder removes its whole tree when it leaves scope, yet spares what a
 * symbolic link inside it points to.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/TempDir.h"

namespace {

using qz::test::TempDir;
namespace fs = std::filesystem;

TEST(TempDir, RemovesEverythingButNeverFollowsLinksOut) {
    TempDir outside;
    ASSERT_TRUE(outside.write("keep.txt", "keep"));
    std::string inner;
    {
        TempDir dir;
        inner = dir.path();
        ASSERT_TRUE(dir.write("a/b/c.txt", "abc"));
        EXPECT_EQ(dir.read("a/b/c.txt"), "abc");
        EXPECT_EQ(dir.file("x"), dir.path() + "/x");
        ASSERT_TRUE(dir.makeFolder("locked/deep"));
        // Mode 0500 takes away write permission, so an ordinary user can't remove deep until the
        // folder's mode is changed.
        ASSERT_EQ(::chmod(dir.file("locked").c_str(), 0500), 0);
        ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("link").c_str()), 0);
        EXPECT_TRUE(dir.exists("link"));
    }
    EXPECT_FALSE(fs::exists(inner));
    EXPECT_EQ(outside.read("keep.txt"), "keep");
}

}  // namespace
