/*
 * Lets Lua scripts create QzBlink actions; create is the one function added here, and the rest of
 * a blink's script methods come from the CCActionInterval parent.
 */
#include "sources/QzBlink_luabinding.h"

#include "runtime/lua/LuaBinding.h"
#include "sources/QzBlink.h"

namespace {

constexpr const char* kClass = "QzBlink";

// QzBlink:create(duration, times)
int tolua_QzBlink_luabinding_QzBlink_create00(lua_State* L) {
    qz::lua::Check c(L, "create");
    c.classTable(kClass).number().number().end();
    if (!c) return c.raise();
    // Truncated to 32 bits by the number rule, then taken as unsigned: -1 is 4294967295 blinks.
    const auto times = static_cast<std::uint32_t>(qz::lua::toInt(L, 3));
    QzBlink* blink = QzBlink::create(qz::lua::toFloat(L, 2), times);
    // Returning no results gives the script nil in an assignment, so it can test for a failed
    // creation.
    if (!blink) return 0;
    return qz::lua::pushCCObject(L, blink, kClass);
}

}  // namespace

int tolua_QzBlink_luabinding_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kClass);
    tolua_usertype(L, "CCActionInterval");
    qz::lua::addTypeMapping<QzBlink>(kClass);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // Naming the parent lets a blink pass where tolua expects a CCActionInterval; its type name is
    // registered above for this.
    tolua_cclass(L, kClass, kClass, "CCActionInterval", nullptr);
    tolua_beginmodule(L, kClass);
    tolua_function(L, "create", tolua_QzBlink_luabinding_QzBlink_create00);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int luaopen_QzBlink_luabinding(lua_State* L) {
    return tolua_QzBlink_luabinding_open(L);
}
