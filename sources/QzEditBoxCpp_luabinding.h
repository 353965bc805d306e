#pragma once

struct lua_State;

// Script module QzEditBoxCpp (5th of the boot's modules; script base CCNode, no collector).
int luaopen_QzEditBoxCpp_luabinding(lua_State* L);
int tolua_QzEditBoxCpp_luabinding_open(lua_State* L);
