#include "runtime/foundation/NSTimer.h"

#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSRunLoop.h"

namespace {
// As on the device, a non-positive interval becomes the shortest one rather than a busy loop.
constexpr double kMinInterval = 0.0001;
}  // namespace

NSTimer::NSTimer(Key, double seconds, bool repeats, Callback callback)
    : interval_(seconds > 0 ? seconds : kMinInterval),
      repeats_(repeats),
      callback_(std::move(callback)),
      fireDate_(Clock::now() + interval_) {}

std::shared_ptr<NSTimer> NSTimer::timerWithTimeInterval(double seconds, bool repeats, Callback callback) {
    return std::make_shared<NSTimer>(Key{}, seconds, repeats, std::move(callback));
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double seconds, bool repeats,
                                                                 Callback callback) {
    auto timer = timerWithTimeInterval(seconds, repeats, std::move(callback));
    NSRunLoop::mainRunLoop().addTimer(timer, NSDefaultRunLoopMode);
    return timer;
}

void NSTimer::invalidate() {
    valid_ = false;
    callback_ = nullptr;
}

void NSTimer::fire() {
    if (!valid_) return;
    // A copy, so that the callback may invalidate (and so destroy) the stored one while it runs.
    Callback cb = callback_;
    if (!repeats_) invalidate();
    if (cb) cb(*this);
}

void NSTimer::fireFromLoop(double now) {
    if (!valid_) return;
    if (repeats_) {
        // Missed fire dates are skipped, not replayed.
        do {
            fireDate_ += interval_;
        } while (fireDate_ <= now);
    }
    fire();
}
