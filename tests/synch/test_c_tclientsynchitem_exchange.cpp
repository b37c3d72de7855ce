// The item exchange over a fake channel 0: what each request hands to the logical client,
// and what each answer of the room server does to the items and the script events.
#include "test_c_tclientsynchitem_world.h"

#include "c_tframe.h"
#include "c_tcalltracerecorder.h"
#include "c_teventmanagerprobe.h"
#include "c_tsmallstack.h"
#include "s_taskacquire.h"
#include "s_taskadditem.h"
#include "s_tasklock.h"
#include "s_taskrelease.h"
#include "s_taskremoveitem.h"
#include "s_tasktrychangeitem.h"
#include "s_taskunlock.h"
#include "s_taskupdateitem.h"
#include "s_talltable.h"
#include "s_tallchat.h"
#include "s_tallzone.h"
#include "s_tendinittable.h"
#include "s_tforceacquire.h"
#include "s_tlogicalframeserver.h"
#include "s_tretacquire.h"
#include "s_tretadditem.h"
#include "s_tretlock.h"
#include "s_tretrelease.h"
#include "s_tretremoveitem.h"
#include "s_trettrychangeitem.h"
#include "s_tretupdateitem.h"
#include "tscripteventtypes.h"

#include <functional>

namespace {
// An ordinary card ID: releasing it needs a request and the room server's answer. The tests count
// up from it (kCard + 1, kCard + 10, kCard + 100) so that the items of one test stay apart.
constexpr quint32 kCard = 3355443;
// An ID whose release needs no server: Release() clears the owner and posts OnReleased at once,
// with nothing handed to channel 0.
constexpr quint32 kLocalItem = 406008603;

// The item a sent record describes, read back into a free-standing item.
std::unique_ptr<C_TItem> ReadBack(const QByteArray& record)
{
    // No manager and ID 0 are enough here, because the record brings its own ID: the release tests
    // read GetID() from the result.
    auto item = std::make_unique<C_TItem>(nullptr, 0);
    EXPECT_TRUE(item->Deserialize(record));
    return item;
}
QByteArray RecordOf(const S_TItemMessage* message)
{
    // A message that was not sent arrives here as null and gives an empty array, so the caller's
    // comparison fails instead of the test crashing.
    return message && message->m_item ? message->m_item->Serialize() : QByteArray();
}
float ZOf(const C_TItem& item)
{
    // No case expects a negative z, so -1 marks a record that lacks the position property. Index 2
    // is z: the tests write the position as {1, 2, z}.
    float z = -1;
    if (const C_TProperty* p = item.FindProperty(I_TProperty::PROPERTY_POSITION_VALUE)) p->GetDouble(2, z);
    return z;
}
}  // namespace

// Adds two helpers to the shared world: a card with a readable mark and a logical frame received
// from the fake channel. The tests then follow one pattern: set up items, drop the events and log
// lines so far, make one request or deliver one answer, and compare messages, owners, marks and
// events.
class Exchange : public C_TExchangeWorld
{
protected:
    // A card with a script class, under parent 50. The mark text tells later which record was
    // applied: "old" means that none was. Owner 0 leaves the card free.
    C_TItem* Card(quint32 id, quint64 owner = 0, const QString& mark = QStringLiteral("old"))
    {
        C_TItem* item = Make(id, 1, 0, "Card");
        item->SetParentID(50);
        Texts(item, kMarkProperty, {mark});
        if (owner) item->TryAcquire(owner);
        return item;
    }
    // The logical client's last frame becomes number, received now.
    void ReceiveFrame(quint32 number)
    {
        // The frame goes through the fake channel and is read by UpdateFrame(), so the client
        // stamps it as it would a server's frame. A failing ASSERT ends only this helper, not the
        // test that called it.
        S_TLogicalFrameServer server;
        server.SetFrame(new C_TFrame(number));
        m_channel.Queue(server);
        ASSERT_TRUE(m_logicalSlot.Client()->UpdateFrame(true));
    }
};

// ---- requests ----------------------------------------------------------------------------

TEST_F(Exchange, AnAcquisitionCarriesTheLogicalFrameStampAndUnpluggedTakesTheItemsAtOnce)
{
    // The stamp has two parts: the number of the last frame received, 7, and the time since it
    // came, 25 after the clock moves by 25. Without a frame first there would be no known base for
    // either check.
    ReceiveFrame(7);
    m_clock->Advance(25);
    // Neither item has been made by this test yet: online the IDs are sent as given, without the
    // items being needed.
    ASSERT_TRUE(m_synch->AskAcquireList({kCard, kCard + 1}));
    ASSERT_EQ(Sent(S_TAskAcquire::kType).size(), 1);
    auto* ask = LastSent<S_TAskAcquire>(S_TAskAcquire::kType);
    EXPECT_EQ(ask->GetSize(), 38u);
    EXPECT_EQ(ask->m_frameID, 7u);
    EXPECT_EQ(ask->m_time, 25u);
    EXPECT_EQ(ask->m_itemsID, (QVector<quint32>{kCard, kCard + 1}));

    C_TItem* card = Card(kCard);
    C_TItem* plain = Make(kCard + 1, 2);  // no script class for its type
    // Drops the events that making the items may have posted, so that the comparison below sees
    // only those of the acquisition.
    TakeEvents();
    m_main->SetUnpluggedMode(true);
    ASSERT_TRUE(m_synch->AskAcquireList({kCard, kCard + 1}));
    EXPECT_EQ(card->GetOwner(), kLocal);
    EXPECT_EQ(plain->GetOwner(), kLocal);
    EXPECT_EQ(Posted({TScriptEvent::OnAcquire}), (QList<S_TSeen>{{TScriptEvent::OnAcquire, kCard, kLocal}}))
        << "only an item with a class has a script object";
}

