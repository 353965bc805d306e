/*
 * Gives controls their state flags, event dispatch and touch test. Handlers are filed per event
 * bit in m_dispatchTable, and sending a mask calls those of each set bit with the control and that
 * single event. For the touch test, a world position is carried down the parent chain into the
 * parent's space and compared there with the bounding box. The state setters call needsLayout()
 * after changing their flags.
 */
#include "runtime/engine/CCControl.h"

#include <algorithm>

NS_CC_BEGIN

namespace {

// World to a node's own coordinates. Rotation is not modelled (nothing is drawn); position, anchor and
// scale are.
CCPoint worldToNode(const CCNode* node, CCPoint p) {
    if (!node) return p;
    // The ancestors are undone first, from the root down, so p is in the parent's space when this
    // node's own transform is undone.
    p = worldToNode(node->getParent(), p);
    const CCSize& size = node->getContentSize();
    const CCPoint& anchor = node->getAnchorPoint();
    // A zero scale counts as 1 to avoid dividing by zero.
    float sx = node->getScaleX() == 0 ? 1 : node->getScaleX(),
          sy = node->getScaleY() == 0 ? 1 : node->getScaleY();
    // With position 100, scale 2, anchor 0.5 and width 80, an x of 120 becomes 20 / 2 + 40 = 50.
    return CCPoint((p.x - node->getPosition().x) / sx + anchor.x * size.width,
                   (p.y - node->getPosition().y) / sy + anchor.y * size.height);
}

}  // namespace

CCControl* CCControl::create() {
    auto* control = new CCControl();
    control->autorelease();
    return control;
}

void CCControl::setEnabled(bool enabled) {
    m_bEnabled = enabled;
    // Enabling sets the state to normal whatever it was before; the selected and highlighted flags
    // are kept.
    m_eState = enabled ? CCControlStateNormal : CCControlStateDisabled;
    needsLayout();
}

void CCControl::setSelected(bool selected) {
    m_bSelected = selected;
    needsLayout();
}

void CCControl::setHighlighted(bool highlighted) {
    m_bHighlighted = highlighted;
    needsLayout();
}

void CCControl::addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                    CCControlEvent events) {
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        CCControlEvent event = 1u << i;
        // A mask of 3 files the handler under events 1 and 2. Repeated registrations are not
        // merged, so a pair added twice is called twice.
        if (events & event) m_dispatchTable[event].push_back({target, action});
    }
}

void CCControl::removeTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                       CCControlEvent events) {
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        CCControlEvent event = 1u << i;
        if (!(events & event)) continue;
        auto it = m_dispatchTable.find(event);
        if (it == m_dispatchTable.end()) continue;
        std::erase_if(it->second, [&](const Invocation& inv) {
            // A null target or action matches everything; with both null, the event's whole list
            // is emptied.
            return (!target || inv.target == target) && (!action || inv.action == action);
        });
    }
}

void CCControl::sendActionsForControlEvents(CCControlEvent events) {
    // A target may drop the control or change its targets while it is being called.
    retain();
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        CCControlEvent event = 1u << i;
        if (!(events & event)) continue;
        auto it = m_dispatchTable.find(event);
        if (it == m_dispatchTable.end()) continue;
        // Handlers may edit the table, so the loop runs over a copy; one added to this event
        // meanwhile waits for the next send.
        std::vector<Invocation> calls = it->second;
        for (const Invocation& inv : calls)
            if (inv.target && inv.action) (inv.target->*inv.action)(this, event);
    }
    release();
}

CCPoint CCControl::getTouchLocation(CCTouch* touch) {
    // The result is in the parent's space, the one boundingBox() uses; without a parent the world
    // position is returned unchanged.
    return worldToNode(getParent(), touch->getLocation());
}

bool CCControl::isTouchInside(CCTouch* touch) {
    if (!touch) return false;
    return boundingBox().containsPoint(getTouchLocation(touch));
}

bool CCControl::hasVisibleParents() const {
    // Only ancestors are examined, not the control itself, so a control without a parent gives
    // true.
    for (const CCNode* p = getParent(); p; p = p->getParent())
        if (!p->isVisible()) return false;
    return true;
}

NS_CC_END
