/*
 * Gives actions their clock, their target bookkeeping and their copying. Starting an interval
 * action records the target and rewinds the clock, and each step turns elapsed seconds into a
 * progress value for update(). Copying climbs from the most derived class to CCAction, with each
 * level adding its own settings to the same new object.
 */
#include "runtime/engine/CCAction.h"

#include <algorithm>

#include "runtime/engine/CCActionInterval.h"
#include "runtime/engine/CCZone.h"

NS_CC_BEGIN

void CCAction::startWithTarget(CCNode* target) {
    m_pOriginalTarget = m_pTarget = target;
}

void CCAction::stop() {
    // Only the current target is cleared; the original one stays readable after the action has
    // ended.
    m_pTarget = nullptr;
}

// Copies hold the settings only: a copy is not started and has no target.
CCObject* CCAction::copyWithZone(CCZone* zone) {
    auto* copy = CCZone::copyObject<CCAction>(zone);
    if (copy) copy->m_nTag = m_nTag;
    return copy;
}

CCObject* CCFiniteTimeAction::copyWithZone(CCZone* zone) {
    auto* copy = CCZone::copyObject<CCFiniteTimeAction>(zone);
    if (!copy) return nullptr;
    // The inner zone carries the object already made, so the base level sets the tag on it instead
    // of making another.
    CCZone inner(copy);
    CCAction::copyWithZone(&inner);
    copy->m_fDuration = m_fDuration;
    return copy;
}

CCObject* CCActionInterval::copyWithZone(CCZone* zone) {
    auto* copy = CCZone::copyObject<CCActionInterval>(zone);
    if (!copy) return nullptr;
    CCZone inner(copy);
    CCFiniteTimeAction::copyWithZone(&inner);
    copy->initWithDuration(m_fDuration);
    return copy;
}

bool CCActionInterval::initWithDuration(float duration) {
    m_fDuration = duration;
    m_elapsed = 0;
    m_bFirstTick = true;
    return true;
}

void CCActionInterval::startWithTarget(CCNode* target) {
    CCFiniteTimeAction::startWithTarget(target);
    m_elapsed = 0;
    m_bFirstTick = true;
}

void CCActionInterval::step(float dt) {
    // With a duration of 1 and steps of 0.5, update() receives 0, 0.5 and 1, so finishing takes
    // three steps.
    if (m_bFirstTick) {
        m_bFirstTick = false;
        m_elapsed = 0;
    } else {
        m_elapsed += dt;
    }
    // A zero duration would divide by zero; it is complete at once.
    float progress = m_fDuration > 0 ? m_elapsed / m_fDuration : 1.0f;
    update(std::clamp(progress, 0.0f, 1.0f));
}

CCDelayTime* CCDelayTime::create(float duration) {
    auto* action = new CCDelayTime();
    action->initWithDuration(duration);
    action->autorelease();
    return action;
}

CCObject* CCDelayTime::copyWithZone(CCZone* zone) {
    auto* copy = CCZone::copyObject<CCDelayTime>(zone);
    if (!copy) return nullptr;
    CCZone inner(copy);
    CCActionInterval::copyWithZone(&inner);
    return copy;
}

NS_CC_END
