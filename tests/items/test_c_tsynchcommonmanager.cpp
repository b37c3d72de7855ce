// The manager base of synchronised items: live, detached, pending and removed items, the
// id counters against the local user's slot, and the item list it writes and merges (also
// against the peers' own codec).
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_titemrecordspeer.h"
#include "c_tlocalidentity.h"
#include "c_tsynchcommonmanager.h"
#include "c_tsynchitem.h"
#include "tloglevellines.h"
#include "testsupport.h"

#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Turns spaced hex text into bytes: "1f 00" gives the two bytes 0x1f and 0x00. The text is copied
// first, so the replace never touches the caller's literal.
QByteArray CommonHex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Counts its deletions, so a test sees which objects the manager freed.
struct S_TDeletions {
    QSet<const void*> addresses;  // a new object may take the address of a freed one
    // Kept apart from the address set, which shrinks again when a new item is built at a freed
    // address. The difference of two readings gives the deletions in between.
    int count = 0;
    // Compares addresses without dereferencing, so a test may ask about a pointer whose object is
    // already gone.
    bool contains(const void* item) const { return addresses.contains(item); }
    bool isEmpty() const { return count == 0; }
    int size() const { return count; }
};

// An item that reports its own construction and destruction to a log it does not own. Its
// destructor writes through m_deleted, so the log has to outlive every item that points to it.
class C_TTrackedItem : public C_TSynchItem
{
public:
    // Takes the address off the list of freed ones. Otherwise an item built where an earlier one
    // was freed would count as deleted while it is alive.
    explicit C_TTrackedItem(S_TDeletions* deleted) : m_deleted(deleted) { m_deleted->addresses.remove(this); }
    ~C_TTrackedItem() override
    {
        m_deleted->addresses.insert(this);
        ++m_deleted->count;
    }

private:
    S_TDeletions* m_deleted;
};

// A concrete manager that makes tracked items and records the base class's notifications in order,
// so tests can check who was freed, when, and which hooks ran.
class C_TTestManager : public C_TSynchCommonManager
{
public:
    ~C_TTestManager() override
    {
        // Clearing has to happen in this destructor: the freed items write to m_deleted, and that
        // member is already gone when the base destructor runs.
        if (m_clearOnDelete) Clear();
    }
    // Items built while merging a list come from here, so those the merge throws away are counted
    // in m_deleted too.
    I_TSynchItem* NewItem() override { return new C_TTrackedItem(&m_deleted); }
    I_TSerialize* Clone() const override { return nullptr; }
    // Hook calls are stored as text such as "new 3355443", which lets one list comparison check
    // both the ids and their order.
    void OnNewItem(I_TSynchItem* item) override { m_calls << QStringLiteral("new %1").arg(item->GetID()); }
    void OnRemoveItem(I_TSynchItem* item) override { m_calls << QStringLiteral("remove %1").arg(item->GetID()); }

    // An item of that id, owned by owner (0: free).
    C_TTrackedItem* Make(quint32 id, quint64 owner = 0)
    {
        auto* item = new C_TTrackedItem(&m_deleted);
        item->SetID(id);
        // Owner 0 means nobody, so a free item skips the call and keeps the owner it was
        // constructed with.
        if (owner) item->ForceOwner(owner);
        return item;
    }
    bool WasDeleted(const void* item) const { return m_deleted.contains(item); }

    QStringList m_calls;
    S_TDeletions m_deleted;
    // Set to false by the test that destroys a manager still holding items. Elsewhere the
    // destructor clears, so a test need not free its live items.
    bool m_clearOnDelete = true;
};

// A bare record: empty texts, no lists.
QByteArray BareRecord(quint32 id)
{
    C_TSynchItem item;
    item.SetID(id);
    return item.Serialize();
}

// Builds a list by hand, independent of the manager's own writer: version byte 3, a u16 entry
// count, then a u16 length before each record. A non-negative announced replaces the true count,
// so a test can make the header claim more entries than follow.
QByteArray List(const QList<QByteArray>& entries, int announced = -1)
{
    QByteArray bytes(1, char(3));
    const int count = announced < 0 ? entries.size() : announced;
    // Low byte first: a count of 2 becomes 02 00. The entry lengths below follow the same order,
    // so a 31-byte record is preceded by 1f 00.
    bytes.append(char(count & 0xFF)).append(char(count >> 8));
    for (const QByteArray& entry : entries) {
        bytes.append(char(entry.size() & 0xFF)).append(char(entry.size() >> 8));
        bytes.append(entry);
    }
    return bytes;
}

// ---- the item list ------------------------------------------------------------------------

