#pragma once
// The binding rules every native script module follows: argument checks, conversions, results,
// construction and deletion, and the two forms of calling scripts back.
//
// Lua raises errors with longjmp, which skips C++ destructors. A binding therefore runs in two phases:
//   1. Check: every argument is checked with a Check (trivially destructible, like every other local that
//      may exist here). Errors are raised only in this phase, through Check::raise / raiseInvalidSelf.
//   2. Convert and call: std::string and other C++ objects may now exist; nothing here raises a Lua error
//      (the to... conversions and push... results never do).
//
//   static int tolua_Foo_luabinding_Foo_send00(lua_State* L) {
//       qz::lua::Check c(L, "send");
//       c.self("Foo").number().string().function().optBoolean().end();
//       if (!c) return c.raise();                       // "#ferror in function 'send'."
//       Foo* self = c.selfObject<Foo>();
//       if (!self) return c.raiseInvalidSelf();         // "invalid 'self' in function 'send'"
//       // --- phase 2: no Lua error from here on ---
//       self->send(qz::lua::toInt(L, 2), qz::lua::toText(L, 3), qz::lua::toHandler(L, 4),
//                  qz::lua::toBool(L, 5, false));
//       return 0;
//   }
//
// An overload (…01) falls back to the one before it instead of raising: `if (!c) return …00(L);`.
// Class-level methods start with c.classTable("Foo"). Optional arguments (opt…) may be absent and then take
// the default given to the conversion; nil is not "absent" for numbers, objects and functions.
//
// Kinds accepted, as tolua++ checks them: number: a number or a numeric string; string: a string, a number
// or nil (nil reads as ""); boolean: a boolean or nil (nil reads as false); object: not nil and of the type
// or a derived one; function: not nil and a function.
//
// Numbers: script numbers are doubles. To 32-bit integers they are truncated toward zero; NaN becomes 0 and
// values beyond the range saturate at its ends (so do infinities). To floats: NaN becomes 0 and values beyond
// the float range saturate at +-FLT_MAX.

#include <tolua++.h>

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "runtime/engine/CCObject.h"
#include "runtime/lua/CCLuaEngine.h"
#include "runtime/lua/CCLuaValue.h"
#include "runtime/lua/tolua_fix.h"

namespace qz::lua {

// ---- phase 1: checks ----------------------------------------------------------------------------------

class Check {
  public:
    // `name` is the script name of the method (a string literal; it is kept, not copied).
    Check(lua_State* L, const char* name) : L_(L), name_(name) {}

    // Argument 1: the class table (class-level methods) or an object of the class (object methods; nil and
    // dead objects pass here and are caught by selfObject() / raiseInvalidSelf()).
    Check& classTable(const char* type) {
        if (ok_) step(tolua_isusertable(L_, pos_, type, 0, &err_));
        return *this;
    }
    Check& self(const char* type) {
        if (ok_) step(tolua_isusertype(L_, pos_, type, 0, &err_));
        return *this;
    }

    Check& number() {
        if (ok_) step(tolua_isnumber(L_, pos_, 0, &err_));
        return *this;
    }
    Check& string() {
        if (ok_) step(tolua_isstring(L_, pos_, 0, &err_));
        return *this;
    }
    Check& boolean() {
        if (ok_) step(tolua_isboolean(L_, pos_, 0, &err_));
        return *this;
    }
    Check& table() {
        if (ok_) step(tolua_istable(L_, pos_, 0, &err_));
        return *this;
    }
    Check& object(const char* type) {
        if (ok_) step(!tolua_isvaluenil(L_, pos_, &err_) && tolua_isusertype(L_, pos_, type, 0, &err_));
        return *this;
    }
    Check& function() {
        if (ok_)
            step(!tolua_isvaluenil(L_, pos_, &err_) &&
                 toluafix_isfunction(L_, pos_, "LUA_FUNCTION", 0, &err_));
        return *this;
    }
    // Any value, nil included (the position must exist).
    Check& value() {
        if (ok_) step(tolua_isvalue(L_, pos_, 0, &err_));
        return *this;
    }

    Check& optNumber() {
        if (ok_) step(tolua_isnumber(L_, pos_, 1, &err_));
        return *this;
    }
    Check& optString() {
        if (ok_) step(tolua_isstring(L_, pos_, 1, &err_));
        return *this;
    }
    Check& optBoolean() {
        if (ok_) step(tolua_isboolean(L_, pos_, 1, &err_));
        return *this;
    }
    Check& optObject(const char* type) {
        if (ok_)
            step(absent() ||
                 (!tolua_isvaluenil(L_, pos_, &err_) && tolua_isusertype(L_, pos_, type, 0, &err_)));
        return *this;
    }
    Check& optFunction() {
        if (ok_)
            step(absent() || (!tolua_isvaluenil(L_, pos_, &err_) &&
                              toluafix_isfunction(L_, pos_, "LUA_FUNCTION", 0, &err_)));
        return *this;
    }

