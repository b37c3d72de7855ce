// The table item's records: the full and the change record byte for byte, the readers of
// versions 3, 2, 1 and 0, data in and out, members read from records (and the member ids
// that must be refused), entries too long for their length field, and bad input.
#include "c_titemworld.h"
#include "c_tsceneobject.h"
#include "c_tsynchitem.h"
#include "titemrecordsamples.h"

#include <QRandomGenerator>

using namespace TItemRecordSamples;

namespace {
constexpr quint32 kRecordCard = 3355443;
// Eight different bytes, so a swapped byte order or an owner cut to 32 bits would show up in the
// comparisons.
constexpr quint64 kRecordOwner = 0x0102030405060708;

// Turns the full record of the Card sample into its change record, which carries no lockers: the
// count at offset 22 becomes 0 and the one 64-bit locker id behind it is removed. The offsets hold
// for a four-letter class name.
QByteArray WithoutLockers(QByteArray record)
{
    record[22] = 0;
    record.remove(24, 8);
    return record;
}
}  // namespace

class ItemRecord : public C_TItemWorld
{
protected:
    // The item of the Card record, built through its operations.
    C_TItem* BuildCard()
    {
        // The local user becomes the later owner of the card before the item exists, so the
        // changes that follow are made by its owner.
        SetLocalUser(kRecordOwner, 0);
        C_TItem* card = Make(kRecordCard, 1, kRecordOwner, "Card");
        card->Lock(0x0A);
        card->SetFlag(4, true);
        card->SetZone(3);
        card->SetParentID(50);
        Floats(card, 8, {100, 50});
        // A local property is added on purpose: it must appear in neither record, so the expected
        // bytes contain no trace of it.
        Texts(card, 300, {"stays here"}, true);
        return card;
    }
};

TEST_F(ItemRecord, FullAndChangeRecordsOfTheCard)
{
    C_TItem* card = BuildCard();
    // The size adds up from 31 fixed bytes, 4 for the class text, 8 for the locker, 8 for the flag
    // word and 16 for property 8 with its id and length. Without the locker the change record has
    // 59.
    EXPECT_EQ(card->GetFullRecordSize(), 67u);
    EXPECT_EQ(card->SerializeFullRecord(), Card());
    EXPECT_EQ(card->GetChangeRecordSize(), 59u);
    EXPECT_EQ(card->SerializeChangeRecord(), WithoutLockers(Card()));
    EXPECT_TRUE(card->GetChangedPropertyIDs().isEmpty()) << "written changes are forgotten";
    // Writing has already emptied the list of changed ids. With the modified state cleared as
    // well, flags and property drop out and 31 + 4 = 35 bytes remain.
    card->SetModified(false);
    EXPECT_EQ(card->GetChangeRecordSize(), 35u);
    EXPECT_EQ(card->SerializeChangeRecord(), CardQuietChange());
    // The slots: the serialisation face gives the full record, the synchronised one the change.
    I_TSerialize* full = card;
    I_TSynchItem* change = card;
    EXPECT_EQ(full->Serialize(), Card());
    EXPECT_EQ(full->GetSerializedSize(), 67u);
    EXPECT_EQ(change->Serialize(), CardQuietChange());
    EXPECT_EQ(change->GetSerializedSize(), 35u);
}

TEST_F(ItemRecord, AFreshItemReadsTheCardAndWritesItBack)
{
    // An item with id 0 has no identity yet and takes the id from the record. An item with an id
    // of its own accepts just records that carry the same one.
    C_TItem item(m_manager, 0);
    ASSERT_TRUE(item.Deserialize(Card()));
    EXPECT_EQ(item.GetID(), kRecordCard);
    EXPECT_EQ(item.GetClass(), "Card");
    EXPECT_EQ(item.GetOwner(), kRecordOwner);
    EXPECT_EQ(item.GetZone(), 3);
    // Reading a record is not a local change, so the item must not report itself as modified and
    // send the same content out again.
    EXPECT_FALSE(item.IsModified());
    EXPECT_EQ(item.SerializeFullRecord(), Card());
    float w = 0;
    EXPECT_TRUE(item.GetPropertyValue(8, 0, w));
    EXPECT_EQ(w, 100.0f);
    // Clone() hands over a new object that the caller must delete, hence the unique_ptr. Through
    // I_TSerialize the copy writes the full record again, equal to the bytes first read.
    std::unique_ptr<I_TSerialize> plain(item.Clone());
    ASSERT_NE(dynamic_cast<C_TSynchItem*>(plain.get()), nullptr);
    EXPECT_EQ(plain->Serialize(), Card());
}

