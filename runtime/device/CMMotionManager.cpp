/*
 * Simulates one gyroscope shared by every manager: a manager holds just its own started flag and
 * interval, while availability and rates live in a single Motion. A reading is computed when
 * gyroData is called, so a shake needs no timer and ends once the clock reaches shakeUntil.
 */
#include "runtime/device/CMMotionManager.h"

#include <cstdlib>

#include "runtime/foundation/Clock.h"
#include "runtime/uikit/UIDriver.h"

namespace {
struct Motion {
    bool available = true;
    CMRotationRate steady;
    CMRotationRate shakeRate;
    double shakeUntil = -1;  // Clock seconds
};
Motion& motion() {
    static Motion m;
    return m;
}
}  // namespace

bool CMMotionManager::isGyroAvailable() const { return motion().available; }

void CMMotionManager::startGyroUpdates() {
    if (isGyroAvailable()) active_ = true;
}

std::shared_ptr<CMGyroData> CMMotionManager::gyroData() const {
    // Availability is tested again, so removing the gyroscope also silences managers that have
    // already started.
    if (!active_ || !motion().available) return nullptr;
    auto data = std::make_shared<CMGyroData>();
    data->rotationRate = currentRotationRate();
    data->timestamp = Clock::now();
    return data;
}

void CMMotionManager::setGyroAvailable(bool available) { motion().available = available; }

void CMMotionManager::setRotationRate(const CMRotationRate& rate) {
    motion().steady = rate;
    // Ends a running shake, which would otherwise hide the new rate until its time ran out.
    motion().shakeUntil = -1;
}

void CMMotionManager::shake(double rate, double seconds) {
    motion().shakeRate = CMRotationRate{rate, 0, 0};
    // At clock 10.0 a shake of 0.5 seconds lasts up to, but not including, 10.5. A length of zero
    // or less ends it at the current time, which currentRotationRate already counts as over. The
    // steady rate is kept and applies again afterwards.
    motion().shakeUntil = Clock::now() + (seconds > 0 ? seconds : 0);
}

CMRotationRate CMMotionManager::currentRotationRate() {
    const Motion& m = motion();
    if (m.shakeUntil >= 0 && Clock::now() < m.shakeUntil) return m.shakeRate;
    return m.steady;
}

void CMMotionManager::reset() { motion() = Motion{}; }

void CMMotionManager::registerDriverCommands() {
    static const char* usage = "shake [RATE] [SECONDS]";
    UIDriver::registerCommand("shake", usage, [](UIDriver&, const std::vector<std::string>& a, std::string& e) {
        if (a.size() > 2) return e = std::string("usage: ") + usage, false;
        double values[2] = {6.0, 0.5};  // a brisk turn of the wrist, half a second
        // Arguments replace the defaults from the left, so "shake 3" turns at 3 for the default
        // 0.5 seconds.
        for (std::size_t i = 0; i < a.size(); ++i) {
            char* end = nullptr;
            values[i] = std::strtod(a[i].c_str(), &end);
            // strtod leaves end at the first character it cannot use, so "2x" is refused. Empty
            // text needs its own test, because end then already stands on the terminator.
            if (a[i].empty() || *end != '\0') return e = "shake needs numbers", false;
        }
        if (values[1] <= 0 || values[1] > 60) return e = "SECONDS must be above 0 and at most 60", false;
        CMMotionManager::shake(values[0], values[1]);
        return true;
    });
}
