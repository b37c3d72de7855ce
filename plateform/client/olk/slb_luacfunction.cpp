/*
 * Hands Lua the stored C function itself, so script calls bypass call().
 */
#include "slb_luacfunction.h"

#include "slb_luautils.h"

int OLK::LuaCFunction::call(lua_State* L)
{
    return Private::Raise(L, "Code should never be reached %s:%d", Private::SourceName(__FILE__), __LINE__);
}

void OLK::LuaCFunction::pushImplementation(lua_State* L)
{
    lua_pushcfunction(L, m_function);
}
