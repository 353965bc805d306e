/*
 * Owns a Lua state, carries native values into it and brings script results out. init() opens the
 * libraries, puts two file loaders into require and registers the bindings. Strings, script files,
 * modules found by those loaders and zip entries go through luaLoadBuffer(), which deciphers
 * tagged chunks before Lua compiles them. A call needs its arguments pushed first, then the
 * function slid below them, and executeFunction() runs it under a traceback handler and logs a
 * script error instead of passing it on. Live stacks stand in a shared list, by which a bare
 * lua_State is led back to its owner.
 */
#include "runtime/lua/CCLuaStack.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <tolua++.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCLog.h"
#include "engine-additions/EngineAdditions_luabinding.h"
#include "engine-additions/WqHelperFunc.h"
#include "engine-additions/WqHelperFunc_luabinding.h"
#include "runtime/lua/CCLuaObjcBridge.h"
#include "runtime/lua/LuaControlBindings.h"
#include "runtime/lua/LuaBinding.h"
#include "runtime/lua/LuaEngineBindings.h"
#include "runtime/lua/ZipArchiveReader.h"
#include "runtime/lua/tolua_fix.h"

NS_CC_BEGIN

namespace {

std::vector<CCLuaStack*>& liveStacks() {
    // Allocated once and kept until the process ends, so a stack destroyed during static
    // destruction can still take itself off the list.
    static auto* stacks = new std::vector<CCLuaStack*>();
    return *stacks;
}

void logLuaError(const char* message) {
    CCLogText(std::string("[LUA ERROR] ") + (message ? message : "(no message)"));
}

// Message handler of every protected call: the error with a traceback.
int traceback(lua_State* L) {
    if (!lua_isstring(L, 1)) {
        // A nil error stays nil, and logLuaError() then prints "(no message)".
        if (lua_isnoneornil(L, 1)) return 1;
        lua_pushstring(L, "(error object is not a string)");
        lua_replace(L, 1);
    }
    lua_getfield(L, LUA_GLOBALSINDEX, "debug");
    // Scripts can replace or remove `debug`. Without a usable debug.traceback the plain message,
    // on top again after the pops, is the answer.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    lua_getfield(L, -1, "traceback");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return 1;
    }
    lua_pushvalue(L, 1);
    // Level 2 leaves this handler and debug.traceback itself out of the trace.
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

std::string moduleFileName(const char* module) {
    // Dots in a module name stand for folders: "ui.menu" becomes "ui/menu".
    std::string name(module);
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

bool readWholeFile(const std::string& path, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    char buffer[16384];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    // fread answers 0 at the end of the file and on an error alike; ferror tells them apart. After
    // an error `out` may hold part of the file.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool isReadableFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

CCLuaStack* upvalueStack(lua_State* L) {
    // The pointer that installLoaders() stored in the closure. It stays good as long as the state
    // does, since the stack's destructor closes the state.
    return static_cast<CCLuaStack*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Loads `path` with the cipher; pushes the chunk or the error text. Answers the load status.
int loadFileChunk(lua_State* L, CCLuaStack* stack, const std::string& path) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        lua_pushfstring(L, "cannot read %s", path.c_str());
        return LUA_ERRFILE;
    }
    // The leading "@" tells Lua that the name is a file, so messages show the path instead of
    // quoting source text.
    std::string chunkName = "@" + path;
    return stack->luaLoadBuffer(L, bytes.data(), static_cast<int>(bytes.size()), chunkName.c_str());
}

// Loader 2 of require: the module as a file in the file utilities' search paths (and resource root).
int loadFromSearchPaths(lua_State* L) {
    const char* module = luaL_checkstring(L, 1);
    CCLuaStack* stack = upvalueStack(L);
    int status = 0;
    bool found = false;
    {
        std::string relative = moduleFileName(module) + ".lua";
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        std::string full = files->fullPathForFilename(relative.c_str());
        // The lookup can hand back a name it did not find, so the result counts only when it is
        // absolute and the file exists.
        found = files->isAbsolutePath(full) && files->isFileExist(full);
        if (found) {
            // Pushed below the chunk or error text: on failure the path is then at -2 and the text
            // at -1, while on success the chunk on top is what gets returned.
            lua_pushstring(L, full.c_str());
            status = loadFileChunk(L, stack, full);
        } else {
            // require gathers such strings from its loaders and shows them together if none finds
            // the module.
            lua_pushfstring(L, "\n\tno file '%s' in the search paths", relative.c_str());
        }
    }
    if (!found) return 1;
    // The C++ strings went out of scope with the block above. luaL_error may leave by longjmp,
    // which would skip their destructors.
    if (status != 0) {
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", module, lua_tostring(L, -2),
                          lua_tostring(L, -1));
    }
    return 1;
}

// Loader 3 of require: package.path, as Lua's own loader does it, but through the cipher and with absolute
// patterns only.
int loadFromPackagePath(lua_State* L) {
    const char* module = luaL_checkstring(L, 1);
    CCLuaStack* stack = upvalueStack(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    lua_getfield(L, -1, "path");
    const char* pathText = lua_tostring(L, -1);
    if (!pathText) return luaL_error(L, "'package.path' must be a string");
    int status = 0;
    bool found = false;
    {
        std::string paths(pathText);
        std::string name = moduleFileName(module);
        std::string tried;
        size_t start = 0;
        // Walks the entries between semicolons. For "/a/?.lua;/b/?.lua", 17 characters long, start
        // goes 0, 9, 18 and the last value ends the loop.
        while (start <= paths.size() && !found) {
            size_t end = paths.find(';', start);
            if (end == std::string::npos) end = paths.size();
            std::string pattern = paths.substr(start, end - start);
            start = end + 1;
            // Relative patterns ("./?.lua") would read from the process's current folder.
            if (pattern.empty() || pattern[0] != '/') continue;
            std::string file;
            // Each '?' takes the module's path, so "/a/?/init.lua" with module "x.y" gives
            // "/a/x/y/init.lua".
            for (char ch : pattern) {
                if (ch == '?') {
                    file += name;
                } else {
                    file += ch;
                }
            }
            if (!isReadableFile(file)) {
                tried += "\n\tno file '" + file + "'";
                continue;
            }
            // The first readable file settles the search. If it does not compile, that error is
            // raised and later patterns are not tried.
            found = true;
            lua_pushstring(L, file.c_str());
            status = loadFileChunk(L, stack, file);
        }
        if (!found) lua_pushstring(L, tried.c_str());
    }
    if (!found) return 1;
    if (status != 0) {
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", module, lua_tostring(L, -2),
                          lua_tostring(L, -1));
    }
    return 1;
}

#if defined(__x86_64__)
#define QZ_LUA_MULTIARCH "x86_64-linux-gnu"
#elif defined(__aarch64__)
#define QZ_LUA_MULTIARCH "aarch64-linux-gnu"
#else
#define QZ_LUA_MULTIARCH ""
#endif

// Where Debian installs the Lua 5.1 modules the scripts use (cjson, socket, lfs, zlib, luasql).
const char* const kModulePaths[] = {"/usr/share/lua/5.1/?.lua", "/usr/share/lua/5.1/?/init.lua"};
const char* const kModuleCPaths[] = {"/usr/lib/" QZ_LUA_MULTIARCH "/lua/5.1/?.so", "/usr/lib/lua/5.1/?.so"};

// Adds the entries that package[field] lacks, behind those already there, so existing locations
// keep precedence.
void appendMissing(lua_State* L, const char* field, const char* const* entries, size_t count) {
    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    lua_getfield(L, -1, field);
    std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    for (size_t i = 0; i < count; ++i) {
        std::string entry = entries[i];
        // Semicolons around both sides make whole entries match, including the first and last.
        // "/x/?.lua" is thus not taken as present because "/usr/x/?.lua" is.
        std::string wrapped = ";" + value + ";";
        if (wrapped.find(";" + entry + ";") != std::string::npos) continue;
        if (!value.empty()) value += ";";
        value += entry;
    }
    lua_pushstring(L, value.c_str());
    lua_setfield(L, -2, field);
    lua_pop(L, 1);
}

}  // namespace

