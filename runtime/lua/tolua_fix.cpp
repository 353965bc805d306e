/*
 * Keeps script functions under integer ids and ties engine objects to their script objects, using
 * two tables in the Lua registry. A push picks the script type from the object's dynamic type,
 * lets tolua supply the userdata and records it under the object's m_nLuaID. When the object dies,
 * that id leads back to the userdata, whose pointer is nulled and whose tolua entries are cleared.
 * The id counters are shared by the process, while the tables belong to one Lua state and are
 * created on demand.
 */
#include "runtime/lua/tolua_fix.h"

#include <climits>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "runtime/engine/CCObject.h"

namespace {

const char kHandlers[] = "toluafix_refid_function_mapping";
const char kObjects[] = "toluafix_refid_ccobject_mapping";

// Ids are unique across every Lua state of the process, so a stale id never names another state's value.
int g_lastHandler = 0;
// What the hooks below push at most, beyond what their caller holds.
constexpr int kHookSlots = 8;
int g_lastObject = 0;

// Allocated once and never freed, so lookups still work while other statics are being destroyed.
std::unordered_map<std::size_t, std::string>& typeMapping() {
    static auto* mapping = new std::unordered_map<std::size_t, std::string>();
    return *mapping;
}

int nextId(int& last) {
    // Runs 1..INT_MAX - 1 and then starts again at 1, so it neither overflows nor yields 0 or -1.
    last = last >= INT_MAX - 1 ? 1 : last + 1;
    return last;
}

int absIndex(lua_State* L, int i) {
    // A relative index would shift with the next push: with five values on the stack, -1 becomes
    // 5. Pseudo-indices such as the registry do not move and pass through.
    return (i < 0 && i > LUA_REGISTRYINDEX) ? lua_gettop(L) + i + 1 : i;
}

void pushRegistryTable(lua_State* L, const char* key) {
    lua_pushstring(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void createRegistryTable(lua_State* L, const char* key, const char* mode) {
    pushRegistryTable(L, key);
    bool exists = lua_istable(L, -1);
    lua_pop(L, 1);
    // An existing table is kept, so opening again loses no handlers or objects.
    if (exists) return;
    lua_pushstring(L, key);
    lua_newtable(L);
    if (mode) {
        lua_newtable(L);
        lua_pushstring(L, "__mode");
        lua_pushstring(L, mode);
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// tolua keeps the metatable of a bound type in the registry under the type's name, so a table
// there means the type is known to this state.
bool isRegisteredType(lua_State* L, const char* type) {
    luaL_getmetatable(L, type);
    bool found = lua_istable(L, -1);
    lua_pop(L, 1);
    return found;
}

}  // namespace

void toluafix_open(lua_State* L) {
    // Strong values: the engine holds only the id, so this entry may be all that keeps a handler
    // from being collected.
    createRegistryTable(L, kHandlers, nullptr);
    // Weak values: the mapping must not keep a script object (and so its collector) from running.
    createRegistryTable(L, kObjects, "v");
}

int toluafix_ref_function(lua_State* L, int lo, int def) {
    lo = absIndex(L, lo);
    if (!lua_isfunction(L, lo) || !lua_checkstack(L, kHookSlots)) return 0;
    pushRegistryTable(L, kHandlers);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        toluafix_open(L);
        pushRegistryTable(L, kHandlers);
    }
    int id;
    do {
        // After the counter has wrapped, an id may still belong to a live handler: if 1 and 2 are
        // taken, the search settles on 3.
        id = nextId(g_lastHandler);
        lua_rawgeti(L, -1, id);
        bool used = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!used) break;
    } while (true);
    lua_pushvalue(L, lo);
    lua_rawseti(L, -2, id);
    lua_pop(L, 1);
    return id;
}

void toluafix_get_function_by_refid(lua_State* L, int refid) {
    pushRegistryTable(L, kHandlers);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, -1, refid);
    // Drops the table from under the result, leaving just the function or nil.
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid) {
    if (refid == 0 || refid == -1) return;
    pushRegistryTable(L, kHandlers);
    if (lua_istable(L, -1)) {
        // Storing nil deletes the entry, and the function can be collected once nothing else
        // refers to it.
        lua_pushnil(L);
        lua_rawseti(L, -2, refid);
    }
    lua_pop(L, 1);
}

int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
    // With def set, a missing argument passes: lo 3 with two arguments is accepted. An explicit
    // nil at that place is still an error.
    if (def && lua_gettop(L) < abs(lo)) return 1;
    if (lua_isfunction(L, lo)) return 1;
    err->index = lo;
    err->array = 0;
    err->type = type;
    return 0;
}