TEST_F(Exchange, AForcedAcquisitionMarksTheItemPendingAndUnpluggedTakesIt)
{
    C_TItem* card = Card(kCard, kOther);
    ASSERT_TRUE(m_synch->ForceAcquire(kCard));
    // The forced request has a type number of its own, but its ID list is read through
    // S_TAskAcquire.
    auto* ask = LastSent<S_TAskAcquire>(S_TForceAcquire::kType);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->m_itemsID, QVector<quint32>{kCard});
    EXPECT_TRUE(card->IsPendingAcquire());
    EXPECT_EQ(card->GetOwner(), kOther) << "online the room server decides";

    m_main->SetUnpluggedMode(true);
    // Offline the item is taken although kOther owns it, and taking it also clears the pending
    // mark left by the online request above.
    ASSERT_TRUE(m_synch->ForceAcquire(kCard));
    EXPECT_EQ(card->GetOwner(), kLocal);
    EXPECT_FALSE(card->IsPendingAcquire());
}

// Each request, what it hands over, and that without channel 0 none is sent.
TEST_F(Exchange, TheSimpleRequestsHandOverTheirMessageAndNothingWithoutTheLogicalChannel)
{
    C_TItem* card = Card(kCard, kLocal);
    // The file channel has to be open for the resource removal, which goes out on channels 0 and
    // 4, and for the end of the table on 4.
    OpenFileChannel();
    struct Case
    {
        const char* name;
        std::function<bool()> ask;
        QList<quint16> logical;  // types handed to channel 0
        QList<quint16> file;     // and to channel 4
    };
    // The type lists are compared whole, so a message too many fails as well as a missing one. The
    // last case answers true although neither watched channel gets a message.
    const QList<Case> cases = {
        {"lock", [&] { return m_synch->AskLock(kCard); }, {S_TAskLock::kType}, {}},
        {"unlock", [&] { return m_synch->AskUnlock(kCard); }, {S_TAskUnlock::kType}, {}},
        {"add", [&] { return m_synch->AskAddItem(card, false); }, {S_TAskAddItem::kType}, {}},
        {"add resource", [&] { return m_synch->AskAddItem(card, true); }, {S_TAskAddItem::kResourceType}, {}},
        {"remove", [&] { return m_synch->AskRemoveItem(kCard, false); }, {S_TAskRemoveItem::kType}, {}},
        {"remove resource", [&] { return m_synch->AskRemoveItem(kCard, true); }, {S_TAskRemoveItem::kResourceType},
         {S_TAskRemoveItem::kResourceType}},
        {"end of the table on 0", [&] { return m_synch->SendEndInitTable(TChannel::kLogical); }, {S_TEndInitTable::kType}, {}},
        {"end of the table on 4", [&] { return m_synch->SendEndInitTable(TChannel::kFile); }, {}, {S_TEndInitTable::kType}},
        {"end of the table on 2", [&] { return m_synch->SendEndInitTable(TChannel::kVideo); }, {}, {}},
    };
    for (const Case& c : cases) {
        ClearSent();
        // The list holds plain pointers, so the messages are deleted before it is cleared.
        // Leftovers from one case would show up in the next case's types.
        qDeleteAll(m_fileChannel.m_sent);
        m_fileChannel.m_sent.clear();
        EXPECT_TRUE(c.ask()) << c.name;
        EXPECT_EQ(m_channel.SentTypes(), c.logical) << c.name;
        EXPECT_EQ(m_fileChannel.SentTypes(), c.file) << c.name;
    }
    // The loop compared types only; from here the contents are checked too: the locked ID and the
    // card's full record.
    m_synch->AskLock(kCard);
    ASSERT_NE(LastSent<S_TAskLock>(S_TAskLock::kType), nullptr);
    EXPECT_EQ(LastSent<S_TAskLock>(S_TAskLock::kType)->m_itemID, kCard);
    m_synch->AskAddItem(card, false);
    EXPECT_EQ(RecordOf(LastSent<S_TAskAddItem>(S_TAskAddItem::kType)), card->SerializeFullRecord());
    EXPECT_EQ(card->GetLockers(), QList<quint64>{}) << "a lock request changes nothing locally";

    // A resource removal needs both channels.
    m_fileChannel.m_refuseSends = true;
    // Channel 0 still works here, so the false answer comes from the file channel alone: one
    // refused send fails the request.
    EXPECT_FALSE(m_synch->AskRemoveItem(kCard, true));
    m_fileChannel.m_refuseSends = false;

    CloseLogicalChannel();
    ClearSent();
    EXPECT_FALSE(m_synch->AskLock(kCard));
    EXPECT_FALSE(m_synch->AskUnlock(kCard));
    EXPECT_FALSE(m_synch->AskAddItem(card, false));
    EXPECT_FALSE(m_synch->AskRemoveItem(kCard, false));
    EXPECT_FALSE(m_synch->ForceAcquire(kCard));
    EXPECT_FALSE(m_synch->Release(card));
    EXPECT_FALSE(m_synch->AskRelease(card));
    EXPECT_FALSE(m_synch->SendEndInitTable(TChannel::kLogical));
    // Channel 2 answers true even now, because that call has no message to hand over and so
    // nothing that can fail.
    EXPECT_TRUE(m_synch->SendEndInitTable(TChannel::kVideo));
    EXPECT_TRUE(m_channel.m_sent.isEmpty());
    // A release that could not be sent must not free the item locally, or the client and the room
    // server would disagree about its owner.
    EXPECT_EQ(card->GetOwner(), kLocal);
}

