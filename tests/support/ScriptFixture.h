#pragma once
// Fixture for tests that drive a native module through real scripts: the fresh engine of LuaTest, plus
// running chunks that must succeed or must fail, passing values in and out through globals, and driving the
// main run loop and the frame driver. Header-only, like LuaTest.

#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "runtime/engine/CCDirector.h"
#include "runtime/foundation/HttpTransfer.h"
#include "runtime/foundation/NSRunLoop.h"
#include "tests/support/LuaTest.h"

namespace qz::test {

class ScriptFixture : public LuaTest {
  protected:
    // Runs a chunk; a script error fails the test with its message. The failure is fatal, so that a chunk
    // failing in SetUp skips the test body; the answer lets a test stop too: ASSERT_TRUE(run(...)).
    bool run(const std::string& code) {
        const std::string error = LuaTest::run(code);
        if (error.empty()) {
            return true;
        }
        [&] { FAIL() << error; }();
        return false;
    }

    // Runs a chunk that must fail; answers its error text ("" when it ran).
    std::string runError(const std::string& code) { return LuaTest::run(code); }

    void setGlobal(const char* name, const std::string& value) {
        lua_pushlstring(L, value.data(), value.size());
        lua_setglobal(L, name);
    }

    // A global as text: strings whole (zero bytes included), numbers as the script prints them, booleans as
    // "true" or "false", anything else "nil".
    std::string global(const char* name) {
        lua_getglobal(L, name);
        std::string value = text(-1);
        lua_pop(L, 1);
        return value;
    }

    // The elements of a global array as text, in order.
    std::vector<std::string> list(const char* name) {
        std::vector<std::string> out;
        lua_getglobal(L, name);
        const int n = lua_istable(L, -1) ? static_cast<int>(lua_objlen(L, -1)) : 0;
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            out.push_back(text(-1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }

    // Runs the main run loop until done() holds or `bound` real seconds pass; answers done().
    static bool runUntil(const std::function<bool()>& done, double bound = 10) {
        return NSRunLoop::mainRunLoop().runUntil(done, bound);
    }

    // Runs the main run loop until the frame driver has run `frames` more frames (at most 5 s).
    static void runFrames(unsigned frames) {
        cocos2d::CCDirector* director = cocos2d::CCDirector::sharedDirector();
        const unsigned until = director->getTotalFrames() + frames;
        runUntil([&] { return director->getTotalFrames() >= until; }, 5);
    }

  private:
    std::string text(int index) {
        if (lua_isboolean(L, index)) {
            return lua_toboolean(L, index) ? "true" : "false";
        }
        std::size_t n = 0;
        const char* s = lua_isstring(L, index) ? lua_tolstring(L, index, &n) : nullptr;
        return s ? std::string(s, n) : "nil";
    }
};

// For modules that reach the network: libcurl is initialised once, as the application does at launch.
class NetworkScriptFixture : public ScriptFixture {
  protected:
    static void SetUpTestSuite() {
        qz::http::globalInit();
    }
};

}  // namespace qz::test
