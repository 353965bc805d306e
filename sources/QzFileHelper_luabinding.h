#pragma once

struct lua_State;

// Script module QzFileHelper (2nd of the boot's modules; class-level methods only).
int luaopen_QzFileHelper_luabinding(lua_State* L);
int tolua_QzFileHelper_luabinding_open(lua_State* L);
