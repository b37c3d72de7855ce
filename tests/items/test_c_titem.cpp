// The table item's model: who may write it, its identity, members and children, flags, its
// place in the scene, saving, the script events it posts, copies, the resources it shows,
// discarding and destruction.
#include "c_titemworld.h"
#include "c_olksynchobjecthybrid.h"
#include "c_tdropfile.h"
#include "c_tdropfileprobe.h"
#include "c_ttestanswers.h"
#include "c_tcalltracerecorder.h"
#include "c_tresourceimage.h"
#include "c_tresourcestream.h"
#include "c_tsceneobject.h"
#include "c_tsmallstack.h"
#include "c_tsynchitem.h"
#include "titemrecordsamples.h"
#include "tinstancecounters.h"
#include "tscripteventtypes.h"

#include <lua.hpp>

using namespace TItemRecordSamples;

namespace {
// Script objects alive now, by the instance counters.
int LiveScriptObjects()
{
    // Created minus deleted gives the objects alive at this moment. Other items may already hold
    // script objects, so a test takes this count first and compares later counts with that start
    // value, not with zero.
    return GetInstanceCreatedCount(QStringLiteral("C_OLKSynchObject")) - GetInstanceDeletedCount(QStringLiteral("C_OLKSynchObject"));
}

// The tests derive further ids from this one by small offsets, so each item in a test keeps its
// own id in the shared manager.
constexpr quint32 kCard = 3355443;
// The item with this id behaves differently below: it can be written although another user owns
// it, it keeps zone 1, and it is never saved. The id one lower, 406008602, is already refused when
// free in a started package.
constexpr quint32 kLocal = 406008603;
}  // namespace

class Item : public C_TItemWorld
{
};

TEST_F(Item, WhoMayWrite)
{
    SetLocalUser(5, 0);
    struct Row
    {
        quint32 id;
        quint64 owner;
        bool started;
        bool canWrite;
    };
    // The local user is 5. A free kCard item is writable until the package starts, one owned by 5
    // stays writable after that, and one owned by 7 is refused even before the start. Ids 1024, 20
    // and kLocal ignore owner 7 altogether.
    const Row rows[] = {
        {kCard, 0, false, true}, {kCard, 0, true, false}, {kCard, 5, true, true}, {kCard, 7, false, false},
        {1024, 7, true, true},   {20, 7, true, true},     {kLocal, 7, true, true}, {406008602, 0, true, false},
    };
    // The package is loaded anew for each row because a start would otherwise carry over: row
    // three starts it, and row four needs it not started.
    for (const Row& row : rows) {
        // A package just loaded has not started.
        ASSERT_TRUE(I_TPackageManager::Get()->Load(QStringLiteral("Main")));
        if (row.started) StartPackage();
        C_TItem item(m_manager, row.id);
        item.TryAcquire(row.owner);
        EXPECT_EQ(item.CanWrite(), row.canWrite) << row.id << " owner " << row.owner << " started " << row.started;
    }
}

TEST_F(Item, IdentityTypesAndZones)
{
    C_TItem item(m_manager, kCard);
    EXPECT_TRUE(item.SetType(9));
    // A type can be set once. Setting 1 over 9 fails and logs an error, while repeating 9 succeeds
    // without a further log line.
    EXPECT_FALSE(item.SetType(1));
    EXPECT_EQ(Log(), QStringList{"ERROR Item  ID 3355443 type 9 class  type already set - cannot set it to 1"});
    EXPECT_TRUE(item.SetType(9));
    EXPECT_EQ(item.GetTypeName(), "Text");
    // An empty class is accepted but does not use up the single setting, so "Card" can still
    // follow; after that "Deck" is refused.
    EXPECT_TRUE(item.SetClass(QString()));
    EXPECT_TRUE(item.SetClass("Card"));
    EXPECT_FALSE(item.SetClass("Deck"));
    // Log() hands out the lines gathered since its last call, which is why this list holds the
    // class error and not the earlier type error as well.
    EXPECT_EQ(Log(), QStringList{"ERROR Item  ID 3355443 type 9 class Card class already set - cannot set it to Deck"});

    // Types without a name of their own, here 0, 3, 8 and 200, fall back to "SynchObject". Types 5
    // and 7 share one name. Type 9 is checked above.
    const QList<QPair<quint8, QString>> names = {{0, "SynchObject"}, {1, "Sprite"},  {2, "Audio"},     {3, "SynchObject"},
                                                 {4, "Video"},       {5, "SpriteStream"}, {6, "File"}, {7, "SpriteStream"},
                                                 {8, "SynchObject"}, {10, "Layer"},  {11, "Spline"},   {12, "Stabiline"},
                                                 {13, "Linkline"},   {200, "SynchObject"}};
    for (const auto& n : names) {
        // Each pass needs a new item, since a type already set cannot be changed.
        C_TItem typed(m_manager, 1);
        typed.SetType(n.first);
        EXPECT_EQ(typed.GetTypeName(), n.second) << int(n.first);
    }

    C_TItem local(m_manager, kLocal);
    // For a local item the call reports success yet changes nothing: the zone stays 1 and the item
    // is not marked as modified. A true result therefore does not prove that the zone was taken.
    EXPECT_TRUE(local.SetZone(4));
    EXPECT_EQ(local.GetZone(), 1);
    EXPECT_FALSE(local.IsModified());
    EXPECT_TRUE(item.SetZone(4));
    EXPECT_EQ(item.GetZone(), 4);
    EXPECT_TRUE(item.IsModified());
}

