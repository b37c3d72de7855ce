// The script objects of items: made by the scripts' own constructor of the item's class, a
// class name that is not a plain name refused before anything runs, the method gate, the
// acquire tag and the acquisition of local items.
#include "c_tsynchobjectworld.h"

#include "c_olklayerhybrid.h"
#include "c_olkspritehybrid.h"
#include "c_tcalltracerecorder.h"
#include "c_ttestwatchdog.h"
#include "c_olksynchobjecthybrid.h"
#include "slb_hybridbase.h"
#include "tinstancecounters.h"
#include "s_taskacquire.h"
#include "s_tretacquire.h"
#include "s_tretlock.h"

namespace SynchObjectTest {
// The smallest id of the range whose items are global: the id table further down has 3355442 as
// not global and 3355443 as global. The tests add small offsets to it, which stay inside the
// range.
constexpr quint32 kShared = 3355443;
// The first id past the shared range: 406008602 is still global, 406008603 is not. Acquiring or
// releasing an item from here up is settled at once, without a message to the server.
constexpr quint32 kLocal = 406008603;

// An object without item whose container is set by hand.
class C_TLoopedSynchObject : public C_OLKSynchObjectHybrid
{
public:
    // The tag walk asks an object for its container through this virtual method, so answering it
    // from a plain field lets a test build a chain that C_TItem::SetMemberOf refuses.
    C_OLKSynchObject* GetMemberOf() override { return m_memberOf; }
    // Borrowed and not deleted here: it points at another object on the test's stack, or at the
    // object itself. Null ends the chain.
    C_OLKSynchObject* m_memberOf = nullptr;
};

// GoogleTest builds a new world for each test, so the same ids can be used again. Where a call to
// Log, TakeEvents, TakeSent or TakeNotes drops its result, it is there to empty what has gathered
// so far, so that the next reading holds only what the step under test caused.
class SynchObject : public C_TSynchObjectWorld
{
protected:
    // Created less deleted gives the objects alive now. Tests compare it with a value taken at
    // their own start and not with zero, because the counters are kept by class name and may
    // already include other objects.
    static int Live()
    {
        return GetInstanceCreatedCount(QStringLiteral("C_OLKSynchObject")) - GetInstanceDeletedCount(QStringLiteral("C_OLKSynchObject"));
    }
};

// Native type 1 and the class "Card" together select the constructor OLK.Sprite.Card, and the
// object is stored in a global named after the id, T_Item_3355443. Calling both a script method
// and a bound method through that global shows that it is the very object the item holds.
TEST_F(SynchObject, TheItemsClassMakesItsObjectOnceAndQueuesOnCreate)
{
    ASSERT_EQ(Run("function OLK.Sprite.Card:Kind() return 'card' end"), QString());
    // Cleared before Make, so that the count of one PostEvent below covers this item's whole
    // creation. The object is asked for repeatedly, and a second event would mean that it had been
    // made again.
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
    ASSERT_EQ(Run("INJECTED = nil"), QString());
    // The class name becomes part of a line of Lua, so each entry would change what that line
    // means or break it. The first, for instance, would close the call early, assign INJECTED and
    // turn the rest into a comment. The others cover line breaks, separators, blanks, dots in the
    // middle and at both ends, a keyword, a leading digit and letters outside ASCII.
    const char* refused[] = {"X(1,true) INJECTED=1 --", "Card\nINJECTED=1", "Card;INJECTED=1", "Ca rd", "a.b", "end",
                             "9a", "Carte_\xc3\xa0", "Card)(1,true) INJECTED = 2 --", ".Card", "Card."};
    // Each name gets an id of its own, so the nil check on the T_Item_ global cannot be answered
    // by what an earlier round left behind.
    quint32 id = kShared;
    for (const char* name : refused) {
        Log();
        TakeEvents();
        C_TItem* item = Make(id, 0, 0, QString::fromUtf8(name));
        EXPECT_EQ(item->GetSynchObject(true), nullptr) << name;
        // The item manager asks for the object as the item comes in, and the test once more.
        const QStringList log = Log().filter("OLKSys.New");
        ASSERT_EQ(log.size(), 2) << name;
        EXPECT_EQ(log.last(), QStringLiteral("ERROR <SCRIPT> SYSTEM > OLKSys.New > ") + QString::fromUtf8(name) +
                                  QStringLiteral(" > invalid script class name"));
        EXPECT_EQ(Eval("T_Item_" + QByteArray::number(id)), "nil") << name;
        for (const TEvent& event : TakeEvents()) EXPECT_NE(event.m_type, TScriptEvent::OnCreate) << name;
        ++id;
    }
    // Checked once after all the refused names: a single name that had run as code would have set
    // it.
    EXPECT_EQ(Eval("INJECTED"), "nil");
    // The accepted form: a letter or underscore first, then letters, digits or underscores. The
    // ids go on from the refused names.
    for (const char* name : {"Card", "_x9", "Card_2"}) {
        Log();
        C_TItem* item = Make(id, 0, 0, QString::fromUtf8(name));
        EXPECT_NE(item->GetSynchObject(true), nullptr) << name;
        EXPECT_EQ(Log().filter("OLKSys.New"), QStringList()) << name;
        EXPECT_EQ(Eval("T_Item_" + QByteArray::number(id) + ":GetID()"), QString::number(id));
        ++id;
    }
}

// A constructor line that is well formed but names a class the scripts do not have reaches the
// interpreter and fails there. The log quotes the line that was run and then the interpreter's
// message; only the part up to the message is compared.
TEST_F(SynchObject, AClassTheScriptsCannotMakeIsAScriptErrorAndNoObject)
{
    Log();
    C_TItem* audio = Make(kShared, 2);
    EXPECT_EQ(audio->GetSynchObject(true), nullptr);
    const QStringList log = Log().filter("OLKSys.New");
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith("ERROR <SCRIPT> SYSTEM > OLKSys.New > T_Item_3355443 = OLK.Audio(3355443,true)\n > "))
        << log.first().toStdString();
    // Zero and not a remembered height: the failed run has to take its error message off the stack
    // as well.
    EXPECT_EQ(lua_gettop(State()), 0);

