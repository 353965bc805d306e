#pragma once

struct lua_State;

// Script module MsgEncodeHelper (no script base): decode.
int luaopen_MsgEncodeHelper_luabinding(lua_State* L);
int tolua_MsgEncodeHelper_luabinding_open(lua_State* L);