TEST_F(Item, MembersFlagsAndNames)
{
    C_TItem* box = Make(kCard + 1, 0, 0, "Box");
    C_TItem stranger(m_manager, kCard + 9);
    // The flag is cleared here so that the marks checked below come from RemoveMember. That call
    // returns false for an item that is no member, but still marks the box and its members as
    // changed.
    box->SetModified(false);
    EXPECT_FALSE(box->RemoveMember(&stranger));
    EXPECT_TRUE(box->IsModified());
    EXPECT_TRUE(box->AreAllMembersChanged());

    box->SetFlag(3, true);
    // Reading a flag beyond the stored words gives false. Setting it extends the storage: words
    // hold 64 flags, 200 = 3 * 64 + 8, so the flag lies in the fourth word and the size becomes 4.
    EXPECT_FALSE(box->GetFlag(200));
    EXPECT_TRUE(box->SetFlag(200, true));
    EXPECT_EQ(box->GetFlagWords().size(), 4);

    C_TItem* a = Make(kCard + 2);
    a->SetName("a");
    C_TItem* b = Make(kCard + 3);
    b->SetName("a");
    C_TItem* deep = Make(kCard + 4);
    ASSERT_TRUE(box->AddMember(a));
    ASSERT_TRUE(a->AddMember(deep));
    // Drops what the earlier calls logged, so the next check sees the lines of the second "a"
    // alone.
    Log();
    ASSERT_TRUE(box->AddMember(b));
    EXPECT_EQ(Log(), QStringList{"WARNING C_TItem::AddMember() > Item  ID 3355444 type 0 class Box already has a member name a"});
    // A repeated name costs a warning, not the membership. The lookup by name then finds the
    // member added later, while the earlier one is still held and reachable by id.
    EXPECT_EQ(box->GetMemberByName("a"), b);
    EXPECT_EQ(box->GetMemberByName("none"), nullptr);
    EXPECT_EQ(m_manager->GetItemIDs(), kSystemItems + QList<quint32>{kCard + 1}) << "members leave the top level";
    EXPECT_EQ(m_manager->GetItem(kCard + 4), deep) << "and stay known as detached items";

    // This flag reaches the whole member tree: it reads as set on both direct members and on deep,
    // which the box holds through a.
    EXPECT_TRUE(box->SetFlag(C_TItem::FLAG_KEEP_OWNERSHIP, true));
    EXPECT_TRUE(a->GetFlag(C_TItem::FLAG_KEEP_OWNERSHIP));
    EXPECT_TRUE(deep->GetFlag(C_TItem::FLAG_KEEP_OWNERSHIP));
    EXPECT_TRUE(b->GetFlag(C_TItem::FLAG_KEEP_OWNERSHIP));

    QList<quint32> all;
    for (I_TSynchItem* m : box->GetAllMembers()) all << m->GetID();
    // A member's own members come right after it and before its next sibling: kCard + 2, then
    // kCard + 4 inside it, then kCard + 3.
    EXPECT_EQ(all, (QList<quint32>{kCard + 2, kCard + 4, kCard + 3})) << "depth first";

    // Nothing can hold itself or one of its containers.
    EXPECT_FALSE(deep->AddMember(box));
    EXPECT_FALSE(box->AddMember(box));
    // The refused calls leave the box as it was, with its two direct members; deep is not counted
    // because it belongs to a.
    EXPECT_EQ(box->GetMemberCount(), 2);
}

