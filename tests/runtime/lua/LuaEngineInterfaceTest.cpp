/*
 * Drives the script-facing engine API from Lua source text and checks the effects from both sides:
 * scheduler, notification and node callbacks, value types, and a bridge to native static methods.
 * A test hands a chunk to run, which answers an empty string on success and the error text
 * otherwise, then moves native state forward itself and reads Lua globals back as text through
 * eval. State shared between chunks has to sit in globals, because a chunk's locals end with it.
 * The later tests start native-to-script calls inside coroutines, where the calling lua_State is
 * not the main one and stack handling matters most.
 */
#include <gtest/gtest.h>
#include <tolua++.h>

#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCNode.h"
#include "runtime/engine/CCNotificationCenter.h"
#include "runtime/engine/CCScheduler.h"
#include "runtime/lua/CCLuaObjcBridge.h"
#include "runtime/lua/LuaBinding.h"
#include "tests/support/LuaTest.h"

namespace {

using cocos2d::CCLuaObjcBridge;
using cocos2d::CCLuaValue;
using cocos2d::CCLuaValueArray;

class LuaEngineInterfaceTest : public qz::test::LuaTest {};

TEST_F(LuaEngineInterfaceTest, ScriptScheduleEntriesTickUntilUnscheduled) {
    ASSERT_EQ(
        run("ticks = 0; scheduler = CCDirector:sharedDirector():getScheduler(); "
            "id = scheduler:scheduleScriptFunc(function(dt) ticks = ticks + 1; lastDt = dt end, 0, false)"),
        "");
    // The id crosses as text; std::stoi would throw on "nil", so this also proves that a number
    // came back.
    EXPECT_GT(std::stoi(eval("id")), 0);
    cocos2d::CCScheduler* scheduler = cocos2d::CCDirector::sharedDirector()->getScheduler();
    // Interval 0 asks for a tick on each update. Two updates of 0.25 give ticks 2 and lastDt 0.25:
    // the handler receives the step, not the running total of 0.5.
    scheduler->update(0.25f);
    scheduler->update(0.25f);
    EXPECT_EQ(eval("ticks"), "2");
    EXPECT_EQ(eval("lastDt"), "0.25");
    ASSERT_EQ(run("scheduler:unscheduleScriptEntry(id)"), "");
    scheduler->update(0.25f);
    EXPECT_EQ(eval("ticks"), "2");
    // A nil handler must be turned away by the argument check, with the function's name in the
    // message, instead of being scheduled and failing at the next update.
    EXPECT_NE(
        run("scheduler:scheduleScriptFunc(nil, 0, false)").find("error in function 'scheduleScriptFunc'."),
        std::string::npos);
}

TEST_F(LuaEngineInterfaceTest, ScriptEntriesBelongToTheirSchedulerAndDieWithIt) {
    // Two schedulers hand out the same entry ids; a weak table shows whether a handler is still kept.
    auto* first = new cocos2d::CCScheduler();
    auto* second = new cocos2d::CCScheduler();
    // The pointers given to the script are the ones held here, so each native reference from new
    // stays the test's to release further down.
    qz::lua::pushCCObject(L, first, "CCScheduler");
    lua_setglobal(L, "first");
    qz::lua::pushCCObject(L, second, "CCScheduler");
    lua_setglobal(L, "second");
    // The local f goes out of scope when this chunk ends, which leaves the scheduler's handler
    // reference as the only strong one. The key in kept therefore stands or falls with that
    // reference.
    ASSERT_EQ(run("ticks = 0; kept = setmetatable({}, {__mode = 'k'}); "
                  "local f = function() end; kept[f] = true; "
                  "a = first:scheduleScriptFunc(f, 0, false); "
                  "b = second:scheduleScriptFunc(function() ticks = ticks + 1 end, 0, false)"),
              "");
    ASSERT_EQ(eval("a == b"), "true");
    // Since a equals b, removing a from the first scheduler would also stop b if entries were
    // looked up by id alone. The function is no longer in a local, so next(kept) is the way back
    // to it for the second scheduling.
    ASSERT_EQ(run("first:unscheduleScriptEntry(a); a = first:scheduleScriptFunc(next(kept), 0, false)"), "");
    second->update(0.1f);
    EXPECT_EQ(eval("ticks"), "1");

    first->release();  // ends its entries without the script unscheduling them
    // A full collection clears the weak key only if no handler reference is left, so next(kept)
    // answering nil shows that releasing the scheduler dropped its handlers too.
    ASSERT_EQ(run("first = nil; collectgarbage('collect')"), "");
    EXPECT_EQ(eval("next(kept)"), "nil");
    ASSERT_EQ(run("second:unscheduleScriptEntry(b); second = nil"), "");
    second->release();
}

TEST_F(LuaEngineInterfaceTest, ScriptObserversReceiveTheNotificationName) {
    // The node from create is autoreleased; retain keeps it valid as the observer's target until
    // the matching release after unregistering.
    ASSERT_EQ(
        run("got = {}; center = CCNotificationCenter:sharedNotificationCenter(); target = CCNode:create(); "
            "target:retain(); center:registerScriptObserver(target, function(name) got[#got + 1] = name end, "
            "'APP_ENTER_BACKGROUND_EVENT')"),
        "");
    auto* center = cocos2d::CCNotificationCenter::sharedNotificationCenter();
    center->postNotification("APP_ENTER_BACKGROUND_EVENT");
    // A name without an observer must add nothing: got holds one entry after two posts.
    center->postNotification("OTHER");
    EXPECT_EQ(eval("table.concat(got, ',')"), "APP_ENTER_BACKGROUND_EVENT");
    ASSERT_EQ(run("center:unregisterScriptObserver(target, 'APP_ENTER_BACKGROUND_EVENT'); target:release()"),
              "");
    center->postNotification("APP_ENTER_BACKGROUND_EVENT");
    EXPECT_EQ(eval("#got"), "1");
}

TEST_F(LuaEngineInterfaceTest, NodeEventsReachTheNodesHandlerByName) {
    ASSERT_EQ(run("events = {}; node = CCNode:create(); node:retain(); "
                  "node:registerScriptHandler(function(e) events[#events + 1] = e end)"),
              "");
    // The native pointer is read from the script's global. Popping the stack slot does not
    // endanger it, because the global and the script's retain still hold the node.
    lua_getglobal(L, "node");
    auto* node = static_cast<cocos2d::CCNode*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(node, nullptr);
    // The lifecycle methods are called directly, with no running scene, so the order of the
    // recorded names depends on these three calls alone.
    node->onEnter();
    node->onExit();
    node->cleanup();
    EXPECT_EQ(eval("table.concat(events, ',')"), "enter,exit,cleanup");
    ASSERT_EQ(run("node:unregisterScriptHandler(); node:release()"), "");
}

TEST_F(LuaEngineInterfaceTest, ValueTypesAreMadeAndFreedByTheScript) {
    // The width goes in as 3 and is doubled through the property setter, so reading 6 proves that
    // assignment reaches the native value and not a copy of it.
    EXPECT_EQ(eval("(function() local s = CCSize(3, 4.5); s.width = s.width * 2; return s.width .. 'x' .. "
                   "s.height end)()"),
              "6x4.5");
    // Channels are single bytes: 300 keeps its low eight bits, 300 - 256 = 44, while -1 comes out
    // as 0 and does not wrap to 255.
    EXPECT_EQ(
        eval("(function() local c = ccColor3B(255, 300, -1); return c.r .. ',' .. c.g .. ',' .. c.b end)()"),
        "255,44,0");
    // The collection right after delete checks that an object freed by the script is not freed
    // again by the collector.
    EXPECT_EQ(run("local s = CCSize:new(1, 2); s:delete(); collectgarbage()"), "");
    EXPECT_EQ(eval("tolua.type(CCDirector:sharedDirector():getScheduler())"), "CCScheduler");
}

// Registers four native methods under the class name Helper for the bridge tests. The registry is
// static and outlives the fixture object, so what SetUp adds TearDown must take away; one of the
// lambdas captures this and would otherwise point at a destroyed test.
class LuaObjcBridgeTest : public qz::test::LuaTest {
  protected:
    void SetUp() override {
        LuaTest::SetUp();
        CCLuaObjcBridge::registerStaticMethod(
            "Helper", "join", CCLuaObjcBridge::kAnyArgumentCount, [](const CCLuaValueArray& args) {
                std::string out;
                for (const auto& a : args) {
                    // Whatever is not a string is read as a number and cut to an int, so {'a', 2,
                    // 'c'} becomes "a;2;c;". With no arguments the result is an empty string.
                    out += a.getType() == cocos2d::CCLuaValueTypeString
                               ? a.stringValue()
                               : std::to_string(static_cast<int>(a.numberValue()));
                    out += ";";
                }
                return CCLuaValue::stringValue(out);
            });
        // The declared count of 1 is what allows front() without a check: a call with another
        // count is answered by the bridge before the lambda runs.
        CCLuaObjcBridge::registerStaticMethod("Helper", "keys", 1, [](const CCLuaValueArray& args) {
            std::string out;
            for (const auto& [k, v] : args.front().dictValue()) out += k + "=" + v.stringValue() + ";";
            return CCLuaValue::stringValue(out);
        });
        CCLuaObjcBridge::registerStaticMethod("Helper", "nothing", 0,
                                              [](const CCLuaValueArray&) { return CCLuaValue(); });
        // A Lua function arrives as an integer handler id inside the dictionary. The argument is
        // pushed first, then the handler runs with a count of 1, and the id is removed after the
        // call because the native side holds that reference.
        CCLuaObjcBridge::registerStaticMethod("Helper", "call", 1, [this](const CCLuaValueArray& args) {
            int handler = args.front().dictValue().at("listener").intValue();
            stack->pushString("called");
            stack->executeFunctionByHandler(handler, 1);
            engine->removeScriptHandler(handler);
            return CCLuaValue::booleanValue(true);
        });
    }
    void TearDown() override {
        for (const char* m : {"join", "keys", "nothing", "call"})
            CCLuaObjcBridge::unregisterStaticMethod("Helper", m);
        LuaTest::TearDown();
    }
    // Splices args into a Lua expression as source text and joins both results into one string, so
    // a single comparison covers the success flag and the value, as in "false -2".
    std::string call(const std::string& args) {
        return eval("(function() local ok, r = CCLuaObjcBridge.callStaticMethod(" + args +
                    ") return tostring(ok) .. ' ' .. tostring(r) end)()");
    }
};

TEST_F(LuaObjcBridgeTest, ListsSpreadOverArgumentsAndKeyedTablesArriveAsOneDictionary) {
    EXPECT_EQ(call("'Helper', 'join', {'a', 2, 'c'}"), "true a;2;c;");
    EXPECT_EQ(call("'Helper', 'join'"), "true ");
    // The expected order is by key, not by the order written in the table: b is written first, yet
    // a=y comes out first.
    EXPECT_EQ(call("'Helper', 'keys', {b = 'x', a = 'y'}"), "true a=y;b=x;");
    // An empty table could be a list or a dictionary, and the declared count settles it: keys
    // takes one argument and sees an empty dictionary, while nothing takes none and is called
    // without any.
    EXPECT_EQ(call("'Helper', 'keys', {}"), "true ");
    EXPECT_EQ(call("'Helper', 'nothing', {}"), "true nil");
    EXPECT_EQ(call("'Helper', 'call', {listener = function(text) heard = text end}"), "true true");
    EXPECT_EQ(eval("heard"), "called");
}

TEST_F(LuaObjcBridgeTest, FailuresAnswerFalseAndACode) {
    // The codes tell the stages apart: -2 for an unknown class, -3 for an unknown method, -5 for a
    // wrong argument count and -1 for arguments that cannot be converted.
    EXPECT_EQ(call("'Nobody', 'join'"), "false -2");
    EXPECT_EQ(call("'Helper', 'absent'"), "false -3");
    EXPECT_EQ(call("'Helper', 'nothing', {1}"), "false -5");
    // A list spreads over the arguments, so {1, 2} counts as two where keys takes one.
    EXPECT_EQ(call("'Helper', 'keys', {1, 2}"), "false -5");
    EXPECT_EQ(call("'Helper', 'join', 'not a table'"), "false -1");
    EXPECT_EQ(call("nil, 'join'"), "false -1");
    // Nesting this deep is refused with an error code instead of being followed to the end; the
    // depths tried in the coroutine test further down are still accepted.
    EXPECT_EQ(call("'Helper', 'join', {{{{{{{{{{{{{{{{{{{}}}}}}}}}}}}}}}}}}}"), "false -1");
    // A file handle is userdata, which has no counterpart among the bridge's value types.
    EXPECT_EQ(call("'Helper', 'join', {io.stdout}"), "false -1");
}

}  // namespace

