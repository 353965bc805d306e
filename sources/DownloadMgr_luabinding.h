#pragma once

struct lua_State;

// Script module DownloadMgr (1st of the boot's modules). Its objects are never collected: the shared manager
// lives until delectMgr, the others for the rest of the process.
int luaopen_DownloadMgr_luabinding(lua_State* L);
int tolua_DownloadMgr_luabinding_open(lua_State* L);
