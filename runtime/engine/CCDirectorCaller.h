#pragma once

#include <memory>

#include "runtime/engine/ccMacros.h"

class NSTimer;

NS_CC_BEGIN

// The frame driver: a repeating main-run-loop timer, in the default and the tracking modes (so frames keep
// coming while a native view tracks a touch), whose every tick runs the director's main loop.
class CCDirectorCaller {
  public:
    static CCDirectorCaller* sharedDirectorCaller();

    // (Re)creates the timer; any previous timer is invalidated first. Defined with the engine additions.
    void startMainLoop();
    void stopMainLoop();
    // Interval in frames of 1/60 s = 60 x seconds (not rounded), at least one frame; re-creates the timer.
    // Defined with the engine additions.
    void setAnimationInterval(double seconds);
    double getInterval() const { return m_dInterval; }
    bool isRunning() const;
    const std::shared_ptr<NSTimer>& getTimer() const { return m_timer; }

    // One tick.
    void doCaller();

  private:
    CCDirectorCaller() = default;
    double m_dInterval = 1;
    std::shared_ptr<NSTimer> m_timer;
};

NS_CC_END
