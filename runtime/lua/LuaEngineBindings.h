#pragma once
// The engine's own script interface that game scripts use around the host modules: the user types the host
// modules name (CCObject, CCNode, CCAction, CCFiniteTimeAction, CCActionInterval, CCScheduler, CCDirector,
// CCNotificationCenter, CCSize, ccColor3B), CCApplication with the target-platform constants, and their few
// methods. Opened once per Lua state by CCLuaStack.

struct lua_State;

namespace cocos2d {
class CCObject;
}

int tolua_Cocos2d_open(lua_State* L);
// An engine object that scripts knew is dying: releases what the bindings kept for it (a scheduler's
// script entry handlers).
void luaEngineBindingsObjectDied(const cocos2d::CCObject* object);
