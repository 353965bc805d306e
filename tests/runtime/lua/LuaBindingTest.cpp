/*
 * Calls a small probe class from Lua and inspects the C++ side to check the binding layer:
 * argument checks, conversions, overloads, object lifetime and callbacks. Scripts go through
 * run(), which returns an error text that is empty on success, or eval(), which returns a result
 * as text; what a call recorded is then read from the probe. The fixture keeps one Probe alive
 * during a test, so live counts start at one and must be zero once the Lua state is closed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/engine/CCAutoreleasePool.h"
#include "runtime/lua/LuaBinding.h"
#include "tests/runtime/lua/ProbeModule.h"
#include "tests/support/LuaTest.h"

namespace {

using probe::Probe;

class LuaBindingTest : public qz::test::LuaTest {
  protected:
    void SetUp() override {
        LuaTest::SetUp();
        probe::luaopen_Probe_luabinding(L);
        // Drops whatever the module opener left on the stack, so that tests start from an empty
        // one.
        lua_settop(L, 0);
        ASSERT_EQ(run("p = Probe:new()"), "");
        lua_getglobal(L, "p");
        // This pointer is borrowed: the script's global p stands for the object, and TearDown
        // deletes it through that global.
        self = static_cast<Probe*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        ASSERT_NE(self, nullptr);
    }
    void TearDown() override {
        // The delete needs a working Lua state, so it comes before the base class closes it. The
        // guard covers a SetUp that failed before p existed.
        EXPECT_EQ(run("if p then p:delete() end"), "");
        LuaTest::TearDown();
        // Counted after the state is closed, because closing it also collects the objects that
        // scripts left to the collector.
        EXPECT_EQ(Probe::live, 0);
        EXPECT_EQ(probe::Tracked::live, 0);
    }
    Probe* self = nullptr;
};

TEST_F(LuaBindingTest, WrongKindsAndSurplusArgumentsRaiseTheMethodsErrorAndDoNotRun) {
    struct Case {
        const char* call;
        const char* detail;
    };
    // Self counts as argument #1, so the first value in the parentheses is #2. An argument that is
    // not there at all reads as '[no object]', unlike an explicit nil.
    const Case cases[] = {
        {"p:send()", "argument #2 is '[no object]'; 'number' expected."},
        {"p:send(nil, 'a')", "argument #2 is 'nil'; 'number' expected."},
        {"p:send('x', 'a')", "argument #2 is 'string'; 'number' expected."},
        {"p:send(1, {})", "argument #3 is 'table'; 'string' expected."},
        {"p:send(1, 'a', 5)", "argument #4 is 'number'; 'boolean' expected."},
        {"p:send(1, 'a', true, 0)", "argument #5 is 'number'; '[no object]' expected."},
        {"Probe.send(3, 1, 'a')", "argument #1 is 'number'; 'Probe' expected."},
        {"Probe.send(Probe, 1, 'a')", "argument #1 is 'class Probe'; 'Probe' expected."},
        {"p:listen(nil)", "argument #2 is 'nil'"},
        {"p:listen('f')", "argument #2 is 'string'; 'LUA_FUNCTION' expected."},
        {"p:adopt(nil)", "argument #2 is 'nil'"},
        {"p:adopt(p)", "argument #2 is 'Probe'; 'CCNode' expected."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        std::string error = run(c.call);
        // Cuts the method name out of the script: "p:send(nil, 'a')" becomes "send(nil, 'a')"
        // after the first colon or dot, and then "send" before the parenthesis.
        std::string name = std::string(c.call).substr(std::string(c.call).find_first_of(":.") + 1);
        name = name.substr(0, name.find('('));
        EXPECT_NE(error.find("error in function '" + name + "'."), std::string::npos) << error;
        EXPECT_NE(error.find(c.detail), std::string::npos) << error;
    }
    // Nothing was recorded, so the arguments are checked before the method runs. The zero count
    // shows that the raised errors left no Tracked object behind.
    EXPECT_TRUE(self->calls.empty());
    EXPECT_EQ(probe::Tracked::live, 0);
}

TEST_F(LuaBindingTest, AcceptedKindsAndTheirConversions) {
    // Numeric strings are numbers; numbers and nil are strings; nil is a boolean; an absent optional takes
    // its default.
    ASSERT_EQ(run("p:send('7', 12)"), "");
    EXPECT_EQ(self->lastInt, 7);
    EXPECT_EQ(self->lastText, "12");
    EXPECT_TRUE(self->lastFlag);
    ASSERT_EQ(run("p:send(1, nil, nil)"), "");
    EXPECT_EQ(self->lastText, "");
    EXPECT_FALSE(self->lastFlag);
    // The text argument ends at its first zero byte, so the last three bytes of this string do not
    // arrive.
    ASSERT_EQ(run("p:send(1, 'ab\\0cd', false)"), "");
    EXPECT_EQ(self->lastText, "ab");
    EXPECT_EQ(self->calls.size(), 3u);
}

TEST_F(LuaBindingTest, NumbersFollowOneRule) {
    struct Case {
        const char* script;
        int expected;
    };
    // Fractions are cut toward zero, not-a-number becomes 0, and values out of range stop at the
    // nearest limit. Converting such a double directly to int would be undefined behaviour in C++,
    // so the limits have to be applied first.
    const Case cases[] = {
        {"2.9", 2},
        {"-2.9", -2},
        {"'7'", 7},
        {"' 0x10 '", 16},
        {"0/0", 0},
        {"2147483647.5", 2147483647},
        {"1e100", INT32_MAX},
        {"-1e100", INT32_MIN},
        {"1/0", INT32_MAX},
        {"-1/0", INT32_MIN},
        {"-2147483648.9", INT32_MIN},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(std::string("p:send(") + c.script + ", '')"), "") << c.script;
        EXPECT_EQ(self->lastInt, c.expected) << c.script;
    }
    ASSERT_EQ(run("p:scale(1e300)"), "");
    // 1e300 is beyond the float range and stops at the largest finite float instead of becoming
    // infinity.
    EXPECT_EQ(self->lastFloat, std::numeric_limits<float>::max());
    ASSERT_EQ(run("p:scale(0/0)"), "");
    EXPECT_EQ(self->lastFloat, 0.0f);
    ASSERT_EQ(run("p:scale(-2.5)"), "");
    EXPECT_EQ(self->lastFloat, -2.5f);
    // Unsigned arguments use the whole 32-bit range: nothing from 2^31 up is cut to the signed limit.
    const struct {
        const char* script;
        uint32_t expected;
    } unsignedCases[] = {
        {"2147483647", 2147483647u},     {"2147483648", 2147483648u},  {"2147483648.7", 2147483648u},
        {"3000000000", 3000000000u},     {"'4000000000'", 4000000000u}, {"4294967293.5", 4294967293u},
        {"4294967295", 4294967295u},     {"4294967296", UINT32_MAX},    {"5e10", UINT32_MAX},
        {"1/0", UINT32_MAX},             {"-0.5", 0u},                  {"-3", 0u},
        {"0/0", 0u},
    };
    for (const auto& c : unsignedCases) {
        ASSERT_EQ(run(std::string("value = ") + c.script), "") << c.script;
        lua_getglobal(L, "value");
        // The converter is called directly on the value just pushed, whose index is the top of the
        // stack. The pop below keeps the stack from growing with each case.
        EXPECT_EQ(qz::lua::toUInt(L, lua_gettop(L)), c.expected) << c.script;
        lua_pop(L, 1);
    }
    // The 64-bit form: truncation toward zero, saturation only at the 64-bit ends.
    const struct {
        double number;
        int64_t expected;
    } longCases[] = {
        {2147483648.0, 2147483648LL},    {-2.9, -2},          {1099511627776.5, 1099511627776LL},
        {1e19, INT64_MAX},               {-1e19, INT64_MIN},  {9223372036854775807.0, INT64_MAX},
        {std::numeric_limits<double>::quiet_NaN(), 0},       {-std::numeric_limits<double>::infinity(), INT64_MIN},
    };
    // The literal 9223372036854775807.0 rounds to 2^63 as a double, one more than INT64_MAX, so it
    // has to be limited as well. 2147483648 passes unchanged, which shows that no 32-bit limit
    // applies.
    for (const auto& c : longCases) EXPECT_EQ(qz::lua::numberToLongLong(c.number), c.expected) << c.number;
}

TEST_F(LuaBindingTest, OverloadsFallBackToTheFormBefore) {
    ASSERT_EQ(run("p:pick(4, 'x')"), "");
    // One argument does not fit the two-argument form tried first, so the call falls back to the
    // earlier form and records "pick1".
    ASSERT_EQ(run("p:pick(5)"), "");
    EXPECT_EQ(self->calls, (std::vector<std::string>{"pick2", "pick1"}));
    // No form takes these arguments, so the fallback ends in an ordinary argument error that names
    // the method.
    std::string error = run("p:pick('a', 'b', 'c')");
    EXPECT_NE(error.find("error in function 'pick'."), std::string::npos) << error;
}

TEST_F(LuaBindingTest, MissingOrDeletedSelfRaisesInvalidSelf) {
    EXPECT_NE(run("Probe.send(nil, 1, 'a')").find("invalid 'self' in function 'send'"), std::string::npos);
    ASSERT_EQ(run("q = Probe:new(); q:delete()"), "");
    // The deleted object is gone and only the fixture's own is left. The script variable q still
    // exists, but no longer leads to an object.
    EXPECT_EQ(Probe::live, 1);
    EXPECT_NE(run("q:send(1, 'a')").find("invalid 'self' in function 'send'"), std::string::npos);
    EXPECT_NE(run("q:delete()").find("invalid 'self' in function 'delete'"), std::string::npos);
    // The second delete raised an error without freeing anything, so the count has not moved.
    EXPECT_EQ(Probe::live, 1);
}

TEST_F(LuaBindingTest, CollectorFreesLocalObjectsOnceAndNeverAfterDelete) {
    // Both new_local and calling the class give the collector ownership, while an object from new
    // lives until delete. With the fixture's probe that makes three, and the locals become garbage
    // when the chunk ends.
    ASSERT_EQ(run("local a = Probe:new_local(); local b = Probe(); b:send(1, 'x')"), "");
    EXPECT_EQ(Probe::live, 3);
    ASSERT_EQ(run("collectgarbage('collect')"), "");
    EXPECT_EQ(Probe::live, 1);
    // Deleted by the script first: the collector must not free it again.
    ASSERT_EQ(run("local c = Probe(); c:delete(); collectgarbage('collect')"), "");
    EXPECT_EQ(Probe::live, 1);
    // A new object at a recycled address is a fresh script object, not the dead one.
    ASSERT_EQ(run("local d = Probe:new(); d:send(2, 'y'); d:delete()"), "");
    ASSERT_EQ(run("collectgarbage('collect')"), "");
    EXPECT_EQ(Probe::live, 1);
}

TEST_F(LuaBindingTest, TextAndByteResults) {
    EXPECT_EQ(eval("p:echo('ab\\0cd')"), "ab");
    // bytes() appends a zero byte and "!" and returns a result with its length, so 5 bytes become
    // 7, while echo() stops at the first zero.
    EXPECT_EQ(eval("#p:bytes('ab\\0cd')"), "7");
    EXPECT_EQ(eval("p:bytes('x') == 'x\\0!'"), "true");
}

TEST_F(LuaBindingTest, EngineObjectsKeepOneScriptObjectTheirMappedTypeAndGoDeadWithTheObject) {
    // The retain gives the script a reference of its own, so the node outlives the draining of the
    // pool further down.
    ASSERT_EQ(run("n = p:makeNode(); n:retain()"), "");
    EXPECT_EQ(eval("tolua.type(n)"), "ProbeNode");
    lua_getglobal(L, "n");
    auto* node = static_cast<cocos2d::CCNode*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(node, nullptr);
    // Pushing the same pointer under a base type must find the existing script object. A second
    // one would break comparisons in scripts and could outlive the node unnoticed.
    qz::lua::pushCCObject(L, node, "CCObject");
    lua_setglobal(L, "again");
    EXPECT_EQ(eval("rawequal(n, again)"), "true");
    ASSERT_EQ(run("p:adopt(n)"), "");

    cocos2d::CCPoolManager::sharedPoolManager()->pop();  // drains the autorelease of create()
    EXPECT_EQ(node->retainCount(), 1u);
    ASSERT_EQ(run("again = nil; n:release()"), "");  // the last reference: the node dies
    EXPECT_NE(run("n:getChildrenCount()").find("invalid 'self' in function 'getChildrenCount'"),
              std::string::npos);
    ASSERT_EQ(run("p:adopt(n)"), "");  // a dead object arrives as null
    EXPECT_EQ(self->calls.back(), "adopt(null)");
}

TEST_F(LuaBindingTest, HandlerArgumentsBecomeFreshIdsUntilRemoved) {
    ASSERT_EQ(run("calls = 0; h1 = p:listen(function(x) calls = calls + x end); h2 = p:listen(print)"), "");
    int h1 = std::stoi(eval("h1"));
    int h2 = std::stoi(eval("h2"));
    EXPECT_GT(h1, 0);
    EXPECT_GT(h2, 0);
    EXPECT_NE(h1, h2);
    // Arguments are pushed first, and the call is then told how many there are: one, the 5 that
    // the function adds to calls.
    stack->pushInt(5);
    stack->executeFunctionByHandler(h1, 1);
    EXPECT_EQ(eval("calls"), "5");
    engine->removeScriptHandler(h1);
    // 0 and -1 are not handler ids, and removing them has no effect on the handlers in use.
    engine->removeScriptHandler(0);
    engine->removeScriptHandler(-1);
    // Running a removed handler returns 0 and calls nothing, so the counter stays at 5.
    EXPECT_EQ(stack->executeFunctionByHandler(h1, 0), 0);
    EXPECT_EQ(eval("calls"), "5");
    // Removing the first handler leaves the second registered. A successful push leaves the
    // function on the stack, hence the pop.
    EXPECT_TRUE(stack->pushFunctionByHandler(h2));
    lua_pop(L, 1);
}

TEST_F(LuaBindingTest, BothCallbackFormsReachTheScript) {
    ASSERT_EQ(run("got = {}; h = p:listen(function(a, b) got.a = a; got.b = b; return 3 end)"), "");
    int h = self->lastHandler;
    cocos2d::CCLuaValueDict inner{{"k", cocos2d::CCLuaValue::booleanValue(true)}};
    cocos2d::CCLuaValueDict dict{
        {"name", cocos2d::CCLuaValue::stringValue("success")},
        {"nid", cocos2d::CCLuaValue::intValue(12)},
        {"data", cocos2d::CCLuaValue::stringValue(std::string("a\0b", 3))},
        {"inner", cocos2d::CCLuaValue::dictValue(inner)},
        {"list", cocos2d::CCLuaValue::arrayValue(
                     {cocos2d::CCLuaValue::floatValue(1.5), cocos2d::CCLuaValue::stringValue("two")})},
    };
    // The Lua function's return value comes back as the result. The dictionary arrives as a table,
    // its list counts from 1, and the 3 after "success12" is the length of the data, whose zero
    // byte survives.
    EXPECT_EQ(qz::lua::callHandler(h, dict), 3);
    EXPECT_EQ(eval("got.a.name .. got.a.nid .. #got.a.data .. tostring(got.a.inner.k) .. got.a.list[1] .. "
                   "got.a.list[2] .. tostring(got.b)"),
              "success123true1.5twonil");
    // The second form passes a plain string as the first argument in place of a table.
    EXPECT_EQ(qz::lua::callHandler(h, "downloadSuccess"), 3);
    EXPECT_EQ(eval("got.a"), "downloadSuccess");
}

}  // namespace
