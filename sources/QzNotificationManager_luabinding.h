#pragma once

struct lua_State;

// Script module QzNotificationManager (8th of the boot's modules; no base class, no collector).
int luaopen_QzNotificationManager_luabinding(lua_State* L);
int tolua_QzNotificationManager_luabinding_open(lua_State* L);
