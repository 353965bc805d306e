/*
 * Builds a node that carries a CCEditBox as a tagged child and passes edit calls on to it.
 * create() runs initWithSize() and then startEdit(), which makes the box and adds it under
 * kEditBoxTag. The node stores no pointer to the box: the forwarding methods look it up again
 * through editBox(), so a box that was removed or replaced in the meantime is noticed at the next
 * call.
 */
#include "sources/QzEditBoxCpp.h"

#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCEditBox.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCScale9Sprite.h"
#include "runtime/engine/CCScriptSupport.h"

USING_NS_CC;

QzEditBoxCpp* QzEditBoxCpp::create(const CCSize& size) {
    auto* node = new QzEditBoxCpp();
    if (!node->initWithSize(size)) {
        node->release();
        return nullptr;
    }
    // startEdit() reports nothing back, so if the box cannot be created the caller still receives
    // a node, only one without a box.
    node->startEdit();
    // Hands the reference from new to the autorelease pool; a caller that wants to keep the node
    // has to retain it or add it to a parent.
    node->autorelease();
    return node;
}

bool QzEditBoxCpp::initWithSize(const CCSize&) {
    return init();
}

void QzEditBoxCpp::startEdit() {
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    CCScale9Sprite* background = CCScale9Sprite::create(kBackgroundImage);
    if (!background) CCLog("QzEditBoxCpp: no picture %s; the edit box has no background", kBackgroundImage);
    CCEditBox* box = CCEditBox::create(CCSize(win.width, kEditBoxHeight), background);
    if (!box) return;
    box->setFont("", kFontSize);
    box->setAnchorPoint(CCPoint(0, 1));
    // With the anchor at the top left corner, the box hangs down from this point. In a 960 by 640
    // window it is 960 wide, starts at (0, 640) and reaches down to y = 520, measured in this
    // node's own coordinates.
    box->setPosition(CCPoint(0, win.height));
    // The child list keeps the box alive from here on, and the tag is the only link back to it, so
    // editBox() has to search for the same constant.
    addChild(box, kEditBoxZOrder, kEditBoxTag);
}

// The cast gives null both when no child has the tag and when the child is of another kind, so
// callers need just one null test.
CCEditBox* QzEditBoxCpp::editBox() const {
    // Scripts may put any node under the tag.
    return dynamic_cast<CCEditBox*>(getChildByTag(kEditBoxTag));
}

void QzEditBoxCpp::openKeyboard() {
    if (CCEditBox* box = editBox()) box->touchDownAction(this, 0);
}

// The script binding passes a text and a number, which is why the unnamed second parameter is part
// of the signature.
void QzEditBoxCpp::setString(const std::string& text, int) {
    if (CCEditBox* box = editBox()) box->setText(text.c_str());
}

// The text is returned by value, so it stays valid after the box changes or goes away.
std::string QzEditBoxCpp::getString() const {
    CCEditBox* box = editBox();
    return box ? box->getText() : std::string();
}

std::string QzEditBoxCpp::getPlaceHolder() const {
    CCEditBox* box = editBox();
    return box ? box->getPlaceHolder() : std::string();
}

void QzEditBoxCpp::registerScriptEditBoxHandler(int handler) {
    if (CCEditBox* box = editBox()) {
        // The box receives the handler id and this node keeps no copy, so the getter and the
        // unregister call have to go through the box as well.
        box->registerScriptEditBoxHandler(handler);
    } else if (handler != 0) {
        // Nobody would ever release it.
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(handler);
    }
}

void QzEditBoxCpp::unregisterScriptEditBoxHandler() {
    if (CCEditBox* box = editBox()) box->unregisterScriptEditBoxHandler();
}

int QzEditBoxCpp::getScriptEditBoxHandler() const {
    CCEditBox* box = editBox();
    return box ? box->getScriptEditBoxHandler() : 0;
}

void QzEditBoxCpp::setFont(const std::string& name, int size) {
    if (CCEditBox* box = editBox()) box->setFont(name.c_str(), size);
}

void QzEditBoxCpp::setFontName(const std::string& name) {
    if (CCEditBox* box = editBox()) box->setFontName(name.c_str());
}

void QzEditBoxCpp::setFontSize(int size) {
    if (CCEditBox* box = editBox()) box->setFontSize(size);
}

void QzEditBoxCpp::setFontColor(const ccColor3B& color) {
    if (CCEditBox* box = editBox()) box->setFontColor(color);
}

void QzEditBoxCpp::setPlaceholderFont(const std::string& name, int size) {
    if (CCEditBox* box = editBox()) box->setPlaceholderFont(name.c_str(), size);
}

void QzEditBoxCpp::setPlaceholderFontName(const std::string& name) {
    if (CCEditBox* box = editBox()) box->setPlaceholderFontName(name.c_str());
}

void QzEditBoxCpp::setPlaceholderFontSize(int size) {
    if (CCEditBox* box = editBox()) box->setPlaceholderFontSize(size);
}

void QzEditBoxCpp::setPlaceholderFontColor(const ccColor3B& color) {
    if (CCEditBox* box = editBox()) box->setPlaceholderFontColor(color);
}

void QzEditBoxCpp::setPlaceHolder(const std::string& text) {
    if (CCEditBox* box = editBox()) box->setPlaceHolder(text.c_str());
}

void QzEditBoxCpp::setInputMode(int mode) {
    if (CCEditBox* box = editBox()) box->setInputMode(mode);
}

void QzEditBoxCpp::setMaxLength(int length) {
    if (CCEditBox* box = editBox()) box->setMaxLength(length);
}

int QzEditBoxCpp::getMaxLength() const {
    CCEditBox* box = editBox();
    return box ? box->getMaxLength() : 0;
}

void QzEditBoxCpp::setInputFlag(int flag) {
    if (CCEditBox* box = editBox()) box->setInputFlag(flag);
}

void QzEditBoxCpp::setReturnType(int type) {
    if (CCEditBox* box = editBox()) box->setReturnType(type);
}

int QzEditBoxCpp::getReturnType() const {
    CCEditBox* box = editBox();
    return box ? box->getReturnType() : 0;
}
