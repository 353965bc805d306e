/*
 * Gives scripts access to the one QzNotificationManager. A script first fetches the manager
 * through the class table and then calls addNoticfy or removeNoticfy on that object. Both wrappers
 * check the argument types and the object before the native call, and neither returns a value.
 */
#include "sources/QzNotificationManager_luabinding.h"

#include "runtime/lua/LuaBinding.h"
#include "sources/QzNotificationManager.h"

namespace {

constexpr const char* kClass = "QzNotificationManager";

// Seconds and the repeat flag: the integer rule, then read as unsigned 32 bits (-1 is 4294967295).
std::uint32_t toUnsigned32(lua_State* L, int lo) {
    return static_cast<std::uint32_t>(qz::lua::toInt(L, lo));
}

// QzNotificationManager:getNotificationManager() -> the one manager
int tolua_QzNotificationManager_luabinding_QzNotificationManager_getNotificationManager00(lua_State* L) {
    qz::lua::Check c(L, "getNotificationManager");
    c.classTable(kClass).end();
    if (!c) return c.raise();
    // The script receives a pointer to the shared static object, so repeated calls lead to the
    // same manager.
    return qz::lua::pushObject(L, QzNotificationManager::getNotificationManager(), kClass);
}

// manager:addNoticfy(text1, body, seconds, repeatDaily, id)
int tolua_QzNotificationManager_luabinding_QzNotificationManager_addNoticfy00(lua_State* L) {
    qz::lua::Check c(L, "addNoticfy");
    c.self(kClass).string().string().number().number().number().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<QzNotificationManager>();
    if (!self) return c.raiseInvalidSelf();
    // For manager:addNoticfy("a", "b", 60, 1, 7) this passes 60 seconds, repeat flag 1 and id 7.
    // The id stays a signed int, unlike the two numbers before it.
    self->addNoticfy(qz::lua::toText(L, 2), qz::lua::toText(L, 3), toUnsigned32(L, 4), toUnsigned32(L, 5),
                     qz::lua::toInt(L, 6));
    return 0;
}

// manager:removeNoticfy(id)
int tolua_QzNotificationManager_luabinding_QzNotificationManager_removeNoticfy00(lua_State* L) {
    qz::lua::Check c(L, "removeNoticfy");
    c.self(kClass).number().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<QzNotificationManager>();
    if (!self) return c.raiseInvalidSelf();
    // This has to be the number used when adding, since the text id is built from it again.
    self->removeNoticfy(qz::lua::toInt(L, 2));
    return 0;
}

}  // namespace

int tolua_QzNotificationManager_luabinding_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kClass);
    qz::lua::addTypeMapping<QzNotificationManager>(kClass);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // The null collector fits an object that is created once and shared: when Lua drops its
    // reference, the manager stays.
    tolua_cclass(L, kClass, kClass, "", nullptr);
    tolua_beginmodule(L, kClass);
    tolua_function(L, "getNotificationManager",
                   tolua_QzNotificationManager_luabinding_QzNotificationManager_getNotificationManager00);
    tolua_function(L, "addNoticfy", tolua_QzNotificationManager_luabinding_QzNotificationManager_addNoticfy00);
    tolua_function(L, "removeNoticfy", tolua_QzNotificationManager_luabinding_QzNotificationManager_removeNoticfy00);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int luaopen_QzNotificationManager_luabinding(lua_State* L) {
    return tolua_QzNotificationManager_luabinding_open(L);
}
