// ctest: one process per case
// The item manager's operations the script package calls: the warning lookup, item
// creation, the system items and the pending pass.
#include "c_tcalltracerecorder.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tlocalidentity.h"
#include "c_tpackageprobe.h"
#include "tloglevellines.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {
constexpr quint32 kBlock = 3355443;
}

class ItemManagerOperations : public ::testing::Test
{
protected:
    void SetUp() override { TestLogLines::TakeLevelAndText(); }
    void TearDown() override { m_manager.Clear(); }
    static QStringList Log() { return TestLogLines::TakeLevelAndText(); }

    C_TItem* Add(quint32 id)
    {
        C_TItem* item = new C_TItem(&m_manager, id);
        EXPECT_TRUE(m_manager.AddItem(item));
        return item;
    }

    C_TItemManager m_manager{nullptr, nullptr};
};

// A missing number is a warning and is never handed out afterwards when it lies in this
// user's block or the local range; the base's lookup stays silent.
TEST_F(ItemManagerOperations, GetItemWarnsAndReservesMissingNumbers)
{
    C_TLocalIdentity identity(0x42, 0);
    C_TItem* known = Add(kBlock);
    Log();
    EXPECT_EQ(m_manager.GetItem(qint32(kBlock)), known);
    EXPECT_TRUE(Log().isEmpty());

    const struct
    {
        quint32 id;
        quint32 nextShared;
        quint32 nextLocal;
    } rows[] = {
        {kBlock + 7, kBlock + 8, 406008603},          // this user's block: the shared counter moves
        {kBlock * 3 + 2, kBlock + 9, 406008604},      // another user's block: nothing moves
        {406008603 + 6, kBlock + 10, 406008603 + 7},  // the local range: the local counter moves
        {999, kBlock + 11, 406008603 + 8},            // a system number: nothing moves
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(m_manager.GetItem(qint32(row.id)), nullptr);
        EXPECT_EQ(Log(), QStringList{QStringLiteral("WARNING C_TItemManager::GetItem() > item doesn't exists, itemID=%1").arg(row.id)});
        EXPECT_EQ(m_manager.NewItemID(), row.nextShared);
        EXPECT_EQ(m_manager.NewLocalID(), row.nextLocal);
    }

    // Silent lookups: the table item and the base's.
    EXPECT_EQ(m_manager.GetTableItem(12345), nullptr);
    EXPECT_EQ(static_cast<C_TSynchCommonManager&>(m_manager).GetItem(12345u), nullptr);
    EXPECT_EQ(m_manager.GetItem(12345u), nullptr);
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(ItemManagerOperations, CreateItemUnderAnExistingParent)
{
    C_TLocalIdentity identity(0x42, 1);
    C_TItem* parent = Add(C_TItem::ItemRootID);
    parent->SetZone(7);

    C_TItem* given = m_manager.CreateItem(C_TItem::ItemRootID, false, C_TItem::ItemReferencer);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->GetID(), C_TItem::ItemReferencer);
    EXPECT_EQ(given->GetParentID(), C_TItem::ItemRootID);
    EXPECT_EQ(given->GetOwner(), 0x42u);
    EXPECT_EQ(given->GetZone(), 7);
    EXPECT_TRUE(parent->GetChildren().contains(C_TItem::ItemReferencer));
    EXPECT_EQ(m_manager.GetTableItem(C_TItem::ItemReferencer), given);

    // Number 0: the next shared number of this user's block, or the next local one.
    C_TItem* shared = m_manager.CreateItem(C_TItem::ItemReferencer, false, 0);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetID(), kBlock * 2);
    C_TItem* local = m_manager.CreateItem(C_TItem::ItemReferencer, true, 0);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->GetID(), 406008603u);
    EXPECT_EQ(local->GetParentID(), C_TItem::ItemReferencer);
    Log();

    // A number in use, or a missing parent: no item.
    EXPECT_EQ(m_manager.CreateItem(C_TItem::ItemRootID, false, C_TItem::ItemReferencer), nullptr);
    EXPECT_EQ(m_manager.GetTableItem(C_TItem::ItemReferencer), given);
    EXPECT_EQ(Log(), QStringList{"ERROR C_TSynchCommonManager::AddItem() Item 1024 already exists"});
    EXPECT_EQ(m_manager.CreateItem(77, false, 0), nullptr);
    EXPECT_EQ(Log(), QStringList({"WARNING C_TItemManager::GetItem() > item doesn't exists, itemID=77",
                                  "ERROR C_TItemManager::CreateItem() > parent doesn't exists, parentID=77"}));
}

TEST_F(ItemManagerOperations, SystemItemsAreMadeWhenMissing)
{
    TestSupport::TraceClear();
    EXPECT_TRUE(m_manager.InitSystemItems());
    EXPECT_EQ(m_manager.GetItemIDs(), (QList<quint32>{C_TItem::ItemRootID, C_TItemManager::kPackageManagerItem}));
    EXPECT_EQ(m_manager.GetTableItem(C_TItemManager::kPackageManagerItem)->GetName(), "TItemPackageManager");
    EXPECT_EQ(TestSupport::TraceCount("C_TItemManager::InitSystemItems"), 1);

    // Items that exist stay; nothing is logged.
    C_TItem* root = m_manager.GetTableItem(C_TItem::ItemRootID);
    Log();
    EXPECT_TRUE(m_manager.InitSystemItems());
    EXPECT_EQ(m_manager.GetTableItem(C_TItem::ItemRootID), root);
    EXPECT_TRUE(Log().isEmpty());

    // The test switch leaves the package manager's item out.
    m_manager.Reset();
    TestSupport::LeaveOutPackageManagerItem();
    EXPECT_TRUE(m_manager.InitSystemItems());
    EXPECT_EQ(m_manager.GetItemIDs(), QList<quint32>{C_TItem::ItemRootID});
}

TEST_F(ItemManagerOperations, ResetAndThePendingPassAreTraced)
{
    Add(kBlock);
    TestSupport::TraceClear();
    m_manager.ProcessPendingItems(true);
    m_manager.ProcessPendingItems(false);
    EXPECT_TRUE(m_manager.Reset());
    EXPECT_TRUE(m_manager.GetItemIDs().isEmpty());
    EXPECT_EQ(TestSupport::Trace().filter("C_TItemManager::"),
              QStringList({"C_TItemManager::ProcessPendingItems(true)", "C_TItemManager::ProcessPendingItems(false)",
                           "C_TItemManager::Reset"}));
}
