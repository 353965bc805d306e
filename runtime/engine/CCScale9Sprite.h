#pragma once

#include "runtime/engine/CCNode.h"
#include "runtime/engine/CCRGBAProtocol.h"
#include "runtime/engine/ccTypes.h"

NS_CC_BEGIN

class CCSprite;
class CCTexture2D;

// A sprite stretched to any size by its nine parts (nothing is drawn, so only the sizes matter). Its content
// size starts as the picture's and follows setPreferredSize / setContentSize.
class CCScale9Sprite : public CCNode, public CCRGBAProtocol {
  public:
    // Autoreleased; null when the picture cannot be loaded.
    static CCScale9Sprite* create(const char* file);
    static CCScale9Sprite* createWithTexture(CCTexture2D* texture);
    // Without a picture (content size zero).
    static CCScale9Sprite* create();

    bool initWithTexture(CCTexture2D* texture);

    // The picture's own size.
    const CCSize& getOriginalSize() const { return m_originalSize; }
    void setPreferredSize(const CCSize& size);
    const CCSize& getPreferredSize() const { return m_preferredSize; }
    void setCapInsets(const CCRect& insets) { m_capInsets = insets; }
    const CCRect& getCapInsets() const { return m_capInsets; }
    void setColor(const ccColor3B& color) override { m_color = color; }
    const ccColor3B& getColor() const override { return m_color; }
    void setOpacity(GLubyte opacity) override { m_opacity = opacity; }
    GLubyte getOpacity() const override { return m_opacity; }
    // The picture shown, null for an empty one.
    CCSprite* getSprite() const { return m_sprite; }

  protected:
    CCScale9Sprite();
    CCSprite* m_sprite = nullptr;  // also a child
    CCSize m_originalSize, m_preferredSize;
    CCRect m_capInsets;
    ccColor3B m_color = ccWHITE;
    GLubyte m_opacity = 255;
};

NS_CC_END
