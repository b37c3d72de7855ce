// The item records against the peers' own codec (tests/peers/item_records.py), both ways:
// what the client writes decodes there to the same fields and is written back byte for
// byte; what the peer writes (versions 0 to 3, members two deep) reads into the table item
// and the plain synchronised item with the fields it was written from.
#include "c_titemrecordspeer.h"
#include "c_titemworld.h"
#include "c_tsynchitem.h"

#include <QJsonArray>

namespace {
constexpr quint32 kPeerCard = 3355443;
// The eight bytes all differ, so a swapped or lost byte shows in the comparison. The value also
// lies above 2^53, where a double no longer holds every whole number.
constexpr quint64 kPeerOwner = 0x0102030405060708;

// 64-bit values are exchanged as decimal strings, since a JSON number read as a double would round
// large ones such as kPeerOwner.
QJsonArray U64s(const QList<quint64>& values)
{
    QJsonArray out;
    for (quint64 v : values) out.append(QString::number(v));
    return out;
}

// The fields of a synchronised item as the peer's codec names them (members by id).
void ExpectSameFields(const QJsonObject& peer, const I_TSynchItem* item, const QList<quint64>& lockers,
                      const QList<quint64>& flags, const QString& what)
{
    // Adds the given text to each failure inside this function, which is called for several
    // records with the same checks.
    SCOPED_TRACE(what.toStdString());
    EXPECT_EQ(peer.value("id").toInt(), qint64(item->GetID()));
    EXPECT_EQ(peer.value("type").toInt(), item->GetType());
    EXPECT_EQ(peer.value("class").toString(), item->GetClass());
    EXPECT_EQ(peer.value("name").toString(), item->GetName());
    EXPECT_EQ(peer.value("owner").toString(), QString::number(item->GetOwner()));
    // Lockers and flags are passed in rather than read from the item, because a record need not
    // hold them all: the change record of a locked card comes without lockers.
    EXPECT_EQ(peer.value("lockers").toArray(), U64s(lockers));
    EXPECT_EQ(peer.value("flags").toArray(), U64s(flags));
    EXPECT_EQ(peer.value("zone").toInt(), item->GetZone());
    EXPECT_EQ(peer.value("parent").toInt(), qint64(item->GetParentID()));
}
}  // namespace

class ItemPeer : public C_TItemWorld
{
};

