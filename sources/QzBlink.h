#pragma once

#include <cstdint>

#include "runtime/engine/CCActionInterval.h"

// Turns its target red and switches its opacity between 255 and 0 `times` times over the duration: each of
// the `times` slices is opaque in its first half and transparent in its second. The colour stays red after
// the end; the final step (the action done) changes nothing. A target without colour and opacity is left
// alone.
class QzBlink : public cocos2d::CCActionInterval {
  public:
    QzBlink() = default;

    // Autoreleased; null when the interval action cannot be initialised.
    static QzBlink* create(float duration, std::uint32_t times);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float duration, std::uint32_t times);

    cocos2d::CCObject* copyWithZone(cocos2d::CCZone* zone) override;
    void update(float time) override;
    // A new blink of the same duration and times, autoreleased.
    cocos2d::CCFiniteTimeAction* reverse() override;

    std::uint32_t getTimes() const { return m_nTimes; }

  protected:
    std::uint32_t m_nTimes = 0;
};
