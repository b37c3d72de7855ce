#include "tluacallstack.h"

#include <lua.hpp>

QString LuaCallStackText(lua_State* L)
{
    QString text = QStringLiteral("\r\n callstack:");
    if (!L) return text;
    lua_Debug frame;
    for (int level = 1; lua_getstack(L, level, &frame); ++level) {
        if (!lua_getinfo(L, "Sln", &frame)) continue;
        text += QStringLiteral("\r\n file=") + QString::fromUtf8(frame.short_src) + QStringLiteral(" line=") +
                QString::number(frame.currentline) + QStringLiteral(" : ") +
                (frame.name ? QString::fromUtf8(frame.name) : QString());
    }
    return text;
}
