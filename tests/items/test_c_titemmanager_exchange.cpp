// ctest: one process per case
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
constexpr quint32 kCard = 3355443;
constexpr quint64 kMe = 0x42;
constexpr quint32 kLocal = 406008603;
}  // namespace

class ItemManagerExchange : public C_TItemWorld
{
protected:
    void SetUp() override
    {
        C_TItemWorld::SetUp();
        m_channel.SetUserID(kMe);
        m_channel.SetUserSlot(0);
        m_channel.SetStatusValue(8);
        m_slot.Open();
        Log();
    }
    void TearDown() override
    {
        m_slot.Close();
    }
    QList<S_TMessage*> Sent(quint16 type) const
    {
        QList<S_TMessage*> found;
        for (S_TMessage* m : m_channel.m_sent)
            if (m->GetType() == type) found << m;
        return found;
    }
    QList<quint32> SentIds(quint16 type) const
    {
        QList<quint32> ids;
        for (S_TMessage* m : Sent(type)) {
            if (auto* remove = dynamic_cast<S_TAskRemoveItem*>(m)) ids << remove->m_itemID;
            if (auto* update = dynamic_cast<S_TAskUpdateItem*>(m)) ids << update->m_itemID;
        }
        return ids;
    }
    QList<quint32> Dispatched(int type) const
    {
        QList<quint32> ids;
        for (const TEvent& e : Events()->GetDispatched())
            if (e.m_type == type) ids << e.m_itemID;
        return ids;
    }
    // A live item owned by the local user under a parent.
    C_TItem* Under(quint32 id, quint32 parent, quint8 type = 0, const QString& className = QString())
    {
        C_TItem* item = Make(id, type, kMe, className);
        item->SetParentID(parent);
        return item;
    }

    C_TFakeChannelSlot m_slot{TChannel::kLogical};
    C_TFakeChannel& m_channel = m_slot.Channel();
};

// ---- publication -------------------------------------------------------------------------

TEST_F(ItemManagerExchange, NewItemsArePublishedAtTheNextPass)
{

    m_manager->GetTableItem(50)->SetZone(4);
    C_TItem* card = m_manager->CreateItem(50, false, 0);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetID(), kCard);
    EXPECT_EQ(card->GetOwner(), kMe);
    EXPECT_EQ(card->GetZone(), 4);
    C_TItem* spline = m_manager->CreateItem(50, false, 0);
    spline->SetType(C_TItem::TypeSpline);
    C_TItem* kept = m_manager->CreateItem(50, false, 0);
    kept->SetFlag(C_TItem::FLAG_KEEP_OWNERSHIP, true);
    C_TItem* local = m_manager->CreateItem(50, true, 0);
    ASSERT_NE(local, nullptr);
    EXPECT_GE(local->GetID(), kLocal);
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
    EXPECT_EQ(ids, (QList<quint32>{kCard, kCard + 1, kCard + 2}));
    EXPECT_EQ(owners, (QList<quint64>{0, kMe, kMe})) << "the spline and the flag-11 item keep their owner";
    EXPECT_EQ(card->GetOwner(), 0u);
    EXPECT_FALSE(card->IsModified());
    EXPECT_TRUE(m_manager->GetPublishList().isEmpty());

    // Out of the table: published (released) but not sent.
    m_channel.SetStatusValue(3);
    C_TItem* later = m_manager->CreateItem(50, false, 0);
    m_manager->ProcessPendingItems(false);
    EXPECT_EQ(Sent(S_TAskAddItem::kType).size(), 3);
    EXPECT_EQ(later->GetOwner(), 0u);
    EXPECT_EQ(m_manager->PublishItem(kCard + 77), 0) << "no such item";
    EXPECT_EQ(m_manager->PublishItem(local->GetID()), 0) << "not a shared id";
}

// ---- the checking pass -------------------------------------------------------------------