TEST(C_TSynchCommonManager, ListHoldsTheSharedLiveItemsAscending)
{
    C_TTestManager manager;
    // Even an empty manager writes the whole header: the version byte and a count of zero.
    EXPECT_EQ(manager.Serialize(), CommonHex("03 00 00"));
    EXPECT_EQ(manager.GetSerializedSize(), 3u);
    // Added out of order on purpose, so an ascending list cannot come from insertion order. Of the
    // five ids only 1024 and 3355443 are shared; 1 and 20 are too low and 406008603 is the first
    // local id.
    for (quint32 id : {406008603u, 20u, 3355443u, 1u, 1024u}) ASSERT_TRUE(manager.AddItem(manager.Make(id)));

    // Byte 0 is the record version and bytes 1 to 4 the id, low byte first: 00 04 00 00 is 0x400,
    // or 1024. In the next record 33 33 33 00 is 3355443.
    const QByteArray r1024 = CommonHex("03 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00");
    const QByteArray r3355443 = CommonHex("03 33 33 33 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00");
    ASSERT_EQ(r1024.size(), 31);
    const QByteArray list = manager.Serialize();
    // The 3-byte header plus two entries of 2 length bytes and 31 record bytes: 3 + 2 * 33 = 69.
    EXPECT_EQ(list.size(), 69);
    EXPECT_EQ(list.toHex(' '), (CommonHex("03 02 00 1f 00") + r1024 + CommonHex("1f 00") + r3355443).toHex(' '));
    EXPECT_EQ(manager.GetSerializedSize(), 69u);
    // The id list names every live item, including the three that the written list leaves out.
    EXPECT_EQ(manager.GetItemIDs(), (QList<quint32>{1, 20, 1024, 3355443, 406008603}));

    // The peers read the same two entries.
    const QJsonObject answer = C_TItemRecordsPeer::One(QStringLiteral("decode-list"), C_TItemRecordsPeer::Hex(list));
    ASSERT_TRUE(answer.value(QStringLiteral("ok")).toBool()) << answer.value(QStringLiteral("error")).toString().toStdString();
    const QJsonArray items = answer.value(QStringLiteral("output")).toObject().value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toObject().value(QStringLiteral("id")).toInt(), 1024);
    EXPECT_EQ(items[1].toObject().value(QStringLiteral("id")).toInt(), 3355443);
}

// An entry longer than its u16 length would wrap, and every reader would misread the rest.
TEST(C_TSynchCommonManager, ListLeavesOutARecordTooLongForItsLength)
{
    C_TTestManager manager;
    C_TTrackedItem* big = manager.Make(3355443, 7);
    // Either value alone would fit a u16 length; only both together pass 65535. Their 80000 bytes
    // would wrap to 14464.
    ASSERT_TRUE(big->SetData(9, QByteArray(40000, 'a')));
    ASSERT_TRUE(big->SetData(10, QByteArray(40000, 'b')));
    ASSERT_GT(big->Serialize().size(), 65535);
    ASSERT_TRUE(manager.AddItem(big));
    ASSERT_TRUE(manager.AddItem(manager.Make(3355444)));
    // Taking the lines empties the log, so what is read later can only come from the calls in
    // between.
    TestLogLines::TakeLevelAndText();

    const QByteArray list = manager.Serialize();
    // The header must count the entries actually written. A count of 2 here would send a reader
    // looking for a second entry that is not there.
    EXPECT_EQ(list, List({BareRecord(3355444)}));
    // The size has to leave out the same record as the writer, or the two would disagree by more
    // than 80000 bytes.
    EXPECT_EQ(manager.GetSerializedSize(), quint32(list.size()));
    const QStringList lines = TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(TestSupport::AnyLineContains(lines, QStringLiteral("ERROR C_TSynchCommonManager::Serialize() > item 3355443 "
                                                                  "left out of the item list")))
        << lines.join('\n').toStdString();

    // What was written merges whole elsewhere.
    C_TTestManager other;
    EXPECT_TRUE(other.Deserialize(list));
    EXPECT_EQ(other.GetItemIDs(), QList<quint32>{3355444});
}