TEST_F(Item, OutOfSceneAndSaving)
{
    MakeScenes();
    C_TItem* layer = Make(kCard, 10);
    layer->SetParentID(50);
    C_TItem* card = Make(kCard + 1, 1, 0, "Card");
    card->SetParentID(kCard);
    // Being in the scene is decided over the whole chain of parents: the card hangs under the
    // layer, and the layer under item 50, which counts as in the scene itself.
    EXPECT_FALSE(card->IsOutOfScene());
    C_TItem* orphan = Make(kCard + 2, 1, 0, "Card");
    orphan->SetParentID(kCard + 77);
    // No item with the id kCard + 77 was made, so the chain breaks there and the item counts as
    // out of the scene.
    EXPECT_TRUE(orphan->IsOutOfScene());
    C_TItem* hidden = Make(kCard + 3, 1, 0, "Card");
    hidden->SetParentID(99);
    EXPECT_TRUE(hidden->IsOutOfScene());
    EXPECT_FALSE(m_manager->GetTableItem(50)->IsOutOfScene());

    EXPECT_TRUE(card->ShouldSave());
    struct Row
    {
        const char* what;
        // The item is made when the loop calls this function, not when the table is built. All
        // rows share one manager and earlier items stay in it, hence a separate id for each row.
        std::function<C_TItem*()> make;
        bool save;
    };
    // The card above is the pattern that is saved: type 1, with a class, in the scene. The refused
    // rows each depart from it in one point. A missing class is made good by property 12 holding a
    // value, or by type 11 or 12.
    const Row rows[] = {
        {"not saveable", [&] { C_TItem* i = Make(kCard + 10, 1, 0, "Card"); i->SetParentID(50); i->SetFlag(15, true); return i; }, false},
        {"out of scene", [&] { return orphan; }, false},
        {"member", [&] { C_TItem* i = Make(kCard + 11, 1, 0, "Card"); i->SetParentID(50); card->AddMember(i); return i; }, false},
        {"discarded", [&] { C_TItem* i = Make(kCard + 12, 1, 0, "Card"); i->SetParentID(50); i->MarkDiscarded(); return i; }, false},
        {"local id", [&] { C_TItem* i = Make(kLocal, 1, 0, "Card"); i->SetParentID(50); return i; }, false},
        {"no class", [&] { C_TItem* i = Make(kCard + 13, 1); i->SetParentID(50); return i; }, false},
        {"no class, typed", [&] { C_TItem* i = Make(kCard + 14, 1); i->SetParentID(50); Longs(i, 12, {1}); return i; }, true},
        {"spline", [&] { C_TItem* i = Make(kCard + 15, 11); i->SetParentID(50); return i; }, true},
        {"stabiline", [&] { C_TItem* i = Make(kCard + 16, 12); i->SetParentID(50); return i; }, true},
    };
    for (const Row& row : rows) EXPECT_EQ(row.make()->ShouldSave(), row.save) << row.what;
}

TEST_F(Item, ParentCyclesEndEveryWalk)
{
    MakeScenes();
    // A record whose parent is the item's own id.
    C_TItem* self = Make(kCard);
    // Reading a record takes over its parent unchecked, even when it is the item itself. The
    // setter further down refuses the same value, so loops have to be expected from records and
    // each walk over parents must end by itself.
    ASSERT_TRUE(self->Deserialize(WithParent(Bare(kCard), kCard)));
    EXPECT_EQ(self->GetParentID(), kCard) << "the parent stays as the record set it";
    EXPECT_TRUE(self->IsOutOfScene());
    EXPECT_FALSE(self->SetParentID(kCard));

    // Two records putting two items under each other.
    C_TItem* a = Make(kCard + 1);
    C_TItem* b = Make(kCard + 2);
    ASSERT_TRUE(a->Deserialize(WithParent(Bare(kCard + 1), kCard + 2)));
    ASSERT_TRUE(b->Deserialize(WithParent(Bare(kCard + 2), kCard + 1)));
    EXPECT_TRUE(a->IsOutOfScene());
    EXPECT_TRUE(b->IsOutOfScene());
    EXPECT_FALSE(a->ShouldSave());
    // Discarding passes down to children. From a it reaches b, whose child is a again, and the
    // walk has to stop there. SetZone below takes the same way round, so one call on a changes
    // both.
    a->MarkDiscarded();
    EXPECT_TRUE(b->IsDiscarded());
    EXPECT_TRUE(a->SetZone(5));
    EXPECT_EQ(b->GetZone(), 5);
}

