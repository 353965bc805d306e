#pragma once

struct lua_State;

// Script module JudgeSpecialChars (9th of the boot's modules; class-level methods only).
int luaopen_JudgeSpecialChars_luabinding(lua_State* L);
int tolua_JudgeSpecialChars_luabinding_open(lua_State* L);
