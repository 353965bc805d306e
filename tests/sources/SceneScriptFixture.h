#pragma once
// Scripts that act on nodes of a running scene: the real script engine with the engine's bindings, a virtual
// clock and the frame driver at 10 frames a second, so each frame hands out exactly 0.1 s.

#include <gtest/gtest.h>
#include <tolua++.h>

#include "runtime/engine/CCDirector.h"
#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSRunLoop.h"
#include "tests/support/ScriptFixture.h"

namespace qz::test {

class SceneScriptFixture : public ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        loop.reset();
        Clock::useVirtual();
        director->setAnimationInterval(0.1);
        director->startAnimation();
    }
    void TearDown() override {
        director->stopAnimation();
        director->setAnimationInterval(1.0 / 60);
        loop.reset();
        Clock::useReal();
        ScriptFixture::TearDown();
    }

    // Runs `frames` frames of the frame driver.
    void frames(unsigned count) {
        const unsigned until = director->getTotalFrames() + count;
        while (director->getTotalFrames() < until) loop.advance(0.1);
    }

    // The native object behind a script global (null for nil or a dead object).
    template <class T>
    T* object(const char* name) {
        lua_getglobal(L, name);
        T* value = static_cast<T*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        return value;
    }

    // Puts `sprite` (a global) into a new running scene at (100, 50).
    bool startScene() {
        if (!run("scene = CCScene:create()\n"
                 "sprite = CCSprite:create()\n"
                 "sprite:setPosition(100, 50)\n"
                 "scene:addChild(sprite)\n"
                 "local director = CCDirector:sharedDirector()\n"
                 "if director:getRunningScene() then director:replaceScene(scene)\n"
                 "else director:runWithScene(scene) end\n"))
            return false;
        frames(1);
        return director->getRunningScene() == object<cocos2d::CCScene>("scene");
    }

    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    cocos2d::CCDirector* director = cocos2d::CCDirector::sharedDirector();
};

}  // namespace qz::test
