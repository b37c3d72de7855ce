// ctest: one process per case
// The script objects of items: made by the scripts' own constructor of the item's class, a
// class name that is not a plain name refused before anything runs, the method gate, the
// acquire tag and the acquisition of local items.
#include "c_teventtestworld.h"

#include "c_olklayerhybrid.h"
#include "c_olkspritehybrid.h"
#include "c_tcalltracerecorder.h"
#include "c_olksynchobjecthybrid.h"
#include "slb_hybridbase.h"

namespace SynchObjectTest {
constexpr quint32 kShared = 3355443;
constexpr quint32 kLocal = 406008603;

class SynchObject : public C_TEventTestWorld
{
};

TEST_F(SynchObject, TheItemsClassMakesItsObjectOnceAndQueuesOnCreate)
{
    ASSERT_EQ(Run("function OLK.Sprite.Card:Kind() return 'card' end"), QString());
    TestSupport::TraceClear();
    C_TItem* card = Make(kShared, 1, 0, QStringLiteral("Card"));
    C_OLKSynchObject* object = card->GetSynchObject(true);
    ASSERT_NE(dynamic_cast<C_OLKSpriteHybrid*>(object), nullptr);
    EXPECT_EQ(card->GetSynchObject(true), object);
    EXPECT_EQ(object->GetItem(), card);
    EXPECT_EQ(object->GetCppClass(), "Sprite");
    EXPECT_EQ(Eval("T_Item_3355443:Kind() .. ' ' .. T_Item_3355443:GetID()"), "card 3355443");
    EXPECT_EQ(TestSupport::TraceCount("C_TEventManager::PostEvent(29,0)"), 1);
    const QList<TEvent> posted = TakeEvents();
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_EQ(posted.last().m_type, TScriptEvent::OnCreate);
    EXPECT_EQ(posted.last().m_itemId, kShared);

    // Without a class the native class names it.
    C_OLKSynchObject* plain = Make(kShared + 1, 10)->GetSynchObject(true);
    EXPECT_NE(dynamic_cast<C_OLKLayerHybrid*>(plain), nullptr);
}

TEST_F(SynchObject, AClassNameThatIsNotAPlainNameRunsNothing)
{
    ASSERT_EQ(Run("RAN = false"), QString());
    const char* names[] = {"Card)(1,true) RAN = true --", "Card; RAN=true", "9Card", "Card..Deck", ".Card", "Card.",
                           "Ca rd", "Carté", "Card\nRAN = true"};
    quint32 id = kShared;
    for (const char* name : names) {
        Log();
        C_TItem* item = Make(id, 1, 0, QString::fromUtf8(name));
        EXPECT_EQ(item->GetSynchObject(true), nullptr) << name;
        // The item manager asks for the object as the item comes in, and the test once more.
        const QStringList log = Log().filter("CreateSynchObject");
        ASSERT_EQ(log.size(), 2) << name;
        EXPECT_EQ(log.last(), QStringLiteral("ERROR C_OLKSynchObject::CreateSynchObject() invalid class name ") +
                                   QString::fromUtf8(name) + QStringLiteral(" for item ") + QString::number(id));
        ++id;
    }
    EXPECT_EQ(Eval("RAN"), "false");
    // Dots between names pass the check: the text runs, and the scripts decide what it makes.
    Log();
    Make(id, 1, 0, QStringLiteral("Deck.Card_2"))->GetSynchObject(true);
    const QStringList log = Log();
    EXPECT_EQ(log.filter("invalid class name"), QStringList());
    EXPECT_FALSE(log.filter("SYSTEM > OLKSys.New > T_Item_3355452 = OLK.Sprite.Deck.Card_2(3355452,true)").isEmpty());
}

TEST_F(SynchObject, AClassTheScriptsCannotMakeIsAScriptErrorAndNoObject)
{
    Log();
    C_TItem* audio = Make(kShared, 2);
    EXPECT_EQ(audio->GetSynchObject(true), nullptr);
    const QStringList log = Log().filter("OLKSys.New");
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith("ERROR <SCRIPT> SYSTEM > OLKSys.New > T_Item_3355443 = OLK.Audio(3355443,true)\n > "))
        << log.first().toStdString();
    EXPECT_EQ(lua_gettop(State()), 0);

    // Without a running package nothing is made, and nothing is logged.
    ASSERT_TRUE(I_TPackageManager::Get()->StopPackage());
    Log();
    EXPECT_EQ(Make(kShared + 1, 1)->GetSynchObject(true), nullptr);
    EXPECT_EQ(Log().filter("SynchObject"), QStringList());
}

TEST_F(SynchObject, TheGateFindsScriptMethodsAndLeavesTheStackAsItWas)
{
    EXPECT_FALSE(HybridHasMethod(nullptr, QStringLiteral("OnClick")));
    ASSERT_EQ(Run("function OLK.Sprite.Card:OnClick() return true end"), QString());
    C_OLKSynchObject* card = Make(kShared, 1, 0, QStringLiteral("Card"))->GetSynchObject(true);
    C_OLKSynchObject* plain = Make(kShared + 1, 1)->GetSynchObject(true);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(plain, nullptr);
    lua_State* L = State();
    const int top = lua_gettop(L);
    EXPECT_TRUE(HybridHasMethod(card->GetHybridBase(), QStringLiteral("OnClick")));
    EXPECT_FALSE(HybridHasMethod(card->GetHybridBase(), QStringLiteral("MousePress")));
    EXPECT_FALSE(HybridHasMethod(plain->GetHybridBase(), QStringLiteral("OnClick")));
    EXPECT_EQ(lua_gettop(L), top);
    // A method the class defines later is found: the gate keeps no cache.
    ASSERT_EQ(Run("function OLK.Sprite.Card:MousePress() return true end"), QString());
    EXPECT_TRUE(HybridHasMethod(card->GetHybridBase(), QStringLiteral("MousePress")));
}

