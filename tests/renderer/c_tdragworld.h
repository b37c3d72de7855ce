#pragma once
// The world of the drag-and-drop checks: the renderer world (800 x 600 widget, scene 15 under
// an identity camera, the item manager with the system items) running the "DropFixture"
// package, whose drop methods note their calls through OLK.Test.Note, with the local user
// kLocal at slot 0 on a fake channel 0 that keeps every request sent. Objects are Layer items
// (a dummy sprite that is hit inside its rectangle) owned by the local user unless said.
#include "../synch/c_tfakechannelslot.h"
#include "c_tcalltracerecorder.h"
#include "c_tluabridge.h"
#include "c_tpackage.h"
#include "c_teventmanager.h"
#include "c_titem.h"
#include "c_titemsprite.h"
#include "c_titemmanager.h"
#include "c_tproperty.h"
#include "c_trendererworld.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "i_tpackagemanager.h"
#include "i_tproperty.h"
#include "slb.h"
#include "tchannels.h"
#include "tloglevellines.h"
#include "tpropertyfill.h"
#include "tscriptbundles.h"
#include "tscriptnotes.h"
#include "tsystemutils.h"

#include <QList>
#include <QStringList>
#include <lua.hpp>

#include <initializer_list>


class C_TDragWorld : public C_TRendererWorld
{
protected:
    static constexpr quint64 kLocal = 0x1A2B;
    static constexpr quint64 kOther = 0x77;
    static constexpr quint32 kSceneItem = 65;  // scene 15
    // Shared ids of the local user's block, clear of the ones the manager hands out.
    static constexpr quint32 kFirst = 3355600;

    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        if (HasFatalFailure()) return;
        m_logical.OpenAs(kLocal, 0);
        const QString bundle = QStringLiteral("Packages/DropFixture.dat");
        ASSERT_TRUE(TestSupport::InstallTestBundle(QStringLiteral("DropFixture.dat"), bundle));
        ASSERT_TRUE(RegisterResourceFile(GetAppDataLocation() + bundle));
        // Before the package's state is made: the state takes the natives registered by then.
        OLK::setFunction("Test::Note", &TestSupport::ScriptNote);
        I_TPackageManager::Get()->StopPackage();
        ASSERT_TRUE(m_main->LoadPackage(QStringLiteral("DropFixture")));
        MakeSystemItems();
        m_scene = Scene();
        ASSERT_NE(m_scene, nullptr);
        ASSERT_EQ(m_scene->GetID(), int(kSceneItem));
        TestSupport::ScriptNotes().clear();
        ClearSent();
        TestLogLines::TakeLevelAndText();
    }
    void TearDown() override
    {
        m_logical.Close();
        C_TRendererWorld::TearDown();
    }

    // A Layer item of size w x h at (x, y, z) under the parent item, with its scene object
    // and the flags given; owned by the owner (0: nobody).
    C_TItem* Box(quint32 id, quint32 parent, double x, double y, double w, double h, int z = 0,
                 std::initializer_list<int> flags = {}, quint64 owner = kLocal)
    {
        C_TItem* item = MakeItem(id, C_TItem::TypeLayer);
        item->TryAcquire(kLocal);
        item->SetParentID(parent);
        Floats(item, I_TProperty::PROPERTY_POSITION_VALUE, {float(x), float(y), float(z), 0});
        Floats(item, I_TProperty::PROPERTY_SIZE_VALUE, {float(w), float(h)});
        for (int flag : flags) item->SetFlag(quint16(flag), true);
        EXPECT_TRUE(item->CreateSceneObject(false, false)) << id;
        if (owner != kLocal) item->TryAcquire(owner);
        if (C_TSceneObject* object = item->GetSceneObject()) {
            object->UpdateVisibility();
            if (object->GetSprite()) object->GetSprite()->Update();
        }
        return item;
    }
    static C_TProperty* Floats(C_TItem* item, quint16 id, const QList<float>& values)
    {
        return TPropertyFill::SetFloats(item, id, values);
    }
    static float Element(const C_TItem* item, quint16 id, int index)
    {
        float v = -12345;
        item->GetPropertyValue(id, index, v);
        return v;
    }
    C_TItem* Item(quint32 id) const { return m_manager->GetTableItem(id); }
    C_TSceneObject* Object(quint32 id) const
    {
        C_TItem* item = Item(id);
        return item ? item->GetSceneObject() : nullptr;
    }
    // Every object drawn where it is now: the sprites' geometry follows the objects.
    void Settle()
    {
        for (C_TSceneObject* object : m_scene->GetObjects()) {
            object->UpdateVisibility();
            if (object->GetSprite()) object->GetSprite()->Update();
        }
    }
    static QPointF Global(const C_TSceneObject* object)
    {
        QPointF p;
        double angle = 0;
        object->GetGlobalTransform(p, angle);
        return p;
    }

    // Runs a chunk in the package's state: "" or the error.
    static QString RunLua(const QString& code)
    {
        C_TPackage* package = I_TPackageManager::Get()->GetCurrentPackage();
        C_TLUABridge* bridge = package ? package->GetScriptBridge() : nullptr;
        lua_State* L = bridge ? bridge->GetLuaState() : nullptr;
        if (!L) return QStringLiteral("no state");
        const int top = lua_gettop(L);
        const QByteArray bytes = code.toUtf8();
        QString error;
        if (luaL_loadbuffer(L, bytes.constData(), size_t(bytes.size()), "=drag") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
            error = QString::fromUtf8(lua_tostring(L, -1));
        lua_settop(L, top);
        return error;
    }
    // The handler of the method on the item deletes the items listed.
    static void DeleteIn(const char* method, quint32 id, const QList<quint32>& victims)
    {
        QStringList list;
        for (quint32 v : victims) list << QString::number(v);
        EXPECT_EQ(RunLua(QStringLiteral("DELETE['%1 %2'] = {%3}").arg(QLatin1String(method)).arg(id).arg(list.join(QLatin1Char(',')))),
                  QString());
    }

    // ---- what went out and what the scripts heard
    QList<S_TMessage*> Sent(quint16 type)
    {
        QList<S_TMessage*> out;
        for (S_TMessage* m : m_logical.Channel().m_sent)
            if (m->GetType() == type) out << m;
        return out;
    }
    void ClearSent() { m_logical.Channel().ClearSent(); }
    static QStringList Notes() { return TestSupport::ScriptNotes(); }
    static void ClearNotes() { TestSupport::ScriptNotes().clear(); }
    // The event manager's next update delivers what was queued.
    void DeliverEvents()
    {
        if (C_TEventManager* events = m_main->GetEventManager()) events->Update();
    }
    // The lines logged since the last call that hold the part, as "LEVEL text".
    static QStringList LogLines(const QString& part)
    {
        QStringList out;
        for (const QString& line : TestLogLines::TakeLevelAndText())
            if (line.contains(part)) out << line;
        return out;
    }
    // The drops' lines logged since the last call.
    static QStringList ReleaseLines() { return LogLines(QStringLiteral("Object ID : ")); }

    C_TFakeChannelSlot m_logical{TChannel::kLogical};
    C_TScene* m_scene = nullptr;
};
