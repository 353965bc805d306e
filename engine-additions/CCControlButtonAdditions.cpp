// The system's changes to CCControlButton: release sound, red-dot badge, settable state.
#include "runtime/engine/CCControlButton.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCSprite.h"
#include "runtime/engine/SimpleAudioEngine.h"

NS_CC_BEGIN

void CCControlButton::setSoundPath(std::string path) {
    m_soundPath = std::move(path);
}

// The pushed and highlighted states are cleared before any action is sent, so a handler sees the
// button already at rest. The sound plays wherever the finger lifts; only the event sent
// afterwards depends on the position.
void CCControlButton::ccTouchEnded(CCTouch* touch, CCEvent*) {
    m_isPushed = false;
    setHighlighted(false);
    // Scene files write an unset sound as two double quotes.
    if (!m_soundPath.empty() && m_soundPath != "\"\"")
        SimpleAudioEngine::sharedEngine()->playEffect(m_soundPath.c_str(), false);
    if (isTouchInside(touch)) {
        sendActionsForControlEvents(CCControlEventTouchUpInside);
    } else {
        sendActionsForControlEvents(CCControlEventTouchUpOutside);
    }
}

void CCControlButton::setRedPointEnabled(bool enabled, int x, int y) {
    // Any earlier badge goes first, so repeated calls move the badge instead of stacking copies,
    // and a call with `enabled` false is simply the removal.
    if (CCNode* old = getChildByTag(kRedPointTag)) removeChild(old, true);
    if (!enabled) return;
    CCSprite* badge = CCSprite::create(kRedPointImage);
    // By now the old badge is gone, so a failed load leaves the button without one.
    if (!badge) {
        CCLog("CCControlButton: red point picture %s cannot be loaded", kRedPointImage);
        return;
    }
    badge->setPosition(CCPoint(static_cast<float>(x), static_cast<float>(y)));
    addChild(badge, kRedPointZOrder, kRedPointTag);
}

void CCControlButton::setButtonState(unsigned int state) {
    m_eState = state;
    needsLayout();
}

NS_CC_END
