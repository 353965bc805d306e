/*
 * Exposes the voice manager to Lua: a bound function checks its arguments on the Lua stack,
 * fetches the C++ object, calls the method of the same name and pushes the result if there is one.
 * A failed check or a null object ends the call before the manager is touched. Scripts call
 * getInstance on the class first and use the object it returns as self for the other calls. The
 * class has to be registered through luaopen before a script can do so.
 */
#include "sources/VoiceMgr_luabinding.h"

#include "runtime/lua/LuaBinding.h"
#include "sources/VoiceMgr.h"

namespace {

// One name serves the registration, the pushed object and the type checks. They have to agree,
// since self is checked against the name getInstance pushed it under.
constexpr const char* kClass = "VoiceMgr";

using qz::lua::toHandler;
using qz::lua::toText;

// VoiceMgr:getInstance() -> VoiceMgr (owned by its class; scripts never free it)
int tolua_VoiceMgr_luabinding_VoiceMgr_getInstance00(lua_State* L) {
    qz::lua::Check c(L, "getInstance");
    c.classTable(kClass).end();
    if (!c) return c.raise();
    return qz::lua::pushObject(L, VoiceMgr::getInstance(), kClass);
}

int tolua_VoiceMgr_luabinding_VoiceMgr_initInstance00(lua_State* L) {
    qz::lua::Check c(L, "initInstance");
    c.self(kClass).end();
    if (!c) return c.raise();
    VoiceMgr* self = c.selfObject<VoiceMgr>();
    // The type check alone is not enough: a value of the right type can still yield a null
    // pointer, which has its own error.
    if (!self) return c.raiseInvalidSelf();
    self->initInstance();
    return 0;
}

int tolua_VoiceMgr_luabinding_VoiceMgr_finiInstance00(lua_State* L) {
    qz::lua::Check c(L, "finiInstance");
    c.self(kClass).end();
    if (!c) return c.raise();
    VoiceMgr* self = c.selfObject<VoiceMgr>();
    if (!self) return c.raiseInvalidSelf();
    // Scripts may keep using the same self afterwards: recording and conversions return false and
    // the duration is 0 until initInstance is called.
    self->finiInstance();
    return 0;
}

int tolua_VoiceMgr_luabinding_VoiceMgr_prepar00(lua_State* L) {
    qz::lua::Check c(L, "prepar");
    c.self(kClass).string().end();
    if (!c) return c.raise();
    VoiceMgr* self = c.selfObject<VoiceMgr>();
    if (!self) return c.raiseInvalidSelf();
    self->prepar(toText(L, 2));
    return 0;
}

int tolua_VoiceMgr_luabinding_VoiceMgr_beginRecord00(lua_State* L) {
    qz::lua::Check c(L, "beginRecord");
    c.self(kClass).end();
    if (!c) return c.raise();
    VoiceMgr* self = c.selfObject<VoiceMgr>();
    if (!self) return c.raiseInvalidSelf();
    return qz::lua::pushBool(L, self->beginRecord());
}

int tolua_VoiceMgr_luabinding_VoiceMgr_stopRecord00(lua_State* L) {
    qz::lua::Check c(L, "stopRecord");
    c.self(kClass).end();
    if (!c) return c.raise();
    VoiceMgr* self = c.selfObject<VoiceMgr>();
    if (!self) return c.raiseInvalidSelf();
    return qz::lua::pushBool(L, self->stopRecord());
}

int tolua_VoiceMgr_luabinding_VoiceMgr_wav2amr00(lua_State* L) {
    qz::lua::Check c(L, "wav2amr");
    c.self(kClass).string().string().end();
    if (!c) return c.raise();
    VoiceMgr* self = c.selfObject<VoiceMgr>();
    if (!self) return c.raiseInvalidSelf();
    return qz::lua::pushBool(L, self->wav2amr(toText(L, 2), toText(L, 3)));
}

int tolua_VoiceMgr_luabinding_VoiceMgr_amr2wav00(lua_State* L) {
    qz::lua::Check c(L, "amr2wav");
    c.self(kClass).string().string().end();
    if (!c) return c.raise();
    VoiceMgr* self = c.selfObject<VoiceMgr>();
    if (!self) return c.raiseInvalidSelf();
    return qz::lua::pushBool(L, self->amr2wav(toText(L, 2), toText(L, 3)));
}

int tolua_VoiceMgr_luabinding_VoiceMgr_recognitionVoice00(lua_State* L) {
    qz::lua::Check c(L, "recognitionVoice");
    c.self(kClass).string().string().function().end();
    if (!c) return c.raise();
    VoiceMgr* self = c.selfObject<VoiceMgr>();
    if (!self) return c.raiseInvalidSelf();
    // Taken only after the checks have passed, so a rejected call creates no handler. From here
    // recognitionVoice is responsible for it and releases it, either at once when an upload is
    // already running or after the result has been delivered.
    const int handler = toHandler(L, 4);
    self->recognitionVoice(toText(L, 2), toText(L, 3), handler);
    // Nothing tells the script whether the upload was accepted: if one was already running, the
    // handler is simply not called.
    return 0;
}

int tolua_VoiceMgr_luabinding_VoiceMgr_downVoice00(lua_State* L) {
    qz::lua::Check c(L, "downVoice");
    c.self(kClass).string().string().function().end();
    if (!c) return c.raise();
    VoiceMgr* self = c.selfObject<VoiceMgr>();
    if (!self) return c.raiseInvalidSelf();
    // Downloads have their own slot, so this works while an upload runs. The handler learns the
    // outcome and the URL, but not the path of the file.
    const int handler = toHandler(L, 4);
    self->downVoice(toText(L, 2), toText(L, 3), handler);
    return 0;
}

int tolua_VoiceMgr_luabinding_VoiceMgr_getVoiceDownPath00(lua_State* L) {
    qz::lua::Check c(L, "getVoiceDownPath");
    c.self(kClass).end();
    if (!c) return c.raise();
    VoiceMgr* self = c.selfObject<VoiceMgr>();
    if (!self) return c.raiseInvalidSelf();
    // Gives the folder last passed to prepar, not the path of a downloaded file.
    return qz::lua::pushText(L, self->getVoiceDownPath());
}

int tolua_VoiceMgr_luabinding_VoiceMgr_getVoiceRecordPath00(lua_State* L) {
    qz::lua::Check c(L, "getVoiceRecordPath");
    c.self(kClass).end();
    if (!c) return c.raise();
    VoiceMgr* self = c.selfObject<VoiceMgr>();
    if (!self) return c.raiseInvalidSelf();
    return qz::lua::pushText(L, self->getVoiceRecordPath());
}

int tolua_VoiceMgr_luabinding_VoiceMgr_delAllVoiceFile00(lua_State* L) {
    qz::lua::Check c(L, "delAllVoiceFile");
    c.self(kClass).end();
    if (!c) return c.raise();
    VoiceMgr* self = c.selfObject<VoiceMgr>();
    if (!self) return c.raiseInvalidSelf();
    // The pushed value is true in every case, so a script cannot tell from it whether files were
    // removed.
    return qz::lua::pushBool(L, self->delAllVoiceFile());
}

int tolua_VoiceMgr_luabinding_VoiceMgr_getRecrodDuration00(lua_State* L) {
    qz::lua::Check c(L, "getRecrodDuration");
    c.self(kClass).end();
    if (!c) return c.raise();
    VoiceMgr* self = c.selfObject<VoiceMgr>();
    if (!self) return c.raiseInvalidSelf();
    return qz::lua::pushNumber(L, self->getRecrodDuration());
}

}  // namespace

