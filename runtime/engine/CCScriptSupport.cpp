/*
 * Creates the script engine manager on first use and deletes it on request.
 */
#include "runtime/engine/CCScriptSupport.h"

NS_CC_BEGIN

namespace {
CCScriptEngineManager* g_manager = nullptr;
}

CCScriptEngineManager* CCScriptEngineManager::sharedManager() {
    if (!g_manager) g_manager = new CCScriptEngineManager();
    return g_manager;
}

void CCScriptEngineManager::purgeSharedManager() {
    delete g_manager;
    // Lets the next sharedManager() call build a new manager, with no engine installed.
    g_manager = nullptr;
}

NS_CC_END
