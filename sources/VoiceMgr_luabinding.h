#pragma once

struct lua_State;

// Script module VoiceMgr (script base CCObject, not collected): getInstance, initInstance, finiInstance,
// prepar, beginRecord, stopRecord, wav2amr, amr2wav, recognitionVoice, downVoice, getVoiceDownPath,
// getVoiceRecordPath, delAllVoiceFile, getRecrodDuration.
int luaopen_VoiceMgr_luabinding(lua_State* L);
int tolua_VoiceMgr_luabinding_open(lua_State* L);
