#pragma once
// Script module "WqHelperFunc": class-level getFileData(path) gives the whole (deciphered) content of a file
// as one string, or nil. Opened by the engine's Lua stack in every state it creates.

struct lua_State;

int tolua_WqHelperFunc_luabinding_open(lua_State* L);
int luaopen_WqHelperFunc_luabinding(lua_State* L);