namespace {

// A coroutine starts with a small Lua stack: converting deeply nested arguments must grow it, not write
// past it.
TEST_F(LuaObjcBridgeTest, DeeplyNestedArgumentsFitTheStackOfACoroutine) {
    for (int depth : {8, 12, 15}) {
        SCOPED_TRACE(depth);
        // Builds a chain of tables under key a: depth 8 gives nine tables, t and eight below it,
        // with 'leaf' in the innermost. The locals a to k occupy slots of the coroutine's stack
        // before the conversion begins. The method sees a dictionary under a, whose string value
        // is empty, hence "a=;".
        std::string code = "local t = {}; local cur = t; for i = 1, " + std::to_string(depth) +
                           " do cur.a = {}; cur = cur.a end; cur.a = 'leaf'; "
                           "return coroutine.wrap(function(arg) local a, b, c, d, e, f, g, h, i, j, k = 1; "
                           "local ok, r = CCLuaObjcBridge.callStaticMethod('Helper', 'keys', arg); "
                           "return tostring(ok) .. ' ' .. tostring(r) end)(t)";
        EXPECT_EQ(eval("(function() " + code + " end)()"), "true a=;");
    }
}

}  // namespace

namespace {

// fire(kind, function [, node]) calls the function back at once through one of the engine's callback paths,
// as a native service answering inside the call does, then answers its own first argument as it finds it
// afterwards and how many arguments it still holds.
int fireCallback(lua_State* L) {
    cocos2d::CCLuaEngine* engine = cocos2d::CCLuaEngine::defaultEngine();
    const std::string kind = lua_tostring(L, 1);
    // The function is stored as a handler for all kinds, though "node" does not call it: there the
    // handler registered on the node answers. It is removed below in either case, so no reference
    // is left behind.
    const int handler = toluafix_ref_function(L, 2, 0);
    if (kind == "table") {
        qz::lua::callHandler(handler, cocos2d::CCLuaValueDict{{"name", CCLuaValue::stringValue("success")}});
    } else if (kind == "event") {
        qz::lua::callHandler(handler, "downloadSuccess");
    } else if (kind == "source") {
        engine->executeEvent(handler, "addImageAsync", static_cast<cocos2d::CCNode*>(tolua_tousertype(L, 3, nullptr)),
                             "CCNode");
    } else if (kind == "schedule") {
        engine->executeSchedule(handler, 0.5f);
    } else if (kind == "notification") {
        engine->executeNotificationEvent(cocos2d::CCNotificationCenter::sharedNotificationCenter(), "NOTE",
                                         handler, nullptr);
    } else if (kind == "node") {
        static_cast<cocos2d::CCNode*>(tolua_tousertype(L, 3, nullptr))->onEnter();
    } else if (kind == "function") {
        engine->getLuaStack()->pushString("plain");
        engine->getLuaStack()->executeFunctionByHandler(handler, 1);
    }
    engine->removeScriptHandler(handler);
    // The count must be taken before the results are pushed. With a kind, a function and a node
    // passed in, 3 means that the callback neither left values on this stack nor consumed any.
    const int held = lua_gettop(L);
    lua_pushvalue(L, 1);
    lua_pushinteger(L, held);
    return 2;
}

// A native-to-script call made from inside a coroutine must leave the frames below its own alone: the frame of
// coroutine.resume holds the only reference to the running coroutine, and the handler collects garbage.
TEST_F(LuaEngineInterfaceTest, EveryCallbackKindCalledFromInsideACoroutineLeavesItRunning) {
    lua_register(L, "fire", fireCallback);
    // This handler writes the globals heard and alive, as the one passed to fire does, so the
    // "node" kind can be judged by the same expected string as the others.
    ASSERT_EQ(run("node = CCNode:create(); node:retain(); "
                  "node:registerScriptHandler(function(e) heard = e; collectgarbage('collect'); "
                  "alive = weak and next(weak) ~= nil end)"),
              "");
    // The running coroutine is kept only by the frame of coroutine.resume; a weak table shows whether a
    // collection inside the handler frees it.
    for (const char* kind : {"table", "event", "source", "schedule", "notification", "node", "function"}) {
        SCOPED_TRACE(kind);
        // The new coroutine is stored only as a weak key and given straight to resume, since a
        // local holding it would keep it alive and hide the fault. Followed by 'X', next(weak) is
        // cut to its first value, the coroutine. For "table" it yields "table3", and the result
        // reads "true table3 true true": resumed, arguments intact, handler heard, coroutine
        // alive.
        const std::string code =
            std::string("heard = nil; alive = nil; local k = '") + kind +
            "'; "
            "weak = setmetatable({}, {__mode = 'k'}); "
            "weak[coroutine.create(function(x) "
            "  local before = 'kept'; "
            "  local back, held = fire(k, function(v) heard = v; collectgarbage('collect'); "
            "                                        alive = next(weak) ~= nil end, node); "
            "  local y = coroutine.yield(back .. held) "
            "  return before .. x .. y "
            "end)] = true; "
            "local ok, a = coroutine.resume(next(weak), 'X'); "
            "result = tostring(ok) .. ' ' .. tostring(a) .. ' ' .. tostring(heard ~= nil) .. ' ' .. tostring(alive)";
        ASSERT_EQ(run(code), "");
        EXPECT_EQ(eval("result"), std::string("true ") + kind + "3 true true");
        // And from the main state itself: the call keeps its own arguments.
        ASSERT_EQ(run(std::string("heard = nil; back, held = fire('") + kind +
                      "', function(v) heard = v end, node)"),
                  "");
        EXPECT_EQ(eval("back .. held .. tostring(heard ~= nil)"), std::string(kind) + "3true");
    }
    // An object that dies inside a coroutine is cut loose from its script object there too.
    ASSERT_EQ(run("local ok, r = coroutine.resume(coroutine.create(function() "
                  "  local n = CCNode:create(); n:retain(); n:release(); n:release(); collectgarbage('collect'); "
                  "  return tostring(pcall(n.retain, n)) end)); "
                  "dead = tostring(ok) .. ' ' .. r"),
              "");
    EXPECT_EQ(eval("dead"), "true false");
    ASSERT_EQ(run("node:unregisterScriptHandler(); node:release()"), "");
}

}  // namespace
