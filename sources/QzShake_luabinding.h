#pragma once

struct lua_State;

// Script module QzShake (11th of the boot's modules; no script base, so scripts hand a shake to runAction
// through tolua.cast(shake, "CCAction")). Objects of new_local and .call are the collector's.
int luaopen_QzShake_luabinding(lua_State* L);
int tolua_QzShake_luabinding_open(lua_State* L);