// ---- release -----------------------------------------------------------------------------

TEST_F(Exchange, ReleaseRefusesKeptItemsFreesLocalOnesAndBringsATopZBackDown)
{
    // The keep-ownership flag beats the owner's own request: Release() answers false and the item
    // stays with the local user.
    C_TItem* kept = Card(kCard, kLocal);
    kept->SetFlag(C_TItem::FLAG_KEEP_OWNERSHIP, true);
    EXPECT_FALSE(m_synch->Release(kept));
    EXPECT_EQ(kept->GetOwner(), kLocal);

    C_TItem* local = Make(kLocalItem, 1, kLocal);
    TakeEvents();
    EXPECT_TRUE(m_synch->Release(local));
    EXPECT_EQ(local->GetOwner(), 0u);
    EXPECT_EQ(Posted({TScriptEvent::OnReleased}), (QList<S_TSeen>{{TScriptEvent::OnReleased, kLocalItem, 0}}));
    EXPECT_TRUE(m_channel.m_sent.isEmpty());

    struct Case
    {
        float z;
        float sent;
    };
    // A very high z is divided by 5 in the sent record: 300000000 becomes 60000000. The limit is
    // pinned to one float step: floats of this size lie 16 apart, so 268431344, which is divided,
    // is the next float after 268431328, which is sent as it is.
    const QList<Case> cases = {{300000000.f, 60000000.f}, {268431344.f, 268431344.f / 5}, {268431328.f, 268431328.f}, {12.f, 12.f}};
    quint32 id = kCard + 10;
    for (const Case& c : cases) {
        // Each case needs a fresh card: the earlier ones stay owned with a release on its way. The
        // counter is raised first, so the first ID is kCard + 11.
        C_TItem* card = Card(++id, kLocal);
        Floats(card, I_TProperty::PROPERTY_POSITION_VALUE, {1, 2, c.z});
        // Reading the log also empties it, so the lines read after Release() are those of this
        // case.
        Log();
        ASSERT_TRUE(m_synch->Release(card)) << c.z;
        const QStringList released = Log();
        const auto record = ReadBack(RecordOf(LastSent<S_TAskRelease>(S_TAskRelease::kType)));
        EXPECT_EQ(record->GetID(), id);
        EXPECT_FLOAT_EQ(ZOf(*record), c.sent) << c.z;
        EXPECT_EQ(card->GetOwner(), kLocal) << "owned until RET_RELEASE";
        EXPECT_TRUE(released.contains(
            QStringLiteral("LOG1 C_TClientSynchItem::Release() sending release for item %1 own by user 1a2b").arg(id)));
    }
}

TEST_F(Exchange, ABeforeReleaseHandlerAnsweringTrueStopsTheRelease)
{
    C_TItem* card = Card(kCard, kLocal);
    bool answer = true;
    QList<quint32> asked;
    // The handler holds answer and asked by reference, so the test can turn the refusal into a
    // consent below without a new handler. Events other than BeforeRelease get the same answer but
    // are not recorded.
    C_TScopedDispatchHandler handler(Events(), [&](const TEvent& e) {
        if (e.m_type == TScriptEvent::BeforeRelease) asked << e.m_itemId;
        return answer;
    });
    // A release stopped by the script still answers true: the result does not tell whether a
    // request was sent. The release mark stays unset, so the next call asks the handler again.
    EXPECT_TRUE(m_synch->Release(card));
    EXPECT_EQ(asked, QList<quint32>{kCard});
    EXPECT_TRUE(m_channel.m_sent.isEmpty());
    EXPECT_FALSE(card->IsReleaseStarted());
    EXPECT_EQ(card->GetOwner(), kLocal);

    answer = false;
    EXPECT_TRUE(m_synch->Release(card));
    EXPECT_EQ(Sent(S_TAskRelease::kType).size(), 1);
    EXPECT_TRUE(card->IsReleaseStarted()) << "the mark stays until the item is released";
    // Asked once per release: a second request while the first is on its way asks nothing.
    EXPECT_TRUE(m_synch->Release(card));
    // Two questions for three calls: one for the stopped release, one for the sent one, none for
    // the repeat while the mark is set.
    EXPECT_EQ(asked.size(), 2);
    C_TItem* plain = Make(kCard + 1, 2, kLocal);  // no script class for its type
    EXPECT_TRUE(m_synch->Release(plain));
    EXPECT_EQ(asked.size(), 2) << "an item without a script object is not asked";
}

