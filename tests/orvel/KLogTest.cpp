/*
 * Captures the log while switching the shared debug flag, to show that KLog::debug obeys it at
 * each call and KLog::always ignores it. The flag is left off for later tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Public/KLog.h"
#include "runtime/foundation/NSLog.h"

namespace {

TEST(KLogTest, DebugLinesPassOnlyWhileTheDebugFlagIsSet) {
    auto data = KGameData::shareInstance();
    nslog::beginCapture();
    data->setDebug(false);
    KLog::debug("orvel--hidden %d", 1);
    KLog::always("登录失败");
    data->setDebug(true);
    KLog::debug("orvel--shown %s", "text");
    data->setDebug(false);
    auto lines = nslog::captured();
    nslog::endCapture();
    EXPECT_EQ(lines, (std::vector<std::string>{"登录失败", "orvel--shown text"}));
}

}  // namespace
