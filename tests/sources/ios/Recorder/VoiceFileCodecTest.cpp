// The file codec: frame layout per mode against the real codec and a peer's files, the WAV chunk walk, and
// malformed or truncated input.

#include <gtest/gtest.h>
#include <opencore-amrnb/interf_enc.h>

#include "sources/ios/Recorder/VoiceFileCodec.h"
#include "tests/sources/ios/Recorder/VoiceFixtures.h"

using namespace voicetest;

namespace {

// Six bytes, so the first frame header of a file is at offset 6, where the walks below start.
const Bytes kMagic{'#', '!', 'A', 'M', 'R', '\n'};

// `count` 12.2 kbit/s frames of a tone, as the encoder writes them (magic not included).
Bytes mr122Frames(const TempDir& dir, int count) {
    // The duration is chosen to give exactly `count` frames: 5 frames are 0.1 s, or 800 one-byte
    // samples. The result holds 32 bytes a frame, so callers can cut it at multiples of 32.
    writeFile(dir.file("frames.wav"), wav8(tone8(double(count) * 160 / 8000, 500, 50)));
    EXPECT_EQ(EncodeWAVEFileToAMRFile(dir.file("frames.wav").c_str(), dir.file("frames.amr").c_str(), 1, 8),
              count);
    const Bytes amr = readFile(dir.file("frames.amr"));
    // The error_code overloads do not throw. Both work files are removed so that the caller's
    // directory holds no trace of them.
    std::error_code ec;
    fs::remove(dir.file("frames.wav"), ec);
    fs::remove(dir.file("frames.amr"), ec);
    return Bytes(amr.begin() + 6, amr.end());
}

TEST(VoiceFileCodec, FrameSizeTableMatchesTheEncoderInEveryMode) {
    // The argument 0 turns discontinuous transmission off, so each call returns a speech frame of
    // the mode it asks for, even on quiet input.
    void* encoder = Encoder_Interface_init(0);
    ASSERT_NE(encoder, nullptr);
    short speech[160];
    for (int i = 0; i < 160; ++i) {
        speech[i] = short(8000 * std::sin(2 * M_PI * 440 * i / 8000.0));
    }
    for (int mode = 0; mode <= 7; ++mode) {
        // Larger than the longest frame, which is 32 bytes in mode 7.
        unsigned char out[64];
        const int bytes = Encoder_Interface_Encode(encoder, Mode(mode), speech, out, 0);
        // The encoder's return value counts the header byte, so AmrFrameSize must count it too: it
        // is the full step from one header to the next.
        EXPECT_EQ(AmrFrameSize(mode), bytes) << "mode " << mode;
        // The frame type sits in bits 3 to 6 of the header byte. For mode 7 the header 0x3C
        // shifted right by 3 is 7.
        EXPECT_EQ((out[0] >> 3) & 15, mode);
    }
    Encoder_Interface_exit(encoder);

    // With discontinuous transmission, silence gives comfort-noise and no-data frames.
    void* dtx = Encoder_Interface_init(1);
    ASSERT_NE(dtx, nullptr);
    short silence[160] = {};
    bool seen[16] = {};
    // Fifty frames are one second of silence, long enough for the encoder to stop sending speech
    // frames and go through both of its silence types, which are recorded in `seen`.
    for (int frame = 0; frame < 50; ++frame) {
        unsigned char out[64];
        const int bytes = Encoder_Interface_Encode(dtx, MR122, silence, out, 0);
        const int type = (out[0] >> 3) & 15;
        EXPECT_EQ(AmrFrameSize(type), bytes) << "frame type " << type;
        seen[type] = true;
    }
    Encoder_Interface_exit(dtx);
    EXPECT_TRUE(seen[8] && seen[15]) << "the encoder wrote comfort noise and no-data frames";
    // Fixed numbers as well, so the table is checked apart from the encoder: a comfort-noise frame
    // is a header and 5 bytes, a no-data frame is the header alone.
    EXPECT_EQ(AmrFrameSize(8), 6);
    EXPECT_EQ(AmrFrameSize(15), 1);
    // -1 and 16 lie just outside the 4-bit range of types, the others are types with no frame.
    // Callers tell a stray byte by this -1, so it must not turn into 0 or a positive size.
    for (int mode : {-1, 9, 10, 14, 16}) {
        EXPECT_EQ(AmrFrameSize(mode), -1) << "mode " << mode;
    }
}

// Frame types of a file in order, each frame's size taken from its own header (modes 0-8 and 15 only).
std::vector<int> frameTypes(const Bytes& amr) {
    std::vector<int> types;
    for (size_t at = 6; at < amr.size();) {
        const int type = (amr[at] >> 3) & 15;
        const int size = AmrFrameSize(type);
        // Without the break, adding -1 to the position would move the walk backwards. Any size
        // that gets past this check is at least 1, so the loop ends.
        if (size < 0) {
            ADD_FAILURE() << "frame type " << type << " at byte " << at;
            break;
        }
        types.push_back(type);
        at += size_t(size);
    }
    return types;
}

// The samples of `input` as sox decodes it.
std::vector<double> soxDecoded(const TempDir& dir, const std::string& input, const std::string& type = "") {
    // The output name is fixed, so a second call in the same directory overwrites the first
    // result; the samples are therefore returned by value. `type` goes before the input name
    // because sox applies format options to the file that follows them.
    const std::string out = dir.file("sox-decoded.wav");
    EXPECT_TRUE(run("sox " + type + " '" + input + "' -b 16 -e signed-integer '" + out + "'")) << input;
    const Bytes pcm = dataOf(readFile(out));
    std::vector<double> samples;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
        // Joins two little-endian bytes, then reinterprets them as signed: 0x00 0x80 becomes
        // 0x8000, which is -32768. The loop condition leaves out an odd last byte.
        samples.push_back(double(int16_t(uint16_t(pcm[i] | pcm[i + 1] << 8))));
    }
    return samples;
}