// The handler is a script: it may delete the item it is asked about.
TEST_F(Exchange, AReleaseWhoseBeforeReleaseHandlerDeletesTheItemSendsNothing)
{
    // One card for each way in, since Release() and AskRelease() both ask the handler and each
    // loses its item there.
    Card(kCard, kLocal);
    Card(kCard + 1, kLocal);
    C_TScopedDispatchHandler handler(Events(), [&](const TEvent& e) {
        // The handler answers false, which permits the release, so it is the item's absence that
        // stops it. The caller's pointer is dead once the handler returns; the code must look the
        // item up again by ID before using it.
        if (e.m_type == TScriptEvent::BeforeRelease) m_manager->RemoveItem(e.m_itemId);
        return false;
    });
    EXPECT_FALSE(m_synch->Release(m_manager->GetTableItem(kCard)));
    EXPECT_FALSE(m_synch->AskRelease(m_manager->GetTableItem(kCard + 1)));
    EXPECT_TRUE(m_channel.m_sent.isEmpty());
}

TEST_F(Exchange, TheRecursiveReleaseWalksTheChildrenOnceAndRefusesSystemItems)
{
    // The local user owns the referencer, so the refusal comes from its being a system item and
    // not from a foreign owner. A null item is refused in the same way.
    C_TItem* referencer = Make(C_TItem::ItemReferencer, 1, kLocal);
    EXPECT_FALSE(m_synch->AskRelease(referencer));
    EXPECT_FALSE(m_synch->AskRelease(nullptr));
    EXPECT_TRUE(m_channel.m_sent.isEmpty());

    // A tree: the parent, then each child with its own children, in child order.
    C_TItem* root = Card(kCard, kLocal);
    C_TItem* a = Card(kCard + 1, kLocal);
    C_TItem* b = Card(kCard + 2, kLocal);
    C_TItem* a1 = Card(kCard + 3, kLocal);
    // Card() put the items under 50; these calls build the tree root with a and b, and a with a1.
    a->SetParentID(kCard);
    b->SetParentID(kCard);
    a1->SetParentID(kCard + 1);
    EXPECT_TRUE(m_synch->AskRelease(root));
    QList<quint32> order;
    for (S_TMessage* m : Sent(S_TAskRelease::kType)) order << ReadBack(RecordOf(static_cast<S_TAskRelease*>(m)))->GetID();
    // a1 has the highest ID but goes before b, because a's children are finished before the next
    // child of root: the order is root, a, a1, b.
    EXPECT_EQ(order, (QList<quint32>{kCard, kCard + 1, kCard + 3, kCard + 2}));

    // A kept child fails the whole answer, the others still go.
    b->SetFlag(C_TItem::FLAG_KEEP_OWNERSHIP, true);
    ClearSent();
    // No answer has come since the first walk, so the items are still owned and are sent again:
    // root, a and a1. The kept b is left out and turns the result to false.
    EXPECT_FALSE(m_synch->AskRelease(root));
    EXPECT_EQ(Sent(S_TAskRelease::kType).size(), 3);

    m_main->SetUnpluggedMode(true);
    ClearSent();
    TakeEvents();
    // Offline the same walk frees the owners directly, with no message. The kept b again makes the
    // answer false although the other items were freed.
    EXPECT_FALSE(m_synch->AskRelease(root));
    EXPECT_EQ(root->GetOwner(), 0u);
    EXPECT_EQ(a1->GetOwner(), 0u);
    EXPECT_EQ(b->GetOwner(), kLocal);
    EXPECT_TRUE(m_channel.m_sent.isEmpty());
    EXPECT_TRUE(Posted({TScriptEvent::OnReleased}).isEmpty()) << "the recursive release raises no event";
}

