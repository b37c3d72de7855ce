// The system items a package's start makes, in the controller's item manager.
#include "c_titemworld.h"
#include "c_tprocotolservermanager.h"
#include "c_trenderer2dqtsoft.h"
#include "tconcretemanagers.h"

// Fixture for the fixed items: it supplies the expected ids and a reader that turns one local
// property into a list, so that the number of cells and their values are compared in one step.
class ItemManagerSystem : public C_TItemWorld
{
protected:
    // Ids in ascending order, the order GetItemIDs() must answer in, since the lists are compared
    // element by element. The count is 6 + 16 + 1 + 120 = 143.
    static QList<quint32> Expected()
    {
        QList<quint32> ids{1, 10, 11, 12, 20, 23};
        for (quint32 id = 50; id <= 65; ++id) ids << id;
        ids << 99;
        for (quint32 id = 100; id <= 219; ++id) ids << id;
        return ids;
    }
    // A property the item does not hold gives an empty list, so it fails against a non-empty
    // expectation instead of crashing. The answer of each read is not looked at: v starts at T's
    // zero value and is added whether or not the read succeeded.
    template <class T>
    static QList<T> Values(C_TItem* item, quint16 id)
    {
        QList<T> values;
        C_TProperty* p = item->FindLocalProperty(id);
        if (!p) return values;
        for (int i = 0; i < p->GetSize(); ++i) {
            T v{};
            item->GetPropertyValue(id, i, v);
            values << v;
        }
        return values;
    }
};

TEST_F(ItemManagerSystem, TheStartMakesEveryFixedItemWithItsFirstProperties)
{
    // The render widget's size, hidden: the window's, which is the widget itself here.
    C_TRenderer2DQtSoft::Create()->resize(640, 360);
    m_manager->Reset();
    EXPECT_TRUE(m_manager->InitSystemItems());
    EXPECT_TRUE(m_manager->AreSystemItemsInitialised());
    EXPECT_NE(m_manager->GetHistory(), nullptr);
    EXPECT_EQ(m_manager->GetItemIDs(), Expected());
    EXPECT_EQ(m_manager->GetItemIDs().size(), 143);

    C_TItem* view = m_manager->GetTableItem(10);
    EXPECT_EQ(Values<qint32>(view, 20), (QList<qint32>{640, 360}));
    EXPECT_EQ(Values<bool>(view, 21), QList<bool>{false});
    EXPECT_EQ(Values<bool>(view, 22), QList<bool>{true});
    // The listed items hang below item 1, while item 1 itself, 23 and the scene ids answer parent
    // 0.
    for (quint32 id : {10u, 11u, 12u, 20u, 100u, 219u}) EXPECT_EQ(m_manager->GetTableItem(id)->GetParentID(), 1u) << id;
    for (quint32 id : {1u, 23u, 50u, 65u, 99u}) EXPECT_EQ(m_manager->GetTableItem(id)->GetParentID(), 0u) << id;

    QList<quint32> scenes;
    for (quint32 id = 50; id <= 65; ++id) scenes << id;
    scenes << 99;
    for (quint32 id : scenes) {
        SCOPED_TRACE(id);
        C_TItem* scene = m_manager->GetTableItem(id);
        for (quint16 p : {24, 26, 27}) EXPECT_EQ(Values<bool>(scene, p), QList<bool>{false}) << p;
        EXPECT_EQ(Values<float>(scene, 1), (QList<float>{0, 0, 1, 0, 1}));
        EXPECT_EQ(Values<float>(scene, 8), (QList<float>{65535, 65535}));
        EXPECT_EQ(scene->GetDataCount(), 0) << "local properties only";
        EXPECT_EQ(scene->GetSceneObject(), nullptr);
    }
    // The room and user items come through the room-server manager, which keeps them.
    C_TProcotolServerManager* servers = ConcreteServersManager();
    EXPECT_EQ(servers->GetRoomItem(), m_manager->GetTableItem(20));
    // User index n is item 100 + n, so the last index, 119, is item 219.
    EXPECT_EQ(servers->GetUserItem(0), m_manager->GetTableItem(100));
    EXPECT_EQ(servers->GetUserItem(119), m_manager->GetTableItem(219));
    EXPECT_FALSE(m_manager->GetTableItem(20)->ShouldSave());

    // Reset forgets them all; the room-server manager's reset forgets its pointers.
    EXPECT_TRUE(m_manager->Reset());
    EXPECT_TRUE(m_manager->GetItemIDs().isEmpty());
    EXPECT_FALSE(m_manager->AreSystemItemsInitialised());
    EXPECT_EQ(m_manager->GetHistory(), nullptr);
    servers->ResetSessionItems();
    EXPECT_EQ(servers->GetRoomItem(), nullptr);
    EXPECT_EQ(servers->GetUserItem(5), nullptr);
}

TEST_F(ItemManagerSystem, WithoutARendererViewNothingIsMade)
{
    m_manager->Reset();
    C_TRendererView2DM::Delete();
    // Called for its side effect: earlier lines are dropped, so that the exact comparison below
    // meets those of InitSystemItems() alone.
    Log();
    // The answer is true and the history exists although no item was made. A caller learns of the
    // failure from AreSystemItemsInitialised(), not from this result.
    EXPECT_TRUE(m_manager->InitSystemItems());
    EXPECT_EQ(Log(), QStringList{"ERROR C_TItemManager::InitSystemItems() > renderer view ptr null"});
    EXPECT_NE(m_manager->GetHistory(), nullptr);
    EXPECT_TRUE(m_manager->GetItemIDs().isEmpty());
    EXPECT_FALSE(m_manager->AreSystemItemsInitialised());
}

// Made again on a manager that still holds them: the old ones go the way of removed items
// and nothing is held twice.
TEST_F(ItemManagerSystem, MadeAgainTheyReplaceTheOldOnes)
{
    // Kept for their addresses alone: after the second start the old items are compared by pointer
    // and not read.
    C_TItem* oldRoot = m_manager->GetTableItem(1);
    C_TItem* oldRoom = m_manager->GetTableItem(20);
    Log();
    EXPECT_TRUE(m_manager->InitSystemItems());
    EXPECT_EQ(m_manager->GetItemIDs(), Expected());
    EXPECT_NE(m_manager->GetTableItem(1), oldRoot);
    EXPECT_NE(m_manager->GetTableItem(20), oldRoom);
    // The room-server manager has to follow the replacement, or it would go on pointing at the old
    // room item.
    EXPECT_EQ(ConcreteServersManager()->GetRoomItem(), m_manager->GetTableItem(20));
    EXPECT_TRUE(Log().filter("ERROR").isEmpty());
}
