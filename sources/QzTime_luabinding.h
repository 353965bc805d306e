#pragma once

struct lua_State;

// Script module QzTime (4th of the boot's modules; class-level methods only).
int luaopen_QzTime_luabinding(lua_State* L);
int tolua_QzTime_luabinding_open(lua_State* L);
