#include "sources/ios/Recorder/VoiceFileCodec.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "sources/ios/Recorder/VoicePendingFile.h"

namespace {

// Bytes per frame, header included, by frame type. Speech modes 0..7: r(r(rate / 50 / 8) + 0.5) with
// r(x) = (int)(x + 0.5). Type 8 is comfort noise (5 bytes of parameters), 15 no data (the header alone);
// 9..14 are not used by AMR-NB files (-1).
constexpr int kFrameBytes[16] = {13, 14, 16, 18, 20, 21, 27, 32, 6, -1, -1, -1, -1, -1, -1, 1};

// The RIFF and data size fields of the output are 32-bit: 40 + 320 x frames must fit.
constexpr int kMaxWaveFrames = static_cast<int>((UINT32_MAX - 40u) / (2u * kAmrSamplesPerFrame));

uint32_t readLE32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putLE16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void putLE32(unsigned char* p, uint32_t v) {
    putLE16(p, static_cast<uint16_t>(v));
    putLE16(p + 2, static_cast<uint16_t>(v >> 16));
}

VoiceCodecStatus report(VoiceCodecStatus* out, VoiceCodecStatus status) {
    if (out) {
        *out = status;
    }
    return status;
}

int fail(VoiceCodecStatus* out, VoiceCodecStatus status) {
    report(out, status);
    return 0;
}

// Paths reach the codec as zero-terminated ASCII text.
bool validPath(const char* path) {
    if (!path || !*path) {
        return false;
    }
    for (const char* p = path; *p; ++p) {
        if (static_cast<unsigned char>(*p) > 0x7f) {
            return false;
        }
    }
    return true;
}

class InputFile {
  public:
    explicit InputFile(const char* path) : file_(std::fopen(path, "rb")) {}
    ~InputFile() {
        if (file_) {
            std::fclose(file_);
        }
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    FILE* get() const { return file_; }

  private:
    FILE* file_;
};

struct EncoderState {
    void* state = Encoder_Interface_init(0);
    ~EncoderState() {
        if (state) {
            Encoder_Interface_exit(state);
        }
    }
};

struct DecoderState {
    void* state = Decoder_Interface_init();
    ~DecoderState() {
        if (state) {
            Decoder_Interface_exit(state);
        }
    }
};

VoiceCodecStatus skipToData(FILE* file, int64_t* dataBytes) {
    off_t pos = ::ftello(file);
    if (pos < 0 || ::fseeko(file, 0, SEEK_END) != 0) {
        return VoiceCodecStatus::BadHeader;
    }
    const off_t end = ::ftello(file);
    if (end < 0 || ::fseeko(file, pos, SEEK_SET) != 0) {
        return VoiceCodecStatus::BadHeader;
    }
    unsigned char riff[12];
    if (std::fread(riff, 1, sizeof riff, file) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        return VoiceCodecStatus::BadHeader;
    }
    pos += sizeof riff;
    // The first chunk is the format chunk and is skipped by its size whatever it is called; the samples
    // follow the first "data" chunk after it. Every step moves at least 8 bytes forward and no step passes
    // the end, so this ends on any input.
    for (bool formatChunk = true;; formatChunk = false) {
        unsigned char chunk[8];
        if (end - pos < off_t(sizeof chunk) || std::fread(chunk, 1, sizeof chunk, file) != sizeof chunk) {
            return VoiceCodecStatus::BadChunk;
        }
        pos += sizeof chunk;
        const int64_t size = readLE32(chunk + 4);
        if (!formatChunk && std::memcmp(chunk, "data", 4) == 0) {
            *dataBytes = std::min<int64_t>(size, end - pos);
            return VoiceCodecStatus::Ok;
        }
        if (size > end - pos) {
            return VoiceCodecStatus::BadChunk;
        }
        pos += static_cast<off_t>(size);
        if (::fseeko(file, pos, SEEK_SET) != 0) {
            return VoiceCodecStatus::BadChunk;
        }
    }
}

bool writeSamples(FILE* file, const short* samples) {
    unsigned char bytes[2 * kAmrSamplesPerFrame];
    for (int i = 0; i < kAmrSamplesPerFrame; ++i) {
        putLE16(bytes + 2 * i, static_cast<uint16_t>(samples[i]));
    }
    return std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
}

}  // namespace

const char* VoiceCodecStatusName(VoiceCodecStatus status) {
    switch (status) {
        case VoiceCodecStatus::Ok:
            return "ok";
        case VoiceCodecStatus::BadPath:
            return "bad path";
        case VoiceCodecStatus::OpenFailed:
            return "cannot open source";
        case VoiceCodecStatus::CreateFailed:
            return "cannot create output";
        case VoiceCodecStatus::BadHeader:
            return "bad file header";
        case VoiceCodecStatus::BadChunk:
            return "bad WAV chunk";
        case VoiceCodecStatus::BadFrame:
            return "bad AMR frame";
        case VoiceCodecStatus::Unsupported:
            return "unsupported sample format";
        case VoiceCodecStatus::TooLong:
            return "too long";
        case VoiceCodecStatus::CodecFailed:
            return "codec failed";
        case VoiceCodecStatus::WriteFailed:
            return "write failed";
    }
    return "unknown";
}

int AmrFrameSize(int mode) {
    if (mode < 0 || mode >= int(std::size(kFrameBytes))) {
        return -1;
    }
    return kFrameBytes[mode];
}

int64_t SkipToPCMAudioData(FILE* file) {
    int64_t bytes = 0;
    return skipToData(file, &bytes) == VoiceCodecStatus::Ok ? bytes : -1;
}

int ReadPCMFrame(short samples[kAmrSamplesPerFrame], FILE* file, int channels, int bits) {
    if (channels != 1 || bits != 8) {
        return 0;
    }
    unsigned char bytes[kAmrSamplesPerFrame];
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) {
        return 0;
    }
    // The unsigned sample keeps its 128 offset; the encoder's input high-pass removes the DC.
    for (int i = 0; i < kAmrSamplesPerFrame; ++i) {
        samples[i] = static_cast<short>(bytes[i] << 7);
    }
    return int(sizeof bytes);
}