CCLuaStack* CCLuaStack::create() {
    auto* stack = new CCLuaStack();
    stack->init();
    stack->autorelease();
    return stack;
}

CCLuaStack::CCLuaStack() {
    registerStack(this);
}

CCLuaStack::~CCLuaStack() {
    // lua_close runs finalisers, which may call native code. By then the stack is off the list, so
    // stackForState() no longer offers it.
    unregisterStack(this);
    WqHelperFunc::withdrawCipher(this);
    if (m_state) {
        lua_State* L = m_state;
        m_state = nullptr;
        lua_close(L);
    }
}

void CCLuaStack::registerStack(CCLuaStack* stack) {
    liveStacks().push_back(stack);
}

void CCLuaStack::unregisterStack(CCLuaStack* stack) {
    auto& all = liveStacks();
    all.erase(std::remove(all.begin(), all.end(), stack), all.end());
}

// The array belongs to the list and holds only until the next stack is created or destroyed, as
// either can move its elements.
CCLuaStack** CCLuaStack::stacks(int* count) {
    auto& all = liveStacks();
    *count = static_cast<int>(all.size());
    return all.data();
}

CCLuaStack* CCLuaStack::stackForState(lua_State* L) {
    for (CCLuaStack* stack : liveStacks()) {
        if (stack->m_state == L) return stack;
    }
    // A coroutine: its registry is the main state's.
    for (CCLuaStack* stack : liveStacks()) {
        // Stacks join the list in their constructor, before init() has given them a state.
        if (!stack->m_state) continue;
        lua_pushvalue(L, LUA_REGISTRYINDEX);
        lua_pushvalue(stack->m_state, LUA_REGISTRYINDEX);
        bool same = lua_topointer(L, -1) == lua_topointer(stack->m_state, -1);
        lua_pop(L, 1);
        lua_pop(stack->m_state, 1);
        if (same) return stack;
    }
    return nullptr;
}

