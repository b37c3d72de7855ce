// The item manager on its own (no controller): the warning lookup, item creation, the
// property operations, the dump, the copy, the system items without their services, and
// the traced reset and pending pass.
#include "c_tcalltracerecorder.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tlocalidentity.h"
#include "c_tpackageprobe.h"
#include "c_tproperty.h"
#include "tloglevellines.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
// The first shared number handed out under C_TLocalIdentity(0x42, 0), and also the distance to the
// next block: with 1 as the second argument the first number is twice this, 6710886.
constexpr quint32 kManagerBlock = 3355443;
}

class ItemManagerOperations : public ::testing::Test
{
protected:
    // Reading the log empties it, so this drops lines left by earlier tests, and a bare Log()
    // inside a test drops those of its preparation. The tests compare whole lists of lines, which
    // such leftovers would upset.
    void SetUp() override { TestLogLines::TakeLevelAndText(); }
    void TearDown() override { m_manager.Clear(); }
    static QStringList Log() { return TestLogLines::TakeLevelAndText(); }

    C_TItem* Add(quint32 id)
    {
        // The manager keeps the item once AddItem succeeds. The caller gets the pointer to work
        // with, not to delete, unless it detaches the item first.
        C_TItem* item = new C_TItem(&m_manager, id);
        EXPECT_TRUE(m_manager.AddItem(item));
        return item;
    }

    // Both constructor arguments are null. Lookup, creation, property operations and dumps work
    // without these services; InitSystemItems is the call that stops for lack of them.
    C_TItemManager m_manager{nullptr, nullptr};
};

// A missing number is a warning and is never handed out afterwards when it lies in this
// user's block or the local range; the base's lookup stays silent, and so does 0 (no item).
TEST_F(ItemManagerOperations, GetItemWarnsAndReservesMissingNumbers)
{
    C_TLocalIdentity identity(0x42, 0);
    C_TItem* known = Add(kManagerBlock);
    Log();
    // The argument's type picks the overload: a qint32 goes to the lookup that warns and reserves,
    // a quint32 to the silent one. That is why 12345u logs nothing further down.
    EXPECT_EQ(m_manager.GetItem(qint32(kManagerBlock)), known);
    EXPECT_TRUE(Log().isEmpty());

    // The rows share the counters and each row takes one number from both, so a counter that "does
    // not move" still goes up by one. Row one looks up 3355453, which makes the next shared number
    // 3355454; row two reserves nothing and gets 3355455. In the same way row three looks up the
    // local start + 6 and gets + 7, and row four gets + 8.
    const struct
    {
        quint32 id;
        quint32 nextShared;
        quint32 nextLocal;
    } rows[] = {
        {kManagerBlock + 10, kManagerBlock + 11, 406008603},        // this user's block: the shared counter moves
        {kManagerBlock * 3 + 2, kManagerBlock + 12, 406008604},     // another user's block: nothing moves
        {406008603 + 6, kManagerBlock + 13, 406008603 + 7},  // the local range: the local counter moves
        {77777, kManagerBlock + 14, 406008603 + 8},          // below the shared range: nothing moves
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(m_manager.GetItem(qint32(row.id)), nullptr);
        EXPECT_EQ(Log(), QStringList{QStringLiteral("WARNING C_TItemManager::GetItem() > item doesn't exists, itemID=%1").arg(row.id)});
        EXPECT_EQ(m_manager.NewItemID(), row.nextShared);
        EXPECT_EQ(m_manager.NewLocalID(), row.nextLocal);
    }

    // The item model's lookup warns as well; the base's and id 0 stay silent.
    EXPECT_EQ(m_manager.GetTableItem(12345), nullptr);
    EXPECT_EQ(Log(), QStringList{"WARNING C_TItemManager::GetItem() > item doesn't exists, itemID=12345"});
    EXPECT_EQ(static_cast<C_TSynchCommonManager&>(m_manager).GetItem(12345u), nullptr);
    EXPECT_EQ(m_manager.GetItem(12345u), nullptr);
    EXPECT_EQ(m_manager.GetTableItem(0), nullptr);
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(ItemManagerOperations, CreateItemUnderAnExistingParent)
{
    // The 1 puts this user in the second block, hence kManagerBlock * 2 as the first number from
    // the shared counter below.
    C_TLocalIdentity identity(0x42, 1);
    C_TItem* parent = Add(C_TItem::ItemRootID);
    parent->SetZone(7);

    // The last argument is the wanted id; with 0 the manager picks a number, and the flag before
    // it chooses the local counter or the shared one. The new item takes its zone from the parent,
    // here 7, and its owner from the local identity.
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
    EXPECT_EQ(shared->GetID(), kManagerBlock * 2);
    C_TItem* local = m_manager.CreateItem(C_TItem::ItemReferencer, true, 0);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->GetID(), 406008603u);
    EXPECT_EQ(local->GetParentID(), C_TItem::ItemReferencer);
    // Each waits to be published.
    EXPECT_EQ(m_manager.GetPublishList(), (QList<quint32>{C_TItem::ItemReferencer, kManagerBlock * 2, 406008603u}));
    Log();

    // A number in use, or a missing parent: no item.
    EXPECT_EQ(m_manager.CreateItem(C_TItem::ItemRootID, false, C_TItem::ItemReferencer), nullptr);
    // The refused creation must not displace the item already in the table, so the same pointer
    // has to come back.
    EXPECT_EQ(m_manager.GetTableItem(C_TItem::ItemReferencer), given);
    EXPECT_EQ(Log(), QStringList{"ERROR C_TSynchCommonManager::AddItem() Item 1024 already exists"});
    // A missing parent gives two lines: the lookup warns first, then CreateItem reports its own
    // error.
    EXPECT_EQ(m_manager.CreateItem(777, false, 0), nullptr);
    EXPECT_EQ(Log(), QStringList({"WARNING C_TItemManager::GetItem() > item doesn't exists, itemID=777",
                                  "ERROR C_TItemManager::CreateItem() > parent doesn't exists, parentID=777"}));

    // Giving up ownership takes the id off the publish list.
    m_manager.RemoveItemOwnership(kManagerBlock * 2);
    EXPECT_EQ(m_manager.GetPublishList(), (QList<quint32>{C_TItem::ItemReferencer, 406008603u}));
    // Detached, it is nobody's now but this test's.
    m_manager.RemoveDetachedItem(kManagerBlock * 2);
    delete shared;
}