// Tests the shortest valid record, records that end too early, and version numbers whose layout
// has no zone byte.
TEST_F(ItemRecord, LengthsAndVersions)
{
    struct Row
    {
        const char* what;
        QByteArray bytes;
        bool ok;
        quint8 zone;
    };
    // Builds a version 2 record from a version 3 one: the zone byte at offset 22 goes, then the
    // class length at offset 8 becomes 1 and its letter is inserted at offset 10. The removal
    // comes first because the insertion shifts everything behind it.
    QByteArray v2 = Bare(kRecordCard, 0, 0, 3, 9);
    v2[0] = 2;
    v2.remove(22, 1);
    v2[8] = 1;
    v2.insert(10, 'x');
    // The same bytes under version number 4 are expected to read just like version 2, with zone 1.
    QByteArray v4 = v2;
    v4[0] = 4;
    const Row rows[] = {
        {"31 bytes, empty texts", Bare(kRecordCard, 0, 0, 3, 6), true, 6},
        {"30 bytes", Bare(kRecordCard).left(30), false, 1},
        {"17 bytes", Bare(kRecordCard).left(17), false, 1},
        {"version 2", v2, true, 1},
        {"version 4", v4, true, 1},
    };
    for (const Row& row : rows) {
        C_TItem item(m_manager, 0);
        // The zone is set to 7 beforehand, so the expected 1 for records without a zone byte must
        // come from the reader and not from a value left alone. Rows that fail to read are not
        // checked for their zone.
        item.SetZone(7);
        EXPECT_EQ(item.Deserialize(row.bytes), row.ok) << row.what;
        if (row.ok) {
            EXPECT_EQ(item.GetZone(), row.zone) << row.what;
        }
    }

    C_TItem star(m_manager, kRecordCard);
    // Lengths count UTF-8 bytes, not characters: the six letters take 7 bytes because the first
    // needs two, and 31 + 7 = 38.
    star.SetClass(QStringLiteral("Étoile"));
    const QByteArray record = star.SerializeFullRecord();
    EXPECT_EQ(record.size(), 38);
    EXPECT_EQ(quint32(record.size()), star.GetFullRecordSize());
    EXPECT_EQ(quint32(star.SerializeChangeRecord().size()), 38u);
}

// A full record and a change record choose members by different rules: the first goes by the
// member's id, the second by what has changed.
TEST_F(ItemRecord, MembersInTheTwoRecords)
{
    C_TItem* box = Make(kRecordCard);
    C_TItem* shared = Make(kRecordCard + 1);
    C_TItem* local = Make(406008603);
    ASSERT_TRUE(box->AddMember(shared));
    ASSERT_TRUE(box->AddMember(local));
    // The record is read by an item without a manager, so the members in it do not meet the live
    // ones with the same ids.
    C_TSynchItem copy;
    ASSERT_TRUE(copy.Deserialize(box->SerializeFullRecord()));
    EXPECT_EQ(copy.GetMemberIDs(), QList<quint32>{kRecordCard + 1}) << "a full record leaves out a member with a local id";

    EXPECT_TRUE(box->AreAllMembersChanged());
    // The size is asked for before writing, since writing forgets the changes and a later size
    // would describe another record.
    const quint32 size = box->GetChangeRecordSize();
    const QByteArray change = box->SerializeChangeRecord();
    EXPECT_EQ(quint32(change.size()), size);
    C_TSynchItem plain;
    ASSERT_TRUE(plain.Deserialize(change));
    EXPECT_EQ(plain.GetMemberIDs(), (QList<quint32>{kRecordCard + 1, 406008603})) << "every member";
    // Writing the box's change record also clears the modified state of the members it contains.
    EXPECT_FALSE(shared->IsModified());

    // Without allMembersChanged only the modified members travel.
    box->SetModified(false);
    shared->SetZone(4);
    C_TSynchItem second;
    ASSERT_TRUE(second.Deserialize(box->SerializeChangeRecord()));
    EXPECT_EQ(second.GetMemberIDs(), QList<quint32>{kRecordCard + 1});
}