TEST(C_TSynchCommonManager, MergeKeepsItemsTheLocalUserOwnsAndReplacesOthers)
{
    // The local user is id 5 in slot 0, so an item with owner 5 counts as the user's own in the
    // merge below.
    C_TLocalIdentity identity(5, 0);
    C_TTestManager manager;
    C_TTrackedItem* mine = manager.Make(3355443, 5);
    C_TTrackedItem* theirs = manager.Make(3355444, 7);
    ASSERT_TRUE(mine->SetParentID(60));
    ASSERT_TRUE(theirs->SetParentID(60));
    ASSERT_TRUE(manager.AddItem(mine));
    ASSERT_TRUE(manager.AddItem(theirs));

    // Builds a record through a plain C_TSynchItem. ForceOwner comes before the parent is set, and
    // the result is the serialized state a peer could send.
    auto entry = [](quint32 id, quint64 owner, quint32 parent) {
        C_TSynchItem item;
        item.SetID(id);
        item.ForceOwner(owner);
        item.SetParentID(parent);
        return item.Serialize();
    };
    // A version-0 entry: its id sits at bytes 0 to 3 (first byte 0 for id 256).
    const QByteArray v0 = CommonHex("00 01 00 00 09 00 00 00 00 00 00 00 33 00 00 00 00 00");
    // Read by position: 00 01 00 00 is id 256, the owner 9 starts at byte 4 and the parent 0x33,
    // or 51, at byte 12. The id's low byte doubles as the version byte, so only an id divisible by
    // 256 can take this form.
    ASSERT_EQ(v0.size(), 18);
    const QByteArray list = List({entry(3355443, 5, 50), entry(3355444, 7, 50), entry(3355445, 9, 51), v0});
    EXPECT_TRUE(manager.Deserialize(list));

    // The local user's copy wins: parent 60 stays although the list said 50.
    EXPECT_EQ(mine->GetParentID(), 60u);
    // Read through the pointer from before the merge, so the held object itself must have been
    // updated, not swapped for a new one.
    EXPECT_EQ(theirs->GetParentID(), 50u);
    EXPECT_EQ(manager.GetItemIDs(), (QList<quint32>{256, 3355443, 3355444, 3355445}));
    EXPECT_EQ(manager.GetItem(3355445)->GetOwner(), 9u);
    EXPECT_EQ(manager.GetItem(3355445)->GetParentID(), 51u);
    EXPECT_EQ(manager.GetItem(256)->GetParentID(), 51u);
    EXPECT_EQ(manager.GetItem(256)->GetOwner(), 9u);

    // The same version-0 entry again goes to item 256, not to an item of another id.
    const QByteArray v0Moved = CommonHex("00 01 00 00 09 00 00 00 00 00 00 00 34 00 00 00 00 00");
    EXPECT_TRUE(manager.Deserialize(List({v0Moved})));
    EXPECT_EQ(manager.GetItem(256)->GetParentID(), 52u);
    // Still four items: the repeated entry changed the parent from 51 to 52 and added nothing.
    EXPECT_EQ(manager.GetItemIDs().size(), 4);
}

// Without a room-server manager the local user id reads 0; a free item is owned by nobody,
// so it still takes the state a list brings.
TEST(C_TSynchCommonManager, MergeUpdatesFreeItemsWhenNoLocalUserIsKnown)
{
    // With no user known, the local id equals the owner of a free item, 0. A plain comparison of
    // the two would take the item for the user's own and skip the update.
    ASSERT_EQ(C_TSynchCommonManager::GetLocalUserID(), 0u);
    C_TItemManager manager(nullptr, nullptr);
    auto* free = new C_TItem(&manager, 3355443);
    ASSERT_TRUE(manager.AddItem(free));
    C_TSynchItem state;
    state.SetID(3355443);
    state.ForceOwner(7);
    ASSERT_TRUE(state.SetParentID(50));
    EXPECT_TRUE(manager.Deserialize(List({state.Serialize()})));
    EXPECT_EQ(free->GetParentID(), 50u);
    EXPECT_EQ(free->GetOwner(), 7u);
    // This is not C_TTestManager, which clears itself. The base destructor frees no items, so they
    // have to go before the manager does.
    manager.Clear();
}

TEST(C_TSynchCommonManager, MergeOfCutAndBadListsKeepsWhatWasMerged)
{
    C_TTestManager manager;
    // Two bytes cannot hold the 3-byte header, so this fails, while the complete header of an
    // empty list below succeeds.
    EXPECT_FALSE(manager.Deserialize(CommonHex("03 01")));
    EXPECT_TRUE(manager.Deserialize(CommonHex("03 00 00")));

    // Three announced, two present: both merged, false.
    EXPECT_FALSE(manager.Deserialize(List({BareRecord(3355443), BareRecord(3355444)}, 3)));
    EXPECT_EQ(manager.GetItemIDs(), (QList<quint32>{3355443, 3355444}));

    // An entry whose length runs past the end stops the merge.
    QByteArray cut = List({BareRecord(3355445), BareRecord(3355446)});
    // The last record is now 30 bytes long while its length still says 31. The first entry is
    // complete and has been merged by the time the cut is met.
    cut.chop(1);
    EXPECT_FALSE(manager.Deserialize(cut));
    EXPECT_TRUE(manager.ItemExists(3355445));
    EXPECT_FALSE(manager.ItemExists(3355446));

    // An entry that does not read is deleted and the merge goes on; an id-0 entry builds
    // nothing.
    const int before = manager.m_deleted.size();
    // The 17-byte piece is framed with its own length of 17, so the reader still finds the next
    // entry. That is why one unreadable record does not fail the whole list, unlike a length that
    // runs past the end.
    EXPECT_TRUE(manager.Deserialize(List({BareRecord(3355447).left(17), BareRecord(0), BareRecord(3355448)})));
    // Exactly one deletion: the object made for the cut record. The id-0 entry would add a second
    // if an object were built for it.
    EXPECT_EQ(manager.m_deleted.size() - before, 1);
    EXPECT_FALSE(manager.ItemExists(0));
    EXPECT_TRUE(manager.ItemExists(3355448));
    EXPECT_FALSE(manager.ItemExists(3355447));
}

// ---- live, detached and pending items ----------------------------------------------------

