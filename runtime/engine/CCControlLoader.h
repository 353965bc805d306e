#pragma once

#include "runtime/engine/CCNodeLoader.h"

NS_CC_BEGIN

// Loads what every control has: "enabled" and "selected".
class CCControlLoader : public CCNodeLoader {
  protected:
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* name, bool value,
                               CCBReader* reader) override;
};

NS_CC_END
