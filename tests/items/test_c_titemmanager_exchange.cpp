// The item manager against a fake channel 0 in the table: publication, the checking pass,
// deletion of trees, handlers that change the table during a walk, cycles and long chains,
// and copies used from another thread.
#include "../synch/c_tfakechannelslot.h"
#include "c_teventmanagerprobe.h"
#include "c_titemworld.h"
#include "c_tlogicalsequencerclient.h"
#include "c_tcalltracerecorder.h"
#include "c_tprocotolservermanager.h"
#include "c_tsceneobject.h"
#include "c_tresourceimage.h"
#include "c_tresourcestream.h"
#include "c_tserversmanagerprobe.h"
#include "c_tsmallstack.h"
#include "s_taskadditem.h"
#include "s_taskremoveitem.h"
#include "s_taskupdateitem.h"
#include "tchannels.h"
#include "tconcretemanagers.h"
#include "tscripteventtypes.h"

#include <QSet>
#include <QThread>

#include <functional>
#include <memory>

namespace {
constexpr quint32 kExchangeCard = 3355443;
constexpr quint64 kExchangeMe = 0x42;
constexpr quint32 kExchangeLocal = 406008603;
}  // namespace

class ItemManagerExchange : public C_TItemWorld
{
protected:
    void SetUp() override
    {
        C_TItemWorld::SetUp();
        // The slot opens with the same user that Under gives as owner, so items made by Under and
        // by CreateItem both count as the local user's.
        m_slot.OpenAs(kExchangeMe, 0);
        Log();
    }
    void TearDown() override
    {
        m_slot.Close();
    }
    // The channel's list is not emptied between calls, so counts and id lists cover the whole test
    // so far. An unchanged size after a later step means that the step sent nothing of this type.
    QList<S_TMessage*> Sent(quint16 type) const
    {
        QList<S_TMessage*> found;
        for (S_TMessage* m : m_channel.m_sent)
            if (m->GetType() == type) found << m;
        return found;
    }
    QList<quint32> SentIds(quint16 type) const
    {
        // The ids keep the order of sending, which the deletion tests compare. A message that is
        // neither a remove nor an update adds nothing to the list.
        QList<quint32> ids;
        for (S_TMessage* m : Sent(type)) {
            if (auto* remove = dynamic_cast<S_TAskRemoveItem*>(m)) ids << remove->m_itemID;
            if (auto* update = dynamic_cast<S_TAskUpdateItem*>(m)) ids << update->m_itemID;
        }
        return ids;
    }
    QList<quint32> Dispatched(int type) const
    {
        // Like the sent messages, the dispatched events cover the whole test so far, so ids from
        // an earlier step stay at the front of the list.
        QList<quint32> ids;
        for (const TEvent& e : Events()->GetDispatched())
            if (e.m_type == type) ids << e.m_itemId;
        return ids;
    }
    // A live item owned by the local user under a parent.
    C_TItem* Under(quint32 id, quint32 parent, quint8 type = 0, const QString& className = QString())
    {
        C_TItem* item = Make(id, type, kExchangeMe, className);
        item->SetParentID(parent);
        return item;
    }

    // Has to be declared before m_channel: members are initialised in the order of declaration,
    // and the reference is taken from this slot.
    C_TFakeChannelSlot m_slot{TChannel::kLogical};
    C_TFakeChannel& m_channel = m_slot.Channel();
};

// ---- publication -------------------------------------------------------------------------

