#pragma once

#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

class CCNotificationCenter;

// Node events passed to a node's script handler.
enum {
    kCCNodeOnEnter,
    kCCNodeOnExit,
    kCCNodeOnEnterTransitionDidFinish,
    kCCNodeOnExitTransitionDidStart,
    kCCNodeOnCleanup,
};

enum ccScriptType {
    kScriptTypeNone = 0,
    kScriptTypeLua,
};

// What the engine asks of the installed script engine. Every operation has a do-nothing default so that a
// script engine overrides only what it supports. Called on the main thread.
class CCScriptEngineProtocol {
  public:
    virtual ~CCScriptEngineProtocol() = default;
    virtual ccScriptType getScriptType() { return kScriptTypeNone; }

    // An object with a script id (m_nLuaID != 0) is being destroyed: drop every script reference to it.
    virtual void removeScriptObjectByCCObject(CCObject* object) {}
    // Releases a handler id that the engine held (a scheduler entry or observer going away).
    virtual void removeScriptHandler(int handler) {}
    // A script scheduler entry ticks; node is null for entries not made by a node.
    virtual int executeSchedule(int handler, float dt, CCNode* node = nullptr) { return 0; }
    // A notification reached a script observer.
    virtual int executeNotificationEvent(CCNotificationCenter* center, const char* name, int handler,
                                         CCObject* object) {
        return 0;
    }
    // A node with a script handler entered, left or was cleaned up (kCCNodeOn...).
    virtual int executeNodeEvent(CCNode* node, int action) { return 0; }
    // One event string for a handler, with the source object (of that script type) when given.
    virtual int executeEvent(int handler, const char* eventName, CCObject* source = nullptr,
                             const char* sourceClassName = nullptr) {
        return 0;
    }
};

// Holds the installed script engine (not owned: the engine's lifetime is the installer's).
class CCScriptEngineManager {
  public:
    static CCScriptEngineManager* sharedManager();
    static void purgeSharedManager();

    CCScriptEngineProtocol* getScriptEngine() { return m_pScriptEngine; }
    void setScriptEngine(CCScriptEngineProtocol* engine) { m_pScriptEngine = engine; }
    void removeScriptEngine() { m_pScriptEngine = nullptr; }

  private:
    CCScriptEngineProtocol* m_pScriptEngine = nullptr;
};

NS_CC_END