// A record that names no id never becomes an item under 0.
TEST_F(ItemManagerOperations, AnItemWithoutIdIsRefused)
{
    EXPECT_FALSE(m_manager.AddItem(new C_TItem(&m_manager, 0)));
    EXPECT_EQ(Log(), QStringList{"ERROR C_TItemManager::AddItem() > item without id refused"});
    // Id 0 stands for no item, and the lookups answer null for it without a warning, so the
    // refusal must leave no entry there.
    EXPECT_FALSE(m_manager.ItemExists(0));
    EXPECT_FALSE(m_manager.AddItem(nullptr));
}

TEST_F(ItemManagerOperations, PropertyOperationsByItemId)
{
    Add(kManagerBlock);
    Log();
    struct S_TRow
    {
        const char* name;
        std::function<bool()> call;  // true when the operation gave null or 0
        QStringList log;
    };
    // The table holds one item, 3355443, without properties; kManagerBlock + 1 is 3355444, which
    // does not exist. A missing item gives two lines, the lookup's warning and then the
    // operation's own, which is an error for adding but a warning for setting and removing. When
    // the item is found, the operation's line stands alone.
    const S_TRow rows[] = {
        {"no item",
         [&] { return !m_manager.AddItemProperty(kManagerBlock + 1, 7, I_TProperty::TLong, 1, false); },
         {"WARNING C_TItemManager::GetItem() > item doesn't exists, itemID=3355444",
          "ERROR C_TItemManager::AddItemProperty() > item doesn't exists, itemID=3355444"}},
        {"size 0",
         [&] { return !m_manager.AddItemProperty(kManagerBlock, 7, I_TProperty::TLong, 0, false); },
         {"ERROR C_TItemManager::AddItemProperty() > property size null"}},
        {"empty list", [&] { return !m_manager.AddItemProperty(kManagerBlock, 7, QList<qint32>{}, false, false); },
         {"ERROR C_TItemManager::AddItemProperty() > property size null"}},
        {"set, no item", [&] { return !m_manager.SetItemPropertyValue(kManagerBlock + 1, 7, 0, 1.5f, true); },
         {"WARNING C_TItemManager::GetItem() > item doesn't exists, itemID=3355444",
          "WARNING C_TItemManager::SetItemPropertyValue() > item doesn't exists, itemID=3355444"}},
        {"set, no property", [&] { return !m_manager.SetItemPropertyValue(kManagerBlock, 9, 0, 4u, true); },
         {"WARNING C_TItemManager::SetItemPropertyValue() > property doesn't exists, itemID=3355443 propID=9"}},
        {"remove, no item", [&] { return !m_manager.RemoveItemProperty(kManagerBlock + 1, 9); },
         {"WARNING C_TItemManager::GetItem() > item doesn't exists, itemID=3355444",
          "WARNING C_TItemManager::RemoveItemProperty() > item doesn't exists, itemID=3355444"}},
        {"remove, no property", [&] { return !m_manager.RemoveItemProperty(kManagerBlock, 9); },
         {"WARNING C_TItemManager::RemoveItemProperty() > property name=ID#9 doesn't exists for itemID=3355443"}},
    };
    for (const S_TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The ! in front of each call turns a null property and a count of 0 alike into true, so
        // one check serves both kinds of result.
        EXPECT_TRUE(row.call());
        EXPECT_EQ(Log(), row.log);
    }

    // The list forms: values in order; without notification a shared property is only
    // marked changed; a property made twice is refused.
    C_TItem* item = m_manager.GetTableItem(kManagerBlock);
    // Clears the marks from the item's preparation, so that the list read below shows what adding
    // property 70 marked and nothing older.
    item->SetModified(false);
    C_TProperty* texts = m_manager.AddItemProperty(kManagerBlock, 70, QStringList{"a", "b"}, false, false);
    ASSERT_NE(texts, nullptr);
    QString text;
    EXPECT_TRUE(texts->GetString(1, text));
    EXPECT_EQ(text, "b");
    EXPECT_EQ(item->GetChangedPropertyIDs(), QList<quint16>{70});
    C_TProperty* floats = m_manager.AddItemProperty(kManagerBlock, 71, QList<float>{1.5f, 2.5f, 3.5f}, true, true);
    ASSERT_NE(floats, nullptr);
    EXPECT_TRUE(floats->IsLocal());
    EXPECT_EQ(floats->GetSize(), 3);
    // The second 71 is refused although its values are of another type: the property id alone
    // decides.
    EXPECT_EQ(m_manager.AddItemProperty(kManagerBlock, 71, QList<bool>{true}, true, false), nullptr);

    EXPECT_EQ(m_manager.SetItemPropertyValue(kManagerBlock, 71, 2, 9.0f, false), 1);
    float value = 0;
    EXPECT_TRUE(floats->GetDouble(2, value));
    EXPECT_EQ(value, 9.0f);
    EXPECT_EQ(m_manager.SetItemPropertyValue(kManagerBlock, 71, 5, 9.0f, false), 0) << "outside the property";
    ASSERT_NE(m_manager.AddItemProperty(kManagerBlock, 72, QList<qint32>{1}, false, false), nullptr);
    // An unsigned value keeps its bits when it goes into a qint32 property, so 0xFFFFFFFF reads
    // back as -1.
    EXPECT_EQ(m_manager.SetItemPropertyValue(kManagerBlock, 72, 0, 0xFFFFFFFFu, false), 1);
    qint32 number = 0;
    EXPECT_TRUE(item->GetPropertyValue(72, 0, number));
    EXPECT_EQ(number, -1);
    EXPECT_EQ(m_manager.RemoveItemProperty(kManagerBlock, 72), 1);
    EXPECT_EQ(item->FindProperty(72), nullptr);
    Log();
}

