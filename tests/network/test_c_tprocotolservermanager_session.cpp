// The session half of the room-server manager: the room item 20 and the user items 100 to
// 219 in the real item manager, the session description, the user descriptions and
// informations, the remaining time, and bad session messages.
#include "../manager/c_tcontrollertest.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_troom.h"
#include "c_troomprobe.h"
#include "c_troomtestchannels.h"
#include "i_tproperty.h"
#include "s_tnewuserdescription.h"
#include "s_tsessiondescription.h"
#include "s_tuserinformations.h"
#include "tconcretemanagers.h"
#include "tguimessagecodes.h"
#include "tpropertyids.h"

#include <QVariant>

namespace {
using P = I_TProperty;
const QString kSep = TGuiMessage::kFieldSeparator;

// A property's elements as variants (text, integer or boolean as its type says).
QVariantList Values(C_TItem* item, quint16 id)
{
    // A null item or a property the item does not have gives an empty list, so a wrong expectation
    // shows as a failed comparison and not as a crash.
    QVariantList out;
    C_TProperty* property = item ? item->FindProperty(id) : nullptr;
    if (!property) return out;
    for (qint32 i = 0; i < property->GetSize(); ++i) {
        switch (property->GetType()) {
        case I_TProperty::TString: {
            QString s;
            item->GetPropertyValue(id, i, s);
            out << s;
            break;
        }
        case I_TProperty::TBool: {
            bool b = false;
            item->GetPropertyValue(id, i, b);
            out << b;
            break;
        }
        // Whatever is neither text nor boolean is read through the qint32 overload, so expected
        // values in the tests are written as plain integers.
        default: {
            qint32 v = 0;
            item->GetPropertyValue(id, i, v);
            out << v;
        }
        }
    }
    return out;
}

// The first element alone, for properties that hold one value. An invalid QVariant means that the
// item, the property or its elements are absent.
QVariant Value(C_TItem* item, quint16 id)
{
    const QVariantList values = Values(item, id);
    return values.isEmpty() ? QVariant() : values.first();
}
}  // namespace

// Runs the session handling of the room-server manager against the real item manager. SetUp leaves
// the session items unmade, so that a test can set the room key or the unplugged mode first and
// then call InitItems. The tests call the manager's message handlers directly and read the outcome
// back from the items, the manager, the room and the recorded GUI calls.
class SessionHalf : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        CreateAndInit();
        Attach();
        m_servers = ConcreteServersManager();
        ASSERT_NE(m_servers, nullptr);
        // The cast gives null if the main object holds another kind of item manager, and the
        // assertion below then ends the set-up.
        m_items = dynamic_cast<C_TItemManager*>(m_main->GetItemManager());
        ASSERT_NE(m_items, nullptr);
        // The room must not ask the back end for its record in these cases.
        C_TRoomProbe::SkipRoomInfo(*m_main->GetRoom());
    }

    // Must run before a test reads RoomItem or UserItem. The ASSERT macros return from this helper
    // alone, so the calling test goes on after a failure here.
    void InitItems()
    {
        ASSERT_TRUE(m_items->InitSystemItems());
        ASSERT_NE(m_servers->GetRoomItem(), nullptr);
    }
    C_TItem* RoomItem() const { return m_servers->GetRoomItem(); }
    // Null for a slot outside 0 to 119, and for every slot once the session items are reset.
    C_TItem* UserItem(int slot) const { return m_servers->GetUserItem(slot); }

    // Builds a description with room id 7 and a duration of 3600. The other fields keep the
    // defaults of the message, so a test that depends on one of them sets it on the returned copy.
    static S_TSessionDescription Description(quint16 maxUser, quint16 nbUser, QVector<quint8> occupied = {},
                                             QVector<quint8> reserved = {})
    {
        S_TSessionDescription d;
        d.m_roomId = 7;
        d.max_user = maxUser;
        d.nb_user = nbUser;
        d.duration = 3600;
        d.m_occupiedSlots = occupied;
        d.m_reservedSlots = reserved;
        return d;
    }

    // The recorded calls in order, the newest last. The list grows with each description until
    // m_gui.m_calls is cleared.
    QList<C_TRecordingAdminGUI::S_TCall> SlotNames() const { return m_gui.Messages(TGuiMessage::CORE_SLOT_NAMES); }

    C_TProcotolServerManager* m_servers = nullptr;
    C_TItemManager* m_items = nullptr;
};

