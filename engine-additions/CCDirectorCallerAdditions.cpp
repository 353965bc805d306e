#include <cmath>

#include "runtime/engine/CCDirectorCaller.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSTimer.h"

NS_CC_BEGIN

void CCDirectorCaller::startMainLoop() {
    // Always drop the old timer first: two live timers would double the frame rate (for instance after
    // coming back to the foreground).
    stopMainLoop();
    m_timer = NSTimer::timerWithTimeInterval(m_dInterval / 60.0, true, [this](NSTimer&) { doCaller(); });
    NSRunLoop& loop = NSRunLoop::currentRunLoop();
    loop.addTimer(m_timer, NSDefaultRunLoopMode);
    // Also while a native view tracks a touch, so the game keeps drawing under a scroll or drag.
    loop.addTimer(m_timer, UITrackingRunLoopMode);
}

void CCDirectorCaller::setAnimationInterval(double seconds) {
    double frames = 60.0 * seconds;
    m_dInterval = std::isfinite(frames) && frames > 1.0 ? frames : 1.0;
    startMainLoop();
}

NS_CC_END