TEST(C_TSynchCommonManager, DuplicatesAreRefusedAndNothingHeldIsFreed)
{
    C_TTestManager manager;
    EXPECT_FALSE(manager.AddItem(nullptr));
    EXPECT_FALSE(manager.AddDetachedItem(nullptr));
    C_TTrackedItem* detached = manager.Make(3355443);
    ASSERT_TRUE(manager.AddDetachedItem(detached));
    EXPECT_FALSE(manager.AddDetachedItem(detached));
    TestLogLines::TakeLevelAndText();

    C_TTrackedItem* newcomer = manager.Make(3355443);
    // An id held by a detached item blocks a live newcomer too. The refused object is freed by the
    // manager, so a caller must not use it after a false result.
    EXPECT_FALSE(manager.AddItem(newcomer));
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              QStringList{QStringLiteral("ERROR C_TSynchCommonManager::AddItem() Item 3355443 already exists")});
    EXPECT_TRUE(manager.WasDeleted(newcomer));
    EXPECT_EQ(manager.GetItem(3355443), detached);
    EXPECT_FALSE(manager.WasDeleted(detached));

    // Adding the held object once more must not free it under the map.
    C_TTrackedItem* live = manager.Make(3355444);
    ASSERT_TRUE(manager.AddItem(live));
    EXPECT_FALSE(manager.AddItem(live));
    // Refusing an object that is already held differs from refusing a stranger with the same id:
    // freeing it here would leave the manager with a dangling pointer.
    EXPECT_FALSE(manager.AddItem(detached));
    EXPECT_FALSE(manager.WasDeleted(live));
    EXPECT_FALSE(manager.WasDeleted(detached));
    EXPECT_EQ(manager.GetItem(3355444), live);

    // Live and detached under one id: the live one goes, with the warning.
    C_TTrackedItem* second = manager.Make(3355445);
    C_TTrackedItem* secondDetached = manager.Make(3355445);
    ASSERT_TRUE(manager.AddItem(second));
    // The reverse order is allowed: a detached item may join a live one under the same id,
    // although AddItem refuses a live item when a detached one holds the id.
    ASSERT_TRUE(manager.AddDetachedItem(secondDetached));
    TestLogLines::TakeLevelAndText();
    manager.RemoveItemOwnership(3355445);
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              QStringList{QStringLiteral("WARNING C_TSynchCommonManager::RemoveItemOwnership() Duplicate item 3355445 delete one")});
    EXPECT_TRUE(manager.WasDeleted(second));
    EXPECT_EQ(manager.GetItem(3355445), secondDetached);
    EXPECT_FALSE(manager.GetItemIDs().contains(3355445));

    // One object held both ways stays, detached.
    ASSERT_TRUE(manager.AddDetachedItem(live));
    // Ownership ends without a deletion because the live and detached entries are the same object.
    // It leaves the id list but can still be looked up.
    manager.RemoveItemOwnership(3355444);
    EXPECT_FALSE(manager.WasDeleted(live));
    EXPECT_EQ(manager.GetItem(3355444), live);
    EXPECT_FALSE(manager.GetItemIDs().contains(3355444));

    // Detached items are not the manager's to free.
    manager.Clear();
    // Clear made the manager forget these three without freeing them, so the test deletes them. It
    // does so while the manager is in scope, since their destructors write to its m_deleted.
    for (C_TTrackedItem* kept : {detached, secondDetached, live}) {
        EXPECT_FALSE(manager.WasDeleted(kept));
        EXPECT_FALSE(manager.ItemExists(kept->GetID()));
        delete kept;
    }
}

