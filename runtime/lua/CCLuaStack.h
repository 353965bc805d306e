#pragma once
// One Lua state with the engine's bindings and libraries, the script cipher, chunk loading (files, archives,
// require) and the calls from native code into scripts. Main thread only.
//
// Every call into scripts is a protected call with a traceback handler: a script error is logged through
// CCLog ("[LUA ERROR] ...") and never unwinds native code.

#include <string>

#include "runtime/engine/CCObject.h"
#include "runtime/lua/CCLuaValue.h"
#include "runtime/lua/ScriptCipher.h"

struct lua_State;

NS_CC_BEGIN

class CCLuaStack : public CCObject {
  public:
    // Autoreleased, like the engine's other create() functions.
    static CCLuaStack* create();
    // Stacks alive in the process (the default engine's and any made by tests).
    template <class F>
    static void forEachStack(F&& f);

    CCLuaStack();
    ~CCLuaStack() override;
    // Opens the state: standard libraries, tolua and its fixes, the engine's script interface, the
    // native-call bridge, the cipher-aware module loaders and the paths of the system's Lua modules.
    bool init();

    lua_State* getLuaState() const { return m_state; }

    // Appends ";<path>/?.lua" to package.path.
    void addSearchPath(const char* path);

    // Drops the script references of a dying engine object.
    void removeScriptObjectByCCObject(CCObject* object);
    // Releases a handler id; 0 and -1 are accepted and ignored.
    void removeScriptHandler(int handler);

    // Run a chunk. The answer is the chunk's first result as an integer (booleans as 1/0), else 0.
    int executeString(const char* code);
    // `filename` is resolved through the file utilities; a tagged file is deciphered first.
    int executeScriptFile(const char* filename);
    int executeGlobalFunction(const char* functionName);

    // Empties the Lua stack of the main state's current frame. Callbacks never use it: a native call may come
    // from inside a coroutine, where that frame is coroutine.resume's, whose slot holds the only reference
    // to the running coroutine.
    void clean();

    // Every native-to-script call is bracketed by these: note the top (making room for the call's values),
    // push above it, call, restore the top. Values below the call's own are never dropped. saveTop answers
    // -1 when no room can be had (the call is then skipped); restoreTop(-1) does nothing.
    int saveTop();
    void restoreTop(int top);
    void pushInt(int value);
    void pushFloat(double value);
    void pushBoolean(bool value);
    void pushString(const char* text);
    // All `length` bytes, zero bytes included.
    void pushString(const char* bytes, int length);
    void pushNil();
    void pushCCObject(CCObject* object, const char* typeName);
    void pushCCLuaValue(const CCLuaValue& value);
    void pushCCLuaValueDict(const CCLuaValueDict& dict);
    void pushCCLuaValueArray(const CCLuaValueArray& array);
    // Pushes the handler's function; false (and nothing pushed) when the id is unknown.
    bool pushFunctionByHandler(int handler);

    // Calls the function below the top `numArgs` values with them; pops function and arguments. The answer
    // as for executeString.
    int executeFunction(int numArgs);
    // Calls the handler with the top `numArgs` values (which are popped).
    int executeFunctionByHandler(int handler, int numArgs);

    // From now on every chunk whose first bytes equal the sign is deciphered before loading. Both must be
    // non-empty, else the cipher stays off.
    void setXXTEAKeyAndSign(const char* key, int keyLength, const char* sign, int signLength);
    void cleanupXXTEAKeyAndSign();
    const qz::lua::ScriptCipher& cipher() const { return m_cipher; }

    // Loads a chunk (deciphered when tagged) like luaL_loadbuffer: 0 with the function pushed, else non-zero
    // with the error text pushed. Tagged data that does not decipher is refused, never loaded.
    int luaLoadBuffer(lua_State* L, const char* chunk, int length, const char* chunkName);

    // Reads the archive (resolved through the file utilities; plain or enciphered as a whole) and stores
    // every non-empty entry that loads in package.preload under its stored name; entries that do not load are
    // skipped and logged. False when the file cannot be read, does not decipher or is no zip archive.
    bool loadChunksFromZIP(const char* zipFilePath);

    // The stack whose state is L (or whose state L is a thread of), or null.
    static CCLuaStack* stackForState(lua_State* L);

  private:
    static void registerStack(CCLuaStack* stack);
    static void unregisterStack(CCLuaStack* stack);
    static CCLuaStack** stacks(int* count);
    void installLoaders();
    void addModulePaths();

    lua_State* m_state = nullptr;
    qz::lua::ScriptCipher m_cipher;
};

template <class F>
void CCLuaStack::forEachStack(F&& f) {
    int count = 0;
    CCLuaStack** all = stacks(&count);
    for (int i = 0; i < count; ++i) f(all[i]);
}

NS_CC_END
