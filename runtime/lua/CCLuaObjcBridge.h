#pragma once
// The script-to-native bridge: scripts call a class-level native operation by class and method name,
//
//   local ok, result = CCLuaObjcBridge.callStaticMethod("MyOcHelper", "getUUID", args)
//
// over a registry of operations that native code fills in. `args` may be absent or nil (no arguments), a
// list table (its values spread over the operation's arguments) or a keyed table (one dictionary argument).
// Script functions among the values arrive as handler ids (Int) that the operation owns and releases with
// removeScriptHandler.
//
// Result convention: `true, result` when the operation ran (result nil when it gives nothing);
// `false, code` when it did not, code one of the Error values below. Nothing is ever raised.

#include <functional>
#include <string>

#include "runtime/lua/CCLuaValue.h"

struct lua_State;

NS_CC_BEGIN

class CCLuaObjcBridge {
  public:
    enum Error {
        kCCLuaBridgeErrorOk = 0,
        kCCLuaBridgeErrorInvalidParameters = -1,  // names not strings, args not a table, unconvertible values
        kCCLuaBridgeErrorClassNotFound = -2,
        kCCLuaBridgeErrorMethodNotFound = -3,
        kCCLuaBridgeErrorMethodSignature = -5,  // argument count does not fit the operation
    };

    using StaticMethod = std::function<CCLuaValue(const CCLuaValueArray& args)>;
    static constexpr int kAnyArgumentCount = -1;

    // Registers (or replaces) className.methodName taking `argumentCount` arguments (kAnyArgumentCount: any).
    static void registerStaticMethod(const std::string& className, const std::string& methodName,
                                     int argumentCount, StaticMethod method);
    static void unregisterStaticMethod(const std::string& className, const std::string& methodName);

    // Native form of the script call (same lookup and argument-count rule). `result` receives the answer.
    static Error callStaticMethod(const std::string& className, const std::string& methodName,
                                  const CCLuaValueArray& args, CCLuaValue* result);

    // Creates the global table CCLuaObjcBridge with callStaticMethod.
    static int luaopen_luaoc(lua_State* L);
};

NS_CC_END
