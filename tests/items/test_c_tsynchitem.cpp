// The plain synchronised item: ownership and locks, set-once identity, owner-gated changes,
// members, its record (version 3 and the older forms), the deep copy, and its reader under
// bad input.
#include "c_tsynchitem.h"
#include "testsupport.h"
#include "titemrecord.h"
#include "titemrecordsamples.h"
#include "tloglevellines.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <functional>
#include <memory>

using namespace TItemRecordSamples;

namespace {
constexpr quint64 A = 0xA;
constexpr quint64 B = 0xB;

// Gives the item an id and then an owner, in the state most member and reader tests start from.
// Neither result is checked, and an owner of 0 leaves the item with an id but free, which the
// reader table below relies on.
std::unique_ptr<C_TSynchItem> Owned(quint32 id, quint64 owner)
{
    auto item = std::make_unique<C_TSynchItem>();
    item->SetID(id);
    item->Acquire(owner);
    return item;
}
}  // namespace

// ---- ownership and locks

TEST(SynchItem, TakeAndAcquireFollowLockersAndZones)
{
    struct Row
    {
        const char* what;
        QList<quint64> lockers;
        quint8 zone;
        quint64 user;
        quint8 actingZone;
        bool canTake;
        bool acquire;
    };
    // A lock by one user keeps others out, and once two users hold locks neither of them can take
    // the item. Zone 255 matches from either side. Acquire is given no zone, so the row with zone
    // 3 and acting zone 4 expects CanTake to refuse while Acquire still succeeds.
    const Row rows[] = {
        {"free, locked by B: B", {B}, 1, B, 1, true, true},
        {"free, locked by B: A", {B}, 1, A, 1, false, false},
        {"two lockers: B", {A, B}, 1, B, 1, false, false},
        {"two lockers: A", {A, B}, 1, A, 1, false, false},
        {"zone 3, acting in 4", {}, 3, A, 4, false, true},
        {"zone 3, acting in 255", {}, 3, A, 255, true, true},
        {"zone 3, acting in 3", {}, 3, A, 3, true, true},
        {"zone 255, acting in 4", {}, 255, A, 4, true, true},
    };
    for (const Row& row : rows) {
        C_TSynchItem item;
        item.SetID(1);
        item.SetLockers(row.lockers);
        // SetZone is refused on an item without an owner, so a temporary owner 9 is forced in and
        // released again before the checks.
        item.ForceOwner(9);
        item.SetZone(row.zone);
        // ForceOwner can empty the locker list, so the row's lockers must be put in after it or
        // the lock rows would test an unlocked item.
        item.SetLockers(row.lockers);
        item.Release();
        EXPECT_EQ(item.CanTake(row.user, row.actingZone), row.canTake) << row.what;
        EXPECT_EQ(item.Acquire(row.user), row.acquire) << row.what;
        EXPECT_EQ(item.GetOwner(), row.acquire ? row.user : 0u) << row.what;
    }
}

TEST(SynchItem, OwnerTakesAndLocksAgainOthersDoNot)
{
    auto item = Owned(1, A);
    // Owning the item is no obstacle to its owner: taking, acquiring and locking again answer
    // true, and the second Lock adds no second entry to the list.
    EXPECT_TRUE(item->CanTake(A, 7));
    EXPECT_TRUE(item->Acquire(A));
    EXPECT_FALSE(item->CanTake(B, 1));
    EXPECT_FALSE(item->Acquire(B));
    EXPECT_FALSE(item->CanLock(B));
    EXPECT_FALSE(item->Lock(B));
    EXPECT_TRUE(item->Lock(A));
    EXPECT_TRUE(item->Lock(A));
    EXPECT_EQ(item->GetLockers(), QList<quint64>{A});
    // A is listed twice here, and a single Unlock must leave no entry of A behind while B's stays.
    item->SetLockers({A, B, A});
    item->Unlock(A);
    EXPECT_EQ(item->GetLockers(), QList<quint64>{B});
    // B's own lock is still in the list at this point. Forcing the owner replaces A without asking
    // and also drops that lock.
    item->ForceOwner(B);
    EXPECT_EQ(item->GetOwner(), B);
    EXPECT_TRUE(item->GetLockers().isEmpty());
}

