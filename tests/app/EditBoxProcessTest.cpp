// The script edit box inside the real qzhost: the boot opens QzEditBoxCpp, the script puts boxes into its
// running scene, and a driver script types into the text field the keyboard brings up on the GL view.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine-additions/TextureFixtures.h"
#include "tests/support/HostProcess.h"
#include "tests/support/TempDir.h"

using qz::test::buildProgram;
using qz::test::contains;
using qz::test::occurrences;
using qz::test::runProcess;
using qz::test::TempDir;

namespace {

// Each test writes a Lua main.lua and a driver script into a temporary folder, runs qzhost on them
// and then judges what came out: the captured output and, where asked for, text dumps of the view
// tree. The Lua side asserts nothing; it prints results with `say`, and the C++ side compares
// those lines as exact text. The input files must be in place before the host starts, and the
// dumps are read after it has ended. The scripts contain no os.exit, so the tests also expect the
// host to end by itself with status 0.
constexpr const char* kImage = "bundle/ccbResources/tongyong_new/tongyong_new_ui/orange_edit.png";

// The prologue and the test's script become one Lua chunk, so the script sees the local `director`
// as well as the globals. The scene is replaced when one already runs and started otherwise,
// because runWithScene is meant for a director without a running scene.
constexpr const char* kPrologue = R"(
function say(text)
    print(text)
    io.stdout:flush()
end
local director = CCDirector:sharedDirector()
scene = CCScene:create()
if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end
)";

// Runs the bundle's main.lua (the prologue, then `script`) with the driver script; answers the result.
qz::test::ProcessResult runHost(const TempDir& work, const std::string& script, const std::string& driver) {
    // EXPECT is used since ASSERT needs a function returning void. A failed write is therefore
    // recorded as a failure, but the host is still run.
    EXPECT_TRUE(work.write("bundle/scripts/main.lua", std::string(kPrologue) + script));
    EXPECT_TRUE(work.write("driver.txt", driver));
    return runProcess(buildProgram("qzhost"),
                      {"--bundle", work.file("bundle"), "--home", work.file("home"), "--driver-script",
                       work.file("driver.txt")},
                      30);
}

