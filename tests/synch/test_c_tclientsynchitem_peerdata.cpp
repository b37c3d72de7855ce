// What a peer sends the item exchange is outside input: bodies that disagree with
// themselves, name the wrong items, or are cut or garbled get the answer's own handling, the
// items they do not name stay as they were, and nothing crashes.
#include "test_c_tclientsynchitem_world.h"

#include "s_talltable.h"
#include "s_tallchat.h"
#include "s_tallzone.h"
#include "s_tretacquire.h"
#include "s_tretadditem.h"
#include "s_tretlock.h"
#include "s_tretrelease.h"
#include "s_tretremoveitem.h"
#include "s_trettrychangeitem.h"
#include "s_tretupdateitem.h"
#include "tscripteventtypes.h"

#include <QRandomGenerator>

#include <functional>

namespace {
// The first four ids are consecutive, so kY + 1 is already kZ and kY + 2 is kMember. Cases that
// need an unused id step further away: kY + 50 and up for the garbled bodies, kY + 100 (3355544)
// and up for the tables and zones.
constexpr quint32 kX = 3355443;
constexpr quint32 kY = 3355444;
constexpr quint32 kZ = 3355445;
constexpr quint32 kMember = 3355446;
constexpr quint32 kPeerDataLocalItem = 406008603;
}  // namespace

class PeerData : public C_TExchangeWorld
{
protected:
    void SetUp() override
    {
        C_TExchangeWorld::SetUp();
        // An ASSERT in the base SetUp returns from that function alone, so without this check the
        // lines below would run on a world that was not built.
        if (HasFatalFailure()) return;
        // A small table: two cards (one with a member), a bystander, and a local item.
        m_x = Card(kX, "x");
        m_y = Card(kY, "y");
        m_z = Card(kZ, "z");
        C_TItem* member = Make(kMember, 1, 0, "Card");
        Texts(member, kMarkProperty, {"m"});
        m_x->AddMember(member);
        m_local = Make(kPeerDataLocalItem, 1, 0, "Card");
        Texts(m_local, kMarkProperty, {"local"});
        // The owner has to be set before the snapshots below, because they are compared byte for
        // byte with the record after each case.
        m_local->TryAcquire(kLocal);
        m_zRecord = m_z->SerializeFullRecord();
        m_localRecord = m_local->SerializeFullRecord();
        // Drops the events and log lines that building the table caused, so that they are not
        // taken for the result of a delivery.
        TakeEvents();
        Log();
    }
    // Parent 50 is also the default parent in PeerRecord, so a peer's record differs from the card
    // in mark and owner, not in its place on the table.
    C_TItem* Card(quint32 id, const QString& mark)
    {
        C_TItem* item = Make(id, 1, 0, "Card");
        item->SetParentID(50);
        Texts(item, kMarkProperty, {mark});
        return item;
    }
    // The bystander and the local item are named by no case: they must come out unchanged.
    void ExpectBystandersUntouched(const char* name)
    {
        // If kZ has gone, the empty array differs from the stored record and the check fails with
        // the case's name instead of dereferencing null.
        EXPECT_EQ(m_manager->GetTableItem(kZ) ? m_manager->GetTableItem(kZ)->SerializeFullRecord() : QByteArray(), m_zRecord)
            << name;
        // Must come before m_local is used, since the pointer is of no use once the manager has
        // dropped the item. The ASSERT leaves this helper, not the loop that calls it.
        ASSERT_TRUE(m_manager->ItemExists(kPeerDataLocalItem)) << name;
        EXPECT_EQ(m_local->SerializeFullRecord(), m_localRecord) << name;
        EXPECT_FALSE(m_manager->ItemExists(0)) << name;
    }

    // Plain pointers to items the manager holds. A delivered removal can end an item's life, so
    // look it up by id again wherever that may have happened.
    C_TItem* m_x = nullptr;
    C_TItem* m_y = nullptr;
    C_TItem* m_z = nullptr;
    C_TItem* m_local = nullptr;
    QByteArray m_zRecord;
    QByteArray m_localRecord;
};

