#pragma once
// Fixture builders for the voice codec tests: temporary folders, hand-made WAV and AMR bytes, a spoken phrase
// made by espeak-ng and sox, and level measures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace voicetest {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "voicecodec-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

    // Names in the folder, to show that a failed conversion left nothing behind.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path_)) {
            out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    fs::path path_;
};

inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void append(Bytes& b, const std::string& text) {
    b.insert(b.end(), text.begin(), text.end());
}
inline void append(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}
inline void appendLE16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void appendLE32(Bytes& b, uint32_t v) {
    appendLE16(b, uint16_t(v));
    appendLE16(b, uint16_t(v >> 16));
}
inline uint32_t le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

struct Chunk {
    std::string id;
    Bytes body;
    uint32_t declaredSize = UINT32_MAX;  // UINT32_MAX: the body's real size
};

inline Bytes pcmFormatBody() {
    Bytes f;
    appendLE16(f, 1);     // linear PCM
    appendLE16(f, 1);     // mono
    appendLE32(f, 8000);  // samples per second
    appendLE32(f, 8000);  // bytes per second
    appendLE16(f, 1);     // block align
    appendLE16(f, 8);     // bits per sample
    return f;
}

// A RIFF/WAVE file of the given chunks, in order.
inline Bytes riffWave(const std::vector<Chunk>& chunks) {
    Bytes body;
    append(body, "WAVE");
    for (const Chunk& c : chunks) {
        append(body, c.id);
        appendLE32(body, c.declaredSize == UINT32_MAX ? uint32_t(c.body.size()) : c.declaredSize);
        append(body, c.body);
    }
    Bytes out;
    append(out, "RIFF");
    appendLE32(out, uint32_t(body.size()));
    append(out, body);
    return out;
}

// Mono 8-bit 8000 Hz WAV as the recorder writes it.
inline Bytes wav8(const Bytes& samples) {
    return riffWave({{"fmt ", pcmFormatBody()}, {"data", samples}});
}

// Unsigned 8-bit sine tone around the 128 midpoint.
inline Bytes tone8(double seconds, double hz, double amplitude) {
    Bytes s(size_t(seconds * 8000));
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = uint8_t(std::lround(128 + amplitude * std::sin(2 * M_PI * hz * double(i) / 8000)));
    }
    return s;
}

// The signed 16-bit signal the encoder sees for 8-bit samples (x 128), without the DC that it filters out.
inline std::vector<double> centred16(const Bytes& samples8) {
    std::vector<double> out;
    out.reserve(samples8.size());
    for (uint8_t s : samples8) {
        out.push_back((double(s) - 128) * 128);
    }
    return out;
}

inline double rms(const std::vector<double>& x, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, x.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        sum += x[i] * x[i];
    }
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// Correlation of 20 ms RMS envelopes: the words come back where they were, whatever the codec's delay.
inline double envelopeCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ea, eb;
    for (size_t at = 0; at + 160 <= std::min(a.size(), b.size()); at += 160) {
        ea.push_back(rms(a, at, at + 160));
        eb.push_back(rms(b, at, at + 160));
    }
    const size_t n = ea.size();
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) {
        ma += ea[i] / double(n);
        mb += eb[i] / double(n);
    }
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < n; ++i) {
        sab += (ea[i] - ma) * (eb[i] - mb);
        saa += (ea[i] - ma) * (ea[i] - ma);
        sbb += (eb[i] - mb) * (eb[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

// The 16-bit samples of a decoded WAV (after its 48-byte header).
inline std::vector<double> samples16(const Bytes& wav) {
    std::vector<double> out;
    for (size_t at = 48; at + 1 < wav.size(); at += 2) {
        out.push_back(double(int16_t(uint16_t(wav[at] | wav[at + 1] << 8))));
    }
    return out;
}

inline double decibels(double ratio) {
    return 20 * std::log10(ratio);
}

inline bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A spoken phrase as the recorder would store it: 8000 Hz, mono, unsigned 8-bit. The dither (repeatable with
// -R) keeps the pauses from being digital silence, so a peer encoder writes no comfort-noise frames in them.
// The folder comes from mkdtemp, so it is safe to put in the command.
inline std::string makeSpokenPhrase(const TempDir& dir) {
    const std::string raw = dir.file("spoken-raw.wav");
    const std::string wav = dir.file("spoken.wav");
    EXPECT_TRUE(run("espeak-ng -w '" + raw + "' 'Meet me at the north gate when the bell rings twice'"))
        << "espeak-ng is needed (scripts/bootstrap installs it)";
    EXPECT_TRUE(run("sox -R '" + raw + "' -r 8000 -b 8 -e unsigned-integer -c 1 '" + wav + "'"))
        << "sox is needed (scripts/bootstrap installs it)";
    return wav;
}

// Sample bytes of a WAV whose only chunks are "fmt " and "data" (as sox writes it).
inline Bytes dataOf(const Bytes& wav) {
    size_t at = 12;
    while (at + 8 <= wav.size()) {
        const uint32_t size = le32(wav, at + 4);
        if (std::equal(wav.begin() + long(at), wav.begin() + long(at) + 4, "data")) {
            return Bytes(wav.begin() + long(at) + 8,
                         wav.begin() + long(std::min<size_t>(wav.size(), at + 8 + size)));
        }
        at += 8 + size;
    }
    return {};
}

}  // namespace voicetest
