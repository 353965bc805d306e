/*
 * Turns the property list of a scene file into a configured node. loadCCNode asks createCCNode for
 * the object, then parseProperties walks the list: for each entry it reads type, name and
 * platform, lets the parse operation of that type consume the value, and passes the value to the
 * matching handler. The reader is the shared state; its position moves with every read, so each
 * parse operation must consume exactly the bytes of its value. Its failure flag is checked between
 * steps and stops the work. The handlers here apply the names a plain node has and log the others.
 */
#include "runtime/engine/CCNodeLoader.h"

#include "runtime/engine/CCBReader.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCTexture2D.h"
#include "runtime/engine/CCTextureCache.h"

NS_CC_BEGIN

CCNodeLoader* CCNodeLoader::loader() {
    // The autorelease pool takes over the creating reference, so a caller that keeps the loader
    // must retain it.
    auto* loader = new CCNodeLoader();
    loader->autorelease();
    return loader;
}

void CCNodeLoader::unexpectedProperty(const char* name) {
    // A null name is replaced because printing a null pointer through %s is undefined.
    CCLog("Unexpected property: '%s'!\n", name ? name : "");
}

// A subclass overrides this to make its own kind of node; the reading of properties stays the
// same.
CCNode* CCNodeLoader::createCCNode(CCNode*, CCBReader*) {
    return CCNode::create();
}

CCNode* CCNodeLoader::loadCCNode(CCNode* parent, CCBReader* reader) {
    CCNode* node = createCCNode(parent, reader);
    if (!node) {
        // The reader is marked as failed too, so the error also reaches code that looks only at
        // the reader.
        reader->fail("the loader made no node");
        return nullptr;
    }
    parseProperties(node, parent, reader);
    // A node with only part of its properties is not handed out. It is not released here, since
    // the node made by createCCNode is already autoreleased.
    return reader->failed() ? nullptr : node;
}