// The cases run in order on one table and build on each other: the first sets x's mark to "x1" and
// the second expects to find it; y's owner goes from kOther to kLocal and back to kOther, which
// later cases rely on. Moving, removing or adding a case can change what the following ones must
// expect.
TEST_F(PeerData, BadBodiesGetTheAnswersOwnHandlingAndLeaveTheOtherItemsAlone)
{
    struct Case
    {
        const char* name;
        std::function<void()> deliver;
        std::function<void()> check;
    };
    const QList<Case> cases = {
        {"acquisition with fewer states than ids",
         [&] {
             S_TRetAcquire m;
             m.m_OK = true;
             m.m_itemsID = {kX, kY};
             // One state for two ids: x takes mark and owner from its record, while y keeps its
             // mark and still passes to the sender.
             m.m_buff = ShortArray(PeerRecord(kX, kOther, "x1"));
             Deliver(m, kOther);
         },
         [&] {
             EXPECT_EQ(Mark(m_x), "x1");
             EXPECT_EQ(m_x->GetOwner(), kOther);
             EXPECT_EQ(Mark(m_y), "y") << "no state of its own: taken as it stands";
             EXPECT_EQ(m_y->GetOwner(), kOther);
         }},
        {"acquisition whose states name no listed id",
         [&] {
             S_TRetAcquire m;
             m.m_OK = true;
             m.m_itemsID = {kX};
             // Neither record belongs to the listed kX, so both are ignored. kX itself still goes
             // to the sender, kThird, and keeps the mark from the case before.
             m.m_buff = ShortArray(PeerRecord(kZ, kOther, "stolen")) + ShortArray(PeerRecord(kY, kOther, "stolen"));
             Deliver(m, kThird);
         },
         [&] {
             EXPECT_EQ(m_x->GetOwner(), kThird);
             EXPECT_EQ(Mark(m_x), "x1");
             EXPECT_EQ(Mark(m_y), "y");
         }},
        {"acquisition whose state does not read",
         [&] {
             QByteArray broken = PeerRecord(kY, kOther, "broken");
             // The cut is made before ShortArray writes the length, so the array around the record
             // is sound and just the record inside fails to read. Ownership passes to the sender
             // all the same.
             broken.truncate(broken.size() / 2);
             S_TRetAcquire m;
             m.m_OK = true;
             m.m_itemsID = {kY};
             m.m_buff = ShortArray(broken);
             Deliver(m, kLocal);
         },
         [&] { EXPECT_EQ(m_y->GetOwner(), kLocal); }},
        {"acquisition whose state lengths pass the end",
         [&] {
             S_TRetAcquire m;
             m.m_OK = true;
             m.m_itemsID = {kY};
             // Read as a little-endian u16, ff 7f is a length of 32767, with two bytes left to
             // fill it.
             m.m_buff = QByteArray::fromHex("ff7f0102");
             Deliver(m, kOther);
         },
         [&] { EXPECT_EQ(m_y->GetOwner(), kOther); }},
        {"acquisition naming a local item",
         [&] {
             S_TRetAcquire m;
             m.m_OK = true;
             // One local id spoils the whole list: y, an ordinary shared item, must stay with
             // kOther from the case before and not go to kThird.
             m.m_itemsID = {kY, kPeerDataLocalItem};
             Deliver(m, kThird);
         },
         [&] { EXPECT_EQ(m_y->GetOwner(), kOther) << "dropped whole"; }},
        {"lock list with repeated ids",
         [&] {
             S_TRetLock m;
             m.m_itemID = kX;
             // Five entries come down to two, kept in the order in which each user first appears.
             m.m_lockers = {kOther, kLocal, kOther, kOther, kLocal};
             Deliver(m, kOther);
         },
         [&] { EXPECT_EQ(m_x->GetLockers(), (QList<quint64>{kOther, kLocal})); }},
        {"lock list of thousands",
         [&] {
             S_TRetLock m;
             m.m_itemID = kX;
             // All 5000 users are distinct, so removing repeats must not shorten the list.
             for (quint64 u = 1; u <= 5000; ++u) m.m_lockers << u;
             Deliver(m, kOther);
         },
         [&] { EXPECT_EQ(m_x->GetLockers().size(), 5000); }},
        {"added item of id 0",
         [&] {
             S_TRetAddItem m;
             m.m_buff = PeerRecord(0, 0, "zero");
             Deliver(m, kOther);
         },
         [&] {
             // The loop empties the log before each delivery, so this line can come from this case
             // alone. That no item 0 exists is checked with the bystanders.
             EXPECT_TRUE(Log().contains("ERROR C_TClientSynchItem::OnRetAddItem() > item 0 refused: not a shared item id"));
         }},
        {"added item of a system and of a local id",
         [&] {
             // The local id is moved by 7 so that it is not the one in use; the refusal then
             // cannot come from the item existing already.
             for (quint32 id : {500u, kPeerDataLocalItem + 7}) {
                 S_TRetAddItem m;
                 m.m_buff = PeerRecord(id, 0, "foreign");
                 Deliver(m, kOther);
             }
         },
         [&] {
             EXPECT_FALSE(m_manager->ItemExists(500));
             EXPECT_FALSE(m_manager->ItemExists(kPeerDataLocalItem + 7));
         }},
        {"added item that exists already",
         [&] {
             S_TRetAddItem m;
             m.m_buff = PeerRecord(kY, 0, "again");
             Deliver(m, kOther);
         },
         [&] {
             // Comparing pointers shows that the existing object was kept, not replaced by an
             // equal one; m_y is still used by later cases.
             EXPECT_EQ(m_manager->GetTableItem(kY), m_y);
             EXPECT_EQ(Mark(m_y), "y");
         }},
        {"update whose record is another item's",
         [&] {
             S_TRetUpdateItem m;
             m.m_itemID = kY;
             // The message names y but carries z's record. y must take neither mark nor owner from
             // it, and the bystander check shows that z was not updated by this route either.
             m.m_buff = PeerRecord(kZ, kThird, "z2");
             Deliver(m, kOther);
         },
         [&] {
             EXPECT_EQ(Mark(m_y), "y");
             EXPECT_EQ(m_y->GetOwner(), kOther) << "a foreign record hands over no owner";
         }},
        {"release and try-change answers of local and missing items",
         [&] {
             // The check of this case is empty because the bystander check does the work: after
             // the removal answer the local item must still exist with its stored record.
             for (quint32 id : {kPeerDataLocalItem, 999999999u}) {
                 S_TRetRelease r;
                 r.m_itemID = id;
                 r.m_buff = m_localRecord;
                 Deliver(r, kOther);
                 S_TRetTryChangeItem t;
                 t.m_itemID = id;
                 t.m_buff = m_localRecord;
                 Deliver(t, kOther);
                 S_TRetUpdateItem u;
                 u.m_itemID = id;
                 Deliver(u, kOther);
                 S_TRetRemoveItem d;
                 d.m_itemID = id;
                 Deliver(d, kOther);
             }
         },
         [&] {}},
        {"table with an empty body",
         [&] {
             S_TAllTable m;
             Deliver(m, 0);
         },
         [&] { EXPECT_TRUE(Log().contains("ERROR C_TClientSynchItem::AllTable() No Item Referencer, bad table")); }},
        {"table whose list counts more entries than it holds, with a repeated id",
         [&] {
             S_TAllTable m;
             // The list claims 9 entries and holds 2: reading ends with the bytes and keeps what
             // it got. Both entries share one id, so a single item results, with the later mark.
             // Items the table leaves out, such as kZ, must survive it.
             m.m_buff = BigArray(ItemList({PeerRecord(kY + 100, 0, "a"), PeerRecord(kY + 100, 0, "b")}, 9))
                        + BigArray(ItemList({}));
             Deliver(m, 0);
         },
         [&] {
             ASSERT_TRUE(m_manager->ItemExists(kY + 100));
             EXPECT_EQ(Mark(m_manager->GetTableItem(kY + 100)), "b") << "the second merges into the first";
         }},
        {"table whose array lengths pass the end",
         [&] {
             S_TAllTable m;
             QByteArray list = BigArray(ItemList({PeerRecord(kY + 101, 0, "a")}));
             // Byte 0 is the low byte of the little-endian u32 length, so 0xFF can only raise the
             // size claimed. An array that passes the end is dropped whole, unlike the short list
             // above.
             list[0] = char(0xFF);
             m.m_buff = list;
             Deliver(m, 0);
         },
         [&] { EXPECT_FALSE(m_manager->ItemExists(kY + 101)); }},
        {"zones with a cut list",
         [&] {
             S_TAllZone m;
             QByteArray list = ItemList({PeerRecord(kY + 102, 0, "a"), PeerRecord(kY + 103, 0, "b")});
             // The five bytes come off the second record, and BigArray then writes a length that
             // fits the cut list. The first entry is complete and is kept; the second is not
             // created.
             list.chop(5);
             m.m_buff = BigArray(list);
             Deliver(m, 0);
         },
         [&] {
             EXPECT_TRUE(m_manager->ItemExists(kY + 102));
             EXPECT_FALSE(m_manager->ItemExists(kY + 103));
         }},
    };
    for (const Case& c : cases) {
        // Empties the log so that a check cannot match an error left by an earlier case.
        Log();
        c.deliver();
        c.check();
        ExpectBystandersUntouched(c.name);
    }
}

