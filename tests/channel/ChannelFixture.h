#pragma once

// The channel layer in process: the UIKit fixture (virtual clock, a shown key window), a fresh script engine
// with the channel module open and PlatformInterface installed, a fresh home, and every platform address on a
// loopback demo platform server, so that what the integration layer sends stays on this machine.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <string>

#include "channel/OstraBConfig.h"
#include "channel/PlatformInterface.h"
#include "orvel/Class/API/QqqPlatform.h"
#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvelLogic/Model/QxIntegratedSDKConfiguration.h"
#include "orvelLogic/QxIntegratedSDK.h"
#include "runtime/engine/CCScriptSupport.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/PlatformEndpoints.h"
#include "runtime/lua/CCLuaEngine.h"
#include "sources/UnionInterfaceMgr.h"
#include "sources/UnionInterfaceMgr_luabinding.h"
#include "tests/support/PlatformDemoServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIKitTest.h"

namespace qz::test {

class ChannelTest : public UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        ASSERT_TRUE(server.running());
        savedHome = NSHomeDirectory();
        NSSetHomeDirectory(home.file("home"));
        ASSERT_TRUE(NSCreateHomeLayout());
        std::string error;
        ASSERT_TRUE(PlatformEndpoints::setServer(server.server(), error)) << error;
        nslog::setQuiet(true);
        nslog::beginCapture();

        cocos2d::CCLuaEngine::purgeDefaultEngine();
        engine = cocos2d::CCLuaEngine::defaultEngine();
        cocos2d::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        ASSERT_EQ(luaopen_UnionInterfaceMgr_luabinding(L), 1);
        lua_settop(L, 0);
        quietly([&] { UnionInterfaceMgr::setInterface(&channel); });
        ASSERT_EQ(run("m = UnionInterfaceMgr:getInstance()"), "");

        // The record lives for the process; each test starts from its first state.
        OstraBConfig* config = OstraBConfig::shared();
        config->setInitCallback(0);
        config->setLoginCallback(0);
        config->setPlayer_id(0);
        config->setServer_id(0);
        config->setServer_name("");
    }
    void TearDown() override {
        quietly([&] { UnionInterfaceMgr::setInterface(nullptr); });
        HttpManager::getInstance()->cancelAllRequests();
        QqqPlatform::sharedInstance()->waitForReports(10);
        QxIntegratedSDK::sharedSDK()->resetForTesting();
        QxIntegratedSDKConfiguration::sharedConfiguration().reset();
        QqqPlatform::resetForTesting();
        cocos2d::CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
        cocos2d::CCLuaEngine::purgeDefaultEngine();
        nslog::endCapture();
        nslog::setQuiet(false);
        PlatformEndpoints::reset();
        NSSetHomeDirectory(savedHome);
        UIKitTest::TearDown();
    }

    // Runs a chunk; "" when it ran, else the error text.
    std::string run(const std::string& code) {
        const int top = lua_gettop(L);
        std::string error;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0)
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
        lua_settop(L, top);
        return error;
    }
    std::string global(const char* name) {
        lua_getglobal(L, name);
        std::string value = "nil";
        if (lua_isboolean(L, -1))
            value = lua_toboolean(L, -1) ? "true" : "false";
        else if (lua_isstring(L, -1))
            value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }
    // Entries of the engine's handler registry.
    int handlerCount() {
        lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_function_mapping");
        int n = 0;
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                ++n;
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        return n;
    }
    // What the channel writes to standard output, captured.
    template <class F>
    static std::string quietly(F&& f) {
        ::testing::internal::CaptureStdout();
        f();
        return ::testing::internal::GetCapturedStdout();
    }

    PlatformDemoServer server;
    TempDir home;
    std::string savedHome;
    PlatformInterface channel;
    cocos2d::CCLuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

}  // namespace qz::test
