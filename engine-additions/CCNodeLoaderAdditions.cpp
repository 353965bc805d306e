// The system's change to the scene-file loaders: property type 28, "Sound".
#include "runtime/engine/CCBReader.h"
#include "runtime/engine/CCNodeLoader.h"

NS_CC_BEGIN

std::string CCNodeLoader::parsePropTypeSound(CCNode*, CCNode*, CCBReader* reader) {
    return reader->readCachedString();
}

void CCNodeLoader::onHandlePropTypeSound(CCNode*, CCNode*, const char* name, const char*, CCBReader*) {
    unexpectedProperty(name);
}

NS_CC_END
