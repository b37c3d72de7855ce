// Drags that scripts start: a writable item is carried at once, a shared one waits for the
// room server's grant on the fake channel 0 and is carried or given back, the container is
// kept by id, and the release of the pointer ends it. The package counts as started, so a
// free shared item is not writable until granted. The last cases take the real routes: the
// items' script methods start the drags from OnDrag and hear the answers.
#include "c_tinputworld.h"

#include "../synch/c_tfakechannelslot.h"

#include "c_tcalltracerecorder.h"
#include "c_tclientsynchitem.h"
#include "c_tpackage.h"
#include "c_tpackageprobe.h"
#include "s_taskacquire.h"
#include "s_taskrelease.h"
#include "s_tretacquire.h"
#include "tchannels.h"

namespace test_c_teventmanager_input_drags {

constexpr quint64 kMe = 0x42;
constexpr quint64 kOther = 0x77;
constexpr quint16 kAskAcquire = S_TAskAcquire::kType;
constexpr quint16 kAskRelease = S_TAskRelease::kType;

class EventManagerDrags : public C_TInputWorld
{
protected:
    void SetUp() override
    {
        C_TInputWorld::SetUp();
        m_channel.OpenAs(kMe, 0);
        K = Layer(kLocal + 1, 300, 200, false, false)->GetID();
        L = Layer(kLocal + 2, -200, 0)->GetID();
        F = Layer(kShared + 1, 0, 0)->GetID();
        G = Layer(kShared + 2, 200, 0)->GetID();
        Steps(2);
        ASSERT_NE(I_TPackageManager::Get()->GetCurrentPackage(), nullptr);
        Started(true);
        ASSERT_FALSE(Item(F)->CanWrite());
        m_events->SetDragContainer(0, K);
        m_channel.Channel().ClearSent();
        TestSupport::TraceClear();
    }
    void TearDown() override
    {
        Started(false);
        C_TInputWorld::TearDown();
    }
    static void Started(bool on)
    {
        if (C_TPackage* package = I_TPackageManager::Get()->GetCurrentPackage())
            C_TPackageProbe::SetStarted(*package, on);
    }
    // The ids of each sent message of that type, in order.
    QList<QList<quint32>> Sent(quint16 type)
    {
        QList<QList<quint32>> out;
        for (const S_TMessage* m : m_channel.Channel().m_sent) {
            if (m->GetType() != type) continue;
            if (const auto* ask = dynamic_cast<const S_TAskAcquire*>(m))
                out << QList<quint32>(ask->m_itemsID.begin(), ask->m_itemsID.end());
            else
                out << QList<quint32>();
        }
        return out;
    }
    // The room server's answer to an acquisition.
    static void Answer(quint32 id, bool granted, quint64 owner = kMe)
    {
        S_TRetAcquire answer;
        answer.m_OK = granted;
        answer.m_itemsID = {id};
        answer.m_senderId = owner;
        C_TClientSynchItem::GetInstance()->ReceiveMessage(&answer);
    }
    bool HangsUnder(quint32 item, quint32 container)
    {
        C_TSceneObject* object = Item(item) ? Item(item)->GetSceneObject() : nullptr;
        return object && Item(container) && object->GetParentObject() == Item(container)->GetSceneObject();
    }
    static float Z(C_TItem* item)
    {
        float z = -1;
        item->GetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, 2, z);
        return z;
    }
    static int Count(const QString& entry) { return TestSupport::TraceCount(entry); }

    C_TFakeChannelSlot m_channel{TChannel::kLogical};
    quint32 K = 0;  // the container of slot 0
    quint32 L = 0;  // a local item
    quint32 F = 0;  // free shared items
    quint32 G = 0;
};