void expectClean(const qz::test::ProcessResult& result) {
    EXPECT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The status alone is not enough: undefined behaviour reports, for one, do not change the exit
    // status by default, so the text of the output is searched as well.
    for (const char* report : {"ThreadSanitizer", "AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_FALSE(contains(result.output, report)) << result.output;
}

// The typed box, two boxes in one wrapper, a removed box, a plain node under the box's tag, a coroutine and a
// handler given where there is no box.
constexpr const char* kScript = R"(
box = QzEditBoxCpp:create(CCSize(10, 10))
scene:addChild(box)
box:setPlaceHolder('名字')
box:setFont('', 20)
box:setFontColor(ccColor3B(10, 20, 30))
box:setReturnType(kKeyboardReturnTypeSend)
box:setInputMode(kEditBoxInputModeSingleLine)
say(string.format('box children %d placeholder %s return %d max %d', box:getChildrenCount(),
    box:getPlaceHolder(), box:getReturnType(), box:getMaxLength()))

local events = {}
held = setmetatable({}, { __mode = 'k' })
local function onEvent(event, sender)
    events[#events + 1] = event .. ':' .. box:getString()
    if event == 'return' then
        say('events ' .. table.concat(events, ' ') .. ' sender ' .. tolua.type(sender))
        say('typed [' .. box:getString() .. ']')
    end
end
held[onEvent] = true
box:registerScriptEditBoxHandler(onEvent)
say('handler set ' .. tostring(box:getScriptEditBoxHandler() > 0))

-- Two boxes: the operations reach the first only.
two = QzEditBoxCpp:create(CCSize(0, 0))
scene:addChild(two)
two:startEdit()
two:setString('first', 7)
two:setMaxLength(4)
-- From a coroutine the texts come back to the coroutine, and the caller's stack stays whole.
local co = coroutine.create(function(a, b)
    local text, placeholder = two:getString(), two:getPlaceHolder()
    coroutine.yield(text, placeholder == '')
    return a * b
end)
local before = { 'keep', 'these' }
local ok1, text, emptyPlaceholder = coroutine.resume(co, 6, 7)
local ok2, product = coroutine.resume(co)
say(string.format('coroutine %s %s %s %s %d %s', tostring(ok1), text, tostring(emptyPlaceholder), tostring(ok2),
    product, table.concat(before, ' ')))
say('two children ' .. two:getChildrenCount())
two:getChildByTag(1000):removeFromParentAndCleanup(true)
say(string.format('second box [%s] max %d', two:getString(), two:getMaxLength()))
two:getChildByTag(1000):removeFromParentAndCleanup(true)
two:setString('gone', 0)
two:setFont('x', 3)
two:setPlaceholderFontColor(ccColor3B(1, 2, 3))
two:unregisterScriptEditBoxHandler()
two:openKeyboard()
say(string.format('removed [%s] [%s] max %d return %d handler %d children %d', two:getString(),
    two:getPlaceHolder(), two:getMaxLength(), two:getReturnType(), two:getScriptEditBoxHandler(),
    two:getChildrenCount()))

-- A plain node under the tag, in front of the box.
odd = QzEditBoxCpp:create(CCSize(1, 1))
scene:addChild(odd)
local plain = CCNode:create()
plain:setTag(1000)
odd:addChild(plain, 0)
odd:setString('x', 0)
odd:setMaxLength(9)
odd:openKeyboard()
local dropped = function() end
held[dropped] = true
odd:registerScriptEditBoxHandler(dropped)
dropped = nil
onEvent = nil
collectgarbage('collect')
local kept = 0
for f in pairs(held) do kept = kept + 1 end
say(string.format('odd [%s] max %d handler %d held %d', odd:getString(), odd:getMaxLength(),
    odd:getScriptEditBoxHandler(), kept))

box:openKeyboard()
say('opened ' .. tostring(box:getChildByTag(1000) ~= nil))
)";

// The script's `held` table has weak keys, so it does not keep the handlers alive itself. Once
// `onEvent` and `dropped` are nil and a full collection has run, a function still counted there
// must be held by the host. Keep those two assignments ahead of collectgarbage, or the count would
// include the script's own references.
TEST(EditBoxProcess, TypedTextReachesTheScriptAndOnlyTheFirstBoxAnswers) {
    TempDir work("editbox");
    ASSERT_TRUE(work.write(kImage, texfix::solidPng(30, 30, 255, 128, 0, 255)));
    // The driver's lines work as a sequence: the first dump comes before any typing, so it shows
    // an open but empty field, and the second comes after the return key, when the field should be
    // gone.
    auto result = runHost(work, kScript,
                          "expect class=UITextField\n"
                          "dump " +
                              work.file("open.txt") +
                              "\n"
                              "type class=UITextField 你好\n"
                              "return class=UITextField\n"
                              "dump " +
                              work.file("closed.txt") + "\n");
    expectClean(result);
    EXPECT_FALSE(contains(result.output, "no picture")) << result.output;
    // The maximum of 0 read here does not cut the text: the same box later takes both typed
    // characters.
    EXPECT_TRUE(contains(result.output, "box children 1 placeholder 名字 return 2 max 0\n")) << result.output;
    EXPECT_TRUE(contains(result.output, "handler set true\n")) << result.output;
    // The first resume yields the text and the placeholder test, the second finishes with 6 * 7 =
    // 42. That product needs `a` and `b` to have survived the two getter calls on the coroutine's
    // stack. The five letters of 'first' also show that a maximum of 4 set afterwards leaves the
    // existing text whole.
    EXPECT_TRUE(contains(result.output, "coroutine true first true true 42 keep these\n")) << result.output;
    // A fresh wrapper has one child, as `box` showed; startEdit brought the second.
    EXPECT_TRUE(contains(result.output, "two children 2\n")) << result.output;
    // getChildByTag finds the first box, so removing it leaves the second to answer. Had setString
    // and setMaxLength reached both boxes, this line would read [first] and 4.
    EXPECT_TRUE(contains(result.output, "second box [] max 0\n")) << result.output;
    // With no box left the getters give empty texts and zeros. The child count of 0, taken after
    // openKeyboard, shows that none of these calls made a new box.
    EXPECT_TRUE(contains(result.output, "removed [] [] max 0 return 0 handler 0 children 0\n"))
        << result.output;
    // The box's own handler is held; the one given to the plain node is not.
    EXPECT_TRUE(contains(result.output, "odd [] max 0 handler 0 held 1\n")) << result.output;
    EXPECT_TRUE(contains(result.output, "opened true\n")) << result.output;
    // Every event is stored with the box's text at that moment. Typing arrives one character at a
    // time, hence two `changed` entries, and `ended` precedes `return`, which is when the list is
    // printed. The sender is the inner CCEditBox, not the QzEditBoxCpp that the handler was
    // registered on.
    EXPECT_TRUE(contains(result.output,
                         "events began: changed:你 changed:你好 ended:你好 return:你好 sender CCEditBox\n"))
        << result.output;
    EXPECT_TRUE(contains(result.output, "typed [你好]\n")) << result.output;

    // While editing, one text field lies over the box, window wide and 120 high at the top of the GL view.
    const std::string open = work.read("open.txt").value_or("");
    // The script also called openKeyboard on the emptied wrapper and on the one with the plain
    // node in front; a field from either would raise this count. A missing dump reads as empty
    // text and fails here with 0.
    EXPECT_EQ(occurrences(open, "UITextField"), 1u) << open;
    EXPECT_TRUE(contains(open, "  EAGLView [RootViewController] frame=(0,0,568,320)")) << open;
    // The indentation is part of the check: two spaces more than the EAGLView line make the field
    // its child.
    EXPECT_TRUE(
        contains(open, "    UITextField frame=(0,0,568,120) enabled editing text=\"\" placeholder=\"名字\""))
        << open;
    const std::string closed = work.read("closed.txt").value_or("");
    // This must accompany the next check, which a missing or empty dump would pass unnoticed.
    EXPECT_TRUE(contains(closed, "EAGLView")) << closed;
    EXPECT_FALSE(contains(closed, "UITextField")) << closed;
}

// kImage is not written into this bundle, so the box has to work without its background.
TEST(EditBoxProcess, WithoutItsPictureTheBoxStillEditsWithinItsLength) {
    TempDir work("editbox-bare");
    auto result = runHost(work, R"(
box = QzEditBoxCpp:create(CCSize(10, 10))
scene:addChild(box)
box:setMaxLength(3)
box:registerScriptEditBoxHandler(function(event)
    if event == 'return' then say('typed [' .. box:getString() .. '] max ' .. box:getMaxLength()) end
end)
box:openKeyboard()
)",
                          "type class=UITextField abcdef\n"
                          "return class=UITextField\n");
    expectClean(result);
    // The logged path is relative to the bundle, so it lacks the leading folder of kImage.
    EXPECT_TRUE(contains(
        result.output, "QzEditBoxCpp: no picture ccbResources/tongyong_new/tongyong_new_ui/orange_edit.png"))
        << result.output;
    // Six characters are typed and the maximum is 3, so "abcdef" ends as "abc".
    EXPECT_TRUE(contains(result.output, "typed [abc] max 3\n")) << result.output;
}

// A box that leaves the scene while editing ends its editing; one whose handler drops it still sends "return"
// and is then gone, text field and all.
TEST(EditBoxProcess, ABoxDroppedWhileEditingOrByItsHandlerLeavesNothingBehind) {
    TempDir work("editbox-dropped");
    // `b` is removed straight after its keyboard opens, before the script goes on to `a`. `a`
    // removes itself inside its own `ended` handler, so the host still has to deliver `return` to
    // a box that has just left the scene.
    auto result = runHost(work, R"(
local seen = {}
local function note(text)
    seen[#seen + 1] = text
    say('seen ' .. table.concat(seen, ' '))
end
b = QzEditBoxCpp:create(CCSize(1, 1))
scene:addChild(b)
b:registerScriptEditBoxHandler(function(event) note('b:' .. event) end)
b:openKeyboard()
b:removeFromParentAndCleanup(true)
a = QzEditBoxCpp:create(CCSize(1, 1))
scene:addChild(a)
a:registerScriptEditBoxHandler(function(event)
    note('a:' .. event)
    if event == 'ended' then a:removeFromParentAndCleanup(true) end
end)
a:openKeyboard()
)",
                          "type class=UITextField x\n"
                          "return class=UITextField\n"
                          "dump " +
                              work.file("after.txt") + "\n");
    expectClean(result);
    // `note` prints the whole list so far each time, so one line proves the order across both
    // boxes. All three events of `b` come before `a:began`, which means that removal ends the
    // editing at once rather than on a later frame.
    EXPECT_TRUE(contains(result.output, "seen b:began b:ended b:return a:began a:changed a:ended a:return\n"))
        << result.output;
    const std::string after = work.read("after.txt").value_or("");
    EXPECT_TRUE(contains(after, "EAGLView")) << after;
    EXPECT_FALSE(contains(after, "UITextField")) << after;
}

}  // namespace