// ---- identity

TEST(SynchItem, IdentityIsSetOnce)
{
    C_TSynchItem item;
    ASSERT_TRUE(item.SetID(5));
    // Taking the log lines empties the collected list, so the exact comparison after the refused
    // call sees that call's line and nothing earlier.
    TestLogLines::TakeLevelAndText();
    EXPECT_FALSE(item.SetID(7));
    EXPECT_EQ(TestLogLines::TakeLevelAndText(), QStringList{"ERROR Item  ID 5 type 0 class  id already set - cannot set it to 7"});
    // Setting the value an item already has counts as success and logs nothing. The next
    // comparison, which expects just the type error, would fail if this call had added a line.
    EXPECT_TRUE(item.SetID(5));
    EXPECT_EQ(item.GetID(), 5u);

    EXPECT_TRUE(item.SetType(9));
    EXPECT_FALSE(item.SetType(1));
    EXPECT_EQ(TestLogLines::TakeLevelAndText(), QStringList{"ERROR Item  ID 5 type 9 class  type already set - cannot set it to 1"});
    // An empty class is accepted without using up the one chance to set it, so "Card" can still
    // follow. Only a different value after that is refused.
    EXPECT_TRUE(item.SetClass(QString()));
    EXPECT_TRUE(item.SetClass("Card"));
    EXPECT_FALSE(item.SetClass("Deck"));
    EXPECT_EQ(TestLogLines::TakeLevelAndText(), QStringList{"ERROR Item  ID 5 type 9 class Card class already set - cannot set it to Deck"});
    EXPECT_TRUE(item.SetName("a"));
    EXPECT_FALSE(item.SetName("b"));
    EXPECT_EQ(TestLogLines::TakeLevelAndText(), QStringList{"ERROR Item a ID 5 type 9 class Card name already set - cannot set it to b"});
    EXPECT_EQ(item.GetClass(), "Card");
    EXPECT_EQ(item.GetName(), "a");
}

// ---- owner-gated changes

TEST(SynchItem, ChangesNeedAnOwner)
{
    // Shared by all rows as the container for the "member of" change. It has to lose its owner
    // after each row so that the next row starts with both items free.
    C_TSynchItem other;
    other.SetID(2);
    struct Row
    {
        const char* what;
        std::function<bool(C_TSynchItem&)> change;
    };
    const Row rows[] = {
        {"zone", [](C_TSynchItem& i) { return i.SetZone(4); }},
        {"parent", [](C_TSynchItem& i) { return i.SetParentID(50); }},
        {"flag", [](C_TSynchItem& i) { return i.SetFlag(3, true); }},
        {"flags", [](C_TSynchItem& i) { return i.SetFlags({1}); }},
        {"data", [](C_TSynchItem& i) { return i.SetData(8, "x"); }},
        {"member of", [&](C_TSynchItem& i) { return i.SetMemberOf(&other); }},
    };
    for (const Row& row : rows) {
        C_TSynchItem item;
        item.SetID(1);
        // The whole record is compared rather than one getter, so a refused change that still
        // altered some other recorded field would be noticed too.
        const QByteArray before = item.Serialize();
        EXPECT_FALSE(row.change(item)) << row.what;
        EXPECT_EQ(item.Serialize(), before) << row.what;
        other.ForceOwner(A);
        item.ForceOwner(A);
        EXPECT_TRUE(row.change(item)) << row.what;
        other.Release();
        // The item lives on the stack and ends with this pass, while its container goes on to the
        // next row. A container owns its members, so the link has to be cut before the item is
        // destroyed.
        if (item.GetMemberOf()) item.SetMemberOf(nullptr);
    }
    // Both items have owner 0 here. Equal owners are not enough to join them, because the
    // container must really have an owner. The refused member stays with its unique_ptr.
    C_TSynchItem free;
    free.SetID(3);
    auto member = std::make_unique<C_TSynchItem>();
    member->SetID(4);
    EXPECT_FALSE(free.AddMember(member.get()));
}

