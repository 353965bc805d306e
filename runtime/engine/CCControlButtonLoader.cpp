/*
 * Turns named layout properties into calls on a push button. Each handler compares the name with
 * those it knows and passes any other, with its arguments unchanged, to CCControlLoader. Names
 * with a state suffix go through stateOf(), whose result both selects the state and tells whether
 * the name matched. The casts are unchecked, so the handlers depend on the node being a button
 * such as createCCNode() makes.
 */
#include "runtime/engine/CCControlButtonLoader.h"

#include <string>

#include "runtime/engine/CCControlButton.h"
#include "runtime/engine/CCScale9Sprite.h"

NS_CC_BEGIN

namespace {

// "name|1" .. "name|3": the normal, highlighted and disabled state; 0 when `name` is not `base` with a
// state.
CCControlState stateOf(const std::string& name, const std::string& base) {
    // The length is tested first, which keeps the index of '|' in range. For "title|2" it is 5 + 2
    // = 7; "titleColor|2" has 12 characters and so never matches "title".
    if (name.size() != base.size() + 2 || name.compare(0, base.size(), base) != 0 || name[base.size()] != '|')
        return 0;
    switch (name.back()) {
        case '1':
            return CCControlStateNormal;
        case '2':
            return CCControlStateHighlighted;
        case '3':
            return CCControlStateDisabled;
        default:
            // Zero can mean "no match" because each control state is a non-zero bit. A name such
            // as "title|4" therefore ends up with the base loader.
            return 0;
    }
}

}  // namespace

CCControlButtonLoader* CCControlButtonLoader::loader() {
    auto* loader = new CCControlButtonLoader();
    loader->autorelease();
    return loader;
}

CCNode* CCControlButtonLoader::createCCNode(CCNode*, CCBReader*) {
    // The button is autoreleased, so whoever keeps it beyond the current pool must hold a
    // reference.
    return CCControlButton::create();
}

void CCControlButtonLoader::onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* name, bool value,
                                                  CCBReader* reader) {
    // Building a string compares the characters rather than the pointers; it also means the name
    // must not be null.
    if (std::string(name) == "zoomOnTouchDown")
        static_cast<CCControlButton*>(node)->setZoomOnTouchDown(value);
    else
        CCControlLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void CCControlButtonLoader::onHandlePropTypeString(CCNode* node, CCNode* parent, const char* name,
                                                   const char* value, CCBReader* reader) {
    // The value is converted to a std::string for the call, so it must not be null either.
    if (CCControlState state = stateOf(name, "title"))
        static_cast<CCControlButton*>(node)->setTitleForState(value, state);
    else
        CCControlLoader::onHandlePropTypeString(node, parent, name, value, reader);
}

void CCControlButtonLoader::onHandlePropTypeText(CCNode* node, CCNode* parent, const char* name,
                                                 const char* value, CCBReader* reader) {
    // Accepts the same names as the String handler, so a title works under either property type.
    if (CCControlState state = stateOf(name, "title"))
        static_cast<CCControlButton*>(node)->setTitleForState(value, state);
    else
        CCControlLoader::onHandlePropTypeText(node, parent, name, value, reader);
}

void CCControlButtonLoader::onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* name,
                                                   ccColor3B value, CCBReader* reader) {
    if (CCControlState state = stateOf(name, "titleColor"))
        static_cast<CCControlButton*>(node)->setTitleColorForState(value, state);
    else
        CCControlLoader::onHandlePropTypeColor3(node, parent, name, value, reader);
}

void CCControlButtonLoader::onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* name,
                                                        CCTexture2D* value, CCBReader* reader) {
    // A matching name is used up here even when no sprite results; it does not go on to the base
    // loader.
    if (CCControlState state = stateOf(name, "backgroundSpriteFrame")) {
        // A picture that could not be loaded leaves the state without a background (already logged).
        if (CCScale9Sprite* sprite = CCScale9Sprite::createWithTexture(value))
            static_cast<CCControlButton*>(node)->setBackgroundSpriteForState(sprite, state);
    } else {
        CCControlLoader::onHandlePropTypeSpriteFrame(node, parent, name, value, reader);
    }
}

void CCControlButtonLoader::onHandlePropTypeFloatScale(CCNode* node, CCNode* parent, const char* name,
                                                       float value, CCBReader* reader) {
    // The button keeps one font size for all states, so the state passed here makes no difference.
    if (std::string(name) == "titleTTFSize")
        static_cast<CCControlButton*>(node)->setTitleTTFSizeForState(value, CCControlStateNormal);
    else
        CCControlLoader::onHandlePropTypeFloatScale(node, parent, name, value, reader);
}

void CCControlButtonLoader::onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* name,
                                                  CCPoint value, CCBReader* reader) {
    // The button only stores this point; no layout follows.
    if (std::string(name) == "labelAnchorPoint")
        static_cast<CCControlButton*>(node)->setLabelAnchorPoint(value);
    else
        CCControlLoader::onHandlePropTypePoint(node, parent, name, value, reader);
}

void CCControlButtonLoader::onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* name, CCSize value,
                                                 CCBReader* reader) {
    // For a positive size the order of properties does not matter: backgrounds already set are
    // resized now, and later ones take the size when they are added.
    if (std::string(name) == "preferedSize")
        static_cast<CCControlButton*>(node)->setPreferredSize(value);
    else
        CCControlLoader::onHandlePropTypeSize(node, parent, name, value, reader);
}

NS_CC_END
