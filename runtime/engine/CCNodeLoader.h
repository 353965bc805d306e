#pragma once

#include <string>

#include "runtime/engine/CCGeometry.h"
#include "runtime/engine/CCNode.h"
#include "runtime/engine/ccTypes.h"

NS_CC_BEGIN

class CCBReader;
class CCTexture2D;

// Makes one kind of node from a scene file: creates it, then reads its property list, handing each value
// to the onHandlePropType... operation of its type. A subclass handles its own names and passes the rest to
// its base; a name no class knows is logged and skipped.
class CCNodeLoader : public CCObject {
  public:
    static CCNodeLoader* loader();  // autoreleased

    // The new node with its properties applied (autoreleased); null when the reader failed.
    virtual CCNode* loadCCNode(CCNode* parent, CCBReader* reader);
    virtual void parseProperties(CCNode* node, CCNode* parent, CCBReader* reader);

  protected:
    virtual CCNode* createCCNode(CCNode* parent, CCBReader* reader);

    virtual CCPoint parsePropTypePosition(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCSize parsePropTypeSize(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCPoint parsePropTypePoint(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCPoint parsePropTypeScaleLock(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual float parsePropTypeDegrees(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual int parsePropTypeInteger(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual float parsePropTypeFloat(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual bool parsePropTypeCheck(CCNode* node, CCNode* parent, CCBReader* reader);
    // The picture's texture; null for "" or a picture that cannot be loaded (logged).
    virtual CCTexture2D* parsePropTypeSpriteFrame(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual unsigned char parsePropTypeByte(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual ccColor3B parsePropTypeColor3(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual std::string parsePropTypeText(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual std::string parsePropTypeString(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual float parsePropTypeFloatScale(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCPoint parsePropTypeFloatXY(CCNode* node, CCNode* parent, CCBReader* reader);
    // System addition: the value of a type-28 ("Sound") property, a sound file path.
    virtual std::string parsePropTypeSound(CCNode* node, CCNode* parent, CCBReader* reader);

    virtual void onHandlePropTypePosition(CCNode* node, CCNode* parent, const char* name, CCPoint value,
                                          CCBReader* reader);
    virtual void onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* name, CCSize value,
                                      CCBReader* reader);
    virtual void onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* name, CCPoint value,
                                       CCBReader* reader);
    virtual void onHandlePropTypeScaleLock(CCNode* node, CCNode* parent, const char* name, CCPoint value,
                                           CCBReader* reader);
    virtual void onHandlePropTypeDegrees(CCNode* node, CCNode* parent, const char* name, float value,
                                         CCBReader* reader);
    virtual void onHandlePropTypeInteger(CCNode* node, CCNode* parent, const char* name, int value,
                                         CCBReader* reader);
    virtual void onHandlePropTypeFloat(CCNode* node, CCNode* parent, const char* name, float value,
                                       CCBReader* reader);
    virtual void onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* name, bool value,
                                       CCBReader* reader);
    virtual void onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* name,
                                             CCTexture2D* value, CCBReader* reader);
    virtual void onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* name, unsigned char value,
                                      CCBReader* reader);
    virtual void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* name, ccColor3B value,
                                        CCBReader* reader);
    virtual void onHandlePropTypeText(CCNode* node, CCNode* parent, const char* name, const char* value,
                                      CCBReader* reader);
    virtual void onHandlePropTypeString(CCNode* node, CCNode* parent, const char* name, const char* value,
                                        CCBReader* reader);
    virtual void onHandlePropTypeFloatScale(CCNode* node, CCNode* parent, const char* name, float value,
                                            CCBReader* reader);
    virtual void onHandlePropTypeFloatXY(CCNode* node, CCNode* parent, const char* name, CCPoint value,
                                         CCBReader* reader);
    // System addition: applies a type-28 property; the base knows no name and logs it.
    virtual void onHandlePropTypeSound(CCNode* node, CCNode* parent, const char* name, const char* value,
                                       CCBReader* reader);

    // Logs "Unexpected property: '<name>'!" (in every build; the property is then ignored).
    static void unexpectedProperty(const char* name);
};

NS_CC_END