int tolua_VoiceMgr_luabinding_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "CCObject");
    tolua_usertype(L, kClass);
    qz::lua::addTypeMapping<VoiceMgr>(kClass);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // The last argument is the collector. With none given, Lua's garbage collection does not
    // delete the manager, which the C++ side keeps for the whole process.
    tolua_cclass(L, kClass, kClass, "CCObject", nullptr);
    tolua_beginmodule(L, kClass);
    // These strings are the names scripts call, so their spelling is part of the script interface.
    // Renaming one here breaks scripts without a compile error.
    tolua_function(L, "getInstance", tolua_VoiceMgr_luabinding_VoiceMgr_getInstance00);
    tolua_function(L, "initInstance", tolua_VoiceMgr_luabinding_VoiceMgr_initInstance00);
    tolua_function(L, "finiInstance", tolua_VoiceMgr_luabinding_VoiceMgr_finiInstance00);
    tolua_function(L, "prepar", tolua_VoiceMgr_luabinding_VoiceMgr_prepar00);
    tolua_function(L, "beginRecord", tolua_VoiceMgr_luabinding_VoiceMgr_beginRecord00);
    tolua_function(L, "stopRecord", tolua_VoiceMgr_luabinding_VoiceMgr_stopRecord00);
    tolua_function(L, "wav2amr", tolua_VoiceMgr_luabinding_VoiceMgr_wav2amr00);
    tolua_function(L, "amr2wav", tolua_VoiceMgr_luabinding_VoiceMgr_amr2wav00);
    tolua_function(L, "recognitionVoice", tolua_VoiceMgr_luabinding_VoiceMgr_recognitionVoice00);
    tolua_function(L, "downVoice", tolua_VoiceMgr_luabinding_VoiceMgr_downVoice00);
    tolua_function(L, "getVoiceDownPath", tolua_VoiceMgr_luabinding_VoiceMgr_getVoiceDownPath00);
    tolua_function(L, "getVoiceRecordPath", tolua_VoiceMgr_luabinding_VoiceMgr_getVoiceRecordPath00);
    tolua_function(L, "delAllVoiceFile", tolua_VoiceMgr_luabinding_VoiceMgr_delAllVoiceFile00);
    tolua_function(L, "getRecrodDuration", tolua_VoiceMgr_luabinding_VoiceMgr_getRecrodDuration00);
    // The two ends match the two tolua_beginmodule calls, first the class and then the global
    // table. An unbalanced pair would leave a table on the Lua stack.
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int luaopen_VoiceMgr_luabinding(lua_State* L) {
    tolua_VoiceMgr_luabinding_open(L);
    return 1;
}
