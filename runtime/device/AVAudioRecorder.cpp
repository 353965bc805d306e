/*
 * Simulates a microphone recorder that writes WAV files. Nothing is captured while it runs:
 * record() loads the samples of an optional source file, shared by all recorders, and notes the
 * clock. Elapsed time then decides how many samples count as heard, both for the meters and for
 * the file that stop() writes in one go. Where the source is shorter than the recording, or there
 * is none, the rest is silence.
 */
#include "runtime/device/AVAudioRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "runtime/device/AVAudioSession.h"
#include "runtime/foundation/Clock.h"

namespace {

constexpr float kSilenceDb = -160.0f;

std::string& sourcePath() {
    static std::string path;
    return path;
}

// Each byte is widened to unsigned before its shift; as an int, a top byte of 128 or more would
// overflow when shifted by 24.
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// The samples of a mono linear PCM WAV at `rate` as 16-bit values; false for anything else.
bool readSource(const std::string& path, double rate, std::vector<int16_t>* samples) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;

    int bits = 0;
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= size;) {
        const uint32_t length = le32(p + at + 4);
        const size_t body = at + 8;
        // Compared by subtraction, which cannot wrap because the loop condition keeps `body`
        // within `size`. A chunk claiming more bytes than remain rejects the file.
        if (length > size - body) return false;
        if (std::memcmp(p + at, "fmt ", 4) == 0) {
            if (length < 16) return false;
            const uint16_t format = le16(p + body);
            const uint16_t channels = le16(p + body + 2);
            const uint32_t sampleRate = le32(p + body + 4);
            bits = le16(p + body + 14);
            if (format != 1 || channels != 1 || sampleRate != rate || (bits != 8 && bits != 16)) return false;
            haveFormat = true;
        } else if (std::memcmp(p + at, "data", 4) == 0) {
            if (!haveFormat) return false;
            samples->clear();
            if (bits == 8) {
                // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128
                // becomes 0 and 255 becomes 32512.
                for (size_t i = 0; i < length; ++i)
                    samples->push_back(int16_t((int(p[body + i]) - 128) * 256));
            } else {
                for (size_t i = 0; i + 1 < length; i += 2) samples->push_back(int16_t(le16(p + body + i)));
            }
            return true;
        }
        at = body + length + (length & 1);  // chunks are padded to even sizes
    }
    return false;
}

}  // namespace

std::shared_ptr<AVAudioRecorder> AVAudioRecorder::initWithURL(const std::string& path,
                                                              const AVAudioRecorderSettings& settings,
                                                              std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return std::shared_ptr<AVAudioRecorder>();
    };
    if (path.empty()) return fail("no file to record into");
    if (settings.formatID != kAudioFormatLinearPCM) return fail("only linear PCM can be recorded");
    if (settings.numberOfChannels != 1) return fail("the microphone has one channel");
    if (settings.linearPCMBitDepth != 8 && settings.linearPCMBitDepth != 16)
        return fail("bit depth 8 or 16 only");
    // The WAV header holds the rate as an integer, so a fractional rate is refused here and the
    // cast in writeFile loses nothing.
    if (settings.sampleRate < 8000 || settings.sampleRate > 48000 ||
        settings.sampleRate != std::floor(settings.sampleRate)) {
        return fail("unsupported sample rate");
    }
    return std::shared_ptr<AVAudioRecorder>(new AVAudioRecorder(path, settings));
}

AVAudioRecorder::AVAudioRecorder(std::string path, const AVAudioRecorderSettings& settings)
    : path_(std::move(path)), settings_(settings) {}

AVAudioRecorder::~AVAudioRecorder() {
    // A recorder dropped while running still writes its file.
    stop();
}

bool AVAudioRecorder::prepareToRecord() {
    if (recording_) return true;
    // Writing a header with no samples creates or empties the file, so a path that cannot be
    // opened fails here and not at the end of the recording.
    prepared_ = writeFile(0);
    return prepared_;
}

bool AVAudioRecorder::record() {
    if (recording_) return true;
    if (!AVAudioSession::sharedInstance()->canRecord()) return false;
    std::vector<int16_t> samples;
    const std::string source = sampleSource();
    // The source is checked before prepareToRecord touches the file, so an unreadable or
    // mismatched source does not empty an earlier recording by way of this call.
    if (!source.empty() && !readSource(source, settings_.sampleRate, &samples)) return false;
    if (!prepared_ && !prepareToRecord()) return false;
    source_ = std::move(samples);
    start_ = Clock::now();
    meteredUpTo_ = 0;
    averagePower_ = peakPower_ = kSilenceDb;
    recording_ = true;
    return true;
}