    // Without a running package nothing is made, and nothing is logged.
    ASSERT_TRUE(I_TPackageManager::Get()->StopPackage());
    Log();
    EXPECT_EQ(Make(kShared + 1, 1)->GetSynchObject(true), nullptr);
    EXPECT_EQ(Log().filter("SynchObject"), QStringList());
}

// The gate is a lookup that calls nothing. It has to answer for a method that is found, one that
// is missing and an object whose class lacks it, and each way out must pop what it pushed; hence
// one height check after all three.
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
    // This item has no class, so its object is a bare OLK.Sprite. A method defined on the subclass
    // Card must not show up in its parent.
    EXPECT_FALSE(HybridHasMethod(plain->GetHybridBase(), QStringLiteral("OnClick")));
    EXPECT_EQ(lua_gettop(L), top);
    // A method the class defines later is found: the gate keeps no cache.
    ASSERT_EQ(Run("function OLK.Sprite.Card:MousePress() return true end"), QString());
    EXPECT_TRUE(HybridHasMethod(card->GetHybridBase(), QStringLiteral("MousePress")));
}

// The script method compares its argument, so the two calls must give different answers: "4.1"
// gives true and "3" gives false. A fixed answer, or a version that got lost on the way, would
// fail one of them.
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
    // Zero stands for "no tag": neither b nor its container a has been acquired yet. A null object
    // gives the same answer.
    EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(objectB), 0);
    EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(nullptr), 0);
    // A member of its own member is refused: the items' chain stays finite.
    EXPECT_FALSE(a->SetMemberOf(b));
    EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(objectB), 0);
    // Only the container is tagged. The walk starts at b, finds 0 there, goes on to a and answers
    // 7.
    objectA->Acquire(7);
    EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(objectB), 7);

    // A class that answers GetMemberOf itself can close a loop the items refuse: the walk
    // meets an owner twice and ends, with the tag of the first tagged owner on the loop or 0.
    C_TLoopedSynchObject first;
    // The chain is first to second to third and back to second, so the loop does not contain its
    // starting point. A walk that only compared each owner with the start would never end here.
    C_TLoopedSynchObject second;
    C_TLoopedSynchObject third;
    first.m_memberOf = &second;
    second.m_memberOf = &third;
    third.m_memberOf = &second;
    // The shortest loop, an object that is its own container.
    C_TLoopedSynchObject alone;
    alone.m_memberOf = &alone;
    // A walk that does not end would hang the whole test run; the watchdog puts a bound of 20
    // seconds on it. It is created before the first walk over a loop for that reason.
    C_TTestWatchdog watchdog(std::chrono::seconds(20), "the acquire tag walk over a loop");
    EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(&first), 0);
    EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(&alone), 0);
    // Acquire keeps the tag even though the object has no item. From first the walk reads 0, then
    // 0 at second, then 5 at third.
    third.Acquire(5);
    EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(&first), 5);
    EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(&second), 5);
    // The nearest tag wins, beginning with the object itself: third still answers its own 5, while
    // first now meets the 4 of second before it gets to third.
    second.Acquire(4);
    EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(&third), 5);
    EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(&first), 4);
}

