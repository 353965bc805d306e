#pragma once

#include <memory>

struct CMRotationRate {
    double x = 0;  // radians a second around each axis
    double y = 0;
    double z = 0;
};

struct CMGyroData {
    CMRotationRate rotationRate;
    double timestamp = 0;  // Clock seconds of the reading
};

// The simulated device's gyroscope, read by polling: a manager that has started updates reads the device's
// rotation rate now; a stopped one reads nothing. The device lies still unless tests or the driver's "shake"
// turn it. Main thread.
class CMMotionManager {
  public:
    CMMotionManager() = default;

    bool isGyroAvailable() const;
    // Nothing happens where there is no gyroscope.
    void startGyroUpdates();
    void stopGyroUpdates() { active_ = false; }
    bool isGyroActive() const { return active_; }
    double gyroUpdateInterval() const { return interval_; }
    void setGyroUpdateInterval(double seconds) { interval_ = seconds > 0 ? seconds : interval_; }
    // The latest reading while active; null before start and after stop.
    std::shared_ptr<CMGyroData> gyroData() const;

    // --- the simulation ---
    static void setGyroAvailable(bool available);
    // The rate from now on, until changed.
    static void setRotationRate(const CMRotationRate& rate);
    // A shake: `rate` around x for `seconds` on the clock, then still again.
    static void shake(double rate, double seconds);
    // The device's rate at this moment.
    static CMRotationRate currentRotationRate();
    // Tests: a still device with a gyroscope.
    static void reset();
    // Adds "shake [RATE] [SECONDS]" to the UI driver's commands (the host and tests call it once).
    static void registerDriverCommands();

  private:
    bool active_ = false;
    double interval_ = 0.01;
};