TEST(C_TSynchCommonManager, RemovalGoesThroughPendingAndRemovedLists)
{
    C_TTestManager manager;
    C_TTrackedItem* a = manager.Make(3355443);
    C_TTrackedItem* b = manager.Make(3355444);
    C_TTrackedItem* detached = manager.Make(3355450);
    ASSERT_TRUE(manager.AddItem(a));
    ASSERT_TRUE(manager.AddItem(b));
    ASSERT_TRUE(manager.AddDetachedItem(detached));
    // Two calls for three additions: adding a detached item does not notify.
    EXPECT_EQ(manager.m_calls, (QStringList{QStringLiteral("new 3355443"), QStringLiteral("new 3355444")}));
    manager.m_calls.clear();

    EXPECT_TRUE(manager.RemoveItem(3355443));
    EXPECT_TRUE(manager.RemoveItem(3355444));
    EXPECT_TRUE(manager.RemoveItem(3355450));  // forgotten, not freed
    // Removing an id that nobody holds also returns true, so the result does not tell whether
    // anything was removed.
    EXPECT_TRUE(manager.RemoveItem(1));
    // The id is gone from lookups at once, although the object lives on until DeletePendingItems.
    EXPECT_FALSE(manager.ItemExists(3355443));
    EXPECT_FALSE(manager.ItemExists(3355450));
    // Neither the detached item nor the unknown id produced a remove call.
    EXPECT_EQ(manager.m_calls, (QStringList{QStringLiteral("remove 3355443"), QStringLiteral("remove 3355444")}));
    // Last first.
    manager.ProcessPendingItems();
    // Skips the two calls made by RemoveItem itself. Each removed item is therefore notified
    // twice: at once, then again in reverse order when the pending list is processed.
    EXPECT_EQ(manager.m_calls.mid(2), (QStringList{QStringLiteral("remove 3355444"), QStringLiteral("remove 3355443")}));
    // Processing only notifies. The objects stay valid until the separate delete step, so pointers
    // to them can still be used in between.
    EXPECT_FALSE(manager.WasDeleted(a));
    manager.DeletePendingItems();
    EXPECT_TRUE(manager.WasDeleted(a));
    EXPECT_TRUE(manager.WasDeleted(b));
    EXPECT_FALSE(manager.WasDeleted(detached));
    delete detached;

    // Clear frees the live and pending items and keeps the counters.
    const quint32 next = manager.NewLocalID();
    C_TTrackedItem* c = manager.Make(3355460);
    C_TTrackedItem* d = manager.Make(3355461);
    ASSERT_TRUE(manager.AddItem(c));
    ASSERT_TRUE(manager.AddItem(d));
    // Leaves one item live and one pending, so the reset has to empty both places.
    manager.RemoveItem(3355461);
    EXPECT_TRUE(manager.Reset());
    EXPECT_TRUE(manager.WasDeleted(c));
    EXPECT_TRUE(manager.WasDeleted(d));
    EXPECT_TRUE(manager.GetItemIDs().isEmpty());
    // The counter goes on from next, so an id handed out before the reset is not given to a second
    // item after it.
    EXPECT_EQ(manager.NewLocalID(), next + 1);
}

TEST(C_TSynchCommonManager, DestructorWithItemsLogsAndFreesNone)
{
    QList<C_TTrackedItem*> items;
    // Declared outside the manager's block and used in place of Make(), because these items
    // outlive the manager and still report to the log when they are deleted.
    S_TDeletions deleted;
    {
        C_TTestManager manager;
        manager.m_clearOnDelete = false;
        for (quint32 id : {3355443u, 3355444u}) {
            items << new C_TTrackedItem(&deleted);
            items.last()->SetID(id);
            ASSERT_TRUE(manager.AddItem(items.last()));
        }
        TestLogLines::TakeLevelAndText();
    }
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              QStringList{QStringLiteral("ERROR C_TSynchCommonManager() Destructor call with items !")});
    EXPECT_TRUE(deleted.isEmpty());
    qDeleteAll(items);
    {
        // The control case: a manager without items must be destroyed without logging.
        C_TTestManager empty;
    }
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().isEmpty());
}

// ---- ids --------------------------------------------------------------------------------

TEST(C_TSynchCommonManager, IdsFollowTheLocalSlot)
{
    C_TLocalIdentity identity(5, 0);
    {
        C_TTestManager manager;
        EXPECT_EQ(manager.NewItemID(), 3355443u);
        EXPECT_EQ(manager.NewItemID(), 3355444u);
        EXPECT_EQ(manager.NewLocalID(), 406008603u);
    }

    // Each slot's block starts at (slot + 1) * 3355443, so slot 119 starts at 120 * 3355443 =
    // 402653160. The next multiple, 406008603, is the first local id, so slots from 120 up share a
    // start at 256 * 3355443 = 858993408.
    const struct {
        quint8 slot;
        quint32 first;
    } blocks[] = {{0, 3355443u}, {1, 6710886u}, {119, 402653160u}, {120, 858993408u}, {255, 858993408u}};
    for (const auto& s : blocks) {
        identity.Set(5, s.slot);
        C_TTestManager manager;
        const quint32 base = s.first;
        EXPECT_EQ(manager.NewItemID(), base) << int(s.slot);
        // An item of the own block moves the counter past it.
        ASSERT_TRUE(manager.AddItem(manager.Make(base + 500)));
        EXPECT_EQ(manager.NewItemID(), base + 501) << int(s.slot);
        // An older id of the block and another seat's id move nothing.
        ASSERT_TRUE(manager.AddItem(manager.Make(base + 100)));
        // For slot 1 the id 6710886 + 900 lies in its own block and would move the counter, so
        // that round leaves the step out.
        if (s.slot != 1) {
            ASSERT_TRUE(manager.AddItem(manager.Make(6710886 + 900)));
        }
        EXPECT_EQ(manager.NewItemID(), base + 502) << int(s.slot);
        // Local ids.
        ASSERT_TRUE(manager.AddDetachedItem(manager.Make(406008603 + 41)));
        // A detached item moves the local counter as a live one would: holding offset 41 makes 42
        // the next.
        EXPECT_EQ(manager.NewLocalID(), 406008603u + 42) << int(s.slot);
        // The reserved offset 10 is already behind the counter, so the next id is offset 43 and
        // the counter never steps back.
        manager.ReserveID(406008603 + 10);
        EXPECT_EQ(manager.NewLocalID(), 406008603u + 43);
        // The detached item belongs to the test. It is deleted through the lookup first, because
        // its id finds nothing once the manager has forgotten it.
        delete manager.GetItem(406008603 + 41);
        manager.RemoveDetachedItem(406008603 + 41);
    }
}

