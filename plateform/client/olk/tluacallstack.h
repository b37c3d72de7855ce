#pragma once
#include <QString>

struct lua_State;

// "\r\n callstack:" and one "\r\n file=<source> line=<line> : <name>" per call level from
// level 1 up (level 0 is the function that reports). Empty of levels outside any call.
QString LuaCallStackText(lua_State* L);
