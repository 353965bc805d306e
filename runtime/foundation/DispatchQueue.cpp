/*
 * Runs blocks on detached threads that take jobs from a queue shared under one mutex. Adding a job
 * starts a thread only if the idle ones cannot cover what is queued, and a thread leaves when it
 * finds no job. Completions, main-thread blocks and delayed blocks all go through the main run
 * loop.
 */
#include "runtime/foundation/DispatchQueue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSTimer.h"

// The mutex guards the jobs and both counts. A running job belongs to a worker, so running never
// exceeds workers.
struct DispatchQueue::State {
    int width;
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::pair<std::function<void()>, std::function<void()>>> jobs;
    int workers = 0;  // threads taking jobs
    int running = 0;  // jobs being run
};

namespace {

void work(std::shared_ptr<DispatchQueue::State> state) {
    std::unique_lock lock(state->mutex);
    // The lock is held from finding no job to lowering the worker count, so a job added at that
    // moment cannot count on a worker that is leaving.
    while (!state->jobs.empty()) {
        auto job = std::move(state->jobs.front());
        state->jobs.pop_front();
        ++state->running;
        // Released while the block runs, so that blocks can add jobs to this same queue.
        lock.unlock();
        if (job.first) job.first();
        job.first = nullptr;  // what the block captured goes before the completion is posted
        if (job.second) NSRunLoop::mainRunLoop().post(std::move(job.second));
        lock.lock();
        --state->running;
    }
    --state->workers;
    if (state->running == 0 && state->workers == 0) state->idle.notify_all();
}

}  // namespace

DispatchQueue::DispatchQueue(std::string label, int width)
    : label_(std::move(label)), state_(std::make_shared<State>()) {
    // A width of 0 would let no worker start, and the jobs would wait forever.
    state_->width = std::max(1, width);
}

// The width is the hardware thread count held between 2 and 8: an unknown count, reported as 0,
// gives 2, and 16 gives 8.
std::shared_ptr<DispatchQueue> DispatchQueue::global() {
    // Never destroyed: blocks may still run at exit.
    static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<DispatchQueue>(
        "global", static_cast<int>(std::max(2u, std::min(8u, std::thread::hardware_concurrency())))));
    return *queue;
}

// Makes a new queue on each call, so two queues with the same label are not ordered with each
// other.
std::shared_ptr<DispatchQueue> DispatchQueue::serial(const std::string& label) {
    return std::make_shared<DispatchQueue>(label, 1);
}

void DispatchQueue::async(std::function<void()> block, std::function<void()> completion) {
    if (!block && !completion) return;
    NSRunLoop::mainRunLoop();  // the main thread is the one that made the loop, never a worker
    std::lock_guard lock(state_->mutex);
    state_->jobs.emplace_back(std::move(block), std::move(completion));
    // Workers minus running is the number free to take a job. With one worker busy and one job
    // queued, 0 < 1 starts another if the width allows; with that worker free, 1 < 1 does not.
    if (state_->workers < state_->width &&
        state_->workers - state_->running < static_cast<int>(state_->jobs.size())) {
        ++state_->workers;
        // Workers hold the state, not the queue: a dropped queue still finishes what it was given.
        std::thread(work, state_).detach();
    }
}

bool DispatchQueue::waitUntilIdle(double boundSeconds) {
    std::unique_lock lock(state_->mutex);
    // Completions have been posted by then but may not have run, since they need the main run
    // loop.
    return state_->idle.wait_for(lock, std::chrono::duration<double>(std::max(0.0, boundSeconds)), [&] {
        return state_->jobs.empty() && state_->running == 0 && state_->workers == 0;
    });
}

void DispatchQueue::mainAsync(std::function<void()> block) {
    NSRunLoop::mainRunLoop().post(std::move(block));
}

void DispatchQueue::dispatchAfter(double seconds, std::function<void()> block) {
    if (!block) return;
    // Moves the block out as it runs, so it may be called once only.
    auto schedule = [seconds, block = std::move(block)]() mutable {
        auto timer = NSTimer::timerWithTimeInterval(std::max(0.0, seconds), false,
                                                    [block = std::move(block)](NSTimer&) { block(); });
        NSRunLoop::mainRunLoop().addTimer(timer, NSRunLoopCommonModes);
    };
    if (NSRunLoop::isMainThread()) {
        schedule();
    } else {
        NSRunLoop::mainRunLoop().post(std::move(schedule));
    }
}
