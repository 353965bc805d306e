#pragma once

struct lua_State;

namespace qz {

// Opens the host's native script modules on `L`, in their fixed order.
void openHostModules(lua_State* L);

}  // namespace qz
