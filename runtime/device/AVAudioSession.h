#pragma once

#include <memory>
#include <string>
#include <vector>

// Categories of the shared audio session. A new session plays only (solo ambient) and cannot record.
inline constexpr const char* AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline constexpr const char* AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr const char* AVAudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline constexpr const char* AVAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

// The shared audio session. Headless: activation is recorded; tests can make it fail as a device does when
// another application holds the audio hardware. Main thread only.
class AVAudioSession {
  public:
    static std::shared_ptr<AVAudioSession> sharedInstance();

    // False with the failure's description in *error (when given) while a failure is set; the session then
    // keeps its previous state. Every call is recorded.
    bool setActive(bool active, std::string* error = nullptr);
    bool isActive() const { return active_; }

    // False with the failure's description while a category failure is set; the category is then kept.
    bool setCategory(const std::string& category, std::string* error = nullptr);
    const std::string& category() const { return category_; }
    // Whether the current category lets a recorder capture the microphone.
    bool canRecord() const;

    // Tests: every later setActive fails with `description` until it is cleared with "".
    void simulateSetActiveError(std::string description) { failure_ = std::move(description); }
    // Tests: every later setCategory fails with `description` until it is cleared with "".
    void simulateSetCategoryError(std::string description) { categoryFailure_ = std::move(description); }
    // The `active` value of every setActive call, in order.
    const std::vector<bool>& setActiveCalls() const { return calls_; }
    void reset();

  private:
    bool active_ = false;
    std::string category_ = AVAudioSessionCategorySoloAmbient;
    std::string failure_;
    std::string categoryFailure_;
    std::vector<bool> calls_;
};
