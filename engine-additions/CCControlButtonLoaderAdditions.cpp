// The system's change to the control-button loader: a "Sound" property sets the release sound.
#include <string>

#include "runtime/engine/CCControlButton.h"
#include "runtime/engine/CCControlButtonLoader.h"

NS_CC_BEGIN

void CCControlButtonLoader::onHandlePropTypeSound(CCNode* node, CCNode* parent, const char* name,
                                                  const char* value, CCBReader* reader) {
    if (std::string(name) == "Sound")
        static_cast<CCControlButton*>(node)->setSoundPath(value ? value : "");
    else
        CCControlLoader::onHandlePropTypeSound(node, parent, name, value, reader);
}

NS_CC_END
