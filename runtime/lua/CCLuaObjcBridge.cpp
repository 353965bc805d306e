/*
 * Keeps a process-wide table of native operations by class and method name and runs them for
 * scripts and native callers. A script call has its argument types checked, finds the entry, turns
 * the Lua table into CCLuaValues, compares the count and then runs the operation. The answer
 * travels back through the CCLuaStack that belongs to the calling state. Script functions met on
 * the way become handler ids kept in a list, so a call that fails before the operation runs can
 * release them.
 */
#include "runtime/lua/CCLuaObjcBridge.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <map>
#include <utility>
#include <vector>

#include "runtime/lua/CCLuaStack.h"
#include "runtime/lua/tolua_fix.h"

NS_CC_BEGIN

namespace {

struct Entry {
    // A negative count accepts any number of arguments; otherwise the call must bring exactly this
    // many.
    int argumentCount;
    CCLuaObjcBridge::StaticMethod method;
};

std::map<std::string, std::map<std::string, Entry>>& registry() {
    // Built on first use, so operations can be registered during static initialisation, and not
    // destroyed at exit.
    static auto* classes = new std::map<std::string, std::map<std::string, Entry>>();
    return *classes;
}

// Sets `error` on every path. The pointer leads into the registry: adding other entries leaves it
// valid, unregistering this one does not.
const Entry* findEntry(const std::string& className, const std::string& methodName,
                       CCLuaObjcBridge::Error* error) {
    auto& classes = registry();
    auto cls = classes.find(className);
    if (cls == classes.end()) {
        *error = CCLuaObjcBridge::kCCLuaBridgeErrorClassNotFound;
        return nullptr;
    }
    auto method = cls->second.find(methodName);
    if (method == cls->second.end()) {
        *error = CCLuaObjcBridge::kCCLuaBridgeErrorMethodNotFound;
        return nullptr;
    }
    *error = CCLuaObjcBridge::kCCLuaBridgeErrorOk;
    return &method->second;
}

constexpr int kMaxDepth = 16;

// Converts the value at `index` (absolute). Functions become handler ids, recorded in `handlers`.
bool toValue(lua_State* L, int index, int depth, std::vector<int>& handlers, CCLuaValue& out);

// True when the keys are exactly the whole numbers 1 to lua_objlen. Keys in a table are distinct,
// so once each is whole and in range, a count equal to the length proves that none is missing.
// {10, 20} passes with two keys, {10, x = 1} fails at "x", and an empty table passes with 0 == 0.
// `index` must be absolute, as the pushes here shift relative ones.
bool isList(lua_State* L, int index) {
    size_t length = lua_objlen(L, index);
    size_t keys = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // Drops the value and leaves the key for lua_next. The early returns pop that key as well,
        // to leave the stack balanced.
        lua_pop(L, 1);
        ++keys;
        if (lua_type(L, -1) != LUA_TNUMBER) {
            lua_pop(L, 1);
            return false;
        }
        lua_Number k = lua_tonumber(L, -1);
        // The range is tested first, so the cast meets no negative or oversized number. A key of
        // 1.5 would cast to 1 and so differ from itself.
        if (k < 1 || k > static_cast<lua_Number>(length) ||
            k != static_cast<lua_Number>(static_cast<size_t>(k))) {
            lua_pop(L, 1);
            return false;
        }
    }
    return keys == length;
}

// One value that cannot be converted fails the whole table. Ids gathered up to then stay in
// `handlers` for the caller to release.
bool tableToArray(lua_State* L, int index, int depth, std::vector<int>& handlers, CCLuaValueArray& out) {
    size_t length = lua_objlen(L, index);
    for (size_t i = 1; i <= length; ++i) {
        lua_rawgeti(L, index, static_cast<int>(i));
        CCLuaValue value;
        bool ok = toValue(L, lua_gettop(L), depth + 1, handlers, value);
        lua_pop(L, 1);
        if (!ok) return false;
        out.push_back(std::move(value));
    }
    return true;
}