    // Nothing may follow: surplus arguments fail.
    Check& end() {
        if (ok_) step(tolua_isnoobj(L_, pos_, &err_));
        return *this;
    }

    explicit operator bool() const { return ok_; }
    // The position the next check looks at.
    int position() const { return pos_; }

    // The object in argument 1; null for nil and dead objects.
    template <class T>
    T* selfObject() const {
        return static_cast<T*>(tolua_tousertype(L_, 1, nullptr));
    }

    // Raise "#ferror in function 'NAME'." (tolua adds which argument was wrong and what was expected).
    // Does not return; typed int so that a binding can `return c.raise();`.
    int raise() {
        char message[160];
        std::snprintf(message, sizeof message, "#ferror in function '%s'.", name_);
        tolua_error(L_, message, &err_);
        return 0;
    }
    // Raise "invalid 'self' in function 'NAME'". Does not return.
    int raiseInvalidSelf() {
        char message[160];
        std::snprintf(message, sizeof message, "invalid 'self' in function '%s'", name_);
        tolua_error(L_, message, nullptr);
        return 0;
    }

  private:
    bool absent() const { return lua_gettop(L_) < pos_; }
    void step(bool passed) {
        if (passed) {
            ++pos_;
        } else {
            ok_ = false;
        }
    }