TEST_F(SessionHalf, TheSessionItemsAfterInitSystemItems)
{
    // Set before the items exist: the key has to reach the room item when InitItems makes it.
    m_servers->SetRoomKey(QStringLiteral("rk-7"));
    InitItems();
    C_TItem* room = RoomItem();
    EXPECT_EQ(room->GetID(), 20u);
    // The item lists its properties by id.
    EXPECT_EQ(room->GetPropertyIDs(), (QList<quint16>{30, 31, 32, 33, 34, 35, 37, 38, 45}));
    EXPECT_EQ(Values(room, P::PROPERTY_ROOM_KEY), QVariantList{"rk-7"});
    EXPECT_EQ(Values(room, P::PROPERTY_ROOM_NAME), QVariantList{""});
    EXPECT_EQ(Values(room, P::PROPERTY_ROOM_MAX_USER), QVariantList{120});
    EXPECT_EQ(Values(room, P::PROPERTY_ROOM_NB_USER), QVariantList{0});
    EXPECT_EQ(Values(room, P::PROPERTY_NETWORK_STATUS), QVariantList{0});
    // The current user id is the item id of the local user, 100 plus the slot. Without a slot it
    // is 99, just below the first user item.
    EXPECT_EQ(Values(room, P::PROPERTY_ROOM_CURRENT_USER_ID), QVariantList{99});
    EXPECT_EQ(Values(room, P::PROPERTY_ROOM_REMAINING_TIME), QVariantList{900});
    EXPECT_EQ(Values(room, TPropertyId::PROPERTY_ROOM_PREMIUM), QVariantList{false});
    EXPECT_EQ(Values(room, P::PROPERTY_HAS_CHANGED), QVariantList{true});
    EXPECT_TRUE(room->GetFlag(C_TItem::FLAG_NOT_SAVEABLE));

    // The 120 slots map to the item ids 100 to 219. Id and flag are checked for all of them, the
    // full property list for the first and the last slot.
    for (int slot = 0; slot < 120; ++slot) {
        SCOPED_TRACE(slot);
        C_TItem* user = UserItem(slot);
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(user->GetID(), quint32(100 + slot));
        EXPECT_TRUE(user->GetFlag(C_TItem::FLAG_NOT_SAVEABLE));
        if (slot != 0 && slot != 119) continue;
        EXPECT_EQ(user->GetPropertyIDs(), (QList<quint16>{36, 45, 60, 61, 62, 63, 64, 65, 66, 67, 68}));
        EXPECT_EQ(Values(user, P::PROPERTY_USER_NAME), QVariantList{""});
        EXPECT_EQ(Values(user, P::PROPERTY_USER_ID), QVariantList{""});
        EXPECT_EQ(Values(user, P::PROPERTY_USER_IS_OWNER), QVariantList{false});
        EXPECT_EQ(Values(user, P::PROPERTY_USER_IS_MASTER), QVariantList{false});
        EXPECT_EQ(Values(user, P::PROPERTY_SLOT_STATUS), QVariantList{1});
        EXPECT_EQ(Values(user, P::PROPERTY_USER_COLOR), QVariantList{1});
        EXPECT_EQ(Values(user, P::PROPERTY_HAS_CHANGED), QVariantList{true});
        // A zone mask is spread over four elements, one per byte with the lowest first, so the
        // starting mask 1 reads 1, 0, 0, 0.
        EXPECT_EQ(Values(user, P::PROPERTY_USER_LISTEN_ZONE), (QVariantList{1, 0, 0, 0}));
        EXPECT_EQ(Values(user, P::PROPERTY_USER_TALK_ZONE), (QVariantList{1, 0, 0, 0}));
        EXPECT_EQ(Values(user, P::PROPERTY_USER_WEBCAMID), QVariantList{0});
        EXPECT_EQ(Values(user, P::PROPERTY_USER_HANDUP), QVariantList{false});
    }
    // One past the last slot: the lookup answers null and does not reach beyond the user items.
    EXPECT_EQ(UserItem(120), nullptr);

    m_servers->SetUserSlot(5);
    // Slot 5 gives 100 + 5 = 105.
    EXPECT_EQ(Value(room, P::PROPERTY_ROOM_CURRENT_USER_ID), 105);
    // 255 means no slot. It must bring back 99 and not be added to 100 like a real slot.
    m_servers->SetUserSlot(255);
    EXPECT_EQ(Value(room, P::PROPERTY_ROOM_CURRENT_USER_ID), 99);

    // Forgotten by the reset, made again by the next InitSystemItems.
    m_servers->ResetSessionItems();
    // After the reset the manager must hand out null, not pointers to the items of the previous
    // session.
    EXPECT_EQ(m_servers->GetRoomItem(), nullptr);
    EXPECT_EQ(m_servers->GetUserItem(0), nullptr);
}

