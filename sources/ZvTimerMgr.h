#pragma once

#include "runtime/engine/CCObject.h"

namespace cocos2d {
class CCActionManager;
class CCScheduler;
}  // namespace cocos2d

// A private timer domain: a scheduler of its own, driven by the director's scheduler every frame, and an
// action manager driven by that scheduler. Scripts run actions and callbacks through it; the scheduler's time
// scale, pause and resume then act on the whole domain at once. Main thread only.
class ZvTimerMgr : public cocos2d::CCObject {
  public:
    // The process-wide instance, created and initialised on first use, never destroyed.
    static ZvTimerMgr* getInstant();

    // Without scheduler and action manager until init().
    ZvTimerMgr() = default;
    // Leaves the domain running: the director's scheduler keeps it.
    ~ZvTimerMgr() override = default;

    // Makes and starts a new scheduler and action manager and keeps them in place of any earlier pair (which
    // keeps running). Always true.
    bool init();
    // Gives up the instance's references on the pair; nothing is unscheduled and the getters keep answering
    // them. Only the first call after an init() does so: a second would free a pair that is still running.
    void destoryInstant();

    // Null before init().
    cocos2d::CCActionManager* getActionMgr() const { return m_pActionManager; }
    cocos2d::CCScheduler* getScheduler() const { return m_pScheduler; }

  private:
    cocos2d::CCScheduler* m_pScheduler = nullptr;
    cocos2d::CCActionManager* m_pActionManager = nullptr;
    bool m_bHoldsReferences = false;
};
