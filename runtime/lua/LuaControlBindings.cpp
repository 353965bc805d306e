/*
 * Gives Lua scripts access to control buttons, CCB scene files and textures. A binding function
 * finds its receiver or class table at stack index 1, describes the arguments it accepts to a
 * Check, and touches the engine only once that check has passed; otherwise the script gets a Lua
 * error. The open function at the end ties this together: it installs the callback through which
 * the texture cache reaches script handlers, registers type names before the classes that use
 * them, and attaches the functions inside the global module.
 */
#include "runtime/lua/LuaControlBindings.h"

#include "runtime/engine/CCBReader.h"
#include "runtime/engine/CCControlButton.h"
#include "runtime/engine/CCEditBox.h"
#include "runtime/engine/CCTexture2D.h"
#include "runtime/engine/CCTextureCache.h"
#include "runtime/lua/CCBProxy.h"
#include "runtime/lua/LuaBinding.h"

USING_NS_CC;
using namespace qz::lua;

namespace {

// These names serve the argument checks, the pushes and the registration alike. They have to stay
// identical in all three places, or an object pushed under one name would fail the check of its
// own methods.
constexpr const char* kButton = "CCControlButton";
constexpr const char* kEditBox = "CCEditBox";
constexpr const char* kCache = "CCTextureCache";
constexpr const char* kTexture = "CCTexture2D";
constexpr const char* kProxy = "CCBProxy";
constexpr const char* kReader = "CCBReader";

// Has the signature that CCTextureCache::setScriptEventCaller expects and forwards to the default
// Lua engine, handing the handler's result back to the caller. The cache can therefore report
// events without depending on the Lua layer itself.
int callScriptEvent(int handler, const char* event, CCObject* source, const char* sourceType) {
    return CCLuaEngine::defaultEngine()->executeEvent(handler, event, source, sourceType);
}

// The form without arguments, and also the end of the overload chain: CCControlButton_create01
// passes calls here that it does not recognise, so an unsuitable argument list is finally reported
// by this check.
int CCControlButton_create00(lua_State* L) {
    Check c(L, "create");
    c.classTable(kButton).end();
    if (!c) return c.raise();
    return pushCCObject(L, CCControlButton::create(), kButton);
}

// The form with two strings and a number. The class table takes index 1, so the script's own
// arguments start at index 2. A mismatch is no error yet, because the call may be meant for the
// form without arguments.
int CCControlButton_create01(lua_State* L) {
    Check c(L, "create");
    c.classTable(kButton).string().string().number().end();
    if (!c) return CCControlButton_create00(L);
    return pushCCObject(
        L, CCControlButton::create(toText(L, 2), toText(L, 3).c_str(), toFloat(L, 4)), kButton);
}

int CCBProxy_create(lua_State* L) {
    Check c(L, "create");
    c.classTable(kProxy).end();
    if (!c) return c.raise();
    return pushCCObject(L, CCBProxy::create(), kProxy);
}

// The reader goes back to the script, which later passes it in as the third stack value of
// readCCBFromFile.
int CCBProxy_createCCBReader(lua_State* L) {
    Check c(L, "createCCBReader");
    c.self(kProxy).end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCBProxy>();
    if (!self) return c.raiseInvalidSelf();
    return pushCCObject(L, self->createCCBReader(), kReader);
}

// The root comes back under its own script type, so a button read from a file is a CCControlButton.
int CCBProxy_readCCBFromFile(lua_State* L) {
    Check c(L, "readCCBFromFile");
    c.self(kProxy).string().object(kReader).optBoolean().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCBProxy>();
    if (!self) return c.raiseInvalidSelf();
    // The reader is an argument, not the receiver, yet it is needed just as much, so a missing one
    // ends in the same error as an invalid self.
    auto* reader = toObject<CCBReader>(L, 3);
    if (!reader) return c.raiseInvalidSelf();
    return pushCCObject(L, self->readCCBFromFile(toText(L, 2).c_str(), reader, toBool(L, 4, false)), "CCNode");
}

int CCBProxy_getNodeTypeName(lua_State* L) {
    Check c(L, "getNodeTypeName");
    c.self(kProxy).object("CCNode").end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCBProxy>();
    if (!self) return c.raiseInvalidSelf();
    return pushText(L, self->getNodeTypeName(toObject<CCNode>(L, 2)));
}

// The two numbers are optional and count as 0 when left out, so setRedPointEnabled(true) calls the
// engine with (true, 0, 0).
int CCControlButton_setRedPointEnabled(lua_State* L) {
    Check c(L, "setRedPointEnabled");
    c.self(kButton).boolean().optNumber().optNumber().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCControlButton>();
    if (!self) return c.raiseInvalidSelf();
    self->setRedPointEnabled(toBool(L, 2), toInt(L, 3, 0), toInt(L, 4, 0));
    return 0;
}

// The number is passed on as unsigned without being compared with the CCControlState constants
// registered below.
int CCControlButton_setButtonState(lua_State* L) {
    Check c(L, "setButtonState");
    c.self(kButton).number().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCControlButton>();
    if (!self) return c.raiseInvalidSelf();
    self->setButtonState(toUInt(L, 2));
    return 0;
}

// Returns the plain enum value, which scripts can compare with the kCCTexture2DPixelFormat
// constants.
int CCTexture2D_getPixelFormat(lua_State* L) {
    Check c(L, "getPixelFormat");
    c.self(kTexture).end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCTexture2D>();
    if (!self) return c.raiseInvalidSelf();
    return pushInt(L, self->getPixelFormat());
}

// Uses pushObject, as the bindings for the other shared instances do, where newly created objects
// go through pushCCObject.
int CCTextureCache_sharedTextureCache(lua_State* L) {
    Check c(L, "sharedTextureCache");
    c.classTable(kCache).end();
    if (!c) return c.raise();
    return pushObject(L, CCTextureCache::sharedTextureCache(), kCache);
}

int CCTextureCache_setTexturesPixelForMat(lua_State* L) {
    Check c(L, "setTexturesPixelForMat");
    c.self(kCache).string().number().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCTextureCache>();
    if (!self) return c.raiseInvalidSelf();
    self->setTexturesPixelForMat(toText(L, 2), toInt(L, 3));
    return 0;
}

// The function is turned into a handler id only after the check and the self test, so a rejected
// call leaves no handler behind.
int CCTextureCache_addImageAsync(lua_State* L) {
    Check c(L, "addImageAsync");
    c.self(kCache).string().function().number().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCTextureCache>();
    if (!self) return c.raiseInvalidSelf();
    // Only zero or non-zero survives: 0 stays 0, while 1, 7 and -3 all become 1. The loader
    // therefore never sees the exact format number the script gave.
    const int format = toInt(L, 4);
    // Out-of-range numbers only act as the non-zero switch; keep the enum in range.
    const auto asEnum = static_cast<CCTexture2DPixelFormat>(format == 0 ? 0 : 1);
    self->addImageAsync(toText(L, 2).c_str(), toHandler(L, 3), asEnum);
    return 0;
}

}  // namespace

