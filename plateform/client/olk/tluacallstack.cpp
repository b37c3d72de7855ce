/*
 * Turns a Lua state into text: first the call stack, one line per frame, then, in LuaStackToText,
 * the values on the current stack separated by commas. A null state gives the heading alone.
 */
#include "tluacallstack.h"

#include <lua.hpp>

QString LuaCallStackText(lua_State* L)
{
    QString text = QStringLiteral("\r\n callstack:");
    if (!L) return text;
    lua_Debug frame;
    // Level 0 is the running function itself, so the walk starts at its caller and ends when no
    // frame is left.
    for (int level = 1; lua_getstack(L, level, &frame); ++level) {
        if (!lua_getinfo(L, "Sln", &frame)) continue;
        text += QStringLiteral("\r\n file=") + QString::fromUtf8(frame.short_src) + QStringLiteral(" line=") +
                QString::number(frame.currentline) + QStringLiteral(" : ") +
                (frame.name ? QString::fromUtf8(frame.name) : QString());
    }
    return text;
}

QString LuaStackToText(lua_State* L)
{
    QString text = LuaCallStackText(L);
    if (L) {
        const int top = lua_gettop(L);
        for (int index = 1; index <= top; ++index) {
            if (index > 1) text += QStringLiteral(", ");
            // The actual type decides, so lua_tolstring meets only strings; on a number it would
            // change the stack slot.
            switch (lua_type(L, index)) {
            case LUA_TBOOLEAN: text += lua_toboolean(L, index) ? QStringLiteral("true") : QStringLiteral("false"); break;
            case LUA_TNUMBER: text += QString::number(lua_tonumber(L, index), 'g', 6); break;
            case LUA_TSTRING: {
                size_t length = 0;
                const char* value = lua_tolstring(L, index, &length);
                text += QString::fromUtf8(value, int(length));
                break;
            }
            default: text += QString::fromLatin1(luaL_typename(L, index)); break;
            }
        }
    }
    // Applies to the whole text, backslashes inside string values included.
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}
