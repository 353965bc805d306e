/*
 * Exposes the channel manager to Lua as a class table of C functions. The wrappers of instance
 * methods share one pattern: Check tests the stack against the expected arguments, the receiver is
 * fetched and tested for null, and then the arguments are converted and passed to the manager.
 * Index 1 holds the receiver, so script arguments start at index 2. The returned int is the number
 * of results Lua takes from the stack. The open function registers the wrappers and must run
 * before a script uses the class.
 */
#include "sources/UnionInterfaceMgr_luabinding.h"

#include "runtime/lua/LuaBinding.h"
#include "sources/UnionInterfaceMgr.h"

namespace {

// One constant serves the type registration, the argument checks and the object push, which have
// to agree on the name for a receiver to be accepted.
constexpr const char* kClass = "UnionInterfaceMgr";

using qz::lua::toBool;
using qz::lua::toHandler;
using qz::lua::toInt;
using qz::lua::toText;

// UnionInterfaceMgr:getInstance() -> UnionInterfaceMgr (owned by its class; scripts never free it)
int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_getInstance00(lua_State* L) {
    qz::lua::Check c(L, "getInstance");
    // Called with a colon on the class, so index 1 is the class table itself and not an object;
    // this is the one wrapper that checks for a table instead of a receiver.
    c.classTable(kClass).end();
    if (!c) return c.raise();
    return qz::lua::pushObject(L, UnionInterfaceMgr::getInstance(), kClass);
}

// The manager's method has an empty body, so from a script this call only checks its arguments.
int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_initInstance00(lua_State* L) {
    qz::lua::Check c(L, "initInstance");
    c.self(kClass).end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    // The check above is about the type of the receiver, this one about the pointer it carries:
    // calling the method through a null pointer would be undefined.
    if (!self) return c.raiseInvalidSelf();
    self->initInstance();
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_initSDK00(lua_State* L) {
    qz::lua::Check c(L, "initSDK");
    c.self(kClass).function().end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    // The script passes a function, but the manager takes an int: toHandler turns the function at
    // index 2 into a handler number. The checks come first, so this happens only for accepted
    // arguments and a usable receiver.
    self->initSDK(toHandler(L, 2));
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_openLogin00(lua_State* L) {
    qz::lua::Check c(L, "openLogin");
    c.self(kClass).function().end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    self->openLogin(toHandler(L, 2));
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_openRecharge00(lua_State* L) {
    qz::lua::Check c(L, "openRecharge");
    c.self(kClass).string().end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    self->openRecharge(toText(L, 2));
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_openUserCenter00(lua_State* L) {
    qz::lua::Check c(L, "openUserCenter");
    c.self(kClass).boolean().end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    self->openUserCenter(toBool(L, 2));
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_openWindows00(lua_State* L) {
    qz::lua::Check c(L, "openWindows");
    c.self(kClass).function().end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    self->openWindows(toHandler(L, 2));
    return 0;
}

// mgr:cardRecharge(a, b, c)
int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_cardRecharge00(lua_State* L) {
    qz::lua::Check c(L, "cardRecharge");
    c.self(kClass).number().number().number().end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    self->cardRecharge(toInt(L, 2), toInt(L, 3), toInt(L, 4));
    return 0;
}

// mgr:cardRecharge(a, b, c, d, e, f); any other arguments go to the three-number form.
int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_cardRecharge01(lua_State* L) {
    qz::lua::Check c(L, "cardRecharge");
    c.self(kClass).number().number().number().string().string().string().end();
    // A failed check is not an error yet: the short form tests the same stack again and raises the
    // error if that fails too. For example, (1, 2, 3) fails here for want of three strings and
    // passes there, while (1, 2) fails in both, so the error comes from the short form.
    if (!c) return tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_cardRecharge00(L);
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    self->cardRecharge(toInt(L, 2), toInt(L, 3), toInt(L, 4), toText(L, 5), toText(L, 6), toText(L, 7));
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_closeLogin00(lua_State* L) {
    qz::lua::Check c(L, "closeLogin");
    c.self(kClass).end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    self->closeLogin();
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_rechargeReceive00(lua_State* L) {
    qz::lua::Check c(L, "rechargeReceive");
    c.self(kClass).boolean().string().end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    // Both arguments are converted and then dropped, as the manager does not forward this call.
    self->rechargeReceive(toBool(L, 2), toText(L, 3));
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_takeHeartbeat00(lua_State* L) {
    qz::lua::Check c(L, "takeHeartbeat");
    c.self(kClass).function().string().end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    // Converted in a statement of its own because C++ leaves the evaluation order of call
    // arguments open; this way the handler is made before the text at index 3 is read.
    const int handler = toHandler(L, 2);
    self->takeHeartbeat(handler, toText(L, 3));
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_ServerLogin00(lua_State* L) {
    qz::lua::Check c(L, "ServerLogin");
    c.self(kClass).number().end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    self->ServerLogin(toInt(L, 2));
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_updateLevel00(lua_State* L) {
    qz::lua::Check c(L, "updateLevel");
    c.self(kClass).function().end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    self->updateLevel(toHandler(L, 2));
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_updateNickName00(lua_State* L) {
    qz::lua::Check c(L, "updateNickName");
    c.self(kClass).string().number().end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    self->updateNickName(toText(L, 2), toInt(L, 3));
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_getNickName00(lua_State* L) {
    qz::lua::Check c(L, "getNickName");
    c.self(kClass).end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    // The manager answers with an empty text, so the script receives a string and not nil.
    return qz::lua::pushText(L, self->getNickName());
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_GameExit00(lua_State* L) {
    qz::lua::Check c(L, "GameExit");
    c.self(kClass).end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    // Does not end the process: the manager's method is empty.
    self->GameExit();
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_failLogin00(lua_State* L) {
    qz::lua::Check c(L, "failLogin");
    c.self(kClass).number().string().end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    self->failLogin(toInt(L, 2), toText(L, 3));
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_reqLogin00(lua_State* L) {
    qz::lua::Check c(L, "reqLogin");
    c.self(kClass).string().string().end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    // Account and password go no further than the manager, whose method ignores both.
    self->reqLogin(toText(L, 2), toText(L, 3));
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_reqRegist00(lua_State* L) {
    qz::lua::Check c(L, "reqRegist");
    c.self(kClass).string().string().end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    self->reqRegist(toText(L, 2), toText(L, 3));
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_receiveMsg00(lua_State* L) {
    qz::lua::Check c(L, "receiveMsg");
    c.self(kClass).string().end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    // Unlike its neighbours reqRegist and conveyText, this call is forwarded to the channel
    // implementation when one is installed.
    self->receiveMsg(toText(L, 2));
    return 0;
}

int tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_conveyText00(lua_State* L) {
    qz::lua::Check c(L, "conveyText");
    c.self(kClass).string().end();
    if (!c) return c.raise();
    UnionInterfaceMgr* self = c.selfObject<UnionInterfaceMgr>();
    if (!self) return c.raiseInvalidSelf();
    // The argument must still be a string, but the manager ignores it and the result is an empty
    // text for any input.
    return qz::lua::pushText(L, self->conveyText(toText(L, 2)));
}

}  // namespace

int tolua_UnionInterfaceMgr_luabinding_open(lua_State* L) {
    tolua_open(L);
    // Type names are registered before tolua_cclass, which links the metatables of the class and
    // its base and needs both to exist.
    tolua_usertype(L, kClass);
    tolua_usertype(L, "CCObject");
    qz::lua::addTypeMapping<UnionInterfaceMgr>(kClass);
    qz::lua::addTypeMapping<cocos2d::CCObject>("CCObject");
    // A null name stands for the global table, so the class becomes a global of the script and not
    // a field of some module.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // The last argument is the collector; with null, Lua's garbage collection leaves the C++
    // object alone, which matters because getInstance keeps returning the same pointer.
    tolua_cclass(L, kClass, kClass, "CCObject", nullptr);
    tolua_beginmodule(L, kClass);
    tolua_function(L, "getInstance", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_getInstance00);
    tolua_function(L, "initInstance", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_initInstance00);
    tolua_function(L, "initSDK", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_initSDK00);
    tolua_function(L, "openLogin", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_openLogin00);
    tolua_function(L, "openRecharge", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_openRecharge00);
    tolua_function(L, "openUserCenter",
                   tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_openUserCenter00);
    tolua_function(L, "openWindows", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_openWindows00);
    tolua_function(L, "cardRecharge", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_cardRecharge00);
    // Registered under the same name after the short form, so this entry replaces the one above.
    // The order matters: only the long form falls back to the other, and swapped lines would leave
    // the six-argument form unreachable.
    tolua_function(L, "cardRecharge", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_cardRecharge01);
    tolua_function(L, "closeLogin", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_closeLogin00);
    tolua_function(L, "rechargeReceive",
                   tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_rechargeReceive00);
    tolua_function(L, "takeHeartbeat", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_takeHeartbeat00);
    tolua_function(L, "ServerLogin", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_ServerLogin00);
    tolua_function(L, "updateLevel", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_updateLevel00);
    tolua_function(L, "updateNickName",
                   tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_updateNickName00);
    tolua_function(L, "getNickName", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_getNickName00);
    tolua_function(L, "GameExit", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_GameExit00);
    tolua_function(L, "failLogin", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_failLogin00);
    tolua_function(L, "reqLogin", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_reqLogin00);
    tolua_function(L, "reqRegist", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_reqRegist00);
    tolua_function(L, "receiveMsg", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_receiveMsg00);
    tolua_function(L, "conveyText", tolua_UnionInterfaceMgr_luabinding_UnionInterfaceMgr_conveyText00);
    // One call for each tolua_beginmodule: first the class table is popped, then the global table.
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

// Named in the form Lua's loader looks for, luaopen_ followed by the module name; the work is done
// by the open function, which can also be called directly.
int luaopen_UnionInterfaceMgr_luabinding(lua_State* L) {
    tolua_UnionInterfaceMgr_luabinding_open(L);
    return 1;
}