TEST(SynchItem, FlagWordsGrowToTheBit)
{
    auto item = Owned(1, A);
    // Flags are kept in 64-bit words: bit 130 is word 130 / 64 = 2, bit 130 - 128 = 2, hence three
    // words with the last one 0x4 and the two before it filled with zeros.
    EXPECT_TRUE(item->SetFlag(130, true));
    ASSERT_EQ(item->GetFlags().size(), 3);
    EXPECT_EQ(item->GetFlags().at(0), 0u);
    EXPECT_EQ(item->GetFlags().at(1), 0u);
    EXPECT_EQ(item->GetFlags().at(2), 0x4u);
    EXPECT_TRUE(item->GetFlag(130));
    // Bit 5000 would be in word 78, far past the three words present. Reading beyond the list
    // answers false and must not index into it.
    EXPECT_FALSE(item->GetFlag(5000));
    EXPECT_TRUE(item->SetFlag(130, false));
    EXPECT_FALSE(item->GetFlag(130));
    C_TSynchItem free;
    EXPECT_FALSE(free.SetFlag(130, true));
    EXPECT_TRUE(free.GetFlags().isEmpty());
}

// ---- members

TEST(SynchItem, MembersFollowTheirContainer)
{
    auto box = Owned(10, A);
    // These are released to raw pointers because the box takes ownership on a successful AddMember
    // and deletes them itself. The stranger is expected to be refused, so it stays in its
    // unique_ptr.
    C_TSynchItem* m2 = Owned(2, A).release();
    C_TSynchItem* m1 = Owned(1, A).release();
    C_TSynchItem* inner = Owned(7, A).release();
    auto stranger = Owned(3, B);
    EXPECT_FALSE(box->AddMember(stranger.get())) << "another owner";
    ASSERT_TRUE(box->AddMember(m2));
    ASSERT_TRUE(box->AddMember(m1));
    ASSERT_TRUE(m1->AddMember(inner));
    EXPECT_FALSE(box->AddMember(m1)) << "already a member";
    // Neither itself nor one of its containers: the members would own each other.
    EXPECT_FALSE(box->AddMember(box.get()));
    EXPECT_FALSE(inner->AddMember(box.get()));
    EXPECT_FALSE(inner->AddMember(m1));
    EXPECT_EQ(box->GetMemberOf(), nullptr);
    EXPECT_EQ(inner->GetMemberCount(), 0);
    // Member 2 was added before member 1, so this list shows the order by id and not the order of
    // adding.
    EXPECT_EQ(box->GetMemberIDs(), (QList<quint32>{1, 2}));
    EXPECT_EQ(m1->GetMemberOf(), box.get());
    QList<quint32> all;
    for (I_TSynchItem* m : box->GetAllMembers()) all << m->GetID();
    EXPECT_EQ(all, (QList<quint32>{1, 2, 7})) << "direct members, then each one's own";

    EXPECT_TRUE(box->SetZone(6));
    EXPECT_EQ(m1->GetZone(), 6);
    EXPECT_EQ(inner->GetZone(), 6);
    // Release, Acquire and ForceOwner on the container pass down through the levels. The item two
    // levels down is checked for the first two and a direct member for the third.
    box->Release();
    EXPECT_EQ(inner->GetOwner(), 0u);
    EXPECT_TRUE(box->Acquire(B));
    EXPECT_EQ(inner->GetOwner(), B);
    box->ForceOwner(A);
    EXPECT_EQ(m2->GetOwner(), A);

    // A refusing member does not undo the others.
    box->Release();
    m2->SetLockers({B});
    // A false answer does not mean that nothing changed: m1 has gone to A while the locked m2
    // stays free. A caller must not treat a failed Acquire as having no effect.
    EXPECT_FALSE(box->Acquire(A));
    EXPECT_EQ(m1->GetOwner(), A);
    EXPECT_EQ(m2->GetOwner(), 0u);

    EXPECT_TRUE(box->RemoveMember(m2));
    EXPECT_FALSE(box->RemoveMember(m2));
    // RemoveMember hands ownership back to the caller, so m2 must be deleted here. The members
    // still in the box are deleted with it.
    delete m2;
}

