/*
 * Exposes the shared purchase bridge to Lua through tolua. Every method wrapper follows one path:
 * check the argument types, fetch the C++ object behind self, convert the argument if there is
 * one, then call the bridge. A failed check or a missing object raises a script error before the
 * bridge is touched. The open function registers the wrappers under the class name, and they must
 * be registered before scripts can call them.
 */
#include "sources/ios/appstore/IapReceiptController_luabinding.h"

#include <cstring>
#include <string_view>

#include "runtime/lua/LuaBinding.h"
#include "sources/ios/appstore/IapReceiptController.h"
#include "sources/ios/appstore/QzIapController.h"

namespace {

// One name serves the type registration, the argument checks and pushObject(); they must agree, or
// objects handed out by Shared() would fail the self check of the other methods.
constexpr const char* kClass = "IapReceiptController";

using qz::lua::toHandler;
using qz::lua::toText;

// IapReceiptController:Shared() -> the bridge (owned by its class; scripts never free it)
int tolua_IapReceiptController_luabinding_IapReceiptController_Shared00(lua_State* L) {
    // Called with a colon, so stack index 1 holds the class table itself rather than an object.
    qz::lua::Check c(L, "Shared");
    c.classTable(kClass).end();
    if (!c) return c.raise();
    return qz::lua::pushObject(L, IapReceiptController::Shared(), kClass);
}

int tolua_IapReceiptController_luabinding_IapReceiptController_registerScriptHandler00(lua_State* L) {
    qz::lua::Check c(L, "registerScriptHandler");
    c.self(kClass).function().end();
    if (!c) return c.raise();
    IapReceiptController* self = c.selfObject<IapReceiptController>();
    // The type check alone is not enough: a value of the right class can still yield no C++
    // object, and the call below would then go through null.
    if (!self) return c.raiseInvalidSelf();
    // Index 1 is self, so the function is at index 2. The bridge keeps the resulting handler
    // number and releases it when another one replaces it.
    self->registerScriptHandler(toHandler(L, 2));
    return 0;
}

int tolua_IapReceiptController_luabinding_IapReceiptController_receierReceiptCheckResultByLua00(
    lua_State* L) {
    qz::lua::Check c(L, "receierReceiptCheckResultByLua");
    c.self(kClass).string().end();
    if (!c) return c.raise();
    IapReceiptController* self = c.selfObject<IapReceiptController>();
    if (!self) return c.raiseInvalidSelf();
    // The converted text is a temporary that lives until this statement ends. That suffices
    // because the bridge only compares it and keeps no pointer to it.
    self->receierReceiptCheckResultByLua(toText(L, 2).c_str());
    return 0;
}

int tolua_IapReceiptController_luabinding_IapReceiptController_buyIapItem00(lua_State* L) {
    qz::lua::Check c(L, "buyIapItem");
    c.self(kClass).string().end();
    if (!c) return c.raise();
    IapReceiptController* self = c.selfObject<IapReceiptController>();
    if (!self) return c.raiseInvalidSelf();
    // The store takes text only; bytes that are not UTF-8 would end the purchase in a crash on the device.
    const char* id = lua_tostring(L, 2);
    // The length stops at the first zero byte, just as the c_str() passed below does, so the check
    // covers exactly the text that is bought. Checking here gives the script an error, where the
    // bridge would only return false.
    if (id && !QzIapController::isValidProductIdentifier(std::string_view(id, std::strlen(id)))) {
        return luaL_error(L, "invalid product identifier in function 'buyIapItem': not valid UTF-8 text");
    }
    // The bool result is not passed on; the script learns the outcome through the handler's
    // "buyResult" message.
    self->buyIapItem(toText(L, 2).c_str());
    return 0;
}

int tolua_IapReceiptController_luabinding_IapReceiptController_restoreCompletedTransactions00(lua_State* L) {
    qz::lua::Check c(L, "restoreCompletedTransactions");
    c.self(kClass).end();
    if (!c) return c.raise();
    IapReceiptController* self = c.selfObject<IapReceiptController>();
    if (!self) return c.raiseInvalidSelf();
    self->restoreCompletedTransactions();
    return 0;
}

}  // namespace

// The order matters: tolua's own tables come first, then the user type, then the class inside the
// global module. Each tolua_beginmodule needs its tolua_endmodule to keep the Lua stack balanced.
int tolua_IapReceiptController_luabinding_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kClass);
    qz::lua::addTypeMapping<IapReceiptController>(kClass);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // The null collector means Lua's garbage collection never deletes the bridge, which belongs to
    // IapReceiptController's shared slot.
    tolua_cclass(L, kClass, kClass, "", nullptr);
    tolua_beginmodule(L, kClass);
    tolua_function(L, "Shared", tolua_IapReceiptController_luabinding_IapReceiptController_Shared00);
    tolua_function(L, "registerScriptHandler",
                   tolua_IapReceiptController_luabinding_IapReceiptController_registerScriptHandler00);
    tolua_function(
        L, "receierReceiptCheckResultByLua",
        tolua_IapReceiptController_luabinding_IapReceiptController_receierReceiptCheckResultByLua00);
    tolua_function(L, "buyIapItem", tolua_IapReceiptController_luabinding_IapReceiptController_buyIapItem00);
    tolua_function(L, "restoreCompletedTransactions",
                   tolua_IapReceiptController_luabinding_IapReceiptController_restoreCompletedTransactions00);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int luaopen_IapReceiptController_luabinding(lua_State* L) {
    tolua_IapReceiptController_luabinding_open(L);
    return 1;
}
