#include "tscriptglobals.h"

#include <lua.hpp>

// Stand-in until the global functions are built: no global is registered.
void RegisterScriptGlobals(lua_State*) {}

QString LuaGetString(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TSTRING) return QString();
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return QString::fromUtf8(text, int(length));
}

C_TItem* LuaGetItem(lua_State*, const QString&, quint32)
{
    return nullptr;
}