TEST(SynchItem, CloneIsDeepAndHasNoContainer)
{
    auto box = Owned(10, A);
    C_TSynchItem* m1 = Owned(1, A).release();
    ASSERT_TRUE(box->AddMember(m1));
    m1->SetData(8, "abc");
    m1->SetLockers({B});
    // The clone belongs to the caller. It has no container even though m1 has one, since otherwise
    // both that container and this unique_ptr would claim it.
    std::unique_ptr<C_TSynchItem> copy(m1->Clone());
    EXPECT_EQ(copy->GetMemberOf(), nullptr);
    EXPECT_EQ(copy->Serialize(), m1->Serialize());

    std::unique_ptr<C_TSynchItem> boxCopy(box->Clone());
    EXPECT_EQ(boxCopy->Serialize(), box->Serialize());
    ASSERT_EQ(boxCopy->GetMemberIDs(), QList<quint32>{1});
    // The member must be a new object that points to the copied box. A pointer to the original
    // would be deleted twice, once by each box.
    I_TSynchItem* memberCopy = boxCopy->GetAllMembers().first();
    EXPECT_NE(memberCopy, m1);
    EXPECT_EQ(memberCopy->GetMemberOf(), boxCopy.get());
    m1->SetData(8, "changed");
    EXPECT_EQ(memberCopy->GetData(8), QByteArray("abc"));
    std::unique_ptr<I_TSerialize> viaSlot(box->CloneSynchItem());
    EXPECT_EQ(viaSlot->Serialize(), box->Serialize());
}

// ---- record

TEST(SynchItem, ReadsTheCardRecordAndWritesItBack)
{
    C_TSynchItem item;
    ASSERT_TRUE(item.Deserialize(Card()));
    EXPECT_EQ(item.GetID(), 3355443u);
    EXPECT_EQ(item.GetType(), 1);
    EXPECT_EQ(item.GetClass(), "Card");
    EXPECT_EQ(item.GetOwner(), 0x0102030405060708u);
    EXPECT_EQ(item.GetLockers(), QList<quint64>{0xA});
    EXPECT_TRUE(item.GetFlag(4));
    EXPECT_EQ(item.GetZone(), 3);
    EXPECT_EQ(item.GetParentID(), 50u);
    EXPECT_EQ(item.GetDataCount(), 1);
    EXPECT_EQ(item.GetData(8), Hex("02 00 02 00 00 00 c8 42 00 00 48 42"));
    EXPECT_EQ(item.Serialize(), Card());
    // The 67 bytes are 31 for a record with empty texts and lists, 4 for "Card", 8 for one locker,
    // 8 for one flag word, and 2 + 2 + 12 for the data id, its length and its bytes.
    EXPECT_EQ(item.GetSerializedSize(), 67u);
}

TEST(SynchItem, ReaderRefusesWhatIsNotItsOwn)
{
    struct Row
    {
        const char* what;
        // Each row builds its item through a function, because the items start in different states
        // and a unique_ptr could not be copied out of the table.
        std::function<std::unique_ptr<C_TSynchItem>()> make;
        QByteArray bytes;
        bool ok;
    };
    // An item with an id accepts only a record with the same id and owner, and it must have an
    // owner: the free item 12 is refused although both owners are 0. An item without an id takes
    // on whatever identity the record brings. The first three rows fail on length alone.
    const Row rows[] = {
        {"17 bytes", [] { return std::make_unique<C_TSynchItem>(); }, Bare(5).left(17), false},
        {"version 1, 30 bytes", [] { return std::make_unique<C_TSynchItem>(); }, Legacy1().left(30), false},
        {"30 bytes", [] { return std::make_unique<C_TSynchItem>(); }, Bare(5).left(30), false},
        {"form of 13 into 12", [] { return Owned(12, A); }, Bare(13, 0, A), false},
        {"another owner's form", [] { return Owned(12, A); }, Bare(12, 0, B), false},
        {"a free existing item", [] { return Owned(12, 0); }, Bare(12, 0, 0), false},
        {"own form", [] { return Owned(12, A); }, Bare(12, 0, A), true},
        {"new item", [] { return std::make_unique<C_TSynchItem>(); }, Bare(12, 0, B), true},
    };
    for (const Row& row : rows) {
        auto item = row.make();
        EXPECT_EQ(item->Deserialize(row.bytes), row.ok) << row.what;
    }
}