TEST_F(SynchObject, TheLoaderAsksOnMigrateOfTheObject)
{
    ASSERT_EQ(Run("function OLK.SynchObject.Keep:OnMigrate(v) note('OnMigrate', OLK.type(self), v) return v == '4.1' end"), QString());
    C_OLKSynchObject* object = Make(kShared, 0, 0, QStringLiteral("Keep"))->GetSynchObject(true);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->CallOnMigrate(QStringLiteral("4.1")));
    EXPECT_FALSE(object->CallOnMigrate(QStringLiteral("3")));
    EXPECT_EQ(TakeNotes(), (QStringList{"OnMigrate SynchObject 4.1", "OnMigrate SynchObject 3"}));
}

TEST_F(SynchObject, TheAcquireTagWalkEndsAtAnOwnerMetTwice)
{
    C_TItem* a = Make(kShared, 0);
    C_TItem* b = Make(kShared + 1, 0);
    ASSERT_TRUE(b->SetMemberOf(a));
    C_OLKSynchObject* objectA = a->GetSynchObject(true);
    C_OLKSynchObject* objectB = b->GetSynchObject(true);
    ASSERT_NE(objectA, nullptr);
    ASSERT_NE(objectB, nullptr);
    EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(objectB), 0);
    EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(nullptr), 0);
    // A damaged chain from peers' records: a member of its own member.
    a->SetMemberOf(b);
    if (a->GetContainer() == b) { EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(objectB), 0); }
    objectA->Acquire(7);
    EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(objectB), 7);
}

TEST_F(SynchObject, AcquiringALocalItemTakesItAtOnceAndASharedOneAsksTheServer)
{
    SetLocalUser(0x1a2b, 0);
    C_TItem* local = Make(kLocal, 0);
    C_OLKSynchObject* object = local->GetSynchObject(true);
    ASSERT_NE(object, nullptr);
    TakeEvents();
    Log();
    object->Acquire(3);
    EXPECT_EQ(local->GetOwner(), 0x1a2bu);
    QList<TEvent> posted = TakeEvents();
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_EQ(posted.last().m_type, TScriptEvent::OnAcquire);
    EXPECT_EQ(posted.last().m_userId, 0x1a2bu);
    EXPECT_EQ(object->GetOwnAcquireTag(), 3);

    C_OLKSynchObject* shared = Make(kShared, 0)->GetSynchObject(true);
    TakeEvents();
    Log();
    shared->Acquire(9);
    EXPECT_EQ(Log().filter("Ask Acquire"), QStringList{"LOG1 Ask Acquire 9 on item 3355443"});
    EXPECT_EQ(TakeEvents().size(), 0);

    const struct
    {
        quint32 id;
        bool global;
    } rows[] = {{1023, false}, {1024, true}, {1025, false}, {3355442, false}, {3355443, true}, {406008602, true}, {406008603, false}};
    for (const auto& row : rows) {
        if (!m_manager->ItemExists(row.id)) Make(row.id, 0);
        C_OLKSynchObject* o = m_manager->GetTableItem(row.id)->GetSynchObject(true);
        ASSERT_NE(o, nullptr) << row.id;
        EXPECT_EQ(o->IsGlobal(), row.global) << row.id;
    }
}

// No item owns them: their script state does, and deletes them when it closes at the table's
// end. Until then they live through the event manager's Reset.
TEST_F(SynchObject, ObjectsMadeForNoItemGoWithTheirScriptState)
{
    const int live = C_OLKSynchObject::GetLiveCount();
    ASSERT_EQ(Run("lost = OLK.SynchObject(999999, true); none = OLK.Sprite(0, false)"), QString());
    EXPECT_EQ(C_OLKSynchObject::GetLiveCount(), live + 2);
    EXPECT_EQ(Eval("lost:GetID()"), "0");
    Events()->Reset();
    EXPECT_EQ(Eval("lost:GetID()"), "0");
    // One made for an item is the item's: it goes with the item, and not again with the state.
    C_TItem* item = Make(3355500, 0);
    ASSERT_EQ(Run("bound = OLK.SynchObject(3355500, true)"), QString());
    EXPECT_EQ(C_OLKSynchObject::GetLiveCount(), live + 3);
    ASSERT_TRUE(m_manager->RemoveItem(item->GetID()));
    m_manager->DeletePendingItems();
    EXPECT_EQ(C_OLKSynchObject::GetLiveCount(), live + 2);
    ASSERT_TRUE(I_TPackageManager::Get()->StopPackage());
    EXPECT_EQ(C_OLKSynchObject::GetLiveCount(), live);
}
}  // namespace SynchObjectTest
