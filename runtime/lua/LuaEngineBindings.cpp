/*
 * Opens the core engine to Lua: reference counting, nodes, the director, timers, notifications,
 * sizes and colours, then scenes, sprites, actions and edit box constants. The binding functions
 * share one pattern, in which a Check validates the stack, the receiver is fetched, and the engine
 * call's result is pushed. The one piece of shared state is the table of scheduled handlers,
 * filled when a script schedules a function and emptied on unscheduling or when the scheduler
 * dies. Everything is registered from tolua_Cocos2d_open, which sets up types first, then base
 * classes before derived ones, and calls the later blocks while the global module is still open.
 */
#include "runtime/lua/LuaEngineBindings.h"

#include <map>
#include <utility>

#include "runtime/engine/CCActionInterval.h"
#include "runtime/engine/CCActionManager.h"
#include "runtime/engine/CCApplication.h"
#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCEditBox.h"
#include "runtime/engine/CCGeometry.h"
#include "runtime/engine/CCNode.h"
#include "runtime/engine/CCNotificationCenter.h"
#include "runtime/engine/CCRGBAProtocol.h"
#include "runtime/engine/CCScale9Sprite.h"
#include "runtime/engine/CCScene.h"
#include "runtime/engine/CCScheduler.h"
#include "runtime/engine/CCSprite.h"
#include "runtime/engine/ccTypes.h"
#include "runtime/lua/LuaBinding.h"

USING_NS_CC;
using namespace qz::lua;