void AVAudioRecorder::stop() {
    if (!recording_) return;
    // Taken while recording_ is still true, since currentTime() answers 0 afterwards and the file
    // would come out empty.
    const int64_t samples = samplesAt(currentTime());
    recording_ = false;
    prepared_ = false;
    writeFile(samples);
}

double AVAudioRecorder::currentTime() const {
    if (!recording_) return 0;
    return std::max(0.0, Clock::now() - start_);
}

// At 8000 Hz, 1.9999999999 s gives 15999.9999992; the allowance lifts it over 16000, where a plain
// floor would give 15999.
int64_t AVAudioRecorder::samplesAt(double seconds) const {
    // The small allowance keeps a whole number of seconds from losing its last sample to rounding.
    return static_cast<int64_t>(std::floor(seconds * settings_.sampleRate + 1e-6));
}

int16_t AVAudioRecorder::sampleAt(int64_t index) const {
    return index < static_cast<int64_t>(source_.size()) ? source_[static_cast<size_t>(index)] : int16_t(0);
}

void AVAudioRecorder::updateMeters() {
    if (!metering_ || !recording_) return;
    const int64_t end = samplesAt(currentTime());
    // With no new sample since the last update the old readings stay, and the division by the
    // window's length below cannot be by zero.
    if (end <= meteredUpTo_) return;
    double sumSquares = 0;
    double peak = 0;
    for (int64_t i = meteredUpTo_; i < end; ++i) {
        const double v = sampleAt(i) / 32768.0;
        sumSquares += v * v;
        peak = std::max(peak, std::fabs(v));
    }
    const double rms = std::sqrt(sumSquares / double(end - meteredUpTo_));
    // Full scale is 0 dB, and a level of 0.5 gives about -6.02. Zero is handled apart because its
    // logarithm is minus infinity.
    auto toDb = [](double level) {
        return level <= 0 ? kSilenceDb : std::max(kSilenceDb, static_cast<float>(20.0 * std::log10(level)));
    };
    averagePower_ = toDb(rms);
    peakPower_ = toDb(peak);
    meteredUpTo_ = end;
}

float AVAudioRecorder::averagePowerForChannel(int channel) const {
    return metering_ && channel == 0 ? averagePower_ : kSilenceDb;
}

float AVAudioRecorder::peakPowerForChannel(int channel) const {
    return metering_ && channel == 0 ? peakPower_ : kSilenceDb;
}

bool AVAudioRecorder::writeFile(int64_t samples) const {
    const int bytesPerSample = settings_.linearPCMBitDepth / 8;
    const auto rate = static_cast<uint32_t>(settings_.sampleRate);
    const uint64_t dataBytes = uint64_t(samples) * uint64_t(bytesPerSample);
    // The RIFF size field is 32 bits wide and counts the data plus the 36 header bytes after it: 4
    // for "WAVE", 24 for the format chunk and 8 for the data chunk's head.
    if (dataBytes > 0xFFFFFFFFull - 36) return false;

    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    put32(out, uint32_t(36 + dataBytes));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);  // linear PCM
    put16(out, 1);  // one channel
    put32(out, rate);
    put32(out, rate * uint32_t(bytesPerSample));
    put16(out, uint16_t(bytesPerSample));
    put16(out, uint16_t(settings_.linearPCMBitDepth));
    out += "data";
    put32(out, uint32_t(dataBytes));
    for (int64_t i = 0; i < samples; ++i) {
        const int16_t v = sampleAt(i);
        if (bytesPerSample == 1) {
            // The reverse of the 8-bit reading: -32768 becomes 0, 0 becomes 128 and 32767 becomes
            // 255.
            out.push_back(static_cast<char>((v >> 8) + 128));
        } else {
            put16(out, static_cast<uint16_t>(v));
        }
    }

    FILE* file = std::fopen(path_.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose stands first so that the file is closed even after a short write; it also reports
    // errors from flushing buffered bytes.
    return std::fclose(file) == 0 && written;
}

void AVAudioRecorder::setSampleSource(const std::string& wavPath) {
    sourcePath() = wavPath;
}

std::string AVAudioRecorder::sampleSource() {
    return sourcePath();
}
