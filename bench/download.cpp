// Package download and unpacking, side by side with the public tools:
//  - a 200 MB file over loopback, fresh and resumed after a cut at 50 %, against the curl command line;
//  - unpacking an archive of 10 000 small files and one of a few large files, against `unzip -qo`.
// All data is made at run time in a temporary folder.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "runtime/foundation/HttpTransfer.h"
#include "sources/AsynDownload.h"
#include "sources/ZipUnpacker.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipBuilder.h"

using cocos2d::extension::AsynDownload;
using qz::test::FileOptions;
using qz::test::HttpPeer;
using qz::test::TempDir;
using qz::test::ZipBuilder;

namespace {

constexpr std::size_t kFileSize = 200u * 1024 * 1024;
constexpr std::size_t kCut = kFileSize / 2;

std::string randomBytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    std::mt19937_64 rng(seed);
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        const std::uint64_t v = rng();
        std::memcpy(&s[i], &v, 8);
    }
    return s;
}

// Compressible text-like bytes, as game resources mostly are.
std::string textBytes(std::size_t n, unsigned seed) {
    static const char* words[] = {"sprite ", "frame ", "texture ", "0.5 ", "{ x = 12, y = 40 } ", "\n"};
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(n + 32);
    while (s.size() < n) {
        s += words[rng() % 6];
    }
    s.resize(n);
    return s;
}

off_t fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

int runCommand(const std::string& command) {
    return std::system(command.c_str());
}

struct World {
    TempDir dir{"qzbench"};
    HttpPeer peer;
    std::string bytes = randomBytes(kFileSize, 1);
    World() {
        qz::http::globalInit();
        peer.addFile("/pkg.bin", bytes);
        FileOptions cut;
        cut.closeAfterBodyBytes = kCut;
        peer.addFile("/cut/pkg.bin", bytes, cut);
        ::mkdir(dir.file("asyn").c_str(), 0777);
        ::mkdir(dir.file("curl").c_str(), 0777);
    }
};

World& world() {
    static World w;
    return w;
}

// One run of the service to its end; the worker's own clock is what counts, the main thread only waits.
bool downloadOnce(const std::string& url, const std::string& folder) {
    AsynDownload download(url, folder);
    if (!download.startDownLoad()) {
        return false;
    }
    // Polled finely: the run loop's wait slices would add tens of milliseconds to every figure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (download.isRunning() && std::chrono::steady_clock::now() < deadline) {
        ::usleep(200);
    }
    return !download.isRunning();
}

// A local file holding the first half, as a cut transfer leaves it.
void prepareHalf(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(world().bytes.data(), 1, kCut, f);
    std::fclose(f);
}

void report(benchmark::State& state, std::size_t fetched, const std::string& path) {
    state.counters["MB_fetched"] = static_cast<double>(fetched) / (1024.0 * 1024.0);
    state.counters["complete"] = fileSize(path) == static_cast<off_t>(kFileSize) ? 1 : 0;
    state.SetBytesProcessed(static_cast<int64_t>(fetched) * state.iterations());
}

// Times `fetch` bringing folder/pkg.bin to the whole file. Before each timed run the file is removed and
// `prepare` (not timed, may be empty) may leave part of it; answering false stops the benchmark.
void transferBench(benchmark::State& state, const char* folder,
                   const std::function<bool(const std::string& path)>& prepare,
                   const std::function<void(const std::string& path)>& fetch) {
    World& w = world();
    const std::string path = w.dir.file(std::string(folder) + "/pkg.bin");
    std::size_t fetched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ::unlink(path.c_str());
        if (prepare && !prepare(path)) {
            break;
        }
        const std::size_t before = w.peer.bodyBytesSent();
        state.ResumeTiming();
        fetch(path);
        fetched = w.peer.bodyBytesSent() - before;
    }
    report(state, fetched, path);
}

void asynDownload(const std::string& url) {
    downloadOnce(world().peer.url(url), world().dir.file("asyn"));
}

void curlCli(const std::string& options, const std::string& path, const std::string& url) {
    runCommand("curl -s " + options + "-o '" + path + "' '" + world().peer.url(url) + "'");
}