TEST_F(ItemManagerExchange, NewItemsArePublishedAtTheNextPass)
{

    m_manager->GetTableItem(50)->SetZone(4);
    C_TItem* card = m_manager->CreateItem(50, false, 0);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetID(), kExchangeCard);
    EXPECT_EQ(card->GetOwner(), kExchangeMe);
    EXPECT_EQ(card->GetZone(), 4);
    // One pass gets four cases: a plain card, which is released when it is published; a spline and
    // an item with FLAG_KEEP_OWNERSHIP, which keep their owner; and a local item, for which no
    // message is sent.
    C_TItem* spline = m_manager->CreateItem(50, false, 0);
    spline->SetType(C_TItem::TypeSpline);
    C_TItem* kept = m_manager->CreateItem(50, false, 0);
    kept->SetFlag(C_TItem::FLAG_KEEP_OWNERSHIP, true);
    C_TItem* local = m_manager->CreateItem(50, true, 0);
    ASSERT_NE(local, nullptr);
    EXPECT_GE(local->GetID(), kExchangeLocal);
    EXPECT_TRUE(Sent(S_TAskAddItem::kType).isEmpty()) << "nothing leaves before the pass";

    m_manager->ProcessPendingItems(false);
    const QList<S_TMessage*> adds = Sent(S_TAskAddItem::kType);
    ASSERT_EQ(adds.size(), 3) << "the local item never leaves";
    QList<quint32> ids;
    QList<quint64> owners;
    for (S_TMessage* m : adds) {
        auto* record = dynamic_cast<I_TSynchItem*>(static_cast<S_TItemMessage*>(m)->m_item);
        ASSERT_NE(record, nullptr);
        ids << record->GetID();
        owners << record->GetOwner();
    }
    EXPECT_EQ(ids, (QList<quint32>{kExchangeCard, kExchangeCard + 1, kExchangeCard + 2}));
    EXPECT_EQ(owners, (QList<quint64>{0, kExchangeMe, kExchangeMe})) << "the spline and the flag-11 item keep their owner";
    EXPECT_EQ(card->GetOwner(), 0u);
    EXPECT_FALSE(card->IsModified());
    // The local id leaves the list as well, although no message went out for it, so it is not
    // taken up again at the next pass.
    EXPECT_TRUE(m_manager->GetPublishList().isEmpty());

    // Out of the table: published (released) but not sent.
    m_channel.SetStatusValue(3);
    C_TItem* later = m_manager->CreateItem(50, false, 0);
    m_manager->ProcessPendingItems(false);
    EXPECT_EQ(Sent(S_TAskAddItem::kType).size(), 3);
    EXPECT_EQ(later->GetOwner(), 0u);
    EXPECT_EQ(m_manager->PublishItem(kExchangeCard + 77), 0) << "no such item";
    // The local item does exist, so the 0 here is due to the range of its id, unlike the 0 for the
    // unknown id above.
    EXPECT_EQ(m_manager->PublishItem(local->GetID()), 0) << "not a shared id";
}

// ---- the checking pass -------------------------------------------------------------------

