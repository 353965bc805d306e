#include "runtime/lua/LuaControlBindings.h"

#include "runtime/engine/CCControlButton.h"
#include "runtime/engine/CCTexture2D.h"
#include "runtime/engine/CCTextureCache.h"
#include "runtime/lua/LuaBinding.h"

USING_NS_CC;
using namespace qz::lua;

namespace {

constexpr const char* kButton = "CCControlButton";
constexpr const char* kCache = "CCTextureCache";
constexpr const char* kTexture = "CCTexture2D";

int callScriptEvent(int handler, const char* event, CCObject* source, const char* sourceType) {
    return CCLuaEngine::defaultEngine()->executeEvent(handler, event, source, sourceType);
}

int CCControlButton_setRedPointEnabled(lua_State* L) {
    Check c(L, "setRedPointEnabled");
    c.self(kButton).boolean().optNumber().optNumber().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCControlButton>();
    if (!self) return c.raiseInvalidSelf();
    self->setRedPointEnabled(toBool(L, 2), toInt(L, 3, 0), toInt(L, 4, 0));
    return 0;
}

int CCControlButton_setButtonState(lua_State* L) {
    Check c(L, "setButtonState");
    c.self(kButton).number().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCControlButton>();
    if (!self) return c.raiseInvalidSelf();
    self->setButtonState(toUInt(L, 2));
    return 0;
}

int CCTexture2D_getPixelFormat(lua_State* L) {
    Check c(L, "getPixelFormat");
    c.self(kTexture).end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCTexture2D>();
    if (!self) return c.raiseInvalidSelf();
    return pushInt(L, self->getPixelFormat());
}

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

int CCTextureCache_addImageAsync(lua_State* L) {
    Check c(L, "addImageAsync");
    c.self(kCache).string().function().number().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<CCTextureCache>();
    if (!self) return c.raiseInvalidSelf();
    const int format = toInt(L, 4);
    // Out-of-range numbers only act as the non-zero switch; keep the enum in range.
    const auto asEnum = static_cast<CCTexture2DPixelFormat>(format == 0 ? 0 : 1);
    self->addImageAsync(toText(L, 2).c_str(), toHandler(L, 3), asEnum);
    return 0;
}

}  // namespace

int tolua_ControlAdditions_open(lua_State* L) {
    CCTextureCache::setScriptEventCaller(callScriptEvent);
    tolua_open(L);
    for (const char* type : {"CCControl", kButton, kTexture, kCache}) tolua_usertype(L, type);
    addTypeMapping<CCControl>("CCControl");
    addTypeMapping<CCControlButton>(kButton);
    addTypeMapping<CCTexture2D>(kTexture);
    addTypeMapping<CCTextureCache>(kCache);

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

    tolua_cclass(L, "CCControl", "CCControl", "CCNode", nullptr);
    tolua_cclass(L, kButton, kButton, "CCControl", nullptr);
    tolua_beginmodule(L, kButton);
    tolua_function(L, "setRedPointEnabled", CCControlButton_setRedPointEnabled);
    tolua_function(L, "setButtonState", CCControlButton_setButtonState);
    tolua_endmodule(L);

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

    tolua_endmodule(L);
    return 1;
}