// A peer can make two items each other's parent, or send a chain deeper than a small stack
// could release by recursion.
TEST_F(Exchange, TheRecursiveReleaseEndsOnACycleAndOnADeepChain)
{
    C_TItem* a = Card(kCard, kLocal);
    C_TItem* b = Card(kCard + 1, kLocal);
    S_TRetUpdateItem underB;
    underB.m_itemID = kCard;
    underB.m_buff = PeerRecord(kCard, kLocal, "a", "Card", kCard + 1);
    // Delivered as another user's, because update answers of the local user are skipped and the
    // parents would stay as they were.
    Deliver(underB, kOther);
    S_TRetUpdateItem underA;
    underA.m_itemID = kCard + 1;
    underA.m_buff = PeerRecord(kCard + 1, kLocal, "b", "Card", kCard);
    Deliver(underA, kOther);
    ASSERT_EQ(a->GetParentID(), kCard + 1);
    ASSERT_EQ(b->GetParentID(), kCard);
    ASSERT_TRUE(a->GetChildren().contains(kCard + 1));
    ASSERT_TRUE(b->GetChildren().contains(kCard));
    EXPECT_TRUE(m_synch->AskRelease(a));
    // Each of the two is sent once: coming back from b to a ends the walk instead of starting it
    // again.
    EXPECT_EQ(Sent(S_TAskRelease::kType).size(), 2);

    constexpr int kChain = C_TSmallStack::kDeepChain;
    const quint32 first = kCard + 100;
    Make(first, 0, kLocal);
    // Link i hangs under link i - 1, so the chain is kChain items deep and has no side branches.
    for (int i = 1; i < kChain; ++i) {
        C_TItem* link = Make(first + quint32(i), 0, kLocal);
        link->SetParentID(first + quint32(i) - 1);
    }
    ClearSent();
    bool asked = false;
    // Only the release runs on the small stack; the items are made outside it. The result comes
    // out through the captured variable, while Run() reports for itself.
    ASSERT_TRUE(C_TSmallStack::Run([&] { asked = m_synch->AskRelease(m_manager->GetTableItem(first)); }));
    EXPECT_TRUE(asked);
    EXPECT_EQ(Sent(S_TAskRelease::kType).size(), kChain);
}

// ---- try-change --------------------------------------------------------------------------

TEST_F(Exchange, ATryChangeLeavesAs122UnlessBothKeepTheirOwnership)
{
    C_TItem* card = Card(kCard, kLocal, "before");
    card->SetFlag(C_TItem::FLAG_KEEP_OWNERSHIP, true);
    // The snapshot keeps the mark "before" and the flag, while the live card moves on to "after".
    // The mark then tells whether the snapshot was applied to the live card.
    std::unique_ptr<C_TSynchItem> snapshot(card->CloneSynchItem());
    card->FindProperty(kMarkProperty)->SetString(0, "after");

    // Both keep their ownership: applied at once, sent as an update with the full record.
    ASSERT_TRUE(m_synch->AskTryChange(snapshot.get()));
    auto* update = LastSent<S_TAskUpdateItem>(S_TAskUpdateItem::kType);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->m_itemID, kCard);
    // The snapshot's state is what is sent and what the live card takes on: its mark goes from
    // "after" back to "before" without waiting for an answer.
    EXPECT_EQ(update->m_buff, snapshot->Serialize());
    EXPECT_EQ(Mark(card), "before");
    EXPECT_TRUE(Sent(S_TAskTryChangeItem::kType).isEmpty());

    // The live item no longer keeps it: a try-change, flag 11 cleared on the snapshot.
    card->SetFlag(C_TItem::FLAG_KEEP_OWNERSHIP, false);
    card->FindProperty(kMarkProperty)->SetString(0, "after");
    ClearSent();
    // The call changes its argument: the flag is cleared on the caller's snapshot before it is
    // serialized, so the sent record and the snapshot agree. A caller that uses the snapshot again
    // must expect this.
    ASSERT_TRUE(m_synch->AskTryChange(snapshot.get()));
    auto* tryChange = LastSent<S_TAskUpdateItem>(S_TAskTryChangeItem::kType);
    ASSERT_NE(tryChange, nullptr);
    EXPECT_EQ(tryChange->m_itemID, kCard);
    EXPECT_FALSE(snapshot->GetFlag(C_TItem::FLAG_KEEP_OWNERSHIP));
    EXPECT_FALSE(ReadBack(tryChange->m_buff)->GetFlag(C_TItem::FLAG_KEEP_OWNERSHIP));
    EXPECT_EQ(tryChange->m_buff, snapshot->Serialize());
    EXPECT_EQ(Mark(card), "after") << "the server's answer brings the state";

    // A snapshot that another user holds is not taken: nothing goes.
    std::unique_ptr<C_TSynchItem> foreign(card->CloneSynchItem());
    // The copy is released first so that kOther can acquire it. Only the snapshot has a foreign
    // holder; the live card still belongs to the local user.
    foreign->Release();
    ASSERT_TRUE(foreign->Acquire(kOther));
    ClearSent();
    EXPECT_FALSE(m_synch->AskTryChange(foreign.get()));
    EXPECT_FALSE(m_synch->AskTryChange(nullptr));
    EXPECT_TRUE(m_channel.m_sent.isEmpty());
}