TEST_F(ItemManagerExchange, TheCheckingPassSendsTheChangesOfSharedItemsOnly)
{
    C_TItem* card = Under(kExchangeCard, 50);
    // The world may already hold 1024, so it is made only when missing. Items 1024 and 20 are
    // marked just like the card, to show that a mark alone does not cause an update.
    if (!m_manager->ItemExists(1024)) Make(1024);
    C_TItem* referencer = m_manager->GetTableItem(1024);
    C_TItem* room = m_manager->GetTableItem(20);
    for (C_TItem* item : {card, referencer, room}) item->SetModified(true);

    // Before the package has started: the marks are cleared, nothing is sent.
    m_manager->ProcessPendingItems(true);
    EXPECT_TRUE(Sent(S_TAskUpdateItem::kType).isEmpty());
    EXPECT_FALSE(card->IsModified());

    StartPackage();
    // The marks have to be set again because the pass above cleared them. A change made before the
    // package starts is therefore not sent later on.
    for (C_TItem* item : {card, referencer, room}) item->SetModified(true);
    Longs(card, 7, {5});
    // The change record the pass must send, from a twin in the same state.
    C_TItem twin(nullptr, kExchangeCard);
    twin.TryAcquire(kExchangeMe);
    twin.SetParentID(50);
    Longs(&twin, 7, {5});
    // The expected bytes come from a separate item brought to the same id, owner, parent and
    // property value, because the card's own marks are gone once the pass has run.
    const QByteArray expected = twin.SerializeChangeRecord();
    m_manager->ProcessPendingItems(true);
    const QList<S_TMessage*> updates = Sent(S_TAskUpdateItem::kType);
    ASSERT_EQ(updates.size(), 1) << "1024 and 20 send nothing";
    EXPECT_EQ(static_cast<S_TAskUpdateItem*>(updates[0])->m_itemID, kExchangeCard);
    EXPECT_EQ(static_cast<S_TAskUpdateItem*>(updates[0])->m_buff, expected);
    EXPECT_FALSE(card->IsModified());

    // Without a sender the change is dropped and the mark still cleared.
    m_slot.Close();
    card->SetModified(true);
    m_manager->ProcessPendingItems(true);
    EXPECT_FALSE(card->IsModified());
    // The list can still be read after the slot is closed and holds the one update from before; a
    // size of 2 would mean that this change was sent too.
    EXPECT_EQ(Sent(S_TAskUpdateItem::kType).size(), 1);

    // A copy sends nothing.
    m_slot.Open();
    std::unique_ptr<C_TItemManager> copy(m_manager->Clone(m_resources));
    // The slot is open again and the package has started, so the copy's silence comes from its
    // being a copy and not from a missing sender.
    copy->GetTableItem(kExchangeCard)->SetModified(true);
    copy->ProcessPendingItems(true);
    EXPECT_EQ(Sent(S_TAskUpdateItem::kType).size(), 1);
    EXPECT_FALSE(copy->GetTableItem(kExchangeCard)->IsModified());
    copy->Clear();
}

TEST_F(ItemManagerExchange, ItemsWithoutASceneObjectAreRemoved)
{
    // A File item has no scene object.
    Under(kExchangeLocal + 5, 50, C_TItem::TypeFile);
    Under(kExchangeCard + 1, 50, C_TItem::TypeFile);
    Under(kExchangeCard + 2, 50);  // untyped: nothing to build
    Log();
    // Filled by the handler at the moment of dispatch. The single true expected below stands for
    // one event, received while the local item was still in the table.
    QList<bool> presentAtDispatch;
    C_TScopedDispatchHandler handler(Events(), [&](const TEvent& e) {
        presentAtDispatch << m_manager->ItemExists(e.m_itemId);
        return false;
    });
    m_manager->ProcessPendingItems(true);
    EXPECT_EQ(Log().filter("LOG1 Removing"),
              QStringList({"LOG1 Removing invalid global item (no scene object created) 3355444",
                           QStringLiteral("LOG1 Removing invalid local item (no scene object created) %1").arg(kExchangeLocal + 5)}));
    EXPECT_EQ(Dispatched(TScriptEvent::OnDelete), QList<quint32>{kExchangeLocal + 5}) << "no event for the global one";
    EXPECT_EQ(presentAtDispatch, QList<bool>{true});
    EXPECT_FALSE(m_manager->ItemExists(kExchangeLocal + 5));
    EXPECT_FALSE(m_manager->ItemExists(kExchangeCard + 1));
    EXPECT_TRUE(m_manager->ItemExists(kExchangeCard + 2));
    // Both ids stay in this list after their items are gone, the shared one as well as the local
    // one.
    EXPECT_EQ(m_manager->GetInvalidItems(), (QList<quint32>{kExchangeCard + 1, kExchangeLocal + 5}));
}

