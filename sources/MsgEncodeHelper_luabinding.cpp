#include "sources/MsgEncodeHelper_luabinding.h"

#include "runtime/lua/LuaBinding.h"
#include "sources/MsgEncodeHelper.h"

namespace {

constexpr const char* kClass = "MsgEncodeHelper";

// MsgEncodeHelper:decode(data, len) -> the first len bytes of data through the unscrambler, zero bytes kept
int tolua_MsgEncodeHelper_luabinding_MsgEncodeHelper_decode00(lua_State* L) {
    qz::lua::Check c(L, "decode");
    c.classTable(kClass).string().number().end();
    if (!c) return c.raise();
    const int len = qz::lua::toInt(L, 3);
    // Every byte of data: a scrambled body may hold zero bytes, and unscrambling it must see all of them.
    return qz::lua::pushBytes(L, MsgEncodeHelper::decode(qz::lua::toBytes(L, 2), len));
}

}  // namespace

int tolua_MsgEncodeHelper_luabinding_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kClass);
    qz::lua::addTypeMapping<MsgEncodeHelper>(kClass);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, kClass, kClass, "", nullptr);
    tolua_beginmodule(L, kClass);
    tolua_function(L, "decode", tolua_MsgEncodeHelper_luabinding_MsgEncodeHelper_decode00);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int luaopen_MsgEncodeHelper_luabinding(lua_State* L) {
    tolua_MsgEncodeHelper_luabinding_open(L);
    return 1;
}
