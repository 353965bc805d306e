#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Audio format id of uncompressed linear PCM ('lpcm').
inline constexpr uint32_t kAudioFormatLinearPCM = 0x6C70636D;

// What a recorder is asked to write.
struct AVAudioRecorderSettings {
    double sampleRate = 44100.0;                // AVSampleRateKey
    uint32_t formatID = kAudioFormatLinearPCM;  // AVFormatIDKey
    int linearPCMBitDepth = 16;                 // AVLinearPCMBitDepthKey: 8 (unsigned) or 16 (signed)
    int numberOfChannels = 1;                   // AVNumberOfChannelsKey
};

// The device's audio recorder: writes what the microphone hears as a RIFF/WAVE file of linear PCM.
// Headless, the microphone is a sample source: the samples of a WAV file named by setSampleSource (same
// sample rate, one channel, 8 or 16 bits), followed by silence once they run out, or silence throughout when
// no source is set. Time comes from Clock, so under the virtual clock a recording lasts exactly as long as
// the test advances it; the file is completed when recording stops. Main thread only.
class AVAudioRecorder {
  public:
    // Null, with the reason in *error, for settings the device cannot record: anything but linear PCM of one
    // channel at 8 or 16 bits and a whole sample rate from 8000 to 48000.
    static std::shared_ptr<AVAudioRecorder> initWithURL(const std::string& path,
                                                        const AVAudioRecorderSettings& settings,
                                                        std::string* error = nullptr);
    ~AVAudioRecorder();
    AVAudioRecorder(const AVAudioRecorder&) = delete;
    AVAudioRecorder& operator=(const AVAudioRecorder&) = delete;

    const std::string& url() const { return path_; }
    const AVAudioRecorderSettings& settings() const { return settings_; }

    // Creates the file (an empty recording). False when it cannot be created.
    bool prepareToRecord();
    // Starts a new recording from the source's first sample; prepares first when needed. False when the
    // session's category cannot record, the file cannot be created or the sample source cannot be read.
    // Recording while recording goes on.
    bool record();
    // Ends the recording and completes the file. Nothing happens when not recording.
    void stop();
    bool isRecording() const { return recording_; }
    // Seconds since recording started; 0 when not recording.
    double currentTime() const;

    bool isMeteringEnabled() const { return metering_; }
    void setMeteringEnabled(bool enabled) { metering_ = enabled; }
    // Measures the samples recorded since the previous call (or since recording started).
    void updateMeters();
    // Power in dBFS of the last measurement: 0 is full scale, -160 silence (also when metering is off, the
    // channel does not exist or nothing was measured).
    float averagePowerForChannel(int channel) const;
    float peakPowerForChannel(int channel) const;

    // Tests and the demo host: the WAV file the microphone plays from; "" is silence.
    static void setSampleSource(const std::string& wavPath);
    static std::string sampleSource();

  private:
    AVAudioRecorder(std::string path, const AVAudioRecorderSettings& settings);
    int64_t samplesAt(double seconds) const;
    int16_t sampleAt(int64_t index) const;
    bool writeFile(int64_t samples) const;

    std::string path_;
    AVAudioRecorderSettings settings_;
    bool prepared_ = false;
    bool recording_ = false;
    bool metering_ = false;
    double start_ = 0;
    int64_t meteredUpTo_ = 0;
    float averagePower_ = -160.0f;
    float peakPower_ = -160.0f;
    std::vector<int16_t> source_;  // the source's samples as 16-bit values
};
