#pragma once

#include <memory>
#include <string>

#include "runtime/engine/CCObject.h"

class AVAudioRecorder;

// Recording into the voice folder and the conversions between the recorder's WAV files and AMR-NB files.
// The platform recorder is one process-wide object shared by every Voice. Main thread only.
class Voice : public cocos2d::CCObject {
  public:
    // The recording and its conversion, inside the voice folder.
    static constexpr const char* kRecordingWav = "recording.wav";
    static constexpr const char* kRecordingAmr = "recording.amr";
    // A recording shorter than this is not worth sending and is not converted.
    static constexpr float kMinimumSeconds = 3.0f;
    // Marked the files still being written in earlier builds (now VoicePendingFile's names).
    static constexpr const char* kPartialMarker = ".part";

    Voice() = default;
    // Releases the process-wide recorder (its recording, if any, is completed first).
    ~Voice() override;

    // Stores the folder (names are appended to it unchanged, so it ends in "/") and makes the recorder for
    // folder + "recording.wav" with the audio session set up to record. A recorder made for another folder
    // is replaced, so recording follows the folder; while it records, the recording finishes where it
    // started and the new folder applies from the next recordVoice. False for an empty folder or a session
    // that fails.
    bool prepare(const std::string& folder);
    bool recordVoice();
    // Stops and keeps the duration. A recording of at least kMinimumSeconds is converted to
    // "recording.amr" in the folder it was recorded in; true only when that conversion wrote frames.
    bool stopRecordVoice();
    // The codec's results as they stand: wav2amr is true when no frame was encoded, amr2wav true when at
    // least one frame was decoded.
    bool wav2amr(const std::string& src, const std::string& dst);
    bool amr2wav(const std::string& src, const std::string& dst);
    float getDuration() const { return duration_; }
    // Removes the voice files (".amr" and ".wav" files, and unfinished downloads) directly inside the
    // folder; other files, folders and anything outside it stay.
    void delAllFile();

    const std::string& folder() const { return folder_; }
    static std::shared_ptr<AVAudioRecorder>& recorder();

  private:
    float duration_ = 0;
    std::string folder_;
};
