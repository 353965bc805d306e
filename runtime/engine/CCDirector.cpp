/*
 * Runs a frame for each mainLoop() call: measure dt, update the scheduler, swap scenes, count and
 * present the frame, then drain the autorelease pool. replaceScene() only queues a scene, and
 * setNextScene() makes the change after the update, so the director does not tear a scene down in
 * the middle of its scheduled callbacks. The director holds references to the queued and running
 * scenes but only a plain pointer to the view.
 */
#include "runtime/engine/CCDirector.h"

#include "runtime/engine/CCActionManager.h"
#include "runtime/engine/CCAutoreleasePool.h"
#include "runtime/engine/CCDirectorCaller.h"
#include "runtime/engine/CCEGLView.h"
#include "runtime/engine/CCScene.h"
#include "runtime/engine/CCScheduler.h"
#include "runtime/foundation/Clock.h"

NS_CC_BEGIN

CCDirector* CCDirector::sharedDirector() {
    static CCDirector* director = new CCDirector();
    return director;
}

CCDirector::CCDirector() {
    m_pScheduler = new CCScheduler();
    m_pActionManager = new CCActionManager();
    // The action manager is an ordinary scheduler target, so actions advance only when the
    // scheduler is updated.
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kCCPrioritySystem, false);
}

void CCDirector::setOpenGLView(CCEGLView* view) {
    m_pobOpenGLView = view;
}

CCSize CCDirector::getWinSize() const {
    return m_pobOpenGLView ? m_pobOpenGLView->getFrameSize() : CCSize();
}

void CCDirector::setAnimationInterval(double seconds) {
    m_dAnimationInterval = seconds;
    // While stopped, the interval is just stored; startAnimation() hands it to the frame driver.
    if (!m_bInvalid) {
        stopAnimation();
        startAnimation();
    }
}

void CCDirector::startAnimation() {
    m_bInvalid = false;
    m_bNextDeltaTimeZero = true;
    CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(m_dAnimationInterval);
}

void CCDirector::stopAnimation() {
    m_bInvalid = true;
    CCDirectorCaller::sharedDirectorCaller()->stopMainLoop();
}

void CCDirector::pause() {
    m_bPaused = true;
}

void CCDirector::resume() {
    // Without this check, resuming a director that is not paused would drop one frame's dt.
    if (!m_bPaused) return;
    m_bPaused = false;
    m_bNextDeltaTimeZero = true;
}

void CCDirector::calculateDeltaTime() {
    double now = Clock::now();
    if (m_bNextDeltaTimeZero) {
        m_fDeltaTime = 0;
        m_bNextDeltaTimeZero = false;
    } else {
        m_fDeltaTime = static_cast<float>(now - m_dLastUpdate);
        // A clock that steps back must not yield negative time: from 10.0 to 9.5 the dt is 0, not
        // -0.5.
        if (m_fDeltaTime < 0) m_fDeltaTime = 0;
    }
    m_dLastUpdate = now;
}

void CCDirector::drawScene() {
    calculateDeltaTime();
    if (!m_bPaused) m_pScheduler->update(m_fDeltaTime);
    // A scene requested during the update enters in this same frame.
    if (m_pNextScene) setNextScene();
    ++m_uTotalFrames;
    if (m_pobOpenGLView) m_pobOpenGLView->swapBuffers();
}

void CCDirector::mainLoop() {
    if (m_bInvalid) return;
    drawScene();
    // Drained last, so objects autoreleased during the frame stay usable until it ends.
    CCPoolManager::sharedPoolManager()->pop();
}

void CCDirector::runWithScene(CCScene* scene) {
    if (!scene || m_pRunningScene) return;
    replaceScene(scene);
}

void CCDirector::replaceScene(CCScene* scene) {
    if (!scene || scene == m_pNextScene) return;
    scene->retain();
    // Drops a scene that was still waiting; of several requests before a swap, the last one wins.
    CC_SAFE_RELEASE(m_pNextScene);
    m_pNextScene = scene;
}

void CCDirector::setNextScene() {
    CCScene* next = m_pNextScene;
    // Cleared before the callbacks below, so a replaceScene() made from one of them is kept for
    // the next frame.
    m_pNextScene = nullptr;
    if (m_pRunningScene) {
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        m_pRunningScene->cleanup();
        m_pRunningScene->release();
    }
    m_pRunningScene = next;  // the reference taken in replaceScene
    m_pRunningScene->onEnter();
    m_pRunningScene->onEnterTransitionDidFinish();
}

void CCDirector::setScheduler(CCScheduler* scheduler) {
    if (!scheduler || scheduler == m_pScheduler) return;
    scheduler->retain();
    m_pScheduler->release();
    m_pScheduler = scheduler;
}

void CCDirector::setActionManager(CCActionManager* manager) {
    if (!manager || manager == m_pActionManager) return;
    manager->retain();
    m_pActionManager->release();
    m_pActionManager = manager;
}

NS_CC_END