// A record meant for another item is refused, but not without effect: the owner is taken over
// before the id check fails. Type, lockers and properties stay as they were.
TEST_F(ItemRecord, ARecordOfAnotherIdTakesOnlyTheOwner)
{
    C_TItem* item = Make(kRecordCard, 1, 0, "Card");
    item->Lock(5);
    Longs(item, 9, {1, 2});
    const QByteArray before = item->GetData(9);
    QByteArray other = Card();
    // Raises the lowest byte of the little-endian id from 0x33 to 0x34, which turns 3355443 into
    // 3355444.
    other[1] = 0x34;
    EXPECT_FALSE(item->Deserialize(other));
    EXPECT_EQ(item->GetOwner(), kRecordOwner);
    EXPECT_EQ(item->GetType(), 1);
    EXPECT_EQ(item->GetLockers(), QList<quint64>{5});
    EXPECT_EQ(item->GetData(9), before);
    EXPECT_EQ(item->FindProperty(8), nullptr);
}

// Both older layouts are still read. Version 1 brings flag words, while the oldest form has owner,
// parent and properties.
TEST_F(ItemRecord, OlderForms)
{
    C_TItem item(m_manager, 0);
    ASSERT_TRUE(item.Deserialize(Legacy1()));
    EXPECT_EQ(item.GetID(), kRecordCard);
    EXPECT_EQ(item.GetOwner(), 0x0Au);
    EXPECT_EQ(item.GetParentID(), 50u);
    // Flags are numbered across 64-bit words: flag 4 is bit 4 of the first word (0x10) and flag 64
    // is bit 0 of the second (0x01).
    EXPECT_EQ(item.GetFlagWords(), (QList<quint64>{0x10, 0x01}));
    EXPECT_TRUE(item.GetFlag(4));
    EXPECT_TRUE(item.GetFlag(64));

    // This form has no version byte of its own. It starts with the id, and 256 is stored as 00 01
    // 00 00, so its first byte reads as version 0. Then come the 8-byte owner, the parent 50, one
    // property with id 8 and its 12 bytes.
    const QByteArray v0 = Hex("00 01 00 00 0a 00 00 00 00 00 00 00 32 00 00 00 01 00 08 00 0c 00 02 00 02 00 00 00 c8 42 00 00 48 42");
    C_TItem old(m_manager, 0);
    ASSERT_TRUE(old.Deserialize(v0));
    EXPECT_EQ(old.GetID(), 256u);
    EXPECT_EQ(old.GetOwner(), 0x0Au);
    ASSERT_NE(old.FindProperty(8), nullptr);
    EXPECT_EQ(old.GetData(8), Hex("02 00 02 00 00 00 c8 42 00 00 48 42"));
    // The id check applies to the oldest form too: an item with id 257 refuses the record of item
    // 256.
    C_TItem stranger(m_manager, 257);
    EXPECT_FALSE(stranger.Deserialize(v0));
}