TEST_F(SessionHalf, UnpluggedTheLocalUserIsTheOwnerInSlotZero)
{
    // No description and no user message follows, so the owner id 1 and slot 0 checked below come
    // from this mode alone. It is set before the items are made.
    m_main->SetUnpluggedMode(true);
    InitItems();
    EXPECT_EQ(Value(RoomItem(), P::PROPERTY_ROOM_CURRENT_USER_ID), 100);
    EXPECT_EQ(Value(UserItem(0), P::PROPERTY_USER_ID), "1");
    EXPECT_EQ(m_servers->GetRoomOwnerID(), 1);
}

TEST_F(SessionHalf, Descriptions)
{
    InitItems();
    // 200 users are more than the 120 slots, so the count is capped to 120 in the manager and on
    // the room item alike.
    S_TSessionDescription big = Description(120, 200);
    m_servers->OnSessionDescription(&big);
    EXPECT_EQ(m_servers->GetConnectedUsers(), 120);
    EXPECT_EQ(Value(RoomItem(), P::PROPERTY_ROOM_NB_USER), 120);

    // The name is written straight into the user item. That it appears in the slot names below
    // shows that the manager builds them from the items.
    UserItem(1)->SetPropertyValue(P::PROPERTY_USER_NAME, 0, QStringLiteral("bob"));
    // Drops the calls recorded so far, the first description's among them, so that exactly one
    // slot names call is expected next.
    m_gui.m_calls.clear();
    S_TSessionDescription three = Description(3, 1, {1});
    m_servers->OnSessionDescription(&three);
    ASSERT_EQ(SlotNames().size(), 1);
    EXPECT_EQ(SlotNames()[0].value, 0);
    // Each of the three slots adds its name and then a separator: empty, "bob", empty. The text
    // therefore starts with a separator and ends with two.
    EXPECT_EQ(SlotNames()[0].text, kSep + "bob" + kSep + kSep);
    EXPECT_EQ(Value(RoomItem(), P::PROPERTY_ROOM_MAX_USER), 3);
    // Three places make the room premium and two do not, so this check and the one after
    // SetMaxUser(2) fix the limit between them.
    EXPECT_EQ(Value(RoomItem(), TPropertyId::PROPERTY_ROOM_PREMIUM), true);
    // The length counts the entries of the occupied list, here the single slot 1.
    EXPECT_EQ(m_servers->GetDescriptionListLength(), 1);
    m_servers->SetMaxUser(2);
    EXPECT_EQ(Value(RoomItem(), TPropertyId::PROPERTY_ROOM_PREMIUM), false);
}