TEST_F(EventManagerDrags, AWritableItemIsCarriedAtOnceAndDroppedAtTheRelease)
{
    Press(P(-200, 0));
    Run();
    m_events->StartDrag(L, QPointF(5, -3), 0);
    EXPECT_TRUE(Sent(kAskAcquire).isEmpty());
    EXPECT_EQ(C_TEventManagerInputProbe::Dragged(*m_events, 0), L);
    EXPECT_TRUE(HangsUnder(L, K));
    EXPECT_EQ(Item(L)->GetSceneObject()->GetPos(), QPointF(5, -3));
    EXPECT_EQ(Z(Item(L)), 0.0f);

    m_delivered.clear();
    Release(P(-180, 10));
    Run();
    EXPECT_EQ(Count(QStringLiteral("C_TSceneObject::Release(false)")), 1);
    // The drop tells the item at once where it landed (OnAttach, 5), then the release comes.
    const QStringList got = To(L);
    ASSERT_EQ(got.size(), 2) << got.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(got[0].startsWith(QStringLiteral("%1(").arg(TScriptEvent::OnAttach))) << got[0].toStdString();
    EXPECT_TRUE(got[1].startsWith(QStringLiteral("MouseUp(1,"))) << got[1].toStdString();
    EXPECT_TRUE(Sent(kAskRelease).isEmpty()) << "the item stays with the user";
    EXPECT_TRUE(C_TEventManagerInputProbe::AllIdle(*m_events));
}

TEST_F(EventManagerDrags, ASharedItemWaitsForTheGrantThenIsCarried)
{
    m_events->StartDrag(F, QPointF(7, 8), 0);
    EXPECT_EQ(Sent(kAskAcquire), QList<QList<quint32>>({{F}}));
    EXPECT_EQ(C_TEventManagerInputProbe::Pending(*m_events, 0), F);
    EXPECT_EQ(C_TEventManagerInputProbe::Dragged(*m_events, 0), 0u);

    Answer(F, true);
    ASSERT_TRUE(Item(F)->CanWrite());
    // The grant's OnAcquire continues the drag where it is posted.
    m_events->ContinuePendingDrag(F);
    EXPECT_EQ(C_TEventManagerInputProbe::Pending(*m_events, 0), 0u);
    EXPECT_EQ(C_TEventManagerInputProbe::Dragged(*m_events, 0), F);
    EXPECT_TRUE(HangsUnder(F, K));
    EXPECT_EQ(Item(F)->GetSceneObject()->GetPos(), QPointF(7, 8));
    EXPECT_FALSE(Posted(TScriptEvent::OnAcquire).isEmpty());
    EXPECT_TRUE(Sent(kAskRelease).isEmpty());
}

// An item of 3-D iso look is carried by its centre.
TEST_F(EventManagerDrags, AnIsoItemIsGrabbedAtItsCentre)
{
    Started(false);
    Item(F)->SetFlag(C_TItem::FLAG_3D_ISO, true);
    Started(true);
    m_events->StartDrag(F, QPointF(7, 8), 2);
    EXPECT_EQ(C_TEventManagerInputProbe::GrabPoint(*m_events, 2), QPointF(0, 0));
}

// Without a container, or with one deleted while the grant was awaited, the item goes back.
TEST_F(EventManagerDrags, WithoutAContainerTheGrantedItemIsReleased)
{
    for (const bool deleted : {false, true}) {
        const quint32 item = deleted ? G : F;
        if (!deleted) m_events->SetDragContainer(0, 0);
        m_events->StartDrag(item, QPointF(1, 1), 0);
        ASSERT_EQ(C_TEventManagerInputProbe::Pending(*m_events, 0), item);
        if (deleted) {
            ASSERT_TRUE(m_manager->DeleteItem(K));
        }
        m_channel.Channel().ClearSent();
        Answer(item, true);
        m_events->ContinuePendingDrag(item);
        EXPECT_EQ(Sent(kAskRelease).size(), 1) << deleted;
        EXPECT_EQ(C_TEventManagerInputProbe::Pending(*m_events, 0), 0u) << deleted;
        EXPECT_EQ(C_TEventManagerInputProbe::Dragged(*m_events, 0), 0u) << deleted;
        if (!deleted) m_events->SetDragContainer(0, K);
    }
}

