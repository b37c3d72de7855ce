#include "tscriptglobals.h"

#include <lua.hpp>

// Stand-in until the constants are built: no constant is set.
void SetScriptConstants(lua_State*) {}