TEST(SynchItem, ZoneComesOnlyWithVersion3)
{
    for (quint8 version : {2, 4, 255}) {
        // The item starts in zone 7 so that the result can be told apart: a record without a zone
        // puts it back to 1 instead of keeping what it had.
        auto item = Owned(12, A);
        item->SetZone(7);
        QByteArray v2 = Bare(12, 0, A, 3, 9);
        v2[0] = char(version);
        // With both texts empty the zone is the byte at offset 22. Removing it leaves 30 bytes,
        // one below the minimum, so a letter is added below to reach 31 again.
        v2.remove(22, 1);
        // 31 bytes with a one-letter name: a shorter record is refused whatever its version.
        v2[8] = 1;
        v2.insert(10, 'x');
        ASSERT_TRUE(item->Deserialize(v2)) << int(version);
        EXPECT_EQ(item->GetZone(), 1) << int(version);
    }
    auto item = Owned(12, A);
    ASSERT_TRUE(item->Deserialize(Bare(12, 0, A, 3, 9)));
    EXPECT_EQ(item->GetZone(), 9);
}

TEST(SynchItem, EmptyListsInARecordKeepTheItemsOwn)
{
    // The record read here has a locker count and a flag count of zero. The reader takes zero as
    // nothing to apply, so a version 3 record cannot be used to clear these two lists.
    auto item = Owned(12, A);
    item->SetLockers({B});
    item->SetFlag(3, true);
    ASSERT_TRUE(item->Deserialize(Bare(12, 0, A)));
    EXPECT_EQ(item->GetLockers(), QList<quint64>{B});
    EXPECT_TRUE(item->GetFlag(3));
}

TEST(SynchItem, OlderFormsCarryIdOwnerLockersParentAndData)
{
    C_TSynchItem item;
    ASSERT_TRUE(item.Deserialize(Legacy1()));
    EXPECT_EQ(item.GetID(), 3355443u);
    EXPECT_EQ(item.GetOwner(), 0xAu);
    EXPECT_EQ(item.GetParentID(), 50u);
    EXPECT_TRUE(item.GetFlags().isEmpty()) << "flags stay as they were";
    EXPECT_EQ(item.GetDataCount(), 0);

    // Version 1 always replaces the lockers; version 0 (id 256: first byte 0) keeps them.
    item.SetLockers({B});
    ASSERT_TRUE(item.Deserialize(Legacy1()));
    EXPECT_TRUE(item.GetLockers().isEmpty());
    // This form has no version byte of its own: the low byte of the id stands in its place. Read
    // low byte first, it is id 256, owner 0xA in 8 bytes, parent 0x32 = 50, one data entry, and
    // then data id 8 with length 4 and its four bytes.
    const QByteArray v0 = Hex("00 01 00 00 0a 00 00 00 00 00 00 00 32 00 00 00 01 00 08 00 04 00 07 00 00 00");
    C_TSynchItem old;
    old.SetLockers({B});
    ASSERT_TRUE(old.Deserialize(v0));
    EXPECT_EQ(old.GetID(), 256u);
    EXPECT_EQ(old.GetOwner(), 0xAu);
    EXPECT_EQ(old.GetParentID(), 50u);
    EXPECT_EQ(old.GetData(8), Hex("07 00 00 00"));
    EXPECT_EQ(old.GetLockers(), QList<quint64>{B});
}

