/*
 * Gives scripts autoreleased readers and the node trees read with them, and looks up a node's
 * script type. A null file name or reader answers null before any reading starts, and a null node
 * has the empty type name.
 */
#include "runtime/lua/CCBProxy.h"

#include "runtime/engine/CCBReader.h"
#include "runtime/engine/CCNode.h"
#include "runtime/engine/CCNodeLoaderLibrary.h"
#include "runtime/lua/tolua_fix.h"

NS_CC_BEGIN

CCBProxy* CCBProxy::create() {
    auto* proxy = new CCBProxy();
    proxy->autorelease();
    return proxy;
}

CCBReader* CCBProxy::createCCBReader() {
    auto* reader = new CCBReader(CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary());
    reader->autorelease();
    return reader;
}

CCNode* CCBProxy::readCCBFromFile(const char* fileName, CCBReader* reader, bool setOwner) {
    if (!fileName || !reader) return nullptr;
    return reader->readNodeGraphFromFile(fileName, setOwner ? this : nullptr);
}

std::string CCBProxy::getNodeTypeName(CCNode* node) const {
    return node ? toluafix_script_type(node, "CCNode") : "";
}

NS_CC_END
