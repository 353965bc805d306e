#pragma once

#include "runtime/engine/ccTypes.h"

NS_CC_BEGIN

// Nodes that have a colour and an opacity (sprites and the like). Actions that tint or fade reach them
// through this interface, so that a node without colour is simply left alone.
class CCRGBAProtocol {
  public:
    virtual ~CCRGBAProtocol() = default;
    virtual void setColor(const ccColor3B& color) = 0;
    virtual const ccColor3B& getColor() const = 0;
    virtual void setOpacity(GLubyte opacity) = 0;
    virtual GLubyte getOpacity() const = 0;
};

NS_CC_END