// The id decides the path. A local item changes owner inside the call and the event is queued at
// once; for a shared one only the request is logged, and no event comes until the server answers.
TEST_F(SynchObject, AcquiringALocalItemTakesItAtOnceAndASharedOneAsksTheServer)
{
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

    // No OnAcquire may be queued here: the ownership is not ours until the answer arrives, and a
    // script told too early would act on an item it does not own.
    C_OLKSynchObject* shared = Make(kShared, 0)->GetSynchObject(true);
    TakeEvents();
    Log();
    shared->Acquire(9);
    EXPECT_EQ(Log().filter("Ask Acquire"), QStringList{"LOG1 Ask Acquire 9 on item 3355443"});
    EXPECT_EQ(TakeEvents().size(), 0);

    // Ids on both sides of each edge: 1024 is global between two neighbours that are not, and the
    // shared range runs from 3355443 to 406008602, both included.
    const struct
    {
        quint32 id;
        bool global;
    } rows[] = {{1023, false}, {1024, true}, {1025, false}, {3355442, false}, {3355443, true}, {406008602, true}, {406008603, false}};
    for (const auto& row : rows) {
        // Some of these ids already have an item from the steps above, so only the absent ones are
        // made.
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
    const int live = Live();
    // Neither id has an item, yet the constructors still give objects, one global and one local.
    // Both count as alive although nothing on the table refers to them.
    ASSERT_EQ(Run("lost = OLK.SynchObject(999999, true); none = OLK.Sprite(999998, false)"), QString());
    EXPECT_EQ(Live(), live + 2);
    EXPECT_EQ(Eval("lost:GetID()"), "0");
    Events()->Reset();
    EXPECT_EQ(Eval("lost:GetID()"), "0");
    // One made for an item is the item's: it goes with the item, and not again with the state.
    C_TItem* item = Make(3355500, 0);
    // Its id does have an item, so this object belongs to the item. The count is therefore three
    // above the start, and only two above it once the item is gone.
    ASSERT_EQ(Run("bound = OLK.SynchObject(3355500, true)"), QString());
    EXPECT_EQ(Live(), live + 3);
    ASSERT_TRUE(m_manager->RemoveItem(item->GetID()));
    m_manager->DeletePendingItems();
    EXPECT_EQ(Live(), live + 2);
    // Closing the state takes exactly the two objects without item. The count has to land on its
    // starting value: higher would be a leak, lower a second deletion of the bound one.
    ASSERT_TRUE(I_TPackageManager::Get()->StopPackage());
    EXPECT_EQ(Live(), live);
}

TEST_F(SynchObject, AScriptMakesANewItemAndItsOnCreateComesInTheNextStep)
{
    // Id 0 asks for a new item, and the second argument chooses a shared or a local id. The
    // constructor does the whole work: id, parent, owner and the position property of four doubles
    // are all there before the next step.
    ASSERT_EQ(Run("o = Counter(0, true)"), QString());
    C_TItem* item = ItemOf("o");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetID(), kShared) << "the first shared item of slot 0";
    EXPECT_EQ(Eval("o:IsGlobal()"), "true");
    EXPECT_EQ(item->GetParentID(), C_TItem::ItemRootID);
    EXPECT_EQ(item->GetOwner(), kMe);
    const C_TProperty* position = item->FindProperty(I_TProperty::PROPERTY_POSITION_VALUE);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->GetType(), I_TProperty::TDouble);
    EXPECT_EQ(position->GetSize(), 4);
    EXPECT_EQ(item->GetSynchObject(false), item->GetSynchObject(true));
    // OnCreate is queued and not called from the constructor, so nothing is noted yet. The first
    // Step delivers it and the second shows that it comes only once.
    EXPECT_EQ(TakeNotes(), QStringList());
    Step();
    EXPECT_EQ(TakeNotes(), QStringList{"OnCreate 3355443"});
    Step();
    EXPECT_EQ(TakeNotes(), QStringList());

    EXPECT_EQ(Eval("OLK.SynchObject(0, false):GetID() >= 406008603"), "true");
    EXPECT_EQ(Eval("OLK.SynchObject(0, false):IsGlobal()"), "false");
}