TEST_F(SessionHalf, MissingSlotsFreeOrReservedByTheirStatus)
{
    InitItems();
    // What a description does to a slot it does not list as occupied. Status 3 becomes 2 if the
    // slot is reserved and 1 if it is not. Status 0 becomes 1. Status 1 stays although slot 2 is
    // reserved, and status 2 stays although slot 3 is not, so the reserved list matters only to a
    // slot that was at 3.
    const struct
    {
        int slot;
        qint32 before;
        bool reserved;
        qint32 after;
    } rows[] = {
        {0, 3, true, 2}, {1, 3, false, 1}, {2, 1, true, 1}, {3, 2, false, 2}, {4, 0, false, 1}, {5, 3, false, 3},
    };
    QVector<quint8> reserved;
    for (const auto& row : rows) {
        // The status is put on the item directly, without a user message, so each row starts from
        // exactly the value it names.
        UserItem(row.slot)->SetPropertyValue(P::PROPERTY_SLOT_STATUS, 0, row.before);
        if (row.reserved) reserved << quint8(row.slot);
    }
    // Slot 5 is listed as occupied: its status is not looked at.
    S_TSessionDescription d = Description(10, 1, {5}, reserved);
    m_servers->OnSessionDescription(&d);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.slot);
        EXPECT_EQ(Value(UserItem(row.slot), P::PROPERTY_SLOT_STATUS), row.after);
        // The starting status never went through the manager, so its own answer is compared only
        // for rows where the description changed something.
        if (row.after != row.before) { EXPECT_EQ(m_servers->GetSlotStatus(row.slot), row.after); }
    }
}

TEST_F(SessionHalf, OnlyTheFirstDescriptionTellsTheUserCount)
{
    InitItems();
    m_main->GetPendingLogs();
    S_TSessionDescription first = Description(10, 2);
    m_servers->OnSessionDescription(&first);
    // The flag falls with the first description. Code that waits for a session to be ready, as the
    // network tests do, relies on this.
    EXPECT_FALSE(m_servers->IsFirstDescription());
    EXPECT_EQ(m_main->GetPendingLogs().value(QStringLiteral("NB_CONNECTED_USER")), "2");
    S_TSessionDescription second = Description(10, 3);
    m_servers->OnSessionDescription(&second);
    // Holds both when the key is absent and when it still carries the first count. What matters is
    // that the second count, 3, is not reported.
    EXPECT_NE(m_main->GetPendingLogs().value(QStringLiteral("NB_CONNECTED_USER")), "3");
    // The room hears of each description after the manager.
    EXPECT_EQ(Count(QStringLiteral("C_TRoom::OnSessionDescription")), 2);
    // The log entry is written once, but the room's user count still follows every description.
    EXPECT_EQ(m_main->GetRoom()->GetNbUser(), 3);
}

TEST_F(SessionHalf, TheRoomReadsTheDescriptionFromTheManagersState)
{
    InitItems();
    // Odd on purpose: 300 users for 8 places, slot 2 listed twice, and slot 130 for which there is
    // no user item.
    S_TSessionDescription d = Description(8, 300, {2, 2, 130}, {3});
    d.m_roomId = 77;
    d.owner_id = 0x1234;
    d.m_viewFollowId = 11;
    d.m_mediaFollowId = 12;
    d.m_mediaGivenId = 13;
    d.created_time = 99;
    d.duration = 600;
    d.open = false;
    d.m_passwordProtected = true;
    d.m_confidential = true;
    d.m_secrecy = 2;
    m_servers->OnSessionDescription(&d);

    const S_TSessionState& state = m_servers->GetSessionState();
    EXPECT_EQ(state.m_roomId, 77u);
    EXPECT_EQ(state.m_ownerId, 0x1234u);
    EXPECT_EQ(state.m_maxUsers, 8u);
    EXPECT_EQ(state.m_userCount, 120u);  // capped to the slots
    EXPECT_EQ(state.m_createdTime, 99u);
    // The state keeps sets, so the repeated slot 2 collapses to one entry, while 130 is kept as
    // received. Code that walks this set has to check the range before it uses a slot as an index.
    EXPECT_EQ(state.m_occupiedSlots, (QSet<int>{2, 130}));
    EXPECT_EQ(state.m_reservedSlots, (QSet<int>{3}));
    EXPECT_EQ(m_servers->GetDescriptionListLength(), 3);  // the repeat counts
    EXPECT_EQ(m_servers->GetRoomOwnerID(), 0x1234);
    EXPECT_EQ(m_servers->GetDuration(), 600);
    EXPECT_EQ(m_servers->GetConnectedUsers(), 120);

    C_TRoom* room = m_main->GetRoom();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->GetRoomId(), 77);
    EXPECT_EQ(room->GetOwnerID(), 0x1234u);
    EXPECT_EQ(room->GetDuration(), 600);
    EXPECT_EQ(room->GetNbUser(), 120);
    EXPECT_EQ(room->GetViewFollowID(), 11u);
    EXPECT_EQ(room->GetMediaFollowID(), 12u);
    EXPECT_EQ(room->GetMediaGivenID(), 13u);
    EXPECT_FALSE(room->GetOpen());
    EXPECT_TRUE(room->GetPasswordProtected());
    EXPECT_TRUE(room->GetConfidential());
    EXPECT_EQ(room->GetSecrecy(), 2);
    // Slot 3 is in the reserved list; slot 4 is in neither list and so counts as free.
    EXPECT_EQ(room->GetSlotStatus(3), C_TRoom::kSlotReserved);
    EXPECT_EQ(room->GetSlotStatus(4), C_TRoom::kSlotFree);
}