TEST_F(Exchange, UnpluggedATryChangeIsAppliedAsItsAnswerAndTheItemReleased)
{
    C_TItem* card = Card(kCard, kLocal, "before");
    std::unique_ptr<C_TSynchItem> snapshot(card->CloneSynchItem());
    card->FindProperty(kMarkProperty)->SetString(0, "after");
    m_main->SetUnpluggedMode(true);
    TakeEvents();
    // The end state is that of a delivered S_TRetTryChangeItem: the snapshot's state applied, the
    // owner cleared and OnReleased posted, here without a message.
    EXPECT_TRUE(m_synch->AskTryChange(snapshot.get()));
    EXPECT_EQ(Mark(card), "before");
    EXPECT_EQ(card->GetOwner(), 0u);
    EXPECT_FALSE(Posted({TScriptEvent::OnReleased}).isEmpty());
    EXPECT_TRUE(m_channel.m_sent.isEmpty());
}

// ---- answers -----------------------------------------------------------------------------

// The server writes the states in list order while the items are taken deepest first; each
// item must read its own whichever order the states come in.
TEST_F(Exchange, AGrantedAcquisitionTakesDeepestFirstAndEachItemReadsItsOwnState)
{
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "states in reverse order" : "states in list order");
        // The second pass runs in the same manager, where the first pass's items still exist, so
        // its IDs start 100 higher.
        const quint32 base = kCard + (reversed ? 100 : 0);
        const quint32 c = base, m1 = base + 1, m2 = base + 2;
        C_TItem* container = Card(c);
        C_TItem* member1 = Make(m1, 1, 0, "Card");
        C_TItem* member2 = Make(m2, 1, 0, "Card");
        Texts(member1, kMarkProperty, {"old"});
        Texts(member2, kMarkProperty, {"old"});
        ASSERT_TRUE(container->AddMember(member1));
        ASSERT_TRUE(container->AddMember(member2));

        QList<QByteArray> states = {PeerRecord(c, kOther, "C"), PeerRecord(m1, kOther, "M1", "Card", 0),
                                    PeerRecord(m2, kOther, "M2", "Card", 0)};
        if (reversed) std::reverse(states.begin(), states.end());
        S_TRetAcquire answer;
        answer.m_OK = true;
        answer.m_itemsID = {c, m1, m2};
        // The records follow one another, each with its own length. In list order the buffer holds
        // C, M1, M2 while the items are taken m2, m1, c, so reading one record per item taken
        // would give m2 the state of C. Each record has to be matched by ID.
        for (const QByteArray& s : states) answer.m_buff += ShortArray(s);
        Log();
        TakeEvents();
        Deliver(answer, kOther);

        EXPECT_TRUE(Log().contains(QStringLiteral("LOG1 Receive Acquire ok for item %1, %2, %3, ").arg(c).arg(m1).arg(m2)));
        EXPECT_EQ(Mark(container), "C");
        EXPECT_EQ(Mark(member1), "M1");
        EXPECT_EQ(Mark(member2), "M2");
        for (C_TItem* item : {container, member1, member2}) EXPECT_EQ(item->GetOwner(), kOther);
        const QList<S_TSeen> acquired = Posted({TScriptEvent::OnAcquire});
        // Three is a lower bound: the first two events and the last are fixed, and what may come
        // between them is left open apart from its value, kOther.
        ASSERT_GE(acquired.size(), 3);
        EXPECT_EQ(acquired[0].item, m2);
        EXPECT_EQ(acquired[1].item, m1);
        EXPECT_EQ(acquired.last().item, c);
        for (const S_TSeen& e : acquired) EXPECT_EQ(e.value, kOther);
    }
}

TEST_F(Exchange, ARefusedOrUnknownAcquisitionChangesNoOwner)
{
    C_TItem* card = Card(kCard, kThird);
    C_TItem* plain = Make(kCard + 1, 2, kThird);  // no script class for its type
    S_TRetAcquire refused;
    refused.m_OK = false;
    refused.m_itemsID = {kCard, kCard + 1};
    Log();
    TakeEvents();
    Deliver(refused, kLocal);
    EXPECT_TRUE(Log().contains(QStringLiteral("LOG1 Receive Acquire refuse for item %1, %2, ").arg(kCard).arg(kCard + 1)));
    // Both IDs were refused, but only the card has a script object, so a single event is posted.
    // Its value is 0, not the asking user.
    EXPECT_EQ(Posted(), (QList<S_TSeen>{{TScriptEvent::OnAcquireRefused, kCard, 0}}));
    EXPECT_EQ(card->GetOwner(), kThird);
    EXPECT_EQ(plain->GetOwner(), kThird);

    S_TRetAcquire unknown;
    unknown.m_OK = true;
    // One unknown ID drops the whole answer: kCard is known and its record is in the buffer, yet
    // neither its owner nor its mark changes and no event is posted.
    unknown.m_itemsID = {kCard, 999999999};
    unknown.m_buff = ShortArray(PeerRecord(kCard, kOther, "new"));
    Deliver(unknown, kOther);
    EXPECT_EQ(card->GetOwner(), kThird);
    EXPECT_EQ(Mark(card), "old");
    EXPECT_TRUE(Posted().isEmpty());
}

