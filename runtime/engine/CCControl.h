#pragma once

#include <map>
#include <vector>

#include "runtime/engine/CCNode.h"
#include "runtime/engine/CCTouch.h"

NS_CC_BEGIN

// Control events, one bit each.
enum {
    CCControlEventTouchDown = 1 << 0,
    CCControlEventTouchDragInside = 1 << 1,
    CCControlEventTouchDragOutside = 1 << 2,
    CCControlEventTouchDragEnter = 1 << 3,
    CCControlEventTouchDragExit = 1 << 4,
    CCControlEventTouchUpInside = 1 << 5,
    CCControlEventTouchUpOutside = 1 << 6,
    CCControlEventTouchCancel = 1 << 7,
    CCControlEventValueChanged = 1 << 8,
};
typedef unsigned int CCControlEvent;
inline constexpr int kControlEventTotalNumber = 9;

// Control states.
enum {
    CCControlStateNormal = 1 << 0,
    CCControlStateHighlighted = 1 << 1,
    CCControlStateDisabled = 1 << 2,
    CCControlStateSelected = 1 << 3,
};
typedef unsigned int CCControlState;

typedef void (CCObject::*SEL_CCControlHandler)(CCObject* sender, CCControlEvent event);
#define cccontrol_selector(_SELECTOR) static_cast<cocos2d::SEL_CCControlHandler>(&_SELECTOR)

// A node that takes touches and sends control events to the targets registered for them. Targets are not
// retained (as in the engine: the owner of a control is usually its target).
class CCControl : public CCNode, public CCTargetedTouchDelegate {
  public:
    static CCControl* create();  // autoreleased

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_bEnabled; }
    virtual void setSelected(bool selected);
    bool isSelected() const { return m_bSelected; }
    virtual void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_bHighlighted; }
    CCControlState getState() const { return m_eState; }

    void addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                             CCControlEvent events);
    // A null target removes every target of the events; a null action every action of the target.
    void removeTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                CCControlEvent events);
    // Calls the targets of each event bit set, lowest bit first, each in registration order.
    virtual void sendActionsForControlEvents(CCControlEvent events);

    // The touch location in the parent's coordinates.
    virtual CCPoint getTouchLocation(CCTouch* touch);
    virtual bool isTouchInside(CCTouch* touch);
    bool hasVisibleParents() const;
    // Lays the control out for its current state.
    virtual void needsLayout() {}

  protected:
    CCControl() = default;

    struct Invocation {
        CCObject* target;
        SEL_CCControlHandler action;
    };
    std::map<CCControlEvent, std::vector<Invocation>> m_dispatchTable;
    CCControlState m_eState = CCControlStateNormal;
    bool m_bEnabled = true;
    bool m_bSelected = false;
    bool m_bHighlighted = false;
};

NS_CC_END
