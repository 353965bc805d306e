#include "runtime/engine/CCDirectorCaller.h"

#include "runtime/engine/CCDirector.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSTimer.h"

NS_CC_BEGIN

CCDirectorCaller* CCDirectorCaller::sharedDirectorCaller() {
    static CCDirectorCaller* caller = new CCDirectorCaller();
    return caller;
}

void CCDirectorCaller::startMainLoop() {
    stopMainLoop();
    m_timer = NSTimer::timerWithTimeInterval(m_nInterval / 60.0, true, [this](NSTimer&) { doCaller(); });
    NSRunLoop& loop = NSRunLoop::currentRunLoop();
    loop.addTimer(m_timer, NSDefaultRunLoopMode);
    loop.addTimer(m_timer, UITrackingRunLoopMode);
}

void CCDirectorCaller::stopMainLoop() {
    if (!m_timer) return;
    m_timer->invalidate();
    m_timer.reset();
}

void CCDirectorCaller::setAnimationInterval(double seconds) {
    // A tiny slack so that 1/60 s and its multiples do not truncate one frame short.
    int frames = static_cast<int>(60.0 * seconds + 1e-6);
    m_nInterval = frames < 1 ? 1 : frames;
    startMainLoop();
}

bool CCDirectorCaller::isRunning() const {
    return m_timer && m_timer->isValid();
}

void CCDirectorCaller::doCaller() {
    CCDirector::sharedDirector()->mainLoop();
}

NS_CC_END
