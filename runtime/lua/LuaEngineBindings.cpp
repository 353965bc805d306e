#include "runtime/lua/LuaEngineBindings.h"

#include <map>
#include <utility>

#include "runtime/engine/CCActionInterval.h"
#include "runtime/engine/CCApplication.h"
#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCGeometry.h"
#include "runtime/engine/CCNode.h"
#include "runtime/engine/CCNotificationCenter.h"
#include "runtime/engine/CCScheduler.h"
#include "runtime/engine/ccTypes.h"
#include "runtime/lua/LuaBinding.h"

USING_NS_CC;
using namespace qz::lua;

namespace {

// The scheduler leaves a script entry's handler with its caller; the binding is that caller. It releases the
// handler when the script unschedules the entry, and all of a scheduler's handlers when that scheduler dies
// (its unscheduleAll ends the entries without telling anyone). Entry ids are per scheduler.
using ScriptEntryKey = std::pair<const CCObject*, unsigned int>;
std::map<ScriptEntryKey, int>& scheduledHandlers() {
    static auto* handlers = new std::map<ScriptEntryKey, int>();
    return *handlers;
}

void releaseHandler(int handler) {
    // Handler ids are unique across states; only the state that made it knows it.
    CCLuaStack::forEachStack([handler](CCLuaStack* stack) { stack->removeScriptHandler(handler); });
}

// ---- CCObject

int CCObject_retain(lua_State* L) {
    Check c(L, "retain");
    c.self("CCObject").end();
    if (!c) return c.raise();
    CCObject* self = c.selfObject<CCObject>();
    if (!self) return c.raiseInvalidSelf();
    self->retain();
    return 0;
}

int CCObject_release(lua_State* L) {
    Check c(L, "release");
    c.self("CCObject").end();
    if (!c) return c.raise();
    CCObject* self = c.selfObject<CCObject>();
    if (!self) return c.raiseInvalidSelf();
    self->release();
    return 0;
}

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

int CCNode_addChild(lua_State* L) {
    Check c(L, "addChild");
    c.self("CCNode").object("CCNode").optNumber().end();
    if (!c) return c.raise();
    CCNode* self = c.selfObject<CCNode>();
    if (!self) return c.raiseInvalidSelf();
    CCNode* child = toObject<CCNode>(L, 2);
    if (!child) return 0;
    self->addChild(child, toInt(L, 3, 0));
    return 0;
}

int CCNode_removeFromParentAndCleanup(lua_State* L) {
    Check c(L, "removeFromParentAndCleanup");
    c.self("CCNode").optBoolean().end();
    if (!c) return c.raise();
    CCNode* self = c.selfObject<CCNode>();
    if (!self) return c.raiseInvalidSelf();
    self->removeFromParentAndCleanup(toBool(L, 2, true));
    return 0;
}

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

int CCScheduler_scheduleScriptFunc(lua_State* L) {
    Check c(L, "scheduleScriptFunc");
    c.self("CCScheduler").function().number().boolean().end();
    if (!c) return c.raise();
    CCScheduler* self = c.selfObject<CCScheduler>();
    if (!self) return c.raiseInvalidSelf();
    int handler = toHandler(L, 2);
    unsigned int entry =
        self->scheduleScriptFunc(static_cast<unsigned int>(handler), toFloat(L, 3), toBool(L, 4));
    auto& handlers = scheduledHandlers();
    auto [it, added] = handlers.try_emplace(ScriptEntryKey{self, entry}, handler);
    if (!added) {
        releaseHandler(it->second);
        it->second = handler;
    }
    return pushNumber(L, entry);
}

int CCScheduler_unscheduleScriptEntry(lua_State* L) {
    Check c(L, "unscheduleScriptEntry");
    c.self("CCScheduler").number().end();
    if (!c) return c.raise();
    CCScheduler* self = c.selfObject<CCScheduler>();
    if (!self) return c.raiseInvalidSelf();
    unsigned int entry = toUInt(L, 2);
    self->unscheduleScriptEntry(entry);
    auto& handlers = scheduledHandlers();
    auto it = handlers.find(ScriptEntryKey{self, entry});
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

int CCNotificationCenter_unregisterScriptObserver(lua_State* L) {
    Check c(L, "unregisterScriptObserver");
    c.self("CCNotificationCenter").self("CCObject").string().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCNotificationCenter>();
    if (!self) return c.raiseInvalidSelf();
    self->unregisterScriptObserver(toObject<CCObject>(L, 2), toText(L, 3).c_str());
    return 0;
}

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

int CCSize_new_local(lua_State* L) {
    Check c(L, "new_local");
    c.classTable("CCSize").optNumber().optNumber().end();
    if (!c) return c.raise();
    return pushNewLocal(L, new CCSize(toFloat(L, 2), toFloat(L, 3)), "CCSize");
}

int CCSize_delete(lua_State* L) {
    return deleteObject<CCSize>(L, "CCSize");
}

template <float CCSize::*Field>
int CCSize_get(lua_State* L) {
    CCSize* self = toObject<CCSize>(L, 1);
    if (!self) return Check(L, "CCSize").raiseInvalidSelf();
    return pushNumber(L, self->*Field);
}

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
    auto channel = [L](int lo) { return static_cast<GLubyte>(numberToUInt(toDouble(L, lo)) & 0xFF); };
    return pushNewLocal(L, new ccColor3B{channel(2), channel(3), channel(4)}, "ccColor3B");
}

template <GLubyte ccColor3B::*Field>
int ccColor3B_get(lua_State* L) {
    ccColor3B* self = toObject<ccColor3B>(L, 1);
    if (!self) return Check(L, "ccColor3B").raiseInvalidSelf();
    return pushInt(L, self->*Field);
}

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

void luaEngineBindingsObjectDied(const CCObject* object) {
    auto& handlers = scheduledHandlers();
    auto it = handlers.lower_bound(ScriptEntryKey{object, 0});
    while (it != handlers.end() && it->first.first == object) {
        releaseHandler(it->second);
        it = handlers.erase(it);
    }
}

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
    addTypeMapping<CCDelayTime>("CCActionInterval");

    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);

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
    tolua_cclass(L, "CCApplication", "CCApplication", "", nullptr);
    tolua_beginmodule(L, "CCApplication");
    tolua_function(L, "sharedApplication", CCApplication_sharedApplication);
    tolua_function(L, "getCurrentLanguage", CCApplication_getCurrentLanguage);
    tolua_function(L, "getTargetPlatform", CCApplication_getTargetPlatform);
    tolua_endmodule(L);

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

    tolua_cclass(L, "CCSize", "CCSize", "", collect<CCSize>);
    tolua_beginmodule(L, "CCSize");
    tolua_function(L, "new", CCSize_new);
    tolua_function(L, "new_local", CCSize_new_local);
    tolua_function(L, ".call", CCSize_new_local);
    tolua_function(L, "delete", CCSize_delete);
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

    tolua_endmodule(L);
    return 1;
}