// SetData compares, replaces or refuses the bytes of a single property. The second half follows a
// deletion through a change record.
TEST_F(ItemRecord, DataInAndOut)
{
    MakeScenes();
    C_TItem* layer = Make(kRecordCard, 10);
    layer->SetParentID(50);
    Floats(layer, 1, {0, 0, 0, 0});
    Longs(layer, 2, {5});
    ASSERT_TRUE(layer->CreateSceneObject(false, false));
    const QByteArray dock = layer->GetData(2);
    // Empties the log after the object has been built, so a dock line found afterwards must come
    // from SetData.
    Log();
    ASSERT_TRUE(layer->SetData(2, dock));
    EXPECT_FALSE(TestSupport::AnyLineContains(Log(), "OnPropertyChanged PROPERTY_POSITION_DOCK"))
        << "equal bytes change nothing";
    ASSERT_TRUE(layer->SetData(2, Hex("01 00 01 00 07 00 00 00")));
    EXPECT_TRUE(Log().contains("LOG3 OnPropertyChanged PROPERTY_POSITION_DOCK on item 3355443"));
    EXPECT_EQ(layer->GetSceneObject()->GetDock(), 7);
    // Two bytes are too short to hold a property. The call fails and the former value, dock 7, is
    // still complete afterwards.
    EXPECT_FALSE(layer->SetData(2, Hex("01 00")));
    EXPECT_EQ(layer->GetData(2), Hex("01 00 01 00 07 00 00 00"));
    EXPECT_EQ(layer->GetDataCount(), 2);
    EXPECT_TRUE(layer->GetData(77).isEmpty());

    // A deleted property travels with byte count 0; the receiver keeps its own.
    SetLocalUser(kRecordOwner, 0);
    C_TItem* sender = Make(kRecordCard + 1, 0, kRecordOwner);
    Longs(sender, 7, {1});
    C_TItem receiver(m_manager, 0);
    ASSERT_TRUE(receiver.Deserialize(sender->SerializeFullRecord()));
    // Both resets are needed so that the next change record contains the deletion and nothing from
    // the creation of the property.
    sender->SetModified(false);
    sender->SerializeChangeRecord();
    ASSERT_TRUE(sender->DeleteProperty(7));
    const QByteArray change = sender->SerializeChangeRecord();
    // With empty class and name the property part starts at offset 27: a count of 1, the id 7 and
    // a length of 0, with no data behind it.
    EXPECT_EQ(change.mid(27, 6), Hex("01 00 07 00 00 00"));
    ASSERT_TRUE(receiver.Deserialize(change));
    EXPECT_NE(receiver.FindProperty(7), nullptr);
}

// An item may not contain itself, directly or through its members, or walking the tree would never
// end. Such records are refused, and the live items must be found unharmed afterwards.
TEST_F(ItemRecord, MemberIdsOfTheItemOrItsContainersAreRefused)
{
    // A's record carrying a member A.
    C_TItem* a = Make(kRecordCard);
    EXPECT_FALSE(a->Deserialize(WithMembers(kRecordCard, 0, {Bare(kRecordCard)})));
    EXPECT_EQ(m_manager->GetItem(kRecordCard), a);
    EXPECT_EQ(a->GetMemberCount(), 0);

    // A, a member of B, reading a record that carries a member B.
    C_TItem* b = Make(kRecordCard + 1);
    ASSERT_TRUE(b->AddMember(a));
    EXPECT_FALSE(a->Deserialize(WithMembers(kRecordCard, 0, {Bare(kRecordCard + 1)})));
    EXPECT_EQ(m_manager->GetItem(kRecordCard + 1), b);
    // Item A is missing from this list because it became a member of B, and the list names
    // top-level items. GetItem() does find members, as the next test shows.
    EXPECT_EQ(m_manager->GetItemIDs(), kSystemItems + QList<quint32>{kRecordCard + 1});

    // Deeper: B reading a record whose member C carries B.
    EXPECT_FALSE(b->Deserialize(WithMembers(kRecordCard + 1, 0, {WithMembers(kRecordCard + 2, 0, {Bare(kRecordCard + 1)})})));
    EXPECT_EQ(m_manager->GetItem(kRecordCard + 1), b);
    EXPECT_EQ(m_manager->GetItem(kRecordCard + 2), nullptr) << "the refused member left the detached items";
    EXPECT_EQ(b->GetMember(kRecordCard), a);
}

