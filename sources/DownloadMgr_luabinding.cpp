/*
 * Lets Lua scripts use DownloadMgr through tolua. Each binding first checks the script's arguments
 * and raises on a mismatch; the ones called on a manager then fetch the C++ object behind self and
 * raise separately when there is none, so the manager is touched only after both tests. The create
 * and shared bindings hand managers out, while delectMgr takes the shared one away and must kill
 * its script object before the memory goes. The open function at the end registers the type and
 * then its functions.
 */
#include "sources/DownloadMgr_luabinding.h"

#include "runtime/lua/LuaBinding.h"
#include "sources/DownloadMgr.h"

namespace {

// The type registration, the class table, every check and both pushes use this one constant. A
// different spelling in one place would make the checks refuse objects that the pushes handed out.
constexpr const char* kType = "DownloadMgr";

// DownloadMgr:create() -> DownloadMgr
int tolua_DownloadMgr_luabinding_DownloadMgr_create00(lua_State* L) {
    qz::lua::Check c(L, "create");
    c.classTable(kType).end();
    if (!c) return c.raise();
    // No binding here destroys a manager made this way, because delectMgr acts on the shared one
    // alone.
    return qz::lua::pushObject(L, DownloadMgr::create(), kType);
}

// DownloadMgr:shared() -> DownloadMgr
int tolua_DownloadMgr_luabinding_DownloadMgr_shared00(lua_State* L) {
    qz::lua::Check c(L, "shared");
    c.classTable(kType).end();
    if (!c) return c.raise();
    return qz::lua::pushObject(L, DownloadMgr::shared(), kType);
}

// mgr:delectMgr(): destroys the shared manager, whichever manager it is called on.
int tolua_DownloadMgr_luabinding_DownloadMgr_delectMgr00(lua_State* L) {
    qz::lua::Check c(L, "delectMgr");
    c.self(kType).end();
    if (!c) return c.raise();
    DownloadMgr* self = c.selfObject<DownloadMgr>();
    if (!self) return c.raiseInvalidSelf();
    // From here on self plays no part: it only had to be a valid DownloadMgr. With no shared
    // manager the call ends quietly with no results, and none is made just to be destroyed.
    DownloadMgr* shared = DownloadMgr::sharedIfMade();
    if (!shared) return 0;
    // Every script object of the shared manager goes dead first, so that no script reaches freed memory:
    // tolua keeps one script object per address, and pushing finds it.
    tolua_pushusertype(L, shared, kType);
    // Index -1 is the userdata just pushed, so the pop has to come after this call. If the script
    // called through the shared manager, this is its own object, and self must not be used once
    // delectMgr has run.
    toluafix_forget_userdata(L, -1);
    lua_pop(L, 1);
    DownloadMgr::delectMgr();
    return 0;
}

// mgr:addDownloadFileName(url, subDir, fileName)
int tolua_DownloadMgr_luabinding_DownloadMgr_addDownloadFileName00(lua_State* L) {
    qz::lua::Check c(L, "addDownloadFileName");
    c.self(kType).string().string().string().end();
    if (!c) return c.raise();
    DownloadMgr* self = c.selfObject<DownloadMgr>();
    if (!self) return c.raiseInvalidSelf();
    // Self is argument 1, so the texts start at 2. All three are strings, so the check cannot
    // notice a swapped pair; DownloadMgrEntry lists the same three in the reverse order.
    self->addDownloadFileName(qz::lua::toText(L, 2), qz::lua::toText(L, 3), qz::lua::toText(L, 4));
    return 0;
}

// mgr:startDownload()
int tolua_DownloadMgr_luabinding_DownloadMgr_startDownload00(lua_State* L) {
    qz::lua::Check c(L, "startDownload");
    c.self(kType).end();
    if (!c) return c.raise();
    DownloadMgr* self = c.selfObject<DownloadMgr>();
    if (!self) return c.raiseInvalidSelf();
    // The script gets no result back, so the call itself does not tell it whether a batch began.
    self->startDownload();
    return 0;
}

// mgr:startDownloadZip()
int tolua_DownloadMgr_luabinding_DownloadMgr_startDownloadZip00(lua_State* L) {
    qz::lua::Check c(L, "startDownloadZip");
    c.self(kType).end();
    if (!c) return c.raise();
    DownloadMgr* self = c.selfObject<DownloadMgr>();
    if (!self) return c.raiseInvalidSelf();
    self->startDownloadZip();
    return 0;
}

// mgr:registerScriptHandler(function)
int tolua_DownloadMgr_luabinding_DownloadMgr_registerScriptHandler00(lua_State* L) {
    qz::lua::Check c(L, "registerScriptHandler");
    c.self(kType).function().end();
    if (!c) return c.raise();
    DownloadMgr* self = c.selfObject<DownloadMgr>();
    if (!self) return c.raiseInvalidSelf();
    // The handler is made only after both tests have passed, so a call that raises leaves no
    // handler behind to be released.
    self->registerScriptHandler(qz::lua::toHandler(L, 2));
    return 0;
}

// mgr:unregisterScriptHandler()
int tolua_DownloadMgr_luabinding_DownloadMgr_unregisterScriptHandler00(lua_State* L) {
    qz::lua::Check c(L, "unregisterScriptHandler");
    c.self(kType).end();
    if (!c) return c.raise();
    DownloadMgr* self = c.selfObject<DownloadMgr>();
    if (!self) return c.raiseInvalidSelf();
    self->unregisterScriptHandler();
    return 0;
}

// mgr:getDownloadeDir() -> string
int tolua_DownloadMgr_luabinding_DownloadMgr_getDownloadeDir00(lua_State* L) {
    qz::lua::Check c(L, "getDownloadeDir");
    c.self(kType).end();
    if (!c) return c.raise();
    DownloadMgr* self = c.selfObject<DownloadMgr>();
    if (!self) return c.raiseInvalidSelf();
    // A Lua C function returns its number of results, and the push helper supplies that number.
    return qz::lua::pushText(L, self->getDownloadeDir());
}

// mgr:delectDownloadFile()
int tolua_DownloadMgr_luabinding_DownloadMgr_delectDownloadFile00(lua_State* L) {
    qz::lua::Check c(L, "delectDownloadFile");
    c.self(kType).end();
    if (!c) return c.raise();
    DownloadMgr* self = c.selfObject<DownloadMgr>();
    if (!self) return c.raiseInvalidSelf();
    // Works on self, unlike delectMgr, and leaves the script object usable afterwards.
    self->delectDownloadFile();
    return 0;
}

}  // namespace

