/*
 * Sets up a chain of per-frame updates: the director's scheduler ticks the private scheduler,
 * which in turn ticks the action manager.
 */
#include "sources/ZvTimerMgr.h"

#include "runtime/engine/CCActionManager.h"
#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCScheduler.h"

USING_NS_CC;

ZvTimerMgr* ZvTimerMgr::getInstant() {
    // The initialiser runs once, on the first call, so later calls of getInstant() never start
    // another pair.
    static ZvTimerMgr* instance = [] {
        auto* mgr = new ZvTimerMgr();
        mgr->init();
        return mgr;
    }();
    return instance;
}

bool ZvTimerMgr::init() {
    auto* scheduler = new CCScheduler();
    auto* actions = new CCActionManager();
    CCDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(scheduler, 0, false);
    scheduler->scheduleUpdateForTarget(actions, 0, false);
    m_pScheduler = scheduler;
    m_pActionManager = actions;
    m_bHoldsReferences = true;
    return true;
}

void ZvTimerMgr::destoryInstant() {
    if (!m_bHoldsReferences) return;
    m_bHoldsReferences = false;
    m_pActionManager->release();
    m_pScheduler->release();
}