TEST_F(Exchange, ALockAnswerReplacesTheLockers)
{
    C_TItem* card = Card(kCard);
    // A locker that is in none of the lists below: were the answer added to the lockers instead of
    // replacing them, kThird would remain in the first case.
    card->Lock(kThird);
    TakeEvents();
    struct Case
    {
        QVector<quint64> list;
        QList<quint64> lockers;
        QList<S_TSeen> events;
    };
    // The cases share one card, each starting from the lockers the last one left. Repeated users
    // count once, in order of first appearance: other, other, local, other gives other, local.
    // OnLock is posted again for users who held the lock already, and an empty list posts a single
    // OnUnlock with value 0.
    const QList<Case> cases = {
        {{kLocal, kOther}, {kLocal, kOther}, {{TScriptEvent::OnLock, kCard, kLocal}, {TScriptEvent::OnLock, kCard, kOther}}},
        {{kOther, kOther, kLocal, kOther}, {kOther, kLocal}, {{TScriptEvent::OnLock, kCard, kOther}, {TScriptEvent::OnLock, kCard, kLocal}}},
        {{}, {}, {{TScriptEvent::OnUnlock, kCard, 0}}},
    };
    for (const Case& c : cases) {
        S_TRetLock answer;
        answer.m_itemID = kCard;
        answer.m_lockers = c.list;
        Deliver(answer, kLocal);  // the local user's own answer is applied too
        EXPECT_EQ(card->GetLockers(), c.lockers);
        EXPECT_EQ(Posted(), c.events);
    }
}

TEST_F(Exchange, TheLocalUsersOwnItemAnswersChangeNothingOthersApply)
{
    C_TItem* card = Card(kCard, kLocal);
    S_TRetAddItem added;
    added.m_buff = PeerRecord(kCard + 1, 0, "new");
    S_TRetUpdateItem updated;
    updated.m_itemID = kCard;
    updated.m_buff = PeerRecord(kCard, kLocal, "updated");
    S_TRetRemoveItem removed;
    removed.m_itemID = kCard;
    TakeEvents();
    // The same updated and removed messages are delivered again below as kOther's and then take
    // effect, so it is the sender that decides and not the content.
    for (S_TMessage* m : QList<S_TMessage*>{&added, &updated, &removed}) Deliver(*m, kLocal);
    EXPECT_FALSE(m_manager->ItemExists(kCard + 1));
    EXPECT_EQ(Mark(card), "old");
    EXPECT_TRUE(m_manager->ItemExists(kCard));
    EXPECT_TRUE(Posted().isEmpty());
    EXPECT_TRUE(Dispatched().isEmpty());

    // The local user's release answer is applied.
    S_TRetRelease released;
    released.m_itemID = kCard;
    released.m_buff = PeerRecord(kCard, 0, "released");
    // Release answers are the exception to the skipping above: the local user keeps the item until
    // this one arrives, so ignoring it would leave the item owned for good.
    Deliver(released, kLocal);
    EXPECT_EQ(card->GetOwner(), 0u);
    EXPECT_EQ(Mark(card), "released");
    EXPECT_EQ(Posted({TScriptEvent::OnReleased}), (QList<S_TSeen>{{TScriptEvent::OnReleased, kCard, 0}}));

    Deliver(updated, kOther);
    EXPECT_EQ(Mark(card), "updated");
    EXPECT_EQ(Posted({TScriptEvent::OnUpdate}), (QList<S_TSeen>{{TScriptEvent::OnUpdate, kCard, 0}}));

    S_TRetTryChangeItem changed;
    changed.m_itemID = kCard;
    changed.m_buff = PeerRecord(kCard, kLocal, "changed");
    // The record names kLocal as owner, but a try-change answer ends with the item released: owner
    // 0 and OnReleased posted, also when it is the local user's own.
    Deliver(changed, kLocal);
    EXPECT_EQ(Mark(card), "changed");
    EXPECT_EQ(card->GetOwner(), 0u);
    EXPECT_EQ(Posted({TScriptEvent::OnReleased}), (QList<S_TSeen>{{TScriptEvent::OnReleased, kCard, 0}}));

    // A removal by another user: OnDelete at once, then the item goes.
    bool heldDuringOnDelete = false;
    // Looks into the manager while OnDelete runs: the script must still find the item, so the
    // removal has to come after the dispatch.
    C_TScopedDispatchHandler handler(Events(), [&](const TEvent& e) {
        if (e.m_type == TScriptEvent::OnDelete && e.m_itemId == kCard) heldDuringOnDelete = m_manager->ItemExists(kCard);
        return false;
    });
    Deliver(removed, kOther);
    EXPECT_TRUE(heldDuringOnDelete);
    // OnDelete is dispatched and not posted: a queued event would reach the script only after the
    // item had gone.
    ASSERT_EQ(Dispatched().size(), 1);
    EXPECT_EQ(Dispatched().first().m_type, TScriptEvent::OnDelete);
    EXPECT_FALSE(m_manager->ItemExists(kCard));
}

