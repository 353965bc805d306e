#include "engine-additions/WqHelperFunc_luabinding.h"

extern "C" {
#include <lua.h>
}

#include "engine-additions/WqHelperFunc.h"
#include "runtime/lua/LuaBinding.h"

namespace {

constexpr const char* kType = "WqHelperFunc";

// Stack effect: the call's arguments are replaced by one result, pushed on the calling state L (which may be
// a coroutine), so a script can read files from anywhere.
int tolua_WqHelperFunc_luabinding_WqHelperFunc_getFileData00(lua_State* L) {
    qz::lua::Check c(L, "getFileData");
    c.classTable(kType).string().end();
    if (!c) return c.raise();
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data =
        cocos2d::WqHelperFunc::getFileData(qz::lua::toText(L, 2).c_str(), "rb", &size);
    lua_settop(L, 0);
    if (!data) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushlstring(L, reinterpret_cast<const char*>(data.get()), size);
    return 1;
}

}  // namespace

int tolua_WqHelperFunc_luabinding_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, kType, kType, "", nullptr);
    tolua_beginmodule(L, kType);
    tolua_function(L, "getFileData", tolua_WqHelperFunc_luabinding_WqHelperFunc_getFileData00);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int luaopen_WqHelperFunc_luabinding(lua_State* L) {
    return tolua_WqHelperFunc_luabinding_open(L);
}