// A second call changes nothing. The order matters: the package table must exist before the
// loaders and module paths go in, and tolua must be open before the bindings register their types.
// The final lua_settop clears whatever the openers left behind.
bool CCLuaStack::init() {
    if (m_state) return true;
    m_state = luaL_newstate();
    if (!m_state) return false;
    lua_State* L = m_state;
    luaL_openlibs(L);
    tolua_open(L);
    toluafix_open(L);
    installLoaders();
    addModulePaths();
    tolua_Cocos2d_open(L);
    tolua_EngineAdditions_open(L);
    tolua_ControlAdditions_open(L);
    luaopen_WqHelperFunc_luabinding(L);
    CCLuaObjcBridge::luaopen_luaoc(L);
    lua_settop(L, 0);
    return true;
}

void CCLuaStack::installLoaders() {
    lua_State* L = m_state;
    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    lua_getfield(L, -1, "loaders");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        return;
    }
    // [1] preload, [2] search paths, [3] package.path, then Lua's C loaders.
    int count = static_cast<int>(lua_objlen(L, -1));
    // Moves entries up from the back so that none is overwritten before it has been copied. With
    // Lua's usual four loaders, 4 goes to 5, 3 to 4 and 2 to 3. Slots 2 and 3 are then filled
    // below, which replaces Lua's own file loader and keeps its C loaders at 4 and 5.
    for (int i = count; i >= 2; --i) {
        lua_rawgeti(L, -1, i);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, loadFromSearchPaths, 1);
    lua_rawseti(L, -2, 2);
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, loadFromPackagePath, 1);
    lua_rawseti(L, -2, 3);
    lua_pop(L, 2);
}

void CCLuaStack::addModulePaths() {
    appendMissing(m_state, "path", kModulePaths, sizeof kModulePaths / sizeof kModulePaths[0]);
    appendMissing(m_state, "cpath", kModuleCPaths, sizeof kModuleCPaths / sizeof kModuleCPaths[0]);
}

// "/scripts" appends ";/scripts/?.lua", searched after the patterns already present. Only absolute
// folders have an effect on script modules, as loadFromPackagePath() passes over relative
// patterns. Adding a folder twice lists it twice.
void CCLuaStack::addSearchPath(const char* path) {
    if (!path) return;
    lua_State* L = m_state;
    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    lua_getfield(L, -1, "path");
    std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    value += ";";
    value += path;
    value += "/?.lua";
    lua_pushstring(L, value.c_str());
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);
}

void CCLuaStack::removeScriptObjectByCCObject(CCObject* object) {
    toluafix_remove_ccobject(m_state, object);
}

void CCLuaStack::removeScriptHandler(int handler) {
    toluafix_remove_function_by_refid(m_state, handler);
}

