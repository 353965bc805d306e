#pragma once

struct lua_State;

// Script module AsynDownload (10th of the boot's modules); objects made by new_local and the call form are
// freed by the script collector.
int luaopen_AsynDownload_luabinding(lua_State* L);
int tolua_AsynDownload_luabinding_open(lua_State* L);
