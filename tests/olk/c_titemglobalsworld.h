#pragma once
// The item, property and flag globals as scripts call them: the item world (controller,
// item manager with its system items, "Main" running, not started) with a fake channel 0 in
// the table, the local user 0x42 in slot 0 of a room of 6, and chunks run in the package's
// own state. Results come back as text: numbers "%.17g", texts quoted, tables in braces.
#include "../items/c_titemworld.h"
#include "../synch/c_tfakechannelslot.h"
#include "c_tluabridge.h"
#include "c_tprocotolservermanager.h"
#include "c_tscriptharness.h"  // PrintTo(QString)
#include "i_tpackagemanager.h"
#include "s_taskadditem.h"
#include "s_titemmessage.h"
#include "tchannels.h"
#include "tconcretemanagers.h"
#include "tscriptglobals.h"

#include <lua.hpp>

class C_TItemGlobalsWorld : public C_TItemWorld
{
protected:
    static constexpr quint64 kMe = 0x42;
    static constexpr quint32 kFirstShared = C_TItem::ItemUserDefined;  // slot 0's block
    static constexpr int kMaxUsers = 6;

    void SetUp() override
    {
        C_TItemWorld::SetUp();
        m_slot.OpenAs(kMe, 0);
        ConcreteServersManager()->SetMaxUser(kMaxUsers);
        C_TPackage* package = I_TPackageManager::Get()->GetCurrentPackage();
        ASSERT_NE(package, nullptr);
        ASSERT_NE(package->GetScriptBridge(), nullptr);
        m_L = package->GetScriptBridge()->GetLuaState();
        ASSERT_NE(m_L, nullptr);
        Log();
    }
    void TearDown() override
    {
        C_TLUABridge::s_globalMode = false;
        C_TLUABridge::s_scriptDebugMode = false;
        C_TLUABridge::s_debugItemId = 0;
        m_slot.Close();
    }

    // The stack text of a global called from the first line of a chunk, with those values.
    static QString Stack(const QString& values)
    {
        return QStringLiteral("\r\n callstack:\r\n file=items line=1 : ") + values;
    }
    // A number as the stack text writes it.
    static QString StackNumber(double value) { return QString::number(value, 'g', 6); }
    // A script error line of the globals as the log writes it.
    static QString ScriptError(const QString& text, const QString& values)
    {
        return QStringLiteral("ERROR <SCRIPT> SYSTEM > ") + text + Stack(values);
    }

    // Runs "return <call>" in the package's state: its results, "" for none, or "error: ...".
    // The stack is as high afterwards as before.
    QString Call(const QString& call)
    {
        const int top = lua_gettop(m_L);
        const QByteArray code = (QStringLiteral("return ") + call).toUtf8();
        QString out;
        if (luaL_loadbuffer(m_L, code.constData(), size_t(code.size()), "=items") != LUA_OK ||
            lua_pcall(m_L, 0, LUA_MULTRET, 0) != LUA_OK) {
            out = QStringLiteral("error: ") + QString::fromUtf8(lua_tostring(m_L, -1));
        } else {
            QStringList results;
            for (int i = top + 1; i <= lua_gettop(m_L); ++i) results << Render(i);
            out = results.join(QStringLiteral(", "));
        }
        lua_settop(m_L, top);
        return out;
    }
    // Runs statements; "" or the error.
    QString Run(const QString& code)
    {
        const int top = lua_gettop(m_L);
        const QByteArray bytes = code.toUtf8();
        QString error;
        if (luaL_loadbuffer(m_L, bytes.constData(), size_t(bytes.size()), "=items") != LUA_OK ||
            lua_pcall(m_L, 0, 0, 0) != LUA_OK)
            error = QString::fromUtf8(lua_tostring(m_L, -1));
        lua_settop(m_L, top);
        return error;
    }

    QString Render(int index) const
    {
        switch (lua_type(m_L, index)) {
        case LUA_TNIL: return QStringLiteral("nil");
        case LUA_TBOOLEAN: return lua_toboolean(m_L, index) ? QStringLiteral("true") : QStringLiteral("false");
        case LUA_TNUMBER: return QString::asprintf("%.17g", lua_tonumber(m_L, index));
        case LUA_TSTRING: return QLatin1Char('"') + QString::fromUtf8(lua_tostring(m_L, index)) + QLatin1Char('"');
        case LUA_TTABLE: {
            QStringList elements;
            const int length = int(lua_rawlen(m_L, index));
            for (int i = 1; i <= length; ++i) {
                lua_rawgeti(m_L, index, i);
                elements << Render(lua_gettop(m_L));
                lua_pop(m_L, 1);
            }
            return QLatin1Char('{') + elements.join(QStringLiteral(", ")) + QLatin1Char('}');
        }
        default: return QLatin1String(lua_typename(m_L, lua_type(m_L, index)));
        }
    }

    // The lines of the scripts' errors among the log lines since the last call.
    static QStringList ScriptErrors()
    {
        QStringList found;
        for (const QString& line : Log())
            if (line.contains(QStringLiteral("<SCRIPT> "))) found << line;
        return found;
    }
    static QStringList Containing(const QStringList& lines, const QString& part)
    {
        QStringList found;
        for (const QString& line : lines)
            if (line.contains(part)) found << line;
        return found;
    }

    // The ASK_ADD_ITEM messages handed to channel 0: their items' ids and owners.
    QList<QPair<quint32, quint64>> AddedItems() const
    {
        QList<QPair<quint32, quint64>> added;
        for (S_TMessage* m : m_channel.m_sent) {
            if (m->GetType() != S_TAskAddItem::kType) continue;
            auto* record = dynamic_cast<I_TSynchItem*>(static_cast<S_TItemMessage*>(m)->m_item);
            if (record) added << qMakePair(record->GetID(), record->GetOwner());
        }
        return added;
    }

    C_TItem* Item(quint32 id) const { return m_manager->ItemExists(id) ? m_manager->GetItem(qint32(id)) : nullptr; }
    // The elements of a TLong property, or {-1} without it.
    static QList<qint32> LongsOf(const C_TItem* item, quint16 number)
    {
        const C_TProperty* property = item ? item->FindProperty(number) : nullptr;
        if (!property) return {-1};
        QList<qint32> values;
        for (int i = 0; i < property->GetSize(); ++i) {
            qint32 value = 0;
            property->GetLong(i, value);
            values << value;
        }
        return values;
    }

    C_TFakeChannelSlot m_slot{TChannel::kLogical};
    C_TFakeChannel& m_channel = m_slot.Channel();
    lua_State* m_L = nullptr;
};