TEST_F(ItemManagerExchange, TheCheckingPassSendsTheChangesOfSharedItemsOnly)
{
    C_TItem* card = Under(kCard, 50);
    if (!m_manager->ItemExists(1024)) Make(1024);
    C_TItem* referencer = m_manager->GetTableItem(1024);
    C_TItem* room = m_manager->GetTableItem(20);
    for (C_TItem* item : {card, referencer, room}) item->SetModified(true);

    // Before the package has started: the marks are cleared, nothing is sent.
    m_manager->ProcessPendingItems(true);
    EXPECT_TRUE(Sent(S_TAskUpdateItem::kType).isEmpty());
    EXPECT_FALSE(card->IsModified());

    StartPackage();
    for (C_TItem* item : {card, referencer, room}) item->SetModified(true);
    Longs(card, 7, {5});
    // The change record the pass must send, from a twin in the same state.
    C_TItem twin(nullptr, kCard);
    twin.TryAcquire(kMe);
    twin.SetParentID(50);
    Longs(&twin, 7, {5});
    const QByteArray expected = twin.SerializeChangeRecord();
    m_manager->ProcessPendingItems(true);
    const QList<S_TMessage*> updates = Sent(S_TAskUpdateItem::kType);
    ASSERT_EQ(updates.size(), 1) << "1024 and 20 send nothing";
    EXPECT_EQ(static_cast<S_TAskUpdateItem*>(updates[0])->m_itemID, kCard);
    EXPECT_EQ(static_cast<S_TAskUpdateItem*>(updates[0])->m_buff, expected);
    EXPECT_FALSE(card->IsModified());

    // Without a sender the change is dropped and the mark still cleared.
    m_slot.Close();
    card->SetModified(true);
    m_manager->ProcessPendingItems(true);
    EXPECT_FALSE(card->IsModified());
    EXPECT_EQ(Sent(S_TAskUpdateItem::kType).size(), 1);

    // A copy sends nothing.
    m_slot.Open();
    std::unique_ptr<C_TItemManager> copy(m_manager->Clone(m_resources));
    copy->GetTableItem(kCard)->SetModified(true);
    copy->ProcessPendingItems(true);
    EXPECT_EQ(Sent(S_TAskUpdateItem::kType).size(), 1);
    EXPECT_FALSE(copy->GetTableItem(kCard)->IsModified());
    copy->Clear();
}

TEST_F(ItemManagerExchange, ItemsWithoutASceneObjectAreRemoved)
{
    // A File item has no scene object.
    Under(kLocal + 5, 50, C_TItem::TypeFile);
    Under(kCard + 1, 50, C_TItem::TypeFile);
    Under(kCard + 2, 50);  // untyped: nothing to build
    Log();
    QList<bool> presentAtDispatch;
    C_TScopedDispatchHandler handler(Events(), [&](const TEvent& e) {
        presentAtDispatch << m_manager->ItemExists(e.m_itemID);
        return false;
    });
    m_manager->ProcessPendingItems(true);
    EXPECT_EQ(Log().filter("LOG1 Removing"),
              QStringList({"LOG1 Removing invalid global item (no scene object created) 3355444",
                           QStringLiteral("LOG1 Removing invalid local item (no scene object created) %1").arg(kLocal + 5)}));
    EXPECT_EQ(Dispatched(TScriptEvent::OnDelete), QList<quint32>{kLocal + 5}) << "no event for the global one";
    EXPECT_EQ(presentAtDispatch, QList<bool>{true});
    EXPECT_FALSE(m_manager->ItemExists(kLocal + 5));
    EXPECT_FALSE(m_manager->ItemExists(kCard + 1));
    EXPECT_TRUE(m_manager->ItemExists(kCard + 2));
    EXPECT_EQ(m_manager->GetInvalidItems(), (QList<quint32>{kCard + 1, kLocal + 5}));
}

