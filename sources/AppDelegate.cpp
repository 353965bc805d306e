/*
 * Starts the game's Lua side and passes background and foreground changes on to the engine, the
 * audio and notification listeners. Launch prepares the Lua state step by step, with host modules,
 * script key, framework chunks, search paths and the startup global, and runs the main script
 * last, since that script may use all of them.
 */
#include "sources/AppDelegate.h"

#include <algorithm>

extern "C" {
#include <lua.h>
}

#include <qz/BuildSettings.h>

#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCEGLView.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCNotificationCenter.h"
#include "runtime/engine/SimpleAudioEngine.h"
#include "runtime/lua/CCLuaEngine.h"
#include "sources/HostModules.h"

USING_NS_CC;

namespace qz {

StartupSearchPaths startupSearchPaths(std::string fullPath) {
    // Backslashes become slashes first, so that one search finds the separators of both styles.
    std::replace(fullPath.begin(), fullPath.end(), '\\', '/');
    StartupSearchPaths result{fullPath, {}};
    auto slash = fullPath.rfind('/');
    // A bare file name such as "main.lua" gives no directories.
    if (slash == std::string::npos) return result;
    std::string dir = fullPath.substr(0, slash);
    result.directories.push_back(dir);
    auto parentSlash = dir.rfind('/');
    // Adds the parent too: "C:\game\scripts\main.lua" gives "C:/game/scripts", then "C:/game".
    if (parentSlash != std::string::npos) result.directories.push_back(dir.substr(0, parentSlash));
    return result;
}

}  // namespace qz

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() { CocosDenshion::SimpleAudioEngine::end(); }

bool AppDelegate::applicationDidFinishLaunching() {
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(CCEGLView::sharedOpenGLView());
    director->setAnimationInterval(1.0 / 60);

    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    CCLuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();

    qz::openHostModules(L);
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);

    const std::string key = qz::settings::kScriptKey;
    const std::string sign = qz::settings::kScriptSign;
    // Set before the ZIP and the main script are loaded, because the stack needs the key by the
    // time it reads encrypted chunks.
    stack->setXXTEAKeyAndSign(key.data(), static_cast<int>(key.size()), sign.data(),
                              static_cast<int>(sign.size()));
    stack->loadChunksFromZIP("res/framework_precompiled.zip");

    const auto startup =
        qz::startupSearchPaths(CCFileUtils::sharedFileUtils()->fullPathForFilename("scripts/main.lua"));
    for (const auto& dir : startup.directories) stack->addSearchPath(dir.c_str());

    // The value is the path's bytes; no statement is built from the path, so no quote in it can change what runs.
    lua_pushlstring(L, startup.scriptPath.data(), startup.scriptPath.size());
    // Must be set before the script runs, or its top-level code would read nil here.
    lua_setglobal(L, "__LUA_STARTUP_FILE__");

    engine->executeScriptFile(startup.scriptPath.c_str());
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    CCDirector::sharedDirector()->stopAnimation();
    CCDirector::sharedDirector()->pause();
    CocosDenshion::SimpleAudioEngine::sharedEngine()->pauseBackgroundMusic();
    CocosDenshion::SimpleAudioEngine::sharedEngine()->pauseAllEffects();
    // Posted once animation and audio have been halted, so listeners run with the game already
    // paused.
    CCNotificationCenter::sharedNotificationCenter()->postNotification("APP_ENTER_BACKGROUND_EVENT");
}

void AppDelegate::applicationWillEnterForeground() {
    // Undoes the background steps in the same order, with the notification again last, when the
    // director and audio have been told to resume.
    CCDirector::sharedDirector()->startAnimation();
    CCDirector::sharedDirector()->resume();
    CocosDenshion::SimpleAudioEngine::sharedEngine()->resumeBackgroundMusic();
    CocosDenshion::SimpleAudioEngine::sharedEngine()->resumeAllEffects();
    CCNotificationCenter::sharedNotificationCenter()->postNotification("APP_ENTER_FOREGROUND_EVENT");
}