TEST_F(SessionHalf, RemainingTimeFromTheLogicalFrameTime)
{
    InitItems();
    // Supplies the logical client whose frame time the manager reads. Without these channels the
    // remaining time is not updated at all, as the next test shows.
    C_TRoomTestChannels channels(m_servers, 0x1a2b, 0);
    m_servers->SetDuration(100);
    const struct
    {
        quint64 frameMs;
        qint32 remaining;
        // The time left is the duration minus the whole seconds of the frame time. At 99999 ms, 99
        // seconds have passed and 100 - 99 = 1 remains, with no end code yet. At 100000 ms nothing
        // remains and the end code becomes 13.
        quint32 endCode;
    } rows[] = {{0, 100, 0}, {99999, 1, 0}, {100000, 0, 13}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frameMs);
        channels.Sequencer(0)->m_frameTimeMs = row.frameMs;
        m_servers->UpdateRemainingTime(false);
        EXPECT_EQ(Value(RoomItem(), P::PROPERTY_ROOM_REMAINING_TIME), row.remaining);
        EXPECT_EQ(m_servers->GetEndCode(), row.endCode);
        EXPECT_EQ(m_main->GetRoom()->GetRemainingSec(), row.remaining);
    }
}

TEST_F(SessionHalf, RemainingTimeNeedsTheLogicalClient)
{
    InitItems();
    m_servers->SetDuration(100);
    m_servers->UpdateRemainingTime(false);
    // The item keeps its starting 900, not the new duration of 100, and the session is not taken
    // as over while there is no frame time to go by.
    EXPECT_EQ(Value(RoomItem(), P::PROPERTY_ROOM_REMAINING_TIME), 900);
    EXPECT_EQ(m_servers->GetEndCode(), 0u);
}

TEST_F(SessionHalf, NewUserDescriptionFillsTheUserItem)
{
    InitItems();
    // The owner is known before the user arrives, so the matching id 0x2b must mark the new user
    // as owner and as master.
    m_servers->SetRoomOwnerID(0x2b);
    S_TNewUserDescription bob;
    bob.m_user_ids = 0x2b;
    bob.name = QStringLiteral("bob");
    bob.contact = QStringLiteral("CR-bob");
    bob.slot = 1;
    m_servers->OnNewUserDescription(&bob);
    C_TItem* item = UserItem(1);
    // The id is stored as lower-case hexadecimal text without a prefix.
    EXPECT_EQ(Value(item, P::PROPERTY_USER_ID), "2b");
    EXPECT_EQ(Value(item, P::PROPERTY_USER_NAME), "bob");
    EXPECT_EQ(Value(item, P::PROPERTY_USER_IS_OWNER), true);
    EXPECT_EQ(Value(item, P::PROPERTY_USER_IS_MASTER), true);
    EXPECT_EQ(Value(item, P::PROPERTY_SLOT_STATUS), 3);
    EXPECT_EQ(m_servers->GetUserSlot(quint64(0x2b)), 1);
    // An id that no slot holds gives 255, the value for no slot, so a caller has to test for it
    // before using the result as a slot.
    EXPECT_EQ(m_servers->GetUserSlot(quint64(0x99)), 255);
    EXPECT_EQ(m_servers->GetUserName(0x2b), "bob");
    EXPECT_EQ(m_servers->GetSlotStatus(1), 3);
    // The room made its user object.
    ASSERT_NE(m_main->GetRoom()->GetUserBySlot(1), nullptr);
    // The owner's name on the room item is the contact manager's.
    m_servers->SetRoomOwnerID(0x2b);
    EXPECT_EQ(Value(RoomItem(), P::PROPERTY_ROOM_NAME), "bob");
    m_servers->SetRoomOwnerID(0x77);
    EXPECT_EQ(Value(RoomItem(), P::PROPERTY_ROOM_NAME), "Inconnu");
}

