/*
 * Exposes CCWebView to Lua as a script class derived from CCObject. Each function checks its Lua
 * arguments, calls the C++ object or constructor and returns its result count. Creation comes in
 * pairs: the 01 function takes a string and falls back to the 00 function, which takes none and
 * raises the error if that does not fit either. Three kinds of ownership meet here: autoreleased
 * objects from create, objects the script deletes, and objects left to the collector.
 */
#include "sources/CCWebView_luabinding.h"

#include "runtime/lua/LuaBinding.h"
#include "sources/CCWebView.h"

namespace {

// Checks, pushes and registration share this name, so that an object pushed here is accepted as
// self by the methods.
constexpr const char* kClass = "CCWebView";

int tolua_CCWebView_luabinding_CCWebView_create00(lua_State* L) {
    qz::lua::Check c(L, "create");
    c.classTable(kClass).end();
    if (!c) return c.raise();
    // The object arrives already autoreleased, so it is pushed as a CCObject and the script is not
    // made its sole owner.
    return qz::lua::pushCCObject(L, CCWebView::create(), kClass);
}

int tolua_CCWebView_luabinding_CCWebView_create01(lua_State* L) {
    qz::lua::Check c(L, "create");
    c.classTable(kClass).string().end();
    // A failed check is no error yet: the other overload examines the same untouched stack. For
    // example, create() fails here and succeeds there, while create("a", "b") fails both and is
    // reported by the 00 function.
    if (!c) return tolua_CCWebView_luabinding_CCWebView_create00(L);
    return qz::lua::pushCCObject(L, CCWebView::create(qz::lua::toText(L, 2)), kClass);
}

int tolua_CCWebView_luabinding_CCWebView_new00(lua_State* L) {
    qz::lua::Check c(L, "new");
    c.classTable(kClass).end();
    if (!c) return c.raise();
    // Nothing autoreleases this object, so it lives until the script calls "delete" on it.
    return qz::lua::pushNew(L, new CCWebView(), kClass);
}

int tolua_CCWebView_luabinding_CCWebView_new01(lua_State* L) {
    qz::lua::Check c(L, "new");
    c.classTable(kClass).string().end();
    // The string is checked before the object is allocated, so falling back leaves no half-used
    // object behind.
    if (!c) return tolua_CCWebView_luabinding_CCWebView_new00(L);
    return qz::lua::pushNew(L, new CCWebView(qz::lua::toText(L, 2)), kClass);
}

int tolua_CCWebView_luabinding_CCWebView_new00_local(lua_State* L) {
    qz::lua::Check c(L, "new_local");
    c.classTable(kClass).end();
    if (!c) return c.raise();
    return qz::lua::pushNewLocal(L, new CCWebView(), kClass);
}

int tolua_CCWebView_luabinding_CCWebView_new01_local(lua_State* L) {
    qz::lua::Check c(L, "new_local");
    c.classTable(kClass).string().end();
    if (!c) return tolua_CCWebView_luabinding_CCWebView_new00_local(L);
    // Same construction as new01; only the push differs, handing the object to the collector.
    return qz::lua::pushNewLocal(L, new CCWebView(qz::lua::toText(L, 2)), kClass);
}

// An autoreleased or retained object is also someone else's: "delete" and the collector give up only the
// script's share.
int tolua_CCWebView_luabinding_CCWebView_delete00(lua_State* L) {
    return qz::lua::deleteReference<CCWebView>(L, kClass);
}

int tolua_CCWebView_luabinding_CCWebView_init00(lua_State* L) {
    qz::lua::Check c(L, "init");
    c.self(kClass).end();
    if (!c) return c.raise();
    CCWebView* self = c.selfObject<CCWebView>();
    // The type check covers the script value, this one the C++ pointer inside it, which may be
    // null.
    if (!self) return c.raiseInvalidSelf();
    return qz::lua::pushBool(L, self->init());
}

// showWebView(url, x, y, width, height)
int tolua_CCWebView_luabinding_CCWebView_showWebView00(lua_State* L) {
    qz::lua::Check c(L, "showWebView");
    // Self plus five arguments: the URL sits at index 2 and the four numbers at 3 to 6, which is
    // the order the conversions below rely on.
    c.self(kClass).string().number().number().number().number().end();
    if (!c) return c.raise();
    CCWebView* self = c.selfObject<CCWebView>();
    if (!self) return c.raiseInvalidSelf();
    self->showWebView(qz::lua::toText(L, 2), qz::lua::toFloat(L, 3), qz::lua::toFloat(L, 4),
                      qz::lua::toFloat(L, 5), qz::lua::toFloat(L, 6));
    return 0;
}

int tolua_CCWebView_luabinding_CCWebView_updateURL00(lua_State* L) {
    qz::lua::Check c(L, "updateURL");
    c.self(kClass).string().end();
    if (!c) return c.raise();
    CCWebView* self = c.selfObject<CCWebView>();
    if (!self) return c.raiseInvalidSelf();
    self->updateURL(qz::lua::toText(L, 2));
    return 0;
}

int tolua_CCWebView_luabinding_CCWebView_removeWebView00(lua_State* L) {
    qz::lua::Check c(L, "removeWebView");
    c.self(kClass).end();
    if (!c) return c.raise();
    CCWebView* self = c.selfObject<CCWebView>();
    if (!self) return c.raiseInvalidSelf();
    self->removeWebView();
    return 0;
}

int tolua_CCWebView_luabinding_CCWebView_getActivityName00(lua_State* L) {
    qz::lua::Check c(L, "getActivityName");
    c.self(kClass).end();
    if (!c) return c.raise();
    CCWebView* self = c.selfObject<CCWebView>();
    if (!self) return c.raiseInvalidSelf();
    // The C++ method returns an empty literal, so scripts receive an empty string from this call.
    return qz::lua::pushText(L, self->getActivityName());
}

}  // namespace

