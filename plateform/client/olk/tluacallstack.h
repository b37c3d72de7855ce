#pragma once
#include <QString>

struct lua_State;

// "\r\n callstack:" and one "\r\n file=<source> line=<line> : <name>" per call level from
// level 1 up (level 0 is the function that reports). Empty of levels outside any call.
QString LuaCallStackText(lua_State* L);

// The call stack text, then every stack value from index 1 up, separated by ", ": booleans
// as "true"/"false", numbers with 6 significant digits ('g'), strings as UTF-8, anything
// else as its type name. Backslashes read as slashes.
QString LuaStackToText(lua_State* L);