TEST_F(SynchObject, BindingAMissingIdGivesAnObjectWithoutItem)
{
    ASSERT_EQ(Run("lost = OLK.SynchObject(999999, true)"), QString());
    EXPECT_EQ(Log().filter("999999"), QStringList{"WARNING C_TItemManager::GetItem() > item doesn't exists, itemID=999999"});
    EXPECT_EQ(Eval("lost:GetID()"), "0");
    EXPECT_EQ(Eval("lost:GetClass()"), "");
    EXPECT_EQ(Eval("lost:IsGlobal()"), "false");
    // Without an item these four calls do nothing: they raise no error and send no message, so a
    // script may hold such an object without testing it first.
    ASSERT_EQ(Run("lost:Lock() lost:Unlock() lost:Acquire(3) lost:Release()"), QString());
    EXPECT_EQ(TakeSent(), QList<quint16>());
}

TEST_F(SynchObject, WithoutTheRootNoItemIsMadeAfterAThousandAttempts)
{
    C_TItem* root = m_manager->GetTableItem(C_TItem::ItemRootID);
    ASSERT_NE(root, nullptr);
    // New items take the root as their parent, so with the root gone each attempt to make one
    // fails and writes its line. The constructor stops after 1000 and leaves an object with id 0
    // instead of trying for ever.
    ASSERT_TRUE(m_manager->RemoveItem(C_TItem::ItemRootID));
    TakeEvents();
    Log();
    ASSERT_EQ(Run("none = OLK.SynchObject(0, true)"), QString());
    const QStringList log = Log();
    EXPECT_EQ(log.filter("parent doesn't exists").size(), 1000);
    EXPECT_EQ(log.filter("FATAL").last(), "ERROR C_OLKSynchObject::C_OLKSynchObject() FATAL ERROR, item is NULL");
    EXPECT_EQ(Eval("none:GetID()"), "0");
    for (const TEvent& event : TakeEvents()) EXPECT_NE(event.m_type, TScriptEvent::OnCreate);
}