TEST(SynchItem, RecordIdWhereTheVersionPutsIt)
{
    struct Row
    {
        QByteArray bytes;
        qint32 offset;
        quint32 id;
    };
    // If the first byte is 0, it is already part of the id, so 00 01 00 00 gives 256. Otherwise
    // the id is the four bytes after it. Too few bytes, or an offset before or past the data, give
    // 0, which is also the id of an item that has none.
    const Row rows[] = {
        {Bare(3355443), 0, 3355443},
        {Hex("00 01 00 00"), 0, 256},
        {Hex("01 05 00 00 00"), 0, 5},
        {Hex("ff ff") + Bare(7), 2, 7},
        {Hex("03 01 02 03"), 0, 0},
        {Hex("00 01 00"), 0, 0},
        {QByteArray(), 0, 0},
        {Bare(7), 40, 0},
        {Bare(7), -1, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TItemRecord::ReadRecordID(row.bytes, row.offset), row.id) << row.bytes.toHex().constData();
}

TEST(SynchItem, MembersReadFromTheRecord)
{
    // A version-0 member whose id is already a member updates that member.
    auto box = Owned(10, A);
    const QByteArray v0 = Hex("00 01 00 00 0a 00 00 00 00 00 00 00 33 00 00 00 00 00");
    ASSERT_TRUE(box->DeserializeMember(v0));
    ASSERT_EQ(box->GetMemberIDs(), QList<quint32>{256});
    // The pointer is kept across the second read on purpose: the update must happen in this
    // object. A replaced member would leave it dangling.
    I_TSynchItem* member = box->GetAllMembers().first();
    EXPECT_EQ(member->GetParentID(), 51u);
    // The same 18 bytes as above except for the parent, 0x34 = 52 instead of 0x33 = 51, so the
    // parent shows whether the update arrived.
    const QByteArray again = Hex("00 01 00 00 0a 00 00 00 00 00 00 00 34 00 00 00 00 00");
    EXPECT_TRUE(box->DeserializeMember(again));
    EXPECT_EQ(box->GetMemberCount(), 1);
    EXPECT_EQ(member->GetParentID(), 52u);
    // A member needs an id, so a record with id 0 is refused although its form is complete.
    EXPECT_FALSE(box->DeserializeMember(Bare(0)));
    EXPECT_FALSE(box->DeserializeMember(Bare(9).left(20)));

    // Members nested two deep.
    C_TSynchItem fresh;
    ASSERT_TRUE(fresh.Deserialize(WithMembers(10, A, {WithMembers(11, A, {Bare(12, 0, A)})})));
    ASSERT_EQ(fresh.GetAllMembers().size(), 2);
    EXPECT_EQ(fresh.GetAllMembers().at(1)->GetID(), 12u);
    EXPECT_EQ(fresh.Serialize(), WithMembers(10, A, {WithMembers(11, A, {Bare(12, 0, A)})}));
}

TEST(SynchItem, DataThatDoesNotFitIsLeftOutOfTheRecord)
{
    auto item = Owned(12, A);
    // The length of a data entry is two bytes in the record, so 65535 is the most it can hold. The
    // item itself may keep more, and the limit shows only when it is written.
    item->SetData(8, QByteArray(70000, 1));
    item->SetData(9, "kept");
    TestLogLines::TakeLevelAndText();
    const QByteArray record = item->Serialize();
    // The size calculation has to leave out the same entries as the writer. Otherwise the
    // announced size and the bytes written would differ.
    EXPECT_EQ(quint32(record.size()), item->GetSerializedSize());
    EXPECT_TRUE(TestSupport::AnyLineContains(TestLogLines::TakeLevelAndText(), "data 8 of 70000 bytes does not fit its record, left out"));
    C_TSynchItem copy;
    ASSERT_TRUE(copy.Deserialize(record));
    EXPECT_EQ(copy.GetData(9), QByteArray("kept"));
    EXPECT_TRUE(copy.GetData(8).isEmpty());
}

TEST(SynchItem, LongClassAndNameTextsAreCutAtAWholeCharacter)
{
    for (const LongText& row : LongTexts()) {
        const QString kept = row.text.left(row.keptUnits);
        // Checks the sample itself first: keptUnits counts UTF-16 units and keptBytes counts UTF-8
        // bytes, and a cut inside a surrogate pair would make the two disagree.
        ASSERT_EQ(kept.toUtf8().size(), row.keptBytes) << row.what;
        for (bool asName : {false, true}) {
            const std::string what = std::string(row.what) + (asName ? " (name)" : " (class)");
            C_TSynchItem item(asName ? QString() : row.text);
            item.SetID(12);
            if (asName) item.SetName(row.text);
            const QByteArray record = item.Serialize();
            EXPECT_EQ(record.size(), 31 + row.keptBytes) << what;
            EXPECT_EQ(item.GetSerializedSize(), quint32(record.size())) << what;
            C_TSynchItem copy;
            ASSERT_TRUE(copy.Deserialize(record)) << what;
            EXPECT_EQ(copy.GetID(), 12u) << what;
            EXPECT_EQ(asName ? copy.GetName() : copy.GetClass(), kept) << what;
            // The other text must still be empty. A length that did not match the bytes written
            // would shift the fields after it, and this one could pick up stray content.
            EXPECT_TRUE((asName ? copy.GetClass() : copy.GetName()).isEmpty()) << what;
        }
    }
}

TEST(SynchItem, AMemberTooLongForItsLengthIsLeftOut)
{
    auto box = Owned(10, A);
    auto big = Owned(11, A);
    // Two entries of 40000 bytes each fit their own length, so neither is dropped alone. Together
    // the member is 31 + 2 * (2 + 2 + 40000) = 80039 bytes, more than its two-byte length can
    // state.
    big->SetData(8, QByteArray(40000, 1));
    big->SetData(9, QByteArray(40000, 2));
    auto small = Owned(12, A);
    small->SetData(8, "kept");
    ASSERT_TRUE(box->AddMember(big.release()));
    ASSERT_TRUE(box->AddMember(small.release()));
    TestLogLines::TakeLevelAndText();
    const QByteArray record = box->Serialize();
    EXPECT_EQ(box->GetSerializedSize(), quint32(record.size()));
    // The box takes 31 bytes, the member's length 2, and the small member 31 + 2 + 2 + 4 = 39.
    EXPECT_EQ(record.size(), 31 + 2 + 39);
    // The list holds exactly one line although GetSerializedSize ran as well, so only the writing
    // reports a member that was left out.
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              QStringList{"ERROR C_TSynchItem::Serialize() > Item  ID 10 type 0 class  member 11 of 80039 bytes does "
                          "not fit its record, left out"});
    C_TSynchItem copy;
    ASSERT_TRUE(copy.Deserialize(record));
    EXPECT_EQ(copy.GetMemberIDs(), QList<quint32>{12});
}