TEST_F(ItemPeer, ClientRecordsDecodeThereAndAreWrittenBackAlike)
{
    SetLocalUser(kPeerOwner, 0);
    C_TItem* card = Make(kPeerCard, 1, kPeerOwner, "Card");
    card->Lock(0x0A);
    card->SetFlag(4, true);
    // Flag 70 lies in the second 64-bit word, at bit 6. With flag 4 in the first, the words are 16
    // and 64, so the order of the words is tested too.
    card->SetFlag(70, true);
    card->SetZone(3);
    card->SetParentID(50);
    Floats(card, 8, {100, 50});
    Longs(card, 3, {1, -2, 3, 2147483647});
    // Text outside ASCII and an empty string in one property check both the encoding and the
    // lengths.
    Texts(card, 5, {QStringLiteral("Étoile ✓"), QString()});
    card->CreateProperty(16, I_TProperty::TBool, 2, false)->SetBool(1, true, true);
    // This property is left as created, with no value set; its bytes must come through all the
    // same.
    card->CreateProperty(77, 9, 3, false);
    Texts(card, 300, {"local"}, true);
    C_TItem* lid = Make(kPeerCard + 1, 9, kPeerOwner);
    lid->SetName("lid");
    Longs(lid, 6, {1});
    C_TItem* knob = Make(kPeerCard + 2, 1, kPeerOwner);
    Floats(knob, 1, {1, 2, 3, 4});
    ASSERT_TRUE(card->AddMember(lid));
    // The knob sits inside the lid, which sits inside the card, so the records nest two levels
    // deep.
    ASSERT_TRUE(lid->AddMember(knob));

    const QByteArray full = card->SerializeFullRecord();
    const QByteArray change = card->SerializeChangeRecord();
    const QByteArray list = m_manager->Serialize();
    // One run of the peer answers all requests, in the order given; the indices below rely on
    // that.
    const QList<QJsonObject> answers = C_TItemRecordsPeer::Run({
        {"decode-record", C_TItemRecordsPeer::Hex(full)},
        {"decode-record", C_TItemRecordsPeer::Hex(change)},
        {"decode-list", C_TItemRecordsPeer::Hex(list)},
    });
    ASSERT_EQ(answers.size(), 3);
    for (const QJsonObject& a : answers) ASSERT_TRUE(a.value("ok").toBool()) << a.value("error").toString().toStdString();

    const QJsonObject decoded = answers[0].value("output").toObject();
    ExpectSameFields(decoded, card, {0x0A}, card->GetFlagWords(), "full record");
    const QJsonArray properties = decoded.value("properties").toArray();
    ASSERT_EQ(properties.size(), 5);
    // The record lists properties by rising id, not in the order they were created, which was 8,
    // 3, 5, 16, 77. Property 300 is local and missing from the list.
    const QList<quint16> ids = {3, 5, 8, 16, 77};
    for (int i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(properties[i].toObject().value("id").toInt(), ids[i]);
        // Comparing raw bytes covers every property, including those whose decoded values are not
        // looked at below.
        EXPECT_EQ(C_TItemRecordsPeer::Bytes(properties[i].toObject().value("bytes")), card->GetData(ids[i])) << ids[i];
    }
    EXPECT_EQ(properties[0].toObject().value("property").toObject().value("values").toArray(),
              (QJsonArray{1, -2, 3, 2147483647}));
    EXPECT_EQ(properties[1].toObject().value("property").toObject().value("values").toArray()[0].toString(),
              QStringLiteral("Étoile ✓"));
    const QJsonArray members = decoded.value("members").toArray();
    ASSERT_EQ(members.size(), 1);
    ExpectSameFields(members[0].toObject(), lid, {}, {}, "member");
    ASSERT_EQ(members[0].toObject().value("members").toArray().size(), 1);
    ExpectSameFields(members[0].toObject().value("members").toArray()[0].toObject(), knob, {}, {}, "member's member");

    const QJsonObject decodedChange = answers[1].value("output").toObject();
    ExpectSameFields(decodedChange, card, {}, card->GetFlagWords(), "change record");
    // The list holds one entry, the card: lid and knob travel inside it as members.
    EXPECT_EQ(answers[2].value("output").toObject().value("items").toArray().size(), 1);

    // The peer writes the decoded fields back to the same bytes.
    const QList<QJsonObject> again = C_TItemRecordsPeer::Run({
        {"encode-record", answers[0].value("output")},
        {"encode-record", answers[1].value("output")},
        {"encode-list", answers[2].value("output")},
    });
    ASSERT_EQ(again.size(), 3);
    EXPECT_EQ(C_TItemRecordsPeer::Bytes(again[0].value("output")), full);
    EXPECT_EQ(C_TItemRecordsPeer::Bytes(again[1].value("output")), change);
    EXPECT_EQ(C_TItemRecordsPeer::Bytes(again[2].value("output")), list);
}