void CCNodeLoader::parseProperties(CCNode* node, CCNode* parent, CCBReader* reader) {
    // A count of zero is valid: the loop does not run and the node keeps its defaults.
    const int count = reader->readInt(false);
    for (int i = 0; i < count && !reader->failed(); ++i) {
        const int type = reader->readByte();
        const std::string name = reader->readCachedString();
        const int platform = reader->readByte();
        // If the header could not be read, the type cannot be relied on, so no value is parsed
        // from it.
        if (reader->failed()) return;
        // Every value is read whatever the platform, so the next property starts where it should.
        const bool setProp = platform == kCCBPlatformAll || platform == kCCBPlatformIOS;
        // This pointer is valid only during the current round of the loop; a handler that keeps
        // the name must copy it.
        const char* n = name.c_str();
        switch (type) {
            case kCCBPropTypePosition: {
                // The cases follow one pattern: the value is read first, then applied only if the
                // platform matches and the read succeeded. A property for another platform thus
                // moves the reader on but leaves the node unchanged.
                CCPoint v = parsePropTypePosition(node, parent, reader);
                if (setProp && !reader->failed()) onHandlePropTypePosition(node, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeSize: {
                CCSize v = parsePropTypeSize(node, parent, reader);
                if (setProp && !reader->failed()) onHandlePropTypeSize(node, parent, n, v, reader);
                break;
            }
            case kCCBPropTypePoint: {
                CCPoint v = parsePropTypePoint(node, parent, reader);
                if (setProp && !reader->failed()) onHandlePropTypePoint(node, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeScaleLock: {
                CCPoint v = parsePropTypeScaleLock(node, parent, reader);
                if (setProp && !reader->failed()) onHandlePropTypeScaleLock(node, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeDegrees: {
                float v = parsePropTypeDegrees(node, parent, reader);
                if (setProp && !reader->failed()) onHandlePropTypeDegrees(node, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeInteger: {
                int v = parsePropTypeInteger(node, parent, reader);
                if (setProp && !reader->failed()) onHandlePropTypeInteger(node, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeFloat: {
                float v = parsePropTypeFloat(node, parent, reader);
                if (setProp && !reader->failed()) onHandlePropTypeFloat(node, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeCheck: {
                bool v = parsePropTypeCheck(node, parent, reader);
                if (setProp && !reader->failed()) onHandlePropTypeCheck(node, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeSpriteFrame: {
                // Loaded only when it applies: a picture for another platform may not exist here.
                if (!setProp) {
                    // This skips the single string that parsePropTypeSpriteFrame would read. An
                    // override of that operation that reads more or less must be matched here, or
                    // the next property would start at the wrong place.
                    reader->readCachedString();
                    break;
                }
                CCTexture2D* v = parsePropTypeSpriteFrame(node, parent, reader);
                // The texture may be null here, because an empty name or a picture that cannot be
                // loaded does not fail the reader. Handlers must accept null.
                if (!reader->failed()) onHandlePropTypeSpriteFrame(node, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeByte: {
                unsigned char v = parsePropTypeByte(node, parent, reader);
                if (setProp && !reader->failed()) onHandlePropTypeByte(node, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeColor3: {
                ccColor3B v = parsePropTypeColor3(node, parent, reader);
                if (setProp && !reader->failed()) onHandlePropTypeColor3(node, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeText: {
                std::string v = parsePropTypeText(node, parent, reader);
                // The text belongs to the local string, so a handler must copy it to keep it after
                // the call.
                if (setProp && !reader->failed()) onHandlePropTypeText(node, parent, n, v.c_str(), reader);
                break;
            }
            case kCCBPropTypeString: {
                std::string v = parsePropTypeString(node, parent, reader);
                if (setProp && !reader->failed()) onHandlePropTypeString(node, parent, n, v.c_str(), reader);
                break;
            }
            case kCCBPropTypeFloatScale: {
                float v = parsePropTypeFloatScale(node, parent, reader);
                if (setProp && !reader->failed()) onHandlePropTypeFloatScale(node, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeFloatXY: {
                CCPoint v = parsePropTypeFloatXY(node, parent, reader);
                if (setProp && !reader->failed()) onHandlePropTypeFloatXY(node, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeSound: {
                std::string v = parsePropTypeSound(node, parent, reader);
                if (setProp && !reader->failed()) onHandlePropTypeSound(node, parent, n, v.c_str(), reader);
                break;
            }
            default:
                // The value's length is unknown, so nothing after it can be trusted.
                reader->fail("unknown property type " + std::to_string(type) + " of '" + name + "'");
                // Properties applied so far stay on the node, but loadCCNode then returns null
                // because the reader has failed.
                return;
        }
    }
}

// ---- values

CCPoint CCNodeLoader::parsePropTypePosition(CCNode*, CCNode*, CCBReader* reader) {
    // The reads are separate statements because C++ does not fix the order in which function
    // arguments are evaluated; inside the CCPoint call, x and y could be swapped. The other values
    // made of several parts follow the same rule.
    float x = reader->readFloat();
    float y = reader->readFloat();
    return CCPoint(x, y);
}

CCSize CCNodeLoader::parsePropTypeSize(CCNode*, CCNode*, CCBReader* reader) {
    // Width comes before height in the file. Both are taken as they are, with no unit or
    // percentage applied.
    float w = reader->readFloat();
    float h = reader->readFloat();
    return CCSize(w, h);
}

CCPoint CCNodeLoader::parsePropTypePoint(CCNode*, CCNode*, CCBReader* reader) {
    float x = reader->readFloat();
    float y = reader->readFloat();
    return CCPoint(x, y);
}

// The point carries two factors, x for the horizontal scale and y for the vertical one, not a
// place.
CCPoint CCNodeLoader::parsePropTypeScaleLock(CCNode*, CCNode*, CCBReader* reader) {
    float x = reader->readFloat();
    float y = reader->readFloat();
    return CCPoint(x, y);
}

float CCNodeLoader::parsePropTypeDegrees(CCNode*, CCNode*, CCBReader* reader) {
    return reader->readFloat();
}

int CCNodeLoader::parsePropTypeInteger(CCNode*, CCNode*, CCBReader* reader) {
    // Read with true, unlike the property count, which is read with false: a tag may be negative,
    // as kCCNodeTagInvalid (-1) is.
    return reader->readInt(true);
}

float CCNodeLoader::parsePropTypeFloat(CCNode*, CCNode*, CCBReader* reader) {
    return reader->readFloat();
}

bool CCNodeLoader::parsePropTypeCheck(CCNode*, CCNode*, CCBReader* reader) {
    return reader->readBool();
}

CCTexture2D* CCNodeLoader::parsePropTypeSpriteFrame(CCNode*, CCNode*, CCBReader* reader) {
    std::string file = reader->readCachedString();
    // An empty name means no picture and is not logged; only a named picture that fails to load
    // is.
    if (reader->failed() || file.empty()) return nullptr;
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(file.c_str());
    // A picture that cannot be loaded is only logged, so the rest of the scene still loads.
    if (!texture) CCLog("CCBReader: picture %s cannot be loaded", file.c_str());
    return texture;
}

unsigned char CCNodeLoader::parsePropTypeByte(CCNode*, CCNode*, CCBReader* reader) {
    return reader->readByte();
}

ccColor3B CCNodeLoader::parsePropTypeColor3(CCNode*, CCNode*, CCBReader* reader) {
    // One byte for each channel, in the order red, green, blue, so each value lies between 0 and
    // 255.
    GLubyte r = reader->readByte();
    GLubyte g = reader->readByte();
    GLubyte b = reader->readByte();
    return ccc3(r, g, b);
}

std::string CCNodeLoader::parsePropTypeText(CCNode*, CCNode*, CCBReader* reader) {
    return reader->readCachedString();
}

std::string CCNodeLoader::parsePropTypeString(CCNode*, CCNode*, CCBReader* reader) {
    return reader->readCachedString();
}

float CCNodeLoader::parsePropTypeFloatScale(CCNode*, CCNode*, CCBReader* reader) {
    float value = reader->readFloat();
    // The byte must be consumed even though its value is dropped; otherwise the loop would take it
    // for the type of the next property.
    reader->readByte();  // kind: headless the resolution scale is 1, so both kinds read the same
    return value;
}

CCPoint CCNodeLoader::parsePropTypeFloatXY(CCNode*, CCNode*, CCBReader* reader) {
    float x = reader->readFloat();
    float y = reader->readFloat();
    return CCPoint(x, y);
}

// ---- what a plain node knows

void CCNodeLoader::onHandlePropTypePosition(CCNode* node, CCNode*, const char* name, CCPoint value,
                                            CCBReader*) {
    // The name is wrapped in a string to compare its characters; == on two char pointers would
    // compare addresses. An unknown name is harmless to the reading, since the value has already
    // been consumed.
    if (std::string(name) == "position")
        node->setPosition(value);
    else
        unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeSize(CCNode* node, CCNode*, const char* name, CCSize value, CCBReader*) {
    // The setter is virtual, so a node class that reacts to a new size is also told when it is
    // loaded from a file.
    if (std::string(name) == "contentSize")
        node->setContentSize(value);
    else
        unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypePoint(CCNode* node, CCNode*, const char* name, CCPoint value, CCBReader*) {
    // The anchor is a fraction of the node's size, not a distance: (0.5, 0.5) is the centre, as
    // boundingBox uses it.
    if (std::string(name) == "anchorPoint")
        node->setAnchorPoint(value);
    else
        unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeScaleLock(CCNode* node, CCNode*, const char* name, CCPoint value,
                                             CCBReader*) {
    if (std::string(name) == "scale") {
        // The axes are set separately because they may differ: the value (2, 0.5) makes a 10 x 10
        // node 20 wide and 5 high in boundingBox.
        node->setScaleX(value.x);
        node->setScaleY(value.y);
    } else {
        unexpectedProperty(name);
    }
}

void CCNodeLoader::onHandlePropTypeDegrees(CCNode* node, CCNode*, const char* name, float value, CCBReader*) {
    if (std::string(name) == "rotation")
        node->setRotation(value);
    else
        unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeInteger(CCNode* node, CCNode*, const char* name, int value, CCBReader*) {
    // The tag is set on the node directly. If a parent adds it later with an explicit tag, that
    // one replaces the value from the file.
    if (std::string(name) == "tag")
        node->setTag(value);
    else
        unexpectedProperty(name);
}

// A plain node has no property of this type, so each name is reported. A subclass handles its own
// names and calls this version for the rest, which is how an unknown name ends up in the log.
void CCNodeLoader::onHandlePropTypeFloat(CCNode*, CCNode*, const char* name, float, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeCheck(CCNode* node, CCNode*, const char* name, bool value, CCBReader*) {
    // Only this node's own flag changes; nothing is passed on to its children.
    if (std::string(name) == "visible")
        node->setVisible(value);
    else
        unexpectedProperty(name);
}

// The texture was already loaded by the parse step, so a name unknown here still costs the loading
// of its picture.
void CCNodeLoader::onHandlePropTypeSpriteFrame(CCNode*, CCNode*, const char* name, CCTexture2D*, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeByte(CCNode*, CCNode*, const char* name, unsigned char, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeColor3(CCNode*, CCNode*, const char* name, ccColor3B, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeText(CCNode*, CCNode*, const char* name, const char*, CCBReader*) {
    unexpectedProperty(name);
}

// Text and String values are read in the same way but arrive at separate handlers, so a subclass
// must override the one that matches the type in the file.
void CCNodeLoader::onHandlePropTypeString(CCNode*, CCNode*, const char* name, const char*, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeFloatScale(CCNode*, CCNode*, const char* name, float, CCBReader*) {
    unexpectedProperty(name);
}

// The pair arrives here and not at the Point handler, although both are read as two floats; the
// type in the file chooses the handler, not the shape of the value.
void CCNodeLoader::onHandlePropTypeFloatXY(CCNode*, CCNode*, const char* name, CCPoint, CCBReader*) {
    unexpectedProperty(name);
}

NS_CC_END