// Reading a member either updates the one already there, takes the place of a top-level item with
// that id, or adds a new one.
TEST_F(ItemRecord, MembersReadFromRecords)
{
    C_TItem* box = Make(kRecordCard);
    // A version-0 member whose id is already a member updates it.
    const QByteArray v0 = Hex("00 01 00 00 0a 00 00 00 00 00 00 00 32 00 00 00 00 00");
    ASSERT_TRUE(box->DeserializeMember(v0));
    C_TItem* member = box->GetMember(256);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(m_manager->GetItem(256), member);
    QByteArray moved = v0;
    // Offset 12 is the lowest byte of the parent id in this form, so 0x32 becomes 0x33 and the
    // parent moves from 50 to 51. The pointer stays the same, which shows an update in place.
    moved[12] = 0x33;
    ASSERT_TRUE(box->DeserializeMember(moved));
    EXPECT_EQ(box->GetMemberCount(), 1);
    EXPECT_EQ(box->GetMember(256), member);
    EXPECT_EQ(member->GetParentID(), 51u);

    // A member taken from the top level: the live item is replaced by the member.
    Make(kRecordCard + 5);
    ASSERT_TRUE(box->DeserializeMember(Bare(kRecordCard + 5)));
    EXPECT_EQ(m_manager->GetItemIDs(), kSystemItems + QList<quint32>{kRecordCard});
    EXPECT_EQ(m_manager->GetItem(kRecordCard + 5), box->GetMember(kRecordCard + 5));

    // Empty data, id 0 and a record cut at 25 of its 31 bytes are all refused. The check after
    // them makes sure the cut one has left no half-read item behind.
    EXPECT_FALSE(box->DeserializeMember(QByteArray()));
    EXPECT_FALSE(box->DeserializeMember(Bare(0)));
    EXPECT_FALSE(box->DeserializeMember(Bare(kRecordCard + 6).left(25)));
    EXPECT_EQ(m_manager->GetItem(kRecordCard + 6), nullptr);

    // Named members are found by name.
    C_TItem named(m_manager, kRecordCard + 7);
    named.SetName("lid");
    ASSERT_TRUE(box->DeserializeMember(named.SerializeFullRecord()));
    ASSERT_NE(box->GetMemberByName("lid"), nullptr);
    EXPECT_EQ(box->GetMemberByName("lid")->GetMemberOf(), box);
}

TEST_F(ItemRecord, EntriesTooLongForTheirLengthAreLeftOut)
{
    C_TItem* item = Make(kRecordCard);
    // The data takes 4 + 20000 * 4 = 80004 bytes, more than the 65535 a 16-bit length can state.
    C_TProperty* big = item->CreateProperty(9, I_TProperty::TLong, 20000, false);
    ASSERT_NE(big, nullptr);
    Floats(item, 8, {1, 2});
    Log();
    // The size must leave out the same property as the writer does, or a buffer of that size would
    // not match the record.
    const quint32 size = item->GetFullRecordSize();
    const QByteArray record = item->SerializeFullRecord();
    EXPECT_EQ(quint32(record.size()), size);
    EXPECT_TRUE(Log().contains(
        "ERROR C_TItem::Serialize() > Item  ID 3355443 type 0 class  property PROPERTY_ORIGIN_POSITION is 80004 bytes, "
        "too long for its record: left out"));
    // Reading the record back proves that the gap is clean: the long property is absent and
    // property 8 is intact.
    C_TItem copy(m_manager, 0);
    ASSERT_TRUE(copy.Deserialize(record));
    EXPECT_EQ(copy.FindProperty(9), nullptr);
    EXPECT_EQ(copy.GetData(8), item->GetData(8));

    const quint32 changeSize = item->GetChangeRecordSize();
    const QByteArray change = item->SerializeChangeRecord();
    EXPECT_EQ(quint32(change.size()), changeSize);
}

// Class and name texts that exceed their limit are shortened at the end of a character, as half a
// UTF-8 sequence would not read back as the same text.
TEST_F(ItemRecord, LongClassAndNameTextsAreCutAtAWholeCharacter)
{
    for (const LongText& row : LongTexts()) {
        const QString kept = row.text.left(row.keptUnits);
        // Checks the sample row itself: keptUnits counts UTF-16 units, which is what QString::left
        // takes, while keptBytes counts the UTF-8 bytes that go into the record.
        ASSERT_EQ(kept.toUtf8().size(), row.keptBytes) << row.what;
        // The two texts have separate length fields in the record, so each is tried with the other
        // left empty.
        for (bool asName : {false, true}) {
            const std::string what = std::string(row.what) + (asName ? " (name)" : " (class)");
            C_TItem item(m_manager, kRecordCard);
            ASSERT_TRUE(asName ? item.SetName(row.text) : item.SetClass(row.text)) << what;
            const quint32 fullSize = item.GetFullRecordSize();
            const QByteArray full = item.SerializeFullRecord();
            EXPECT_EQ(full.size(), 31 + row.keptBytes) << what;
            EXPECT_EQ(fullSize, quint32(full.size())) << what;
            const quint32 changeSize = item.GetChangeRecordSize();
            EXPECT_EQ(changeSize, quint32(item.SerializeChangeRecord().size())) << what;
            EXPECT_EQ(changeSize, quint32(full.size())) << what << ": nothing else changed";

            C_TItem copy(m_manager, 0);
            ASSERT_TRUE(copy.Deserialize(full)) << what;
            EXPECT_EQ(copy.GetID(), kRecordCard) << what;
            EXPECT_EQ(asName ? copy.GetName() : copy.GetClass(), kept) << what;
            // A text that was cut once fits its field, so reading and writing it again must change
            // nothing.
            EXPECT_EQ(copy.SerializeFullRecord(), full) << what;
            C_TSynchItem plain;
            ASSERT_TRUE(plain.Deserialize(full)) << what;
            EXPECT_EQ(asName ? plain.GetName() : plain.GetClass(), kept) << what;
        }
    }
}