// Another encoder with discontinuous transmission (sox's default) writes comfort-noise frames in the pauses
// and no-data frames after them: such a file decodes frame for frame, as long as the peer's own decoder
// makes it. And a file of ours decodes in the peer's decoder to the same length.
TEST(VoiceFileCodec, ComfortNoiseFilesOfAnotherEncoderDecodeAndOursDecodeThere) {
    TempDir dir;
    const std::string raw = dir.file("phrase-raw.wav");
    const std::string phrase = dir.file("phrase.wav");
    ASSERT_TRUE(run("espeak-ng -w '" + raw + "' 'Send the boats to the east harbour. Then wait.'"));
    // Half a second of digital silence at each end and in the middle: the pauses the encoder compresses.
    ASSERT_TRUE(run("sox '" + raw + "' -r 8000 -c 1 -b 16 '" + phrase + "' pad 0.5 0.5 repeat 1"));
    const std::string theirs = dir.file("theirs.amr");
    ASSERT_TRUE(run("sox '" + phrase + "' -t amr-nb '" + theirs + "'"));
    const Bytes file = readFile(theirs);
    const std::vector<int> types = frameTypes(file);
    // These two checks guard the test itself: if the input held no silence frames, the comparisons
    // below would pass without having exercised them.
    ASSERT_NE(std::count(types.begin(), types.end(), 8), 0) << "the peer wrote comfort-noise frames";
    ASSERT_NE(std::count(types.begin(), types.end(), 15), 0) << "the peer wrote no-data frames";

    VoiceCodecStatus status{};
    const std::string decoded = dir.file("theirs.wav");
    // The expected count comes from walking the headers, so a decoder that dropped the silence
    // frames would return fewer frames and a shorter file.
    EXPECT_EQ(DecodeAMRFileToWAVEFile(theirs.c_str(), decoded.c_str(), &status), int(types.size()));
    EXPECT_EQ(status, VoiceCodecStatus::Ok);
    const std::vector<double> ours = samples16(readFile(decoded));
    const std::vector<double> reference = soxDecoded(dir, theirs);
    EXPECT_EQ(ours.size(), reference.size()) << "the same duration as the peer's own decoding";
    EXPECT_GT(envelopeCorrelation(reference, ours), 0.95) << "the same sound as the peer's decoding";

    // A file may start with either frame type too.
    for (const Bytes& first : {Bytes{0x7C}, Bytes{0x44, 1, 2, 3, 4, 5, 0x7C}}) {
        // 0x7C is type 15, a whole frame in one byte. 0x44 is type 8 and takes the next 5 bytes
        // with it, so the second input is 6 + 1 bytes and two frames.
        Bytes quiet = kMagic;
        append(quiet, first);
        writeFile(dir.file("quiet.amr"), quiet);
        EXPECT_EQ(
            DecodeAMRFileToWAVEFile(dir.file("quiet.amr").c_str(), dir.file("quiet.wav").c_str(), &status),
            int(first.size() == 1 ? 1 : 2));
        EXPECT_EQ(status, VoiceCodecStatus::Ok);
    }

    // The other way: the recorder's 8-bit form through our encoder, then the peer's decoder.
    const std::string recorded = dir.file("recorded.wav");
    // Going down to 8 bits makes sox add dither; -R keeps that noise the same from run to run.
    ASSERT_TRUE(run("sox -R '" + phrase + "' -b 8 -e unsigned-integer '" + recorded + "'"));
    const std::string mine = dir.file("mine.amr");
    const int frames = EncodeWAVEFileToAMRFile(recorded.c_str(), mine.c_str(), 1, 8);
    // More than 100 frames means over 2 seconds of sound, enough for the envelope comparison to
    // say something.
    ASSERT_GT(frames, 100);
    const std::vector<double> there = soxDecoded(dir, mine, "-t amr-nb");
    EXPECT_EQ(there.size(), size_t(frames) * 160);
    EXPECT_GT(envelopeCorrelation(centred16(dataOf(readFile(recorded))), there), 0.9);
}

