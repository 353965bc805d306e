#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

class NSRunLoop;

// A one-shot or repeating timer of the main run loop. The run loop keeps a scheduled timer alive until it is
// invalidated (or a one-shot timer has fired); invalidating drops the callback and what it captured.
// Main thread only.
class NSTimer {
  public:
    using Callback = std::function<void(NSTimer&)>;

    // Not scheduled yet: add it with NSRunLoop::addTimer.
    static std::shared_ptr<NSTimer> timerWithTimeInterval(double seconds, bool repeats, Callback callback);
    // Created and added to the main run loop in the default mode.
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double seconds, bool repeats,
                                                                   Callback callback);

    // Runs the callback now; a one-shot timer is invalidated by it, a repeating one keeps its schedule.
    void fire();
    void invalidate();
    bool isValid() const { return valid_; }
    bool repeats() const { return repeats_; }
    double timeInterval() const { return interval_; }
    // In Clock seconds.
    double fireDate() const { return fireDate_; }
    void setFireDate(double clockSeconds) { fireDate_ = clockSeconds; }
    const std::set<std::string>& modes() const { return modes_; }

    struct Key {
      private:
        Key() = default;
        friend class NSTimer;
    };
    NSTimer(Key, double seconds, bool repeats, Callback callback);

  private:
    friend class NSRunLoop;
    // Called by the run loop when the fire date has come; reschedules a repeating timer past `now`.
    void fireFromLoop(double now);

    double interval_;
    bool repeats_;
    Callback callback_;
    bool valid_ = true;
    double fireDate_ = 0;
    std::set<std::string> modes_;
    unsigned long long order_ = 0;  // tie-break for equal fire dates: first added fires first
};
