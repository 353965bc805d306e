#pragma once

#include <functional>
#include <memory>
#include <string>

// Work queues off the main thread. The global queue runs blocks side by side on a few workers; a serial queue
// runs its blocks one after another in order. Workers are started on demand and end when their queue runs dry.
// A block's completion, when given, is posted to the main run loop after the block. Safe from any thread.
class DispatchQueue {
  public:
    static std::shared_ptr<DispatchQueue> global();
    static std::shared_ptr<DispatchQueue> serial(const std::string& label);

    void async(std::function<void()> work, std::function<void()> completion = {});
    // Waits (real time, at most boundSeconds) until nothing is queued or running; true when idle. Not from one
    // of this queue's own blocks.
    bool waitUntilIdle(double boundSeconds);
    const std::string& label() const { return label_; }

    // On the main run loop, as soon as it runs (any mode).
    static void mainAsync(std::function<void()> block);
    // On the main run loop after `seconds` of the run loop's clock, in the common modes, so it fires during
    // touch tracking too; the virtual clock drives it in tests. From another thread the timer is set up on the
    // main thread first.
    static void dispatchAfter(double seconds, std::function<void()> block);

    struct State;
    DispatchQueue(std::string label, int width);

  private:
    std::string label_;
    std::shared_ptr<State> state_;
};
