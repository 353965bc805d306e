/*
 * Makes the JudgeSpecialChars checks callable from Lua as class-level functions. Four bindings are
 * one-line uses of the judge template, which checks the arguments, runs the C++ function and
 * pushes its result; utf_substr stands apart because it also takes a start and returns text.
 */
#include "sources/JudgeSpecialChars_luabinding.h"

#include "runtime/lua/LuaBinding.h"
#include "sources/JudgeSpecialChars.h"

namespace {

constexpr const char* kClass = "JudgeSpecialChars";

// Every check sees every byte of the script string: stopping at a zero byte would let what follows it pass
// unchecked.
template <int (*Check)(std::string_view)>
int judge(lua_State* L, const char* name, bool boolean) {
    qz::lua::Check c(L, name);
    c.classTable(kClass).string().end();
    if (!c) return c.raise();
    // The class table is argument 1, so the text is argument 2. The template parameter's type
    // selects the string_view overload of each check, the one that reads past zero bytes.
    const int result = Check(qz::lua::toBytes(L, 2));
    // The yes-or-no checks must go out as booleans: in Lua the number 0 counts as true, so a
    // script's plain "if" would take a 0 for a hit.
    return boolean ? qz::lua::pushBool(L, result != 0) : qz::lua::pushInt(L, result);
}

int tolua_JudgeSpecialChars_luabinding_JudgeSpecialChars_utfstr_have_4byte_char00(lua_State* L) {
    return judge<JudgeSpecialChars::utfstr_have_4byte_char>(L, "utfstr_have_4byte_char", true);
}

int tolua_JudgeSpecialChars_luabinding_JudgeSpecialChars_utf_strlen00(lua_State* L) {
    // False keeps the count a number; as a boolean, a length of 5 would arrive as true.
    return judge<JudgeSpecialChars::utf_strlen>(L, "utf_strlen", false);
}

int tolua_JudgeSpecialChars_luabinding_JudgeSpecialChars_judgeStringIsHaveSpecialSign00(lua_State* L) {
    return judge<JudgeSpecialChars::judgeStringIsHaveSpecialSign>(L, "judgeStringIsHaveSpecialSign", true);
}

int tolua_JudgeSpecialChars_luabinding_JudgeSpecialChars_judgeStringIsHaveSign00(lua_State* L) {
    return judge<JudgeSpecialChars::judgeStringIsHaveSign>(L, "judgeStringIsHaveSign", true);
}

// JudgeSpecialChars:utf_substr(text, start) -> the text from character start on, every byte of it
int tolua_JudgeSpecialChars_luabinding_JudgeSpecialChars_utf_substr00(lua_State* L) {
    qz::lua::Check c(L, "utf_substr");
    c.classTable(kClass).string().number().end();
    if (!c) return c.raise();
    const int start = qz::lua::toInt(L, 3);
    // The length -1 asks for the rest of the text. Characters count from 0 here, unlike in Lua's
    // string.sub: start 1 on "abc" gives "bc", and start 3 gives an empty string.
    return qz::lua::pushBytes(L, JudgeSpecialChars::utf_substr(qz::lua::toBytes(L, 2), start, -1));
}

}  // namespace

int tolua_JudgeSpecialChars_luabinding_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kClass);
    qz::lua::addTypeMapping<JudgeSpecialChars>(kClass);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // No parent class and no collector: the bound functions are static, so scripts never hold an
    // instance made here.
    tolua_cclass(L, kClass, kClass, "", nullptr);
    tolua_beginmodule(L, kClass);
    tolua_function(L, "utfstr_have_4byte_char",
                   tolua_JudgeSpecialChars_luabinding_JudgeSpecialChars_utfstr_have_4byte_char00);
    tolua_function(L, "utf_strlen", tolua_JudgeSpecialChars_luabinding_JudgeSpecialChars_utf_strlen00);
    tolua_function(L, "utf_substr", tolua_JudgeSpecialChars_luabinding_JudgeSpecialChars_utf_substr00);
    tolua_function(L, "judgeStringIsHaveSpecialSign",
                   tolua_JudgeSpecialChars_luabinding_JudgeSpecialChars_judgeStringIsHaveSpecialSign00);
    tolua_function(L, "judgeStringIsHaveSign",
                   tolua_JudgeSpecialChars_luabinding_JudgeSpecialChars_judgeStringIsHaveSign00);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

// openHostModules calls this through its table and ignores the returned number.
int luaopen_JudgeSpecialChars_luabinding(lua_State* L) {
    return tolua_JudgeSpecialChars_luabinding_open(L);
}
