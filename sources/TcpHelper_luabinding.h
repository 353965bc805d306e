#pragma once

struct lua_State;

// Script module TcpHelper (script base CCObject): newTcp, connectServer, sentMsg, disconnect.
int luaopen_TcpHelper_luabinding(lua_State* L);
int tolua_TcpHelper_luabinding_open(lua_State* L);