namespace {

// The scheduler leaves a script entry's handler with its caller; the binding is that caller. It releases the
// handler when the script unschedules the entry, and all of a scheduler's handlers when that scheduler dies
// (its unscheduleAll ends the entries without telling anyone). Entry ids are per scheduler.
using ScriptEntryKey = std::pair<const CCObject*, unsigned int>;
// Maps a scheduler and entry id to the handler id that entry runs. Keys sort by scheduler first,
// so all entries of one scheduler lie next to each other, which luaEngineBindingsObjectDied relies
// on.
std::map<ScriptEntryKey, int>& scheduledHandlers() {
    // Allocated once and never deleted, so the map is still usable if an engine object dies while
    // the process is shutting down and static objects are being destroyed.
    static auto* handlers = new std::map<ScriptEntryKey, int>();
    return *handlers;
}

// Needs no lua_State, which is what allows it to run from an object's death, where no script call
// is in progress. It offers the id to every live stack.
void releaseHandler(int handler) {
    // Handler ids are unique across states; only the state that made it knows it.
    CCLuaStack::forEachStack([handler](CCLuaStack* stack) { stack->removeScriptHandler(handler); });
}

// ---- CCObject

int CCObject_retain(lua_State* L) {
    // Check collects the expected arguments in stack order and tests false once something does not
    // fit. Self is fetched separately, because a value can have the right type and still carry no
    // usable object; that case has its own error.
    Check c(L, "retain");
    c.self("CCObject").end();
    if (!c) return c.raise();
    CCObject* self = c.selfObject<CCObject>();
    if (!self) return c.raiseInvalidSelf();
    self->retain();
    return 0;
}

// Gives up one reference and may destroy the object, so nothing after the call touches self. A
// script should pair it with an earlier retain.
int CCObject_release(lua_State* L) {
    Check c(L, "release");
    c.self("CCObject").end();
    if (!c) return c.raise();
    CCObject* self = c.selfObject<CCObject>();
    if (!self) return c.raiseInvalidSelf();
    self->release();
    return 0;
}

// The count is converted to int because pushInt takes a signed value.
int CCObject_retainCount(lua_State* L) {
    Check c(L, "retainCount");
    c.self("CCObject").end();
    if (!c) return c.raise();
    CCObject* self = c.selfObject<CCObject>();
    if (!self) return c.raiseInvalidSelf();
    return pushInt(L, static_cast<int>(self->retainCount()));
}

// ---- CCNode

int CCNode_create(lua_State* L) {
    Check c(L, "create");
    c.classTable("CCNode").end();
    if (!c) return c.raise();
    return pushCCObject(L, CCNode::create(), "CCNode");
}

// The z-order is optional and defaults to 0.
int CCNode_addChild(lua_State* L) {
    Check c(L, "addChild");
    c.self("CCNode").object("CCNode").optNumber().end();
    if (!c) return c.raise();
    CCNode* self = c.selfObject<CCNode>();
    if (!self) return c.raiseInvalidSelf();
    CCNode* child = toObject<CCNode>(L, 2);
    // An argument that passes the check but yields no object is ignored, so the call does nothing
    // and raises no error.
    if (!child) return 0;
    self->addChild(child, toInt(L, 3, 0));
    return 0;
}

// Cleanup defaults to true, so removeFromParentAndCleanup() and removeFromParentAndCleanup(true)
// do the same; a script has to pass false to avoid it.
int CCNode_removeFromParentAndCleanup(lua_State* L) {
    Check c(L, "removeFromParentAndCleanup");
    c.self("CCNode").optBoolean().end();
    if (!c) return c.raise();
    CCNode* self = c.selfObject<CCNode>();
    if (!self) return c.raiseInvalidSelf();
    self->removeFromParentAndCleanup(toBool(L, 2, true));
    return 0;
}

// CCNode is only the general type for the push; a child whose class has a type mapping can reach
// the script as that type, with its own methods.
int CCNode_getChildByTag(lua_State* L) {
    Check c(L, "getChildByTag");
    c.self("CCNode").number().end();
    if (!c) return c.raise();
    CCNode* self = c.selfObject<CCNode>();
    if (!self) return c.raiseInvalidSelf();
    return pushCCObject(L, self->getChildByTag(toInt(L, 2)), "CCNode");
}

int CCNode_getTag(lua_State* L) {
    Check c(L, "getTag");
    c.self("CCNode").end();
    if (!c) return c.raise();
    CCNode* self = c.selfObject<CCNode>();
    if (!self) return c.raiseInvalidSelf();
    return pushInt(L, self->getTag());
}

// ---- CCApplication: the one application object, owned by the process

int CCApplication_sharedApplication(lua_State* L) {
    Check c(L, "sharedApplication");
    c.classTable("CCApplication").end();
    if (!c) return c.raise();
    CCApplication* app = CCApplication::sharedApplication();
    // Without an application object the script receives nil, which it can test for, instead of a
    // wrapper around a null pointer.
    if (!app) {
        lua_pushnil(L);
        return 1;
    }
    return pushObject(L, app, "CCApplication");
}

int CCApplication_getCurrentLanguage(lua_State* L) {
    Check c(L, "getCurrentLanguage");
    c.self("CCApplication").end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCApplication>();
    if (!self) return c.raiseInvalidSelf();
    return pushInt(L, self->getCurrentLanguage());
}

// The result is one of the numbers exported as kTarget constants in tolua_Cocos2d_open, so scripts
// can compare by name.
int CCApplication_getTargetPlatform(lua_State* L) {
    Check c(L, "getTargetPlatform");
    c.self("CCApplication").end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCApplication>();
    if (!self) return c.raiseInvalidSelf();
    return pushInt(L, self->getTargetPlatform());
}

int CCNode_getChildrenCount(lua_State* L) {
    Check c(L, "getChildrenCount");
    c.self("CCNode").end();
    if (!c) return c.raise();
    CCNode* self = c.selfObject<CCNode>();
    if (!self) return c.raiseInvalidSelf();
    return pushInt(L, static_cast<int>(self->getChildrenCount()));
}

// Passes the handler id to the node and keeps no record of it here, unlike the scheduler binding,
// which has to remember its handlers itself.
int CCNode_registerScriptHandler(lua_State* L) {
    Check c(L, "registerScriptHandler");
    c.self("CCNode").function().end();
    if (!c) return c.raise();
    CCNode* self = c.selfObject<CCNode>();
    if (!self) return c.raiseInvalidSelf();
    self->registerScriptHandler(toHandler(L, 2));
    return 0;
}

int CCNode_unregisterScriptHandler(lua_State* L) {
    Check c(L, "unregisterScriptHandler");
    c.self("CCNode").end();
    if (!c) return c.raise();
    CCNode* self = c.selfObject<CCNode>();
    if (!self) return c.raiseInvalidSelf();
    self->unregisterScriptHandler();
    return 0;
}

// ---- CCDirector and CCScheduler

int CCDirector_sharedDirector(lua_State* L) {
    Check c(L, "sharedDirector");
    c.classTable("CCDirector").end();
    if (!c) return c.raise();
    return pushObject(L, CCDirector::sharedDirector(), "CCDirector");
}

int CCDirector_getScheduler(lua_State* L) {
    Check c(L, "getScheduler");
    c.self("CCDirector").end();
    if (!c) return c.raise();
    CCDirector* self = c.selfObject<CCDirector>();
    if (!self) return c.raiseInvalidSelf();
    return pushCCObject(L, self->getScheduler(), "CCScheduler");
}

// Schedules a Lua function and returns the entry id that unscheduleScriptEntry needs. The id means
// something only together with the scheduler it came from.
int CCScheduler_scheduleScriptFunc(lua_State* L) {
    Check c(L, "scheduleScriptFunc");
    c.self("CCScheduler").function().number().boolean().end();
    if (!c) return c.raise();
    CCScheduler* self = c.selfObject<CCScheduler>();
    if (!self) return c.raiseInvalidSelf();
    // Taken after all checks, so a rejected call cannot leave behind a handler id that nobody
    // would release.
    int handler = toHandler(L, 2);
    unsigned int entry =
        self->scheduleScriptFunc(static_cast<unsigned int>(handler), toFloat(L, 3), toBool(L, 4));
    auto& handlers = scheduledHandlers();
    // If the key is already present, the entry id has been used before and its old handler is
    // still recorded. For example, with handler 12 stored for entry 5 and a new handler 15 for the
    // same entry, 12 is released and 15 takes its place. Overwriting without the release would
    // leave the old Lua function referenced for good.
    auto [it, added] = handlers.try_emplace(ScriptEntryKey{self, entry}, handler);
    if (!added) {
        releaseHandler(it->second);
        it->second = handler;
    }
    // A Lua number is a double by default and holds every 32-bit unsigned id exactly; pushing it
    // as a signed int could turn large ids negative.
    return pushNumber(L, entry);
}

int CCScheduler_unscheduleScriptEntry(lua_State* L) {
    Check c(L, "unscheduleScriptEntry");
    c.self("CCScheduler").number().end();
    if (!c) return c.raise();
    CCScheduler* self = c.selfObject<CCScheduler>();
    if (!self) return c.raiseInvalidSelf();
    // Read as unsigned to match the type of the ids that scheduleScriptFunc returned.
    unsigned int entry = toUInt(L, 2);
    // The scheduler lets go of the entry before the handler is released, so it is not left holding
    // an id that no longer leads to a function.
    self->unscheduleScriptEntry(entry);
    auto& handlers = scheduledHandlers();
    auto it = handlers.find(ScriptEntryKey{self, entry});
    // An id that is not recorded, such as one unscheduled before, skips the release, so a second
    // call cannot release the same handler twice.
    if (it != handlers.end()) {
        toluafix_remove_function_by_refid(L, it->second);
        handlers.erase(it);
    }
    return 0;
}

// ---- CCNotificationCenter

int CCNotificationCenter_shared(lua_State* L) {
    Check c(L, "sharedNotificationCenter");
    c.classTable("CCNotificationCenter").end();
    if (!c) return c.raise();
    return pushObject(L, CCNotificationCenter::sharedNotificationCenter(), "CCNotificationCenter");
}

// Stack order is centre, target, function, name. The target is checked with the same self() rule
// as the receiver, since it is what the observer is registered for.
int CCNotificationCenter_registerScriptObserver(lua_State* L) {
    Check c(L, "registerScriptObserver");
    c.self("CCNotificationCenter").self("CCObject").function().string().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCNotificationCenter>();
    if (!self) return c.raiseInvalidSelf();
    CCObject* target = toObject<CCObject>(L, 2);
    int handler = toHandler(L, 3);
    self->registerScriptObserver(target, handler, toText(L, 4).c_str());
    return 0;
}

// Target and name together pick the observer, so a script has to pass the same pair it used when
// registering.
int CCNotificationCenter_unregisterScriptObserver(lua_State* L) {
    Check c(L, "unregisterScriptObserver");
    c.self("CCNotificationCenter").self("CCObject").string().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCNotificationCenter>();
    if (!self) return c.raiseInvalidSelf();
    self->unregisterScriptObserver(toObject<CCObject>(L, 2), toText(L, 3).c_str());
    return 0;
}

// Posts by name alone; this binding gives scripts no way to attach a sender or other data.
int CCNotificationCenter_postNotification(lua_State* L) {
    Check c(L, "postNotification");
    c.self("CCNotificationCenter").string().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCNotificationCenter>();
    if (!self) return c.raiseInvalidSelf();
    self->postNotification(toText(L, 2).c_str());
    return 0;
}

// ---- CCSize and ccColor3B (values, freed by the collector)

int CCSize_new(lua_State* L) {
    Check c(L, "new");
    c.classTable("CCSize").optNumber().optNumber().end();
    if (!c) return c.raise();
    return pushNew(L, new CCSize(toFloat(L, 2), toFloat(L, 3)), "CCSize");
}

// Takes the same arguments as new but hands the value over through pushNewLocal, the route also
// used for colours and for the size returned by getWinSize. Calling the class directly, as in
// CCSize(10, 20), ends up here too.
int CCSize_new_local(lua_State* L) {
    Check c(L, "new_local");
    c.classTable("CCSize").optNumber().optNumber().end();
    if (!c) return c.raise();
    return pushNewLocal(L, new CCSize(toFloat(L, 2), toFloat(L, 3)), "CCSize");
}

int CCSize_delete(lua_State* L) {
    return deleteObject<CCSize>(L, "CCSize");
}

// Getter behind a field such as size.width. The member pointer is a template argument, so each
// field gets its own plain function of the kind Lua can call. A Check is built only to report a
// missing object.
template <float CCSize::*Field>
int CCSize_get(lua_State* L) {
    CCSize* self = toObject<CCSize>(L, 1);
    if (!self) return Check(L, "CCSize").raiseInvalidSelf();
    return pushNumber(L, self->*Field);
}

// Setter behind an assignment such as size.width = 10, with the object at index 1 and the new
// value at index 2. The check has no end(), so it says nothing about further values on the stack.
template <float CCSize::*Field>
int CCSize_set(lua_State* L) {
    Check c(L, "CCSize");
    c.self("CCSize").number();
    if (!c) return c.raise();
    CCSize* self = c.selfObject<CCSize>();
    if (!self) return c.raiseInvalidSelf();
    self->*Field = toFloat(L, 2);
    return 0;
}

int ccColor3B_new(lua_State* L) {
    Check c(L, "new");
    c.classTable("ccColor3B").optNumber().optNumber().optNumber().end();
    if (!c) return c.raise();
    // Takes a stack index despite the name lo, and keeps the low eight bits of the number there.
    // Values wrap and are not clamped: 255 stays 255, 256 becomes 0 and 300 becomes 44.
    auto channel = [L](int lo) { return static_cast<GLubyte>(numberToUInt(toDouble(L, lo)) & 0xFF); };
    return pushNewLocal(L, new ccColor3B{channel(2), channel(3), channel(4)}, "ccColor3B");
}

template <GLubyte ccColor3B::*Field>
int ccColor3B_get(lua_State* L) {
    ccColor3B* self = toObject<ccColor3B>(L, 1);
    if (!self) return Check(L, "ccColor3B").raiseInvalidSelf();
    return pushInt(L, self->*Field);
}

// Wraps like the constructor, so color.r = 300 stores 44.
template <GLubyte ccColor3B::*Field>
int ccColor3B_set(lua_State* L) {
    Check c(L, "ccColor3B");
    c.self("ccColor3B").number();
    if (!c) return c.raise();
    ccColor3B* self = c.selfObject<ccColor3B>();
    if (!self) return c.raiseInvalidSelf();
    self->*Field = static_cast<GLubyte>(toUInt(L, 2) & 0xFF);
    return 0;
}

}  // namespace