// An OnDelete handler that deletes another item and creates one while the pass walks.
TEST_F(ItemManagerExchange, HandlersMayChangeTheTableDuringAWalk)
{
    Under(kExchangeLocal + 1, 50, C_TItem::TypeFile);
    Under(kExchangeLocal + 2, 50, C_TItem::TypeFile);
    Under(kExchangeLocal + 3, 50);
    Under(kExchangeCard + 9, 50);
    QList<quint32> made;
    // Lets the handler act once. Deleting kExchangeLocal + 1 from inside its own event dispatches
    // OnDelete for it again, and without the flag that nested event would repeat the deletions and
    // create another item. This is also why the count for it is 2, while kExchangeLocal + 2 is
    // announced once.
    bool acted = false;
    C_TScopedDispatchHandler handler(Events(), [&](const TEvent& e) {
        if (e.m_itemId == kExchangeLocal + 1 && !acted) {
            acted = true;
            m_manager->DeleteItem(kExchangeLocal + 2);
            m_manager->DeleteItem(kExchangeLocal + 1);
            if (C_TItem* fresh = m_manager->CreateItem(50, true, 0)) made << fresh->GetID();
        }
        return false;
    });
    m_manager->ProcessPendingItems(true);
    EXPECT_FALSE(m_manager->ItemExists(kExchangeLocal + 1));
    EXPECT_FALSE(m_manager->ItemExists(kExchangeLocal + 2));
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(m_manager->ItemExists(made[0]));
    EXPECT_TRUE(m_manager->ItemExists(kExchangeCard + 9));
    // Each removed item had OnDelete once.
    const QList<quint32> deleted = Dispatched(TScriptEvent::OnDelete);
    EXPECT_EQ(deleted.count(kExchangeLocal + 1), 2) << "the pass's, then the deletion's";
    EXPECT_EQ(deleted.count(kExchangeLocal + 2), 1);

    // The same during DeleteItem: the handler of a child takes its sibling away.
    C_TItem* root = Under(kExchangeCard, 50);
    Under(kExchangeCard + 1, kExchangeCard);
    Under(kExchangeCard + 2, kExchangeCard);
    // Deletion starts with the last child, so + 2 is announced first. Its handler then deletes + 1
    // completely, message included, before the message for + 2 goes out, and the parent comes
    // last. The deletions earlier in this test were of local ids, which send no remove message, so
    // the list checked below holds these three alone.
    ASSERT_EQ(root->GetChildren(), (QList<quint32>{kExchangeCard + 1, kExchangeCard + 2}));
    C_TScopedDispatchHandler second(Events(), [&](const TEvent& e) {
        if (e.m_itemId == kExchangeCard + 2) m_manager->DeleteItem(kExchangeCard + 1);
        return false;
    });
    EXPECT_TRUE(m_manager->DeleteItem(kExchangeCard));
    for (quint32 id : {kExchangeCard, kExchangeCard + 1, kExchangeCard + 2}) EXPECT_FALSE(m_manager->ItemExists(id)) << id;
    // The sibling taken by the handler goes out before the item whose handler took it.
    EXPECT_EQ(SentIds(S_TAskRemoveItem::kType), (QList<quint32>{kExchangeCard + 1, kExchangeCard + 2, kExchangeCard}));
}

// ---- deletion ----------------------------------------------------------------------------

// A handler that deletes the item whose OnDelete it receives: that deletion is already under
// way, so it ends at once.
TEST_F(ItemManagerExchange, DeletingAnItemFromItsOwnHandlerEnds)
{
    Under(kExchangeCard, 50);
    int calls = 0;
    C_TScopedDispatchHandler handler(Events(), [&](const TEvent& e) {
        ++calls;
        // The nested call answers true without dispatching or sending again: true means that the
        // deletion is taken care of, not that this call carried it out.
        EXPECT_TRUE(m_manager->DeleteItem(e.m_itemId));
        return false;
    });
    EXPECT_TRUE(m_manager->DeleteItem(kExchangeCard));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(m_manager->ItemExists(kExchangeCard));
    EXPECT_EQ(SentIds(S_TAskRemoveItem::kType), QList<quint32>{kExchangeCard});
}