namespace {
// Records can chain items to any length: each item a child of the one before, the last
// closing the loop back to the first. Long enough to exhaust a small stack under a recursive
// walk.
constexpr int kLongChain = C_TSmallStack::kDeepChain;
}  // namespace

TEST_F(Item, ALongChainOfChildrenTakesTheZone)
{
    QList<C_TItem*> chain;
    for (int i = 0; i < kLongChain; ++i) {
        // Item i gets the id kCard + i, so the child links can be written as plain ids. The member
        // added later takes the next id after the chain's last.
        chain.append(Make(kCard + quint32(i)));
        if (i > 0) chain[i - 1]->AddChild(kCard + quint32(i));
    }
    // Closes the loop, so a walk without a note of the items it has visited would not end.
    chain.last()->AddChild(kCard);
    // And the member of one on the way.
    C_TItem* member = Make(kCard + kLongChain);
    chain[kLongChain / 2]->AddMember(member);
    // Building the chain can itself mark items as modified. Clearing the marks ties the later
    // check to SetZone. qAsConst keeps the loop from detaching the list.
    for (C_TItem* item : qAsConst(chain)) item->SetModified(false);

    bool zoned = false;
    // The walk runs inside the small stack and its answer leaves through the captured variable,
    // because Run's own result is asserted apart from it.
    ASSERT_TRUE(C_TSmallStack::Run([&] { zoned = chain.first()->SetZone(6); }));
    EXPECT_TRUE(zoned);
    // Deviations are counted and checked once, so a failure prints one number instead of a message
    // for each item in a very long chain.
    int wrong = 0;
    for (C_TItem* item : qAsConst(chain))
        if (item->GetZone() != 6 || !item->IsModified()) ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(member->GetZone(), 6);
    EXPECT_TRUE(member->IsModified());
}

TEST_F(Item, ALongChainOfChildrenIsDiscarded)
{
    QList<C_TItem*> chain;
    for (int i = 0; i < kLongChain; ++i) {
        chain.append(Make(kCard + quint32(i)));
        if (i > 0) chain[i - 1]->AddChild(kCard + quint32(i));
    }
    chain.last()->AddChild(kCard);

    // The start is the second item on purpose: the first is no descendant along the straight chain
    // and can be reached only through the last item's link back to it.
    ASSERT_TRUE(C_TSmallStack::Run([&] { chain[1]->MarkDiscarded(); }));
    int kept = 0;
    for (C_TItem* item : qAsConst(chain))
        if (!item->IsDiscarded()) ++kept;
    EXPECT_EQ(kept, 0) << "the loop leads back to the first";
}