// Bytes that are no frame header (types 9-14) between frames are stray and skipped up to the next header,
// never past the end of the file; the frames around them decode as if the bytes were not there.
TEST(VoiceFileCodec, StrayBytesBetweenFramesAreSkipped) {
    TempDir dir;
    const Bytes good = mr122Frames(dir, 5);
    // Frames `from` up to but not including `to`: frames(0, 3) is bytes 0 to 95 of `good`.
    auto frames = [&](size_t from, size_t to) {
        return Bytes(good.begin() + long(from * 32), good.begin() + long(to * 32));
    };
    // Returns the whole output file, header included, and passes the frame count through `count`.
    // Ok is expected for any body given here, since stray bytes after a good frame are no error.
    auto decode = [&](const Bytes& body, int* count) {
        Bytes file = kMagic;
        append(file, body);
        writeFile(dir.file("in.amr"), file);
        VoiceCodecStatus status{};
        *count = DecodeAMRFileToWAVEFile(dir.file("in.amr").c_str(), dir.file("out.wav").c_str(), &status);
        EXPECT_EQ(status, VoiceCodecStatus::Ok);
        return readFile(dir.file("out.wav"));
    };
    int count = 0;
    const Bytes clean = decode(good, &count);
    ASSERT_EQ(count, 5);
    // A separate baseline, because the sizes in the WAV header depend on the frame count; the
    // first three frames of `clean` would not match as a file.
    Bytes cleanThree = decode(frames(0, 3), &count);
    ASSERT_EQ(count, 3);

    // 0x4C is type 9. The 39 filler bytes 0x55 read as type 10, so a search that goes byte by byte
    // finds no false frame header among them.
    Bytes mode9 = {0x4C};
    mode9.resize(40, 0x55);
    // The first six are types 9 to 14 in order. 0xF7 and 0xCA are types 14 and 9 again with the
    // top bit and some low bits set; those bits must be masked off before the type is judged.
    const Bytes everyStrayType = {0x48, 0x50, 0x58, 0x60, 0x68, 0x70, 0xF7, 0xCA};
    // `expected` points to one of the two baselines above, which must outlive the table.
    struct Case {
        const char* what;
        Bytes body;
        const Bytes* expected;
        int frames;
    };
    const Case cases[] = {
        {"one stray byte",
         [&] {
             Bytes b = frames(0, 2);
             b.push_back(0x4C);
             append(b, frames(2, 5));
             return b;
         }(),
         &clean, 5},
        {"a stray byte of each type, padding bits set or not",
         [&] {
             Bytes b = frames(0, 1);
             append(b, everyStrayType);
             append(b, frames(1, 5));
             return b;
         }(),
         &clean, 5},
        {"stray bytes to the end",
         [&] {
             Bytes b = good;
             append(b, everyStrayType);
             return b;
         }(),
         &clean, 5},
        {"a frame of mode 9 after good frames",
         [&] {
             Bytes b = frames(0, 3);
             append(b, mode9);
             return b;
         }(),
         &cleanThree, 3},
        {"stray bytes then a frame cut short",
         [&] {
             Bytes b = frames(0, 3);
             append(b, everyStrayType);
             // 20 of the 32 bytes of a speech frame: the header is valid, but the frame is
             // incomplete and must not be counted or decoded.
             append(b, Bytes(good.begin(), good.begin() + 20));
             return b;
         }(),
         &cleanThree, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The comparison covers the entire file, so the sizes in the header must match as well as
        // the samples. It has to come before the count check, because this call sets `count`.
        EXPECT_TRUE(decode(c.body, &count) == *c.expected) << "the same samples as without the stray bytes";
        EXPECT_EQ(count, c.frames);
    }
}

// Another writer's files in each mode decode frame for frame, and so does a file that changes mode each
// frame.
TEST(VoiceFileCodec, DecodesPeerFilesOfEachModeAndFilesThatChangeMode) {
    TempDir dir;
    const std::string phrase = makeSpokenPhrase(dir);
    // The peer scales 8-bit samples by 256 where the recorder path scales by 128.
    std::vector<double> spoken = centred16(dataOf(readFile(phrase)));
    // Without the doubling, the levels would differ by about 6 dB (a factor of 2) and miss the 3
    // dB tolerance below.
    for (double& s : spoken) {
        s *= 2;
    }
    std::vector<Bytes> framesByMode[8];
    for (int mode = 0; mode <= 7; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const std::string amr = dir.file("peer" + std::to_string(mode) + ".amr");
        ASSERT_TRUE(run("sox '" + phrase + "' -C " + std::to_string(mode) + " -t amr-nb '" + amr + "'"));
        const Bytes file = readFile(amr);
        const size_t size = size_t(AmrFrameSize(mode));
        // Together with the header check in the loop, this shows that the file holds frames of one
        // size only, which is what makes cutting it at fixed steps valid.
        ASSERT_EQ((file.size() - 6) % size, 0u);
        for (size_t at = 6; at < file.size(); at += size) {
            ASSERT_EQ((file[at] >> 3) & 15, mode);
            framesByMode[mode].emplace_back(file.begin() + long(at), file.begin() + long(at + size));
        }

        VoiceCodecStatus status{};
        const std::string wav = dir.file("peer" + std::to_string(mode) + ".wav");
        EXPECT_EQ(DecodeAMRFileToWAVEFile(amr.c_str(), wav.c_str(), &status), int(framesByMode[mode].size()));
        EXPECT_EQ(status, VoiceCodecStatus::Ok);
        const std::vector<double> decoded = samples16(readFile(wav));
        EXPECT_NEAR(decibels(rms(decoded) / rms(spoken)), 0.0, 3.0);
    }

    Bytes mixed = kMagic;
    // The lists come from the same phrase, so they should be equally long; the loop below indexes
    // the other seven with the same i and needs them to be no shorter than this one.
    size_t count = framesByMode[0].size();
    for (size_t i = 0; i < count; ++i) {
        // 3 and 8 share no factor, so the modes run 0, 3, 6, 1, 4, 7, 2, 5 and repeat:
        // neighbouring frames differ and each mode is used. Frame i keeps its place in time, so
        // the result can still be compared with the phrase.
        append(mixed, framesByMode[(i * 3) % 8][i]);
    }
    writeFile(dir.file("mixed.amr"), mixed);
    VoiceCodecStatus status{};
    EXPECT_EQ(DecodeAMRFileToWAVEFile(dir.file("mixed.amr").c_str(), dir.file("mixed.wav").c_str(), &status),
              int(count));
    EXPECT_EQ(status, VoiceCodecStatus::Ok);
    const std::vector<double> decoded = samples16(readFile(dir.file("mixed.wav")));
    EXPECT_NEAR(decibels(rms(decoded) / rms(spoken)), 0.0, 3.0);
    // The bound is lower than elsewhere because the frames come from eight separate encodings, and
    // a decoder carries state from one frame to the next.
    EXPECT_GT(envelopeCorrelation(spoken, decoded), 0.8)
        << "switching mode every frame costs a little quality";
}

TEST(VoiceFileCodec, SamplesAreFoundPastOtherChunks) {
    TempDir dir;
    const Bytes samples = tone8(0.2, 350, 70);
    Bytes format18 = pcmFormatBody();
    // The 16-byte format body plus a 2-byte extension length of zero gives the 18-byte form, so
    // the walk has to step by the declared size and not by a fixed 16.
    appendLE16(format18, 0);
    // The chunks before the samples vary in kind, size and place, and one precedes the format
    // chunk.
    const Bytes variants[] = {
        riffWave({{"fmt ", pcmFormatBody()},
                  {"LIST", Bytes(26, 'x')},
                  {"FLLR", Bytes(4000, 0)},
                  {"data", samples}}),
        riffWave({{"fmt ", format18}, {"data", samples}}),
        riffWave({{"LIST", Bytes(10, 'y')}, {"fmt ", pcmFormatBody()}, {"data", samples}}),
    };
    writeFile(dir.file("plain.wav"), wav8(samples));
    ASSERT_EQ(EncodeWAVEFileToAMRFile(dir.file("plain.wav").c_str(), dir.file("plain.amr").c_str(), 1, 8),
              10);
    const Bytes expected = readFile(dir.file("plain.amr"));
    for (const Bytes& wav : variants) {
        writeFile(dir.file("in.wav"), wav);
        EXPECT_EQ(EncodeWAVEFileToAMRFile(dir.file("in.wav").c_str(), dir.file("out.amr").c_str(), 1, 8), 10);
        // Equal bytes mean that encoding began at the very first sample: starting a little early
        // or late would shift the frames and change the coded data.
        EXPECT_EQ(readFile(dir.file("out.amr")), expected);
    }
}

// A sample is the unsigned byte times 128, with no centring: the silent level 128 becomes 16384,
// not 0. The top value 255 gives 32640, which still fits a short; a factor of 256 would not.
TEST(VoiceFileCodec, EightBitSamplesKeepTheirOffsetShiftedBySeven) {
    unsigned char bytes[160] = {};
    bytes[0] = 0;
    bytes[1] = 128;
    bytes[2] = 255;
    bytes[3] = 1;
    // The stream reads straight from the 160-byte array, which is exactly one mono 8-bit frame, so
    // the second read below meets the end at once.
    FILE* f = fmemopen(bytes, sizeof bytes, "rb");
    ASSERT_NE(f, nullptr);
    short samples[160];
    EXPECT_EQ(ReadPCMFrame(samples, f, 1, 8), 160);
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[1], 16384);
    EXPECT_EQ(samples[2], 32640);
    EXPECT_EQ(samples[3], 128);
    EXPECT_EQ(ReadPCMFrame(samples, f, 1, 8), 0) << "no second frame";
    std::fclose(f);
}

