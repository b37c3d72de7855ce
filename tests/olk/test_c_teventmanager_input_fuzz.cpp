// Seeded random pointer input, drags, grants and refusals, deletions of the items the slots
// name, registrations changed from handlers, and resets. Nothing may crash (the sanitizer
// twin runs it too), no event may name an item that is gone when it is delivered, and every
// slot is idle after a final release of every pointer.
#include "c_tinputworld.h"

#include "../synch/c_tfakechannelslot.h"

#include "c_tclientsynchitem.h"
#include "c_tpackage.h"
#include "c_tpackageprobe.h"
#include "s_tretacquire.h"
#include "tchannels.h"

#include <QRandomGenerator>

namespace test_c_teventmanager_input_fuzz {

constexpr quint64 kMe = 0x42;
constexpr int kFingerBase = 100;  // slot s holds finger id kFingerBase + s

// One generator with a fixed seed drives both the test loop and the event handler, so a run
// repeats only while the draws stay the same: adding or removing one draw changes everything after
// it. The pool may hold ids of items that a handler has deleted, so an id taken from it need not
// exist.
class EventManagerInputFuzz : public C_TInputWorld
{
protected:
    void SetUp() override
    {
        C_TInputWorld::SetUp();
        m_channel.OpenAs(kMe, 0);
        // The fingers take the slots from 1 up; slot 0 is left out here and gets its final release
        // through the mouse.
        for (int s = 1; s < C_TEventManager::kPointerSlotCount; ++s) Finger(s, kFingerBase + s);
        for (int i = 0; i < kPool; ++i) m_pool << NewItem();
        m_container = NewItem();
        m_events->SetDragContainer(0, m_container);
        Steps(2);
        // Until here NewItem restores the package to not started; from now on it restores it to
        // started.
        m_started = true;
        Started(true);
    }
    void TearDown() override
    {
        Started(false);
        C_TInputWorld::TearDown();
    }

    static constexpr int kPool = 8;

    static void Started(bool on)
    {
        if (C_TPackage* package = I_TPackageManager::Get()->GetCurrentPackage())
            C_TPackageProbe::SetStarted(*package, on);
    }
    // A new item on a 4 x 2 grid of places, shared (free or the local user's) or local; made
    // as before the start, so that its flags take.
    quint32 NewItem()
    {
        // For m_next = 5 the place is 5, the id is kShared + 15 and the centre is (-100, 100).
        const int place = int(m_next % 8);
        const bool shared = m_next % 3 != 0;
        // The counter only grows, so a deleted item's number is not given out again; a reused one
        // would hide an event sent to a gone item.
        const quint32 id = (shared ? kShared : kLocal) + 10 + m_next++;
        const bool started = m_started;
        Started(false);
        C_TItem* item = Layer(id, -300 + 200 * (place % 4), -100 + 200 * (place / 4));
        // m_next is already incremented here: item number 4 is shared and sees 5, so it becomes
        // the local user's, while number 5 sees 6 and stays free.
        if (shared && m_next % 2) item->ForceOwner(kMe);
        Started(started);
        return id;
    }
    QPoint RandomPoint()
    {
        // One point in six falls anywhere in a wide rectangle, negative coordinates included; the
        // others lie within 60 of a place's centre, so that they mostly aim at items.
        if (m_rng.bounded(6) == 0) return QPoint(m_rng.bounded(-100, 900), m_rng.bounded(-100, 700));
        const int place = m_rng.bounded(8);
        return P(-300 + 200 * (place % 4) + m_rng.bounded(-60, 60), -100 + 200 * (place / 4) + m_rng.bounded(-60, 60));
    }
    quint32 RandomId()
    {
        // NewItem counts up from kShared + 10, so these ids stay unused as long as fewer than 4990
        // items are made.
        if (m_rng.bounded(8) == 0) return quint32(m_rng.bounded(1000)) + kShared + 5000;  // never made
        return m_pool.at(m_rng.bounded(m_pool.size()));
    }
    Qt::MouseButton RandomButton()
    {
        static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton, Qt::LeftButton, Qt::RightButton,
                                                  Qt::MiddleButton, Qt::BackButton};
        return buttons[m_rng.bounded(6)];
    }
    // Deletes one of the items a slot names, or a pool item, or the container; keeps the pool
    // full with new items.
    void DeleteSomething()
    {
        QList<quint32> named;
        for (int s = 0; s < C_TEventManager::kPointerSlotCount; ++s)
            named << C_TEventManagerInputProbe::Hover(*m_events, s) << C_TEventManagerInputProbe::Pressed(*m_events, s)
                  << C_TEventManagerInputProbe::Pending(*m_events, s) << C_TEventManagerInputProbe::Dragged(*m_events, s);
        named << m_container;
        named.removeAll(0);
        // With slots naming items, one draw in three still takes a random id; an item named by
        // several slots is listed, and so likely to be picked, several times.
        const quint32 id = named.isEmpty() || m_rng.bounded(3) == 0 ? RandomId() : named.at(m_rng.bounded(named.size()));
        m_manager->DeleteItem(id);
        if (m_pool.removeAll(id)) m_pool << NewItem();
        // Half the time the container is not replaced, and m_container keeps the id of the deleted
        // item, which later calls may pick again.
        if (id == m_container && m_rng.bounded(2)) {
            m_container = NewItem();
            m_events->SetDragContainer(m_rng.bounded(2) ? 0 : m_rng.bounded(9), m_container);
        }
    }

