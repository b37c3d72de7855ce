#include "tscriptglobals.h"

#include "c_titemmanager.h"
#include "c_tlogfile.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "tluacallstack.h"

#include <lua.hpp>

#include <array>
#include <cstring>
#include <utility>

// The rows, in c_tluabridge_registry.cpp.
extern S_TScriptGlobal g_scriptGlobalRows[];

// Lua errors longjmp over C++ frames: the frame raises none, and every text it builds is gone
// before the body runs, so that a body may raise (in a protected call of its own) without
// skipping a destructor here.
namespace {
void WriteGlobalCallLine(lua_State* L, const S_TScriptGlobal& row)
{
    if (I_TLog* log = C_TLogFile::GetInstance())
        log->LogScript(QStringLiteral("CALL to ") + QLatin1String(row.m_logName) + QStringLiteral(" : ") +
                       LuaStackToText(L));
}

void WriteGlobalCountError(lua_State* L, const S_TScriptGlobal& row)
{
    if (I_TLog* log = C_TLogFile::GetInstance())
        log->LogScriptError(QStringLiteral("SYSTEM > ") + QLatin1String(row.m_logName) +
                            QStringLiteral(" > bad argument list size") + LuaStackToText(L));
}

// Steps 1 and 2 of every global from its row, then its body.
int RunGlobalFrame(lua_State* L, const S_TScriptGlobal& row)
{
    if (row.m_gate && !row.m_gate()) return 0;
    if (row.m_callLine && C_TLUABridge::s_scriptDebugMode) WriteGlobalCallLine(L, row);
    if (!row.m_count.Accepts(lua_gettop(L))) {
        WriteGlobalCountError(L, row);
        return 0;
    }
    return row.m_body ? row.m_body(L) : 0;
}

// One C function per row, without upvalues: the row index is the template argument.
template <int Row>
int GlobalRowEntry(lua_State* L)
{
    return RunGlobalFrame(L, g_scriptGlobalRows[Row]);
}

template <int... Rows>
constexpr std::array<lua_CFunction, kScriptGlobalRows> MakeGlobalRowEntries(std::integer_sequence<int, Rows...>)
{
    return {&GlobalRowEntry<Rows>...};
}

constexpr std::array<lua_CFunction, kScriptGlobalRows> kGlobalRowEntries =
    MakeGlobalRowEntries(std::make_integer_sequence<int, kScriptGlobalRows>());

// The function each row registers: that of the first row of its name, so that a name
// registered twice holds one function.
const std::array<lua_CFunction, kScriptGlobalRows>& GlobalRegisteredFunctions()
{
    static const std::array<lua_CFunction, kScriptGlobalRows> s_functions = [] {
        std::array<lua_CFunction, kScriptGlobalRows> functions{};
        for (int row = 0; row < kScriptGlobalRows; ++row) {
            int first = row;
            for (int earlier = 0; earlier < row; ++earlier) {
                if (std::strcmp(g_scriptGlobalRows[earlier].m_name, g_scriptGlobalRows[row].m_name) == 0) {
                    first = earlier;
                    break;
                }
            }
            functions[row] = kGlobalRowEntries[first];
        }
        return functions;
    }();
    return s_functions;
}

C_TItem* FindGlobalArgumentItem(quint32 id)
{
    C_TMain* main = C_TMain::Get();
    C_TItemManager* items = main ? main->GetItemManager() : nullptr;
    // The item number lookup, which warns of a missing number and keeps new ids past it.
    return items ? items->GetItem(qint32(id)) : nullptr;
}

void WriteGlobalItemError(lua_State* L, const QString& function, const char* what)
{
    if (I_TLog* log = C_TLogFile::GetInstance())
        log->LogScriptError(QStringLiteral("SYSTEM > ") + function + QLatin1String(what) + LuaStackToText(L));
}
}  // namespace

int ScriptGlobalCount()
{
    return kScriptGlobalRows;
}

const S_TScriptGlobal& ScriptGlobal(int row)
{
    Q_ASSERT(row >= 0 && row < kScriptGlobalRows);
    return g_scriptGlobalRows[row];
}

T_ScriptGlobalBody SetScriptGlobalBody(const char* name, T_ScriptGlobalBody body)
{
    T_ScriptGlobalBody previous = nullptr;
    bool found = false;
    for (int row = 0; row < kScriptGlobalRows; ++row) {
        S_TScriptGlobal& entry = g_scriptGlobalRows[row];
        if (std::strcmp(entry.m_name, name) != 0) continue;
        if (!found) previous = entry.m_body;
        found = true;
        entry.m_body = body;
    }
    return previous;
}

void RegisterScriptGlobals(lua_State* L)
{
    if (!L) return;
    const std::array<lua_CFunction, kScriptGlobalRows>& functions = GlobalRegisteredFunctions();
    for (int row = 0; row < kScriptGlobalRows; ++row) {
        lua_pushcfunction(L, functions[row]);
        lua_setglobal(L, g_scriptGlobalRows[row].m_name);
    }
}

QString LuaGetString(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TSTRING) return QString();
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return QString::fromUtf8(text, int(length));
}

void LuaPushString(lua_State* L, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
}

quint32 LuaGetItemNumber(lua_State* L, int index)
{
    const lua_Number value = lua_tonumberx(L, index, nullptr);
    // Converting a double outside the 64-bit range (or NaN) to an integer is undefined.
    constexpr lua_Number kLimit = 9223372036854775808.0;  // 2^63
    if (!(value >= -kLimit && value < kLimit)) return 0;
    return quint32(quint64(qint64(value)));
}

C_TItem* LuaGetItem(lua_State* L, const QString& function, quint32 id)
{
    if (id == 0) {
        WriteGlobalItemError(L, function, " > item ID  = 0 ");
        return nullptr;
    }
    C_TItem* item = FindGlobalArgumentItem(id);
    if (!item) WriteGlobalItemError(L, function, " > item NULL ");
    return item;
}

C_TItem* LuaGetItemArgument(lua_State* L, int index, const QString& function)
{
    const quint32 id = LuaGetItemNumber(L, index);
    if (id == kScriptNoItem) return nullptr;
    return LuaGetItem(L, function, id);
}