// An OnDelete handler that deletes another item and creates one while the pass walks.
TEST_F(ItemManagerExchange, HandlersMayChangeTheTableDuringAWalk)
{
    Under(kLocal + 1, 50, C_TItem::TypeFile);
    Under(kLocal + 2, 50, C_TItem::TypeFile);
    Under(kLocal + 3, 50);
    Under(kCard + 9, 50);
    QList<quint32> made;
    bool acted = false;
    C_TScopedDispatchHandler handler(Events(), [&](const TEvent& e) {
        if (e.m_itemID == kLocal + 1 && !acted) {
            acted = true;
            m_manager->DeleteItem(kLocal + 2);
            m_manager->DeleteItem(kLocal + 1);
            if (C_TItem* fresh = m_manager->CreateItem(50, true, 0)) made << fresh->GetID();
        }
        return false;
    });
    m_manager->ProcessPendingItems(true);
    EXPECT_FALSE(m_manager->ItemExists(kLocal + 1));
    EXPECT_FALSE(m_manager->ItemExists(kLocal + 2));
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(m_manager->ItemExists(made[0]));
    EXPECT_TRUE(m_manager->ItemExists(kCard + 9));
    // Each removed item had OnDelete once.
    const QList<quint32> deleted = Dispatched(TScriptEvent::OnDelete);
    EXPECT_EQ(deleted.count(kLocal + 1), 2) << "the pass's, then the deletion's";
    EXPECT_EQ(deleted.count(kLocal + 2), 1);

    // The same during DeleteItem: the handler of a child takes its sibling away.
    C_TItem* root = Under(kCard, 50);
    Under(kCard + 1, kCard);
    Under(kCard + 2, kCard);
    ASSERT_EQ(root->GetChildren(), (QList<quint32>{kCard + 1, kCard + 2}));
    C_TScopedDispatchHandler second(Events(), [&](const TEvent& e) {
        if (e.m_itemID == kCard + 2) m_manager->DeleteItem(kCard + 1);
        return false;
    });
    EXPECT_TRUE(m_manager->DeleteItem(kCard));
    for (quint32 id : {kCard, kCard + 1, kCard + 2}) EXPECT_FALSE(m_manager->ItemExists(id)) << id;
    // The sibling taken by the handler goes out before the item whose handler took it.
    EXPECT_EQ(SentIds(S_TAskRemoveItem::kType), (QList<quint32>{kCard + 1, kCard + 2, kCard}));
}

// ---- deletion ----------------------------------------------------------------------------

// A handler that deletes the item whose OnDelete it receives: that deletion is already under
// way, so it ends at once.
TEST_F(ItemManagerExchange, DeletingAnItemFromItsOwnHandlerEnds)
{
    Under(kCard, 50);
    int calls = 0;
    C_TScopedDispatchHandler handler(Events(), [&](const TEvent& e) {
        ++calls;
        EXPECT_TRUE(m_manager->DeleteItem(e.m_itemID));
        return false;
    });
    EXPECT_TRUE(m_manager->DeleteItem(kCard));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(m_manager->ItemExists(kCard));
    EXPECT_EQ(SentIds(S_TAskRemoveItem::kType), QList<quint32>{kCard});
}

TEST_F(ItemManagerExchange, DeletingATreeGoesChildrenFirst)
{
    C_TItem* root = Under(kCard, 50);
    Under(kCard + 1, kCard);
    Under(kCard + 2, kCard, 0, "Cursor");
    Under(kCard + 3, kCard);
    Under(kCard + 4, kCard + 1);
    root->AddChild(C_TItem::ItemRootID);
    QList<bool> presentAtDispatch;
    C_TScopedDispatchHandler handler(Events(), [&](const TEvent& e) {
        presentAtDispatch << m_manager->ItemExists(e.m_itemID);
        return false;
    });
    EXPECT_TRUE(m_manager->DeleteItem(kCard));
    const QList<quint32> order{kCard + 3, kCard + 4, kCard + 1, kCard};
    EXPECT_EQ(Dispatched(TScriptEvent::OnDelete), order);
    EXPECT_EQ(presentAtDispatch, (QList<bool>{true, true, true, true})) << "OnDelete comes before the removal";
    EXPECT_EQ(SentIds(S_TAskRemoveItem::kType), order);
    EXPECT_TRUE(m_manager->ItemExists(kCard + 2)) << "a Cursor stays";
    EXPECT_TRUE(m_manager->ItemExists(C_TItem::ItemRootID));
    for (quint32 id : order) EXPECT_FALSE(m_manager->ItemExists(id));
    // The second run of the removal hook at the pending pass does no harm.
    m_manager->ProcessPendingItems(false);
    m_manager->DeletePendingItems();

    // Out of the table, and for ids that are not shared: removed, nothing sent.
    m_channel.SetStatusValue(3);
    Under(kCard + 20, 50);
    Under(kLocal + 20, kCard + 20);
    EXPECT_TRUE(m_manager->DeleteItem(kCard + 20));
    m_channel.SetStatusValue(8);
    Under(kLocal + 21, 50);
    EXPECT_TRUE(m_manager->DeleteItem(kLocal + 21));
    EXPECT_EQ(SentIds(S_TAskRemoveItem::kType), order);
    EXPECT_FALSE(m_manager->ItemExists(kLocal + 20));
    EXPECT_TRUE(m_manager->DeleteItem(kCard + 999)) << "a missing item is done";
}

