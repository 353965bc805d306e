/*
 * Drives the texture cache from Lua scripts: registering a pixel format for a path, loading with a
 * Lua function as the callback, and refusing wrong arguments. Scripts leave their answers in Lua
 * globals; the test runs the main loop until one is set, then compares it through eval.
 */
#include <gtest/gtest.h>

#include "runtime/foundation/NSRunLoop.h"
#include "runtime/lua/LuaControlBindings.h"
#include "tests/engine-additions/TextureFixtures.h"
#include "tests/support/LuaTest.h"

USING_NS_CC;

namespace {

class TextureScriptTest : public qz::test::LuaTest {
  protected:
    void SetUp() override {
        NSRunLoop::mainRunLoop();
        LuaTest::SetUp();
        tolua_ControlAdditions_open(L);
        ASSERT_TRUE(root.write("icons/a.png", texfix::solidPng(4, 4, 1, 2, 3, 200)));
    }
    void TearDown() override {
        LuaTest::TearDown();
        // The script event caller is static and would outlast the Lua state, so it is cleared once
        // the base class has torn down.
        CCTextureCache::setScriptEventCaller(nullptr);
    }
    bool waitFor(const char* expression) {
        return NSRunLoop::mainRunLoop().runUntil([&] { return eval(expression) == "true"; }, 10.0);
    }

    texfix::ResourceRoot root;
};

TEST_F(TextureScriptTest, ScriptsRegisterFormatsAndLoadAsynchronously) {
    ASSERT_EQ(run(R"(
        local cache = CCTextureCache:sharedTextureCache()
        cache:setTexturesPixelForMat("icons/a.png", kCCTexture2DPixelFormat_RGBA4444)
        cache:addImageAsync("icons/a.png", function(event, texture)
            got = event .. ":" .. tostring(texture:getPixelFormat())
        end, 1)
    )"),
              "");
    // got must be a global, as eval cannot see the chunk's locals. The 6 after the colon is the
    // registered RGBA4444 format, though the call itself passed 1.
    ASSERT_TRUE(waitFor("got ~= nil"));
    EXPECT_EQ(eval("got"), "addImageAsync:6");
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->getTexturesPixelForMat("icons/a.png"), 6);

    EXPECT_NE(run("CCTextureCache:sharedTextureCache():addImageAsync('icons/a.png', 'not a function', 0)"),
              "");
    EXPECT_NE(run("CCTextureCache:sharedTextureCache():setTexturesPixelForMat('icons/a.png')"), "");
}

// A cached texture answers inside the call; made from a coroutine, that answer must not free the coroutine
// (held only by the frame of coroutine.resume) nor drop anything the coroutine holds.
TEST_F(TextureScriptTest, ACachedTextureAnsweredInsideACoroutineLeavesItRunning) {
    ASSERT_EQ(run("CCTextureCache:sharedTextureCache():addImageAsync('icons/a.png', function() loaded = true end, 0)"),
              "");
    ASSERT_TRUE(waitFor("loaded == true"));
    // weak has weak keys, so the table does not keep the coroutine alive; the callback collects
    // garbage and checks that the key is still there. The first resume passes "!" as tag and gets
    // "kept!" from the yield, the second passes "done" and gets it back as the return value.
    ASSERT_EQ(run(R"(
        weak = setmetatable({}, {__mode = "k"})
        weak[coroutine.create(function(tag)
            local mine = {"kept"}
            CCTextureCache:sharedTextureCache():addImageAsync("icons/a.png", function(event, texture)
                collectgarbage("collect")
                answered = event .. ":" .. tostring(next(weak) ~= nil)
            end, 0)
            collectgarbage("collect")
            local more = coroutine.yield(mine[1] .. tag)
            return more
        end)] = true
        local ok, first = coroutine.resume(next(weak), "!")
        local ok2, second = coroutine.resume(next(weak), "done")
        result = tostring(ok) .. " " .. tostring(first) .. " " .. tostring(ok2) .. " " .. tostring(second)
    )"),
              "");
    EXPECT_EQ(eval("answered"), "addImageAsync:true");
    EXPECT_EQ(eval("result"), "true kept! true done");
}

}  // namespace
