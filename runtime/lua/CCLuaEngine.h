#pragma once
// The script engine the engine talks to: the default Lua stack plus the engine's callbacks into scripts
// (schedules, notifications, events). Main thread only.

#include "runtime/engine/CCScriptSupport.h"
#include "runtime/lua/CCLuaStack.h"

NS_CC_BEGIN

class CCLuaEngine : public CCScriptEngineProtocol {
  public:
    // Created on first use with one initialised stack; lives until purgeDefaultEngine().
    static CCLuaEngine* defaultEngine();
    // Closes the default engine's state (tests start over with a fresh one). Uninstalls it from the
    // script engine manager when installed there.
    static void purgeDefaultEngine();

    ~CCLuaEngine() override;

    CCLuaStack* getLuaStack() const { return m_stack; }
    ccScriptType getScriptType() override { return kScriptTypeLua; }

    void addSearchPath(const char* path) { m_stack->addSearchPath(path); }
    int executeString(const char* code) { return m_stack->executeString(code); }
    int executeScriptFile(const char* filename) { return m_stack->executeScriptFile(filename); }
    int executeGlobalFunction(const char* name) { return m_stack->executeGlobalFunction(name); }

    // Calls the handler with one event string (and, when given, the source object as a second argument).
    int executeEvent(int handler, const char* eventName, CCObject* source = nullptr,
                     const char* sourceClassName = nullptr) override;

    // CCScriptEngineProtocol
    void removeScriptObjectByCCObject(CCObject* object) override;
    void removeScriptHandler(int handler) override;
    int executeSchedule(int handler, float dt, CCNode* node = nullptr) override;
    int executeNotificationEvent(CCNotificationCenter* center, const char* name, int handler,
                                 CCObject* object) override;
    // The node's handler gets "enter", "exit", "enterTransitionFinish", "exitTransitionStart" or "cleanup".
    int executeNodeEvent(CCNode* node, int action) override;

  private:
    CCLuaEngine();
    CCLuaStack* m_stack = nullptr;
};

NS_CC_END
