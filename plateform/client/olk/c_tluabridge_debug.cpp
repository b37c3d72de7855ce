// The debugging and profiling globals: debug mode and the watched item, the log lines and
// dumps, the developer tools' watcher and profiler, usage figures, leaving the table and the
// unplugged mode. Each body runs after the shared frame (debug line, count test) of
// c_tluabridge_globals.cpp.
#include "c_tdevtools.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tlogfile.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_olkuser.h"
#include "c_tresourcemanager.h"
#include "c_troom.h"
#include "tendreasons.h"
#include "tguimessagecodes.h"
#include "tluacallstack.h"
#include "tlog.h"
#include "tscriptglobals.h"

#include <lua.hpp>

// No body raises a Lua error: every text below is gone before a value is pushed.
namespace BridgeDebug {
C_TDevTools* DevTools()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetDevTools() : nullptr;
}

void ScriptError(lua_State* L, const QString& what)
{
    if (I_TLog* log = C_TLogFile::GetInstance()) log->LogScriptError(QStringLiteral("SYSTEM > ") + what + LuaStackToText(L));
}

void Script(const QString& text)
{
    if (I_TLog* log = C_TLogFile::GetInstance()) log->LogScript(text);
}

// "Item G-<n> " or "Item L-<n> ", the owner part, " zone <z>".
QString ItemDescription(const C_TItem* item)
{
    const quint32 id = item->GetID();
    QString text = QStringLiteral("Item ") + (C_TItem::IsGlobalID(id) ? QStringLiteral("G-") : QStringLiteral("L-")) +
                   QString::number(id) + QLatin1Char(' ');
    if (const quint64 owner = item->GetOwner()) {
        C_TMain* main = C_TMain::Get();
        C_TRoom* room = main ? main->GetRoom() : nullptr;
        // An owner who is not in the room is left out.
        if (C_OLKUser* user = room ? room->FindUser(owner) : nullptr) text += QStringLiteral("Own by ") + user->GetName();
    } else {
        text += QStringLiteral("No owner");
    }
    return text + QStringLiteral(" zone ") + QString::number(item->GetZone());
}

// Set while TExit ends the table: the end runs the script's TSessionError, which may call
// TExit again. GUI thread only.
bool g_exiting = false;
}  // namespace BridgeDebug

bool C_TLUABridge::DevToolsShown()
{
    C_TDevTools* tools = BridgeDebug::DevTools();
    return tools && tools->isVisible();
}

// [text] -> []
int C_TLUABridge::TLog(lua_State* L)
{
    BridgeDebug::Script(LuaGetString(L, 1));
    return 0;
}

// [name, value] -> []
int C_TLUABridge::TUsage(lua_State* L)
{
    const QString key = QStringLiteral("SCRIPT_") + LuaGetString(L, 1);
    const QString value = LuaGetString(L, 2);
    // Only when the user's and the room's back-end settings allow logs.
    if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->LogInfo(key, value, true);
    return 0;
}

// [any ...] -> []
int C_TLUABridge::TExit(lua_State*)
{
    C_TMain* main = C_TMain::Get();
    if (!main) return 0;
    if (BridgeDebug::g_exiting) {
        TLOG_WARNING(QStringLiteral("TExit() > ignored while the table is ending"));
        return 0;
    }
    BridgeDebug::g_exiting = true;
    main->RequestEndTable(TEndReason::kSelfQuit, false);
    main->EndTable(true);
    main->SendToGUI(TGuiMessage::CORE_QUIT_TABLE, 0, QString());
    BridgeDebug::g_exiting = false;
    return 0;
}

