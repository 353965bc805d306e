#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class NSTimer;

using NSRunLoopMode = std::string;
extern const NSRunLoopMode NSDefaultRunLoopMode;
// The mode the loop runs in while a native view tracks a touch (scrolling, dragging).
extern const NSRunLoopMode UITrackingRunLoopMode;
// Adding a timer in this mode adds it to the default and the tracking mode.
extern const NSRunLoopMode NSRunLoopCommonModes;

// The process's one main run loop. Timers belong to modes and fire only while the loop runs in one of them;
// blocks posted from any thread run on the main thread in any mode, in posting order. Time comes from Clock:
// with the real clock timers fire as real time passes, with the virtual clock only when advance() moves it.
class NSRunLoop {
  public:
    static NSRunLoop& mainRunLoop();
    // There is one loop in this process; kept for code written against the current loop.
    static NSRunLoop& currentRunLoop() { return mainRunLoop(); }
    // The main thread is the one that first reached mainRunLoop().
    static bool isMainThread();

    // Main thread. Adding the same timer in another mode adds that mode; an invalid timer is ignored.
    void addTimer(const std::shared_ptr<NSTimer>& timer, const NSRunLoopMode& mode);

    // Any thread. Wakes a waiting loop.
    void post(std::function<void()> block);

    // Main thread. One pass in `mode`: runs posted blocks and due timers; when there was nothing to do, waits
    // up to maxWaitSeconds (real time) for a post or the next timer and handles it. Returns items handled.
    int runOnce(const NSRunLoopMode& mode, double maxWaitSeconds);
    // Main thread. Runs the loop in `mode` until done() holds (checked first and after every item) or
    // boundSeconds of real time have passed. Returns done(). What tests use instead of sleeping.
    bool runUntil(const std::function<bool()>& done, double boundSeconds,
                  const NSRunLoopMode& mode = NSDefaultRunLoopMode);
    // Main thread. Runs in `mode` until stop().
    void run(const NSRunLoopMode& mode = NSDefaultRunLoopMode);
    // Any thread. Ends run(); when the loop is not in run(), the next run() returns at once.
    void stop();

    // Main thread, virtual clock. Moves virtual time forward by `seconds`, stopping at each due timer of
    // `mode` in fire-date order (the clock reads the timer's fire date while it runs) and running posted
    // blocks in between. With the real clock it only runs what is due now.
    void advance(double seconds, const NSRunLoopMode& mode = NSDefaultRunLoopMode);

    // The mode the loop is running in, "" when it is not running.
    const NSRunLoopMode& currentMode() const;
    // Valid timers scheduled in `mode`.
    std::size_t timerCount(const NSRunLoopMode& mode) const;
    // Clock reading of the earliest valid timer in `mode`, or a negative value when there is none.
    double nextFireDate(const NSRunLoopMode& mode) const;
    // Tests: drops every timer and posted block and any pending stop.
    void reset();

  private:
    NSRunLoop();
    struct ModeScope;

    int drainPosts();
    std::shared_ptr<NSTimer> earliestTimer(const NSRunLoopMode& mode, double notAfter) const;
    int fireDueTimers(const NSRunLoopMode& mode);
    void fireTimer(const std::shared_ptr<NSTimer>& timer, double now);
    void prune();
    void waitForWork(const NSRunLoopMode& mode, double maxWaitSeconds);

    std::vector<std::shared_ptr<NSTimer>> timers_;
    unsigned long long nextOrder_ = 0;
    std::vector<NSRunLoopMode> modeStack_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> posts_;
    bool stopRequested_ = false;
    int runDepth_ = 0;  // main thread; a pending stop wakes only run()
};
