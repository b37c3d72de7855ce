// The session items 20 and 100 to 219 belong to the item manager: when they go without the
// room-server manager being told (a peer's REMOVE_ITEM, a table cleared), the session
// messages that follow write nowhere, and items made again are found. Run under the ASan
// twin too, which reports a write through a kept pointer.
#include "../manager/c_tcontrollertest.h"
#include "c_tclientsynchitem.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_troomprobe.h"
#include "i_tproperty.h"
#include "s_tnewuserdescription.h"
#include "s_tretremoveitem.h"
#include "s_tsessiondescription.h"
#include "s_tuserinformations.h"
#include "tconcretemanagers.h"

#include <functional>

namespace {
using P = I_TProperty;
// Another participant of the room.
constexpr quint64 kPeer = 0x777;

QList<quint32> SessionIds()
{
    QList<quint32> ids{C_TItem::ItemRoomID};
    for (quint32 slot = 0; slot < 120; ++slot) ids << C_TItem::ItemGuestID + slot;
    return ids;
}

class SessionItemsGone : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        CreateAndInit();
        Attach();
        m_servers = ConcreteServersManager();
        ASSERT_NE(m_servers, nullptr);
        m_items = dynamic_cast<C_TItemManager*>(m_main->GetItemManager());
        ASSERT_NE(m_items, nullptr);
        C_TRoomProbe::SkipRoomInfo(*m_main->GetRoom());
        ASSERT_TRUE(m_items->InitSystemItems());
        ASSERT_NE(m_servers->GetRoomItem(), nullptr);
    }

    // Every session message the manager writes into its items.
    void SessionMessages()
    {
        S_TSessionDescription d;
        d.m_roomId = 7;
        d.max_user = 10;
        d.nb_user = 2;
        d.duration = 3600;
        d.m_occupiedSlots = {1};
        d.m_reservedSlots = {2};
        m_servers->OnSessionDescription(&d);
        S_TNewUserDescription user;
        user.m_user_ids = kPeer;
        user.slot = 1;
        user.name = QStringLiteral("bob");
        m_servers->OnNewUserDescription(&user);
        S_TUserInformations informations;
        informations.slot = 1;
        informations.m_user_listenZone = 0x0201;
        m_servers->OnUserInformations(&informations);
        m_servers->SetUserSlot(1);
        m_servers->SetRoomKey(QStringLiteral("rk"));
        m_servers->SetMaxUser(3);
        m_servers->SetRoomOwnerID(qint64(kPeer));
        m_servers->UpdateRemainingTime(false);
    }

    C_TProcotolServerManager* m_servers = nullptr;
    C_TItemManager* m_items = nullptr;
};

TEST_F(SessionItemsGone, SessionMessagesAfterTheItemsWentWriteNowhereAndNewItemsAreFound)
{
    const struct
    {
        const char* name;
        std::function<void(C_TItemManager*)> remove;
    } ways[] = {
        {"a peer's REMOVE_ITEM",
         [](C_TItemManager*) {
             C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance();
             ASSERT_NE(synch, nullptr);
             for (quint32 id : SessionIds()) {
                 S_TRetRemoveItem removal;
                 removal.m_itemID = id;
                 removal.m_senderId = kPeer;
                 synch->ReceiveMessage(&removal);
             }
         }},
        {"the table cleared", [](C_TItemManager* items) { items->Reset(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(m_items->InitSystemItems());
        way.remove(m_items);
        for (quint32 id : SessionIds()) ASSERT_FALSE(m_items->ItemExists(id)) << id;
        // The removed items are freed.
        m_items->ProcessPendingItems();
        EXPECT_EQ(m_servers->GetRoomItem(), nullptr);
        EXPECT_EQ(m_servers->GetUserItem(0), nullptr);
        EXPECT_EQ(m_servers->GetUserItem(119), nullptr);
        SessionMessages();
        EXPECT_EQ(m_servers->GetConnectedUsers(), 2);
        EXPECT_EQ(m_servers->GetUserName(kPeer), QStringLiteral("bob"));

        // Made again: the next messages land in the new items.
        ASSERT_TRUE(m_items->InitSystemItems());
        C_TItem* room = m_servers->GetRoomItem();
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room, m_items->GetItem(qint32(C_TItem::ItemRoomID)));
        SessionMessages();
        qint32 maxUser = 0;
        EXPECT_TRUE(room->GetPropertyValue(P::PROPERTY_ROOM_MAX_USER, 0, maxUser));
        EXPECT_EQ(maxUser, 3);
        QString name;
        ASSERT_NE(m_servers->GetUserItem(1), nullptr);
        EXPECT_TRUE(m_servers->GetUserItem(1)->GetPropertyValue(P::PROPERTY_USER_NAME, 0, name));
        EXPECT_EQ(name, QStringLiteral("bob"));
    }
}
}  // namespace
