#pragma once

#include "runtime/engine/ccMacros.h"

NS_CC_BEGIN

class CCNode;
class CCEvent;
class CCZone;

// The engine's reference-counted base object. A new object holds one reference; release() of the last one
// deletes it; autorelease() hands one reference to the current autorelease pool, drained once per frame.
// Main thread only.
class CCObject {
  public:
    CCObject();
    virtual ~CCObject();
    CCObject(const CCObject&) = delete;
    CCObject& operator=(const CCObject&) = delete;

    void retain();
    void release();
    CCObject* autorelease();
    unsigned int retainCount() const { return m_uReference; }
    bool isSingleReference() const { return m_uReference == 1; }
    virtual bool isEqual(const CCObject* other) const { return this == other; }

    virtual void update(float dt) {}

    // A new copy holding one reference (the caller's), or null for classes that cannot be copied.
    CCObject* copy() { return copyWithZone(nullptr); }
    virtual CCObject* copyWithZone(CCZone* zone) { return nullptr; }

    // Process-unique, never reused.
    unsigned int m_uID;
    // Reference id given by the script bindings while scripts hold the object; 0 when none. When an object
    // with a script id dies, the script engine is told (removeScriptObjectByCCObject) to cut its references.
    int m_nLuaID;

  protected:
    unsigned int m_uReference;
    // How many references autorelease pools hold.
    unsigned int m_uAutoReleaseCount;

    friend class CCAutoreleasePool;
};

// Member-function callbacks of engine objects.
typedef void (CCObject::*SEL_SCHEDULE)(float);
typedef void (CCObject::*SEL_CallFunc)();
typedef void (CCObject::*SEL_CallFuncN)(CCNode*);
typedef void (CCObject::*SEL_CallFuncO)(CCObject*);

#define schedule_selector(_SELECTOR) static_cast<cocos2d::SEL_SCHEDULE>(&_SELECTOR)
#define callfunc_selector(_SELECTOR) static_cast<cocos2d::SEL_CallFunc>(&_SELECTOR)
#define callfuncN_selector(_SELECTOR) static_cast<cocos2d::SEL_CallFuncN>(&_SELECTOR)
#define callfuncO_selector(_SELECTOR) static_cast<cocos2d::SEL_CallFuncO>(&_SELECTOR)

NS_CC_END
