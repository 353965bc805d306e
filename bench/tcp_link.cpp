// Server link benchmark: round trips from a script's sentMsg to its handler through a loopback echo peer at
// the game's 60 fps, and burst throughput, for 32-byte and 1 KB bodies; then the same exchange done by a
// Lua 5.1 script with LuaSocket (bench/tcp_link.lua) against the same peer, reported beside it.
//
// The design's ceiling: one write per worker pass carries at most 8191 bytes and every pass sleeps 10 ms,
// so at most ~819 KB/s leave the client: 186 frames of 44 bytes (18.6 k frames/s) or 7 frames of 1036 bytes
// (700 frames/s) per pass. Reads take up to 32768 bytes per pass. Deliveries happen once per frame.
#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCLog.h"
#include "runtime/foundation/HttpTransfer.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/lua/CCLuaEngine.h"
#include "sources/MsgEncodeHelper_luabinding.h"
#include "sources/TcpHelper.h"
#include "sources/TcpHelper_luabinding.h"
#include "sources/TcpMgr.h"
#include "tests/support/FramePeer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Link {
    Link() {
        qz::http::globalInit();
        cocos2d::CCLogCapture::setEchoToStderr(false);
        auto* engine = cocos2d::CCLuaEngine::defaultEngine();
        cocos2d::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        luaopen_TcpHelper_luabinding(L);
        luaopen_MsgEncodeHelper_luabinding(L);
        cocos2d::CCDirector::sharedDirector()->setAnimationInterval(1.0 / 60);
        cocos2d::CCDirector::sharedDirector()->startAnimation();
        run("tcp = TcpHelper:newTcp() got = 0 connected = false\n"
            "function onNet(t) if t.name == 'success' then got = got + 1 elseif t.code == 0 then connected = "
            "true end end\n"
            "tcp:connectServer(onNet, '127.0.0.1', " +
            std::to_string(peer.port()) + ")");
        NSRunLoop::mainRunLoop().runUntil([&] { return number("connected") != 0; }, 10);
    }

    void run(const std::string& code) {
        if (luaL_loadbuffer(L, code.data(), code.size(), "bench") || lua_pcall(L, 0, 0, 0)) {
            std::fprintf(stderr, "script error: %s\n", lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    }

    double number(const char* name) {
        lua_getglobal(L, name);
        const double v = lua_isboolean(L, -1) ? lua_toboolean(L, -1) : lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }

    qz::test::FramePeer peer;
    lua_State* L = nullptr;
};

Link& link() {
    static Link* l = new Link();
    return *l;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

void BM_ScriptRoundTrip60fps(benchmark::State& state) {
    Link& l = link();
    const std::string send = "tcp:sentMsg(1, 2, 3, string.rep('x', " + std::to_string(state.range(0)) + "))";
    std::vector<double> ms;
    for (auto _ : state) {
        const double before = l.number("got");
        const auto t0 = Clock::now();
        l.run(send);
        NSRunLoop::mainRunLoop().runUntil([&] { return l.number("got") > before; }, 5);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
    }
    const double frame = 1000.0 / 60;
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["median_frames"] = percentile(ms, 0.5) / frame;
    state.counters["p99_frames"] = percentile(ms, 0.99) / frame;
}
BENCHMARK(BM_ScriptRoundTrip60fps)
    ->Arg(32)
    ->Arg(1024)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ScriptBurstThroughput(benchmark::State& state) {
    Link& l = link();
    const int body = static_cast<int>(state.range(0));
    const int count = body == 32 ? 2000 : 300;
    const std::string send = "for i = 1, " + std::to_string(count) +
                             " do tcp:sentMsg(1, 2, 3, string.rep('x', " + std::to_string(body) + ")) end";
    for (auto _ : state) {
        const double target = l.number("got") + count;
        const auto t0 = Clock::now();
        l.run(send);
        NSRunLoop::mainRunLoop().runUntil([&] { return l.number("got") >= target; }, 60);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * count * (body + 12));
}
BENCHMARK(BM_ScriptBurstThroughput)
    ->Arg(32)
    ->Arg(1024)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The LuaSocket script against the same peer; its figures become this benchmark's counters.
void BM_LuaSocketScript(benchmark::State& state) {
    Link& l = link();
    const std::string command =
        "lua5.1 " QZ_SOURCE_DIR "/bench/tcp_link.lua " + std::to_string(l.peer.port()) + " 300";
    for (auto _ : state) {
        FILE* p = popen(command.c_str(), "r");
        if (!p) {
            state.SkipWithError("cannot run lua5.1");
            return;
        }
        char name[64];
        double value = 0;
        while (std::fscanf(p, "%63s %lf", name, &value) == 2) state.counters[name] = value;
        if (pclose(p) != 0) state.SkipWithError("the LuaSocket script failed (is lua-socket installed?)");
    }
}
BENCHMARK(BM_LuaSocketScript)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
