/*
 * Exposes AsynDownload to Lua as a script class through tolua. Opening the module registers the
 * class table and its functions. A script call then enters one of the static functions here, which
 * checks the Lua arguments, fetches the C++ object where the call has one, forwards to it and
 * returns the number of Lua results. Index 1 holds the class table for constructors and the object
 * for methods, so script arguments start at index 2. The module must be opened before scripts can
 * use the class.
 */
#include "sources/AsynDownload_luabinding.h"

#include "runtime/lua/LuaBinding.h"
#include "sources/AsynDownload.h"

using cocos2d::extension::AsynDownload;

namespace {

// One name serves the argument checks, the pushes and the registration below. They have to agree,
// or objects pushed under one name would not match the type a method checks for.
constexpr const char* kType = "AsynDownload";

// Shared by both constructor bindings. It reads indices 2 and 3 without checking them, so call it
// only after a Check on the same stack has passed.
AsynDownload* construct(lua_State* L) {
    return new AsynDownload(qz::lua::toText(L, 2), qz::lua::toText(L, 3));
}

int tolua_AsynDownload_luabinding_AsynDownload_new00(lua_State* L) {
    qz::lua::Check c(L, "new");
    c.classTable(kType).optString().optString().end();
    // Leaving here before construct runs means that a rejected call allocates nothing.
    if (!c) return c.raise();
    return qz::lua::pushNew(L, construct(L), kType);
}

int tolua_AsynDownload_luabinding_AsynDownload_new00_local(lua_State* L) {
    qz::lua::Check c(L, "new");
    c.classTable(kType).optString().optString().end();
    if (!c) return c.raise();
    // Differs from the plain constructor only in this push, which gives the object to the script
    // collector; scripts must end an object from "new" themselves with "delete".
    return qz::lua::pushNewLocal(L, construct(L), kType);
}

int tolua_AsynDownload_luabinding_AsynDownload_delete00(lua_State* L) {
    return qz::lua::deleteObject<AsynDownload>(L, kType);
}

int tolua_AsynDownload_luabinding_AsynDownload_getPackageUrl00(lua_State* L) {
    qz::lua::Check c(L, "getPackageUrl");
    c.self(kType).end();
    if (!c) return c.raise();
    AsynDownload* self = c.selfObject<AsynDownload>();
    // A value can pass the type check and still carry no C++ object, so the pointer is tested
    // separately before it is used. The other methods follow the same two steps.
    if (!self) return c.raiseInvalidSelf();
    return qz::lua::pushText(L, self->getPackageUrl());
}

int tolua_AsynDownload_luabinding_AsynDownload_setPackageUrl00(lua_State* L) {
    qz::lua::Check c(L, "setPackageUrl");
    c.self(kType).string().end();
    if (!c) return c.raise();
    AsynDownload* self = c.selfObject<AsynDownload>();
    if (!self) return c.raiseInvalidSelf();
    self->setPackageUrl(qz::lua::toText(L, 2));
    // Zero tells Lua that the call has no results; the getters return what their push function
    // reports instead.
    return 0;
}

int tolua_AsynDownload_luabinding_AsynDownload_getStoragePath00(lua_State* L) {
    qz::lua::Check c(L, "getStoragePath");
    c.self(kType).end();
    if (!c) return c.raise();
    AsynDownload* self = c.selfObject<AsynDownload>();
    if (!self) return c.raiseInvalidSelf();
    return qz::lua::pushText(L, self->getStoragePath());
}

int tolua_AsynDownload_luabinding_AsynDownload_setStoragePath00(lua_State* L) {
    qz::lua::Check c(L, "setStoragePath");
    c.self(kType).string().end();
    if (!c) return c.raise();
    AsynDownload* self = c.selfObject<AsynDownload>();
    if (!self) return c.raiseInvalidSelf();
    self->setStoragePath(qz::lua::toText(L, 2));
    return 0;
}

int tolua_AsynDownload_luabinding_AsynDownload_registerScriptHandler00(lua_State* L) {
    qz::lua::Check c(L, "registerScriptHandler");
    c.self(kType).function().end();
    if (!c) return c.raise();
    AsynDownload* self = c.selfObject<AsynDownload>();
    if (!self) return c.raiseInvalidSelf();
    // The function at index 2 goes through toHandler, because the C++ side works with a handler
    // value and not with a Lua stack slot, which is gone once this call returns.
    self->registerScriptHandler(qz::lua::toHandler(L, 2));
    return 0;
}

int tolua_AsynDownload_luabinding_AsynDownload_unregisterScriptHandler00(lua_State* L) {
    qz::lua::Check c(L, "unregisterScriptHandler");
    c.self(kType).end();
    if (!c) return c.raise();
    AsynDownload* self = c.selfObject<AsynDownload>();
    if (!self) return c.raiseInvalidSelf();
    self->unregisterScriptHandler();
    return 0;
}

int tolua_AsynDownload_luabinding_AsynDownload_startDownLoad00(lua_State* L) {
    qz::lua::Check c(L, "startDownLoad");
    c.self(kType).end();
    if (!c) return c.raise();
    AsynDownload* self = c.selfObject<AsynDownload>();
    if (!self) return c.raiseInvalidSelf();
    // The C++ result goes back to the script as a boolean, unlike stopDownLoad, which returns
    // nothing.
    return qz::lua::pushBool(L, self->startDownLoad());
}

int tolua_AsynDownload_luabinding_AsynDownload_stopDownLoad00(lua_State* L) {
    qz::lua::Check c(L, "stopDownLoad");
    c.self(kType).end();
    if (!c) return c.raise();
    AsynDownload* self = c.selfObject<AsynDownload>();
    if (!self) return c.raiseInvalidSelf();
    self->stopDownLoad();
    return 0;
}

}  // namespace