bool WriteWAVEFileHeader(FILE* file, int frames) {
    if (frames < 0 || frames > kMaxWaveFrames) {
        return false;
    }
    const uint32_t dataBytes = uint32_t(frames) * 2u * kAmrSamplesPerFrame;
    unsigned char h[kWaveHeaderBytes] = {};
    std::memcpy(h, "RIFF", 4);
    putLE32(h + 4, 40 + dataBytes);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    putLE32(h + 16, 20);
    putLE16(h + 20, 1);
    putLE16(h + 22, 1);
    putLE32(h + 24, 8000);
    putLE32(h + 28, 16000);
    putLE16(h + 32, 2);
    putLE16(h + 34, 16);
    // h[36..39] stay zero: the four bytes that end the 20-byte format block.
    std::memcpy(h + 40, "data", 4);
    putLE32(h + 44, dataBytes);
    return std::fwrite(h, 1, sizeof h, file) == sizeof h;
}

AmrFrameRead ReadAMRFrameFirst(FILE* file, unsigned char frame[kAmrMaxFrameBytes], int* size,
                               unsigned char* header) {
    std::memset(frame, 0, kAmrMaxFrameBytes);
    const int c = std::fgetc(file);
    if (c != EOF) {
        frame[0] = static_cast<unsigned char>(c);
    }
    const int bytes = AmrFrameSize((frame[0] >> 3) & 15);
    if (bytes < 0) {
        return AmrFrameRead::Bad;
    }
    if (c != EOF && bytes > 1) {
        (void)std::fread(frame + 1, 1, size_t(bytes - 1), file);  // a short read leaves zeros
    }
    *size = bytes;
    *header = frame[0];
    return AmrFrameRead::Frame;
}

AmrFrameRead ReadAMRFrame(FILE* file, unsigned char frame[kAmrMaxFrameBytes], int* size,
                          unsigned char* header) {
    // A byte that is no frame header is stray (left by a writer or a damaged copy) and skipped, so one bad
    // byte costs nothing; the skip ends at the next header or at the end of the file.
    int c = std::fgetc(file);
    while (c != EOF && AmrFrameSize((c >> 3) & 15) < 0) {
        c = std::fgetc(file);
    }
    if (c == EOF) {
        return AmrFrameRead::End;
    }
    const int bytes = AmrFrameSize((c >> 3) & 15);
    frame[0] = static_cast<unsigned char>(c);
    if (bytes > 1 && std::fread(frame + 1, 1, size_t(bytes - 1), file) != size_t(bytes - 1)) {
        return AmrFrameRead::End;
    }
    *size = bytes;
    *header = frame[0];
    return AmrFrameRead::Frame;
}

