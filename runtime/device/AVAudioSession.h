#pragma once

#include <memory>
#include <string>
#include <vector>

// The shared audio session. Headless: activation is recorded; tests can make it fail as a device does when
// another application holds the audio hardware. Main thread only.
class AVAudioSession {
  public:
    static std::shared_ptr<AVAudioSession> sharedInstance();

    // False with the failure's description in *error (when given) while a failure is set; the session then
    // keeps its previous state. Every call is recorded.
    bool setActive(bool active, std::string* error = nullptr);
    bool isActive() const { return active_; }

    // Tests: every later setActive fails with `description` until it is cleared with "".
    void simulateSetActiveError(std::string description) { failure_ = std::move(description); }
    // The `active` value of every setActive call, in order.
    const std::vector<bool>& setActiveCalls() const { return calls_; }
    void reset();

  private:
    bool active_ = false;
    std::string failure_;
    std::vector<bool> calls_;
};