// Without a room-server manager new ids come from the no-slot block, never 0 or a system id,
// and its ids never push the local counter into the ids NewItemID gives next.
TEST(C_TSynchCommonManager, IdsWithoutASlotStayClearOfSystemAndLocalIds)
{
    ASSERT_EQ(I_TServersManager::Get(), nullptr);
    C_TTestManager manager;
    const quint32 first = manager.NewItemID();
    // The same start, 858993408, that slots from 120 up get.
    EXPECT_EQ(first, 3355443u * 256);
    ASSERT_TRUE(manager.AddItem(manager.Make(first)));
    ASSERT_TRUE(manager.AddItem(manager.Make(20)));
    ASSERT_TRUE(manager.AddItem(manager.Make(1024)));
    EXPECT_EQ(manager.NewItemID(), first + 1);
    // The added id 858993408 is above the local start, yet the local counter has not moved. Had it
    // followed, its next ids would collide with those of NewItemID.
    EXPECT_EQ(manager.NewLocalID(), 406008603u);
    QSet<quint32> handed{first, first + 1, 406008603u};
    // Alternates the two counters and adds each id back, so every addition has a chance to disturb
    // the other counter before its next turn.
    for (int i = 0; i < 50; ++i) {
        const quint32 id = (i % 2) ? manager.NewItemID() : manager.NewLocalID();
        EXPECT_FALSE(handed.contains(id)) << id;
        handed.insert(id);
        ASSERT_TRUE(manager.AddItem(manager.Make(id)));
    }
    // The 50 items from the loop plus the three added before it: first, 20 and 1024.
    EXPECT_EQ(manager.GetItemIDs().size(), 53);
}

// A list entry or a member record may carry any id: none may push the next local id to 0 and
// the system ids by taking the counter past its end.
TEST(C_TSynchCommonManager, IdsFromTheTopOfTheRangeNeverWrapTheLocalCounter)
{
    // Following 0xFFFFFFFF would take the counter to 0. The last two cases mark the limit: an
    // offset of 2^30 from the local start is ignored, while 2^30 - 1 is still followed.
    const struct {
        quint32 id;
        quint32 nextLocal;
    } cases[] = {
        {0xFFFFFFFFu, 406008603u},
        {0xFFFFFF00u, 406008603u},
        {406008603u + 0x7FFFFFFFu, 406008603u},
        {406008603u + (1u << 30), 406008603u},
        {406008603u + (1u << 30) - 1, 406008603u + (1u << 30)},
    };
    for (const auto& c : cases) {
        C_TTestManager manager;
        ASSERT_TRUE(manager.AddItem(manager.Make(c.id))) << c.id;
        EXPECT_EQ(manager.NewLocalID(), c.nextLocal) << c.id;
        // A second call shows that the counter still advances by one after an id it ignored.
        EXPECT_EQ(manager.NewLocalID(), c.nextLocal + 1) << c.id;
    }
    C_TTestManager manager;
    // The same ids arriving through a merged list and, below, on a detached item must leave the
    // counter alone as well.
    ASSERT_TRUE(manager.Deserialize(List({BareRecord(0xFFFFFFFFu), BareRecord(0xFFFFFF00u)})));
    ASSERT_NE(manager.GetItem(0xFFFFFFFFu), nullptr);
    ASSERT_TRUE(manager.AddDetachedItem(manager.Make(406008603u + 0x80000000u)));
    EXPECT_EQ(manager.NewLocalID(), 406008603u);
    delete manager.GetItem(406008603u + 0x80000000u);
    manager.RemoveDetachedItem(406008603u + 0x80000000u);
}

TEST(C_TSynchCommonManager, SharedIdRange)
{
    // The shared ids are 1024 by itself and the range from 3355443 up to 406008602, the last id of
    // slot 119's block. Both neighbours of each edge are tested, as is the no-slot start
    // 858993408, which is not shared.
    const struct {
        quint32 id;
        bool shared;
    } cases[] = {{0, false},         {1, false},         {1023, false},        {1024, true},
                 {1025, false},      {3355442, false},   {3355443, true},      {402653160, true},
                 {406008602, true},  {406008603, false}, {858993408, false},   {0xFFFFFFFF, false}};
    for (const auto& c : cases) EXPECT_EQ(C_TSynchCommonManager::IsUserDefinedID(c.id), c.shared) << c.id;
}

// ---- against the peers' codec ------------------------------------------------------------