TEST_F(SynchObject, ClassNamesIdentityAndOwner)
{
    C_TItem* item = Make(kShared, 0);
    C_OLKSynchObject* o = item->GetSynchObject(true);
    ASSERT_NE(o, nullptr);
    // The class can be set once. The second call changes nothing and writes a single log line,
    // which the size check counts.
    o->SetClass(QStringLiteral("Card"));
    Log();
    o->SetClass(QStringLiteral("Deck"));
    EXPECT_EQ(o->GetClass(), "Card");
    ASSERT_EQ(Log().size(), 1);
    // Neither setter changes an object that has an item: the native class name still follows the
    // item's type and the id is still the item's.
    o->SetCppClass(QStringLiteral("Sprite"));
    o->SetID(7);
    EXPECT_EQ(o->GetCppClass(), "SynchObject");
    EXPECT_EQ(o->GetID(), kShared);

    // Every object here is built as OLK.SynchObject, so the name read back comes from the item's
    // type and not from the script class. Types 5 and 7 share a name, and the unlisted type 20
    // falls back to "SynchObject".
    const struct
    {
        quint8 type;
        const char* name;
    } types[] = {{0, "SynchObject"}, {1, "Sprite"}, {2, "Audio"},  {4, "Video"},      {5, "SpriteStream"},
                 {6, "File"},        {7, "SpriteStream"}, {9, "Text"}, {10, "Layer"}, {11, "Spline"},
                 {12, "Stabiline"},  {13, "Linkline"},    {20, "SynchObject"}};
    quint32 id = kLocal;
    for (const auto& row : types) {
        Make(id, row.type);
        ASSERT_EQ(Run("o = OLK.SynchObject(" + QByteArray::number(id) + ", false)"), QString());
        EXPECT_EQ(Eval("o:GetCppClass()"), row.name) << int(row.type);
        ++id;
    }

    // The owner is given as lower-case hexadecimal text without a prefix: 0x1a2b becomes "1a2b",
    // and a free item gives "0". The item is released in between so that the other user finds it
    // free.
    EXPECT_EQ(o->GetOwner(), "0");
    item->TryAcquire(kMe);
    EXPECT_EQ(o->GetOwner(), "1a2b");
    EXPECT_TRUE(o->IsCurrentUserOwner());
    item->Release();
    item->TryAcquire(kOther);
    EXPECT_EQ(o->GetOwner(), "ff");
    EXPECT_FALSE(o->IsCurrentUserOwner());
}

TEST_F(SynchObject, AnOwnerWhoseReleaseIsUnderWayAsksForItAgain)
{
    C_TItem* item = Make(kShared, 0, kMe);
    C_OLKSynchObject* o = item->GetSynchObject(true);
    ASSERT_NE(o, nullptr);
    TakeSent();
    // The item still has this user as owner, but its release has begun. Asking is then not a mere
    // query: it answers false, writes a warning and sends 105, the same code that Release sends.
    item->SetReleaseStarted(true);
    Log();
    EXPECT_FALSE(o->IsCurrentUserOwner());
    EXPECT_EQ(Log().filter("IsCurrentUserOwner"), QStringList{"WARNING IsCurrentUserOwner() - owned but object releasing !"});
    EXPECT_EQ(TakeSent(), QList<quint16>{105});
}