// ---- Scenes, sprites and actions: what scripts need to put nodes on screen and move, tint and time them.
// Kept in its own block; opened by openSceneAndActionBindings.
namespace {

int CCScene_create(lua_State* L) {
    Check c(L, "create");
    c.classTable("CCScene").end();
    if (!c) return c.raise();
    return pushCCObject(L, CCScene::create(), "CCScene");
}

// A scene argument without an object behind it is skipped silently, as in replaceScene, so the
// director is not given a null scene.
int CCDirector_runWithScene(lua_State* L) {
    Check c(L, "runWithScene");
    c.self("CCDirector").object("CCScene").end();
    if (!c) return c.raise();
    CCDirector* self = c.selfObject<CCDirector>();
    if (!self) return c.raiseInvalidSelf();
    if (CCScene* scene = toObject<CCScene>(L, 2)) self->runWithScene(scene);
    return 0;
}

int CCDirector_replaceScene(lua_State* L) {
    Check c(L, "replaceScene");
    c.self("CCDirector").object("CCScene").end();
    if (!c) return c.raise();
    CCDirector* self = c.selfObject<CCDirector>();
    if (!self) return c.raiseInvalidSelf();
    if (CCScene* scene = toObject<CCScene>(L, 2)) self->replaceScene(scene);
    return 0;
}

int CCDirector_getRunningScene(lua_State* L) {
    Check c(L, "getRunningScene");
    c.self("CCDirector").end();
    if (!c) return c.raise();
    CCDirector* self = c.selfObject<CCDirector>();
    if (!self) return c.raiseInvalidSelf();
    return pushCCObject(L, self->getRunningScene(), "CCScene");
}

// Returns a separate copy that belongs to the script. Changing its width or height has no effect
// on the director.
int CCDirector_getWinSize(lua_State* L) {
    Check c(L, "getWinSize");
    c.self("CCDirector").end();
    if (!c) return c.raise();
    CCDirector* self = c.selfObject<CCDirector>();
    if (!self) return c.raiseInvalidSelf();
    return pushNewLocal(L, new CCSize(self->getWinSize()), "CCSize");
}

int CCDirector_getActionManager(lua_State* L) {
    Check c(L, "getActionManager");
    c.self("CCDirector").end();
    if (!c) return c.raise();
    CCDirector* self = c.selfObject<CCDirector>();
    if (!self) return c.raiseInvalidSelf();
    return pushCCObject(L, self->getActionManager(), "CCActionManager");
}

// CCSprite:create([file]): nil when the picture cannot be loaded; without a file, a sprite with no picture.
int CCSprite_create(lua_State* L) {
    Check c(L, "create");
    c.classTable("CCSprite").optString().end();
    if (!c) return c.raise();
    // The file is optional, so its presence decides which create overload runs. The string from
    // toText is a temporary that lives until the end of this statement, long enough for the call
    // that receives its c_str().
    CCSprite* sprite = isAbsent(L, 2) ? CCSprite::create() : CCSprite::create(toText(L, 2).c_str());
    return pushCCObject(L, sprite, "CCSprite");
}

int CCScale9Sprite_create(lua_State* L) {
    Check c(L, "create");
    c.classTable("CCScale9Sprite").optString().end();
    if (!c) return c.raise();
    // Same choice as in CCSprite_create: an absent file selects the overload without a picture.
    CCScale9Sprite* sprite =
        isAbsent(L, 2) ? CCScale9Sprite::create() : CCScale9Sprite::create(toText(L, 2).c_str());
    return pushCCObject(L, sprite, "CCScale9Sprite");
}

// Colour and opacity of the classes that have them (T is a CCNode and a CCRGBAProtocol).
template <class T>
struct RGBA {
    // Script type name used by the checks and by open. It is only declared here, so using RGBA
    // with a further class requires a definition like the two below, or linking fails.
    static const char* type;

