#pragma once
// The scripts' way into the scene-file reader: makes readers with the default loaders and reads a file into
// nodes, which reach the script under their own script types (a CCControlButton as "CCControlButton").

#include <string>

#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

class CCBReader;
class CCNode;

class CCBProxy : public CCObject {
  public:
    // Autoreleased.
    static CCBProxy* create();
    // A reader with the default loaders; autoreleased.
    CCBReader* createCCBReader();
    // The file's root node (autoreleased), or null when it cannot be read (logged by the reader). With
    // setOwner the proxy is the file's owner.
    CCNode* readCCBFromFile(const char* fileName, CCBReader* reader, bool setOwner = false);
    // The script type name a node reaches scripts under.
    std::string getNodeTypeName(CCNode* node) const;
};

NS_CC_END
