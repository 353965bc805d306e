#pragma once
// Additions to tolua++ that the engine's bindings rely on: the handler registry (script functions kept under
// integer ids), one script object per engine object, script types of engine objects by their dynamic type,
// and cutting the script side loose when an engine object dies.

#include <tolua++.h>

#include <cstddef>

namespace cocos2d {
class CCObject;
}

// Creates the registry tables; tolua_open must have run. Idempotent.
void toluafix_open(lua_State* L);

// Keeps the function at `lo` in the handler registry and answers its id: fresh, positive, never 0 or -1.
// Answers 0 when the value there is not a function.
int toluafix_ref_function(lua_State* L, int lo, int def);
// Pushes the function of a handler id, or nil when the id is unknown.
void toluafix_get_function_by_refid(lua_State* L, int refid);
// Forgets a handler id; unknown ids (0, -1 included) are ignored.
void toluafix_remove_function_by_refid(lua_State* L, int refid);
// The argument check of a script function argument, in the form of tolua's checks.
int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

// Script type name of objects whose dynamic type has this typeid hash code.
void toluafix_add_type_mapping(std::size_t typeHash, const char* scriptType);
// The mapped script type name of the object's dynamic type, else `fallback`.
const char* toluafix_script_type(const cocos2d::CCObject* object, const char* fallback);

// Pushes an engine object (nil for null). The script type is the mapped one of its dynamic type, else `type`,
// else "CCObject". The same object always comes back as the same script object while that lives. Takes no
// reference: when the object dies the script object goes dead (later use raises "invalid 'self'").
// Bound classes must have CCObject as their first base (the script object holds the CCObject address).
int toluafix_pushusertype_ccobject(lua_State* L, cocos2d::CCObject* object, const char* type = nullptr);
// Gives the object a script id (m_nLuaID) and records `ud` (at that index, a script object holding `object`)
// as its script object, so that its death reaches the script side.
void toluafix_track_ccobject(lua_State* L, cocos2d::CCObject* object, int ud);
// The object died (or is about to): its script object holds null from now on, tolua forgets it (no collector
// will run for it) and the script id mapping is dropped.
void toluafix_remove_ccobject(lua_State* L, cocos2d::CCObject* object);

// Makes the script object at `ud` dead: nulls the pointer it holds and removes it from tolua's object box and
// collector list, so no later push returns it and no collector frees what it pointed to.
void toluafix_forget_userdata(lua_State* L, int ud);