// The OnDelete handler of a removal is a script: it may delete and create items.
TEST_F(Exchange, ARemovalWhoseOnDeleteHandlerDeletesAndCreatesItems)
{
    Card(kCard);
    Card(kCard + 1);
    C_TScopedDispatchHandler handler(Events(), [&](const TEvent& e) {
        // The handler removes the very item whose removal is under way and then makes a new one,
        // which may get the freed memory. The code after the dispatch must go by ID, since a
        // pointer kept across it could be dead or point to the wrong item.
        if (e.m_type == TScriptEvent::OnDelete && e.m_itemId == kCard) {
            m_manager->RemoveItem(kCard + 1);
            m_manager->RemoveItem(kCard);
            Card(kCard + 2);
        }
        return false;
    });
    S_TRetRemoveItem removed;
    removed.m_itemID = kCard;
    Deliver(removed, kOther);
    EXPECT_FALSE(m_manager->ItemExists(kCard));
    EXPECT_FALSE(m_manager->ItemExists(kCard + 1));
    EXPECT_TRUE(m_manager->ItemExists(kCard + 2));
}

TEST_F(Exchange, AnAddedItemJoinsTheManagerWithItsScriptObject)
{
    S_TRetAddItem added;
    added.m_buff = PeerRecord(kCard + 5, kOther, "new");
    Deliver(added, kOther);
    C_TItem* item = m_manager->GetTableItem(kCard + 5);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Mark(item), "new");
    EXPECT_EQ(item->GetOwner(), kOther);
    EXPECT_NE(item->GetSynchObject(false), nullptr);

    S_TRetAddItem plain;
    // This record names no class: the item still joins the manager but gets no script object,
    // unlike the card above.
    plain.m_buff = PeerRecord(kCard + 6, 0, "plain", QString());
    Deliver(plain, kOther);
    ASSERT_NE(m_manager->GetTableItem(kCard + 6), nullptr);
    EXPECT_EQ(m_manager->GetTableItem(kCard + 6)->GetSynchObject(false), nullptr);
}

TEST_F(Exchange, TheTableItsZonesAndItsChatFillTheManagers)
{
    S_TAllTable table;
    // The buffer is two item lists, each with its own length in front. The second is present
    // although empty, and the first has the referencer, without which the table is refused.
    table.m_buff = BigArray(ItemList({PeerRecord(C_TItem::ItemReferencer, 0, "ref", QString(), 0), PeerRecord(kCard, 0, "card")}))
                   + BigArray(ItemList({}));
    Log();
    Deliver(table, 0);
    EXPECT_TRUE(Log().contains("LOG1 C_TClientSynchItem::AllTable()"));
    EXPECT_TRUE(m_manager->ItemExists(C_TItem::ItemReferencer));
    EXPECT_EQ(Mark(m_manager->GetTableItem(kCard)), "card");
    EXPECT_TRUE(m_main->IsSessionReadyRequested());
    // Zero means that no disconnection has been started; the refused table in the next test leaves
    // another value here.
    EXPECT_EQ(m_main->GetDisconnectionTime(), 0);

    S_TAllZone zones;
    // kCard is already there from the table and kCard + 1 is not, so one zone answer shows both
    // paths: an existing item is updated and a new one is added.
    zones.m_buff = BigArray(ItemList({PeerRecord(kCard, 0, "zoned"), PeerRecord(kCard + 1, 0, "more")}));
    TakeEvents();
    Deliver(zones, 0);
    EXPECT_TRUE(Log().contains("LOG1 C_TClientSynchItem::AllZone()"));
    EXPECT_EQ(Mark(m_manager->GetTableItem(kCard)), "zoned");
    EXPECT_TRUE(m_manager->ItemExists(kCard + 1));
    // One acknowledgement for the whole zone, with item 0, and not one for each item in it.
    EXPECT_EQ(Posted({TScriptEvent::AckZoneChanged}), (QList<S_TSeen>{{TScriptEvent::AckZoneChanged, 0, 0}}));

    TestSupport::TraceClear();
    S_TAllChat chat;
    chat.m_buff = "dump";
    Deliver(chat, 0);
    EXPECT_TRUE(Log().contains("LOG1 C_TClientSynchItem::AllChat()"));
    // The trace shows that the dump was handed to the chat manager once; what the chat then holds
    // is not checked here.
    EXPECT_EQ(TestSupport::TraceCount("C_TChatManager::LoadRoomChatFromServer(121)"), 1);
}

TEST_F(Exchange, ATableWithoutTheReferencerEndsTheTable)
{
    S_TAllTable table;
    // The same two lists as in the good table, without the referencer, so the refusal can come
    // only from its absence.
    table.m_buff = BigArray(ItemList({PeerRecord(kCard, 0, "card")})) + BigArray(ItemList({}));
    Log();
    Deliver(table, 0);
    const QStringList log = Log();
    EXPECT_TRUE(log.contains("ERROR C_TClientSynchItem::AllTable() No Item Referencer, bad table"));
    // The session must not be reported ready after a bad table: readiness and the disconnection
    // time both turn out opposite to those of the good table.
    EXPECT_FALSE(m_main->IsSessionReadyRequested());
    EXPECT_NE(m_main->GetDisconnectionTime(), 0) << "reason 4 starts the disconnection grace";
}