bool tableToDict(lua_State* L, int index, int depth, std::vector<int>& handlers, CCLuaValueDict& out) {
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        int type = lua_type(L, -2);
        if (type != LUA_TSTRING && type != LUA_TNUMBER) {
            lua_pop(L, 2);
            return false;
        }
        // A copy of the key: converting the key itself in place would break lua_next.
        lua_pushvalue(L, -2);
        size_t keyLength = 0;
        const char* key = lua_tolstring(L, -1, &keyLength);
        std::string name(key, keyLength);
        lua_pop(L, 1);
        CCLuaValue value;
        bool ok = toValue(L, lua_gettop(L), depth + 1, handlers, value);
        lua_pop(L, 1);
        if (!ok) {
            // The key is still on the stack when the walk is abandoned.
            lua_pop(L, 1);
            return false;
        }
        // Number keys are stored by their text, so 1 and "1" share one entry and the one visited
        // later wins.
        out[name] = std::move(value);
    }
    return true;
}

bool toValue(lua_State* L, int index, int depth, std::vector<int>& handlers, CCLuaValue& out) {
    // The values of the argument table start at depth 1 and depth 17 is refused. This also ends
    // the walk through a table that contains itself.
    if (depth > kMaxDepth) return false;
    switch (lua_type(L, index)) {
        case LUA_TNIL:
            out = CCLuaValue();
            return true;
        case LUA_TBOOLEAN:
            out = CCLuaValue::booleanValue(lua_toboolean(L, index) != 0);
            return true;
        case LUA_TNUMBER:
            // Numbers arrive as Float even when whole: 3 becomes 3.0. Int is left to handler ids.
            out = CCLuaValue::floatValue(lua_tonumber(L, index));
            return true;
        case LUA_TSTRING: {
            size_t length = 0;
            const char* s = lua_tolstring(L, index, &length);
            out = CCLuaValue::stringValue(std::string(s, length));
            return true;
        }
        case LUA_TFUNCTION: {
            int handler = toluafix_ref_function(L, index, 0);
            // Noted beside the value itself, because a call that fails later has to find the id
            // again without searching the converted values.
            handlers.push_back(handler);
            out = CCLuaValue::intValue(handler);
            return true;
        }
        case LUA_TTABLE: {
            // Each level holds a key and a value on the stack; a C function is only promised a few slots.
            if (!lua_checkstack(L, 4)) return false;
            if (isList(L, index)) {
                CCLuaValueArray array;
                if (!tableToArray(L, index, depth, handlers, array)) return false;
                out = CCLuaValue::arrayValue(array);
            } else {
                CCLuaValueDict dict;
                if (!tableToDict(L, index, depth, handlers, dict)) return false;
                out = CCLuaValue::dictValue(dict);
            }
            return true;
        }
        default:
            return false;
    }
}

int pushFailure(lua_State* L, CCLuaObjcBridge::Error error) {
    lua_pushboolean(L, 0);
    lua_pushinteger(L, error);
    return 2;
}