TEST_F(Item, AcquireAndLockPostTheirEvents)
{
    C_TItem* plain = Make(kCard, 2);  // no script class for its type
    EXPECT_TRUE(plain->Acquire(0x55));
    // The owner is set whether or not the type has a script object; only the event depends on one.
    EXPECT_EQ(plain->GetOwner(), 0x55u);
    EXPECT_TRUE(TakeEvents().isEmpty()) << "no script object, no event";

    C_TItem* card = Make(kCard + 1, 1, 0, "Card");
    C_TItem* member = Make(kCard + 2, 2);
    card->AddMember(member);
    TakeEvents();  // the OnCreate of the card's script object
    // The member follows its container to the new owner, but a single event is posted, and it
    // carries the card's id. The member has type 2, which has no script class.
    EXPECT_TRUE(card->Acquire(0x77));
    EXPECT_EQ(member->GetOwner(), 0x77u);
    ASSERT_NE(card->GetSynchObject(false), nullptr) << "built by the acquire";
    QList<TEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].m_type, TScriptEvent::OnAcquire);
    EXPECT_EQ(events[0].m_itemId, kCard + 1);
    EXPECT_EQ(events[0].m_userId, 0x77u);

    EXPECT_TRUE(card->Lock(0x99));
    // Locking again by the same user succeeds and posts a second event, yet the user stands in the
    // list of lockers once.
    EXPECT_TRUE(card->Lock(0x99));
    EXPECT_EQ(card->GetLockers(), QList<quint64>{0x99});
    events = TakeEvents();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].m_type, TScriptEvent::OnLock);
    EXPECT_EQ(events[0].m_userId, 0x99u);

    // A forced acquisition under way: the owner is taken, nothing posted, the object dropped.
    MakeScenes();
    C_TItem* layer = Make(kCard + 3, 10, 0, "Layer");
    layer->SetParentID(50);
    Floats(layer, 1, {0, 0, 0, 0});
    ASSERT_TRUE(layer->CreateSceneObject(false, false));
    // Events and log lines from building the scene object are thrown away here, so that what is
    // read below comes from the acquisition.
    TakeEvents();
    Log();
    layer->MarkPendingAcquire();
    // False does not mean that nothing happened: the owner is already 0x88 afterwards. The pending
    // mark is used up by this one call.
    EXPECT_FALSE(layer->Acquire(0x88));
    EXPECT_EQ(layer->GetOwner(), 0x88u);
    EXPECT_FALSE(layer->IsPendingAcquire());
    EXPECT_TRUE(TakeEvents().isEmpty());
    // The drop says where the object landed; another user's item keeps its z.
    EXPECT_FALSE(layer->GetSceneObject()->IsDragging());
    // The filter keeps the release line and ignores anything else logged on the way.
    EXPECT_EQ(Log().filter(QStringLiteral("Object ID : ")),
              QStringList{QStringLiteral("SCRIPT Object ID : %1 release on 0, 0 z : 0 r : 0 parent null on top of null")
                              .arg(kCard + 3)});

    layer->SetReleaseStarted(true);
    // Releasing clears the owner and also ends the release marked as started above; afterwards
    // other users can take or lock the item.
    layer->Release();
    EXPECT_EQ(layer->GetOwner(), 0u);
    EXPECT_FALSE(layer->IsReleaseStarted());
    EXPECT_TRUE(layer->CanTake(1, 200));
    EXPECT_TRUE(layer->CanLock(1));
}

TEST_F(Item, ParentChangesTellBothParents)
{
    C_TItem* oldParent = Make(kCard);
    C_TItem* newParent = Make(kCard + 1);
    C_TItem* child = Make(kCard + 2);
    ASSERT_TRUE(child->SetParentID(kCard));
    EXPECT_EQ(oldParent->GetChildren(), QList<quint32>{kCard + 2});
    // The first SetParentID posted its own event. Without this call the count of two below would
    // be wrong.
    TakeEvents();
    // One call updates both child lists. The removal is posted before the addition, each event
    // addressed to the parent concerned, with the child's id as its value.
    ASSERT_TRUE(child->SetParentID(kCard + 1));
    EXPECT_TRUE(oldParent->GetChildren().isEmpty());
    EXPECT_EQ(newParent->GetChildren(), QList<quint32>{kCard + 2});
    const QList<TEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].m_type, TScriptEvent::OnChildRemove);
    EXPECT_EQ(events[0].m_itemId, kCard);
    EXPECT_EQ(events[0].m_value, qint32(kCard + 2));
    EXPECT_EQ(events[1].m_type, TScriptEvent::OnChildAdd);
    EXPECT_EQ(events[1].m_itemId, kCard + 1);
    EXPECT_EQ(events[1].m_value, qint32(kCard + 2));
    // Adding a child that is already listed changes nothing, so the count stays 1.
    newParent->AddChild(kCard + 2);
    EXPECT_EQ(newParent->GetChildCount(), 1);
}