    static int setColor(lua_State* L) {
        Check c(L, "setColor");
        c.self(type).object("ccColor3B").end();
        if (!c) return c.raise();
        T* self = c.selfObject<T>();
        if (!self) return c.raiseInvalidSelf();
        // The colour is copied out of the script's object, so changing that object afterwards does
        // not change the node.
        if (auto* color = toObject<ccColor3B>(L, 2)) self->setColor(*color);
        return 0;
    }
    // Hands out a copy. A script that edits one of its channels has to pass it to setColor before
    // anything changes on the node.
    static int getColor(lua_State* L) {
        Check c(L, "getColor");
        c.self(type).end();
        if (!c) return c.raise();
        T* self = c.selfObject<T>();
        if (!self) return c.raiseInvalidSelf();
        return pushNewLocal(L, new ccColor3B(self->getColor()), "ccColor3B");
    }
    static int setOpacity(lua_State* L) {
        Check c(L, "setOpacity");
        c.self(type).number().end();
        if (!c) return c.raise();
        T* self = c.selfObject<T>();
        if (!self) return c.raiseInvalidSelf();
        // Only the low eight bits are kept, so 256 gives 0 and not 255. Scripts that compute an
        // opacity have to limit it themselves.
        self->setOpacity(static_cast<GLubyte>(toUInt(L, 2) & 0xFF));
        return 0;
    }
    static int getOpacity(lua_State* L) {
        Check c(L, "getOpacity");
        c.self(type).end();
        if (!c) return c.raise();
        T* self = c.selfObject<T>();
        if (!self) return c.raiseInvalidSelf();
        return pushInt(L, self->getOpacity());
    }
    // Reopens the class table named by type and adds the four functions. The class must have been
    // registered with tolua_cclass before, and a module has to be open around the call.
    static void open(lua_State* L) {
        tolua_beginmodule(L, type);
        tolua_function(L, "setColor", setColor);
        tolua_function(L, "getColor", getColor);
        tolua_function(L, "setOpacity", setOpacity);
        tolua_function(L, "getOpacity", getOpacity);
        tolua_endmodule(L);
    }
};
// These definitions have to stand before the first use of type for their class, which is in
// openSceneAndActionBindings.
template <>
const char* RGBA<CCSprite>::type = "CCSprite";
template <>
const char* RGBA<CCScale9Sprite>::type = "CCScale9Sprite";

// node:runAction(action) -> action
int CCNode_runAction(lua_State* L) {
    Check c(L, "runAction");
    c.self("CCNode").object("CCAction").end();
    if (!c) return c.raise();
    CCNode* self = c.selfObject<CCNode>();
    if (!self) return c.raiseInvalidSelf();
    CCAction* action = toObject<CCAction>(L, 2);
    if (!action) return 0;
    self->runAction(action);
    // Cuts the stack back to node and action, so the action is on top and is returned as the very
    // value the script passed in. That permits local a = node:runAction(action) without a second
    // push.
    lua_settop(L, 2);
    return 1;
}

int CCNode_stopAllActions(lua_State* L) {
    Check c(L, "stopAllActions");
    c.self("CCNode").end();
    if (!c) return c.raise();
    CCNode* self = c.selfObject<CCNode>();
    if (!self) return c.raiseInvalidSelf();
    self->stopAllActions();
    return 0;
}

// An action without an object behind it is ignored, as in addChild.
int CCNode_stopAction(lua_State* L) {
    Check c(L, "stopAction");
    c.self("CCNode").object("CCAction").end();
    if (!c) return c.raise();
    CCNode* self = c.selfObject<CCNode>();
    if (!self) return c.raiseInvalidSelf();
    if (CCAction* action = toObject<CCAction>(L, 2)) self->stopAction(action);
    return 0;
}

int CCNode_numberOfRunningActions(lua_State* L) {
    Check c(L, "numberOfRunningActions");
    c.self("CCNode").end();
    if (!c) return c.raise();
    CCNode* self = c.selfObject<CCNode>();
    if (!self) return c.raiseInvalidSelf();
    return pushInt(L, static_cast<int>(self->numberOfRunningActions()));
}

int CCNode_setPosition(lua_State* L) {
    Check c(L, "setPosition");
    c.self("CCNode").number().number().end();
    if (!c) return c.raise();
    CCNode* self = c.selfObject<CCNode>();
    if (!self) return c.raiseInvalidSelf();
    self->setPosition(toFloat(L, 2), toFloat(L, 3));
    return 0;
}

// node:getPosition() -> x, y
int CCNode_getPosition(lua_State* L) {
    Check c(L, "getPosition");
    c.self("CCNode").end();
    if (!c) return c.raise();
    CCNode* self = c.selfObject<CCNode>();
    if (!self) return c.raiseInvalidSelf();
    // Lua takes results in the order they were pushed, so x has to go first. The 2 returned below
    // tells Lua that both values are results.
    pushNumber(L, self->getPosition().x);
    pushNumber(L, self->getPosition().y);
    return 2;
}

int CCNode_setTag(lua_State* L) {
    Check c(L, "setTag");
    c.self("CCNode").number().end();
    if (!c) return c.raise();
    CCNode* self = c.selfObject<CCNode>();
    if (!self) return c.raiseInvalidSelf();
    self->setTag(toInt(L, 2));
    return 0;
}

// manager:addAction(action, target, paused)
int CCActionManager_addAction(lua_State* L) {
    Check c(L, "addAction");
    c.self("CCActionManager").object("CCAction").object("CCNode").boolean().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCActionManager>();
    if (!self) return c.raiseInvalidSelf();
    self->addAction(toObject<CCAction>(L, 2), toObject<CCNode>(L, 3), toBool(L, 4));
    return 0;
}

// Shared body for manager calls that take just a target. Lua needs plain functions with only a
// lua_State parameter, so the member pointer is fixed at compile time and the small wrappers below
// supply the name used in error messages.
template <void (CCActionManager::*Operation)(CCObject*)>
int CCActionManager_targetOperation(lua_State* L, const char* name) {
    Check c(L, name);
    c.self("CCActionManager").object("CCObject").end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCActionManager>();
    if (!self) return c.raiseInvalidSelf();
    if (CCObject* target = toObject<CCObject>(L, 2)) (self->*Operation)(target);
    return 0;
}

int CCActionManager_pauseTarget(lua_State* L) {
    return CCActionManager_targetOperation<&CCActionManager::pauseTarget>(L, "pauseTarget");
}

int CCActionManager_resumeTarget(lua_State* L) {
    return CCActionManager_targetOperation<&CCActionManager::resumeTarget>(L, "resumeTarget");
}

int CCActionManager_numberOfRunningActionsInTarget(lua_State* L) {
    Check c(L, "numberOfRunningActionsInTarget");
    c.self("CCActionManager").object("CCObject").end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCActionManager>();
    if (!self) return c.raiseInvalidSelf();
    CCObject* target = toObject<CCObject>(L, 2);
    // Without a target object the answer is 0, and the manager is not asked.
    return pushInt(L, target ? static_cast<int>(self->numberOfRunningActionsInTarget(target)) : 0);
}

// The factor is passed on as given, with no range check here, so zero and negative numbers reach
// the scheduler too.
int CCScheduler_setTimeScale(lua_State* L) {
    Check c(L, "setTimeScale");
    c.self("CCScheduler").number().end();
    if (!c) return c.raise();
    CCScheduler* self = c.selfObject<CCScheduler>();
    if (!self) return c.raiseInvalidSelf();
    self->setTimeScale(toFloat(L, 2));
    return 0;
}

int CCScheduler_getTimeScale(lua_State* L) {
    Check c(L, "getTimeScale");
    c.self("CCScheduler").end();
    if (!c) return c.raise();
    CCScheduler* self = c.selfObject<CCScheduler>();
    if (!self) return c.raiseInvalidSelf();
    return pushNumber(L, self->getTimeScale());
}

// Counterpart of CCActionManager_targetOperation for the scheduler. The two are separate because
// the member pointers belong to different classes.
template <void (CCScheduler::*Operation)(CCObject*)>
int CCScheduler_targetOperation(lua_State* L, const char* name) {
    Check c(L, name);
    c.self("CCScheduler").object("CCObject").end();
    if (!c) return c.raise();
    CCScheduler* self = c.selfObject<CCScheduler>();
    if (!self) return c.raiseInvalidSelf();
    if (CCObject* target = toObject<CCObject>(L, 2)) (self->*Operation)(target);
    return 0;
}

int CCScheduler_pauseTarget(lua_State* L) {
    return CCScheduler_targetOperation<&CCScheduler::pauseTarget>(L, "pauseTarget");
}

int CCScheduler_resumeTarget(lua_State* L) {
    return CCScheduler_targetOperation<&CCScheduler::resumeTarget>(L, "resumeTarget");
}

int CCScheduler_isTargetPaused(lua_State* L) {
    Check c(L, "isTargetPaused");
    c.self("CCScheduler").object("CCObject").end();
    if (!c) return c.raise();
    CCScheduler* self = c.selfObject<CCScheduler>();
    if (!self) return c.raiseInvalidSelf();
    CCObject* target = toObject<CCObject>(L, 2);
    // The test for a target comes first and short-circuits, so a missing one reads as not paused
    // without a call on the scheduler.
    return pushBool(L, target && self->isTargetPaused(target));
}

// Called inside tolua_Cocos2d_open, within the global module, after the classes it builds on.
void openSceneAndActionBindings(lua_State* L) {
    // Type names are created before the tolua_cclass calls below, which look them up to link class
    // and base.
    for (const char* type : {"CCScene", "CCSprite", "CCScale9Sprite", "CCActionManager"})
        tolua_usertype(L, type);
    addTypeMapping<CCScene>("CCScene");
    addTypeMapping<CCSprite>("CCSprite");
    addTypeMapping<CCScale9Sprite>("CCScale9Sprite");
    addTypeMapping<CCActionManager>("CCActionManager");

    tolua_cclass(L, "CCScene", "CCScene", "CCNode", nullptr);
    tolua_beginmodule(L, "CCScene");
    tolua_function(L, "create", CCScene_create);
    tolua_endmodule(L);

    tolua_cclass(L, "CCSprite", "CCSprite", "CCNode", nullptr);
    tolua_beginmodule(L, "CCSprite");
    tolua_function(L, "create", CCSprite_create);
    tolua_endmodule(L);
    // Has to follow the registration just above, since open adds to a class table that must
    // already exist.
    RGBA<CCSprite>::open(L);

    tolua_cclass(L, "CCScale9Sprite", "CCScale9Sprite", "CCNode", nullptr);
    tolua_beginmodule(L, "CCScale9Sprite");
    tolua_function(L, "create", CCScale9Sprite_create);
    tolua_endmodule(L);
    RGBA<CCScale9Sprite>::open(L);

    // CCNode was registered by the caller. Opening its module again adds to the same table, so the
    // functions attached earlier stay available. CCDirector and CCScheduler are extended in the
    // same way below.
    tolua_beginmodule(L, "CCNode");
    tolua_function(L, "runAction", CCNode_runAction);
    tolua_function(L, "stopAllActions", CCNode_stopAllActions);
    tolua_function(L, "stopAction", CCNode_stopAction);
    tolua_function(L, "numberOfRunningActions", CCNode_numberOfRunningActions);
    tolua_function(L, "setPosition", CCNode_setPosition);
    tolua_function(L, "getPosition", CCNode_getPosition);
    tolua_function(L, "setTag", CCNode_setTag);
    tolua_endmodule(L);

    tolua_beginmodule(L, "CCDirector");
    tolua_function(L, "runWithScene", CCDirector_runWithScene);
    tolua_function(L, "replaceScene", CCDirector_replaceScene);
    tolua_function(L, "getRunningScene", CCDirector_getRunningScene);
    tolua_function(L, "getWinSize", CCDirector_getWinSize);
    tolua_function(L, "getActionManager", CCDirector_getActionManager);
    tolua_endmodule(L);

    // Scripts have no create function for this class and get the manager from CCDirector's
    // getActionManager.
    tolua_cclass(L, "CCActionManager", "CCActionManager", "CCObject", nullptr);
    tolua_beginmodule(L, "CCActionManager");
    tolua_function(L, "addAction", CCActionManager_addAction);
    tolua_function(L, "pauseTarget", CCActionManager_pauseTarget);
    tolua_function(L, "resumeTarget", CCActionManager_resumeTarget);
    tolua_function(L, "numberOfRunningActionsInTarget", CCActionManager_numberOfRunningActionsInTarget);
    tolua_endmodule(L);

    tolua_beginmodule(L, "CCScheduler");
    tolua_function(L, "setTimeScale", CCScheduler_setTimeScale);
    tolua_function(L, "getTimeScale", CCScheduler_getTimeScale);
    tolua_function(L, "pauseTarget", CCScheduler_pauseTarget);
    tolua_function(L, "resumeTarget", CCScheduler_resumeTarget);
    tolua_function(L, "isTargetPaused", CCScheduler_isTargetPaused);
    tolua_endmodule(L);
}

}  // namespace

