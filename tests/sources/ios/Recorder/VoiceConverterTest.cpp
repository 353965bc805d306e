// The voice service's conversions, end to end on real files, with the result senses the scripts rely on.

#include <gtest/gtest.h>

#include "sources/ios/Recorder/VoiceConverter.h"
#include "tests/sources/ios/Recorder/VoiceFixtures.h"

using namespace voicetest;

namespace {

// The 48-byte header of a decoded WAV of `frames` frames, field by field.
Bytes expectedWaveHeader(uint32_t frames) {
    // The file comes to 48 + 320n bytes. The RIFF size leaves out the 8 bytes of its own id and
    // size, hence 40 + 320n; one frame gives sizes 360 and 320 in a 368-byte file. The format
    // chunk is 20 bytes long, 4 more than the plain PCM form, and the zero word before "data"
    // fills that extra space.
    Bytes h;
    append(h, "RIFF");
    appendLE32(h, 40 + 320 * frames);
    append(h, "WAVE");
    append(h, "fmt ");
    appendLE32(h, 20);
    appendLE16(h, 1);
    appendLE16(h, 1);
    appendLE32(h, 8000);
    appendLE32(h, 16000);
    appendLE16(h, 2);
    appendLE16(h, 16);
    appendLE32(h, 0);
    append(h, "data");
    appendLE32(h, 320 * frames);
    return h;
}

Bytes headerOf(const Bytes& wav) {
    // Clamped to the file's size, so an output shorter than 48 bytes fails the comparison instead
    // of being read past its end.
    return Bytes(wav.begin(), wav.begin() + long(std::min<size_t>(48, wav.size())));
}

TEST(VoiceConverter, SpokenPhraseRoundTripKeepsLengthAndLevels) {
    TempDir dir;
    const std::string phrase = makeSpokenPhrase(dir);
    const Bytes input = dataOf(readFile(phrase));
    ASSERT_GT(input.size(), 8000u * 2) << "the phrase should last a couple of seconds";
    // One byte is one 8 kHz sample here and a frame takes 160 of them, or 20 ms; the division
    // drops an incomplete last frame, as the encoder does.
    const uint32_t frames = uint32_t(input.size() / 160);

    const std::string amr = dir.file("recording.amr");
    ASSERT_EQ(VoiceConverter::wavToAmr(phrase, amr), 0) << "0 means at least one frame was written";
    const Bytes coded = readFile(amr);
    ASSERT_EQ(coded.size(), 6 + 32 * size_t(frames));
    EXPECT_EQ(std::string(coded.begin(), coded.begin() + 6), "#!AMR\n");
    for (size_t at = 6; at < coded.size(); at += 32) {
        ASSERT_EQ(coded[at], 0x3C) << "every frame is a 12.2 kbit/s speech frame, at byte " << at;
    }

    const std::string back = dir.file("playback.wav");
    // The two conversions report success in opposite senses: 0 from wavToAmr, 1 from amrToWav.
    ASSERT_EQ(VoiceConverter::amrToWav(amr, back), 1);
    const Bytes wav = readFile(back);
    ASSERT_EQ(wav.size(), 48 + 320 * size_t(frames));
    EXPECT_EQ(headerOf(wav), expectedWaveHeader(frames));

    const std::vector<double> before = centred16(input);
    const std::vector<double> after = samples16(wav);
    EXPECT_NEAR(decibels(rms(after) / rms(before)), 0.0, 2.0) << "loudness must survive the round trip";
    EXPECT_GT(envelopeCorrelation(before, after), 0.9) << "the words must come back where they were";

    // An independent reader accepts both files.
    EXPECT_TRUE(run("sox -t amr-nb '" + amr + "' -n"));
    EXPECT_TRUE(run("sox '" + back + "' -n"));
}

TEST(VoiceConverter, EncodesWholeFramesOnlyAndReportsNoFramesAsFailure) {
    struct Case {
        size_t dataBytes;
        int result;
        size_t amrBytes;
    };
    // 159 bytes fall one short of a frame, and 479 hold two frames plus 159 spare bytes, giving 6
    // + 2 * 32 = 70. With no whole frame the result is 1, yet the target still exists and holds
    // the 6-byte magic.
    const Case cases[] = {
        {0, 1, 6}, {159, 1, 6}, {160, 0, 38}, {320, 0, 70}, {479, 0, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("data bytes " + std::to_string(c.dataBytes));
        TempDir dir;
        Bytes samples = tone8(1, 440, 60);
        // One second of tone is 8000 bytes, so this only shortens it and adds no padding.
        samples.resize(c.dataBytes);
        writeFile(dir.file("in.wav"), wav8(samples));
        EXPECT_EQ(VoiceConverter::wavToAmr(dir.file("in.wav"), dir.file("out.amr")), c.result);
        const Bytes amr = readFile(dir.file("out.amr"));
        EXPECT_EQ(amr.size(), c.amrBytes);
        EXPECT_EQ(std::string(amr.begin(), amr.begin() + long(std::min<size_t>(6, amr.size()))), "#!AMR\n");
    }
}

TEST(VoiceConverter, MagicOnlyFileDecodesToOneZeroedFrame) {
    TempDir dir;
    writeFile(dir.file("empty.amr"), Bytes{'#', '!', 'A', 'M', 'R', '\n'});
    // No frame follows the magic, yet the call succeeds with one frame of output: 48 + 320 = 368
    // bytes.
    ASSERT_EQ(VoiceConverter::amrToWav(dir.file("empty.amr"), dir.file("out.wav")), 1);
    const Bytes wav = readFile(dir.file("out.wav"));
    ASSERT_EQ(wav.size(), 368u);
    EXPECT_EQ(headerOf(wav), expectedWaveHeader(1));
    EXPECT_LT(rms(samples16(wav)), 100.0) << "a zeroed frame decodes to near silence";
}

TEST(VoiceConverter, UnusablePathsFailInEachOperationsOwnSense) {
    TempDir dir;
    writeFile(dir.file("in.wav"), wav8(tone8(0.5, 300, 50)));
    // A magic-only file converts successfully, as the test above shows, so a case that reads this
    // one fails because of its target.
    writeFile(dir.file("in.amr"), Bytes{'#', '!', 'A', 'M', 'R', '\n'});
    const std::string nonAscii = dir.file("\xE5\xA3\xB0.amr");
    writeFile(nonAscii, Bytes{'#', '!', 'A', 'M', 'R', '\n'});
    // The zero byte is added as a one-character std::string because a "\0" literal would append
    // nothing. Taken as a C string, the path would end at "in".
    const std::string nul = dir.file("in") + std::string(1, '\0') + ".wav";
    struct Case {
        const char* what;
        std::string source;
        std::string target;
    };
    const Case wavCases[] = {
        {"missing source", dir.file("absent.wav"), dir.file("out.amr")},
        {"target folder missing", dir.file("in.wav"), dir.file("no/such/out.amr")},
        {"non-ASCII target", dir.file("in.wav"), dir.file("r\xC3\xA9ponse.amr")},
        {"zero byte in source", nul, dir.file("out.amr")},
        {"empty target", dir.file("in.wav"), ""},
    };
    for (const Case& c : wavCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VoiceConverter::wavToAmr(c.source, c.target), 1);
    }
    const Case amrCases[] = {
        {"missing source", dir.file("absent.amr"), dir.file("out.wav")},
        {"target folder missing", dir.file("in.amr"), dir.file("no/such/out.wav")},
        {"non-ASCII source", nonAscii, dir.file("out.wav")},
        {"empty source", "", dir.file("out.wav")},
    };
    for (const Case& c : amrCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VoiceConverter::amrToWav(c.source, c.target), 0);
    }
    // The three names are the inputs written at the top of this test; a partial output or a
    // temporary file would raise the count.
    EXPECT_EQ(dir.names().size(), 3u) << "no output and no leftover beside the targets";
}

}  // namespace