TEST(C_TSynchCommonManager, ListsWrittenByThePeerCodecMergeAndReadBack)
{
    C_TLocalIdentity identity(5, 0);
    const QJsonObject doubles{{QStringLiteral("type"), 2}, {QStringLiteral("values"), QJsonArray{100.0, 50.0}}};
    // The owner is 0x0102030405060708, whose eight different bytes expose any swap in their order.
    // It travels as a string because a JSON number held as a double is exact only up to 2^53.
    const QJsonObject inner{{QStringLiteral("id"), 3355446}, {QStringLiteral("owner"), QStringLiteral("72623859790382856")}};
    const QJsonObject middle{{QStringLiteral("id"), 3355445}, {QStringLiteral("name"), QStringLiteral("b")},
                             {QStringLiteral("owner"), QStringLiteral("72623859790382856")},
                             {QStringLiteral("members"), QJsonArray{inner}}};
    const QJsonObject card{
        {QStringLiteral("id"), 3355443},
        {QStringLiteral("type"), 1},
        {QStringLiteral("class"), QStringLiteral("Card")},
        {QStringLiteral("owner"), QStringLiteral("72623859790382856")},
        {QStringLiteral("lockers"), QJsonArray{QStringLiteral("10")}},
        {QStringLiteral("flags"), QJsonArray{QStringLiteral("16")}},
        {QStringLiteral("zone"), 3},
        {QStringLiteral("parent"), 50},
        {QStringLiteral("properties"), QJsonArray{QJsonObject{{QStringLiteral("id"), 8}, {QStringLiteral("property"), doubles}}}},
        {QStringLiteral("members"), QJsonArray{middle}},
    };
    const QJsonObject v2{{QStringLiteral("version"), 2}, {QStringLiteral("id"), 3355447}, {QStringLiteral("class"), QStringLiteral("Old")}};
    const QJsonObject v1{{QStringLiteral("version"), 1}, {QStringLiteral("id"), 3355448}, {QStringLiteral("owner"), QStringLiteral("7")},
                         {QStringLiteral("parent"), 52},
                         {QStringLiteral("properties"),
                          QJsonArray{QJsonObject{{QStringLiteral("id"), 3},
                                                 {QStringLiteral("property"),
                                                  QJsonObject{{QStringLiteral("type"), 1}, {QStringLiteral("values"), QJsonArray{9}}}}}}}};
    // 3355648 is 0x333400: its low byte is 0, as the version-0 layout needs.
    const QJsonObject v0{{QStringLiteral("version"), 0}, {QStringLiteral("id"), 3355648}, {QStringLiteral("owner"), QStringLiteral("7")},
                         {QStringLiteral("parent"), 53}};
    const QJsonObject list{{QStringLiteral("items"), QJsonArray{card, v2, v1, v0}}};
    const QJsonObject written = C_TItemRecordsPeer::One(QStringLiteral("encode-list"), list);
    ASSERT_TRUE(written.value(QStringLiteral("ok")).toBool()) << written.value(QStringLiteral("error")).toString().toStdString();
    const QByteArray bytes = C_TItemRecordsPeer::Bytes(written.value(QStringLiteral("output")));

    C_TTestManager manager;
    EXPECT_TRUE(manager.Deserialize(bytes));
    // The nested ids 3355445 and 3355446 are missing here: members belong to the card and are not
    // items of the manager.
    EXPECT_EQ(manager.GetItemIDs(), (QList<quint32>{3355443, 3355447, 3355448, 3355648}));
    auto* item = dynamic_cast<C_TSynchItem*>(manager.GetItem(3355443));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetClass(), QStringLiteral("Card"));
    EXPECT_EQ(item->GetOwner(), 0x0102030405060708u);
    EXPECT_EQ(item->GetLockers(), QList<quint64>{10});
    EXPECT_EQ(item->GetZone(), 3);
    EXPECT_EQ(item->GetParentID(), 50u);
    // The flag word 16 is 1 << 4, so flag 4 is set.
    EXPECT_TRUE(item->GetFlag(4));
    // Type 2 and count 2 as u16 values, then 100.0 and 50.0 as four-byte floats, low byte first.
    EXPECT_EQ(item->GetData(8), CommonHex("02 00 02 00 00 00 c8 42 00 00 48 42"));
    ASSERT_EQ(item->GetMemberIDs(), QList<quint32>{3355445});
    // Unlike GetMemberIDs, which names only the direct member, this goes down through the nesting:
    // the member comes first, then its own member.
    ASSERT_EQ(item->GetAllMembers().size(), 2);
    EXPECT_EQ(item->GetAllMembers()[1]->GetID(), 3355446u);
    // The version-2 entry named no zone, and the item reads as zone 1.
    EXPECT_EQ(manager.GetItem(3355447)->GetZone(), 1);
    EXPECT_EQ(manager.GetItem(3355448)->GetParentID(), 52u);
    EXPECT_EQ(manager.GetItem(3355448)->GetData(3), CommonHex("01 00 01 00 09 00 00 00"));
    EXPECT_EQ(manager.GetItem(3355648)->GetParentID(), 53u);

    // The manager's own list, read by the peers and written again, is the same bytes.
    const QByteArray again = manager.Serialize();
    const QList<QJsonObject> answers = C_TItemRecordsPeer::Run({{QStringLiteral("decode-list"), C_TItemRecordsPeer::Hex(again)}});
    ASSERT_EQ(answers.size(), 1);
    ASSERT_TRUE(answers[0].value(QStringLiteral("ok")).toBool());
    const QJsonObject decoded = answers[0].value(QStringLiteral("output")).toObject();
    const QJsonArray items = decoded.value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].toObject().value(QStringLiteral("members")).toArray().size(), 1);
    EXPECT_EQ(items[0].toObject().value(QStringLiteral("owner")).toString(), QStringLiteral("72623859790382856"));
    const QJsonObject reencoded = C_TItemRecordsPeer::One(QStringLiteral("encode-list"), decoded);
    // Compared with the manager's own output, not with the first list, which carried entries of
    // older versions.
    EXPECT_EQ(C_TItemRecordsPeer::Bytes(reencoded.value(QStringLiteral("output"))).toHex(), again.toHex());
}

