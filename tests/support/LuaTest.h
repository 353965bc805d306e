#pragma once
// Fixture for tests that run real scripts in the real script engine: a fresh default engine per test,
// installed as the engine's script engine, with the log captured. Header-only so that only test
// executables that link the script layer see it.

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <string>

#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCScriptSupport.h"
#include "runtime/lua/CCLuaEngine.h"

namespace qz::test {

class LuaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        cocos2d::CCLuaEngine::purgeDefaultEngine();
        engine = cocos2d::CCLuaEngine::defaultEngine();
        cocos2d::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        stack = engine->getLuaStack();
        L = stack->getLuaState();
        cocos2d::CCLogCapture::clear();
    }
    void TearDown() override { cocos2d::CCLuaEngine::purgeDefaultEngine(); }

    // Runs a chunk; "" when it ran, else the error text (no traceback).
    std::string run(const std::string& code) {
        int top = lua_gettop(L);
        std::string error;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            const char* text = lua_tostring(L, -1);
            error = text ? text : "(non-string error)";
        }
        lua_settop(L, top);
        return error;
    }
    // Runs `return <expression>` and gives its value through tostring.
    std::string eval(const std::string& expression) {
        int top = lua_gettop(L);
        std::string code = "return tostring(" + expression + ")";
        std::string result;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            result = std::string("error: ") + lua_tostring(L, -1);
        } else {
            size_t n = 0;
            const char* s = lua_tolstring(L, -1, &n);
            result.assign(s, n);
        }
        lua_settop(L, top);
        return result;
    }
    static bool logged(const std::string& text) { return cocos2d::CCLogCapture::contains(text); }

    cocos2d::CCLuaEngine* engine = nullptr;
    cocos2d::CCLuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

}  // namespace qz::test