int tolua_CCWebView_luabinding_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kClass);
    // The base type needs its metatable before tolua_cclass links CCWebView to it, so it is
    // registered here too and not left to another module.
    tolua_usertype(L, "CCObject");
    qz::lua::addTypeMapping<CCWebView>(kClass);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // Uses the reference collector because these objects are reference counted; a plain delete
    // would pull them away from other holders.
    tolua_cclass(L, kClass, kClass, "CCObject", qz::lua::collectReference<CCWebView>);
    tolua_beginmodule(L, kClass);
    tolua_function(L, "create", tolua_CCWebView_luabinding_CCWebView_create00);
    // A second registration under the same name replaces the first, so the 01 function must come
    // last. It reaches the 00 function itself; in the reverse order the string form would be lost.
    tolua_function(L, "create", tolua_CCWebView_luabinding_CCWebView_create01);
    tolua_function(L, "new", tolua_CCWebView_luabinding_CCWebView_new00);
    tolua_function(L, "new", tolua_CCWebView_luabinding_CCWebView_new01);
    tolua_function(L, "new_local", tolua_CCWebView_luabinding_CCWebView_new00_local);
    tolua_function(L, "new_local", tolua_CCWebView_luabinding_CCWebView_new01_local);
    // Calling the class table, as in CCWebView(), builds a collector-owned object just as
    // new_local does, with the same overload order.
    tolua_function(L, ".call", tolua_CCWebView_luabinding_CCWebView_new00_local);
    tolua_function(L, ".call", tolua_CCWebView_luabinding_CCWebView_new01_local);
    tolua_function(L, "delete", tolua_CCWebView_luabinding_CCWebView_delete00);
    tolua_function(L, "init", tolua_CCWebView_luabinding_CCWebView_init00);
    tolua_function(L, "showWebView", tolua_CCWebView_luabinding_CCWebView_showWebView00);
    tolua_function(L, "updateURL", tolua_CCWebView_luabinding_CCWebView_updateURL00);
    tolua_function(L, "removeWebView", tolua_CCWebView_luabinding_CCWebView_removeWebView00);
    tolua_function(L, "getActivityName", tolua_CCWebView_luabinding_CCWebView_getActivityName00);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int luaopen_CCWebView_luabinding(lua_State* L) {
    return tolua_CCWebView_luabinding_open(L);
}