TEST(SynchItem, MemberIdsOfTheItemOrItsContainersAreRefused)
{
    // A's record carrying a member A.
    auto a = Owned(10, A);
    EXPECT_FALSE(a->Deserialize(WithMembers(10, A, {Bare(10, 0, A)})));
    EXPECT_EQ(a->GetMemberCount(), 0);
    EXPECT_FALSE(a->DeserializeMember(Bare(10, 0, A)));
    EXPECT_EQ(a->GetMemberCount(), 0);

    // A, a member of B, reading a record that carries a member B.
    auto b = Owned(11, A);
    // Keeps a plain pointer before the unique_ptr gives the item up to b, which owns it from then
    // on and must outlive its use here.
    C_TSynchItem* member = a.get();
    ASSERT_TRUE(b->AddMember(a.release()));
    EXPECT_FALSE(member->Deserialize(WithMembers(10, A, {Bare(11, 0, A)})));
    EXPECT_EQ(member->GetMemberCount(), 0);
    EXPECT_EQ(member->GetMemberOf(), b.get());

    // Deeper, through a fresh member and through a known one: B reading a record whose
    // member carries B.
    EXPECT_FALSE(b->Deserialize(WithMembers(11, A, {WithMembers(12, A, {Bare(11, 0, A)})})));
    EXPECT_EQ(b->GetMemberIDs(), QList<quint32>{10}) << "the refused member is not kept";
    EXPECT_FALSE(b->Deserialize(WithMembers(11, A, {WithMembers(10, A, {Bare(11, 0, A)})})));
    EXPECT_EQ(b->GetMemberIDs(), QList<quint32>{10});
    EXPECT_EQ(member->GetMemberCount(), 0);

    // Other ids still nest.
    EXPECT_TRUE(b->Deserialize(WithMembers(11, A, {WithMembers(10, A, {Bare(13, 0, A)})})));
    EXPECT_EQ(member->GetMemberIDs(), QList<quint32>{13});
}