// One bad input and the status it must give; `what` labels the case in a failure message.
struct Malformed {
    const char* what;
    Bytes file;
    VoiceCodecStatus status;
};

// Each bad input is refused with its reason, and the older file under the target name is left as it was.
void expectRefused(const std::vector<Malformed>& cases, bool amrInput) {
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string source = dir.file(amrInput ? "in.amr" : "in.wav");
        const std::string target = dir.file(amrInput ? "out.wav" : "out.amr");
        writeFile(source, c.file);
        // An older file is put under the target name first, so the checks can tell a refusal that
        // leaves it alone from one that empties or deletes it.
        writeFile(target, Bytes{'o', 'l', 'd'});
        VoiceCodecStatus status{};
        const int frames = amrInput ? DecodeAMRFileToWAVEFile(source.c_str(), target.c_str(), &status)
                                    : EncodeWAVEFileToAMRFile(source.c_str(), target.c_str(), 1, 8, &status);
        EXPECT_EQ(frames, 0);
        // Compared by name, so a mismatch prints readable words rather than enum values.
        EXPECT_STREQ(VoiceCodecStatusName(status), VoiceCodecStatusName(c.status));
        EXPECT_EQ(readFile(target), (Bytes{'o', 'l', 'd'}));
        // The two are the source and the old target.
        EXPECT_EQ(dir.names().size(), 2u) << "no leftover beside the target";
    }
}

