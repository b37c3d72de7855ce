// The items a table shares with every user, asked for by the package once the session is
// ready: the room-server peer sees the request.
#include "c_troomserverfixture.h"

#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tpackage.h"
#include "c_tproperty.h"

#include <QJsonArray>

class PackageAcquisition : public C_TRoomServerFixture
{
};

TEST_F(PackageAcquisition, StartAsksThePeerForTheItemsForAll)
{
    ASSERT_TRUE(StartPeer());
    ASSERT_TRUE(m_servers->ConnectAll(false));
    ASSERT_TRUE(m_servers->Authenticate(QStringLiteral("token-of-a")));
    ASSERT_TRUE(Tick([&] { return m_servers->AreAllInTable() && !m_servers->IsFirstDescription(); }));

    C_TItemManager* items = static_cast<C_TItemManager*>(m_main->GetItemManager());
    C_TPackage* package = I_TPackageManager::Get()->GetCurrentPackage();
    ASSERT_NE(package, nullptr);
    // The referencer as the table's scripts fill it: one per-user property whose element
    // at this user's slot names the item.
    const quint8 slot = m_servers->GetUserSlot();
    ASSERT_LT(slot, 120);
    // The package made the referencer when the table's data arrived.
    C_TItem* referencer = items->GetTableItem(1024);
    ASSERT_NE(referencer, nullptr);
    ASSERT_TRUE(referencer->DeleteProperty(I_TProperty::PROPERTY_REFERENCES_FOR_ALL));
    referencer->CreateProperty(I_TProperty::PROPERTY_REFERENCES_FOR_ALL, I_TProperty::TLong, 1, false)->SetLong(0, 1001, true);
    C_TProperty* perUser = referencer->CreateProperty(1001, I_TProperty::TLong, quint16(slot + 1), false);
    ASSERT_NE(perUser, nullptr);
    perUser->SetLong(slot, 3355448, true);

    ASSERT_TRUE(package->Start());
    ASSERT_TRUE(Tick([&] { return !m_peer.Frames(103, 0).isEmpty(); }));
    const QList<QJsonObject> asks = m_peer.Frames(103, 0);
    ASSERT_EQ(asks.size(), 1);
    EXPECT_EQ(asks[0].value("fields").toObject().value("m_itemsID").toArray(), QJsonArray{3355448});
}