TEST(SynchItem, MembersNestAsDeepAsARecordAllows)
{
    const QByteArray deep = Nested(100, kDeepestNesting);
    // Each nested record is preceded by a two-byte length. While the whole stays within 65535
    // bytes every inner record does too, so none is left out when it is written back.
    ASSERT_LE(deep.size(), 0xFFFF);
    C_TSynchItem item;
    ASSERT_TRUE(item.Deserialize(deep));
    EXPECT_EQ(item.GetMemberIDs(), QList<quint32>{101});
    // Written back byte for byte, so every level is there.
    EXPECT_EQ(item.GetSerializedSize(), quint32(deep.size()));
    EXPECT_EQ(item.Serialize(), deep);
    std::unique_ptr<C_TSynchItem> copy(item.Clone());
    EXPECT_EQ(copy->Serialize(), deep);
}

// ---- bad input

namespace {
// Reads into a fresh item and into an owned one; every answer must be a plain bool.
void ReadBoth(const QByteArray& bytes)
{
    C_TSynchItem fresh;
    fresh.Deserialize(bytes);
    // Has the id and owner of the Card sample, so changed Card records that keep those two get
    // past the identity check and reach the code that updates an existing item.
    auto owned = Owned(3355443, 0x0102030405060708);
    owned->Deserialize(bytes);
    // A refused read may have stopped partway, and the item must still be in a state that can be
    // written. The bytes themselves are not checked.
    fresh.Serialize();
}
}  // namespace

TEST(SynchItem, CutFlippedAndRaisedRecordsAreAnsweredSafely)
{
    // The last sample is a version 0 record whose single data entry claims 65535 bytes and brings
    // none.
    const QList<QByteArray> samples = {Card(), Legacy1(), WithMembers(10, A, {WithMembers(11, A, {Bare(12, 0, A)})}),
                                       Hex("00 01 00 00 0a 00 00 00 00 00 00 00 32 00 00 00 01 00 00 00 ff ff")};
    for (const QByteArray& sample : samples) {
        for (int n = 0; n < sample.size(); ++n) {
            C_TSynchItem item;
            // No cut may pass as a shorter valid record: the counts and lengths must be backed by
            // bytes right to the end.
            EXPECT_FALSE(item.Deserialize(sample.left(n))) << "cut at " << n;
            ReadBoth(sample.left(n));
        }
        for (int at = 0; at < sample.size(); ++at)
            for (int bit = 0; bit < 8; ++bit) {
                QByteArray b = sample;
                b[at] = char(b.at(at) ^ (1 << bit));
                ReadBoth(b);
            }
        // Counts and lengths are two bytes wide, so raising each neighbouring pair in turn sets
        // each of them to 65535 at some point, wherever it lies in the sample.
        for (int at = 0; at + 1 < sample.size(); ++at) {
            QByteArray b = sample;
            b[at] = char(0xff);
            b[at + 1] = char(0xff);
            ReadBoth(b);
        }
        // The same bytes are read under the other layouts, where the fields fall at different
        // offsets and ordinary content turns up as counts or lengths.
        for (int version : {0, 1, 2, 3, 4, 255}) {
            QByteArray b = sample;
            b[0] = char(version);
            ReadBoth(b);
        }
    }
    // A count of 65535 lockers in a short record is refused before anything is built.
    QByteArray lockers = Bare(5);
    lockers[18] = char(0xff);
    lockers[19] = char(0xff);
    C_TSynchItem item;
    EXPECT_FALSE(item.Deserialize(lockers));
    // The record names id 5, so an id still at 0 shows that the count was refused before anything
    // was stored. The lockers alone would need 65535 * 8 = 524280 bytes.
    EXPECT_EQ(item.GetID(), 0u);

    // A fixed seed makes each run produce the same 4000 inputs, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int i = 0; i < 4000; ++i) {
        QByteArray b = samples.at(int(random.bounded(samples.size())));
        const int edits = 1 + int(random.bounded(4));
        for (int e = 0; e < edits; ++e) {
            const int at = int(random.bounded(b.size()));
            switch (random.bounded(3)) {
            case 0: b[at] = char(random.bounded(256)); break;
            case 1: b.truncate(at); break;
            default: b.insert(at, char(random.bounded(256))); break;
            }
            // A truncate at position 0 can leave nothing. This break leaves the loop of edits, not
            // the switch, because the next edit needs at least one byte to pick a position from.
            if (b.isEmpty()) break;
        }
        ReadBoth(b);
    }
}