// A refusal leaves the slot waiting until the button is released, which gives the item back
// without a drop.
TEST_F(EventManagerDrags, ARefusedItemWaitsForTheReleaseAndIsGivenBack)
{
    Press(P());
    Run();
    m_events->StartDrag(F, QPointF(0, 0), 0);
    Answer(F, false);
    EXPECT_EQ(C_TEventManagerInputProbe::Pending(*m_events, 0), F);
    EXPECT_FALSE(Posted(TScriptEvent::OnAcquireRefused).isEmpty());
    m_delivered.clear();
    Release(P());
    Run();
    int beforeRelease = 0;
    for (const TEvent& e : m_delivered)
        if (e.m_type == TScriptEvent::BeforeRelease && e.m_itemId == F) ++beforeRelease;
    EXPECT_EQ(beforeRelease, 1);
    EXPECT_EQ(Sent(kAskRelease).size(), 1);
    EXPECT_EQ(Count(QStringLiteral("C_TSceneObject::Release(false)")), 0);
    EXPECT_TRUE(C_TEventManagerInputProbe::AllIdle(*m_events));
}

// An acquisition for another user, or one no slot waits for, gives the waiting item back or
// changes nothing.
TEST_F(EventManagerDrags, AGrantToAnotherUserGivesTheWaitingItemBack)
{
    m_events->StartDrag(F, QPointF(0, 0), 4);
    Answer(F, true, kOther);
    m_events->ContinuePendingDrag(F);
    EXPECT_EQ(C_TEventManagerInputProbe::Pending(*m_events, 4), 0u);
    EXPECT_EQ(C_TEventManagerInputProbe::Dragged(*m_events, 4), 0u);
    m_events->ContinuePendingDrag(G);
    m_events->ContinuePendingDrag(0);
    EXPECT_TRUE(C_TEventManagerInputProbe::AllIdle(*m_events));
}

TEST_F(EventManagerDrags, ASecondDragInTheSlotReleasesTheFirstPendingItem)
{
    m_events->StartDrag(F, QPointF(0, 0), 0);
    m_events->StartDrag(F, QPointF(0, 0), 0);
    EXPECT_EQ(Sent(kAskRelease).size(), 0) << "the same item again keeps waiting";
    m_events->StartDrag(G, QPointF(0, 0), 0);
    int releasedF = 0;
    for (const TEvent& e : m_delivered)
        if (e.m_type == TScriptEvent::BeforeRelease && e.m_itemId == F) ++releasedF;
    EXPECT_EQ(releasedF, 1);
    EXPECT_EQ(Sent(kAskAcquire), QList<QList<quint32>>({{F}, {F}, {G}}));
    EXPECT_EQ(C_TEventManagerInputProbe::Pending(*m_events, 0), G);
}

TEST_F(EventManagerDrags, ContainersAreKeptPerSlotAndSlotZerosServesTheOthers)
{
    m_events->SetDragContainer(3, 987654);
    EXPECT_EQ(m_events->GetDragContainer(3), 0u) << "an unknown id clears the slot";
    m_events->SetDragContainer(9, K);
    m_events->SetDragContainer(-1, K);
    EXPECT_EQ(m_events->GetDragContainer(9), 0u);
    m_events->StartDrag(L, QPointF(0, 0), 3);
    EXPECT_TRUE(HangsUnder(L, K)) << "slot 0's container";

    const quint32 own = Layer(kLocal + 7, -300, -200, false, false)->GetID();
    const quint32 other = Layer(kLocal + 8, 100, 100)->GetID();
    m_events->SetDragContainer(5, own);
    m_events->StartDrag(other, QPointF(0, 0), 5);
    EXPECT_TRUE(HangsUnder(other, own)) << "a slot's own container";
    // The container is shown again, and its parent with it.
    Item(own)->SetFlag(C_TItem::FLAG_HIDE, true);
    Item(own)->GetSceneObject()->SetVisible(false);
    const quint32 third = Layer(kLocal + 9, 150, 100)->GetID();
    m_events->StartDrag(third, QPointF(0, 0), 5);
    EXPECT_FALSE(Item(own)->GetFlag(C_TItem::FLAG_HIDE));
    EXPECT_TRUE(Item(own)->GetSceneObject()->GetVisibleFlag());
    // A grab point is turned by the item's own angle.
    const quint32 turned = Layer(kLocal + 10, 0, 0, true, true, 90)->GetID();
    m_events->StartDrag(turned, QPointF(10, 0), 6);
    EXPECT_TRUE(HangsUnder(turned, K));
    EXPECT_EQ(Item(turned)->GetSceneObject()->GetPos(), QPointF(0, 10));
}