// Every registered type, its valid body garbled a few hundred ways, over the small table:
// bounded by the number of cases, not by time.
TEST_F(PeerData, GarbledBodiesOfEveryRegisteredTypeNeitherCrashNorBreakTheManagers)
{
    // Each entry makes a new message that the caller owns. The order matters: the resource item is
    // added before the type that removes it.
    QList<std::function<S_TMessage*()>> valid;
    valid << [&] {
        auto* m = new S_TAllTable;
        // Holds the item referencer, without which the table would be refused as in the empty-body
        // case and the rest of its reading would go untested.
        m->m_buff = BigArray(ItemList({PeerRecord(C_TItem::ItemReferencer, 0, "r", QString(), 0), PeerRecord(kY, 0, "t")}))
                    + BigArray(ItemList({}));
        return m;
    };
    valid << [&] {
        auto* m = new S_TAllZone;
        m->m_buff = BigArray(ItemList({PeerRecord(kX, 0, "zone")}));
        return m;
    };
    valid << [&] {
        auto* m = new S_TAllChat;
        m->m_buff = "chat";
        return m;
    };
    valid << [&] {
        auto* m = new S_TRetAddItem;
        m->m_buff = PeerRecord(kY + 50, 0, "added");
        return m;
    };
    valid << [&] {
        // The same class under a second type number; the loop below creates its messages from
        // GetType(), so this variant is exercised separately.
        auto* m = new S_TRetAddItem(S_TRetAddItem::kResourceType);
        m->m_buff = PeerRecord(kY + 51, 0, "resource");
        return m;
    };
    valid << [&] {
        auto* m = new S_TRetRemoveItem;
        // From here on y may be gone, so the checks at the end go through the manager's ids and
        // not through m_x, m_y or m_z.
        m->m_itemID = kY;
        return m;
    };
    valid << [&] {
        auto* m = new S_TRetRemoveItem(S_TRetRemoveItem::kResourceType);
        m->m_itemID = kY + 51;
        return m;
    };
    valid << [&] {
        auto* m = new S_TRetUpdateItem;
        m->m_itemID = kX;
        m->m_buff = PeerRecord(kX, kOther, "update");
        return m;
    };
    valid << [&] {
        auto* m = new S_TRetTryChangeItem;
        m->m_itemID = kX;
        m->m_buff = PeerRecord(kX, 0, "try");
        return m;
    };
    valid << [&] {
        auto* m = new S_TRetAcquire;
        m->m_OK = true;
        m->m_itemsID = {kX, kMember};
        m->m_buff = ShortArray(PeerRecord(kX, kOther, "acq")) + ShortArray(PeerRecord(kMember, kOther, "m", "Card", 0));
        return m;
    };
    valid << [&] {
        auto* m = new S_TRetRelease;
        m->m_itemID = kX;
        m->m_buff = PeerRecord(kX, 0, "rel");
        return m;
    };
    valid << [&] {
        auto* m = new S_TRetLock;
        m->m_itemID = kX;
        m->m_lockers = {kOther, kLocal};
        return m;
    };
    // Goes together with the 12 in the delivered count at the end; a new type needs both changed.
    ASSERT_EQ(valid.size(), 12);

    // A fixed seed makes a failure repeatable. All types draw from one sequence, so a type
    // inserted in the middle changes the cases of those after it.
    QRandomGenerator random(20261217);
    const quint64 senders[] = {0, kLocal, kOther, kThird};
    constexpr int kCasesPerType = 300;
    int delivered = 0;
    for (const auto& make : valid) {
        std::unique_ptr<S_TMessage> source(make());
        QByteArray frame(int(source->GetSize()) + 2, '\0');
        ASSERT_EQ(source->ChildToByte(frame), int(source->GetSize()));
        // Just the body is garbled. With the header left out, the type stays valid and the damage
        // reaches that type's own reader.
        const QByteArray body = frame.mid(int(S_TMessage::kHeaderSize), int(source->GetSize() - S_TMessage::kHeaderSize));
        for (int i = 0; i < kCasesPerType; ++i) {
            QByteArray garbled = body;
            switch (random.bounded(4)) {
            case 0:  // a few bytes changed
                // The upper bound is exclusive, so 1 to 4 bytes are overwritten. The test for an
                // empty body keeps bounded() from being asked for a number below 0.
                for (int n = random.bounded(1, 5); n > 0 && !garbled.isEmpty(); --n)
                    garbled[random.bounded(garbled.size())] = char(random.bounded(256));
                break;
            case 1:  // cut
                // The new size runs from 0 to size - 1, so a body that is not empty loses at least
                // one byte.
                garbled.truncate(garbled.isEmpty() ? 0 : random.bounded(garbled.size()));
                break;
            case 2:  // bytes added
                // Inserts 1 to 39 bytes; size() + 1 allows a place after the last byte and also
                // works for an empty body.
                for (int n = random.bounded(1, 40); n > 0; --n) garbled.insert(random.bounded(garbled.size() + 1), char(random.bounded(256)));
                break;
            default:  // a length or count field set to its largest value
                if (garbled.size() >= 2) {
                    // Stops at size - 2 so that at + 1 is still inside. Two 0xFF bytes make 65535
                    // when they meet a u16 field, but the place is random and may straddle two
                    // fields.
                    const int at = random.bounded(garbled.size() - 1);
                    garbled[at] = char(0xFF);
                    garbled[at + 1] = char(0xFF);
                }
                break;
            }
            std::unique_ptr<S_TMessage> message(S_TMessage::CreateMessage(source->GetType()));
            ASSERT_NE(message, nullptr);
            // Read as a channel reads a body, handed over even when the body did not read.
            message->ChildFromByte(QByteArray(int(S_TMessage::kHeaderSize), '\0') + garbled, int(S_TMessage::kHeaderSize));
            message->m_senderId = senders[random.bounded(4)];
            // Goes straight to the exchange and not through Deliver, which asserts that the frame
            // reads back and would stop at bodies this test wants handed over.
            m_synch->ReceiveMessage(message.get());
            ++delivered;
        }
    }
    // 12 types with 300 cases each give 3600, which shows that no type was skipped.
    EXPECT_EQ(delivered, 12 * kCasesPerType);

    // The managers still answer for what they hold, and the local item is nobody else's.
    EXPECT_FALSE(m_manager->ItemExists(0));
    ASSERT_TRUE(m_manager->ItemExists(kPeerDataLocalItem));
    EXPECT_EQ(m_local->SerializeFullRecord(), m_localRecord);
    // Each listed id must lead to an item that carries the same id, so a garbled record cannot
    // have left the id list and the objects at odds.
    for (quint32 id : m_manager->GetItemIDs()) {
        const C_TItem* item = m_manager->GetTableItem(id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(item->GetID(), id);
        EXPECT_FALSE(item->SerializeFullRecord().isEmpty()) << id;
    }
    EXPECT_FALSE(m_manager->Serialize().isEmpty());
    // Nothing is checked afterwards: the pass just has to get through whatever the garbled answers
    // left pending.
    m_manager->ProcessPendingItems(false);
}
