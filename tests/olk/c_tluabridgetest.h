#pragma once
#include "tloglevellines.h"
// A script host on a fresh controller (test clock, recording window, call trace): script
// files written into the test HOME, the host's state read back through Lua, the log taken
// as "LEVEL text" with multi-line messages kept whole.
#include "../manager/c_tcontrollertest.h"
#include "c_tluabridge.h"
#include "c_tscriptharness.h"  // PrintTo(QString)
#include "c_tpathmanager.h"
#include "slb.h"
#include "tguimessagecodes.h"
#include "tluacallstack.h"
#include "tscriptnotes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <lua.hpp>

#include <memory>

namespace BridgeTest {
// What the scripts noted, in order.
inline QStringList& Notes()
{
    return TestSupport::ScriptNotes();
}

// [text] -> []
inline int Note(lua_State* L)
{
    return TestSupport::ScriptNote(L);
}

// [] -> [the process-wide global mode]
inline int GlobalMode(lua_State* L)
{
    lua_pushboolean(L, C_TLUABridge::s_globalMode);
    return 1;
}

// [any ...] -> [LuaStackToText of the caller's state]
inline int StackText(lua_State* L)
{
    const QByteArray text = LuaStackToText(L).toUtf8();
    lua_pushlstring(L, text.constData(), size_t(text.size()));
    return 1;
}

// The bridge the natives call back into.
inline C_TLUABridge*& Current()
{
    static C_TLUABridge* s_bridge = nullptr;
    return s_bridge;
}

// [] -> [PlateformCallBack("NESTED", {}) of the current bridge]
inline int CallBack(lua_State* L)
{
    lua_pushboolean(L, Current()->PlateformCallBack(QStringLiteral("NESTED"), {}));
    return 1;
}

inline void RegisterNatives()
{
    OLK::setFunction("Test::Note", &Note);
    OLK::setFunction("Test::GlobalMode", &GlobalMode);
    OLK::setFunction("Test::StackText", &StackText);
    OLK::setFunction("Test::CallBack", &CallBack);
}
}  // namespace BridgeTest

class C_TLuaBridgeTest : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->AttachGUI(&m_gui);
        BridgeTest::RegisterNatives();
        BridgeTest::Notes().clear();
        m_libraries = C_TPathManager::GetInstance()->GetLibrariesFolder();
        m_packageFolder = QDir::homePath() + QStringLiteral("/package/");
        QDir().mkpath(m_libraries + QStringLiteral("TSystem"));
        QDir().mkpath(m_packageFolder);
        WriteFile(m_libraries + QStringLiteral("utf8_filenames.lua"), ReadFixture("bridge_utf8_filenames.lua"));
        NewBridge();
        TakeBridgeLog();
        m_gui.m_calls.clear();
    }
    void TearDown() override { BridgeTest::Current() = nullptr; }

    void NewBridge()
    {
        m_bridge = std::make_unique<C_TLUABridge>();
        BridgeTest::Current() = m_bridge.get();
    }

    static QByteArray ReadFixture(const char* name)
    {
        QFile file(qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/olk/scripts/") + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    }

    static void WriteFile(const QString& path, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(contents);
    }

    // The package script, written as <package>/Test.lua; answers its path.
    QString WriteScript(const QByteArray& contents)
    {
        const QString path = m_packageFolder + QStringLiteral("Test.lua");
        WriteFile(path, contents);
        return path;
    }

    bool InitWith(const QByteArray& contents) { return m_bridge->Init(WriteScript(contents)); }
    // The entry-point fixture, which notes every call in the global table "calls".
    bool InitEntries() { return InitWith(ReadFixture("bridge_entries.lua")); }

    // tostring(expression) in the bridge's state, or "error: <message>".
    QString Eval(const QByteArray& expression) const
    {
        lua_State* L = m_bridge->GetLuaState();
        if (!L) return QStringLiteral("no state");
        const int top = lua_gettop(L);
        const QByteArray code = "return tostring(" + expression + ")";
        QString result;
        if (luaL_loadstring(L, code.constData()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
            result = QStringLiteral("error: ") + QString::fromUtf8(lua_tostring(L, -1));
        else
            result = QString::fromUtf8(lua_tostring(L, -1));
        lua_settop(L, top);
        return result;
    }
    // Runs code in the bridge's state; "" or the error.
    QString Run(const QByteArray& code) const
    {
        lua_State* L = m_bridge->GetLuaState();
        if (!L) return QStringLiteral("no state");
        const int top = lua_gettop(L);
        QString error;
        if (luaL_loadstring(L, code.constData()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
            error = QString::fromUtf8(lua_tostring(L, -1));
        lua_settop(L, top);
        return error;
    }
    // The calls the entry-point fixture noted, "name(arg,...)" each, and empties them.
    QStringList TakeCalls() const
    {
        QStringList calls;
        lua_State* L = m_bridge->GetLuaState();
        if (!L) return calls;
        lua_getglobal(L, "calls");
        for (int index = 1; lua_istable(L, -1); ++index) {
            lua_rawgeti(L, -1, index);
            if (!lua_isstring(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            calls << QString::fromUtf8(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        Run("calls = {}");
        return calls;
    }
    int Top() const { return lua_gettop(m_bridge->GetLuaState()); }

    // "LEVEL text" of each line logged since the last call; texts keep their line breaks.
    static QStringList TakeBridgeLog() { return TestLogLines::TakeLevelAndText(); }
    static int CountContaining(const QStringList& lines, const QString& text)
    {
        int count = 0;
        for (const QString& line : lines)
            if (line.contains(text)) ++count;
        return count;
    }
    int FilesUnreadableMessages() const { return m_gui.Messages(TGuiMessage::CORE_FILES_UNREADABLE).size(); }

    std::unique_ptr<C_TLUABridge> m_bridge;
    QString m_libraries;
    QString m_packageFolder;
};
