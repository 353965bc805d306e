#pragma once
// A small native script module written the way every host module is, to prove the binding helper: a plain
// class "Probe" freed by the script collector, and an engine object class "ProbeNode" based on CCNode.

#include <string>
#include <vector>

#include "runtime/engine/CCNode.h"

struct lua_State;

namespace probe {

// Counts live C++ objects with destructors made by the bindings, so tests see that none is skipped when an
// error unwinds a binding.
struct Tracked {
    static int live;
    Tracked() { ++live; }
    Tracked(const Tracked&) { ++live; }
    ~Tracked() { --live; }
};

class Probe {
  public:
    static int live;
    Probe() { ++live; }
    ~Probe() { --live; }

    // What the last call received.
    std::vector<std::string> calls;
    int lastInt = 0;
    float lastFloat = 0;
    std::string lastText;
    bool lastFlag = false;
    int lastHandler = 0;
};

class ProbeNode : public cocos2d::CCNode {
  public:
    static ProbeNode* create();
};

int luaopen_Probe_luabinding(lua_State* L);

}  // namespace probe