TEST(VoiceFileCodec, RefusesMalformedAmrFiles) {
    TempDir dir;
    const Bytes good = mr122Frames(dir, 3);
    auto withMagic = [&](std::initializer_list<Bytes> parts) {
        Bytes b = kMagic;
        for (const Bytes& p : parts) {
            append(b, p);
        }
        return b;
    };
    Bytes wideband;
    // The wideband magic has the same first five bytes as the narrowband one and differs at the
    // sixth, '-' instead of a line feed, so a check of fewer than six bytes would let it through.
    append(wideband, "#!AMR-WB\n");
    append(wideband, good);
    Bytes riff;
    append(riff, "RIFF");
    append(riff, good);
    Bytes mode9 = {0x4C};
    mode9.resize(40, 0x55);
    // Stray bytes are skipped once a good frame has been read, but here they come first: the file
    // is refused with BadFrame even though good frames follow. 0x74 is type 14.
    expectRefused(
        {
            {"empty file", {}, VoiceCodecStatus::BadHeader},
            {"magic cut short", {'#', '!', 'A', 'M', 'R'}, VoiceCodecStatus::BadHeader},
            {"wideband magic", wideband, VoiceCodecStatus::BadHeader},
            {"not an AMR file", riff, VoiceCodecStatus::BadHeader},
            {"first frame mode 9", withMagic({mode9, good}), VoiceCodecStatus::BadFrame},
            {"first frame mode 14", withMagic({Bytes{0x74, 1, 2}, good}), VoiceCodecStatus::BadFrame},
        },
        true);
}

