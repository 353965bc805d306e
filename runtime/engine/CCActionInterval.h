#pragma once

#include "runtime/engine/CCAction.h"

NS_CC_BEGIN

// An action spread over its duration: each step adds dt to the elapsed time (the first step after starting
// adds nothing) and calls update() with elapsed / duration clamped to 0..1; done when elapsed >= duration.
class CCActionInterval : public CCFiniteTimeAction {
  public:
    bool initWithDuration(float duration);

    float getElapsed() const { return m_elapsed; }
    bool isDone() override { return m_elapsed >= m_fDuration; }
    void step(float dt) override;
    void startWithTarget(CCNode* target) override;
    CCObject* copyWithZone(CCZone* zone) override;

  protected:
    float m_elapsed = 0;
    bool m_bFirstTick = true;
};

// Holds the node still for its duration.
class CCDelayTime : public CCActionInterval {
  public:
    static CCDelayTime* create(float duration);  // autoreleased
    CCObject* copyWithZone(CCZone* zone) override;
    CCFiniteTimeAction* reverse() override { return create(m_fDuration); }
};

NS_CC_END
