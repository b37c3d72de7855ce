#pragma once
// The renderer world with the event manager's pointer input: layer and sprite items under
// scene 15 (item 65, identity camera: scene (0, 0) is widget point P = (400, 300)), Qt event
// copies pushed as the input object pushes them, and the events delivered through the dispatch
// hook, which answers what the case says. The double-click interval is 400 ms.
//
// After UseScripts the hook is gone: events take the real routes to the items' script objects,
// whose Sprite and Layer methods (the fixture "input_sprites.lua") note what they get.
#include "../renderer/c_trendererworld.h"

#include "c_teventmanager.h"
#include "c_teventmanagerinputprobe.h"
#include "c_teventmanagerprobe.h"
#include "c_tgesturesnapshot.h"
#include "c_tinputprobe.h"
#include "c_tpackagescript.h"
#include "c_tproperty.h"
#include "c_tsceneobject.h"
#include "i_tproperty.h"
#include "tloglevellines.h"
#include "tscripteventtypes.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTouchEvent>

#include <functional>
#include <memory>

class C_TInputWorld : public C_TRendererWorld
{
protected:
    static constexpr quint32 kScene15 = C_TItem::ItemSceneFirst + 15;
    static constexpr quint32 kLocal = C_TItem::ItemFirstLocal;
    static constexpr quint32 kShared = C_TItem::ItemUserDefined;
    static QPoint P(int dx = 0, int dy = 0) { return QPoint(kWidth / 2 + dx, kHeight / 2 + dy); }

    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        QApplication::setDoubleClickInterval(400);
        m_events = m_main->GetEventManager();
        ASSERT_NE(m_events, nullptr);
        m_handler = std::make_unique<C_TScopedDispatchHandler>(m_events, [this](const TEvent& event) {
            m_delivered << event;
            return m_answer ? m_answer(event) : false;
        });
    }
    void TearDown() override { m_handler.reset(); }

    // ---- items
    // A 100 x 100 layer at scene (x, y) with the angle, focusable and movable unless told.
    C_TItem* Layer(quint32 id, float x, float y, bool focus = true, bool move = true, float angle = 0,
                   quint32 parent = kScene15)
    {
        return Placed(id, C_TItem::TypeLayer, x, y, focus, move, angle, parent);
    }
    // The same as an opaque 100 x 100 picture.
    C_TItem* Sprite(quint32 id, float x, float y, bool focus = true, bool move = true, float angle = 0,
                    quint32 parent = kScene15)
    {
        return Placed(id, C_TItem::TypeSprite, x, y, focus, move, angle, parent);
    }
    C_TItem* Placed(quint32 id, quint8 type, float x, float y, bool focus, bool move, float angle, quint32 parent)
    {
        C_TItem* item = MakeItem(id, type);
        item->SetClass(item->GetTypeName());
        item->SetParentID(parent);
        C_TProperty* position =
            item->CreateProperty(I_TProperty::PROPERTY_POSITION_VALUE, I_TProperty::TDouble, 4, true);
        EXPECT_NE(position, nullptr);
        if (position) {
            position->SetDouble(0, x, true);
            position->SetDouble(1, y, true);
            position->SetDouble(2, 1, true);
            position->SetDouble(3, angle, true);
        }
        if (type == C_TItem::TypeSprite) {
            C_TProperty* size = item->CreateProperty(I_TProperty::PROPERTY_SIZE_VALUE, I_TProperty::TDouble, 2, true);
            C_TProperty* picture =
                item->CreateProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE, I_TProperty::TLong, 1, true);
            EXPECT_TRUE(size && picture) << id;
            if (size) {
                size->SetDouble(0, 100, true);
                size->SetDouble(1, 100, true);
            }
            if (picture) picture->SetLong(0, qint32(Picture(Solid(100, 100, QColor(40, 120, 200)))), true);
        }
        if (focus) item->SetFlag(C_TItem::FLAG_FOCUS, true);
        if (move) item->SetFlag(C_TItem::FLAG_MOVE, true);
        EXPECT_TRUE(item->CreateSceneObject(false, false)) << id;
        C_TSceneObject* object = item->GetSceneObject();
        EXPECT_NE(object, nullptr) << id;
        if (object) object->SetSize(100, 100);
        return item;
    }
    C_TItem* Item(quint32 id) const { return dynamic_cast<C_TItem*>(m_manager->GetItem(id)); }

    // ---- input
    void Mouse(QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        m_events->PushMouseEvent(new QMouseEvent(type, QPointF(pos), QPointF(pos), QPointF(pos), button, buttons,
                                                 Qt::NoModifier));
    }
    void Press(const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
    {
        Mouse(QEvent::MouseButtonPress, pos, button, button);
    }
    void MoveTo(const QPoint& pos, Qt::MouseButtons held = Qt::LeftButton)
    {
        Mouse(QEvent::MouseMove, pos, Qt::NoButton, held);
    }
    void Release(const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
    {
        Mouse(QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
    }
    void DoubleClick(const QPoint& pos) { Mouse(QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton); }
    // One touch point of that id in that state.
    void Touch(QEvent::Type type, int id, Qt::TouchPointState state, const QPoint& pos)
    {
        QTouchEvent::TouchPoint point(id);
        point.setState(state);
        point.setPos(QPointF(pos));
        point.setScreenPos(QPointF(pos));
        m_events->PushMouseEvent(new QTouchEvent(type, nullptr, Qt::NoModifier, state, {point}));
    }
    // A gesture's state as a snapshot holds it, its hot spot at widget point P.
    S_TGestureState Gesture(Qt::GestureType type, bool hasHotSpot = true) const
    {
        S_TGestureState state;
        state.m_type = type;
        state.m_hasHotSpot = hasHotSpot;
        state.m_hotSpot = QPointF(Widget()->mapToGlobal(P()));
        return state;
    }
    S_TGestureState Pinch(qreal scale, qreal angle) const
    {
        S_TGestureState state = Gesture(Qt::PinchGesture);
        state.m_scaleFactor = scale;
        state.m_rotationAngle = angle;
        return state;
    }
    S_TGestureState Pan(const QPointF& delta, qreal acceleration, bool hasHotSpot = true) const
    {
        S_TGestureState state = Gesture(Qt::PanGesture, hasHotSpot);
        state.m_panDelta = delta;
        state.m_acceleration = acceleration;
        return state;
    }
    // Binds a touch id to a slot of the input object, as it does for a new finger.
    static void Finger(int slot, int id) { C_TInputProbe::Slot(slot).m_id = id; }
    void Run() { m_events->ManageSystemEvents(); }

    // ---- what was delivered
    // "Name(args)" of an event as the item's script gets it; the item is not named.
    static QString Describe(const TEvent& e)
    {
        const auto xy = [&e] { return QStringLiteral("%1,%2").arg(float(e.m_x)).arg(float(e.m_y)); };
        switch (e.m_type) {
        case TScriptEvent::OnClick: return QStringLiteral("OnClick(%1,%2)").arg(e.m_value).arg(xy());
        case TScriptEvent::ClickSomewhere:
            return QStringLiteral("ClickSomewhere(%1,%2)").arg(e.m_value).arg(e.m_flag ? "true" : "false");
        case TScriptEvent::OnDrag: return QStringLiteral("OnDrag(%1,%2)").arg(e.m_value).arg(xy());
        case TScriptEvent::MousePress: return QStringLiteral("MousePress(%1,%2)").arg(e.m_value).arg(xy());
        case TScriptEvent::MouseUp: return QStringLiteral("MouseUp(%1,%2)").arg(e.m_value).arg(xy());
        case TScriptEvent::MouseDblClick: return QStringLiteral("MouseDblClick(%1,%2)").arg(e.m_value).arg(xy());
        case TScriptEvent::MouseDblClickSomewhere:
            return QStringLiteral("MouseDblClickSomewhere(%1,%2)").arg(e.m_value).arg(e.m_flag ? "true" : "false");
        case TScriptEvent::MouseEnter: return QStringLiteral("MouseEnter(%1)").arg(xy());
        case TScriptEvent::MouseLeave: return QStringLiteral("MouseLeave(%1)").arg(xy());
        case TScriptEvent::MouseMove: return QStringLiteral("MouseMove(%1)").arg(xy());
        case TScriptEvent::MouseLongTouch: return QStringLiteral("MouseLongTouch(%1,%2)").arg(e.m_value).arg(xy());
        case TScriptEvent::TouchPress: return QStringLiteral("TouchPress(%1,%2)").arg(e.m_value).arg(xy());
        case TScriptEvent::TouchUp: return QStringLiteral("TouchUp(%1,%2)").arg(e.m_value).arg(xy());
        case TScriptEvent::TouchDblTap: return QStringLiteral("TouchDblTap(%1,%2)").arg(e.m_value).arg(xy());
        case TScriptEvent::TouchMove: return QStringLiteral("TouchMove(%1,%2)").arg(e.m_value).arg(xy());
        default: break;
        }
        QString text = QStringLiteral("%1(%2").arg(e.m_type).arg(xy());
        for (float v : e.m_values) text += QStringLiteral(",%1").arg(v);
        if (e.m_type == TScriptEvent::GestureSwipe) text += QStringLiteral(",%1,%2").arg(e.m_value).arg(e.m_value2);
        return text + QLatin1Char(')');
    }
    // What the item got, in order; takes nothing away.
    QStringList To(quint32 id) const
    {
        QStringList out;
        for (const TEvent& e : m_delivered)
            if (e.m_itemId == id) out << Describe(e);
        return out;
    }
    // Delivered events that named an item (copies included).
    int ItemDeliveries() const
    {
        int count = 0;
        for (const TEvent& e : m_delivered)
            if (e.m_itemId) ++count;
        return count;
    }
    // Events that named no item but carried this code.
    int Unaddressed(int code) const
    {
        int count = 0;
        for (const TEvent& e : m_delivered)
            if (!e.m_itemId && e.m_type == code) ++count;
        return count;
    }
    // The posted events of that code since the case began.
    QList<TEvent> Posted(int code) const
    {
        QList<TEvent> out;
        for (const TEvent& e : m_events->GetPosted())
            if (e.m_type == code) out << e;
        return out;
    }

    // ---- through the scripts
    void UseScripts()
    {
        m_handler.reset();
        ASSERT_EQ(PackageScript::InstallNotes(), QString());
        ASSERT_EQ(PackageScript::RunFixture("input_sprites.lua"), QString());
    }
    static QString Script(const QByteArray& code) { return PackageScript::Run(code); }
    // One step of the event manager: held presses, the posted events, then the queued input.
    void Deliver() { m_events->Update(); }
    // "Name(arg,...)" of each call of the item's script methods, in order, since the last Forget.
    QStringList Heard(quint32 id)
    {
        m_heard << PackageScript::TakeNotes();
        const QString prefix = QString::number(id) + QLatin1Char(' ');
        QStringList out;
        for (const QString& note : qAsConst(m_heard))
            if (note.startsWith(prefix)) out << note.mid(prefix.size());
        return out;
    }
    void Forget()
    {
        PackageScript::TakeNotes();
        m_heard.clear();
    }

    C_TEventManager* m_events = nullptr;
    QList<TEvent> m_delivered;
    std::function<bool(const TEvent&)> m_answer;
    std::unique_ptr<C_TScopedDispatchHandler> m_handler;
    QStringList m_heard;  // script notes taken so far
};