// Handlers may delete the items a step still names: the release's BeforeRelease deletes the
// waiting item, the carried item's MouseUp deletes itself, a MouseLeave deletes the item being
// entered. Nothing is touched afterwards (the sanitizer twin watches).
TEST_F(EventManagerDrags, HandlersThatDeleteTheirItemsEndTheStepCleanly)
{
    const quint32 A = Layer(kLocal + 20, -300, 150)->GetID();
    const quint32 B = Layer(kLocal + 21, -200, 150)->GetID();
    Steps(2);
    m_answer = [this, A, B](const TEvent& e) {
        if (e.m_type == TScriptEvent::BeforeRelease || e.m_type == TScriptEvent::MouseUp)
            m_manager->DeleteItem(e.m_itemId);
        if (e.m_type == TScriptEvent::MouseLeave && e.m_itemId == A) m_manager->DeleteItem(B);
        return true;
    };
    Press(P());
    Run();
    m_events->StartDrag(F, QPointF(0, 0), 0);
    ASSERT_EQ(C_TEventManagerInputProbe::Pending(*m_events, 0), F);
    Release(P());
    Run();
    EXPECT_FALSE(m_manager->ItemExists(F));

    Press(P(-200, 0));
    Run();
    m_events->StartDrag(L, QPointF(0, 0), 0);
    ASSERT_EQ(C_TEventManagerInputProbe::Dragged(*m_events, 0), L);
    Release(P(-200, 0));
    Run();
    EXPECT_FALSE(m_manager->ItemExists(L));
    EXPECT_TRUE(C_TEventManagerInputProbe::AllIdle(*m_events));

    MoveTo(P(-300, 150), Qt::NoButton);
    Run();
    m_delivered.clear();
    MoveTo(P(-200, 150), Qt::NoButton);
    Run();
    EXPECT_FALSE(m_manager->ItemExists(B));
    EXPECT_TRUE(To(B).filter(QStringLiteral("MouseEnter")).isEmpty());
    Steps(2);
}


// ---- drags that the items' scripts start from OnDrag

class EventManagerDragScripts : public EventManagerDrags
{
protected:
    void SetUp() override
    {
        EventManagerDrags::SetUp();
        if (HasFatalFailure()) return;
        UseScripts();
        ASSERT_EQ(Script("START_DRAG = true"), QString());
        Deliver();
        Forget();
    }
    // Press on F and move past the drag distance: F's OnDrag starts the drag.
    void DragF()
    {
        Press(P());
        Deliver();
        MoveTo(P(10, 0));
        Deliver();
    }
    // The release of the pointer over the carried item: dropped where it is (Release(false)),
    // MouseUp to it, nothing sent, every slot idle.
    void ExpectDroppedAtTheRelease(quint32 item, const QPoint& at)
    {
        Forget();
        m_channel.Channel().ClearSent();
        Release(at);
        Deliver();
        const QStringList up = Heard(item);
        ASSERT_EQ(up.size(), 1);
        EXPECT_TRUE(up[0].startsWith(QStringLiteral("MouseUp(1,"))) << up[0].toStdString();
        EXPECT_EQ(Count(QStringLiteral("C_TSceneObject::Release(false)")), 1);
        EXPECT_TRUE(m_channel.Channel().m_sent.isEmpty()) << "the item stays with the user";
        EXPECT_TRUE(C_TEventManagerInputProbe::AllIdle(*m_events));
    }
};

