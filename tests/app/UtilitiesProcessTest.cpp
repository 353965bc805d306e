// The script utilities and UI actions as a game script uses them inside the real qzhost process: the boot
// opens their modules, and they act on the real home, the running scene and the real frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/HostProcess.h"
#include "tests/support/TempDir.h"

using qz::test::buildProgram;
using qz::test::contains;
using qz::test::runProcess;
using qz::test::TempDir;

namespace {

// The test puts a HOME assignment in front of this text, so it can't run alone. Its top level runs
// the immediate checks and starts the two actions; after that only the scheduled function runs,
// once a frame, until both actions are gone. It then prints the final place and colour and leaves
// with os.exit(0), the one clean way out, so an action that never ends shows up as a timeout.
constexpr const char* kScript = R"(
function say(text)
    print(text)
    io.stdout:flush()
end

-- Before any setTimeAndZone: the epoch in the device's zone.
say('time ' .. table.concat({ QzTime:getFormatTime() }, ' '))
say('zone ' .. QzTime:getTimeZone())
QzTime:setTimeAndZone(1420070400, 'GMT+8')
say('server ' .. table.concat({ QzTime:getFormatTime() }, ' '))

say('text ' .. JudgeSpecialChars:utf_strlen('a中b') .. ' ' .. JudgeSpecialChars:utf_substr('a中b', 1) .. ' '
    .. tostring(JudgeSpecialChars:judgeStringIsHaveSign('ab\0cd')) .. ' '
    .. tostring(JudgeSpecialChars:judgeStringIsHaveSpecialSign('你好')))

say('rename ' .. QzFileHelper:renameFile(HOME .. 'Documents/a.txt', HOME .. 'tmp/b.txt'))
say('refused ' .. QzFileHelper:renameFile(HOME .. 'tmp/b.txt', HOME .. 'Library/b.txt'))
say('remove ' .. QzFileHelper:removeFile(HOME .. 'Documents/tree'))

local director = CCDirector:sharedDirector()
local scene = CCScene:create()
local sprite = CCSprite:create()
sprite:setPosition(10, 20)
scene:addChild(sprite)
if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end

-- The shake runs on the director's actions, the blink in the private timer domain at double speed.
local timer = ZvTimerMgr:getInstant()
timer:getScheduler():setTimeScale(2)
sprite:runAction(tolua.cast(QzShake:create(0.5, 10), 'CCAction'))
timer:getActionMgr():addAction(QzBlink:create(1, 2), sprite, false)
local farthest = 0
local frames = 0
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    local x, y = sprite:getPosition()
    farthest = math.max(farthest, math.abs(x - 10), math.abs(y - 20))
    local shaking = sprite:numberOfRunningActions()
    local blinking = timer:getActionMgr():numberOfRunningActionsInTarget(sprite)
    if shaking == 0 and blinking == 0 then
        director:getScheduler():unscheduleScriptEntry(entry)
        local c = sprite:getColor()
        say(string.format('shake home %g %g within %s moved %s', x, y, tostring(farthest <= 10),
            tostring(farthest > 0)))
        say(string.format('blink %d %d %d', c.r, c.g, c.b))
        os.exit(0)
    end
end, 0, false)
)";

}  // namespace

TEST(UtilitiesProcess, TimeTextFilesShakeBlinkAndTimersInTheHost) {
    TempDir work("utilities");
    // The home path sits in a Lua long bracket, so quotes or backslashes in it need no escaping,
    // and it ends in a slash because the script appends names such as 'Documents/a.txt' directly.
    ASSERT_TRUE(work.write("bundle/scripts/main.lua",
                           "HOME = [==[" + work.file("home/") + "]==]\n" + std::string(kScript)));
    ASSERT_TRUE(work.write("home/Documents/a.txt", "alpha"));
    ASSERT_TRUE(work.write("home/Documents/tree/sub/x", "x"));
    // POSIX zone strings count hours west of Greenwich, so -8 means eight hours ahead of UTC. It
    // is set before the host starts, and the epoch then reads 1970-01-01 08:00 there.
    ASSERT_EQ(setenv("TZ", "<+08>-8", 1), 0);
    auto result = runProcess(buildProgram("qzhost"),
                             {"--bundle", work.file("bundle"), "--home", work.file("home")}, 30);
    // Later tests in this process must not inherit the zone.
    unsetenv("TZ");
    EXPECT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    for (const char* report : {"ThreadSanitizer", "AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
        EXPECT_FALSE(contains(result.output, report)) << result.output;
    }
    EXPECT_TRUE(contains(result.output, "time 1970 1 1 8 0 0 0\n")) << result.output;
    EXPECT_TRUE(contains(result.output, "zone 8\n")) << result.output;
    // 1420070400 is 2015-01-01 00:00 UTC, so GMT+8 gives hour 8 of the same day.
    EXPECT_TRUE(contains(result.output, "server 2015 1 1 8 0 0 0\n")) << result.output;
    // 'a中b' is 5 bytes but 3 characters, and index 1 is the second character, so the substring is
    // '中b'.
    EXPECT_TRUE(contains(result.output, "text 3 中b true false\n")) << result.output;
    EXPECT_TRUE(contains(result.output, "rename 0\n")) << result.output;
    EXPECT_TRUE(contains(result.output, "refused -1\n")) << result.output;
    EXPECT_TRUE(contains(result.output, "remove 0\n")) << result.output;
    EXPECT_TRUE(contains(result.output, "renameFile refused")) << result.output;
    // The text is still here after the refused move into Library, so a refusal leaves its source
    // in place.
    EXPECT_EQ(work.read("home/tmp/b.txt"), "alpha");
    EXPECT_FALSE(work.exists("home/Library/b.txt"));
    EXPECT_FALSE(work.exists("home/Documents/tree"));
    // Any offset above 10 on either axis makes "within" false, and a shake that did nothing makes
    // "moved" false, so ending at 10, 20 is not enough to pass.
    EXPECT_TRUE(contains(result.output, "shake home 10 20 within true moved true\n")) << result.output;
    EXPECT_TRUE(contains(result.output, "blink 255 0 0\n")) << result.output;
}