TEST_F(Item, CloneCopiesPropertiesMembersAndNames)
{
    SetLocalUser(0x42, 0);
    C_TItem* box = Make(kCard, 1, 0x42, "Box");
    box->SetParentID(50);
    box->SetFlag(7, true);
    box->AddChild(77);
    box->Lock(3);
    Floats(box, 8, {100, 50});
    // The last argument makes property 300 local. Records leave local properties out, so equal
    // records say nothing about it and the property ids are compared separately below.
    Texts(box, 300, {"local"}, true);
    C_TItem* a = Make(kCard + 1, 9);
    a->SetName("a");
    a->TryAcquire(0x42);
    Texts(a, 5, {"hello"});
    box->AddMember(a);

    // The caller owns the clone, here through the unique_ptr.
    std::unique_ptr<C_TItem> copy(box->Clone(m_manager));
    EXPECT_EQ(copy->SerializeFullRecord(), box->SerializeFullRecord());
    EXPECT_EQ(copy->GetPropertyIDs(), box->GetPropertyIDs());
    EXPECT_EQ(copy->GetChildren(), QList<quint32>{77});
    ASSERT_NE(copy->GetMemberByName("a"), nullptr);
    EXPECT_NE(copy->GetMemberByName("a"), a);
    EXPECT_EQ(copy->GetMemberByName("a")->GetMemberOf(), copy.get());
    // Members are copied as new objects whose links lead into the copy: to the copied box as
    // container and from property 5 to the copied member. A link to the original would dangle once
    // that is deleted.
    EXPECT_EQ(copy->GetMemberByName("a")->FindProperty(5)->GetItem(), copy->GetMemberByName("a"));
    // A copy counts as changed throughout, in its members and flags too, although its content
    // equals the original's.
    EXPECT_TRUE(copy->IsModified());
    EXPECT_TRUE(copy->AreAllMembersChanged());
    EXPECT_TRUE(copy->AreFlagsChanged());

    // The plain copy holds the shared properties as byte blocks.
    std::unique_ptr<C_TSynchItem> plain(box->CloneSynchItem());
    EXPECT_EQ(plain->Serialize(), box->SerializeFullRecord());
    EXPECT_EQ(plain->GetData(8), box->GetData(8));
}

TEST_F(Item, UsedResourcesAndDiscarding)
{
    const quint32 id1 = LocalPicture(QStringLiteral("used_1"), 2, 2);
    const quint32 id2 = LocalPicture(QStringLiteral("used_2"), 2, 2);
    const quint32 id3 = LocalPicture(QStringLiteral("used_3"), 2, 2);
    C_TResource* r1 = m_resources->GetResource(id1);
    C_TResource* r2 = m_resources->GetResource(id2);
    C_TResource* r3 = m_resources->GetResource(id3);
    ASSERT_TRUE(r1 && r2 && r3);
    C_TItem* box = Make(kCard, 1);
    // Property 5 names the first picture twice and has a 0 in between, so one list covers repeats
    // and the zero element.
    Longs(box, 5, {qint32(id1), qint32(id2), 0, qint32(id1)});
    Longs(box, 11, {qint32(id3)});
    C_TItem* member = Make(kCard + 1, 1);
    Longs(member, 5, {qint32(id2)});
    box->AddMember(member);
    // Element 0 resolves to the system placeholder 1, which counts like any other resource.
    C_TResource* placeholder = m_resources->GetResource(0);
    ASSERT_NE(placeholder, nullptr);
    // Each resource appears once, at its first use: property 5 gives r1, r2 and the placeholder,
    // property 11 adds r3, and the member's r2 is already there.
    EXPECT_EQ(box->GetUsedResources(), (QList<C_TResource*>{r1, r2, placeholder, r3}));

    C_TItem* child = Make(kCard + 2);
    C_TItem* grandChild = Make(kCard + 3);
    C_TItem* stranger = Make(kCard + 4);
    child->SetParentID(kCard);
    grandChild->SetParentID(kCard + 2);
    // A child id without an item: discarding has to pass over it and still reach the real children
    // and their children.
    box->AddChild(kCard + 99);
    box->MarkDiscarded();
    EXPECT_TRUE(box->IsDiscarded());
    EXPECT_TRUE(child->IsDiscarded());
    EXPECT_TRUE(grandChild->IsDiscarded());
    EXPECT_FALSE(stranger->IsDiscarded());
}

