#pragma once

struct lua_State;

// Script module CCWebView (6th of the boot's modules; script base CCObject). Objects of new_local and .call
// are the collector's; create's are autoreleased.
int luaopen_CCWebView_luabinding(lua_State* L);
int tolua_CCWebView_luabinding_open(lua_State* L);
