/*
 * Shakes a node by placing it at a new random offset on each update. startWithTarget() records the
 * resting position, update() adds the offset to that record and not to the current position, so
 * jolts do not add up, and stop() restores it.
 */
#include "sources/QzShake.h"

#include <cstdlib>

#include "runtime/engine/CCNode.h"

USING_NS_CC;

namespace {

// rand() * 2^-31: in [0, 1), since rand() stays below 2^31.
double unitRandom() {
    return static_cast<double>(std::rand()) / 2147483648.0;
}

}  // namespace

QzShake* QzShake::create(float duration, float strength) {
    return createWithStrength(duration, strength, strength);
}

QzShake* QzShake::createWithStrength(float duration, float strengthX, float strengthY) {
    auto* shake = new QzShake();
    if (!shake->initWithDuration(duration)) {
        shake->release();
        return nullptr;
    }
    shake->m_strength_x = strengthX;
    shake->m_strength_y = strengthY;
    shake->autorelease();
    return shake;
}

void QzShake::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (target) m_StartPosition = target->getPosition();
}

void QzShake::update(float time) {
    if (!m_pTarget) return;
    // x is drawn first, then y.
    const double r1 = unitRandom();
    const double r2 = unitRandom();
    // Maps r1 to [-strength, strength) and scales it by time: strength 10, r1 0.75 and time 0.5
    // give (15 - 10) * 0.5 = 2.5.
    const float dx = static_cast<float>((2 * m_strength_x * r1 - m_strength_x) * time);
    const float dy = static_cast<float>((2 * m_strength_y * r2 - m_strength_y) * time);
    m_pTarget->setPosition(CCPoint(m_StartPosition.x + dx, m_StartPosition.y + dy));
}

void QzShake::stop() {
    // Comes before the base stop(), which clears the target.
    if (m_pTarget) m_pTarget->setPosition(m_StartPosition);
    CCActionInterval::stop();
}
