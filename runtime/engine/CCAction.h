#pragma once

#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

class CCNode;

inline constexpr int kCCActionTagInvalid = -1;

// Something a node does over frames. The action manager calls step(dt) every frame until isDone().
class CCAction : public CCObject {
  public:
    CCAction() = default;

    virtual bool isDone() { return true; }
    virtual void startWithTarget(CCNode* target);
    // Called when the action ends or is removed; the target is forgotten.
    virtual void stop();
    // Once per frame with the frame's dt.
    virtual void step(float dt) {}
    // Progress from 0 to 1.
    virtual void update(float time) override {}
    CCObject* copyWithZone(CCZone* zone) override;

    CCNode* getTarget() const { return m_pTarget; }
    void setTarget(CCNode* target) { m_pTarget = target; }
    CCNode* getOriginalTarget() const { return m_pOriginalTarget; }
    int getTag() const { return m_nTag; }
    void setTag(int tag) { m_nTag = tag; }

  protected:
    CCNode* m_pOriginalTarget = nullptr;
    CCNode* m_pTarget = nullptr;
    int m_nTag = kCCActionTagInvalid;
};

// An action with a duration in seconds.
class CCFiniteTimeAction : public CCAction {
  public:
    float getDuration() const { return m_fDuration; }
    void setDuration(float duration) { m_fDuration = duration; }
    CCObject* copyWithZone(CCZone* zone) override;
    // The action run backwards, autoreleased; null for actions that have no reverse.
    virtual CCFiniteTimeAction* reverse() { return nullptr; }

  protected:
    float m_fDuration = 0;
};

NS_CC_END