void BM_Fresh_AsynDownload(benchmark::State& state) {
    transferBench(state, "asyn", nullptr, [](const std::string&) { asynDownload("/pkg.bin"); });
}

void BM_Fresh_CurlCli(benchmark::State& state) {
    transferBench(state, "curl", nullptr, [](const std::string& path) { curlCli("", path, "/pkg.bin"); });
}

// The first run is cut by the server at 50 % (not timed); the resumed run is what is measured.
void BM_Resumed_AsynDownload(benchmark::State& state) {
    transferBench(
        state, "asyn",
        [&state](const std::string& path) {
            asynDownload("/cut/pkg.bin");
            if (fileSize(path) != static_cast<off_t>(kCut)) {
                state.SkipWithError("the cut run did not leave half of the file");
                return false;
            }
            return true;
        },
        [](const std::string&) { asynDownload("/pkg.bin"); });
}

void BM_Resumed_CurlCli(benchmark::State& state) {
    transferBench(
        state, "curl",
        [](const std::string& path) {
            curlCli("", path, "/cut/pkg.bin");
            if (fileSize(path) != static_cast<off_t>(kCut)) {
                prepareHalf(path);
            }
            return true;
        },
        [](const std::string& path) { curlCli("-C - ", path, "/pkg.bin"); });
}

struct Archives {
    TempDir dir{"qzbenchzip"};
    std::string small = dir.file("small.zip");
    std::string large = dir.file("large.zip");
    Archives() {
        ZipBuilder s;
        for (int i = 0; i < 10000; ++i) {
            s.file("res/d" + std::to_string(i % 100) + "/f" + std::to_string(i) + ".txt", textBytes(2048, i));
        }
        s.writeTo(small);
        ZipBuilder l;
        for (int i = 0; i < 4; ++i) {
            l.file("big/part" + std::to_string(i) + ".bin", textBytes(24u * 1024 * 1024, 100 + i));
        }
        l.writeTo(large);
    }
};

Archives& archives() {
    static Archives a;
    return a;
}

void unpackBench(benchmark::State& state, const std::string& archive, bool withUnzip) {
    TempDir out("qzbenchout");
    for (auto _ : state) {
        state.PauseTiming();
        runCommand("rm -rf '" + out.path() + "/t'");
        const std::string target = out.path() + "/t/";
        ::mkdir(target.c_str(), 0777);
        state.ResumeTiming();
        if (withUnzip) {
            runCommand("unzip -qo '" + archive + "' -d '" + target + "'");
        } else if (!qz::ZipUnpacker::unpack(archive, target).ok()) {
            state.SkipWithError("unpack failed");
            break;
        }
    }
    state.counters["archive_MB"] = static_cast<double>(fileSize(archive)) / (1024.0 * 1024.0);
}

void BM_Unpack10000Small_ZipUnpacker(benchmark::State& s) {
    unpackBench(s, archives().small, false);
}
void BM_Unpack10000Small_UnzipCli(benchmark::State& s) {
    unpackBench(s, archives().small, true);
}
void BM_UnpackFourLarge_ZipUnpacker(benchmark::State& s) {
    unpackBench(s, archives().large, false);
}
void BM_UnpackFourLarge_UnzipCli(benchmark::State& s) {
    unpackBench(s, archives().large, true);
}

void fiveRuns(benchmark::internal::Benchmark* b) {
    b->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Fresh_AsynDownload)->Apply(fiveRuns);
BENCHMARK(BM_Fresh_CurlCli)->Apply(fiveRuns);
BENCHMARK(BM_Resumed_AsynDownload)->Apply(fiveRuns);
BENCHMARK(BM_Resumed_CurlCli)->Apply(fiveRuns);
BENCHMARK(BM_Unpack10000Small_ZipUnpacker)->Apply(fiveRuns);
BENCHMARK(BM_Unpack10000Small_UnzipCli)->Apply(fiveRuns);
BENCHMARK(BM_UnpackFourLarge_ZipUnpacker)->Apply(fiveRuns);
BENCHMARK(BM_UnpackFourLarge_UnzipCli)->Apply(fiveRuns);

BENCHMARK_MAIN();