TEST_F(ItemRecord, AMemberTooLongForItsLengthIsLeftOut)
{
    C_TItem* box = Make(kRecordCard);
    C_TItem* big = Make(kRecordCard + 1);
    C_TItem* small = Make(kRecordCard + 2);
    // Each property fits its own length; together they do not fit the member's.
    ASSERT_NE(big->CreateProperty(300, I_TProperty::TLong, 10000, false), nullptr);
    ASSERT_NE(big->CreateProperty(301, I_TProperty::TLong, 10000, false), nullptr);
    Floats(small, 8, {1, 2});
    ASSERT_TRUE(box->AddMember(big));
    ASSERT_TRUE(box->AddMember(small));
    // Each property takes 4 bytes for id and length, 4 of header and 40000 of values. Two of them
    // and the 31 fixed bytes make 80047.
    ASSERT_EQ(big->GetFullRecordSize(), 80047u);
    const QString line = "ERROR C_TItem::Serialize() > Item  ID 3355443 type 0 class  member Item  ID 3355444 type 0 "
                         "class  is 80047 bytes, too long for its record: left out";
    Log();

    const quint32 fullSize = box->GetFullRecordSize();
    const QByteArray full = box->SerializeFullRecord();
    EXPECT_EQ(quint32(full.size()), fullSize);
    // What remains is the box's own 31 bytes and the small member behind its 2-byte length. The
    // long member leaves not even an empty entry.
    EXPECT_EQ(full.size(), 31 + 2 + int(small->GetFullRecordSize()));
    EXPECT_TRUE(Log().contains(line));
    // Read outside this manager, which holds both members under their ids already.
    C_TSynchItem copy;
    ASSERT_TRUE(copy.Deserialize(full));
    ASSERT_EQ(copy.GetMemberIDs(), QList<quint32>{kRecordCard + 2});
    EXPECT_EQ(copy.GetAllMembers().first()->GetData(8), small->GetData(8));

    // Writing the full record has not cleared this mark, so the change record still tries to
    // include both members and meets the long one again.
    ASSERT_TRUE(box->AreAllMembersChanged());
    ASSERT_GT(big->GetChangeRecordSize(), 0xFFFFu);
    const quint32 changeSize = box->GetChangeRecordSize();
    const QByteArray change = box->SerializeChangeRecord();
    EXPECT_EQ(quint32(change.size()), changeSize);
    EXPECT_TRUE(Log().contains(line));
    C_TSynchItem plain;
    ASSERT_TRUE(plain.Deserialize(change));
    EXPECT_EQ(plain.GetMemberIDs(), QList<quint32>{kRecordCard + 2});
}