int tolua_ControlAdditions_open(lua_State* L) {
    // Goes in before any class is registered, so the cache already has its caller by the time a
    // script can reach addImageAsync.
    CCTextureCache::setScriptEventCaller(callScriptEvent);
    tolua_open(L);
    // Type names come first because tolua_cclass links a class to its base through the type tables
    // created here.
    for (const char* type : {"CCControl", kButton, kEditBox, kTexture, kCache, kProxy, kReader})
        tolua_usertype(L, type);
    // Ties the C++ classes to their script type names, which lets an object handed out as a
    // general CCNode appear under its more specific type.
    addTypeMapping<CCControl>("CCControl");
    addTypeMapping<CCControlButton>(kButton);
    addTypeMapping<CCEditBox>(kEditBox);
    addTypeMapping<CCTexture2D>(kTexture);
    addTypeMapping<CCTextureCache>(kCache);
    addTypeMapping<CCBProxy>(kProxy);
    addTypeMapping<CCBReader>(kReader);

    // A null module name stands for the global table, so the constants and classes below become
    // Lua globals until the matching endmodule.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);

    static const struct {
        const char* name;
        int value;
    } kConstants[] = {
        {"kCCTexture2DPixelFormat_RGBA8888", kCCTexture2DPixelFormat_RGBA8888},
        {"kCCTexture2DPixelFormat_RGB888", kCCTexture2DPixelFormat_RGB888},
        {"kCCTexture2DPixelFormat_RGB565", kCCTexture2DPixelFormat_RGB565},
        {"kCCTexture2DPixelFormat_A8", kCCTexture2DPixelFormat_A8},
        {"kCCTexture2DPixelFormat_I8", kCCTexture2DPixelFormat_I8},
        {"kCCTexture2DPixelFormat_AI88", kCCTexture2DPixelFormat_AI88},
        {"kCCTexture2DPixelFormat_RGBA4444", kCCTexture2DPixelFormat_RGBA4444},
        {"kCCTexture2DPixelFormat_RGB5A1", kCCTexture2DPixelFormat_RGB5A1},
        {"kCCTexture2DPixelFormat_PVRTC4", kCCTexture2DPixelFormat_PVRTC4},
        {"kCCTexture2DPixelFormat_PVRTC2", kCCTexture2DPixelFormat_PVRTC2},
        {"kCCTexture2DPixelFormat_Default", kCCTexture2DPixelFormat_Default},
        {"CCControlStateNormal", CCControlStateNormal},
        {"CCControlStateHighlighted", CCControlStateHighlighted},
        {"CCControlStateDisabled", CCControlStateDisabled},
        {"CCControlStateSelected", CCControlStateSelected},
    };
    for (const auto& constant : kConstants) tolua_constant(L, constant.name, constant.value);

    // Has no functions of its own, but must exist before CCControlButton, which names it as base
    // and inherits the CCNode methods through it.
    tolua_cclass(L, "CCControl", "CCControl", "CCNode", nullptr);
    tolua_cclass(L, kButton, kButton, "CCControl", nullptr);
    tolua_beginmodule(L, kButton);
    tolua_function(L, "create", CCControlButton_create00);
    // Registered under the same name as the line before and so replaces it in the class table. The
    // order matters: create01 can fall back to create00, but not the other way round.
    tolua_function(L, "create", CCControlButton_create01);
    tolua_function(L, "setRedPointEnabled", CCControlButton_setRedPointEnabled);
    tolua_function(L, "setButtonState", CCControlButton_setButtonState);
    tolua_endmodule(L);
    // Edit boxes reach scripts as their handlers' second argument and as children found by tag.
    tolua_cclass(L, kEditBox, kEditBox, kButton, nullptr);

    tolua_cclass(L, kTexture, kTexture, "CCObject", nullptr);
    tolua_beginmodule(L, kTexture);
    tolua_function(L, "getPixelFormat", CCTexture2D_getPixelFormat);
    tolua_endmodule(L);

    tolua_cclass(L, kCache, kCache, "CCObject", nullptr);
    tolua_beginmodule(L, kCache);
    tolua_function(L, "sharedTextureCache", CCTextureCache_sharedTextureCache);
    tolua_function(L, "setTexturesPixelForMat", CCTextureCache_setTexturesPixelForMat);
    tolua_function(L, "addImageAsync", CCTextureCache_addImageAsync);
    tolua_endmodule(L);

    // An opaque class without methods: scripts obtain a reader from the proxy and can only hand it
    // back or use what it inherits from CCObject.
    tolua_cclass(L, kReader, kReader, "CCObject", nullptr);
    tolua_cclass(L, kProxy, kProxy, "CCObject", nullptr);
    tolua_beginmodule(L, kProxy);
    tolua_function(L, "create", CCBProxy_create);
    tolua_function(L, "createCCBReader", CCBProxy_createCCBReader);
    tolua_function(L, "readCCBFromFile", CCBProxy_readCCBFromFile);
    tolua_function(L, "getNodeTypeName", CCBProxy_getNodeTypeName);
    tolua_endmodule(L);

    tolua_endmodule(L);
    return 1;
}
