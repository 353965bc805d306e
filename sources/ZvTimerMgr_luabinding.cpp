/*
 * Exposes the timer class to Lua through tolua. The open function registers the type names and
 * then the class table with its wrappers. Apart from delete, a wrapper checks its arguments,
 * raises a script error if they do not fit, and otherwise calls the C++ side and hands the result
 * back to Lua.
 */
#include "sources/ZvTimerMgr_luabinding.h"

#include "runtime/engine/CCActionManager.h"
#include "runtime/engine/CCScheduler.h"
#include "runtime/lua/LuaBinding.h"
#include "sources/ZvTimerMgr.h"

namespace {

constexpr const char* kClass = "ZvTimerMgr";

// Goes through pushObject and not pushNew because the same pointer goes out on each call and must
// outlive the script's handles to it.
int tolua_ZvTimerMgr_luabinding_ZvTimerMgr_getInstant00(lua_State* L) {
    qz::lua::Check c(L, "getInstant");
    c.classTable(kClass).end();
    if (!c) return c.raise();
    return qz::lua::pushObject(L, ZvTimerMgr::getInstant(), kClass);
}

// Does not run init(), so the getters hand out null pointers until the script calls init on the
// new object.
int tolua_ZvTimerMgr_luabinding_ZvTimerMgr_new00(lua_State* L) {
    qz::lua::Check c(L, "new");
    c.classTable(kClass).end();
    if (!c) return c.raise();
    return qz::lua::pushNew(L, new ZvTimerMgr(), kClass);
}

int tolua_ZvTimerMgr_luabinding_ZvTimerMgr_new00_local(lua_State* L) {
    qz::lua::Check c(L, "new_local");
    c.classTable(kClass).end();
    if (!c) return c.raise();
    return qz::lua::pushNewLocal(L, new ZvTimerMgr(), kClass);
}

int tolua_ZvTimerMgr_luabinding_ZvTimerMgr_delete00(lua_State* L) {
    return qz::lua::deleteReference<ZvTimerMgr>(L, kClass);
}

int tolua_ZvTimerMgr_luabinding_ZvTimerMgr_init00(lua_State* L) {
    qz::lua::Check c(L, "init");
    c.self(kClass).end();
    if (!c) return c.raise();
    ZvTimerMgr* self = c.selfObject<ZvTimerMgr>();
    // A null object ends here as a script error, before the member call would go through a null
    // pointer.
    if (!self) return c.raiseInvalidSelf();
    return qz::lua::pushBool(L, self->init());
}

int tolua_ZvTimerMgr_luabinding_ZvTimerMgr_destoryInstant00(lua_State* L) {
    qz::lua::Check c(L, "destoryInstant");
    c.self(kClass).end();
    if (!c) return c.raise();
    ZvTimerMgr* self = c.selfObject<ZvTimerMgr>();
    if (!self) return c.raiseInvalidSelf();
    self->destoryInstant();
    return 0;
}

int tolua_ZvTimerMgr_luabinding_ZvTimerMgr_getActionMgr00(lua_State* L) {
    qz::lua::Check c(L, "getActionMgr");
    c.self(kClass).end();
    if (!c) return c.raise();
    ZvTimerMgr* self = c.selfObject<ZvTimerMgr>();
    if (!self) return c.raiseInvalidSelf();
    return qz::lua::pushCCObject(L, self->getActionMgr(), "CCActionManager");
}

int tolua_ZvTimerMgr_luabinding_ZvTimerMgr_getScheduler00(lua_State* L) {
    qz::lua::Check c(L, "getScheduler");
    c.self(kClass).end();
    if (!c) return c.raise();
    ZvTimerMgr* self = c.selfObject<ZvTimerMgr>();
    if (!self) return c.raiseInvalidSelf();
    return qz::lua::pushCCObject(L, self->getScheduler(), "CCScheduler");
}

}  // namespace

int tolua_ZvTimerMgr_luabinding_open(lua_State* L) {
    // This comes first because it sets up the registry tables that the type registrations below
    // write to.
    tolua_open(L);
    tolua_usertype(L, kClass);
    tolua_usertype(L, "CCObject");
    tolua_usertype(L, "CCActionManager");
    tolua_usertype(L, "CCScheduler");
    qz::lua::addTypeMapping<ZvTimerMgr>(kClass);
    // A null name stands for Lua's global table, so the class becomes a global. Each beginmodule
    // needs its own endmodule to keep the Lua stack balanced.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, kClass, kClass, "CCObject", qz::lua::collectReference<ZvTimerMgr>);
    tolua_beginmodule(L, kClass);
    tolua_function(L, "new", tolua_ZvTimerMgr_luabinding_ZvTimerMgr_new00);
    tolua_function(L, "new_local", tolua_ZvTimerMgr_luabinding_ZvTimerMgr_new00_local);
    // tolua looks up this key when a script calls the class table itself, so ZvTimerMgr() gives
    // the same as ZvTimerMgr:new_local().
    tolua_function(L, ".call", tolua_ZvTimerMgr_luabinding_ZvTimerMgr_new00_local);
    tolua_function(L, "delete", tolua_ZvTimerMgr_luabinding_ZvTimerMgr_delete00);
    tolua_function(L, "getInstant", tolua_ZvTimerMgr_luabinding_ZvTimerMgr_getInstant00);
    tolua_function(L, "init", tolua_ZvTimerMgr_luabinding_ZvTimerMgr_init00);
    tolua_function(L, "destoryInstant", tolua_ZvTimerMgr_luabinding_ZvTimerMgr_destoryInstant00);
    tolua_function(L, "getActionMgr", tolua_ZvTimerMgr_luabinding_ZvTimerMgr_getActionMgr00);
    tolua_function(L, "getScheduler", tolua_ZvTimerMgr_luabinding_ZvTimerMgr_getScheduler00);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int luaopen_ZvTimerMgr_luabinding(lua_State* L) {
    return tolua_ZvTimerMgr_luabinding_open(L);
}