TEST_F(ItemManagerExchange, DeletingATreeGoesChildrenFirst)
{
    C_TItem* root = Under(kExchangeCard, 50);
    Under(kExchangeCard + 1, kExchangeCard);
    Under(kExchangeCard + 2, kExchangeCard, 0, "Cursor");
    Under(kExchangeCard + 3, kExchangeCard);
    Under(kExchangeCard + 4, kExchangeCard + 1);
    // Lists the root item as a child of the card, to show that the walk leaves it alone even when
    // it comes across its id.
    root->AddChild(C_TItem::ItemRootID);
    QList<bool> presentAtDispatch;
    C_TScopedDispatchHandler handler(Events(), [&](const TEvent& e) {
        presentAtDispatch << m_manager->ItemExists(e.m_itemId);
        return false;
    });
    EXPECT_TRUE(m_manager->DeleteItem(kExchangeCard));
    // The children are taken from last to first: + 3 goes, the Cursor + 2 is passed over, then + 4
    // goes before its parent + 1, and the card itself is last. Events and remove messages must
    // agree in this order.
    const QList<quint32> order{kExchangeCard + 3, kExchangeCard + 4, kExchangeCard + 1, kExchangeCard};
    EXPECT_EQ(Dispatched(TScriptEvent::OnDelete), order);
    EXPECT_EQ(presentAtDispatch, (QList<bool>{true, true, true, true})) << "OnDelete comes before the removal";
    EXPECT_EQ(SentIds(S_TAskRemoveItem::kType), order);
    EXPECT_TRUE(m_manager->ItemExists(kExchangeCard + 2)) << "a Cursor stays";
    EXPECT_TRUE(m_manager->ItemExists(C_TItem::ItemRootID));
    for (quint32 id : order) EXPECT_FALSE(m_manager->ItemExists(id));
    // The second run of the removal hook at the pending pass does no harm.
    m_manager->ProcessPendingItems(false);
    m_manager->DeletePendingItems();

    // Out of the table, and for ids that are not shared: removed, nothing sent.
    m_channel.SetStatusValue(3);
    Under(kExchangeCard + 20, 50);
    Under(kExchangeLocal + 20, kExchangeCard + 20);
    EXPECT_TRUE(m_manager->DeleteItem(kExchangeCard + 20));
    // Now the connection is back in the table and the id is what prevents the message. A remove
    // message needs both a shared id and a connection in the table, so the list of sent ids still
    // equals order.
    m_channel.SetStatusValue(8);
    Under(kExchangeLocal + 21, 50);
    EXPECT_TRUE(m_manager->DeleteItem(kExchangeLocal + 21));
    EXPECT_EQ(SentIds(S_TAskRemoveItem::kType), order);
    EXPECT_FALSE(m_manager->ItemExists(kExchangeLocal + 20));
    EXPECT_TRUE(m_manager->DeleteItem(kExchangeCard + 999)) << "a missing item is done";
}

// Two items that are each other's parent, and a chain too long for a small stack to delete by
// recursion: every walk ends and each item goes once.
TEST_F(ItemManagerExchange, CyclesAndLongChainsEnd)
{
    C_TItem* a = Under(kExchangeCard, 50);
    C_TItem* b = Under(kExchangeCard + 1, kExchangeCard);
    // The new parent is accepted although it closes a ring: the card is under + 1, and + 1 is
    // under the card. Deleting the card must not follow the ring round again; + 1 goes first and
    // the card after it.
    ASSERT_TRUE(a->SetParentID(kExchangeCard + 1));
    constexpr quint32 kChain = C_TSmallStack::kDeepChain;
    const quint32 first = kExchangeCard + 100;
    Under(first, 50);
    // Each item hangs under the one made just before it, so the tree is as deep as it has items:
    // the last one, first + kChain - 1, has kChain - 1 items of the chain above it.
    for (quint32 i = 1; i < kChain; ++i) Under(first + i, first + i - 1);
    m_manager->ProcessPendingItems(true);
    m_manager->ProcessPendingItems(true);

    EXPECT_TRUE(m_manager->DeleteItem(kExchangeCard));
    EXPECT_FALSE(m_manager->ItemExists(kExchangeCard));
    EXPECT_FALSE(m_manager->ItemExists(kExchangeCard + 1));
    EXPECT_EQ(SentIds(S_TAskRemoveItem::kType), (QList<quint32>{kExchangeCard + 1, kExchangeCard}));
    (void)b;

    bool deletedChain = false;
    ASSERT_TRUE(C_TSmallStack::Run([&] { deletedChain = m_manager->DeleteItem(first); }));
    EXPECT_TRUE(deletedChain);
    const QList<quint32> deleted = Dispatched(TScriptEvent::OnDelete);
    // The two extra events belong to the ring, which was deleted before the chain. They take the
    // places 0 and 1, so the chain starts at index 2 with its deepest item and ends with first.
    EXPECT_EQ(deleted.size(), int(kChain) + 2);
    EXPECT_EQ(QSet<quint32>(deleted.begin(), deleted.end()).size(), deleted.size()) << "each once";
    EXPECT_EQ(deleted.last(), first);
    EXPECT_EQ(deleted.at(2), first + kChain - 1) << "the deepest first";
    m_manager->ProcessPendingItems(true);
}

