#pragma once
// Chunks run in the running package's own state, and the notes its scripts write: note(...)
// appends one line (its arguments' tostring joined by spaces) that TakeNotes reads back.
#include "c_tluabridge.h"
#include "c_tpackage.h"
#include "i_tpackagemanager.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <lua.hpp>

namespace PackageScript {

inline lua_State* State()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    C_TLUABridge* bridge = package ? package->GetScriptBridge() : nullptr;
    return bridge ? bridge->GetLuaState() : nullptr;
}

// Runs a chunk: empty, or the error text. The stack is left as it was found.
inline QString Run(const QByteArray& code)
{
    lua_State* L = State();
    if (!L) return QStringLiteral("no running package");
    const int top = lua_gettop(L);
    QString error;
    if (luaL_loadbuffer(L, code.constData(), size_t(code.size()), "=test") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
        error = QString::fromUtf8(lua_tostring(L, -1));
    lua_settop(L, top);
    return error;
}

// tostring of an expression's value, or "error: " and the error text.
inline QString Eval(const QByteArray& expression)
{
    lua_State* L = State();
    if (!L) return QStringLiteral("error: no running package");
    const int top = lua_gettop(L);
    const QByteArray code = "return tostring(" + expression + ")";
    QString result;
    if (luaL_loadbuffer(L, code.constData(), size_t(code.size()), "=eval") == LUA_OK && lua_pcall(L, 0, 1, 0) == LUA_OK)
        result = QString::fromUtf8(lua_tostring(L, -1));
    else
        result = QStringLiteral("error: ") + QString::fromUtf8(lua_tostring(L, -1));
    lua_settop(L, top);
    return result;
}

// Defines note(...) and an empty list of notes.
inline QString InstallNotes()
{
    return Run("NOTES = {}\n"
               "function note(...)\n"
               "  local parts = {}\n"
               "  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end\n"
               "  NOTES[#NOTES + 1] = table.concat(parts, ' ')\n"
               "end");
}

// The notes written since the last call.
inline QStringList TakeNotes()
{
    lua_State* L = State();
    if (!L) return {};
    const int top = lua_gettop(L);
    QStringList notes;
    lua_getglobal(L, "NOTES");
    if (lua_istable(L, -1)) {
        const int n = int(lua_rawlen(L, -1));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            notes << QString::fromUtf8(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    Run("NOTES = {}");
    return notes;
}

// A fixture script of tests/olk/scripts/, run in the package's state: empty, or the error.
inline QString RunFixture(const char* name)
{
    QFile file(qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/olk/scripts/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read ") + QLatin1String(name);
    return Run(file.readAll());
}

}  // namespace PackageScript
