#pragma once

struct lua_State;

// Script module IapReceiptController (no script base, no collector): Shared, registerScriptHandler,
// receierReceiptCheckResultByLua, buyIapItem, restoreCompletedTransactions.
int luaopen_IapReceiptController_luabinding(lua_State* L);
int tolua_IapReceiptController_luabinding_open(lua_State* L);