// ---- bad input --------------------------------------------------------------------------

TEST(C_TSynchCommonManager, MergeSurvivesCutFlippedAndRandomLists)
{
    C_TTestManager source;
    C_TTrackedItem* owned = source.Make(3355443, 7);
    owned->SetLockers({1, 2});
    // Flag 70 lies past bit 63, so the flags cannot fit in a single 64-bit word.
    ASSERT_TRUE(owned->SetFlag(70, true));
    ASSERT_TRUE(owned->SetData(8, CommonHex("02 00 02 00 00 00 c8 42 00 00 48 42")));
    ASSERT_TRUE(owned->SetClass(QStringLiteral("Card")));
    C_TTrackedItem* member = source.Make(3355444, 7);
    ASSERT_TRUE(member->SetData(5, CommonHex("01 00 01 00 05 00 00 00")));
    ASSERT_TRUE(owned->AddMember(member));
    ASSERT_TRUE(source.AddItem(owned));
    ASSERT_TRUE(source.AddItem(source.Make(1024)));
    const QByteArray valid = source.Serialize();
    // Makes sure the sample is rich enough for the edits below to reach lockers, flags, data and
    // the nested member.
    ASSERT_GT(valid.size(), 100);

    // Merges into a fresh manager and ignores the result, since a damaged list may be accepted or
    // refused. What must hold is that the merge returns and that the written list and its reported
    // size agree.
    auto merge = [](const QByteArray& bytes) {
        C_TTestManager manager;
        manager.Deserialize(bytes);
        const QByteArray written = manager.Serialize();
        EXPECT_EQ(quint32(written.size()), manager.GetSerializedSize());
    };
    // Runs from no bytes at all up to the complete list, so each possible cut is tried.
    for (int cut = 0; cut <= valid.size(); ++cut) merge(valid.left(cut));
    for (int at = 0; at < valid.size(); ++at) {
        // Changes the lowest bit, the top bit or all bits: a count byte of 02 becomes 03, 82 or
        // fd.
        for (char flip : {char(0x01), char(0x80), char(0xff)}) {
            QByteArray bytes = valid;
            bytes[at] = char(bytes[at] ^ flip);
            merge(bytes);
        }
    }
    // Version bytes of the first entry, and counts raised everywhere a count can sit.
    for (int version : {0, 1, 2, 3, 4, 255}) {
        QByteArray bytes = valid;
        // Byte 5 follows the version byte, the two count bytes and the two length bytes. It is the
        // record version of item 1024, which comes first because the list is ascending.
        bytes[5] = char(version);
        merge(bytes);
    }
    for (int at = 1; at + 1 < valid.size(); ++at) {
        QByteArray bytes = valid;
        // Two 0xff bytes read as the u16 value 65535, so each count or length in turn claims far
        // more than the list holds. Byte 0, the list version, is left alone.
        bytes[at] = char(0xff);
        bytes[at + 1] = char(0xff);
        merge(bytes);
    }
    // A fixed seed gives the same edits on each run, so a failing round can be repeated.
    QRandomGenerator random(20261216);
    // Kept through all rounds, unlike the fresh managers above, so damaged entries also meet items
    // that earlier rounds left behind.
    C_TTestManager reused;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = valid;
        const int edits = 1 + int(random.bounded(6));
        // Stops once a truncation has emptied the list, because the overwrite case needs at least
        // one byte to pick.
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            switch (random.bounded(3)) {
            case 0: bytes[int(random.bounded(bytes.size()))] = char(random.bounded(256)); break;
            // The + 1 lets the new length be anything from 0 to the full size; for the insertion
            // below it allows a position right at the end.
            case 1: bytes.truncate(int(random.bounded(bytes.size() + 1))); break;
            default: bytes.insert(int(random.bounded(bytes.size() + 1)), char(random.bounded(256))); break;
            }
        }
        const bool ok = reused.Deserialize(bytes);
        // Below three bytes the header is incomplete, so false is certain. For longer input either
        // result is acceptable.
        if (bytes.size() < 3) {
            EXPECT_FALSE(ok);
        }
    }
    EXPECT_EQ(quint32(reused.Serialize().size()), reused.GetSerializedSize());
}

}  // namespace
