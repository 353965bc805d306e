/*
 * Runs timers and posted blocks on the main thread, one mode at a time. run() and runUntil()
 * repeat runOnce(), which handles what is ready and otherwise sleeps in waitForWork() until a
 * post, a timer's date or the time limit; advance() instead steps the virtual clock from one fire
 * date to the next. The timer list and the mode stack are used without a lock and so belong to the
 * main thread, while posted blocks and the stop flag are guarded by mutex_, which lets other
 * threads call post() and stop().
 */
#include "runtime/foundation/NSRunLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSTimer.h"

const NSRunLoopMode NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";
const NSRunLoopMode UITrackingRunLoopMode = "UITrackingRunLoopMode";
const NSRunLoopMode NSRunLoopCommonModes = "kCFRunLoopCommonModes";

namespace {
std::thread::id g_mainThread;
// currentMode() returns a reference, so the idle answer needs an object that outlives the call.
const NSRunLoopMode kNoMode;
}  // namespace

// Keeps the mode stack balanced even when a callback throws. A callback that runs the loop again
// pushes its own mode, and the outer one is current again afterwards.
struct NSRunLoop::ModeScope {
    NSRunLoop& loop;
    ModeScope(NSRunLoop& l, const NSRunLoopMode& mode) : loop(l) { loop.modeStack_.push_back(mode); }
    ~ModeScope() { loop.modeStack_.pop_back(); }
};

NSRunLoop::NSRunLoop() = default;

NSRunLoop& NSRunLoop::mainRunLoop() {
    static NSRunLoop* loop = [] {
        g_mainThread = std::this_thread::get_id();
        return new NSRunLoop();  // never destroyed: workers may still post at exit
    }();
    return *loop;
}

bool NSRunLoop::isMainThread() {
    // Records the main thread before the comparison; if nothing reached the loop earlier, this
    // call makes the calling thread the main one.
    mainRunLoop();
    return std::this_thread::get_id() == g_mainThread;
}

void NSRunLoop::addTimer(const std::shared_ptr<NSTimer>& timer, const NSRunLoopMode& mode) {
    if (!timer || !timer->isValid()) return;
    bool known = !timer->modes_.empty();
    if (mode == NSRunLoopCommonModes) {
        timer->modes_.insert(NSDefaultRunLoopMode);
        timer->modes_.insert(UITrackingRunLoopMode);
    } else {
        timer->modes_.insert(mode);
    }
    // A timer without modes is not in the list yet, so only a known one is searched for. Returning
    // here keeps its original order_ and prevents a second entry.
    if (known && std::find(timers_.begin(), timers_.end(), timer) != timers_.end()) return;
    timer->order_ = nextOrder_++;
    timers_.push_back(timer);
}

void NSRunLoop::post(std::function<void()> block) {
    // Calling an empty std::function throws, so it is dropped here rather than failing later in
    // drainPosts().
    if (!block) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        posts_.push_back(std::move(block));
    }
    wake_.notify_all();
}

void NSRunLoop::stop() {
    {
        // The flag changes under the mutex the waiter holds while testing its condition; otherwise
        // the wake-up could fall between test and sleep and be lost.
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
}

// The reference points into the mode stack, so copy it if it must survive a nested run or the end
// of the pass.
const NSRunLoopMode& NSRunLoop::currentMode() const {
    return modeStack_.empty() ? kNoMode : modeStack_.back();
}

std::size_t NSRunLoop::timerCount(const NSRunLoopMode& mode) const {
    return std::count_if(timers_.begin(), timers_.end(),
                         [&](const auto& t) { return t->isValid() && t->modes_.count(mode) > 0; });
}

// The limit is inclusive: a timer due exactly at notAfter qualifies. Equal dates go to the lower
// order_.
std::shared_ptr<NSTimer> NSRunLoop::earliestTimer(const NSRunLoopMode& mode, double notAfter) const {
    std::shared_ptr<NSTimer> best;
    for (const auto& t : timers_) {
        if (!t->isValid() || t->modes_.count(mode) == 0 || t->fireDate_ > notAfter) continue;
        if (!best || t->fireDate_ < best->fireDate_ ||
            (t->fireDate_ == best->fireDate_ && t->order_ < best->order_))
            best = t;
    }
    return best;
}

double NSRunLoop::nextFireDate(const NSRunLoopMode& mode) const {
    auto t = earliestTimer(mode, 1e300);
    return t ? t->fireDate_ : -1.0;
}

void NSRunLoop::prune() {
    std::erase_if(timers_, [](const auto& t) { return !t->isValid(); });
}

void NSRunLoop::reset() {
    // A pass in progress holds its own copies of the timers; with their modes gone it skips those
    // it has not fired yet.
    for (auto& t : timers_) t->modes_.clear();
    timers_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    posts_.clear();
    stopRequested_ = false;
}

int NSRunLoop::drainPosts() {
    // Only what was posted before this pass: a block that posts again runs in the next pass.
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(posts_);
    }
    // The mutex is free by now, so a block may itself call post() or stop(), which lock it.
    for (auto& block : batch) block();
    return static_cast<int>(batch.size());
}

