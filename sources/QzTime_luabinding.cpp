/*
 * Exposes the device clock conversion to Lua as class-level calls, so no object is ever created or
 * collected here. Each wrapper checks the argument types first, raises a script error if they do
 * not match, and otherwise forwards to QzTime and pushes the results. The open function registers
 * the class and its functions, and luaopen_QzTime_luabinding only delegates to it.
 */
#include "sources/QzTime_luabinding.h"

#include "runtime/lua/LuaBinding.h"
#include "sources/QzTime.h"

namespace {

constexpr const char* kClass = "QzTime";

// QzTime:setTimeAndZone(seconds, zone)
int tolua_QzTime_luabinding_QzTime_setTimeAndZone00(lua_State* L) {
    qz::lua::Check c(L, "setTimeAndZone");
    c.classTable(kClass).number().string().end();
    if (!c) return c.raise();
    QzTime::setTimeAndZone(qz::lua::toInt(L, 2), qz::lua::toText(L, 3));
    return 0;
}

// QzTime:getFormatTime([seven numbers, not used]) -> year, month, day, hour, minute, second, dst
int tolua_QzTime_luabinding_QzTime_getFormatTime00(lua_State* L) {
    qz::lua::Check c(L, "getFormatTime");
    c.classTable(kClass);
    for (int i = 0; i < 7; ++i) c.optNumber();
    c.end();
    if (!c) return c.raise();
    int fields[7] = {};
    QzTime::getFormatTime(&fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5], &fields[6]);
    // Pushed in array order, so year becomes the first Lua result; the count returned below must
    // equal the number of values pushed.
    for (int value : fields) qz::lua::pushInt(L, value);
    return 7;
}

// QzTime:getTimeZone() -> the device's offset from UTC in whole hours
int tolua_QzTime_luabinding_QzTime_getTimeZone00(lua_State* L) {
    qz::lua::Check c(L, "getTimeZone");
    c.classTable(kClass).end();
    if (!c) return c.raise();
    return qz::lua::pushInt(L, QzTime::getTimeZone());
}

}  // namespace

int tolua_QzTime_luabinding_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kClass);
    qz::lua::addTypeMapping<QzTime>(kClass);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, kClass, kClass, "", nullptr);
    // Opens the class table that tolua_cclass has just created, so this must follow it; each
    // tolua_beginmodule needs its own tolua_endmodule to keep the Lua stack balanced.
    tolua_beginmodule(L, kClass);
    tolua_function(L, "setTimeAndZone", tolua_QzTime_luabinding_QzTime_setTimeAndZone00);
    tolua_function(L, "getFormatTime", tolua_QzTime_luabinding_QzTime_getFormatTime00);
    tolua_function(L, "getTimeZone", tolua_QzTime_luabinding_QzTime_getTimeZone00);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int luaopen_QzTime_luabinding(lua_State* L) {
    return tolua_QzTime_luabinding_open(L);
}
