#pragma once

#include "runtime/engine/CCNode.h"
#include "runtime/engine/CCRGBAProtocol.h"
#include "runtime/engine/ccTypes.h"

NS_CC_BEGIN

class CCTexture2D;

// A node showing a texture (nothing is drawn). Its content size is the texture's.
class CCSprite : public CCNode, public CCRGBAProtocol {
  public:
    ~CCSprite() override;
    // Autoreleased; null when the texture cannot be loaded.
    static CCSprite* create(const char* file);
    static CCSprite* createWithTexture(CCTexture2D* texture);
    static CCSprite* create();

    bool initWithFile(const char* file);
    bool initWithTexture(CCTexture2D* texture);

    void setTexture(CCTexture2D* texture);
    CCTexture2D* getTexture() const { return m_pobTexture; }
    void setColor(const ccColor3B& color) override { m_sColor = color; }
    const ccColor3B& getColor() const override { return m_sColor; }
    void setOpacity(GLubyte opacity) override { m_nOpacity = opacity; }
    GLubyte getOpacity() const override { return m_nOpacity; }

  protected:
    CCSprite();
    CCTexture2D* m_pobTexture = nullptr;  // retained
    ccColor3B m_sColor = ccWHITE;
    GLubyte m_nOpacity = 255;
};

NS_CC_END