void toluafix_add_type_mapping(std::size_t typeHash, const char* scriptType) {
    // A null name is stored as an empty one, which the lookup treats as unmapped.
    typeMapping()[typeHash] = scriptType ? scriptType : "";
}

const char* toluafix_script_type(const cocos2d::CCObject* object, const char* fallback) {
    if (!object) return fallback;
    auto& mapping = typeMapping();
    auto it = mapping.find(typeid(*object).hash_code());
    if (it == mapping.end() || it->second.empty()) return fallback;
    // Points into the mapping's own string, so it holds only until this type is mapped anew.
    return it->second.c_str();
}

int toluafix_pushusertype_ccobject(lua_State* L, cocos2d::CCObject* object, const char* type) {
    if (!object) {
        lua_pushnil(L);
        return 0;
    }
    const char* fallback = type && *type ? type : "CCObject";
    const char* scriptType = toluafix_script_type(object, fallback);
    // A mapped name may not be bound in this state, so the caller's type is tried next. If that is
    // unbound too, nil is pushed.
    if (!isRegisteredType(L, scriptType)) scriptType = fallback;
    if (!isRegisteredType(L, scriptType)) {
        lua_pushnil(L);
        return 0;
    }
    tolua_pushusertype(L, static_cast<void*>(object), scriptType);
    toluafix_track_ccobject(L, object, -1);
    return 0;
}

void toluafix_track_ccobject(lua_State* L, cocos2d::CCObject* object, int ud) {
    ud = absIndex(L, ud);
    if (!object || !lua_isuserdata(L, ud) || !lua_checkstack(L, kHookSlots)) return;
    // The id is given once and then kept, so pushing the object again writes to the same slot.
    if (object->m_nLuaID == 0) object->m_nLuaID = nextId(g_lastObject);
    pushRegistryTable(L, kObjects);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        toluafix_open(L);
        pushRegistryTable(L, kObjects);
    }
    lua_pushvalue(L, ud);
    lua_rawseti(L, -2, object->m_nLuaID);
    lua_pop(L, 1);
}

void toluafix_remove_ccobject(lua_State* L, cocos2d::CCObject* object) {
    if (!object || object->m_nLuaID == 0) return;
    // Reached from a dying object's destructor, wherever that runs (inside a coroutine, a collector, a
    // binding): only ever above the current top, with room made first.
    if (!lua_checkstack(L, kHookSlots)) return;
    const int top = lua_gettop(L);
    pushRegistryTable(L, kObjects);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_rawgeti(L, -1, object->m_nLuaID);
    if (lua_isuserdata(L, -1)) {
        auto** slot = static_cast<void**>(lua_touserdata(L, -1));
        // The userdata is cut loose only if it still holds this very object; one with another or
        // an already nulled pointer is left alone.
        if (slot && *slot == static_cast<void*>(object)) toluafix_forget_userdata(L, -1);
    }
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_rawseti(L, -2, object->m_nLuaID);
    lua_pop(L, 1);
    // Even with the script object already gone from the weak mapping (collected, awaiting its collector),
    // no collector may free the dead object again.
    pushRegistryTable(L, "tolua_gc");
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
}

void toluafix_forget_userdata(lua_State* L, int ud) {
    ud = absIndex(L, ud);
    auto** slot = static_cast<void**>(lua_touserdata(L, ud));
    if (!slot || !*slot) return;
    // Copied out because the address serves as the key in the tables below, and the slot itself is
    // nulled last.
    void* ptr = *slot;
    if (!lua_checkstack(L, kHookSlots)) return;
    int top = lua_gettop(L);

    // tolua keeps one box per class hierarchy in the metatable, with a global one as fallback.
    if (lua_getmetatable(L, ud)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        pushRegistryTable(L, "tolua_ubox");
    }
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_rawget(L, -2);
        // The box may hold a different script object for this address, and that one must keep its
        // entry.
        bool same = lua_rawequal(L, -1, ud);
        lua_pop(L, 1);
        if (same) {
            lua_pushlightuserdata(L, ptr);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    // The paths above leave differing numbers of values behind, so the height is restored rather
    // than popped by count.
    lua_settop(L, top);

    pushRegistryTable(L, "tolua_gc");
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
    *slot = nullptr;
}