TEST_F(ItemPeer, PeerRecordsReadIntoBothItemClasses)
{
    // The objects are built from the inside out because a JSON object is copied when it is put
    // into another; later changes to the knob would not reach the lid.
    const QJsonObject knob{{"id", int(kPeerCard + 2)}, {"type", 1}, {"owner", "5"}, {"zone", 4}, {"parent", 0}};
    const QJsonObject lid{{"id", int(kPeerCard + 1)}, {"type", 9}, {"name", "lid"}, {"owner", "5"},
                          {"members", QJsonArray{knob}}};
    // All rows carry this property, so the same check, 50 at index 1, shows for each version that
    // the reader found the properties at the right place.
    const QJsonObject property{{"id", 8}, {"property", QJsonObject{{"type", 2}, {"count", 2}, {"values", QJsonArray{100, 50}}}}};
    struct Row
    {
        const char* what;
        QJsonObject fields;
        quint32 id;
        quint64 owner;
        quint32 parent;
        quint8 zone;
        QString className;
        // Counts members at every depth, so the lid and the knob inside it make 2.
        int members;
        bool flag64;
    };
    // Fields that a row does not give are expected at their defaults: zone 1 and an empty class.
    // In the first row the flag words 16 and 1 mean flag 4 and flag 64, the latter being the
    // lowest bit of the second word.
    const Row rows[] = {
        {"version 3, members two deep",
         QJsonObject{{"version", 3}, {"id", int(kPeerCard)}, {"type", 1}, {"class", "Card"}, {"owner", "5"},
                     {"lockers", QJsonArray{"10"}}, {"flags", QJsonArray{"16", "1"}}, {"zone", 3}, {"parent", 50},
                     {"properties", QJsonArray{property}}, {"members", QJsonArray{lid}}},
         kPeerCard, 5, 50, 3, "Card", 2, true},
        {"version 2", QJsonObject{{"version", 2}, {"id", int(kPeerCard)}, {"class", "Deck"}, {"owner", "7"}, {"parent", 51},
                                  {"properties", QJsonArray{property}}},
         kPeerCard, 7, 51, 1, "Deck", 0, false},
        {"version 1", QJsonObject{{"version", 1}, {"id", int(kPeerCard)}, {"owner", "10"}, {"lockers", QJsonArray{"3"}},
                                  {"parent", 52}, {"flag_entries", QJsonArray{QJsonArray{"16", "1"}}},
                                  {"properties", QJsonArray{property}}},
         kPeerCard, 10, 52, 1, "", 0, true},
        {"version 0", QJsonObject{{"version", 0}, {"id", 256}, {"owner", "10"}, {"parent", 53},
                                  {"properties", QJsonArray{property}}},
         256, 10, 53, 1, "", 0, false},
    };
    C_TItemRecordsPeer::T_Requests requests;
    for (const Row& row : rows) requests.append({"encode-record", row.fields});
    const QList<QJsonObject> answers = C_TItemRecordsPeer::Run(requests);
    ASSERT_EQ(answers.size(), int(std::size(rows)));
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(answers[i].value("ok").toBool()) << answers[i].value("error").toString().toStdString();
        const QByteArray bytes = C_TItemRecordsPeer::Bytes(answers[i].value("output"));
        // The item starts with id 0 and takes its id from the record, as the check after reading
        // shows.
        C_TItem item(m_manager, 0);
        ASSERT_TRUE(item.Deserialize(bytes));
        EXPECT_EQ(item.GetID(), row.id);
        EXPECT_EQ(item.GetOwner(), row.owner);
        EXPECT_EQ(item.GetParentID(), row.parent);
        EXPECT_EQ(item.GetZone(), row.zone);
        EXPECT_EQ(item.GetClass(), row.className);
        EXPECT_EQ(item.GetAllMembers().size(), row.members);
        EXPECT_EQ(item.GetFlag(64), row.flag64);
        float h = 0;
        EXPECT_TRUE(item.GetPropertyValue(8, 1, h));
        EXPECT_EQ(h, 50.0f);
        // The other rows have no members, and the lookups below would give null pointers there.
        if (row.members) {
            EXPECT_EQ(item.GetMemberByName("lid")->GetID(), kPeerCard + 1);
            EXPECT_EQ(item.GetMember(kPeerCard + 1)->GetMember(kPeerCard + 2)->GetZone(), 4);
        }
        // The plain item reads the same bytes and must agree with the table item, down to the raw
        // data of property 8.
        C_TSynchItem plain;
        ASSERT_TRUE(plain.Deserialize(bytes));
        EXPECT_EQ(plain.GetID(), row.id);
        EXPECT_EQ(plain.GetOwner(), row.owner);
        EXPECT_EQ(plain.GetParentID(), row.parent);
        EXPECT_EQ(plain.GetZone(), row.zone);
        EXPECT_EQ(plain.GetAllMembers().size(), row.members);
        EXPECT_EQ(plain.GetData(8), item.GetData(8));
        // Version 3 is the layout that Serialize writes, so the bytes are compared for that row;
        // the older versions are checked by their fields alone.
        if (row.fields.value("version").toInt() == 3) {
            EXPECT_EQ(plain.Serialize(), bytes);
        }
    }
}

TEST_F(ItemPeer, ARecordHoldingItselfIsRefusedAndAHeldMemberReadsInPlace)
{
    // A record carrying its own id as a member, and a version-0 member already held.
    const QJsonObject self{{"id", int(kPeerCard)}, {"owner", "0"}, {"members", QJsonArray{QJsonObject{{"id", int(kPeerCard)}}}}};
    // The member states its own version, so an old layout is read inside its holder's record.
    const QJsonObject v0member{{"version", 0}, {"id", 256}, {"owner", "0"}, {"parent", 9}};
    const QJsonObject holder{{"id", int(kPeerCard + 1)}, {"members", QJsonArray{v0member}}};
    const QList<QJsonObject> answers = C_TItemRecordsPeer::Run({{"encode-record", self}, {"encode-record", holder}});
    ASSERT_EQ(answers.size(), 2);
    C_TItem* a = Make(kPeerCard);
    // Reading fails as a whole when the record would make the item its own member, and the manager
    // still knows the item under its id afterwards.
    EXPECT_FALSE(a->Deserialize(C_TItemRecordsPeer::Bytes(answers[0].value("output"))));
    EXPECT_EQ(m_manager->GetItem(kPeerCard), a);

    C_TItem* b = Make(kPeerCard + 1);
    const QByteArray twice = C_TItemRecordsPeer::Bytes(answers[1].value("output"));
    ASSERT_TRUE(b->Deserialize(twice));
    // The second reading finds member 256 already held and fills that one instead of adding
    // another, so the count stays 1 and the parent is still 9 from the record.
    ASSERT_TRUE(b->Deserialize(twice));
    EXPECT_EQ(b->GetMemberCount(), 1);
    EXPECT_EQ(b->GetMember(256)->GetParentID(), 9u);
}
