// libFuzzer target: the server frame record (read from bytes and written back), the binding helper's number
// rule, and the channel module's script functions called with fuzzer-made arguments on the engine's state.

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cmath>
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "runtime/engine/CCAutoreleasePool.h"
#include "runtime/engine/CCLog.h"
#include "runtime/lua/CCLuaEngine.h"
#include "runtime/lua/CCLuaStack.h"
#include "runtime/lua/LuaBinding.h"
#include "sources/UnionInterfaceMgr.h"
#include "sources/UnionInterfaceMgr_luabinding.h"
#include "sources/msg_json.h"
#include "tests/sources/UnionInterfaceRecorder.h"

namespace {

// The input picks a name by its index, so changing the order or number of entries changes what the
// kept corpus inputs call.
const char* const kFunctions[] = {
    "getInstance", "initInstance", "initSDK",    "openLogin",      "openRecharge", "openUserCenter",
    "openWindows", "cardRecharge", "closeLogin", "rechargeReceive", "takeHeartbeat", "ServerLogin",
    "updateLevel", "updateNickName", "getNickName", "GameExit",    "failLogin",    "reqLogin",
    "reqRegist",   "receiveMsg",   "conveyText",
};

// Installed once as the manager's interface and kept for the whole process; its lists are emptied
// after each input.
UnionInterfaceRecorder& recorder() {
    static UnionInterfaceRecorder* r = [] {
        auto* rec = new UnionInterfaceRecorder();
        UnionInterfaceMgr::setInterface(rec);
        return rec;
    }();
    return *r;
}

// Opens the binding once in the engine's own Lua state. The global fuzzMgr set here is what
// pushArgument later passes as an instance.
cocos2d::CCLuaStack* stack() {
    static cocos2d::CCLuaStack* s = [] {
        cocos2d::CCLuaStack* st = cocos2d::CCLuaEngine::defaultEngine()->getLuaStack();
        lua_State* L = st->getLuaState();
        luaopen_UnionInterfaceMgr_luabinding(L);
        lua_settop(L, 0);
        luaL_dostring(L, "fuzzMgr = UnionInterfaceMgr:getInstance()");
        lua_settop(L, 0);
        return st;
    }();
    return s;
}

// States the rule for numberToInt separately, to compare against: NaN gives 0, values out of range
// clamp, and the rest lose their fraction, so 2.9 gives 2 and -2.9 gives -2. The range tests must
// precede the cast, which is undefined for a double that does not fit.
int32_t referenceInt(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return int32_t(std::trunc(d));
}

void frameRecord(qzfuzz::Cursor& in) {
    // One byte chooses the size, from 12 up to 255 * 4 + 12 = 1032 bytes; take gives fewer when
    // the input runs out.
    const std::string_view bytes = in.take(in.byte() * 4 + 12);
    if (bytes.size() < 12) return;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const int len = msg_json::peekLength(p);
    if (len < 12 || size_t(len) > bytes.size()) return;  // the receive step never hands such a frame on
    const msg_json m = msg_json::fromFrame(p);
    qzfuzz::require(m.len == len && m.body.size() == size_t(len) - 12 && m.frameSize() == size_t(len));
    qzfuzz::require(m.toBytes() == bytes.substr(0, len));
    const msg_json request(int(m.type), std::string(bytes));
    // The request takes all of `bytes` as its body, the old header included, so its length is 12
    // more than that.
    qzfuzz::require(uint16_t(request.len) == uint16_t(12 + bytes.size()) && request.type == m.type);
}

// Pushes exactly one value whatever the choice, because lua_pcall is told the argument count
// separately. Once the input is used up, byte() gives 0 and the remaining arguments are nil.
void pushArgument(lua_State* L, qzfuzz::Cursor& in) {
    switch (in.byte() % 9) {
        case 0: lua_pushnil(L); break;
        case 1: lua_pushboolean(L, in.byte() & 1); break;
        case 2: lua_pushnumber(L, in.f64()); break;
        case 3: lua_pushinteger(L, int32_t(in.u32())); break;
        case 4: {
            const std::string_view s = in.take(in.byte() % 24);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case 5: luaL_dostring(L, "return function() end"); break;
        case 6: lua_newtable(L); break;
        case 7: lua_getglobal(L, "fuzzMgr"); break;
        default: lua_getglobal(L, "UnionInterfaceMgr"); break;
    }
}

}  // namespace

// Runs one input through the frame record, up to three number conversions, and then script calls
// until the bytes run out. The Lua state and the recorder live on between inputs, so the steps
// after the loop clear what the calls left behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Cursor in(data, size);
    frameRecord(in);
    for (int i = in.byte() % 4; i > 0; --i) {
        const double d = in.f64();
        qzfuzz::require(qz::lua::numberToInt(d) == referenceInt(d));
    }

    lua_State* L = stack()->getLuaState();
    UnionInterfaceRecorder& rec = recorder();
    const int top = lua_gettop(L);
    while (!in.empty()) {
        const char* name = kFunctions[in.byte() % (sizeof kFunctions / sizeof *kFunctions)];
        lua_getglobal(L, "UnionInterfaceMgr");
        lua_getfield(L, -1, name);
        // Only the function stays on the stack. The class table is not passed along, so even slot
        // 1 is a fuzzer-made argument.
        lua_remove(L, -2);
        const int args = in.byte() % 8;
        for (int a = 0; a < args; ++a) pushArgument(L, in);
        // A script error is an accepted outcome, as long as it comes with a message.
        if (lua_pcall(L, args, LUA_MULTRET, 0) != 0) qzfuzz::require(lua_isstring(L, -1));
        // The number of results varies with LUA_MULTRET, so the stack is cut back to its starting
        // height, which drops an error message as well.
        lua_settop(L, top);
    }
    // Script strings may hold zero bytes, but none may show up in a recorded call.
    for (const std::string& call : rec.calls) qzfuzz::require(call.find('\0') == std::string::npos);
    // Handlers are removed while their ids are still listed, and before the full collection below.
    for (int h : rec.handlers) stack()->removeScriptHandler(h);
    rec.calls.clear();
    rec.handlers.clear();
    lua_gc(L, LUA_GCCOLLECT, 0);
    cocos2d::CCPoolManager::sharedPoolManager()->pop();
    cocos2d::CCLogCapture::clear();
    return 0;
}
