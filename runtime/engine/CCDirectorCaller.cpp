/*
 * Holds the timer behind the frames and runs the director's main loop on each tick.
 */
#include "runtime/engine/CCDirectorCaller.h"

#include "runtime/engine/CCDirector.h"
#include "runtime/foundation/NSTimer.h"

NS_CC_BEGIN

CCDirectorCaller* CCDirectorCaller::sharedDirectorCaller() {
    static CCDirectorCaller* caller = new CCDirectorCaller();
    return caller;
}

void CCDirectorCaller::stopMainLoop() {
    if (!m_timer) return;
    // Dropping this reference alone need not end a timer that is also held elsewhere.
    m_timer->invalidate();
    m_timer.reset();
}

bool CCDirectorCaller::isRunning() const {
    return m_timer && m_timer->isValid();
}

void CCDirectorCaller::doCaller() {
    CCDirector::sharedDirector()->mainLoop();
}

NS_CC_END