TEST_F(SynchObject, EachFlagPairWritesItsFlagWithItsSense)
{
    C_TItem* item = Make(kLocal, 0);
    ASSERT_EQ(Run("o = OLK.SynchObject(406008603, false)"), QString());
    // An inverted pair stores the opposite of its name. SetVisible(true) computes true != true, so
    // flag 4 is cleared, and SetVisible(false) sets it. The getter turns the sense back, so
    // scripts read what they wrote.
    const struct
    {
        const char* name;
        quint16 flag;
        bool inverted;
    } pairs[] = {{"Focus", 0, false},          {"Move", 1, false},         {"Container", 3, false},
                 {"Visible", 4, true},         {"Enable", 5, true},        {"ReleaseOnTop", 6, false},
                 {"Linkable", 7, false},       {"NoScaleRender", 9, false}, {"KeepOwnership", 11, false},
                 {"Shadow", 12, false},        {"Saveable", 15, true},     {"NoRotationRender", 16, false},
                 {"LinkTarget", 18, false},    {"Pinned", 20, false}};
    for (const auto& pair : pairs) {
        const QByteArray name(pair.name);
        for (bool on : {true, false}) {
            ASSERT_EQ(Run("o:Set" + name + "(" + (on ? "true" : "false") + ")"), QString()) << pair.name;
            EXPECT_EQ(item->GetFlag(pair.flag), on != pair.inverted) << pair.name;
            EXPECT_EQ(Eval("o:Get" + name + "()"), on ? "true" : "false") << pair.name;
        }
    }
    // The argument follows Lua's idea of truth: nil counts as false and hides the item, while the
    // number 0 counts as true and shows it again.
    ASSERT_EQ(Run("o:SetVisible(nil)"), QString());
    EXPECT_TRUE(item->GetFlag(C_TItem::FLAG_HIDE));
    ASSERT_EQ(Run("o:SetVisible(0)"), QString());
    EXPECT_FALSE(item->GetFlag(C_TItem::FLAG_HIDE));

    // Another user's item after the start: every write is refused.
    C_TItem* theirs = Make(kShared, 0, kOther);
    Started(true);
    ASSERT_EQ(Run("t = OLK.SynchObject(3355443, false)"), QString());
    for (const auto& pair : pairs) {
        const bool before = theirs->GetFlag(pair.flag);
        ASSERT_EQ(Run("t:Set" + QByteArray(pair.name) + "(" + (before == pair.inverted ? "false" : "true") + ")"), QString());
        EXPECT_EQ(theirs->GetFlag(pair.flag), before) << pair.name;
    }
}

TEST_F(SynchObject, EveryObjectMadeIsDeletedWithItsItem)
{
    const int created = GetInstanceCreatedCount(QStringLiteral("C_OLKSynchObject"));
    const int live = Live();
    // Three objects over two items, because c is bound to the item that a has just made. Deleting
    // the two items has to account for all three.
    ASSERT_EQ(Run("a = Counter(0, true) b = OLK.SynchObject(0, false) c = OLK.SynchObject(a:GetID(), true)"), QString());
    const quint32 a = Eval("a:GetID()").toUInt();
    const quint32 b = Eval("b:GetID()").toUInt();
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_OLKSynchObject")), created + 3);
    ASSERT_TRUE(m_manager->DeleteItem(a));
    ASSERT_TRUE(m_manager->DeleteItem(b));
    // DeleteItem only marks the start of the removal for this test; the pending items are
    // processed and then deleted before the count is read.
    m_manager->ProcessPendingItems();
    m_manager->DeletePendingItems();
    EXPECT_EQ(Live(), live);
}

