/*
 * Registers QzFileHelper as a global script class whose functions are called on the class table,
 * so no object is involved. A wrapper checks its arguments, reads them from slot 2 onwards and
 * calls the static method of the same name. The two search path functions return nothing to the
 * script, while the two file functions return a number.
 */
#include "sources/QzFileHelper_luabinding.h"

#include "runtime/lua/LuaBinding.h"
#include "sources/QzFileHelper.h"

namespace {

constexpr const char* kClass = "QzFileHelper";

int tolua_QzFileHelper_luabinding_QzFileHelper_removeAllSearchPath00(lua_State* L) {
    qz::lua::Check c(L, "removeAllSearchPath");
    c.classTable(kClass).end();
    if (!c) return c.raise();
    QzFileHelper::removeAllSearchPath();
    return 0;
}

int tolua_QzFileHelper_luabinding_QzFileHelper_addScriptsSearchPath00(lua_State* L) {
    qz::lua::Check c(L, "addScriptsSearchPath");
    c.classTable(kClass).string().end();
    if (!c) return c.raise();
    QzFileHelper::addScriptsSearchPath(qz::lua::toText(L, 2));
    return 0;
}

int tolua_QzFileHelper_luabinding_QzFileHelper_renameFile00(lua_State* L) {
    qz::lua::Check c(L, "renameFile");
    c.classTable(kClass).string().string().end();
    if (!c) return c.raise();
    // Slot 2 is the old path and slot 3 the new one. Lua treats both 0 and -1 as true, so a script
    // has to compare the result with 0 to learn whether the rename worked.
    return qz::lua::pushInt(L, QzFileHelper::renameFile(qz::lua::toText(L, 2), qz::lua::toText(L, 3)));
}

int tolua_QzFileHelper_luabinding_QzFileHelper_removeFile00(lua_State* L) {
    qz::lua::Check c(L, "removeFile");
    c.classTable(kClass).string().end();
    if (!c) return c.raise();
    return qz::lua::pushInt(L, QzFileHelper::removeFile(qz::lua::toText(L, 2)));
}

}  // namespace

int tolua_QzFileHelper_luabinding_open(lua_State* L) {
    tolua_open(L);
    // The type name has to be known to tolua before tolua_cclass() below builds the class on it.
    tolua_usertype(L, kClass);
    qz::lua::addTypeMapping<QzFileHelper>(kClass);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, kClass, kClass, "", nullptr);
    tolua_beginmodule(L, kClass);
    tolua_function(L, "removeAllSearchPath",
                   tolua_QzFileHelper_luabinding_QzFileHelper_removeAllSearchPath00);
    tolua_function(L, "addScriptsSearchPath",
                   tolua_QzFileHelper_luabinding_QzFileHelper_addScriptsSearchPath00);
    tolua_function(L, "renameFile", tolua_QzFileHelper_luabinding_QzFileHelper_renameFile00);
    tolua_function(L, "removeFile", tolua_QzFileHelper_luabinding_QzFileHelper_removeFile00);
    // Closes the class table first and then the global table, in the reverse order of opening.
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int luaopen_QzFileHelper_luabinding(lua_State* L) {
    return tolua_QzFileHelper_luabinding_open(L);
}
