/*
 * Registers QzShake with Lua, with two ways to obtain one: the constructors give a default shake,
 * and the create functions give one with duration and strength already set. The class is
 * registered with a collector, so Lua's garbage collection also gives back references that scripts
 * hold.
 */
#include "sources/QzShake_luabinding.h"

#include "runtime/lua/LuaBinding.h"
#include "sources/QzShake.h"

namespace {

constexpr const char* kClass = "QzShake";

int tolua_QzShake_luabinding_QzShake_new00(lua_State* L) {
    qz::lua::Check c(L, "new");
    c.classTable(kClass).end();
    if (!c) return c.raise();
    return qz::lua::pushNew(L, new QzShake(), kClass);
}

int tolua_QzShake_luabinding_QzShake_new00_local(lua_State* L) {
    qz::lua::Check c(L, "new_local");
    c.classTable(kClass).end();
    if (!c) return c.raise();
    // By tolua convention an object from new_local belongs to the garbage collector, while one
    // from new waits for the script to call delete.
    return qz::lua::pushNewLocal(L, new QzShake(), kClass);
}

// A running shake is also the action manager's: "delete" and the collector give up only the script's share.
int tolua_QzShake_luabinding_QzShake_delete00(lua_State* L) {
    return qz::lua::deleteReference<QzShake>(L, kClass);
}

// QzShake:create(duration, strength)
int tolua_QzShake_luabinding_QzShake_create00(lua_State* L) {
    qz::lua::Check c(L, "create");
    c.classTable(kClass).number().number().end();
    if (!c) return c.raise();
    return qz::lua::pushCCObject(L, QzShake::create(qz::lua::toFloat(L, 2), qz::lua::toFloat(L, 3)), kClass);
}

// QzShake:createWithStrength(duration, strength x, strength y)
int tolua_QzShake_luabinding_QzShake_createWithStrength00(lua_State* L) {
    qz::lua::Check c(L, "createWithStrength");
    c.classTable(kClass).number().number().number().end();
    if (!c) return c.raise();
    QzShake* shake =
        QzShake::createWithStrength(qz::lua::toFloat(L, 2), qz::lua::toFloat(L, 3), qz::lua::toFloat(L, 4));
    // With no results pushed, a script that assigns the return value sees nil.
    if (!shake) return 0;
    return qz::lua::pushCCObject(L, shake, kClass);
}

}  // namespace

int tolua_QzShake_luabinding_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kClass);
    qz::lua::addTypeMapping<QzShake>(kClass);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // tolua calls this collector when Lua discards a shake that the script owns.
    tolua_cclass(L, kClass, kClass, "", qz::lua::collectReference<QzShake>);
    tolua_beginmodule(L, kClass);
    tolua_function(L, "new", tolua_QzShake_luabinding_QzShake_new00);
    tolua_function(L, "new_local", tolua_QzShake_luabinding_QzShake_new00_local);
    // tolua looks up ".call" when a script calls the class itself, so QzShake() behaves like
    // QzShake:new_local().
    tolua_function(L, ".call", tolua_QzShake_luabinding_QzShake_new00_local);
    tolua_function(L, "delete", tolua_QzShake_luabinding_QzShake_delete00);
    tolua_function(L, "create", tolua_QzShake_luabinding_QzShake_create00);
    tolua_function(L, "createWithStrength", tolua_QzShake_luabinding_QzShake_createWithStrength00);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int luaopen_QzShake_luabinding(lua_State* L) {
    return tolua_QzShake_luabinding_open(L);
}
