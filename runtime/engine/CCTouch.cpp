/*
 * Shifts a touch's locations on each update; the first one sets start, previous and current alike.
 */
#include "runtime/engine/CCTouch.h"

NS_CC_BEGIN

void CCTouch::setTouchInfo(int id, float x, float y) {
    m_nId = id;
    m_prevPoint = m_point;
    m_point = CCPoint(x, y);
    if (!m_bStartPointCaptured) {
        m_startPoint = m_point;
        m_prevPoint = m_point;
        m_bStartPointCaptured = true;
    }
}

NS_CC_END