TEST_F(SynchObject, AcquiringAFreeSharedItemAsksTheServerAndTheAnswersCarryTheTag)
{
    Make(kShared, 0, 0, QStringLiteral("Counter"));
    ASSERT_EQ(Run("o = T_Item_3355443"), QString());
    Step();
    TakeNotes();
    TakeSent();
    Log();
    ASSERT_EQ(Run("o:Acquire(7)"), QString());
    EXPECT_EQ(Log().filter("Ask Acquire"), QStringList{"LOG1 Ask Acquire 7 on item 3355443"});
    ASSERT_EQ(m_channel.Channel().m_sent.size(), 1);
    // The message is examined while the channel still holds it; the TakeSent that follows empties
    // the list.
    const auto* ask = dynamic_cast<const S_TAskAcquire*>(m_channel.Channel().m_sent.first());
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(QList<quint32>(ask->m_itemsID.begin(), ask->m_itemsID.end()), QList<quint32>{kShared});
    TakeSent();

    // The answer names the items and the sender but no tag. The 7 in the note therefore comes from
    // the object, which remembered it when it asked.
    S_TRetAcquire granted;
    granted.m_OK = true;
    granted.m_itemsID = {kShared};
    granted.m_senderId = kMe;
    C_TClientSynchItem::GetInstance()->ReceiveMessage(&granted);
    Step();
    EXPECT_EQ(TakeNotes(), QStringList{"OnAcquire 3355443 7 1a2b"});

    // Two asks before the answer: the answer carries the second tag.
    ASSERT_EQ(Run("o:Acquire(5) o:Acquire(9)"), QString());
    S_TRetAcquire refused;
    refused.m_OK = false;
    refused.m_itemsID = {kShared};
    C_TClientSynchItem::GetInstance()->ReceiveMessage(&refused);
    Step();
    EXPECT_EQ(TakeNotes(), QStringList{"OnAcquireRefused 3355443 9"});

    // Without channel 0 the line is written and nothing is sent.
    m_channel.Close();
    TakeSent();
    Log();
    ASSERT_EQ(Run("o:Acquire(2)"), QString());
    EXPECT_EQ(Log().filter("Ask Acquire"), QStringList{"LOG1 Ask Acquire 2 on item 3355443"});
    EXPECT_EQ(TakeSent(), QList<quint16>());
}

// The grant queues two events, and the tag is looked up as each is delivered. The first finds 3;
// by the second it has been used up, so that one reports 0.
TEST_F(SynchObject, ALocalItemIsTakenAtOnceWithTwoOnAcquire)
{
    Make(kLocal, 0, 0, QStringLiteral("Counter"));
    Step();
    TakeNotes();
    TakeSent();
    ASSERT_EQ(Run("T_Item_406008603:Acquire(3)"), QString());
    EXPECT_EQ(TakeSent(), QList<quint16>());
    Step();
    EXPECT_EQ(TakeNotes(), (QStringList{"OnAcquire 406008603 3 1a2b", "OnAcquire 406008603 0 1a2b"}));
}

TEST_F(SynchObject, AMembersTagComesFromItsContainer)
{
    C_TItem* container = Make(kLocal, 0);
    C_TItem* member = Make(kLocal + 1, 0, 0, QStringLiteral("Counter"));
    ASSERT_TRUE(container->AddMember(member));
    C_OLKSynchObject* box = container->GetSynchObject(true);
    ASSERT_NE(box, nullptr);
    Step();
    TakeNotes();
    box->Acquire(7);
    // Drops what the container's own acquisition queued. The event for the member is then built by
    // hand, so its tag can only come from the walk up to the container.
    TakeEvents();
    TEvent acquired(TScriptEvent::OnAcquire);
    acquired.m_itemId = kLocal + 1;
    acquired.m_userId = kMe;
    Events()->DispatchEvent(acquired);
    EXPECT_EQ(TakeNotes(), QStringList{"OnAcquire 406008604 7 1a2b"});
    // Reading the tag through a member leaves it on the container, where further members can still
    // find it.
    EXPECT_EQ(box->GetOwnAcquireTag(), 7);
}

