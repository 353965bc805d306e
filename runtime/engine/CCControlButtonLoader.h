#pragma once

#include "runtime/engine/CCControlLoader.h"

NS_CC_BEGIN

// Loads a push button. Names: "zoomOnTouchDown" (Check); "title|1", "title|2", "title|3" (String or Text:
// normal, highlighted, disabled); "titleColor|1..3" (Color3); "backgroundSpriteFrame|1..3" (SpriteFrame);
// "titleTTFSize" (FloatScale); "labelAnchorPoint" (Point); "preferedSize" (Size, the editor's spelling);
// "Sound" (type 28, the release sound).
class CCControlButtonLoader : public CCControlLoader {
  public:
    static CCControlButtonLoader* loader();  // autoreleased

  protected:
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* name, bool value,
                               CCBReader* reader) override;
    void onHandlePropTypeString(CCNode* node, CCNode* parent, const char* name, const char* value,
                                CCBReader* reader) override;
    void onHandlePropTypeText(CCNode* node, CCNode* parent, const char* name, const char* value,
                              CCBReader* reader) override;
    void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* name, ccColor3B value,
                                CCBReader* reader) override;
    void onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* name, CCTexture2D* value,
                                     CCBReader* reader) override;
    void onHandlePropTypeFloatScale(CCNode* node, CCNode* parent, const char* name, float value,
                                    CCBReader* reader) override;
    void onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* name, CCPoint value,
                               CCBReader* reader) override;
    void onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* name, CCSize value,
                              CCBReader* reader) override;
    // System addition: "Sound" sets the release sound; other names go to the base.
    void onHandlePropTypeSound(CCNode* node, CCNode* parent, const char* name, const char* value,
                               CCBReader* reader) override;
};

NS_CC_END
