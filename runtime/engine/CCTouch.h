#pragma once

#include "runtime/engine/CCGeometry.h"
#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

// One finger on the screen. Locations are in world (scene) coordinates; headless there is no view to convert
// from, so whoever makes the touch gives them directly.
class CCTouch : public CCObject {
  public:
    CCTouch() = default;
    // Moves the touch: the previous location becomes the old current one.
    void setTouchInfo(int id, float x, float y);
    int getID() const { return m_nId; }
    CCPoint getLocation() const { return m_point; }
    CCPoint getPreviousLocation() const { return m_prevPoint; }
    CCPoint getStartLocation() const { return m_startPoint; }

  private:
    int m_nId = 0;
    bool m_bStartPointCaptured = false;
    CCPoint m_point, m_prevPoint, m_startPoint;
};

class CCEvent : public CCObject {};

// What a node that takes one touch at a time answers to. A touch dispatcher calls these through this base,
// so an override is reached from the dispatcher's side too.
class CCTargetedTouchDelegate {
  public:
    virtual ~CCTargetedTouchDelegate() = default;
    // true claims the touch: the later calls for it come here.
    virtual bool ccTouchBegan(CCTouch* touch, CCEvent* event) { return false; }
    virtual void ccTouchMoved(CCTouch* touch, CCEvent* event) {}
    virtual void ccTouchEnded(CCTouch* touch, CCEvent* event) {}
    virtual void ccTouchCancelled(CCTouch* touch, CCEvent* event) {}
};

NS_CC_END
