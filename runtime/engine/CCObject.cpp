#include "runtime/engine/CCObject.h"

#include <atomic>
#include <cassert>

#include "runtime/engine/CCAutoreleasePool.h"
#include "runtime/engine/CCScriptSupport.h"

NS_CC_BEGIN

namespace {
// Objects may be made on loader threads (textures), so the id counter is atomic.
std::atomic<unsigned int> g_objectCount{0};
}

CCObject::CCObject() : m_uID(++g_objectCount), m_nLuaID(0), m_uReference(1), m_uAutoReleaseCount(0) {}

CCObject::~CCObject() {
    // Over-released while pooled: the pool must not release it again.
    if (m_uAutoReleaseCount > 0) CCPoolManager::sharedPoolManager()->removeObject(this);
    if (m_nLuaID != 0) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptObjectByCCObject(this);
    }
}

void CCObject::retain() {
    assert(m_uReference > 0 && "retain of a dead object");
    ++m_uReference;
}

void CCObject::release() {
    assert(m_uReference > 0 && "release of a dead object");
    if (--m_uReference == 0) delete this;
}

CCObject* CCObject::autorelease() {
    CCPoolManager::sharedPoolManager()->addObject(this);
    return this;
}

NS_CC_END