int CCLuaStack::executeString(const char* code) {
    if (!code) return 0;
    // The source text doubles as the chunk name, so Lua's messages quote its beginning.
    if (luaLoadBuffer(m_state, code, static_cast<int>(std::strlen(code)), code) != 0) {
        logLuaError(lua_tostring(m_state, -1));
        lua_pop(m_state, 1);
        return 0;
    }
    return executeFunction(0);
}

int CCLuaStack::executeScriptFile(const char* filename) {
    if (!filename) return 0;
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    std::string full = files->fullPathForFilename(filename);
    // A name the resource roots do not hold comes back unchanged; it never means the current folder.
    if (!files->isAbsolutePath(full)) {
        logLuaError((std::string("cannot find ") + filename).c_str());
        return 0;
    }
    std::string bytes;
    if (!readWholeFile(full, bytes)) {
        logLuaError(("cannot open " + full).c_str());
        return 0;
    }
    std::string chunkName = "@" + full;
    if (luaLoadBuffer(m_state, bytes.data(), static_cast<int>(bytes.size()), chunkName.c_str()) != 0) {
        logLuaError(lua_tostring(m_state, -1));
        lua_pop(m_state, 1);
        return 0;
    }
    // Answers the script's own result as an int. A failure gives 0 too, and is told apart by its
    // log line.
    return executeFunction(0);
}

int CCLuaStack::executeGlobalFunction(const char* functionName) {
    lua_getfield(m_state, LUA_GLOBALSINDEX, functionName);
    if (!lua_isfunction(m_state, -1)) {
        CCLog("[LUA ERROR] name '%s' does not represent a Lua function", functionName);
        lua_pop(m_state, 1);
        return 0;
    }
    return executeFunction(0);
}

void CCLuaStack::clean() {
    lua_settop(m_state, 0);
}

// Pairs with restoreTop(). On -1 the caller must push nothing and give up the callback.
int CCLuaStack::saveTop() {
    // A callback's own values (arguments, nested tables grow their own room, function, traceback) fit here.
    if (!lua_checkstack(m_state, LUA_MINSTACK)) {
        CCLog("[LUA ERROR] no stack room for a callback");
        return -1;
    }
    return lua_gettop(m_state);
}

void CCLuaStack::restoreTop(int top) {
    // Acts only when the stack has grown. If a script's call to native code has cleared it lower
    // than `top`, lua_settop would pad it with nils.
    if (top >= 0 && lua_gettop(m_state) > top) lua_settop(m_state, top);
}
void CCLuaStack::pushInt(int value) {
    lua_pushinteger(m_state, value);
}
void CCLuaStack::pushFloat(double value) {
    lua_pushnumber(m_state, value);
}
void CCLuaStack::pushBoolean(bool value) {
    lua_pushboolean(m_state, value);
}
void CCLuaStack::pushString(const char* text) {
    lua_pushstring(m_state, text ? text : "");
}
void CCLuaStack::pushString(const char* bytes, int length) {
    // The length decides, so zero bytes inside the data are kept. Null or a length of 0 or less
    // gives the empty string.
    lua_pushlstring(m_state, bytes ? bytes : "", bytes && length > 0 ? static_cast<size_t>(length) : 0);
}
void CCLuaStack::pushNil() {
    lua_pushnil(m_state);
}
void CCLuaStack::pushCCObject(CCObject* object, const char* typeName) {
    toluafix_pushusertype_ccobject(m_state, object, typeName);
}

// Callers count on finding exactly one new value afterwards. That is why a table that gets no
// stack room is pushed as nil instead of being left out.
void CCLuaStack::pushCCLuaValue(const CCLuaValue& value) {
    switch (value.getType()) {
        case CCLuaValueTypeInt:
            lua_pushinteger(m_state, value.intValue());
            break;
        case CCLuaValueTypeFloat:
            lua_pushnumber(m_state, value.floatValue());
            break;
        case CCLuaValueTypeBoolean:
            lua_pushboolean(m_state, value.booleanValue());
            break;
        case CCLuaValueTypeString:
            lua_pushlstring(m_state, value.stringValue().data(), value.stringValue().size());
            break;
        case CCLuaValueTypeDict:
            pushCCLuaValueDict(value.dictValue());
            break;
        case CCLuaValueTypeArray:
            pushCCLuaValueArray(value.arrayValue());
            break;
        case CCLuaValueTypeCCObject: {
            const std::string& type = value.getCCObjectTypename();
            pushCCObject(value.ccobjectValue(), type.empty() ? nullptr : type.c_str());
            break;
        }
        case CCLuaValueTypeNil:
            lua_pushnil(m_state);
            break;
    }
}