// ---- Edit box constants: input modes, input flags and return key types, as scripts pass them to edit boxes.
namespace {

// Exports the values under their C++ names. It must run while the global module is open, because
// tolua_constant writes into whichever module is current.
void openEditBoxConstants(lua_State* L) {
    static const struct {
        const char* name;
        int value;
    } kConstants[] = {
        {"kEditBoxInputModeAny", kEditBoxInputModeAny},
        {"kEditBoxInputModeEmailAddr", kEditBoxInputModeEmailAddr},
        {"kEditBoxInputModeNumeric", kEditBoxInputModeNumeric},
        {"kEditBoxInputModePhoneNumber", kEditBoxInputModePhoneNumber},
        {"kEditBoxInputModeUrl", kEditBoxInputModeUrl},
        {"kEditBoxInputModeDecimal", kEditBoxInputModeDecimal},
        {"kEditBoxInputModeSingleLine", kEditBoxInputModeSingleLine},
        {"kEditBoxInputFlagPassword", kEditBoxInputFlagPassword},
        {"kEditBoxInputFlagSensitive", kEditBoxInputFlagSensitive},
        {"kEditBoxInputFlagInitialCapsWord", kEditBoxInputFlagInitialCapsWord},
        {"kEditBoxInputFlagInitialCapsSentence", kEditBoxInputFlagInitialCapsSentence},
        {"kEditBoxInputFlagInitialCapsAllCharacters", kEditBoxInputFlagInitialCapsAllCharacters},
        {"kKeyboardReturnTypeDefault", kKeyboardReturnTypeDefault},
        {"kKeyboardReturnTypeDone", kKeyboardReturnTypeDone},
        {"kKeyboardReturnTypeSend", kKeyboardReturnTypeSend},
        {"kKeyboardReturnTypeSearch", kKeyboardReturnTypeSearch},
        {"kKeyboardReturnTypeGo", kKeyboardReturnTypeGo},
    };
    for (const auto& constant : kConstants) tolua_constant(L, constant.name, constant.value);
}

}  // namespace