int EncodeWAVEFileToAMRFile(const char* wav, const char* amr, int channels, int bits,
                            VoiceCodecStatus* status) {
    if (!validPath(wav) || !validPath(amr)) {
        return fail(status, VoiceCodecStatus::BadPath);
    }
    if (channels != 1 || bits != 8) {
        return fail(status, VoiceCodecStatus::Unsupported);
    }
    InputFile in(wav);
    if (!in.get()) {
        return fail(status, VoiceCodecStatus::OpenFailed);
    }
    int64_t dataBytes = 0;
    if (VoiceCodecStatus s = skipToData(in.get(), &dataBytes); s != VoiceCodecStatus::Ok) {
        return fail(status, s);
    }
    VoicePendingFile out(amr);
    if (!out.get()) {
        return fail(status, VoiceCodecStatus::CreateFailed);
    }
    if (std::fwrite(kAmrMagic, 1, 6, out.get()) != 6) {
        return fail(status, VoiceCodecStatus::WriteFailed);
    }
    EncoderState encoder;
    if (!encoder.state) {
        return fail(status, VoiceCodecStatus::CodecFailed);
    }
    int frames = 0;
    short samples[kAmrSamplesPerFrame];
    unsigned char encoded[64];
    // Samples run to the end of the file, whatever the data chunk's size says: a recorder stopped before it
    // could finish its header leaves a size that is too small. A partial last frame is dropped.
    while (ReadPCMFrame(samples, in.get(), channels, bits) != 0) {
        const int n = Encoder_Interface_Encode(encoder.state, MR122, samples, encoded, 0);
        if (n <= 0 || n > int(sizeof encoded)) {
            return fail(status, VoiceCodecStatus::CodecFailed);
        }
        if (std::fwrite(encoded, 1, size_t(n), out.get()) != size_t(n)) {
            return fail(status, VoiceCodecStatus::WriteFailed);
        }
        ++frames;
    }
    if (!out.commit()) {
        return fail(status, VoiceCodecStatus::WriteFailed);
    }
    report(status, VoiceCodecStatus::Ok);
    return frames;
}

int DecodeAMRFileToWAVEFile(const char* amr, const char* wav, VoiceCodecStatus* status) {
    if (!validPath(amr) || !validPath(wav)) {
        return fail(status, VoiceCodecStatus::BadPath);
    }
    InputFile in(amr);
    if (!in.get()) {
        return fail(status, VoiceCodecStatus::OpenFailed);
    }
    char magic[6];
    if (std::fread(magic, 1, sizeof magic, in.get()) != sizeof magic ||
        std::memcmp(magic, kAmrMagic, 6) != 0) {
        return fail(status, VoiceCodecStatus::BadHeader);
    }
    VoicePendingFile out(wav);
    if (!out.get()) {
        return fail(status, VoiceCodecStatus::CreateFailed);
    }
    if (!WriteWAVEFileHeader(out.get(), 0)) {
        return fail(status, VoiceCodecStatus::WriteFailed);
    }
    DecoderState decoder;
    if (!decoder.state) {
        return fail(status, VoiceCodecStatus::CodecFailed);
    }
    unsigned char frame[kAmrMaxFrameBytes];
    int size = 0;
    unsigned char header = 0;
    short samples[kAmrSamplesPerFrame];
    int frames = 0;
    // The first frame is always decoded, even from a file holding only the magic (a zeroed frame).
    AmrFrameRead read = ReadAMRFrameFirst(in.get(), frame, &size, &header);
    while (read == AmrFrameRead::Frame) {
        if (frames == kMaxWaveFrames) {
            return fail(status, VoiceCodecStatus::TooLong);
        }
        Decoder_Interface_Decode(decoder.state, frame, samples, 0);
        if (!writeSamples(out.get(), samples)) {
            return fail(status, VoiceCodecStatus::WriteFailed);
        }
        ++frames;
        read = ReadAMRFrame(in.get(), frame, &size, &header);
    }
    if (read == AmrFrameRead::Bad) {
        return fail(status, VoiceCodecStatus::BadFrame);
    }
    if (std::fseek(out.get(), 0, SEEK_SET) != 0 || !WriteWAVEFileHeader(out.get(), frames) || !out.commit()) {
        return fail(status, VoiceCodecStatus::WriteFailed);
    }
    report(status, VoiceCodecStatus::Ok);
    return frames;
}
