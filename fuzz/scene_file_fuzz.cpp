// libFuzzer target: the scene-file reader with the default loader library. A read gives a whole tree or
// null with a reason; nothing of a half-read tree survives.

#include "fuzz/FuzzSupport.h"
#include "runtime/engine/CCAutoreleasePool.h"
#include "runtime/engine/CCBReader.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCNode.h"
#include "runtime/engine/CCNodeLoaderLibrary.h"
#include "runtime/engine/SimpleAudioEngine.h"

using namespace cocos2d;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary());
    CCNode* root = reader->readNodeGraphFromData(data, size);
    qzfuzz::require((root != nullptr) == reader->getLastError().empty());
    reader->release();
    CCPoolManager::sharedPoolManager()->pop();
    CCLogCapture::clear();
    CocosDenshion::SimpleAudioEngine::clearRecordedCalls();
    return 0;
}