// CCLuaObjcBridge.callStaticMethod(className, methodName [, args]). Raises nothing: every failure is an
// answer.
int callStaticMethodFromLua(lua_State* L) {
    // lua_type is strict where lua_isstring would let a number through as a name. It also means
    // that lua_tostring below cannot answer null.
    if (lua_type(L, 1) != LUA_TSTRING || lua_type(L, 2) != LUA_TSTRING ||
        (!lua_isnoneornil(L, 3) && !lua_istable(L, 3))) {
        return pushFailure(L, CCLuaObjcBridge::kCCLuaBridgeErrorInvalidParameters);
    }
    CCLuaObjcBridge::Error error = CCLuaObjcBridge::kCCLuaBridgeErrorOk;
    CCLuaValue result;
    {
        std::string className = lua_tostring(L, 1);
        std::string methodName = lua_tostring(L, 2);
        const Entry* entry = findEntry(className, methodName, &error);
        CCLuaValueArray args;
        std::vector<int> handlers;
        if (entry && lua_istable(L, 3)) {
            bool ok;
            // An empty table could be either kind. It counts as a list with no arguments, except
            // for an operation that takes exactly one: that one receives an empty dictionary. So
            // {} fits a count of 0 and a count of 1, while {5} is one Float argument.
            if (isList(L, 3) && !(lua_objlen(L, 3) == 0 && entry->argumentCount == 1)) {
                ok = tableToArray(L, 3, 0, handlers, args);
            } else {
                CCLuaValueDict dict;
                ok = tableToDict(L, 3, 0, handlers, dict);
                args.push_back(CCLuaValue::dictValue(dict));
            }
            if (!ok) error = CCLuaObjcBridge::kCCLuaBridgeErrorInvalidParameters;
        }
        // Left out once conversion has failed, so that a bad value is reported as invalid
        // parameters and not as a wrong count.
        if (entry && error == CCLuaObjcBridge::kCCLuaBridgeErrorOk && entry->argumentCount >= 0 &&
            static_cast<size_t>(entry->argumentCount) != args.size()) {
            error = CCLuaObjcBridge::kCCLuaBridgeErrorMethodSignature;
        }
        if (error != CCLuaObjcBridge::kCCLuaBridgeErrorOk) {
            // The operation did not run, so nobody has taken over these ids; left alone, they
            // would keep the script functions referenced.
            for (int handler : handlers) toluafix_remove_function_by_refid(L, handler);
        } else {
            // Copied: the operation may replace its own registration.
            CCLuaObjcBridge::StaticMethod method = entry->method;
            result = method(args);
        }
    }
    if (error != CCLuaObjcBridge::kCCLuaBridgeErrorOk) return pushFailure(L, error);
    lua_settop(L, 0);
    lua_pushboolean(L, 1);
    CCLuaStack* stack = CCLuaStack::stackForState(L);
    // Without a live stack for this state the answer cannot be converted; the script still gets
    // true, with nil as the result.
    if (!stack) {
        lua_pushnil(L);
    } else {
        // Values are built on the stack's own state; a coroutine gets them moved over.
        lua_State* main = stack->getLuaState();
        stack->pushCCLuaValue(result);
        // lua_xmove needs both threads to belong to one Lua universe, which stackForState() has
        // established.
        if (main != L) lua_xmove(main, L, 1);
    }
    return 2;
}

}  // namespace

void CCLuaObjcBridge::registerStaticMethod(const std::string& className, const std::string& methodName,
                                           int argumentCount, StaticMethod method) {
    registry()[className][methodName] = Entry{argumentCount, std::move(method)};
}

void CCLuaObjcBridge::unregisterStaticMethod(const std::string& className, const std::string& methodName) {
    auto& classes = registry();
    auto cls = classes.find(className);
    if (cls == classes.end()) return;
    cls->second.erase(methodName);
    // Dropping an emptied class makes later calls answer class not found rather than method not
    // found.
    if (cls->second.empty()) classes.erase(cls);
}

CCLuaObjcBridge::Error CCLuaObjcBridge::callStaticMethod(const std::string& className,
                                                         const std::string& methodName,
                                                         const CCLuaValueArray& args, CCLuaValue* result) {
    Error error = kCCLuaBridgeErrorOk;
    const Entry* entry = findEntry(className, methodName, &error);
    // `result` is left untouched on failure, and may be null when the caller does not want the
    // answer.
    if (!entry) return error;
    if (entry->argumentCount >= 0 && static_cast<size_t>(entry->argumentCount) != args.size()) {
        return kCCLuaBridgeErrorMethodSignature;
    }
    // The copy keeps the function alive if the operation unregisters or replaces itself while
    // running.
    StaticMethod method = entry->method;
    CCLuaValue answer = method(args);
    if (result) *result = std::move(answer);
    return kCCLuaBridgeErrorOk;
}

// Leaves the stack as it was: each lua_setfield pops the value it stores, first the function, then
// the table.
int CCLuaObjcBridge::luaopen_luaoc(lua_State* L) {
    lua_newtable(L);
    lua_pushcfunction(L, callStaticMethodFromLua);
    lua_setfield(L, -2, "callStaticMethod");
    lua_setfield(L, LUA_GLOBALSINDEX, "CCLuaObjcBridge");
    return 0;
}

NS_CC_END
