/*
 * Stores titles, title colours and background sprites in maps keyed by control state, and works
 * out what to show from them. The title, colour, background and size setters record a value and
 * call needsLayout(), which is where the current entries are chosen and the content size is set.
 * Touches pass through ccTouchBegan(), ccTouchMoved() and ccTouchCancelled(), which update the
 * pushed and highlighted flags before they send control events to the registered targets. The
 * sprite map holds one reference per entry, while m_backgroundSprite merely points at one of them.
 */
#include "runtime/engine/CCControlButton.h"

#include "runtime/engine/CCScale9Sprite.h"

NS_CC_BEGIN

CCControlButton::~CCControlButton() {
    // Gives back the reference that setBackgroundSpriteForState() took for each map entry.
    for (auto& entry : m_backgroundSprites) entry.second->release();
}

CCControlButton* CCControlButton::create() {
    auto* button = new CCControlButton();
    button->m_obAnchorPoint = CCPoint(0.5f, 0.5f);
    button->needsLayout();
    button->autorelease();
    return button;
}

CCControlButton* CCControlButton::create(CCScale9Sprite* backgroundSprite) {
    CCControlButton* button = create();
    if (backgroundSprite) button->setBackgroundSpriteForState(backgroundSprite, CCControlStateNormal);
    return button;
}

CCControlButton* CCControlButton::create(const std::string& title, const char* fontName, float fontSize) {
    CCControlButton* button = create();
    button->setTitleForState(title, CCControlStateNormal);
    if (fontName) button->m_titleTTF = fontName;
    button->m_titleTTFSize = fontSize;
    return button;
}

void CCControlButton::setTitleForState(const std::string& title, CCControlState state) {
    m_titles[state] = title;
    // A value for another state is only stored; a later layout in that state picks it up.
    if (state == m_eState) needsLayout();
}

std::string CCControlButton::getTitleForState(CCControlState state) const {
    auto it = m_titles.find(state);
    // The fallback is for a missing entry only: a title set to an empty string counts as set and
    // hides the normal one.
    if (it == m_titles.end()) it = m_titles.find(CCControlStateNormal);
    return it == m_titles.end() ? std::string() : it->second;
}

void CCControlButton::setTitleColorForState(const ccColor3B& color, CCControlState state) {
    m_titleColors[state] = color;
    if (state == m_eState) needsLayout();
}

ccColor3B CCControlButton::getTitleColorForState(CCControlState state) const {
    auto it = m_titleColors.find(state);
    if (it == m_titleColors.end()) it = m_titleColors.find(CCControlStateNormal);
    return it == m_titleColors.end() ? ccWHITE : it->second;
}

void CCControlButton::setTitleTTFForState(const char* fontName, CCControlState) {
    if (fontName) m_titleTTF = fontName;
}

void CCControlButton::setTitleTTFSizeForState(float size, CCControlState) {
    m_titleTTFSize = size;
}

void CCControlButton::setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state) {
    if (!sprite) return;
    auto it = m_backgroundSprites.find(state);
    if (it != m_backgroundSprites.end()) {
        // Setting the same sprite again must stop here, as the release below could otherwise
        // destroy the object that is about to be stored.
        if (it->second == sprite) return;
        // The current pointer is cleared before its sprite may be freed; needsLayout() at the end
        // chooses a new one.
        if (m_backgroundSprite == it->second) m_backgroundSprite = nullptr;
        removeChild(it->second, true);
        it->second->release();
        m_backgroundSprites.erase(it);
    }
    sprite->retain();
    m_backgroundSprites[state] = sprite;
    // Hidden until needsLayout() finds it to be the background of the current state.
    sprite->setVisible(false);
    sprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
    addChild(sprite);
    // Without a full preferred size the sprite keeps its own size, which the layout can then use
    // for the button.
    if (m_preferredSize.width > 0 && m_preferredSize.height > 0) sprite->setPreferredSize(m_preferredSize);
    needsLayout();
}

CCScale9Sprite* CCControlButton::getBackgroundSpriteForState(CCControlState state) const {
    auto it = m_backgroundSprites.find(state);
    if (it == m_backgroundSprites.end()) it = m_backgroundSprites.find(CCControlStateNormal);
    return it == m_backgroundSprites.end() ? nullptr : it->second;
}

void CCControlButton::setPreferredSize(const CCSize& size) {
    m_preferredSize = size;
    for (auto& entry : m_backgroundSprites) entry.second->setPreferredSize(size);
    needsLayout();
}

void CCControlButton::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
}

void CCControlButton::setSelected(bool selected) {
    CCControl::setSelected(selected);
}

void CCControlButton::setHighlighted(bool highlighted) {
    // The state is written before the base call, so anything that call does already sees the new
    // state.
    m_eState = highlighted ? CCControlStateHighlighted : CCControlStateNormal;
    CCControl::setHighlighted(highlighted);
}

void CCControlButton::needsLayout() {
    m_currentTitle = getTitleForState(m_eState);
    m_currentTitleColor = getTitleColorForState(m_eState);
    // Hiding all sprites first means at most one is visible afterwards, whichever state was shown
    // before.
    for (auto& entry : m_backgroundSprites) entry.second->setVisible(false);
    m_backgroundSprite = getBackgroundSpriteForState(m_eState);

    CCSize size = m_preferredSize;
    // One missing dimension discards the whole preferred size: 0 x 40 with a 100 x 30 background
    // gives a 100 x 30 button, its background centred at (50, 15).
    if ((size.width <= 0 || size.height <= 0) && m_backgroundSprite)
        size = m_backgroundSprite->getContentSize();
    setContentSize(size);
    if (m_backgroundSprite) {
        m_backgroundSprite->setPosition(CCPoint(size.width / 2, size.height / 2));
        m_backgroundSprite->setVisible(true);
    }
}

bool CCControlButton::ccTouchBegan(CCTouch* touch, CCEvent*) {
    // Refusing the touch leaves the flags as they are and sends nothing.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    m_isPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(CCControlEventTouchDown);
    return true;
}

void CCControlButton::ccTouchMoved(CCTouch* touch, CCEvent*) {
    // A button disabled or selected during the touch loses its highlight and sends no drag events.
    if (!isEnabled() || !isPushed() || isSelected()) {
        if (isHighlighted()) setHighlighted(false);
        return;
    }
    const bool inside = isTouchInside(touch);
    // The highlight remembers whether the last move was inside. A finger sliding off sends
    // DragExit once, then DragOutside for each further move, and DragEnter once when it returns.
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(CCControlEventTouchDragEnter);
    } else if (inside && isHighlighted()) {
        sendActionsForControlEvents(CCControlEventTouchDragInside);
    } else if (!inside && isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(CCControlEventTouchDragExit);
    } else {
        sendActionsForControlEvents(CCControlEventTouchDragOutside);
    }
}

void CCControlButton::ccTouchCancelled(CCTouch*, CCEvent*) {
    // With the pushed flag cleared, a later move without a new touch sends nothing.
    m_isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(CCControlEventTouchCancel);
}

NS_CC_END