TEST_F(SynchObject, ReleasesAskTheServerUnlessVetoed)
{
    Make(kShared, 0, kMe, QStringLiteral("Counter"));
    Step();
    TakeNotes();
    TakeSent();
    Log();
    ASSERT_EQ(Run("T_Item_3355443:Release()"), QString());
    EXPECT_EQ(TakeSent(), QList<quint16>{105});
    EXPECT_EQ(Log().filter("sending release"),
              QStringList{"LOG1 C_TClientSynchItem::Release() sending release for item 3355443 own by user 1a2b"});
    TakeNotes();

    // BeforeRelease can stop a Release: then no message goes out, no release is marked as begun
    // and no OnReleased follows. ReleaseAll goes ahead regardless and sends its 105.
    C_TItem* vetoed = Make(kShared + 1, 0, kMe, QStringLiteral("Counter"));
    Step();
    for (const char* answer : {"ANSWERS.BeforeRelease = true", "function Counter:BeforeRelease() error('no') end"}) {
        ASSERT_EQ(Run(answer), QString());
        TakeNotes();
        TakeSent();
        ASSERT_EQ(Run("T_Item_3355444:Release()"), QString());
        EXPECT_EQ(TakeSent(), QList<quint16>()) << answer;
        EXPECT_FALSE(vetoed->IsReleaseStarted()) << answer;
        Step();
        EXPECT_EQ(TakeNotes().filter("OnReleased"), QStringList()) << answer;
        ASSERT_EQ(Run("T_Item_3355444:ReleaseAll()"), QString());
        EXPECT_EQ(TakeSent(), QList<quint16>{105}) << answer;
    }

    // A local item is released here, and OnReleased is queued.
    C_TItem* local = Make(kLocal, 0, kMe, QStringLiteral("Counter"));
    Step();
    TakeNotes();
    // This version returns nothing, which is no veto. It is defined before the local object first
    // looks the method up, because an object keeps the method it has found. The owner is cleared
    // inside the call; OnReleased waits for the next step.
    ASSERT_EQ(Run("function Counter:BeforeRelease() note('BeforeRelease', self:GetID()) end "
                  "T_Item_406008603:Release()"),
              QString());
    EXPECT_EQ(local->GetOwner(), 0u);
    Step();
    EXPECT_EQ(TakeNotes(), (QStringList{"BeforeRelease 406008603", "OnReleased 406008603"}));

    // Keeping the ownership: nothing happens.
    C_TItem* kept = Make(kShared + 2, 0, kMe);
    C_OLKSynchObject* keeper = kept->GetSynchObject(true);
    // This flag is stronger than both ways of releasing: ReleaseAll, which passes over a veto, is
    // stopped by it as well.
    keeper->SetKeepOwnership(true);
    TakeSent();
    keeper->Release();
    keeper->ReleaseAll();
    EXPECT_EQ(TakeSent(), QList<quint16>());
    EXPECT_EQ(kept->GetOwner(), kMe);
}

TEST_F(SynchObject, LocksAndReceiversByRequest)
{
    Make(kShared, 0, kMe, QStringLiteral("Counter"));
    Step();
    TakeNotes();
    TakeSent();
    ASSERT_EQ(Run("T_Item_3355443:Lock() T_Item_3355443:Unlock()"), QString());
    EXPECT_EQ(TakeSent(), (QList<quint16>{107, 108}));
    // One kind of answer serves both events: with a user among the lockers it becomes OnLock with
    // that user's id, and with an empty list, as in the second answer, OnUnlock.
    S_TRetLock locked;
    locked.m_itemID = kShared;
    locked.m_lockers = {kMe};
    C_TClientSynchItem::GetInstance()->ReceiveMessage(&locked);
    Step();
    EXPECT_EQ(TakeNotes(), QStringList{"OnLock 3355443 1a2b"});
    S_TRetLock unlocked;
    unlocked.m_itemID = kShared;
    C_TClientSynchItem::GetInstance()->ReceiveMessage(&unlocked);
    Step();
    EXPECT_EQ(TakeNotes(), QStringList{"OnUnlock 3355443"});

    // Registering twice keeps one entry, so a single UnregisterEvent is enough to remove it.
    // Unregistering code 5, which was not registered, raises nothing and leaves code 1 to be
    // removed by the next call.
    ASSERT_EQ(Run("T_Item_3355443:RegisterEvent(1) T_Item_3355443:RegisterEvent(1)"), QString());
    EXPECT_EQ(Events()->RegisteredItemsFor(1), QList<quint32>{kShared});
    ASSERT_EQ(Run("T_Item_3355443:UnregisterEvent(5) T_Item_3355443:UnregisterEvent(1)"), QString());
    EXPECT_EQ(Events()->RegisteredItemsFor(1), QList<quint32>());
}
}  // namespace SynchObjectTest