// Each level adds its bytes to all levels above it, so the 16-bit member length limits how deep
// records can nest. This test works at that limit.
TEST_F(ItemRecord, MembersNestAsDeepAsARecordAllows)
{
    const QByteArray deep = Nested(kRecordCard, kDeepestNesting);
    ASSERT_LE(deep.size(), 0xFFFF);
    C_TItem item(m_manager, 0);
    ASSERT_TRUE(item.Deserialize(deep));
    int depth = 1;
    // Follows the single member of each level. The item itself counts as 1, and the member reached
    // at a given depth has the id kRecordCard plus that depth, so a level that was lost or swapped
    // stops the walk.
    for (const C_TItem* level = &item; level->GetMemberCount() == 1; ++depth) {
        level = level->GetMember(kRecordCard + quint32(depth));
        ASSERT_NE(level, nullptr) << "level " << depth;
    }
    EXPECT_EQ(depth, kDeepestNesting);
    EXPECT_EQ(item.GetFullRecordSize(), quint32(deep.size()));
    EXPECT_EQ(item.SerializeFullRecord(), deep);

    // Known members read again, all the way down.
    ASSERT_TRUE(item.Deserialize(deep));
    EXPECT_EQ(item.SerializeFullRecord(), deep);
    C_TSynchItem plain;
    ASSERT_TRUE(plain.Deserialize(deep));
    EXPECT_EQ(plain.Serialize(), deep);
}

// Feeds damaged records to the readers. Apart from the cut ones no answer is expected: the test
// passes if reading and writing back come to an end without a crash.
TEST_F(ItemRecord, CutFlippedAndRaisedRecordsAreAnsweredSafely)
{
    C_TItem* card = BuildCard();
    C_TItem* member = Make(kRecordCard + 1, 9, kRecordOwner);
    // The second letter takes two bytes in UTF-8, so cuts and changed bytes also fall inside a
    // character.
    Texts(member, 5, {"hé"});
    card->AddMember(member);
    const QList<QByteArray> samples = {card->SerializeFullRecord(), Legacy1(), Card(),
                                       WithMembers(kRecordCard + 2, 0, {WithMembers(kRecordCard + 3, 0, {Bare(kRecordCard + 4)})})};
    // Reads the bytes twice, into an item without an id and into one whose id matches the nested
    // sample, so the paths for new and known items are both taken. Writing afterwards uses
    // whatever state a failed read left behind.
    auto readAll = [&](const QByteArray& bytes) {
        C_TItem fresh(m_manager, 0);
        fresh.Deserialize(bytes);
        fresh.SerializeFullRecord();
        C_TItem known(m_manager, kRecordCard + 2);
        known.Deserialize(bytes);
        known.SerializeChangeRecord();
    };
    for (const QByteArray& sample : samples) {
        // Runs from the empty record to one byte short of the whole, and none of these may be
        // accepted as complete.
        for (int n = 0; n < sample.size(); ++n) {
            C_TItem cut(m_manager, 0);
            EXPECT_FALSE(cut.Deserialize(sample.left(n))) << "cut at " << n;
        }
        for (int at = 0; at < sample.size(); ++at) {
            QByteArray flipped = sample;
            flipped[at] = char(~flipped.at(at));
            readAll(flipped);
            // Two neighbouring bytes of 0xff turn a 16-bit count or length at that place into
            // 65535, far more than the record holds. The last byte has no neighbour and is
            // skipped.
            if (at + 1 < sample.size()) {
                QByteArray raised = sample;
                raised[at] = char(0xff);
                raised[at + 1] = char(0xff);
                readAll(raised);
            }
        }
        for (int version : {0, 1, 2, 3, 4, 255}) {
            QByteArray b = sample;
            b[0] = char(version);
            readAll(b);
        }
    }
    // The fixed seed repeats the same 3000 records in each run, so a failure can be reproduced.
    QRandomGenerator random(11);
    for (int i = 0; i < 3000; ++i) {
        QByteArray b = samples.at(int(random.bounded(samples.size())));
        // One to four edits are applied. The loop stops once a cut at position 0 has emptied the
        // record, because no valid index is left to pick.
        for (int e = 0, edits = 1 + int(random.bounded(4)); e < edits && !b.isEmpty(); ++e) {
            const int at = int(random.bounded(b.size()));
            switch (random.bounded(3)) {
            case 0: b[at] = char(random.bounded(256)); break;
            case 1: b.truncate(at); break;
            default: b.insert(at, char(random.bounded(256))); break;
            }
        }
        readAll(b);
    }
    // The damaged records often carry the card's own id, yet the live card must still be the one
    // the manager knows.
    EXPECT_EQ(m_manager->GetItem(kRecordCard), card);
}
