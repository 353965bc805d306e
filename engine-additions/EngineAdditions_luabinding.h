#pragma once
// The engine additions' part of the engine's own script binding: SimpleAudioEngine's effect players with
// the rate scale, and the language constants (kLanguageChineseTW among them). Opened by the engine's Lua
// stack right after the engine's binding.

struct lua_State;

int tolua_EngineAdditions_open(lua_State* L);