void CCLuaStack::pushCCLuaValueDict(const CCLuaValueDict& dict) {
    // A nested table needs room for its key and value beyond what the caller was promised.
    if (!lua_checkstack(m_state, 3)) {
        lua_pushnil(m_state);
        return;
    }
    lua_newtable(m_state);
    for (const auto& [key, value] : dict) {
        lua_pushlstring(m_state, key.data(), key.size());
        pushCCLuaValue(value);
        // The table lies under the key and value, hence -3. A nil value leaves the key absent from
        // the table.
        lua_rawset(m_state, -3);
    }
}

void CCLuaStack::pushCCLuaValueArray(const CCLuaValueArray& array) {
    if (!lua_checkstack(m_state, 3)) {
        lua_pushnil(m_state);
        return;
    }
    lua_newtable(m_state);
    int index = 1;
    for (const auto& value : array) {
        pushCCLuaValue(value);
        // Lua lists start at 1. The index moves on for nil values too, so later elements keep
        // their positions and a nil leaves a hole.
        lua_rawseti(m_state, -2, index++);
    }
}

// On success the function is on top; on failure nothing is left behind, so the caller has just its
// own arguments to clear.
bool CCLuaStack::pushFunctionByHandler(int handler) {
    if (!lua_checkstack(m_state, 2)) return false;
    toluafix_get_function_by_refid(m_state, handler);
    if (lua_isfunction(m_state, -1)) return true;
    lua_pop(m_state, 1);
    CCLog("[LUA ERROR] function refid '%d' does not reference a Lua function", handler);
    return false;
}

// Expects the function with numArgs arguments above it, and takes them all off again whether the
// call works, fails or cannot start. Nothing is left on the stack; the script's first result comes
// back as an int.
int CCLuaStack::executeFunction(int numArgs) {
    lua_State* L = m_state;
    // With two arguments the function sits at -3, below both.
    int functionIndex = -(numArgs + 1);
    if (lua_gettop(L) < numArgs + 1 || !lua_isfunction(L, functionIndex)) {
        CCLog("[LUA ERROR] value at stack [%d] is not a function", functionIndex);
        lua_settop(L, std::max(0, lua_gettop(L) - (numArgs + 1)));
        return 0;
    }
    if (!lua_checkstack(L, 2)) {
        CCLog("[LUA ERROR] no stack room for a call");
        lua_settop(L, lua_gettop(L) - (numArgs + 1));
        return 0;
    }
    lua_pushcfunction(L, traceback);
    lua_insert(L, functionIndex - 1);
    // An absolute position, noted for lua_pcall and for the clean-up. For a stack of function, a,
    // b and numArgs 2, the handler goes in at 1, the top is 4 and 4 - 2 - 1 gives 1; cutting back
    // to 0 then removes everything.
    int tracebackIndex = lua_gettop(L) - numArgs - 1;
    int error = lua_pcall(L, numArgs, 1, tracebackIndex);
    if (error) {
        logLuaError(lua_tostring(L, -1));
        lua_settop(L, tracebackIndex - 1);
        return 0;
    }
    int result = 0;
    // lua_isnumber also accepts numeric text, so a script returning "12" gives 12. Booleans give 1
    // or 0, and other results, nil among them, give 0.
    if (lua_isnumber(L, -1)) {
        result = qz::lua::numberToInt(lua_tonumber(L, -1));
    } else if (lua_isboolean(L, -1)) {
        result = lua_toboolean(L, -1);
    }
    lua_settop(L, tracebackIndex - 1);
    return result;
}

int CCLuaStack::executeFunctionByHandler(int handler, int numArgs) {
    if (!pushFunctionByHandler(handler)) {
        // executeFunction() will not run, so the arguments are dropped here; either way they are
        // gone when this returns.
        lua_pop(m_state, std::min(numArgs, lua_gettop(m_state)));
        return 0;
    }
    // Slides the function under its arguments: a, b, function becomes function, a, b.
    if (numArgs > 0) lua_insert(m_state, -(numArgs + 1));
    return executeFunction(numArgs);
}