TEST_F(Item, DestructionDropsSharedImagesUnlessDiscarded)
{
    const quint32 shown = SharedPicture(4, 4);
    const quint32 kept = SharedPicture(4, 4);
    const quint32 named = LocalPicture(QStringLiteral("plain_image"), 4, 4);
    const quint32 stream = ImageStream();
    for (quint32 id : {shown, kept, named, stream}) ASSERT_TRUE(m_resources->HasResource(id)) << id;
    const int live = LiveScriptObjects();
    C_TDropfile* drops = m_manager->GetDropfile();
    ASSERT_NE(drops, nullptr);
    // Each job carries an item id as its document id. The first five ids get an item below; kCard
    // + 9 gets none, so its job must survive.
    for (quint32 id : {kCard, kCard + 1, kCard + 2, kCard + 3, kCard + 4, kCard + 9}) {
        auto* job = new PageJob;
        job->m_docId = int(id);
        job->m_pageIndex = 0;
        drops->AddPageJob(job);
    }
    {
        C_TItem sprite(m_manager, kCard);
        sprite.SetType(1);
        Longs(&sprite, 5, {qint32(shown)});
        C_TItem discarded(m_manager, kCard + 1);
        discarded.SetType(1);
        Longs(&discarded, 5, {qint32(kept)});
        // A discarded item leaves its picture in place when destroyed, but its page job is
        // cancelled like the others'.
        discarded.MarkDiscarded();
        C_TItem plainImage(m_manager, kCard + 2);
        plainImage.SetType(1);
        Longs(&plainImage, 5, {qint32(named)});
        C_TItem streamItem(m_manager, kCard + 3);
        streamItem.SetType(7);
        Longs(&streamItem, 5, {qint32(stream)});
        C_TItem card(m_manager, kCard + 4);
        card.SetClass("Card");
        // The item takes over the script object: the count rises by one here and is back at its
        // start value after the block, where the items are destroyed.
        card.SetSynchObject(new C_OLKSynchObjectHybrid());
        EXPECT_EQ(LiveScriptObjects(), live + 1);
    }
    EXPECT_EQ(LiveScriptObjects(), live);
    // The shared picture of the local user and the stream go with their item; a discarded
    // item and a named picture leave theirs.
    EXPECT_FALSE(m_resources->HasResource(shown));
    EXPECT_TRUE(m_resources->HasResource(kept));
    EXPECT_TRUE(m_resources->HasResource(named));
    EXPECT_FALSE(m_resources->HasResource(stream));
    EXPECT_EQ(C_TDropfileProbe::PageJobDocs(*drops), QList<int>{int(kCard + 9)})
        << "each destroyed item cancels its document's conversion, and only its own";
}

TEST_F(Item, ScriptObjectAndClickCallback)
{
    C_TItem* card = Make(kCard, 1, 0, "Card");
    // The manager made it as the item came in.
    EXPECT_NE(card->GetSynchObject(false), nullptr);
    // Removes the object made earlier, so that the next call has to build one. True asks for
    // building when there is none, false only looks; a second call with true returns the same
    // object and the created count rises by one.
    card->DeleteSynchObject();
    const int created = GetInstanceCreatedCount(QStringLiteral("C_OLKSynchObject"));
    C_OLKSynchObject* object = card->GetSynchObject(true);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(card->GetSynchObject(true), object);
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_OLKSynchObject")), created + 1);
    card->DeleteSynchObject();
    EXPECT_EQ(card->GetSynchObject(false), nullptr);
    EXPECT_EQ(Make(kCard + 1, 2)->GetSynchObject(true), nullptr) << "no script class for its type, no script object";

    // With no callback set the answer is true.
    EXPECT_TRUE(card->CallClickCallback());
    // The callback is a function of the running script; its answer is the call's.
    C_TLUABridge* bridge = I_TPackageManager::Get()->GetCurrentPackage()->GetScriptBridge();
    lua_State* L = bridge ? bridge->GetLuaState() : nullptr;
    ASSERT_NE(L, nullptr) << "Main runs from the test script bundle";
    // The function notes the id it was given and returns the global clickAnswer, so the test can
    // change the answer later without defining the function again.
    ASSERT_EQ(luaL_dostring(L, "clickAnswer = false m = { f = function(id) clickedId = id return clickAnswer end }"), 0);
    card->SetClickCallback("m.f");
    TestSupport::TraceClear();
    EXPECT_FALSE(card->CallClickCallback());
    ASSERT_EQ(luaL_dostring(L, "clickAnswer = true"), 0);
    EXPECT_TRUE(card->CallClickCallback());
    lua_getglobal(L, "clickedId");
    EXPECT_EQ(lua_tointeger(L, -1), lua_Integer(kCard));
    // Removes the value pushed by lua_getglobal, leaving the script's stack as it was found.
    lua_pop(L, 1);
    // The trace was cleared after the callback was set, so the two entries are the two clicks, one
    // for each answer.
    EXPECT_EQ(TestSupport::Trace().count(QStringLiteral("C_TLUABridge::CallPropertyEvent(m.f,3355443)")), 2);
}