int tolua_AsynDownload_luabinding_open(lua_State* L) {
    tolua_open(L);
    // The type has to be registered before tolua_cclass below, which attaches the class table and
    // the collector to its metatable.
    tolua_usertype(L, kType);
    qz::lua::addTypeMapping<AsynDownload>(kType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // The empty base name gives the class no script parent. The last argument is the function that
    // the collector runs for objects it owns.
    tolua_cclass(L, kType, kType, "", qz::lua::collect<AsynDownload>);
    tolua_beginmodule(L, kType);
    tolua_function(L, "new", tolua_AsynDownload_luabinding_AsynDownload_new00);
    tolua_function(L, "new_local", tolua_AsynDownload_luabinding_AsynDownload_new00_local);
    // tolua looks up ".call" when a script calls the class table itself, so AsynDownload(a, b)
    // behaves like AsynDownload:new_local(a, b), with the class table at index 1 in both.
    tolua_function(L, ".call", tolua_AsynDownload_luabinding_AsynDownload_new00_local);
    tolua_function(L, "delete", tolua_AsynDownload_luabinding_AsynDownload_delete00);
    tolua_function(L, "getPackageUrl", tolua_AsynDownload_luabinding_AsynDownload_getPackageUrl00);
    tolua_function(L, "setPackageUrl", tolua_AsynDownload_luabinding_AsynDownload_setPackageUrl00);
    tolua_function(L, "getStoragePath", tolua_AsynDownload_luabinding_AsynDownload_getStoragePath00);
    tolua_function(L, "setStoragePath", tolua_AsynDownload_luabinding_AsynDownload_setStoragePath00);
    tolua_function(L, "registerScriptHandler",
                   tolua_AsynDownload_luabinding_AsynDownload_registerScriptHandler00);
    tolua_function(L, "unregisterScriptHandler",
                   tolua_AsynDownload_luabinding_AsynDownload_unregisterScriptHandler00);
    tolua_function(L, "startDownLoad", tolua_AsynDownload_luabinding_AsynDownload_startDownLoad00);
    tolua_function(L, "stopDownLoad", tolua_AsynDownload_luabinding_AsynDownload_stopDownLoad00);
    // Closes the class table and then the global one, matching the two tolua_beginmodule calls.
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int luaopen_AsynDownload_luabinding(lua_State* L) {
    return tolua_AsynDownload_luabinding_open(L);
}