TEST_F(SessionHalf, UserInformationsOfTheLocalSlot)
{
    InitItems();
    // The last argument puts the local user in slot 3, the slot of the message below. That is why
    // the manager's own zones are expected to change along with the item's.
    C_TRoomTestChannels channels(m_servers, 0x1a2b, 3);
    S_TUserInformations info;
    info.slot = 3;
    // Split by bytes from the lowest, 0x0302 gives 2, 3, 0, 0 on the item.
    info.m_user_talkZone = 0x0302;
    info.m_user_listenZone = 0x01;
    info.m_user_webcamId = 7;
    info.m_user_handUp = true;
    m_servers->OnUserInformations(&info);
    C_TItem* item = UserItem(3);
    EXPECT_EQ(Values(item, P::PROPERTY_USER_TALK_ZONE), (QVariantList{2, 3, 0, 0}));
    EXPECT_EQ(Values(item, P::PROPERTY_USER_LISTEN_ZONE), (QVariantList{1, 0, 0, 0}));
    EXPECT_EQ(Value(item, P::PROPERTY_USER_WEBCAMID), 7);
    EXPECT_EQ(Value(item, P::PROPERTY_USER_HANDUP), true);
    // The informations alone set the status to 3, although no user description came for this slot.
    EXPECT_EQ(Value(item, P::PROPERTY_SLOT_STATUS), 3);
    EXPECT_EQ(m_servers->GetSpeakingZones(), 0x302u);
    EXPECT_EQ(m_servers->GetListeningZones(), 0x1u);
    // The speaking zones are passed on to the network client of channel 0 as well.
    EXPECT_EQ(channels.Network(0)->GetSpeakingZones(), 0x302u);
}

