/*
 * Exposes the audio engine's effect calls and the language constants to Lua scripts. The opening
 * function declares the user type, then fills the global module with the constants and the class
 * table. Each bound function takes the same path: a Check states the expected argument list, a
 * mismatch is raised as a script error, and only after that are stack slots read and passed to the
 * engine. Slot 1 holds the class table or the object, so the script's own arguments start at slot
 * 2.
 */
#include "engine-additions/EngineAdditions_luabinding.h"

#include "runtime/engine/CCApplication.h"
#include "runtime/engine/SimpleAudioEngine.h"
#include "runtime/lua/LuaBinding.h"

namespace {

using CocosDenshion::SimpleAudioEngine;
using namespace qz::lua;

constexpr const char* kAudio = "SimpleAudioEngine";

int tolua_SimpleAudioEngine_sharedEngine00(lua_State* L) {
    Check c(L, "sharedEngine");
    // Slot 1 must be the class table itself, so scripts call this as
    // SimpleAudioEngine:sharedEngine().
    c.classTable(kAudio).end();
    if (!c) return c.raise();
    return pushObject(L, SimpleAudioEngine::sharedEngine(), kAudio);
}

// Every script effect goes through the native playEffect, so it follows the rate scale.
int tolua_SimpleAudioEngine_playEffect00(lua_State* L) {
    Check c(L, "playEffect");
    c.self(kAudio).string().optBoolean().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<SimpleAudioEngine>();
    // A null object is reported to the script before anything is called on it.
    if (!self) return c.raiseInvalidSelf();
    return pushNumber(L, self->playEffect(toText(L, 2).c_str(), toBool(L, 3, false)));
}

int tolua_SimpleAudioEngine_playEffectWithRateScale00(lua_State* L) {
    Check c(L, "playEffectWithRateScale");
    c.self(kAudio).string().optBoolean().optNumber().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<SimpleAudioEngine>();
    if (!self) return c.raiseInvalidSelf();
    // With only a path given, loop is false and the scale is 1.0. The scale sits in slot 4, so a
    // script has to fill slot 3 to reach it.
    return pushNumber(
        L, self->playEffectWithRateScale(toText(L, 2).c_str(), toBool(L, 3, false), toFloat(L, 4, 1.0f)));
}

int tolua_SimpleAudioEngine_setAllEffectRateScale00(lua_State* L) {
    Check c(L, "setAllEffectRateScale");
    c.self(kAudio).number().end();
    if (!c) return c.raise();
    auto* self = c.selfObject<SimpleAudioEngine>();
    if (!self) return c.raiseInvalidSelf();
    self->setAllEffectRateScale(toFloat(L, 2));
    // The return value counts Lua results: nothing was pushed, so the script gets none.
    return 0;
}

}  // namespace

int tolua_EngineAdditions_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kAudio);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);

    static const struct {
        const char* name;
        cocos2d::ccLanguageType value;
    } kLanguages[] = {
        {"kLanguageEnglish", cocos2d::kLanguageEnglish},
        {"kLanguageChinese", cocos2d::kLanguageChinese},
        {"kLanguageFrench", cocos2d::kLanguageFrench},
        {"kLanguageItalian", cocos2d::kLanguageItalian},
        {"kLanguageGerman", cocos2d::kLanguageGerman},
        {"kLanguageSpanish", cocos2d::kLanguageSpanish},
        {"kLanguageDutch", cocos2d::kLanguageDutch},
        {"kLanguageRussian", cocos2d::kLanguageRussian},
        {"kLanguageKorean", cocos2d::kLanguageKorean},
        {"kLanguageJapanese", cocos2d::kLanguageJapanese},
        {"kLanguageHungarian", cocos2d::kLanguageHungarian},
        {"kLanguagePortuguese", cocos2d::kLanguagePortuguese},
        {"kLanguageArabic", cocos2d::kLanguageArabic},
        {"kLanguageChineseTW", cocos2d::kLanguageChineseTW},
    };
    // The global module is the open one here, so the constants become globals and not fields of
    // the class.
    for (const auto& language : kLanguages) tolua_constant(L, language.name, language.value);

    tolua_cclass(L, kAudio, kAudio, "", nullptr);
    tolua_beginmodule(L, kAudio);
    tolua_function(L, "sharedEngine", tolua_SimpleAudioEngine_sharedEngine00);
    tolua_function(L, "playEffect", tolua_SimpleAudioEngine_playEffect00);
    tolua_function(L, "playEffectWithRateScale", tolua_SimpleAudioEngine_playEffectWithRateScale00);
    tolua_function(L, "setAllEffectRateScale", tolua_SimpleAudioEngine_setAllEffectRateScale00);
    // Each end call closes the module begun last: this one the class table, the next one the
    // globals.
    tolua_endmodule(L);

    tolua_endmodule(L);
    return 1;
}
