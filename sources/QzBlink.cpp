#include "sources/QzBlink.h"

#include <cmath>

#include "runtime/engine/CCNode.h"
#include "runtime/engine/CCRGBAProtocol.h"
#include "runtime/engine/CCZone.h"

USING_NS_CC;

QzBlink* QzBlink::create(float duration, std::uint32_t times) {
    auto* blink = new QzBlink();
    if (!blink->initWithDuration(duration, times)) {
        blink->release();
        return nullptr;
    }
    blink->autorelease();
    return blink;
}

bool QzBlink::initWithDuration(float duration, std::uint32_t times) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    m_nTimes = times;
    return true;
}

CCObject* QzBlink::copyWithZone(CCZone* zone) {
    auto* copy = CCZone::copyObject<QzBlink>(zone);
    if (!copy) return nullptr;
    CCZone inner(copy);
    CCActionInterval::copyWithZone(&inner);
    copy->initWithDuration(m_fDuration, m_nTimes);
    return copy;
}

void QzBlink::update(float time) {
    if (!m_pTarget || isDone()) return;
    // Only nodes with a colour and an opacity can blink; any other target is left as it is.
    auto* rgba = dynamic_cast<CCRGBAProtocol*>(m_pTarget);
    if (!rgba) return;
    // times 0 makes the slice infinite: red and opaque throughout.
    const float slice = 1.0f / static_cast<float>(m_nTimes);
    const float m = std::fmod(time, slice);
    rgba->setColor(ccRED);
    rgba->setOpacity(m > slice * 0.5f ? 0 : 255);
}

CCFiniteTimeAction* QzBlink::reverse() {
    return create(m_fDuration, m_nTimes);
}