int tolua_DownloadMgr_luabinding_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kType);
    qz::lua::addTypeMapping<DownloadMgr>(kType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // The empty base name means no parent class. The null last argument is tolua's collector:
    // without one, garbage collection of a script object does not delete the manager behind it.
    tolua_cclass(L, kType, kType, "", nullptr);
    tolua_beginmodule(L, kType);
    tolua_function(L, "create", tolua_DownloadMgr_luabinding_DownloadMgr_create00);
    tolua_function(L, "shared", tolua_DownloadMgr_luabinding_DownloadMgr_shared00);
    tolua_function(L, "delectMgr", tolua_DownloadMgr_luabinding_DownloadMgr_delectMgr00);
    tolua_function(L, "addDownloadFileName", tolua_DownloadMgr_luabinding_DownloadMgr_addDownloadFileName00);
    tolua_function(L, "startDownload", tolua_DownloadMgr_luabinding_DownloadMgr_startDownload00);
    tolua_function(L, "startDownloadZip", tolua_DownloadMgr_luabinding_DownloadMgr_startDownloadZip00);
    tolua_function(L, "registerScriptHandler",
                   tolua_DownloadMgr_luabinding_DownloadMgr_registerScriptHandler00);
    tolua_function(L, "unregisterScriptHandler",
                   tolua_DownloadMgr_luabinding_DownloadMgr_unregisterScriptHandler00);
    tolua_function(L, "getDownloadeDir", tolua_DownloadMgr_luabinding_DownloadMgr_getDownloadeDir00);
    tolua_function(L, "delectDownloadFile", tolua_DownloadMgr_luabinding_DownloadMgr_delectDownloadFile00);
    // One end for each beginmodule, the class table first and then the globals; a missing one
    // would leave a table on the Lua stack.
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int luaopen_DownloadMgr_luabinding(lua_State* L) {
    return tolua_DownloadMgr_luabinding_open(L);
}