// Held still on the local item L: OnDrag after the interval and MouseLongTouch after 500 ms on
// every step, until the script's StartDrag carries L at once, with no acquisition asked.
TEST_F(EventManagerDragScripts, AHeldPressRepeatsUntilOnDragStartsTheDrag)
{
    ASSERT_EQ(Script("START_DRAG = false"), QString());
    const qint64 pressedAt = C_TClock::MonotonicMs();
    Press(P(-200, 0));
    Deliver();
    EXPECT_EQ(Heard(L), QStringList({"MouseEnter(0,0)", "MousePress(1,0,0)"}));
    const auto heldAt = [&](qint64 ms) {
        Forget();
        m_clock->Advance(pressedAt + ms - C_TClock::MonotonicMs());
        Deliver();
        return Heard(L);
    };
    const QStringList both{"OnDrag(1,0,0)", "MouseLongTouch(0,0,0)"};
    EXPECT_EQ(heldAt(400), QStringList());
    EXPECT_EQ(heldAt(401), QStringList({"OnDrag(1,0,0)"}));
    EXPECT_EQ(heldAt(500), QStringList({"OnDrag(1,0,0)"}));
    EXPECT_EQ(heldAt(501), both);
    EXPECT_EQ(heldAt(531), both) << "on every step";
    // The step whose OnDrag starts the drag had posted its long touch already.
    ASSERT_EQ(Script("START_DRAG = true"), QString());
    EXPECT_EQ(heldAt(561), both);
    EXPECT_EQ(C_TEventManagerInputProbe::Dragged(*m_events, 0), L);
    EXPECT_TRUE(Sent(kAskAcquire).isEmpty());
    EXPECT_TRUE(HangsUnder(L, K));
    EXPECT_EQ(Item(L)->GetSceneObject()->GetPos(), QPointF(0, 0)) << "at the grab point";
    EXPECT_EQ(Z(Item(L)), 0.0f);
    EXPECT_EQ(heldAt(591), QStringList());
    EXPECT_EQ(heldAt(2000), QStringList());
    ExpectDroppedAtTheRelease(L, P(-200, 0));
}

// A free shared item: OnDrag asks for it with the drag's tag; the room server's grant carries
// it while the grant is posted, and the script hears OnAcquire(101, <local id>) at the next step.
TEST_F(EventManagerDragScripts, TheGrantCarriesTheItemAndTheScriptHearsTheDragsTag)
{
    DragF();
    EXPECT_EQ(Heard(F), QStringList({"MouseEnter(0,0)", "MousePress(1,0,0)", "OnDrag(1,0,0)"}));
    EXPECT_EQ(Sent(kAskAcquire), QList<QList<quint32>>({{F}}));
    EXPECT_EQ(C_TEventManagerInputProbe::Pending(*m_events, 0), F);
    EXPECT_EQ(C_TEventManagerInputProbe::Dragged(*m_events, 0), 0u);

    Forget();
    Answer(F, true);
    EXPECT_EQ(C_TEventManagerInputProbe::Pending(*m_events, 0), 0u);
    EXPECT_EQ(C_TEventManagerInputProbe::Dragged(*m_events, 0), F);
    EXPECT_TRUE(HangsUnder(F, K));
    EXPECT_EQ(Item(F)->GetSceneObject()->GetPos(), QPointF(0, 0));
    EXPECT_TRUE(Heard(F).isEmpty()) << "the answer waits for the next step";
    Deliver();
    EXPECT_EQ(Heard(F), QStringList({QStringLiteral("OnAcquire(101,%1)").arg(kMe, 0, 16)}));
    ExpectDroppedAtTheRelease(F, P(10, 0));
}

// A refused drag: the script hears OnAcquireRefused(101), the slot waits, and the release gives
// the item back (BeforeRelease, ASK_RELEASE) without a drop.
TEST_F(EventManagerDragScripts, ARefusedDragWaitsForTheReleaseWhichGivesTheItemBack)
{
    DragF();
    ASSERT_EQ(C_TEventManagerInputProbe::Pending(*m_events, 0), F);
    Forget();
    Answer(F, false);
    Deliver();
    EXPECT_EQ(Heard(F), QStringList({"OnAcquireRefused(101)"}));
    EXPECT_EQ(C_TEventManagerInputProbe::Pending(*m_events, 0), F);

    Forget();
    m_channel.Channel().ClearSent();
    Release(P(10, 0));
    Deliver();
    EXPECT_EQ(Heard(F), QStringList({"BeforeRelease()", "MouseUp(1,10,0)"}));
    EXPECT_EQ(Sent(kAskRelease).size(), 1);
    EXPECT_EQ(Count(QStringLiteral("C_TSceneObject::Release(false)")), 0);
    EXPECT_TRUE(C_TEventManagerInputProbe::AllIdle(*m_events));
}

}  // namespace test_c_teventmanager_input_drags
