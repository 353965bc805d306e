/*
 * Turns engine callbacks into calls of script functions known by handler id, over one stack the
 * engine owns. The callbacks share a shape: saveTop() reserves room and notes the height,
 * arguments are pushed, executeFunctionByHandler() consumes them and answers an int, and
 * restoreTop() drops what is left. A negative top means there is no room, so the callback answers
 * 0 without calling the script.
 */
#include "runtime/lua/CCLuaEngine.h"

#include "runtime/engine/CCNode.h"
#include "runtime/lua/LuaEngineBindings.h"

NS_CC_BEGIN

namespace {
CCLuaEngine* g_defaultEngine = nullptr;
}

CCLuaEngine* CCLuaEngine::defaultEngine() {
    if (!g_defaultEngine) g_defaultEngine = new CCLuaEngine();
    return g_defaultEngine;
}

void CCLuaEngine::purgeDefaultEngine() {
    if (!g_defaultEngine) return;
    CCScriptEngineManager* manager = CCScriptEngineManager::sharedManager();
    // Another installed engine stays in place. The manager lets go before the delete, since its
    // pointer would dangle afterwards.
    if (manager->getScriptEngine() == g_defaultEngine) manager->removeScriptEngine();
    delete g_defaultEngine;
    g_defaultEngine = nullptr;
}

CCLuaEngine::CCLuaEngine() {
    m_stack = new CCLuaStack();
    m_stack->init();
}

CCLuaEngine::~CCLuaEngine() {
    if (m_stack) m_stack->release();
}

int CCLuaEngine::executeEvent(int handler, const char* eventName, CCObject* source,
                              const char* sourceClassName) {
    const int top = m_stack->saveTop();
    if (top < 0) return 0;
    m_stack->pushString(eventName ? eventName : "");
    int numArgs = 1;
    // With a source the script gets two arguments, without one just the event name. numArgs must
    // match the pushes, because the function is slid in below exactly that many values.
    if (source) {
        m_stack->pushCCObject(source, sourceClassName ? sourceClassName : "CCObject");
        ++numArgs;
    }
    const int result = m_stack->executeFunctionByHandler(handler, numArgs);
    m_stack->restoreTop(top);
    return result;
}

void CCLuaEngine::removeScriptObjectByCCObject(CCObject* object) {
    // Objects may have been handed to any live state (tests run their own stacks beside the default one).
    CCLuaStack::forEachStack([object](CCLuaStack* stack) { stack->removeScriptObjectByCCObject(object); });
    luaEngineBindingsObjectDied(object);
}

void CCLuaEngine::removeScriptHandler(int handler) {
    m_stack->removeScriptHandler(handler);
}

int CCLuaEngine::executeSchedule(int handler, float dt, CCNode* node) {
    const int top = m_stack->saveTop();
    if (top < 0) return 0;
    m_stack->pushFloat(dt);
    const int result = m_stack->executeFunctionByHandler(handler, 1);
    m_stack->restoreTop(top);
    return result;
}

int CCLuaEngine::executeNotificationEvent(CCNotificationCenter* center, const char* name, int handler,
                                          CCObject* object) {
    const int top = m_stack->saveTop();
    if (top < 0) return 0;
    m_stack->pushString(name ? name : "");
    const int result = m_stack->executeFunctionByHandler(handler, 1);
    m_stack->restoreTop(top);
    return result;
}

int CCLuaEngine::executeNodeEvent(CCNode* node, int action) {
    // Handler 0 means the node has none; such nodes leave before the stack is touched.
    if (!node || node->getScriptHandler() == 0) return 0;
    const char* name = nullptr;
    switch (action) {
        case kCCNodeOnEnter:
            name = "enter";
            break;
        case kCCNodeOnExit:
            name = "exit";
            break;
        case kCCNodeOnEnterTransitionDidFinish:
            name = "enterTransitionFinish";
            break;
        case kCCNodeOnExitTransitionDidStart:
            name = "exitTransitionStart";
            break;
        case kCCNodeOnCleanup:
            name = "cleanup";
            break;
        default:
            // An action outside the five above has no event name, so no script is called.
            return 0;
    }
    const int top = m_stack->saveTop();
    if (top < 0) return 0;
    m_stack->pushString(name);
    const int result = m_stack->executeFunctionByHandler(node->getScriptHandler(), 1);
    m_stack->restoreTop(top);
    return result;
}

NS_CC_END
