/*
 * Runs the shared defaults store in a temporary home directory and checks file permissions,
 * lenient reads and removal that depends on the stored value. The home directory is a process-wide
 * setting, so the fixture redirects it before each test and restores it afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>

#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSUserDefaults.h"
#include "tests/support/TempDir.h"

namespace {

class UserDefaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = NSHomeDirectory();
        NSSetHomeDirectory(home.path());
    }
    void TearDown() override { NSSetHomeDirectory(saved); }
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    qz::test::TempDir home{"defaults"};
    std::string saved;
};

TEST_F(UserDefaultsTest, TheStoreIsPrivateToTheUserAndReadsStayLoose) {
    defaults.setObject(" -12abc", "n");
    defaults.setObject("YES", "flag");
    struct stat st {};
    ASSERT_EQ(::stat(NSUserDefaults::storePath().c_str(), &st), 0);
    // Mode 0600 lets only the owner read and write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(home.exists("Library/Preferences/standardUserDefaults.json.tmp"));
    // The integer read skips the leading space and stops at the first letter, while the stored
    // text stays unchanged.
    EXPECT_EQ(defaults.integerForKey("n"), -12);
    EXPECT_TRUE(defaults.boolForKey("flag"));
    EXPECT_EQ(defaults.stringForKey("n"), " -12abc");
}

TEST_F(UserDefaultsTest, CompareAndRemoveKeepsWhatAnotherThreadStoredMeanwhile) {
    Json::Value batch(Json::arrayValue);
    batch.append("one");
    defaults.setObject(batch, "eventReportLog");
    // The second argument is the value the caller believes is stored; anything else leaves the
    // entry alone.
    EXPECT_FALSE(defaults.removeObjectForKey("eventReportLog", Json::Value("other")));
    EXPECT_TRUE(defaults.removeObjectForKey("eventReportLog", batch));
    EXPECT_TRUE(defaults.objectForKey("eventReportLog").isNull());
    EXPECT_FALSE(defaults.removeObjectForKey("eventReportLog", batch));  // absent

    // A writer stores batches 1..60 while this thread removes only the batch it last saw: whatever it
    // removed was never a newer one, so the last batch written can only be gone if it was the one seen.
    std::atomic<int> written{0};
    std::thread writer([&] {
        for (int i = 1; i <= 60; ++i) {
            defaults.setObject(i, "eventReportLog");
            written = i;
        }
    });
    int removedLast = 0;
    for (int k = 0; k < 60; ++k) {
        Json::Value seen = defaults.objectForKey("eventReportLog");
        // The writer may store 42 after this thread has read 41. The comparison then fails and 42
        // stays, where a plain remove would lose it.
        if (!seen.isNull() && defaults.removeObjectForKey("eventReportLog", seen)) removedLast = seen.asInt();
    }
    writer.join();
    Json::Value left = defaults.objectForKey("eventReportLog");
    // Timing decides which branch runs: this loop may finish before the writer does, or take the
    // last batch itself.
    if (left.isNull()) {
        EXPECT_EQ(removedLast, 60);
    } else {
        EXPECT_EQ(left.asInt(), 60);
    }
}

}  // namespace
