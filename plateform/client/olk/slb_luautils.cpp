/*
 * Stack helpers shared by the kit: composing error messages, finding the main thread and
 * recognising instance values through a cached metatable key.
 */
#include "slb_luautils.h"

#include <cstdarg>
#include <cstring>

int OLK::Private::Raise(lua_State* L, const char* format, ...)
{
    // Level 1 is the function that called the running C function, so the message names the
    // script's line.
    luaL_where(L, 1);
    va_list arguments;
    va_start(arguments, format);
    lua_pushvfstring(L, format, arguments);
    va_end(arguments);
    lua_concat(L, 2);
    return kRaise;
}

const char* OLK::Private::SourceName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

lua_State* OLK::Private::MainState(lua_State* L)
{
    if (!L) return nullptr;
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    return main ? main : L;
}

void OLK::Private::PushClassPtrName(lua_State* L)
{
    // Only the address matters: it is a registry key that no other code can share by accident.
    static const char s_key = 0;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &s_key);
    if (lua_type(L, -1) == LUA_TSTRING) return;
    lua_pop(L, 1);
    lua_pushliteral(L, "__class_ptr");
    // lua_rawsetp pops one copy; the other stays as the result.
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &s_key);
}

bool OLK::Private::IsInstanceValue(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) != sizeof(void*)) return false;
    if (!lua_getmetatable(L, index)) return false;
    PushClassPtrName(L);
    lua_rawget(L, -2);
    const bool isInstance = lua_islightuserdata(L, -1);
    // Removes the looked-up value and the metatable; lua_rawget already consumed the name.
    lua_pop(L, 2);
    return isInstance;
}
