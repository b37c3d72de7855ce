#pragma once
// The renderer world with what the line tests add: the local user at slot 0 of a fake
// channel 0 that keeps every request, the scripts' state of the loaded package to run the
// draw globals, picture items of the test scene, pointer slot 0 set by hand, and a full
// frame (update, repaint, the hit tests, an export render).
#include "../synch/c_tfakechannelslot.h"
#include "c_tinputprobe.h"
#include "c_titemsprite.h"
#include "c_tluabridge.h"
#include "c_tpackage.h"
#include "c_tproperty.h"
#include "tpropertyvalues.h"
#include "c_trendererworld.h"
#include "c_tsceneobject.h"
#include "i_tpackagemanager.h"
#include "i_tproperty.h"
#include "s_taskrelease.h"
#include "tchannels.h"
#include "tloglevellines.h"
#include "tpropertyids.h"

#include <QList>

#include <lua.hpp>

class C_TLineTestWorld : public C_TRendererWorld
{
protected:
    static constexpr quint64 kLocal = 0x1A2B;
    // The item of the test scene (15).
    static constexpr quint32 kSceneItem = C_TItem::ItemSceneFirst + kTestScene;

    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        if (HasFatalFailure()) return;
        m_logical.OpenAs(kLocal, 0);
        ASSERT_NE(Lua(), nullptr);
        Log();
    }
    void TearDown() override
    {
        m_logical.Close();
        C_TRendererWorld::TearDown();
    }

    static QStringList Log() { return TestLogLines::TakeLevelAndText(); }
    static int CountLines(const QStringList& lines, const QString& part)
    {
        int n = 0;
        for (const QString& line : lines) n += line.contains(part) ? 1 : 0;
        return n;
    }

    // ---- scripts
    static lua_State* Lua()
    {
        C_TPackage* package = I_TPackageManager::Get() ? I_TPackageManager::Get()->GetCurrentPackage() : nullptr;
        C_TLUABridge* bridge = package ? package->GetScriptBridge() : nullptr;
        return bridge ? bridge->GetLuaState() : nullptr;
    }
    // "return <expression>": its first result as an integer, or -1 on an error.
    static qint64 Eval(const QString& expression)
    {
        lua_State* L = Lua();
        const int top = lua_gettop(L);
        const QByteArray code = (QStringLiteral("return ") + expression).toUtf8();
        qint64 result = -1;
        if (luaL_loadbuffer(L, code.constData(), size_t(code.size()), "=lines") == LUA_OK && lua_pcall(L, 0, 1, 0) == LUA_OK)
            result = lua_isnumber(L, -1) ? qint64(lua_tointeger(L, -1)) : 0;
        lua_settop(L, top);
        return result;
    }

    // ---- items
    // An item of the test scene (or under `parent`) owned by the local user at (x, y, z).
    C_TItem* Owned(quint32 id, quint8 type, double x, double y, float z, quint32 parent = kSceneItem)
    {
        C_TItem* item = MakeItem(id, type);
        item->TryAcquire(kLocal);
        item->SetParentID(parent);
        SetFloats(item, I_TProperty::PROPERTY_POSITION_VALUE, {float(x), float(y), z, 0});
        return item;
    }
    // An opaque picture item of size w x h showing a source picture of sw x sh, with its
    // scene object.
    C_TItem* Picture(quint32 id, double x, double y, float z, int w, int h, int sw, int sh,
                     quint32 parent = kSceneItem, const QColor& fill = QColor(0, 0, 255))
    {
        C_TItem* item = Owned(id, C_TItem::TypeSprite, x, y, z, parent);
        const quint32 picture = C_TRendererWorld::Picture(Solid(sw, sh, fill));
        SetLongs(item, I_TProperty::PROPERTY_RESSOURCE_VALUE, {qint32(picture)});
        SetFloats(item, I_TProperty::PROPERTY_SIZE_VALUE, {float(w), float(h)});
        EXPECT_TRUE(item->CreateSceneObject(false, false)) << id;
        return item;
    }
    // A property of floats or integers made or replaced as the item's own values (no change
    // is asked for).
    static void SetFloats(C_TItem* item, quint16 id, const QList<float>& values)
    {
        C_TProperty* p = item->FindProperty(id);
        if (!p) p = item->CreateProperty(id, I_TProperty::TDouble, quint16(values.size()), false);
        ASSERT_NE(p, nullptr) << id;
        p->Resize(quint16(values.size()));
        for (int i = 0; i < values.size(); ++i) p->SetDouble(i, values[i], true);
    }
    static void SetLongs(C_TItem* item, quint16 id, const QList<qint32>& values)
    {
        C_TProperty* p = item->FindProperty(id);
        if (!p) p = item->CreateProperty(id, I_TProperty::TLong, quint16(values.size()), false);
        ASSERT_NE(p, nullptr) << id;
        p->Resize(quint16(values.size()));
        for (int i = 0; i < values.size(); ++i) p->SetLong(i, values[i], true);
    }
    static QList<float> FloatsOf(const C_TItem* item, quint16 id) { return TestPropertyValues::FloatsOf(item, id); }

    // ---- pointer slot 0, in widget pixels
    static void Press(int x, int y)
    {
        S_TPointerSlot& slot = C_TInputProbe::Slot(0);
        slot.m_x = x;
        slot.m_y = y;
        slot.m_pressed = true;
    }
    static void MovePointer(int x, int y)
    {
        S_TPointerSlot& slot = C_TInputProbe::Slot(0);
        slot.m_x = x;
        slot.m_y = y;
    }
    static void Lift() { C_TInputProbe::Slot(0).m_pressed = false; }

    // ---- requests handed to channel 0
    QList<quint32> Released()
    {
        QList<quint32> ids;
        for (S_TMessage* m : m_logical.Channel().m_sent) {
            if (m->GetType() != S_TAskRelease::kType) continue;
            const auto* release = dynamic_cast<const S_TItemMessage*>(m);
            C_TItem record(nullptr, 0);
            ids << (release && release->m_item && record.Deserialize(release->m_item->Serialize()) ? record.GetID() : 0);
        }
        return ids;
    }

    // ---- frames
    // A step, then what a frame does besides: the hit tests over the widget and an export.
    void FullFrame()
    {
        FullStep();
        for (C_TSceneObject* object : Scene()->GetObjects()) {
            for (const QPoint& p : {QPoint(400, 300), QPoint(450, 300), QPoint(0, 0), QPoint(799, 599)}) {
                object->HitTest(p.x(), p.y(), 0);
                object->HitTest(p.x(), p.y(), 8);
            }
        }
        Scene()->FindObjectAt(400, 300, 0, nullptr, -1, 0);
        EXPECT_FALSE(Display()->RenderSceneToPixmap(200, 150, 255, true).isNull());
    }

    C_TFakeChannelSlot m_logical{TChannel::kLogical};
};
