/*
 * Registers a small Lua module with the classes Probe and ProbeNode, whose bound functions
 * exercise the argument checks, conversions and result pushes of the binding helpers. A typical
 * method declares its expected arguments on a Check, raises if they do not match, fetches self,
 * raises if that is null, and only then converts the arguments and records them on the Probe for a
 * test to read. Stack index 1 is self, so the first real argument is at 2. The return value is the
 * number of results, as Lua expects of a C function.
 */
#include "tests/runtime/lua/ProbeModule.h"

#include "runtime/lua/LuaBinding.h"

using namespace qz::lua;

namespace probe {

// Static counters belong to the process and not to one Lua state; nothing in this code sets them
// back to zero.
int Tracked::live = 0;
int Probe::live = 0;

// The reference from new is handed to the autorelease pool, so a caller that wants to keep the
// node has to retain it.
ProbeNode* ProbeNode::create() {
    auto* node = new ProbeNode();
    node->autorelease();
    return node;
}

namespace {

// send(number, string [, boolean]): an ordinary object method.
int tolua_Probe_luabinding_Probe_send00(lua_State* L) {
    Check c(L, "send");
    c.self("Probe").number().string().optBoolean().end();
    if (!c) return c.raise();
    Probe* self = c.selfObject<Probe>();
    if (!self) return c.raiseInvalidSelf();
    // Created after both early exits, so this object with its own lifetime exists only on the path
    // that goes on to convert arguments.
    Tracked tracked;
    self->calls.push_back("send");
    self->lastInt = toInt(L, 2);
    self->lastText = toText(L, 3);
    // The boolean may be left out, and then counts as true: send(1, 'a') and send(1, 'a', true)
    // record the same flag.
    self->lastFlag = toBool(L, 4, true);
    return 0;
}

// pick(number) and pick(number, string): the second form falls back to the first.
int tolua_Probe_luabinding_Probe_pick00(lua_State* L) {
    Check c(L, "pick");
    c.self("Probe").number().end();
    if (!c) return c.raise();
    Probe* self = c.selfObject<Probe>();
    if (!self) return c.raiseInvalidSelf();
    self->calls.push_back("pick1");
    self->lastInt = toInt(L, 2);
    return 0;
}

int tolua_Probe_luabinding_Probe_pick01(lua_State* L) {
    Check c(L, "pick");
    c.self("Probe").number().string().end();
    // A mismatch here is not yet an error: pick(5) lacks the string and succeeds in the
    // one-argument form, recorded as pick1. If that form does not match either, it is the one that
    // raises.
    if (!c) return tolua_Probe_luabinding_Probe_pick00(L);
    Probe* self = c.selfObject<Probe>();
    if (!self) return c.raiseInvalidSelf();
    self->calls.push_back("pick2");
    self->lastInt = toInt(L, 2);
    self->lastText = toText(L, 3);
    return 0;
}

// scale(number): a float argument.
int tolua_Probe_luabinding_Probe_scale00(lua_State* L) {
    Check c(L, "scale");
    c.self("Probe").number().end();
    if (!c) return c.raise();
    Probe* self = c.selfObject<Probe>();
    if (!self) return c.raiseInvalidSelf();
    self->lastFloat = toFloat(L, 2);
    return 0;
}

// listen(function): keeps a handler id.
int tolua_Probe_luabinding_Probe_listen00(lua_State* L) {
    Check c(L, "listen");
    c.self("Probe").function().end();
    if (!c) return c.raise();
    Probe* self = c.selfObject<Probe>();
    if (!self) return c.raiseInvalidSelf();
    // The id is both stored and returned, so a test can compare the two. Nothing here gives the
    // reference up, so it outlives the call.
    self->lastHandler = toHandler(L, 2);
    return pushInt(L, self->lastHandler);
}

// echo(string) -> string: text results stop at the first zero byte; bytes(string) -> all bytes.
int tolua_Probe_luabinding_Probe_echo00(lua_State* L) {
    Check c(L, "echo");
    c.self("Probe").string().end();
    if (!c) return c.raise();
    if (!c.selfObject<Probe>()) return c.raiseInvalidSelf();
    return pushText(L, toBytes(L, 2));
}

int tolua_Probe_luabinding_Probe_bytes00(lua_State* L) {
    Check c(L, "bytes");
    c.self("Probe").string().end();
    if (!c) return c.raise();
    if (!c.selfObject<Probe>()) return c.raiseInvalidSelf();
    // The length 2 is needed because the literal starts with a zero byte; without it the suffix
    // would be empty. 'ab' comes back as four bytes: a, b, zero and an exclamation mark.
    return pushBytes(L, toBytes(L, 2) + std::string("\0!", 2));
}

// Probe:adopt(node): an engine object argument.
int tolua_Probe_luabinding_Probe_adopt00(lua_State* L) {
    Check c(L, "adopt");
    c.self("Probe").object("CCNode").end();
    if (!c) return c.raise();
    Probe* self = c.selfObject<Probe>();
    if (!self) return c.raiseInvalidSelf();
    // Two different names are recorded, so a test can tell an argument that converts to a null
    // pointer from a real node.
    self->calls.push_back(toObject<cocos2d::CCNode>(L, 2) ? "adopt" : "adopt(null)");
    return 0;
}

// Probe:makeNode(): an engine object pushed under its mapped type.
int tolua_Probe_luabinding_Probe_makeNode00(lua_State* L) {
    Check c(L, "makeNode");
    c.self("Probe").end();
    if (!c) return c.raise();
    if (!c.selfObject<Probe>()) return c.raiseInvalidSelf();
    // Names just the base type; the mapping added at registration is what links the C++ class to
    // the script name ProbeNode.
    return pushCCObject(L, ProbeNode::create(), "CCNode");
}

int tolua_Probe_luabinding_Probe_new00(lua_State* L) {
    Check c(L, "new");
    c.classTable("Probe").end();
    if (!c) return c.raise();
    // By tolua's convention an object from new belongs to the script, which frees it with delete,
    // while one from new_local is left to the garbage collector.
    return pushNew(L, new Probe(), "Probe");
}

int tolua_Probe_luabinding_Probe_new00_local(lua_State* L) {
    Check c(L, "new_local");
    c.classTable("Probe").end();
    if (!c) return c.raise();
    return pushNewLocal(L, new Probe(), "Probe");
}

int tolua_Probe_luabinding_Probe_delete00(lua_State* L) {
    return deleteObject<Probe>(L, "Probe");
}

int tolua_Probe_luabinding_open(lua_State* L) {
    // Order matters: tolua_open prepares the state, and the type names must be registered before
    // tolua_cclass attaches classes to them.
    tolua_open(L);
    tolua_usertype(L, "Probe");
    tolua_usertype(L, "ProbeNode");
    tolua_usertype(L, "CCNode");
    addTypeMapping<ProbeNode>("ProbeNode");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "Probe", "Probe", "", collect<Probe>);
    tolua_beginmodule(L, "Probe");
    tolua_function(L, "new", tolua_Probe_luabinding_Probe_new00);
    tolua_function(L, "new_local", tolua_Probe_luabinding_Probe_new00_local);
    // The .call entry makes Probe() in a script behave like new_local, so the result is collected.
    tolua_function(L, ".call", tolua_Probe_luabinding_Probe_new00_local);
    tolua_function(L, "delete", tolua_Probe_luabinding_Probe_delete00);
    tolua_function(L, "send", tolua_Probe_luabinding_Probe_send00);
    // A later registration under the same name replaces the earlier one, so the two-argument form
    // must come second. Swapped, its fallback would be out of reach and pick(5, 'x') would land in
    // the one-argument form.
    tolua_function(L, "pick", tolua_Probe_luabinding_Probe_pick00);
    tolua_function(L, "pick", tolua_Probe_luabinding_Probe_pick01);
    tolua_function(L, "scale", tolua_Probe_luabinding_Probe_scale00);
    tolua_function(L, "listen", tolua_Probe_luabinding_Probe_listen00);
    tolua_function(L, "echo", tolua_Probe_luabinding_Probe_echo00);
    tolua_function(L, "bytes", tolua_Probe_luabinding_Probe_bytes00);
    tolua_function(L, "adopt", tolua_Probe_luabinding_Probe_adopt00);
    tolua_function(L, "makeNode", tolua_Probe_luabinding_Probe_makeNode00);
    tolua_endmodule(L);
    // No collector is given, since reference counting governs a node's lifetime. Naming CCNode as
    // the base lets a ProbeNode pass where a CCNode is asked for, as in adopt.
    tolua_cclass(L, "ProbeNode", "ProbeNode", "CCNode", nullptr);
    tolua_endmodule(L);
    return 1;
}

}  // namespace

// Has the signature of a lua_CFunction and lies outside the unnamed namespace, so other code can
// open the module on a state of its own.
int luaopen_Probe_luabinding(lua_State* L) {
    tolua_Probe_luabinding_open(L);
    return 1;
}

}  // namespace probe