// Two items that are each other's parent, and a chain of 20000: every walk ends and each
// item goes once.
TEST_F(ItemManagerExchange, CyclesAndLongChainsEnd)
{
    C_TItem* a = Under(kCard, 50);
    C_TItem* b = Under(kCard + 1, kCard);
    ASSERT_TRUE(a->SetParentID(kCard + 1));
    constexpr quint32 kChain = 20000;
    const quint32 first = kCard + 100;
    Under(first, 50);
    for (quint32 i = 1; i < kChain; ++i) Under(first + i, first + i - 1);
    m_manager->ProcessPendingItems(true);
    m_manager->ProcessPendingItems(true);

    EXPECT_TRUE(m_manager->DeleteItem(kCard));
    EXPECT_FALSE(m_manager->ItemExists(kCard));
    EXPECT_FALSE(m_manager->ItemExists(kCard + 1));
    EXPECT_EQ(SentIds(S_TAskRemoveItem::kType), (QList<quint32>{kCard + 1, kCard}));
    (void)b;

    EXPECT_TRUE(m_manager->DeleteItem(first));
    const QList<quint32> deleted = Dispatched(TScriptEvent::OnDelete);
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
    auto* image = new C_TResourceImage(kCard + 100);
    image->m_location = C_TResource::kStoredLocally;
    image->m_shared = true;
    AddResource(image);
    AddResource(new C_TResourceStream(kCard + 101, C_TResource::TFramedStream));
    C_TItem* layer = Under(kCard, 50, C_TItem::TypeLayer);
    Floats(layer, 1, {0, 0, 0, 0});
    ASSERT_TRUE(layer->CreateSceneObject(true, false));
    C_TSceneObject* liveObject = layer->GetSceneObject();
    C_TItem* sprite = Under(kCard + 1, kCard, C_TItem::TypeSprite);
    Longs(sprite, 5, {qint32(kCard + 100)});
    C_TItem* stream = Under(kCard + 2, kCard, C_TItem::TypeSpriteStream2);
    Longs(stream, 5, {qint32(kCard + 101)});
    const int removed = C_TRendererView2DM::GetInstance()->GetRemovedSceneObjectCount();
    const int forgotten = C_TRendererView2DM::GetInstance()->GetForgottenSceneObjectCount();
    TestSupport::TraceClear();

    C_TItemManager* copy = m_manager->Clone(m_resources);
    EXPECT_EQ(copy->GetResourceManager(), nullptr);
    std::unique_ptr<QThread> worker(QThread::create([copy] {
        copy->RemoveItem(kCard + 1);
        copy->ProcessPendingItems(true);
        copy->DeletePendingItems();
        delete copy;
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(60000));

    EXPECT_TRUE(TestSupport::Trace().filter("C_TResourceManager::DeleteResource").isEmpty());
    EXPECT_EQ(C_TRendererView2DM::GetInstance()->GetRemovedSceneObjectCount(), removed);
    EXPECT_EQ(C_TRendererView2DM::GetInstance()->GetForgottenSceneObjectCount(), forgotten);
    EXPECT_EQ(layer->GetSceneObject(), liveObject);
    EXPECT_FALSE(liveObject->IsRemoved());
    EXPECT_NE(m_resources->GetResource(kCard + 100), nullptr);

    // The live manager's own removal does delete them.
    m_manager->RemoveItem(kCard + 1);
    m_manager->RemoveItem(kCard + 2);
    EXPECT_EQ(TestSupport::Trace().filter("C_TResourceManager::DeleteResource"),
              QStringList({QStringLiteral("C_TResourceManager::DeleteResource(%1)").arg(kCard + 100),
                           QStringLiteral("C_TResourceManager::DeleteResource(%1)").arg(kCard + 101)}));
}