void CCLuaStack::setXXTEAKeyAndSign(const char* key, int keyLength, const char* sign, int signLength) {
    // A missing or empty key or sign clears the cipher rather than keeping the previous pair.
    if (!key || !sign || keyLength <= 0 || signLength <= 0) {
        cleanupXXTEAKeyAndSign();
        return;
    }
    m_cipher.configure(std::string_view(key, static_cast<size_t>(keyLength)),
                       std::string_view(sign, static_cast<size_t>(signLength)));
    // The resource reader deciphers with a snapshot, so loader threads never touch the stack.
    WqHelperFunc::publishCipher(this, m_cipher);
}

void CCLuaStack::cleanupXXTEAKeyAndSign() {
    m_cipher = qz::lua::ScriptCipher();
    // Published as well, or the resource reader would go on deciphering with the old snapshot.
    WqHelperFunc::publishCipher(this, m_cipher);
}

// Works on the given L and not on m_state, because require may run inside a coroutine and expects
// the chunk on that coroutine's stack. Leaves one value, the compiled chunk or the error text, and
// answers Lua's load status. Null or non-positive input compiles as an empty chunk.
int CCLuaStack::luaLoadBuffer(lua_State* L, const char* chunk, int length, const char* chunkName) {
    size_t size = chunk && length > 0 ? static_cast<size_t>(length) : 0;
    if (m_cipher.isTagged(chunk, size)) {
        std::optional<std::string> plain = m_cipher.decipher(chunk, size);
        if (!plain) {
            // Drops the "@" marker so the message shows the bare path, as Lua's own messages do.
            const char* shown = !chunkName ? "?" : chunkName[0] == '@' ? chunkName + 1 : chunkName;
            lua_pushfstring(L, "%s: enciphered chunk does not decipher", shown);
            return LUA_ERRSYNTAX;
        }
        return luaL_loadbuffer(L, plain->data(), plain->size(), chunkName);
    }
    return luaL_loadbuffer(L, size ? chunk : "", size, chunkName);
}

// Compiles the archive's entries into package.preload under their entry names, where require looks
// first; nothing runs until a script requires it. The archive as a whole may be enciphered, and so
// may single entries, since each goes through luaLoadBuffer(). Entries that cannot be read or
// compiled are logged and skipped, and the answer is still true. An entry replaces an earlier
// preload of the same name.
bool CCLuaStack::loadChunksFromZIP(const char* zipFilePath) {
    if (!zipFilePath) return false;
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    std::string full = files->fullPathForFilename(zipFilePath);
    std::string archive;
    if (!files->isAbsolutePath(full) || !readWholeFile(full, archive)) {
        CCLog("[LUA ERROR] cannot read archive %s", full.c_str());
        return false;
    }
    if (m_cipher.isTagged(archive.data(), archive.size())) {
        std::optional<std::string> plain = m_cipher.decipher(archive.data(), archive.size());
        if (!plain) {
            CCLog("[LUA ERROR] archive %s does not decipher", full.c_str());
            return false;
        }
        archive = std::move(*plain);
    }

    lua_State* L = m_state;
    int top = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    lua_getfield(L, -1, "preload");
    // An absolute index, because each chunk pushed in the callback would shift a relative one.
    int preload = lua_gettop(L);
    bool isZip = qz::lua::ZipArchiveReader::forEachEntry(
        archive,
        [&](const std::string& name, qz::lua::ZipArchiveReader::EntryStatus status, const std::string& data) {
            if (status != qz::lua::ZipArchiveReader::EntryStatus::Ok) {
                CCLog("[LUA ERROR] %s: entry '%s' cannot be read", full.c_str(), name.c_str());
                return;
            }
            // An empty entry registers nothing, so require goes on to its other loaders for that
            // name.
            if (data.empty()) return;
            if (luaLoadBuffer(L, data.data(), static_cast<int>(data.size()), name.c_str()) != 0) {
                CCLog("[LUA ERROR] %s: entry '%s' skipped: %s", full.c_str(), name.c_str(),
                      lua_tostring(L, -1));
                lua_pop(L, 1);
                return;
            }
            // Takes the chunk off the stack, so the height is the same for each entry.
            lua_setfield(L, preload, name.c_str());
        });
    lua_settop(L, top);
    if (!isZip) {
        CCLog("[LUA ERROR] %s is no zip archive", full.c_str());
        return false;
    }
    return true;
}

NS_CC_END
