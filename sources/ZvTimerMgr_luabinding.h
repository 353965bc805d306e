#pragma once

struct lua_State;

// Script module ZvTimerMgr (12th of the boot's modules; script base CCObject). Objects of new_local and .call
// are the collector's; the shared instance stays its class's.
int luaopen_ZvTimerMgr_luabinding(lua_State* L);
int tolua_ZvTimerMgr_luabinding_open(lua_State* L);