void NSRunLoop::fireTimer(const std::shared_ptr<NSTimer>& timer, double now) {
    std::shared_ptr<NSTimer> keep = timer;  // alive while its callback runs, even if dropped meanwhile
    keep->fireFromLoop(now);
    if (!keep->isValid()) keep->modes_.clear();
}

int NSRunLoop::fireDueTimers(const NSRunLoopMode& mode) {
    // Timers due at the start of the pass, each at most once, in fire-date order; timers added meanwhile
    // wait for the next pass.
    double now = Clock::now();
    // Copies of the pointers, so callbacks can add timers to timers_ without disturbing this loop.
    std::vector<std::shared_ptr<NSTimer>> due;
    for (const auto& t : timers_)
        if (t->isValid() && t->modes_.count(mode) && t->fireDate_ <= now) due.push_back(t);
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a->fireDate_ != b->fireDate_ ? a->fireDate_ < b->fireDate_ : a->order_ < b->order_;
    });
    int fired = 0;
    for (const auto& t : due) {
        // An earlier callback in this pass may have invalidated this timer or reset the loop.
        if (!t->isValid() || t->modes_.count(mode) == 0) continue;
        fireTimer(t, now);
        ++fired;
    }
    prune();
    return fired;
}

void NSRunLoop::waitForWork(const NSRunLoopMode& mode, double maxWaitSeconds) {
    if (maxWaitSeconds <= 0) return;
    double wait = maxWaitSeconds;
    // Real waiting brings a virtual fire date no nearer, so with the virtual clock only a post or
    // a stop ends the wait early.
    if (!Clock::isVirtual()) {
        double next = nextFireDate(mode);
        if (next >= 0) wait = std::min(wait, std::max(0.0, next - Clock::now()));
    }
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, std::chrono::duration<double>(wait),
                   [&] { return !posts_.empty() || (stopRequested_ && runDepth_ > 0); });
}

int NSRunLoop::runOnce(const NSRunLoopMode& mode, double maxWaitSeconds) {
    ModeScope scope(*this, mode);
    int handled = drainPosts() + fireDueTimers(mode);
    if (handled > 0) return handled;
    waitForWork(mode, maxWaitSeconds);
    return drainPosts() + fireDueTimers(mode);
}

bool NSRunLoop::runUntil(const std::function<bool()>& done, double boundSeconds, const NSRunLoopMode& mode) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(
                                                    duration<double>(std::max(0.0, boundSeconds)));
    while (!done()) {
        double left = duration<double>(deadline - steady_clock::now()).count();
        // With a bound of 0 or less no pass runs and done() alone decides.
        if (left <= 0) return done();
        // Short slices, so that done() is checked again soon after anything it may watch changes.
        runOnce(mode, std::min(left, 0.05));
    }
    return true;
}

void NSRunLoop::run(const NSRunLoopMode& mode) {
    ++runDepth_;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopRequested_) {
                // The run() that sees the flag consumes it, so one stop() ends only the innermost
                // of nested runs.
                stopRequested_ = false;
                --runDepth_;
                return;
            }
        }
        runOnce(mode, 1.0);
    }
}

void NSRunLoop::advance(double seconds, const NSRunLoopMode& mode) {
    ModeScope scope(*this, mode);
    const double target = Clock::now() + std::max(0.0, seconds);
    for (;;) {
        drainPosts();
        if (!Clock::isVirtual()) {
            fireDueTimers(mode);
            break;
        }
        auto next = earliestTimer(mode, target);
        if (!next) break;
        // An overdue timer must not turn the clock back. From 10, advance(1) with a repeating 0.4
        // timer due at 10.4 fires it at 10.4 and 10.8; 11.2 lies past the target 11, so the loop
        // ends.
        double now = std::max(Clock::now(), next->fireDate_);
        Clock::setVirtualNow(now);
        fireTimer(next, now);
        prune();
    }
    Clock::setVirtualNow(target);
    drainPosts();
}
