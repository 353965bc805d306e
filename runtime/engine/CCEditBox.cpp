/*
 * Connects a button to a platform text input held in m_impl. Setters store their value in the box
 * and call refresh(), which reaches the input once it exists. A touch-down event, for which the
 * box is its own target, opens the keyboard. In the other direction, the editBox... methods copy
 * the typed text into m_text and notify the script handler. Hiding the box or leaving the stage
 * closes the keyboard.
 */
#include "runtime/engine/CCEditBox.h"

#include <algorithm>
#include <cmath>

#include "runtime/engine/CCEditBoxImpl.h"
#include "runtime/engine/CCScale9Sprite.h"
#include "runtime/engine/CCScriptSupport.h"

NS_CC_BEGIN

namespace {

// A point in a node's own coordinates to world coordinates. Rotation is not modelled (nothing is drawn);
// position, anchor and scale are.
CCPoint nodeToWorld(const CCNode* node, CCPoint p) {
    if (!node) return p;
    const CCSize& size = node->getContentSize();
    const CCPoint& anchor = node->getAnchorPoint();
    // The anchor is taken off before scaling, and the position added after it. With size 100 x 40,
    // anchor (0.5, 0.5), scale 2 and position (200, 100), the corner (0, 0) becomes (100, 60) in
    // the parent.
    p = CCPoint((p.x - anchor.x * size.width) * node->getScaleX() + node->getPosition().x,
                (p.y - anchor.y * size.height) * node->getScaleY() + node->getPosition().y);
    return nodeToWorld(node->getParent(), p);
}

}  // namespace

CCEditBox* CCEditBox::create(const CCSize& size, CCScale9Sprite* normalBackground,
                             CCScale9Sprite* pressedBackground, CCScale9Sprite* disabledBackground) {
    auto* box = new CCEditBox();
    if (!box->initWithSizeAndBackgroundSprite(size, normalBackground)) {
        box->release();
        return nullptr;
    }
    // Added after initialisation, when the preferred size is known, so these backgrounds take a
    // positive size at once.
    if (pressedBackground) box->setBackgroundSpriteForState(pressedBackground, CCControlStateHighlighted);
    if (disabledBackground) box->setBackgroundSpriteForState(disabledBackground, CCControlStateDisabled);
    box->autorelease();
    return box;
}

CCEditBox::~CCEditBox() {
    // The platform input goes first, quietly: nothing may reach a box being destroyed.
    m_impl.reset();
    unregisterScriptEditBoxHandler();
}

bool CCEditBox::initWithSizeAndBackgroundSprite(const CCSize& size, CCScale9Sprite* normalBackground) {
    m_obAnchorPoint = CCPoint(0.5f, 0.5f);
    m_zoomOnTouchDown = false;
    if (normalBackground) setBackgroundSpriteForState(normalBackground, CCControlStateNormal);
    setPreferredSize(size);
    // Targets are not retained, so registering the box with itself does not keep it alive.
    addTargetWithActionForControlEvents(this, cccontrol_selector(CCEditBox::touchDownAction),
                                        CCControlEventTouchDown);
    // Made after the layout, because setPreferredSize() already reaches refresh() through the
    // overridden setContentSize(); with m_impl still null those calls do nothing. The refresh
    // below is the first to reach the input.
    m_impl = CCEditBoxImpl::make(*this);
    refresh();
    return true;
}

void CCEditBox::refresh() {
    if (m_impl) m_impl->refresh();
}

void CCEditBox::setText(const char* text) {
    // Null is stored as empty text. Setting text from code sends no "changed" event; that comes
    // from editBoxTextChanged().
    m_text = text ? text : "";
    refresh();
}

void CCEditBox::setPlaceHolder(const char* text) {
    m_placeHolder = text ? text : "";
    refresh();
}

void CCEditBox::setFont(const char* name, int size) {
    m_fontName = name ? name : "";
    // A size of zero or less keeps the current one, which is how setFontName() changes the name
    // alone by passing 0.
    if (size > 0) m_fontSize = size;
    refresh();
}

void CCEditBox::setFontName(const char* name) {
    setFont(name, 0);
}

void CCEditBox::setFontSize(int size) {
    if (size > 0) m_fontSize = size;
    refresh();
}

