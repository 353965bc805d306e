// Voice codec speed as a real-time factor (seconds of audio converted per second of wall time) for 60 s of
// speech, beside sox converting the same files with the same AMR-NB library. sox runs as a child process, so
// its figures include one process start per conversion (a few milliseconds), as a user running it would see.
//
// Needs espeak-ng and sox (scripts/bootstrap installs both). Run: build/bench/bench_voice_codec

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sources/ios/Recorder/VoiceFileCodec.h"

namespace {

namespace fs = std::filesystem;

constexpr double kSeconds = 60;

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

struct Speech {
    std::string dir;
    std::string wav;  // 60 s, 8000 Hz, mono, unsigned 8-bit, as the recorder writes it
    std::string amr;  // the same speech as our encoder writes it, decoded by both sides
    bool ok = false;

    Speech() {
        char tmpl[] = "/tmp/voice-bench-XXXXXX";
        if (!mkdtemp(tmpl)) {
            return;
        }
        dir = tmpl;
        wav = dir + "/speech.wav";
        amr = dir + "/speech.amr";
        std::string text;
        for (int i = 0; i < 8; ++i) {
            text +=
                "The caravan leaves the northern gate at dawn, so gather your supplies and meet the others "
                "by the well. Bring water, a lantern and the map we found in the old tower last winter. ";
        }
        const std::string raw = dir + "/raw.wav";
        ok = run("espeak-ng -w '" + raw + "' '" + text + "'") &&
             run("sox -R '" + raw + "' -r 8000 -b 8 -e unsigned-integer -c 1 '" + wav + "' trim 0 60") &&
             fs::file_size(wav) >= 8000 * 60 &&
             EncodeWAVEFileToAMRFile(wav.c_str(), amr.c_str(), 1, 8) == int(kSeconds * 50);
    }
    ~Speech() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const Speech& speech() {
    static const Speech s;
    return s;
}

void setRealTimeFactor(benchmark::State& state) {
    state.counters["rtf"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

bool ready(benchmark::State& state) {
    if (!speech().ok) {
        state.SkipWithError("could not make 60 s of speech (needs espeak-ng and sox)");
        return false;
    }
    return true;
}

void BM_EncodeWavToAmr(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    const std::string out = speech().dir + "/ours.amr";
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncodeWAVEFileToAMRFile(speech().wav.c_str(), out.c_str(), 1, 8));
    }
    setRealTimeFactor(state);
}

void BM_DecodeAmrToWav(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    const std::string out = speech().dir + "/ours.wav";
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeAMRFileToWAVEFile(speech().amr.c_str(), out.c_str()));
    }
    setRealTimeFactor(state);
}

void BM_SoxEncodeWavToAmr(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    const std::string command = "sox '" + speech().wav + "' -C 7 -t amr-nb '" + speech().dir + "/sox.amr'";
    for (auto _ : state) {
        if (!run(command)) {
            state.SkipWithError("sox failed");
            return;
        }
    }
    setRealTimeFactor(state);
}

void BM_SoxDecodeAmrToWav(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    const std::string command = "sox -t amr-nb '" + speech().amr + "' -b 16 '" + speech().dir + "/sox.wav'";
    for (auto _ : state) {
        if (!run(command)) {
            state.SkipWithError("sox failed");
            return;
        }
    }
    setRealTimeFactor(state);
}

}  // namespace

BENCHMARK(BM_EncodeWavToAmr)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoxEncodeWavToAmr)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeAmrToWav)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoxDecodeAmrToWav)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
