/*
 * Runs the audio recorder on a virtual clock and compares the WAV file it leaves with bytes worked
 * out by hand. Time is moved by hand between record and stop, and the length of the recording
 * follows from it. What is recorded comes from a WAV file set as the sample source, or is silence
 * when there is none. Clock, audio session and sample source are shared by the whole process, so
 * the fixture sets them before a test and restores them after it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/device/AVAudioRecorder.h"
#include "runtime/device/AVAudioSession.h"
#include "runtime/foundation/Clock.h"
#include "tests/support/TempDir.h"

namespace {

// Reads four bytes, lowest first. The cast to uint8_t comes before widening because char may be
// signed, and a byte such as 0x80 would otherwise spread ones over the upper bits.
uint32_t le32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t le16(const std::string& s, size_t at) {
    return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

// A mono PCM WAV with the given sample bytes.
std::string wav(const std::string& data, int bits, uint32_t rate = 8000) {
    std::string out = "RIFF";
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(char(v & 0xFF));
        out.push_back(char(v >> 8));
    };
    // A RIFF size leaves out the first eight bytes, so a 44-byte header counts as 36. Three data
    // bytes give 39.
    put32(uint32_t(36 + data.size()));
    out += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    // Bytes per second for one channel: 8000 samples of 16 bits give 16000.
    put32(rate * uint32_t(bits / 8));
    put16(uint16_t(bits / 8));
    put16(uint16_t(bits));
    out += "data";
    put32(uint32_t(data.size()));
    return out + data;
}

AVAudioRecorderSettings voiceSettings(int bits = 8) {
    AVAudioRecorderSettings s;
    s.sampleRate = 8000;
    s.linearPCMBitDepth = bits;
    s.numberOfChannels = 1;
    return s;
}

class AVAudioRecorderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Clock::useVirtual();
        AVAudioSession::sharedInstance()->reset();
        AVAudioSession::sharedInstance()->setCategory(AVAudioSessionCategoryPlayAndRecord);
        AVAudioRecorder::setSampleSource("");
    }
    void TearDown() override {
        AVAudioRecorder::setSampleSource("");
        AVAudioSession::sharedInstance()->reset();
        Clock::useReal();
    }
    // Moves the virtual clock without waiting, so a recording of several seconds costs no real
    // time.
    static void advance(double seconds) { Clock::setVirtualNow(Clock::now() + seconds); }

    qz::test::TempDir dir{"recorder"};
};

TEST_F(AVAudioRecorderTest, RecordsSilenceForExactlyTheTimeThatPassed) {
    auto recorder = AVAudioRecorder::initWithURL(dir.file("r.wav"), voiceSettings());
    ASSERT_TRUE(recorder);
    recorder->setMeteringEnabled(true);
    ASSERT_TRUE(recorder->record());
    EXPECT_TRUE(dir.exists("r.wav")) << "recording creates the file";
    advance(1.25);
    EXPECT_NEAR(recorder->currentTime(), 1.25, 1e-9);
    recorder->updateMeters();
    EXPECT_EQ(recorder->averagePowerForChannel(0), -160.0f);
    EXPECT_EQ(recorder->peakPowerForChannel(0), -160.0f);
    advance(1.75);
    recorder->stop();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->currentTime(), 0.0);

    const std::string file = *dir.read("r.wav");
    // 1.25 and 1.75 seconds make 3 seconds. At 8000 one-byte samples a second that is 24000 bytes
    // after the 44-byte header.
    ASSERT_EQ(file.size(), 44u + 24000u);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(file, 4), 36u + 24000u);
    EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le16(file, 20), 1);  // linear PCM
    EXPECT_EQ(le16(file, 22), 1);  // mono
    EXPECT_EQ(le32(file, 24), 8000u);
    EXPECT_EQ(le32(file, 28), 8000u);
    EXPECT_EQ(le16(file, 34), 8);
    EXPECT_EQ(file.substr(36, 4), "data");
    EXPECT_EQ(le32(file, 40), 24000u);
    EXPECT_EQ(file.substr(44), std::string(24000, char(0x80))) << "8-bit silence is the unsigned midpoint";
}

TEST_F(AVAudioRecorderTest, PlaysTheSampleSourceThenSilence) {
    struct Case {
        const char* name;
        int sourceBits;
        std::string sourceData;
    };
    // Three samples: full positive, midpoint, a quarter negative.
    const Case cases[] = {
        {"8-bit source", 8, std::string("\xFF\x80\x60", 3)},
        {"16-bit source", 16, std::string("\x00\x7F\x00\x00\x00\xE0", 6)},
    };
    // Both sources must come out as the same 8-bit samples. The 16-bit values are little-endian:
    // 0x7F00 is 127 steps of 256 above the midpoint and gives 0xFF, 0 gives 0x80, and 0xE000 is 32
    // steps below and gives 0x60. Their string needs an explicit length because it contains zero
    // bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dir.write("src.wav", wav(c.sourceData, c.sourceBits)));
        AVAudioRecorder::setSampleSource(dir.file("src.wav"));
        auto recorder = AVAudioRecorder::initWithURL(dir.file("r.wav"), voiceSettings());
        recorder->setMeteringEnabled(true);
        ASSERT_TRUE(recorder->record());
        // Time for five samples from a source of three, so the last two must be silence, 0x80.
        advance(5.0 / 8000);
        recorder->updateMeters();
        // The first sample reaches 127 of 128, about -0.07 dB, just under full scale.
        EXPECT_GT(recorder->peakPowerForChannel(0), -0.1f);
        EXPECT_LT(recorder->averagePowerForChannel(0), recorder->peakPowerForChannel(0));
        recorder->stop();
        EXPECT_EQ(dir.read("r.wav")->substr(44), std::string("\xFF\x80\x60\x80\x80", 5));
    }
}

TEST_F(AVAudioRecorderTest, RefusesWhatTheDeviceCannotDo) {
    std::string error;
    AVAudioRecorderSettings stereo = voiceSettings();
    stereo.numberOfChannels = 2;
    EXPECT_FALSE(AVAudioRecorder::initWithURL(dir.file("r.wav"), stereo, &error));
    EXPECT_FALSE(error.empty());
    AVAudioRecorderSettings compressed = voiceSettings();
    compressed.formatID = 0x61616320;  // 'aac '
    EXPECT_FALSE(AVAudioRecorder::initWithURL(dir.file("r.wav"), compressed));

    auto missingFolder = AVAudioRecorder::initWithURL(dir.file("nowhere/r.wav"), voiceSettings());
    // Creating the recorder succeeds without the folder; the failure shows only when the file is
    // to be opened.
    ASSERT_TRUE(missingFolder);
    EXPECT_FALSE(missingFolder->prepareToRecord());
    EXPECT_FALSE(missingFolder->record());

    auto recorder = AVAudioRecorder::initWithURL(dir.file("r.wav"), voiceSettings());
    // The category is changed after the recorder exists, so this shows that record looks at it
    // anew.
    AVAudioSession::sharedInstance()->setCategory(AVAudioSessionCategoryPlayback);
    EXPECT_FALSE(recorder->record()) << "a playback-only session cannot record";
    // Recording is allowed again, so the refusals below can only come from the sample source.
    AVAudioSession::sharedInstance()->setCategory(AVAudioSessionCategoryPlayAndRecord);

    ASSERT_TRUE(dir.write("other-rate.wav", wav("\x80\x80", 8, 16000)));
    ASSERT_TRUE(dir.write("not-a.wav", "RIFF....WAVX"));
    for (const char* source : {"other-rate.wav", "not-a.wav", "absent.wav"}) {
        SCOPED_TRACE(source);
        AVAudioRecorder::setSampleSource(dir.file(source));
        EXPECT_FALSE(recorder->record());
        EXPECT_FALSE(recorder->isRecording());
    }
}

}  // namespace