// Releases all handlers still recorded for a dying object. The pointer is used only as a key and
// never followed, so the object may already be partly destroyed. For an object that never
// scheduled a script function the loop ends at once.
void luaEngineBindingsObjectDied(const CCObject* object) {
    auto& handlers = scheduledHandlers();
    // Zero is the smallest unsigned entry id, so this finds the object's first record. With
    // records (A,2), (A,9) and (B,1), sorted in that order, a search for A starts at (A,2),
    // removes two records and stops at B.
    auto it = handlers.lower_bound(ScriptEntryKey{object, 0});
    while (it != handlers.end() && it->first.first == object) {
        releaseHandler(it->second);
        // erase invalidates the iterator it is given, so the loop has to continue from the one it
        // returns.
        it = handlers.erase(it);
    }
}

// Registers the core bindings in one Lua state. The order is types, mappings, classes with bases
// first, then the two later blocks, and it should be kept when classes are added.
int tolua_Cocos2d_open(lua_State* L) {
    tolua_open(L);
    const char* types[] = {"CCObject",         "CCNode",      "CCAction",   "CCFiniteTimeAction",
                           "CCActionInterval", "CCScheduler", "CCDirector", "CCNotificationCenter",
                           "CCSize",           "ccColor3B",   "CCApplication"};
    for (const char* type : types) tolua_usertype(L, type);
    addTypeMapping<CCObject>("CCObject");
    addTypeMapping<CCNode>("CCNode");
    addTypeMapping<CCScheduler>("CCScheduler");
    addTypeMapping<CCDirector>("CCDirector");
    addTypeMapping<CCNotificationCenter>("CCNotificationCenter");
    // CCDelayTime has no script class of its own, so it is presented under its nearest registered
    // ancestor, CCActionInterval.
    addTypeMapping<CCDelayTime>("CCActionInterval");

    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);

    // The empty base name makes this a root class. The null last argument means no collector
    // function; among the classes here only the value types CCSize and ccColor3B have one.
    tolua_cclass(L, "CCObject", "CCObject", "", nullptr);
    tolua_beginmodule(L, "CCObject");
    tolua_function(L, "retain", CCObject_retain);
    tolua_function(L, "release", CCObject_release);
    tolua_function(L, "retainCount", CCObject_retainCount);
    tolua_endmodule(L);

    tolua_cclass(L, "CCNode", "CCNode", "CCObject", nullptr);
    tolua_beginmodule(L, "CCNode");
    tolua_function(L, "create", CCNode_create);
    tolua_function(L, "addChild", CCNode_addChild);
    tolua_function(L, "removeFromParentAndCleanup", CCNode_removeFromParentAndCleanup);
    tolua_function(L, "getChildrenCount", CCNode_getChildrenCount);
    tolua_function(L, "getChildByTag", CCNode_getChildByTag);
    tolua_function(L, "getTag", CCNode_getTag);
    tolua_function(L, "registerScriptHandler", CCNode_registerScriptHandler);
    tolua_function(L, "unregisterScriptHandler", CCNode_unregisterScriptHandler);
    tolua_endmodule(L);

    static const struct {
        const char* name;
        int value;
    } kPlatforms[] = {
        {"kTargetWindows", kTargetWindows}, {"kTargetLinux", kTargetLinux},     {"kTargetMacOS", kTargetMacOS},
        {"kTargetAndroid", kTargetAndroid}, {"kTargetIphone", kTargetIphone}, {"kTargetIpad", kTargetIpad},
    };
    for (const auto& platform : kPlatforms) tolua_constant(L, platform.name, platform.value);
    // Registered as a root and not under CCObject, so scripts cannot call retain or release on the
    // application.
    tolua_cclass(L, "CCApplication", "CCApplication", "", nullptr);
    tolua_beginmodule(L, "CCApplication");
    tolua_function(L, "sharedApplication", CCApplication_sharedApplication);
    tolua_function(L, "getCurrentLanguage", CCApplication_getCurrentLanguage);
    tolua_function(L, "getTargetPlatform", CCApplication_getTargetPlatform);
    tolua_endmodule(L);

    // The three action classes have no functions of their own, but the chain matters: a
    // CCActionInterval passes a check for CCAction, as runAction and stopAction require.
    tolua_cclass(L, "CCAction", "CCAction", "CCObject", nullptr);
    tolua_cclass(L, "CCFiniteTimeAction", "CCFiniteTimeAction", "CCAction", nullptr);
    tolua_cclass(L, "CCActionInterval", "CCActionInterval", "CCFiniteTimeAction", nullptr);

    tolua_cclass(L, "CCScheduler", "CCScheduler", "CCObject", nullptr);
    tolua_beginmodule(L, "CCScheduler");
    tolua_function(L, "scheduleScriptFunc", CCScheduler_scheduleScriptFunc);
    tolua_function(L, "unscheduleScriptEntry", CCScheduler_unscheduleScriptEntry);
    tolua_endmodule(L);

    tolua_cclass(L, "CCDirector", "CCDirector", "CCObject", nullptr);
    tolua_beginmodule(L, "CCDirector");
    tolua_function(L, "sharedDirector", CCDirector_sharedDirector);
    tolua_function(L, "getScheduler", CCDirector_getScheduler);
    tolua_endmodule(L);

    tolua_cclass(L, "CCNotificationCenter", "CCNotificationCenter", "CCObject", nullptr);
    tolua_beginmodule(L, "CCNotificationCenter");
    tolua_function(L, "sharedNotificationCenter", CCNotificationCenter_shared);
    tolua_function(L, "registerScriptObserver", CCNotificationCenter_registerScriptObserver);
    tolua_function(L, "unregisterScriptObserver", CCNotificationCenter_unregisterScriptObserver);
    tolua_function(L, "postNotification", CCNotificationCenter_postNotification);
    tolua_endmodule(L);

    // The collector frees sizes that Lua owns. Engine classes pass null in this place because
    // their lifetime is not decided by Lua's collector alone.
    tolua_cclass(L, "CCSize", "CCSize", "", collect<CCSize>);
    tolua_beginmodule(L, "CCSize");
    tolua_function(L, "new", CCSize_new);
    tolua_function(L, "new_local", CCSize_new_local);
    // The .call entry makes the class table itself callable. Lua passes that table as the first
    // argument, so the classTable check in CCSize_new_local still holds.
    tolua_function(L, ".call", CCSize_new_local);
    tolua_function(L, "delete", CCSize_delete);
    // Makes width a field with a getter and a setter, so reading or assigning it goes straight to
    // the C++ object.
    tolua_variable(L, "width", CCSize_get<&CCSize::width>, CCSize_set<&CCSize::width>);
    tolua_variable(L, "height", CCSize_get<&CCSize::height>, CCSize_set<&CCSize::height>);
    tolua_endmodule(L);

    tolua_cclass(L, "ccColor3B", "ccColor3B", "", collect<ccColor3B>);
    tolua_beginmodule(L, "ccColor3B");
    tolua_function(L, "new_local", ccColor3B_new);
    tolua_function(L, ".call", ccColor3B_new);
    tolua_variable(L, "r", ccColor3B_get<&ccColor3B::r>, ccColor3B_set<&ccColor3B::r>);
    tolua_variable(L, "g", ccColor3B_get<&ccColor3B::g>, ccColor3B_set<&ccColor3B::g>);
    tolua_variable(L, "b", ccColor3B_get<&ccColor3B::b>, ccColor3B_set<&ccColor3B::b>);
    tolua_endmodule(L);

    // Runs after the classes above, because it derives from CCNode and CCObject and extends the
    // tables of CCNode, CCDirector and CCScheduler, and before the endmodule below closes the
    // global module.
    openSceneAndActionBindings(L);
    openEditBoxConstants(L);

    tolua_endmodule(L);
    return 1;
}
