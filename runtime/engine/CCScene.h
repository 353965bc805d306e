#pragma once

#include "runtime/engine/CCNode.h"

NS_CC_BEGIN

// The root of a node tree that the director runs.
class CCScene : public CCNode {
  public:
    static CCScene* create();  // autoreleased
};

NS_CC_END