    lua_State* L_;
    const char* name_;
    int pos_ = 1;
    bool ok_ = true;
    tolua_Error err_{};
};
static_assert(std::is_trivially_destructible_v<Check>, "a Check must be safe to longjmp over");

// ---- the number rule ----------------------------------------------------------------------------------

constexpr int32_t numberToInt(double d) {
    if (d != d) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}
// The same rule at 64 bits, for amounts that outgrow 32 (byte counts).
constexpr int64_t numberToLongLong(double d) {
    if (d != d) return 0;
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(d);
}
constexpr uint32_t numberToUInt(double d) {
    if (d != d || d <= 0) return 0;
    if (d >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(d);
}
constexpr float numberToFloat(double d) {
    if (d != d) return 0.0f;
    if (d >= double(FLT_MAX)) return FLT_MAX;
    if (d <= -double(FLT_MAX)) return -FLT_MAX;
    return static_cast<float>(d);
}

// ---- phase 2: conversions (never raise) -----------------------------------------------------------------

inline bool isAbsent(lua_State* L, int lo) {
    return lua_gettop(L) < lo;
}
inline double toDouble(lua_State* L, int lo, double def = 0) {
    return isAbsent(L, lo) ? def : lua_tonumber(L, lo);
}
inline int toInt(lua_State* L, int lo, int def = 0) {
    return isAbsent(L, lo) ? def : numberToInt(lua_tonumber(L, lo));
}
inline unsigned toUInt(lua_State* L, int lo, unsigned def = 0) {
    return isAbsent(L, lo) ? def : numberToUInt(lua_tonumber(L, lo));
}
inline float toFloat(lua_State* L, int lo, float def = 0) {
    return isAbsent(L, lo) ? def : numberToFloat(lua_tonumber(L, lo));
}
inline bool toBool(lua_State* L, int lo, bool def = false) {
    return isAbsent(L, lo) ? def : lua_toboolean(L, lo) != 0;
}
// Text up to the first zero byte; nil reads as "".
inline std::string toText(lua_State* L, int lo, const char* def = "") {
    if (isAbsent(L, lo)) return def;
    const char* s = lua_tostring(L, lo);
    return s ? std::string(s) : std::string();
}
// Every byte of a string argument, zero bytes included; nil reads as "".
inline std::string toBytes(lua_State* L, int lo) {
    size_t length = 0;
    const char* s = isAbsent(L, lo) ? nullptr : lua_tolstring(L, lo, &length);
    return s ? std::string(s, length) : std::string();
}
template <class T>
T* toObject(lua_State* L, int lo) {
    return static_cast<T*>(tolua_tousertype(L, lo, nullptr));
}
// A checked function argument becomes a handler id, valid until removeScriptHandler(id).
inline int toHandler(lua_State* L, int lo) {
    return isAbsent(L, lo) ? 0 : toluafix_ref_function(L, lo, 0);
}

// ---- results ----------------------------------------------------------------------------------------------

inline int pushInt(lua_State* L, int value) {
    tolua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
}
inline int pushNumber(lua_State* L, double value) {
    tolua_pushnumber(L, value);
    return 1;
}
inline int pushBool(lua_State* L, bool value) {
    tolua_pushboolean(L, value);
    return 1;
}
// Text up to its first zero byte.
inline int pushText(lua_State* L, const std::string& text) {
    tolua_pushstring(L, text.c_str());
    return 1;
}
inline int pushText(lua_State* L, const char* text) {
    tolua_pushstring(L, text ? text : "");
    return 1;
}
// A byte string that may hold zero bytes: the call's stack is cleared and the bytes are its one result.
inline int pushBytes(lua_State* L, const std::string& bytes) {
    lua_settop(L, 0);
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}
// An object the script must not free (a singleton, a child owned elsewhere).
inline int pushObject(lua_State* L, void* object, const char* type) {
    tolua_pushusertype(L, object, type);
    return 1;
}
// An engine object scripts may keep: one script object per engine object, dead once the object dies.
inline int pushCCObject(lua_State* L, cocos2d::CCObject* object, const char* type) {
    toluafix_pushusertype_ccobject(L, object, type);
    return 1;
}

// ---- construction and deletion ---------------------------------------------------------------------------

namespace detail {
template <class T>
void track(lua_State* L, T* object) {
    if constexpr (std::is_base_of_v<cocos2d::CCObject, T>) toluafix_track_ccobject(L, object, -1);
}
}  // namespace detail

// "new": the script owns the object and frees it with "delete".
template <class T>
int pushNew(lua_State* L, T* object, const char* type) {
    tolua_pushusertype(L, static_cast<void*>(object), type);
    detail::track(L, object);
    return 1;
}
// "new_local" and ".call": as "new", and the script collector deletes the object (collect<T>).
template <class T>
int pushNewLocal(lua_State* L, T* object, const char* type) {
    tolua_pushusertype(L, static_cast<void*>(object), type);
    tolua_register_gc(L, lua_gettop(L));
    detail::track(L, object);
    return 1;
}
// The collector given to tolua_cclass for classes whose objects the script collector frees.
template <class T>
int collect(lua_State* L) {
    T* self = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    toluafix_forget_userdata(L, 1);
    delete self;
    return 0;
}
// "delete": frees the object at once. The script object goes dead: later use raises "invalid 'self'" and
// the collector does not free it again.
template <class T>
int deleteObject(lua_State* L, const char* type) {
    Check c(L, "delete");
    c.self(type).end();
    if (!c) return c.raise();
    T* self = c.selfObject<T>();
    if (!self) return c.raiseInvalidSelf();
    toluafix_forget_userdata(L, 1);
    delete self;
    return 0;
}

// For engine objects that the engine may hold too (an action that runs, a node in a tree): the collector and
// "delete" give up the script's reference instead of deleting, so an object the engine still holds lives on
// until the engine lets go. An object nobody else holds is freed at once, as with collect / deleteObject.
template <class T>
int collectReference(lua_State* L) {
    static_assert(std::is_base_of_v<cocos2d::CCObject, T>);
    T* self = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    toluafix_forget_userdata(L, 1);
    if (self) self->release();
    return 0;
}
template <class T>
int deleteReference(lua_State* L, const char* type) {
    static_assert(std::is_base_of_v<cocos2d::CCObject, T>);
    Check c(L, "delete");
    c.self(type).end();
    if (!c) return c.raise();
    T* self = c.selfObject<T>();
    if (!self) return c.raiseInvalidSelf();
    toluafix_forget_userdata(L, 1);
    self->release();
    return 0;
}

// ---- registration -----------------------------------------------------------------------------------------

// Objects of dynamic type T pushed by engine code get the script type `scriptType`.
template <class T>
void addTypeMapping(const char* scriptType) {
    toluafix_add_type_mapping(typeid(T).hash_code(), scriptType);
}

// ---- calling back (main thread only) ----------------------------------------------------------------------

// A table of named values. Pushed above whatever the main state holds (the call may come from inside a
// coroutine) and the stack is left as it was found.
inline int callHandler(int handler, const cocos2d::CCLuaValueDict& values) {
    cocos2d::CCLuaStack* stack = cocos2d::CCLuaEngine::defaultEngine()->getLuaStack();
    const int top = stack->saveTop();
    if (top < 0) return 0;
    stack->pushCCLuaValueDict(values);
    const int result = stack->executeFunctionByHandler(handler, 1);
    stack->restoreTop(top);
    return result;
}
// One event string.
inline int callHandler(int handler, const char* event) {
    return cocos2d::CCLuaEngine::defaultEngine()->executeEvent(handler, event);
}

}  // namespace qz::lua
