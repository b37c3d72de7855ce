#pragma once
// The world the event tests deliver in: the item world (controller, item manager, renderer
// view, "Main" running from the test script bundle) with the scripts' notes: script methods
// call note(...) and the test reads the list back, one "name args" line per call.
#include "../items/c_titemworld.h"
#include "c_olksynchobject.h"
#include "c_teventmanager.h"
#include "c_tluabridge.h"
#include "c_tscriptharness.h"  // PrintTo(QString)
#include "tscripteventtypes.h"

#include <lua.hpp>

class C_TEventTestWorld : public C_TItemWorld
{
protected:
    void SetUp() override
    {
        C_TItemWorld::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(State(), nullptr);
        ASSERT_EQ(Run("NOTES = {}\n"
                      "function note(...)\n"
                      "  local parts = {}\n"
                      "  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end\n"
                      "  NOTES[#NOTES + 1] = table.concat(parts, ' ')\n"
                      "end"),
                  QString());
    }

    static lua_State* State()
    {
        I_TPackageManager* packages = I_TPackageManager::Get();
        C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
        C_TLUABridge* bridge = package ? package->GetScriptBridge() : nullptr;
        return bridge ? bridge->GetLuaState() : nullptr;
    }
    // Runs a chunk in the package's state: empty, or the error text.
    static QString Run(const QByteArray& code)
    {
        lua_State* L = State();
        const int top = lua_gettop(L);
        QString error;
        if (luaL_loadbuffer(L, code.constData(), size_t(code.size()), "=test") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
            error = QString::fromUtf8(lua_tostring(L, -1));
        lua_settop(L, top);
        return error;
    }
    // tostring of an expression's value.
    static QString Eval(const QByteArray& expression)
    {
        lua_State* L = State();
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
    // The notes written since the last call.
    static QStringList TakeNotes()
    {
        lua_State* L = State();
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

    // A live shared item of that type and script class, with its script object made.
    C_TItem* ScriptItem(quint32 id, quint8 type, const QString& className)
    {
        C_TItem* item = Make(id, type, 0, className);
        EXPECT_NE(item->GetSynchObject(true), nullptr) << id;
        return item;
    }
    static TEvent ItemEvent(int code, quint32 itemId)
    {
        TEvent event(code);
        event.m_itemId = itemId;
        return event;
    }
};