void CCEditBox::setFontColor(const ccColor3B& color) {
    m_fontColor = color;
    refresh();
}

void CCEditBox::setPlaceholderFont(const char* name, int size) {
    m_placeholderFontName = name ? name : "";
    // As with the main font, zero leaves the size as it was.
    if (size > 0) m_placeholderFontSize = size;
    refresh();
}

void CCEditBox::setPlaceholderFontName(const char* name) {
    setPlaceholderFont(name, 0);
}

void CCEditBox::setPlaceholderFontSize(int size) {
    if (size > 0) m_placeholderFontSize = size;
    refresh();
}

void CCEditBox::setPlaceholderFontColor(const ccColor3B& color) {
    m_placeholderFontColor = color;
    refresh();
}

void CCEditBox::setInputMode(int mode) {
    m_inputMode = mode;
    refresh();
}

void CCEditBox::setInputFlag(int flag) {
    m_inputFlag = flag;
    refresh();
}

void CCEditBox::setReturnType(int type) {
    m_returnType = type;
    refresh();
}

void CCEditBox::setMaxLength(int length) {
    m_maxLength = length;
    refresh();
}

void CCEditBox::registerScriptEditBoxHandler(int handler) {
    // The box has one handler at a time, so the previous one is given back to the script engine
    // first.
    unregisterScriptEditBoxHandler();
    m_scriptHandler = handler;
}

void CCEditBox::unregisterScriptEditBoxHandler() {
    // Zero stands for no handler, which makes repeated calls harmless, including the one from the
    // destructor.
    if (m_scriptHandler == 0) return;
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        engine->removeScriptHandler(m_scriptHandler);
    m_scriptHandler = 0;
}

void CCEditBox::touchDownAction(CCObject*, CCControlEvent) {
    openKeyboard();
}

void CCEditBox::openKeyboard() {
    // Only opening depends on the enabled flag; a box disabled while being edited can still close
    // its keyboard.
    if (m_impl && isEnabled()) m_impl->openKeyboard();
}

void CCEditBox::closeKeyboard() {
    if (m_impl) m_impl->closeKeyboard();
}

bool CCEditBox::isEditing() const {
    return m_impl && m_impl->isEditing();
}

CCRect CCEditBox::getWorldRect() const {
    const CCSize& size = getContentSize();
    const CCPoint a = nodeToWorld(this, CCPoint(0, 0));
    const CCPoint b = nodeToWorld(this, CCPoint(size.width, size.height));
    // A negative scale swaps the corners. Width 100, anchor 0.5, position 100 and scale -1 give
    // a.x = 150 and b.x = 50, hence x = 50 and width 100.
    return CCRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

void CCEditBox::setPosition(const CCPoint& position) {
    // The base stores the new position first, so the refresh works from current values.
    CCControlButton::setPosition(position);
    refresh();
}

void CCEditBox::setContentSize(const CCSize& size) {
    CCControlButton::setContentSize(size);
    refresh();
}

void CCEditBox::setAnchorPoint(const CCPoint& point) {
    CCControlButton::setAnchorPoint(point);
    refresh();
}

void CCEditBox::setVisible(bool visible) {
    CCControlButton::setVisible(visible);
    // Showing the box again does not reopen the keyboard.
    if (!visible) closeKeyboard();
}

void CCEditBox::onExit() {
    closeKeyboard();
    CCControlButton::onExit();
}

void CCEditBox::editBoxEditingDidBegin() {
    sendScriptEvent("began");
}

void CCEditBox::editBoxTextChanged(const std::string& text) {
    // Stored before the event, so a handler that reads the box gets the new text.
    m_text = text;
    sendScriptEvent("changed");
}

void CCEditBox::editBoxEditingDidEnd(const std::string& text) {
    m_text = text;
    // A handler may drop the box.
    retain();
    // sendScriptEvent() holds the box only for one event. The outer reference covers the gap
    // between the two, so "return" can still be sent if the "ended" handler released the box.
    sendScriptEvent("ended");
    sendScriptEvent("return");
    release();
}

void CCEditBox::sendScriptEvent(const char* name) {
    if (m_scriptHandler == 0) return;
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    // With no script engine the event is dropped.
    if (!engine) return;
    retain();
    engine->executeEvent(m_scriptHandler, name, this, "CCEditBox");
    release();
}

NS_CC_END