TEST_F(ItemManagerOperations, DumpHeadingsAndBanner)
{
    // The heading is as wide as the closing line: 37 stars, 17 characters of text with its spaces
    // and 37 stars make 91.
    const QString banner = QString(37, '*') + "   ITEMS DUMP    " + QString(37, '*') + "\r\n";
    const QString closing = QString(91, '*') + "\r\n";
    QString text;
    // Zero means "all" in either position; the first argument is the item id, the second the
    // property id. With an empty table the closing line follows the banner directly.
    m_manager.Dump(0, 0, text);
    EXPECT_EQ(text, "DUMP All items, all properties\r\n\r\n\r\n" + banner + closing);

    text.clear();
    m_manager.Dump(0, 7, text);
    EXPECT_TRUE(text.startsWith("DUMP All items, propertyID=7\r\n\r\n\r\n"));
    text.clear();
    m_manager.Dump(5, 0, text);
    // The line for a missing item has no line break of its own, so the closing stars run on from
    // it. A dumped item is followed by one, as the last check of this test shows.
    EXPECT_EQ(text, "DUMP item ID=5, all properties\r\n\r\n\r\n" + banner + "Item doesn't exists, item_id=5" + closing);

    C_TItem* item = Add(kManagerBlock);
    // Two properties are needed here: if the manager did not pass the filter 8 on to the item,
    // property 7 would appear in its text but not in the item's own dump.
    m_manager.AddItemProperty(kManagerBlock, 7, QList<qint32>{3}, false, false);
    m_manager.AddItemProperty(kManagerBlock, 8, QList<qint32>{4}, false, false);
    QString own;
    item->Dump(own, 8);
    text.clear();
    m_manager.Dump(kManagerBlock, 8, text);
    EXPECT_EQ(text, "DUMP item ID=3355443, property=8\r\n\r\n\r\n" + banner + own + "\r\n" + closing);
}

