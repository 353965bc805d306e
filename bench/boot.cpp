// Whole-process boot: from process start to the first line of the start-up script, which exits at once.
// Side by side: the plain lua5.1 interpreter running the same (deciphered) script.
#include <benchmark/benchmark.h>

#include <string>

#include "tests/support/HostProcess.h"
#include "tests/support/TempDir.h"

using qz::test::buildProgram;
using qz::test::runProcess;

namespace {

// Exits in its first statement, so a run costs little beyond starting up and shutting down.
const char* kScript = "os.exit(0)\n";

// Prepares a minimal bundle: the enciphered start-up script and a framework archive holding one
// trivial module. The plain script stays beside it for the interpreter run.
struct Fixture {
    qz::test::TempDir dir{"qzboot"};
    Fixture() {
        dir.write("plain/main.lua", kScript);
        dir.write("fw/fw/a.lua", "return {}\n");
        // The folder has to exist before the tool writes the enciphered script into it.
        dir.makeFolder("bundle/scripts");
        runProcess(buildProgram("tools/qzpack"), {"encipher", dir.file("plain/main.lua"), dir.file("bundle/scripts/main.lua")}, 30);
        runProcess(buildProgram("tools/qzpack"),
                   {"archive", dir.file("fw"), dir.file("bundle/res/framework_precompiled.zip"), "--tag-entries"}, 30);
    }
};

// Built on first use and shared by both benchmarks; each fetches it before its loop, so the
// packing is not timed.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_QzhostBoot(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        // The fixture does not make the home folder; qzhost creates its layout itself.
        auto r = runProcess(buildProgram("qzhost"), {"--bundle", f.dir.file("bundle"), "--home", f.dir.file("home")}, 30);
        if (r.exitCode != 0) state.SkipWithError("qzhost failed");
    }
}

void BM_PlainLuaInterpreter(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        // Reads the plain script, as this interpreter cannot run the enciphered copy.
        auto r = runProcess("/usr/bin/lua5.1", {f.dir.file("plain/main.lua")}, 30);
        if (r.exitCode != 0) state.SkipWithError("lua5.1 failed");
    }
}

}  // namespace

BENCHMARK(BM_QzhostBoot)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PlainLuaInterpreter)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