// ---- copies ------------------------------------------------------------------------------

// A copy used and deleted on another thread leaves the view, the live scene objects and
// the resources alone.
TEST_F(ItemManagerExchange, ACopyLeavesTheLiveTableAlone)
{
    const quint32 image = SharedPicture(4, 4);
    const quint32 frames = ImageStream();
    C_TItem* layer = Under(kExchangeCard, 50, C_TItem::TypeLayer);
    Floats(layer, 1, {0, 0, 0, 0});
    ASSERT_TRUE(layer->CreateSceneObject(true, false));
    C_TSceneObject* liveObject = layer->GetSceneObject();
    C_TItem* sprite = Under(kExchangeCard + 1, kExchangeCard, C_TItem::TypeSprite);
    // Property 5 holds the id of the resource the item uses, a picture here and an image stream
    // for the item below. Removing the live item deletes that resource too, which the end of the
    // test relies on.
    Longs(sprite, 5, {qint32(image)});
    C_TItem* stream = Under(kExchangeCard + 2, kExchangeCard, C_TItem::TypeSpriteStream2);
    Longs(stream, 5, {qint32(frames)});
    const QStringList objects = SceneObjectStates();
    TestSupport::TraceClear();

    C_TItemManager* copy = m_manager->Clone(m_resources);
    // The resource manager given to Clone is not kept as the copy's own, so the removals on the
    // worker have none to delete pictures from.
    EXPECT_EQ(copy->GetResourceManager(), nullptr);
    // The lambda holds the plain pointer and deletes the copy as its last step, so the test must
    // not touch copy once the thread has started.
    std::unique_ptr<QThread> worker(QThread::create([copy] {
        copy->RemoveItem(kExchangeCard + 1);
        copy->ProcessPendingItems(true);
        copy->DeletePendingItems();
        delete copy;
    }));
    worker->start();
    // The live items are read again only after the worker has ended, so the two threads do not
    // meet in the checks. The wait is limited to 60000 ms, one minute; if it runs out, the test
    // fails here.
    ASSERT_TRUE(worker->wait(60000));

    EXPECT_EQ(SceneObjectStates(), objects);
    EXPECT_EQ(layer->GetSceneObject(), liveObject);
    EXPECT_FALSE(liveObject->IsPendingDeletion());
    EXPECT_TRUE(m_resources->HasResource(image));
    EXPECT_TRUE(m_resources->HasResource(frames));

    // The live manager's own removal does delete them.
    m_manager->RemoveItem(kExchangeCard + 1);
    m_manager->RemoveItem(kExchangeCard + 2);
    // The counter-check for the lines above: the resources survived because the removal was done
    // in the copy, not because removing an item leaves its resource in place.
    EXPECT_FALSE(m_resources->HasResource(image));
    EXPECT_FALSE(m_resources->HasResource(frames));
}
