/*
 * Applies the "enabled" and "selected" check properties to a control and leaves other names to
 * CCNodeLoader.
 */
#include "runtime/engine/CCControlLoader.h"

#include <string>

#include "runtime/engine/CCControl.h"

NS_CC_BEGIN

CCNode* CCControlLoader::createCCNode(CCNode*, CCBReader*) {
    return CCControl::create();
}

void CCControlLoader::onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* name, bool value,
                                            CCBReader* reader) {
    // The cast is unchecked: the node must be a CCControl, as those made by createCCNode() are.
    auto* control = static_cast<CCControl*>(node);
    const std::string n = name;
    if (n == "enabled") {
        control->setEnabled(value);
    } else if (n == "selected") {
        control->setSelected(value);
    } else {
        CCNodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
    }
}

NS_CC_END