TEST_F(ItemManagerOperations, CopiesHoldTheirOwnItemsAndMembers)
{
    // The Clone of the serialisation interface takes no resource manager, so it returns null and
    // logs an error. The overload used below takes one as its argument and accepts null for it.
    EXPECT_EQ(static_cast<const I_TSerialize&>(m_manager).Clone(), nullptr);
    EXPECT_EQ(Log(), QStringList{"ERROR C_TItemManager::Clone() is not allowed without a resource manager"});

    C_TItem* container = Add(kManagerBlock);
    container->SetClass("Box");
    // Members join through their container and not through AddItem, and this one gets a member
    // itself. The copy has to rebuild both levels with objects of its own, found by id in its
    // table, with the copy as their manager and the copied container as the first member's
    // container.
    auto* member = new C_TItem(&m_manager, kManagerBlock + 1);
    member->SetName("lid");
    ASSERT_TRUE(container->AddMember(member));
    auto* inner = new C_TItem(&m_manager, kManagerBlock + 2);
    ASSERT_TRUE(member->AddMember(inner));
    Add(kManagerBlock + 5);

    std::unique_ptr<C_TItemManager> copy(m_manager.Clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsCopy());
    EXPECT_FALSE(m_manager.IsCopy());
    EXPECT_EQ(copy->GetItemIDs(), m_manager.GetItemIDs());
    C_TItem* copied = copy->GetTableItem(kManagerBlock);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, container);
    // Equal records from two different objects show that the content was copied and the object not
    // shared.
    EXPECT_EQ(copied->SerializeFullRecord(), container->SerializeFullRecord());
    for (quint32 id : {kManagerBlock + 1, kManagerBlock + 2}) {
        C_TItem* found = copy->GetTableItem(id);
        ASSERT_NE(found, nullptr) << id;
        EXPECT_NE(found, m_manager.GetTableItem(id)) << id;
        EXPECT_EQ(found->GetManager(), copy.get()) << id;
    }
    EXPECT_EQ(copy->GetTableItem(kManagerBlock + 1)->GetContainer(), copied);
    EXPECT_EQ(copied->GetMemberByName("lid"), copy->GetTableItem(kManagerBlock + 1));
    EXPECT_TRUE(copy->GetPublishList().isEmpty());
    EXPECT_EQ(copy->GetHistory(), nullptr);
    copy->Clear();
}

// Without a package manager (nor a view) the body stops at once: the history is there, no
// item is, and the manager does not count as ready.
TEST_F(ItemManagerOperations, SystemItemsNeedTheirServices)
{
    TestSupport::TraceClear();
    // The call answers true even though it stopped early, so its result does not tell whether the
    // system items exist; AreSystemItemsInitialised does.
    EXPECT_TRUE(m_manager.InitSystemItems());
    EXPECT_EQ(Log(), QStringList{"ERROR C_TItemManager::InitSystemItems() > package manager ptr null"});
    EXPECT_TRUE(m_manager.GetItemIDs().isEmpty());
    EXPECT_NE(m_manager.GetHistory(), nullptr);
    EXPECT_FALSE(m_manager.AreSystemItemsInitialised());
    EXPECT_EQ(TestSupport::TraceCount("C_TItemManager::InitSystemItems"), 1);
}

TEST_F(ItemManagerOperations, ResetAndThePendingPassAreTraced)
{
    C_TLocalIdentity identity(0x42, 0);
    Add(kManagerBlock + 3);
    Add(406008603 + 2);
    m_manager.InitSystemItems();
    // Cleared after InitSystemItems, so that its trace entry does not reach the list compared
    // below. That call also made the history, so the null history after Reset shows that Reset
    // dropped it.
    TestSupport::TraceClear();
    m_manager.ProcessPendingItems(true);
    m_manager.ProcessPendingItems(false);
    EXPECT_TRUE(m_manager.Reset());
    EXPECT_TRUE(m_manager.GetItemIDs().isEmpty());
    EXPECT_EQ(m_manager.GetHistory(), nullptr);
    EXPECT_FALSE(m_manager.AreSystemItemsInitialised());
    EXPECT_EQ(TestSupport::Trace().filter("C_TItemManager::"),
              QStringList({"C_TItemManager::ProcessPendingItems(true)", "C_TItemManager::ProcessPendingItems(false)",
                           "C_TItemManager::Reset"}));
    // Both counters start again.
    EXPECT_EQ(m_manager.NewItemID(), kManagerBlock);
    // The items added above at the shared start + 3 and the local start + 2 no longer hold any
    // numbers back: after Reset both counters hand out the first number of their range.
    EXPECT_EQ(m_manager.NewLocalID(), 406008603u);
}