    C_TFakeChannelSlot m_channel{TChannel::kLogical};
    QRandomGenerator m_rng{20261218};
    QList<quint32> m_pool;
    quint32 m_container = 0;
    quint32 m_next = 0;
    bool m_started = false;
};

TEST_F(EventManagerInputFuzz, RandomInputDragsAndDeletionsLeaveIdleSlots)
{
    int toGoneItems = 0;
    int deliveries = 0;
    m_answer = [&](const TEvent& e) {
        ++deliveries;
        // This must come before the switch, whose own deletion would otherwise count as a delivery
        // to a gone item.
        if (e.m_itemId && !m_manager->ItemExists(e.m_itemId)) ++toGoneItems;
        switch (m_rng.bounded(12)) {
        case 0: m_events->RegisterItemEvent(int(m_rng.bounded(1, 29)), RandomId()); break;
        // This removes the registration for the very event being delivered.
        case 1: m_events->UnregisterItemEvent(e.m_type, e.m_itemId); break;
        case 2:
            if (e.m_itemId) m_manager->DeleteItem(e.m_itemId);
            break;
        case 3:
            if (e.m_type == TScriptEvent::OnDrag && e.m_itemId)
                m_events->StartDrag(e.m_itemId, QPointF(e.m_x, e.m_y), qBound(0, e.m_value - 1, 8));
            break;
        default: break;
        }
        return m_rng.bounded(2) == 0;
    };
    for (int step = 0; step < 3000; ++step) {
        switch (m_rng.bounded(14)) {
        case 0:
        case 1: Press(RandomPoint(), RandomButton()); break;
        case 2:
        case 3: Release(RandomPoint(), RandomButton()); break;
        case 4: MoveTo(RandomPoint(), m_rng.bounded(2) ? Qt::LeftButton : Qt::NoButton); break;
        case 5: DoubleClick(RandomPoint()); break;
        case 6: {
            static const Qt::TouchPointState states[] = {Qt::TouchPointPressed, Qt::TouchPointMoved,
                                                         Qt::TouchPointReleased, Qt::TouchPointStationary};
            static const QEvent::Type types[] = {QEvent::TouchBegin, QEvent::TouchUpdate, QEvent::TouchEnd,
                                                 QEvent::TouchCancel};
            // 7777 is a finger that SetUp bound to no slot; the others are 101 to 108.
            const int id = m_rng.bounded(6) == 0 ? 7777 : kFingerBase + m_rng.bounded(1, 9);
            // The event type and the point state are drawn apart, so contradictory pairs occur,
            // such as a TouchBegin whose point is released.
            Touch(types[m_rng.bounded(4)], id, states[m_rng.bounded(4)], RandomPoint());
            break;
        }
        case 7: {
            S_TGestureState g;
            static const Qt::GestureType types[] = {Qt::TapGesture, Qt::PanGesture, Qt::PinchGesture, Qt::SwipeGesture};
            g.m_type = types[m_rng.bounded(4)];
            g.m_hasHotSpot = m_rng.bounded(4) != 0;
            g.m_hotSpot = QPointF(Widget()->mapToGlobal(RandomPoint()));
            m_events->PushMouseEvent(new C_TGestureSnapshot({g}));
            break;
        }
        // The slot runs from -1 to 9, one past each end of the 0 to 8 used for the drag container,
        // and the item may be gone or never made.
        case 8: m_events->StartDrag(RandomId(), QPointF(m_rng.bounded(20), m_rng.bounded(20)), m_rng.bounded(-1, 10)); break;
        case 9: {
            // The room server answers for an item some slot may wait for.
            quint32 id = RandomId();
            // The loop does not stop at a hit, so the last slot that wins its draw counts: with
            // slots 2 and 5 waiting, 5 is taken half the time, 2 a quarter, and the random id
            // otherwise.
            for (int s = 0; s < C_TEventManager::kPointerSlotCount; ++s)
                if (C_TEventManagerInputProbe::Pending(*m_events, s) && m_rng.bounded(2))
                    id = C_TEventManagerInputProbe::Pending(*m_events, s);
            S_TRetAcquire answer;
            answer.m_OK = m_rng.bounded(3) != 0;
            answer.m_itemsID = {id};
            answer.m_senderId = m_rng.bounded(4) ? kMe : 0x99;
            C_TClientSynchItem::GetInstance()->ReceiveMessage(&answer);
            // The drag is continued after refusals and after answers for the other sender too.
            m_events->ContinuePendingDrag(id);
            break;
        }
        case 10: DeleteSomething(); break;
        case 11:
            // About one step in 280 resets, some ten in a run, so that state can build up in
            // between.
            if (m_rng.bounded(20) == 0) m_events->ResetInput();
            break;
        case 12: m_events->PostHeldPresses(); break;
        default:
            m_clock->Advance(m_rng.bounded(0, 300));
            Run();
            break;
        }
        if (step % 50 == 0) Step();
    }
    Run();
    // The final release of every pointer, past any double-click window.
    m_clock->Advance(1000);
    Release(P(), Qt::LeftButton);
    for (int s = 1; s < C_TEventManager::kPointerSlotCount; ++s)
        Touch(QEvent::TouchEnd, kFingerBase + s, Qt::TouchPointReleased, P());
    Run();
    Steps(2);
    // Without enough deliveries the zero below would prove nothing.
    EXPECT_GT(deliveries, 1000);
    EXPECT_EQ(toGoneItems, 0);
    EXPECT_TRUE(C_TEventManagerInputProbe::AllIdle(*m_events));
}

}  // namespace test_c_teventmanager_input_fuzz