TEST(VoiceFileCodec, RefusesMalformedWavFiles) {
    const Bytes samples = tone8(0.1, 440, 40);
    const Bytes plain = wav8(samples);
    Bytes rifx = plain;
    // The last letter of the id, at offset 3, turns RIFF into RIFX, the big-endian form. The form
    // type that the next case replaces is at offset 8.
    rifx[3] = 'X';
    Bytes avi = plain;
    std::copy_n("AVI ", 4, avi.begin() + 8);
    Bytes cutInChunkHeader = riffWave({{"fmt ", pcmFormatBody()}});
    // Only the 4-byte id is added, with no size after it, so the file ends halfway through an
    // 8-byte chunk header.
    append(cutInChunkHeader, "data");
    const Bytes fmtOnly = riffWave({{"fmt ", pcmFormatBody()}});
    // The third field is the size written in the chunk header in place of the body's real one. In
    // 32-bit arithmetic this value acts as -16, so a walk that adds it unchecked would step back
    // in the file; 0x7FFFFFFF below is the largest positive signed value.
    Chunk hugeFormat{"fmt ", pcmFormatBody(), 0xFFFFFFF0u};
    Chunk hugeList{"LIST", Bytes(8, 0), 0x7FFFFFFFu};
    // After the format chunk's header come 16 bytes of body, 8 of data header and 800 of samples,
    // 824 in all. Declaring 825 tests the boundary exactly.
    Chunk oneTooMany{"fmt ", pcmFormatBody(), 16 + 8 + uint32_t(samples.size()) + 1};
    // Faults in the first 12 bytes give BadHeader, and 11 bytes are one too few for them; faults
    // met on the way to the samples give BadChunk.
    expectRefused(
        {
            {"RIFX", rifx, VoiceCodecStatus::BadHeader},
            {"RIFF but not WAVE", avi, VoiceCodecStatus::BadHeader},
            {"shorter than a RIFF header", Bytes(plain.begin(), plain.begin() + 11),
             VoiceCodecStatus::BadHeader},
            {"format chunk size near 4 GiB", riffWave({hugeFormat, {"data", samples}}),
             VoiceCodecStatus::BadChunk},
            {"chunk before data runs past the end",
             riffWave({{"fmt ", pcmFormatBody()}, hugeList, {"data", samples}}), VoiceCodecStatus::BadChunk},
            {"chunk size one past the end", riffWave({oneTooMany, {"data", samples}}),
             VoiceCodecStatus::BadChunk},
            {"cut inside a chunk header", cutInChunkHeader, VoiceCodecStatus::BadChunk},
            {"no data chunk", fmtOnly, VoiceCodecStatus::BadChunk},
            {"data chunk in place of the format chunk", riffWave({{"data", samples}}),
             VoiceCodecStatus::BadChunk},
        },
        false);
}

