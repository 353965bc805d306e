#pragma once

#include "runtime/engine/CCActionInterval.h"
#include "runtime/engine/CCGeometry.h"

// Jolts its target to random positions around where it stood when the action started, uniformly within
// [-strength, +strength) on each axis scaled by the elapsed fraction t, and puts it back when the action
// stops (at the end or early). Copying and reversing are the interval action's.
class QzShake : public cocos2d::CCActionInterval {
  public:
    // A plain shake: duration 0, strengths 0, start position (0, 0).
    QzShake() = default;

    // Autoreleased; null when the interval action cannot be initialised.
    static QzShake* create(float duration, float strength);
    static QzShake* createWithStrength(float duration, float strengthX, float strengthY);

    void update(float time) override;
    void startWithTarget(cocos2d::CCNode* target) override;
    void stop() override;

    const cocos2d::CCPoint& getStartPosition() const { return m_StartPosition; }
    float getStrengthX() const { return m_strength_x; }
    float getStrengthY() const { return m_strength_y; }

  protected:
    cocos2d::CCPoint m_StartPosition;
    float m_strength_x = 0;
    float m_strength_y = 0;
};
