/*
 * Lets scripts obtain the process-wide TCP endpoint and drive it. newTcp is called on the class
 * and hands out the object; the other wrappers are called on that object. Those check the argument
 * types first, then fetch the native object and raise an error if there is none, and only then
 * forward the call. Frames and statuses do not come back through these functions but through the
 * handler given to connectServer.
 */
#include "sources/TcpHelper_luabinding.h"

#include "runtime/lua/LuaBinding.h"
#include "sources/TcpHelper.h"

namespace {

constexpr const char* kClass = "TcpHelper";

// TcpHelper:newTcp() -> TcpHelper
int tolua_TcpHelper_luabinding_TcpHelper_newTcp00(lua_State* L) {
    qz::lua::Check c(L, "newTcp");
    c.classTable(kClass).end();
    if (!c) return c.raise();
    // Repeated calls push the same instance, so scripts that each call newTcp share one connection
    // and one handler.
    return qz::lua::pushCCObject(L, TcpHelper::newTcp(), kClass);
}

// tcp:connectServer(handler, host, port) -> 1
int tolua_TcpHelper_luabinding_TcpHelper_connectServer00(lua_State* L) {
    qz::lua::Check c(L, "connectServer");
    c.self(kClass).function().string().number().end();
    if (!c) return c.raise();
    TcpHelper* self = c.selfObject<TcpHelper>();
    if (!self) return c.raiseInvalidSelf();
    // Converted only after both checks have passed, so a refused call leaves no new handler
    // behind. Index 1 is the object itself, which is why the arguments start at 2.
    const int handler = qz::lua::toHandler(L, 2);
    return qz::lua::pushInt(L, self->connectServer(handler, qz::lua::toText(L, 3), qz::lua::toInt(L, 4)));
}

// tcp:sentMsg(type, pid, nid, data) -> 1, or 0 when the body is too long for one write
int tolua_TcpHelper_luabinding_TcpHelper_sentMsg00(lua_State* L) {
    qz::lua::Check c(L, "sentMsg");
    c.self(kClass).number().number().number().string().end();
    if (!c) return c.raise();
    TcpHelper* self = c.selfObject<TcpHelper>();
    if (!self) return c.raiseInvalidSelf();
    // The script order type, pid, nid, data matches the C++ parameters one to one; pid and nid are
    // both integers, so swapping them would compile unnoticed.
    const int result = self->sentMsg(qz::lua::toInt(L, 2), qz::lua::toInt(L, 3), qz::lua::toInt(L, 4),
                                     qz::lua::toText(L, 5));
    return qz::lua::pushInt(L, result);
}

// tcp:disconnect()
int tolua_TcpHelper_luabinding_TcpHelper_disconnect00(lua_State* L) {
    qz::lua::Check c(L, "disconnect");
    c.self(kClass).end();
    if (!c) return c.raise();
    TcpHelper* self = c.selfObject<TcpHelper>();
    if (!self) return c.raiseInvalidSelf();
    self->disconnect();
    return 0;
}

}  // namespace

int tolua_TcpHelper_luabinding_open(lua_State* L) {
    tolua_open(L);
    // The base type is registered too, because tolua_cclass below names it as the parent from
    // which scripts inherit methods.
    tolua_usertype(L, "CCObject");
    tolua_usertype(L, kClass);
    qz::lua::addTypeMapping<TcpHelper>(kClass);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // The null collector means Lua's garbage collection runs no destructor of this class, which
    // suits an instance that lives as long as the process.
    tolua_cclass(L, kClass, kClass, "CCObject", nullptr);
    tolua_beginmodule(L, kClass);
    tolua_function(L, "newTcp", tolua_TcpHelper_luabinding_TcpHelper_newTcp00);
    tolua_function(L, "connectServer", tolua_TcpHelper_luabinding_TcpHelper_connectServer00);
    tolua_function(L, "sentMsg", tolua_TcpHelper_luabinding_TcpHelper_sentMsg00);
    tolua_function(L, "disconnect", tolua_TcpHelper_luabinding_TcpHelper_disconnect00);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int luaopen_TcpHelper_luabinding(lua_State* L) {
    tolua_TcpHelper_luabinding_open(L);
    return 1;
}