TEST_F(SessionHalf, BadSessionMessages)
{
    InitItems();
    C_TRoomTestChannels channels(m_servers, 0x1a2b, 0);
    C_TRoom* room = m_main->GetRoom();
    // The newest slot names text has one separator per slot, so the count equals the number of
    // slots the manager used. -1 means that no such message was sent, which keeps it apart from a
    // message for zero slots.
    const auto separators = [&] {
        const QList<C_TRecordingAdminGUI::S_TCall> names = SlotNames();
        return names.isEmpty() ? -1 : names.last().text.count(kSep);
    };
    // One bad message and its checks. The rows run in order on the same manager, room and items,
    // so state left by a row is still there for the next ones.
    struct S_TRow
    {
        const char* name;
        std::function<void()> run;
        std::function<void()> check;
    };
    const S_TRow rows[] = {
        {"slots of 120 and more, and repeated, in both lists",
         [&] {
             // Both lists mix repeated slots, the last valid slot or its neighbours, and values
             // beyond the range.
             S_TSessionDescription d = Description(120, 3, {1, 1, 120, 200, 255}, {2, 2, 119, 121});
             m_servers->OnSessionDescription(&d);
         },
         [&] {
             EXPECT_EQ(separators(), 120);
             // All five occupied entries count, the repeat and the slots out of range included.
             // The reserved list adds nothing.
             EXPECT_EQ(m_servers->GetDescriptionListLength(), 5);
             EXPECT_EQ(room->GetSlotStatus(119), 2);
             // Slot 119 is the last one and takes its reserved status; 120 lies outside the room's
             // slots and reads 0.
             EXPECT_EQ(room->GetSlotStatus(120), 0);
         }},
        {"max_user 0",
         [&] {
             S_TSessionDescription d = Description(0, 0);
             m_servers->OnSessionDescription(&d);
         },
         [&] {
             // The message is still sent, with an empty text: 0 and not -1.
             EXPECT_EQ(separators(), 0);
             EXPECT_EQ(Value(RoomItem(), P::PROPERTY_ROOM_MAX_USER), 0);
         }},
        {"max_user 65535",
         [&] {
             // The largest value the 16-bit field can hold. The names must stop at 120, since
             // there are no more user items to read.
             S_TSessionDescription d = Description(65535, 1);
             m_servers->OnSessionDescription(&d);
         },
         [&] { EXPECT_EQ(separators(), 120); }},
        {"nb_user above 120",
         [&] {
             S_TSessionDescription d = Description(10, 500);
             m_servers->OnSessionDescription(&d);
         },
         [&] {
             EXPECT_EQ(m_servers->GetConnectedUsers(), 120);
             EXPECT_LE(room->GetNbUser(), 120);
         }},
        {"duration 0",
         [&] {
             S_TSessionDescription d = Description(10, 1);
             // With no time at all, the first update already gives 0 remaining and end code 13.
             d.duration = 0;
             m_servers->OnSessionDescription(&d);
             m_servers->UpdateRemainingTime(false);
         },
         [&] {
             EXPECT_EQ(Value(RoomItem(), P::PROPERTY_ROOM_REMAINING_TIME), 0);
             EXPECT_EQ(m_servers->GetEndCode(), 13u);
         }},
        {"a name that was invalid UTF-8",
         [&] {
             S_TSessionDescription d = Description(10, 1);
             // QString::fromUtf8 replaces bytes it cannot decode, so the name arrives as an
             // ordinary string and the ten slot names are sent as usual.
             d.name = QString::fromUtf8("\xff\xfe\xc3");
             m_servers->OnSessionDescription(&d);
         },
         [&] { EXPECT_EQ(separators(), 10); }},
        {"a user at slot 255",
         [&] {
             S_TNewUserDescription u;
             u.m_user_ids = 0x55;
             u.name = QStringLiteral("x");
             u.slot = 255;
             m_servers->OnNewUserDescription(&u);
         },
         [&] {
             // The user is not placed anywhere: 255 is the same answer as for an unknown id.
             EXPECT_EQ(m_servers->GetUserSlot(quint64(0x55)), 255);
             EXPECT_EQ(room->GetUserSlotByID(0x55), 255);
         }},
        {"a user with id 0",
         [&] {
             S_TNewUserDescription u;
             u.slot = 4;
             m_servers->OnNewUserDescription(&u);
         },
         [&] { EXPECT_EQ(Value(UserItem(4), P::PROPERTY_USER_ID), "0"); }},
        {"one id at two slots",
         [&] {
             S_TNewUserDescription u;
             u.m_user_ids = 0x66;
             u.slot = 5;
             m_servers->OnNewUserDescription(&u);
             // The same user is sent again for slot 6. The lookup by id then follows the latest
             // slot, while the item of slot 5 keeps the id it was given.
             u.slot = 6;
             m_servers->OnNewUserDescription(&u);
         },
         [&] {
             EXPECT_EQ(m_servers->GetUserSlot(quint64(0x66)), 6);
             EXPECT_EQ(Value(UserItem(5), P::PROPERTY_USER_ID), "66");
             EXPECT_EQ(Value(UserItem(6), P::PROPERTY_USER_ID), "66");
         }},
        {"informations for slots of 120 and more",
         [&] {
             // The first slot past the end, one in the middle of the invalid range, and the value
             // for no slot. They are dropped before the room logs the informations.
             for (quint8 slot : {quint8(120), quint8(200), quint8(255)}) {
                 S_TUserInformations i;
                 i.slot = slot;
                 i.m_user_webcamId = 9;
                 m_servers->OnUserInformations(&i);
             }
         },
         [&] { EXPECT_TRUE(TestSupport::TakeLogLines().filter("receive user informations").isEmpty()); }},
        {"informations for an empty slot",
         [&] {
             S_TUserInformations i;
             i.slot = 30;
             m_servers->OnUserInformations(&i);
         },
         [&] {
             // Slot 30 is a valid slot but holds no user, so here the message does reach the room,
             // which logs it exactly once.
             EXPECT_EQ(TakeLog().filter("C_TRoom::UserInformations() receive user informations for slot 30 but user "
                                        "is NULL").size(),
                       1);
         }},
    };
    for (const S_TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Takes away the lines of the set-up and of earlier rows, so a row that looks at the log
        // sees its own lines.
        TakeLog();
        row.run();
        row.check();
    }
}
