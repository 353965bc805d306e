#pragma once

struct lua_State;

// Script module UnionInterfaceMgr (script base CCObject, no collector): the scripts' door to the channel.
int luaopen_UnionInterfaceMgr_luabinding(lua_State* L);
int tolua_UnionInterfaceMgr_luabinding_open(lua_State* L);
