#pragma once

struct lua_State;

// Script module QzBlink (13th of the boot's modules; script base CCActionInterval, no collector).
int luaopen_QzBlink_luabinding(lua_State* L);
int tolua_QzBlink_luabinding_open(lua_State* L);