// A file cut short keeps every frame that was whole.
TEST(VoiceFileCodec, TruncatedFilesKeepWhatWasWhole) {
    TempDir dir;
    const Bytes good = mr122Frames(dir, 5);
    Bytes cutAmr = kMagic;
    append(cutAmr, good);
    // Five frames are 160 bytes; 150 remain, which is four whole frames and 22 bytes of the fifth.
    // The cut frame is dropped without an error status.
    cutAmr.resize(cutAmr.size() - 10);
    writeFile(dir.file("cut.amr"), cutAmr);
    VoiceCodecStatus status{};
    EXPECT_EQ(DecodeAMRFileToWAVEFile(dir.file("cut.amr").c_str(), dir.file("cut.wav").c_str(), &status), 4);
    EXPECT_EQ(status, VoiceCodecStatus::Ok);
    EXPECT_EQ(readFile(dir.file("cut.wav")).size(), 48u + 4 * 320);

    // The recorder's data size may promise more than was written before it stopped.
    const Bytes samples = tone8(0.1, 440, 40);  // 800 bytes: 5 frames
    // The same size that is refused on a chunk before the data is accepted on the data chunk
    // itself, since there it only marks where the samples begin.
    Chunk promised{"data", samples, 0x7FFFFFFFu};
    Bytes cutWav = riffWave({{"fmt ", pcmFormatBody()}, promised});
    // 700 of the 800 sample bytes remain: four frames use 640, and the last 60 are dropped.
    cutWav.resize(cutWav.size() - 100);
    // This replaces the decoder's output of the same name, so it must stay after the size check
    // above; the encoder then overwrites cut.amr in the same way.
    writeFile(dir.file("cut.wav"), cutWav);
    EXPECT_EQ(
        EncodeWAVEFileToAMRFile(dir.file("cut.wav").c_str(), dir.file("cut.amr").c_str(), 1, 8, &status), 4);
    EXPECT_EQ(status, VoiceCodecStatus::Ok);
    EXPECT_EQ(readFile(dir.file("cut.amr")).size(), 6u + 4 * 32);

    // A data size written too small (a recorder that never finished its header) loses no samples.
    Chunk understated{"data", samples, 0};
    writeFile(dir.file("short.wav"), riffWave({{"fmt ", pcmFormatBody()}, understated}));
    // The declared size of 0 does not limit reading: the 800 bytes up to the end of the file still
    // give 5 frames.
    EXPECT_EQ(EncodeWAVEFileToAMRFile(dir.file("short.wav").c_str(), dir.file("short.amr").c_str(), 1, 8), 5);
}

}  // namespace