// [kind, number?, property?] -> [true] or []
int C_TLUABridge::TDump(lua_State* L)
{
    const int arguments = lua_gettop(L);
    const QString kind = LuaGetString(L, 1);
    if (kind.isEmpty()) {
        BridgeDebug::ScriptError(L, QStringLiteral("TDump() > dump type empty"));
        return 0;
    }
    const quint32 number = arguments >= 2 ? LuaGetItemNumber(L, 2) : 0;
    const quint16 property = arguments >= 3 ? quint16(LuaGetItemNumber(L, 3)) : 0;
    C_TMain* main = C_TMain::Get();
    QString text;
    if (kind == QLatin1String("TItem") || kind == QLatin1String("TProperty")) {
        C_TItemManager* items = main ? main->GetItemManager() : nullptr;
        if (!items) return 0;
        items->Dump(number, kind == QLatin1String("TItem") ? 0 : property, text);
    } else if (kind == QLatin1String("TResources")) {
        C_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
        if (!resources) return 0;
        resources->Dump(number, text);
    } else {
        BridgeDebug::ScriptError(L, QStringLiteral("TDump() > dump type unknow"));
        return 0;
    }
    BridgeDebug::Script(text);
    lua_pushboolean(L, 1);
    return 1;
}

// [boolean or number] -> []
int C_TLUABridge::TSetDebugMode(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TBOOLEAN) {
        s_scriptDebugMode = lua_toboolean(L, 1) != 0;
        s_debugItemId = 0;
    } else if (lua_isnumber(L, 1)) {
        s_debugItemId = LuaGetItemNumber(L, 1);
    }
    return 0;
}

// [marker, ...] -> []
int C_TLUABridge::TBreakPoint(lua_State* L)
{
    // Markers 1 to 5 log a line a debugger can stop on (a condition on the marker picks one).
    constexpr qint32 kFirstMarker = 1;
    constexpr qint32 kLastMarker = 5;
    const qint32 marker = LuaGetInt(L, 1);
    if (marker >= kFirstMarker && marker <= kLastMarker)
        TLOG1(QStringLiteral("TBreakPoint ") + QString::number(marker) + QLatin1Char(' '));
    return 0;
}

// [any ...] -> [boolean]
int C_TLUABridge::TIsUnplugged(lua_State* L)
{
    C_TMain* main = C_TMain::Get();
    lua_pushboolean(L, main && main->IsUnpluggedMode());
    return 1;
}

// [group, key, value] -> []; only while the developer tools are shown (the row's gate).
int C_TLUABridge::TSetDebug(lua_State* L)
{
    if (C_TDevTools* tools = BridgeDebug::DevTools())
        emit tools->updateDebug(LuaGetString(L, 1), LuaGetString(L, 2), LuaGetString(L, 3));
    return 0;
}

// [item, group, key] -> []; only while the developer tools are shown (the row's gate).
int C_TLUABridge::TSetDebugItem(lua_State* L)
{
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TSetDebugItem()"));
    C_TDevTools* tools = BridgeDebug::DevTools();
    if (!item || !tools) return 0;
    emit tools->updateDebug(LuaGetString(L, 2), LuaGetString(L, 3), BridgeDebug::ItemDescription(item));
    return 0;
}

// [any ...] -> []
int C_TLUABridge::TBreak(lua_State* L)
{
    TLOG1(LuaGetString(L, 1) + LuaStackToText(L));
    return 0;
}

// [name, calls, time] -> []
int C_TLUABridge::TAddProfilerInfo(lua_State* L)
{
    if (C_TDevTools* tools = BridgeDebug::DevTools())
        emit tools->updateProfiler(LuaGetString(L, 1), LuaGetItemNumber(L, 2), LuaGetItemNumber(L, 3));
    return 0;
}

// [name?] -> []
int C_TLUABridge::TAddProfilerStack(lua_State* L)
{
    if (C_TDevTools* tools = BridgeDebug::DevTools()) emit tools->addStack(LuaGetString(L, 1));
    return 0;
}

// [time?] -> []
int C_TLUABridge::TCloseProfilerStack(lua_State* L)
{
    if (C_TDevTools* tools = BridgeDebug::DevTools()) emit tools->closeStack(LuaGetItemNumber(L, 1));
    return 0;
}
