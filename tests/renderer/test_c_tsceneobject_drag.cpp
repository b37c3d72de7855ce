// Drag and drop of scene objects in the real view: the grab that lifts an object to the scene
// root, the release into a container, on top of the object below or clamped into the scene,
// the events and the drop's line, zones, hands of cards, and the drops of DropIt and of a
// forced acquisition; with script handlers that delete what the drop still uses.
#include "c_tdragworld.h"

#include "c_olksynchobject.h"
#include "c_tinputprobe.h"
#include "c_tlogfile.h"
#include "c_troom.h"
#include "c_trendererdisplay.h"
#include "s_taskacquire.h"
#include "s_taskrelease.h"

#include <QRect>

#include <cmath>

namespace {
using C_TItemFlags = C_TItem;
// Short names for the item flags listed in the Box calls. An item built without kMove cannot be
// grabbed, so the tests that lift an object list it.
constexpr int kMove = C_TItemFlags::FLAG_MOVE;
constexpr int kFocus = C_TItemFlags::FLAG_FOCUS;
constexpr int kContainer = C_TItemFlags::FLAG_CONTAINER;
constexpr int kLinkable = C_TItemFlags::FLAG_LINKABLE;
// With this flag the drop's height counts from the object below: over an object at z 10 the item
// ends at 10 + 32 = 42.
constexpr int kOnTop = C_TItemFlags::FLAG_RELEASE_ON_TOP;
constexpr int kIso = C_TItemFlags::FLAG_3D_ISO;
constexpr int kPrivate = C_TItemFlags::FLAG_PRIVATE_ZONE;
constexpr int kHand = C_TItemFlags::FLAG_HAND_LAYOUT;

// The item ids a sent record describes, read back into a free-standing item.
quint32 RecordId(const S_TMessage* message)
{
    // A message without an item gives 0, as does a record that cannot be read back, so a bad
    // record shows up in the compared lists as id 0 instead of vanishing from them.
    const auto* release = dynamic_cast<const S_TItemMessage*>(message);
    if (!release || !release->m_item) return 0;
    C_TItem item(nullptr, 0);
    // The id is taken from the serialized form and not straight from m_item, so the comparison
    // covers what a receiver would read.
    return item.Deserialize(release->m_item->Serialize()) ? item.GetID() : 0;
}
}  // namespace

// Adds the helpers that run one drop and read back what it sent. Scene coordinates have their
// origin at the centre of the view, so with 800 by 600 pixels the scene point (210, 10) is pixel
// (610, 310); the numbers in the tests rest on this.
class SceneObjectDrag : public C_TDragWorld
{
protected:
    // Items and objects are looked up by id, so ids must differ within a test. Tests that loop
    // over cases count up from one of these or start at kFirst + 100, 200 or 300.
    static constexpr quint32 kObject = kFirst;
    static constexpr quint32 kK = kFirst + 1;
    static constexpr quint32 kK2 = kFirst + 2;
    static constexpr quint32 kB = kFirst + 3;
    static constexpr quint32 kZone = kFirst + 4;

    // A grab from the object's own screen point, then the release.
    bool Drop(quint32 id, bool releaseItem = false)
    {
        C_TSceneObject* object = Object(id);
        EXPECT_NE(object, nullptr) << id;
        if (!object) return false;
        // The pixel comes from the global position, as the object may still sit under a parent.
        // Grabbing exactly there makes the offset to the pointer zero, so the release happens
        // where the object stood and a different end position comes from the drop's own rules.
        const QPoint at = ScenePixel(Global(object).x(), Global(object).y());
        object->Grab(1, at.x(), at.y());
        return object->Release(releaseItem);
    }
    // One message can ask for several items, so the lists are joined in the order they were sent;
    // an item asked for twice appears twice.
    QList<quint32> AcquiredIds()
    {
        QList<quint32> ids;
        for (const S_TMessage* m : Sent(S_TAskAcquire::kType))
            if (const auto* ask = dynamic_cast<const S_TAskAcquire*>(m)) ids += QList<quint32>(ask->m_itemsID.begin(), ask->m_itemsID.end());
        return ids;
    }
    QList<quint32> ReleasedIds()
    {
        QList<quint32> ids;
        for (const S_TMessage* m : Sent(S_TAskRelease::kType)) ids << RecordId(m);
        return ids;
    }
    // Builds the expected log line of a drop. An item deleted before the line is written is logged
    // with id 0, so a caller passes 0 for it.
    static QString Line(quint32 id, const QString& rest)
    {
        return QStringLiteral("SCRIPT Object ID : %1 release on %2").arg(id).arg(rest);
    }
};

// ---- the grab ---------------------------------------------------------------------------------

TEST_F(SceneObjectDrag, GrabLiftsTheObjectWithItsOffsetOnce)
{
    // The offset is checked through a LOG3 line, so that level must be on before the first grab.
    C_TLogFile::GetInstance()->EnableLog3(true);
    struct S_TCase
    {
        const char* name;
        bool origin;  // property 9 = (20, 10)
        const char* anchor;
    } cases[] = {
        {"from the pointer", false, "LOG3 Draging Anchor (-10, 0)"},
        {"from the origin position", true, "LOG3 Draging Anchor (20, 10)"},
    };
    quint32 id = kObject;
    // Both objects stand at pixel (400, 300) and are grabbed at (410, 300). Without an origin the
    // offset is object minus pointer, 400 - 410 = -10; with the origin property set, its two
    // values are used instead.
    for (const S_TCase& c : cases) {
        C_TItem* item = Box(++id, kSceneItem, 0, 0, 100, 100, 5, {kMove});
        if (c.origin) {
            C_TProperty* origin = item->CreateProperty(I_TProperty::PROPERTY_ORIGIN_POSITION, I_TProperty::TLong, 2, false);
            ASSERT_NE(origin, nullptr);
            origin->SetLong(0, 20, true);
            origin->SetLong(1, 10, true);
        }
        C_TSceneObject* object = item->GetSceneObject();
        // Reading the log also empties it. This discards what building the item logged, and the
        // same effect lets the check after the second grab expect nothing.
        LogLines(QString());
        // The result does not tell whether the object is held: it is false for this successful
        // grab and also for the refused ones in the next test. The z, the dragging flag and the
        // pointer are therefore checked on their own.
        EXPECT_FALSE(object->Grab(1, 410, 300)) << c.name;
        EXPECT_EQ(Element(item, I_TProperty::PROPERTY_POSITION_VALUE, 2), float(C_TSceneObject::DRAG_Z)) << c.name;
        EXPECT_EQ(LogLines(QStringLiteral("Draging Anchor")), QStringList{QLatin1String(c.anchor)}) << c.name;
        EXPECT_TRUE(object->IsDragging());
        EXPECT_EQ(object->GetGrabbingPointer(), 1);

        // Held: a second grab changes nothing.
        EXPECT_FALSE(object->Grab(2, 0, 0)) << c.name;
        EXPECT_EQ(object->GetGrabbingPointer(), 1);
        // A second grab that got through would log a new offset for pixel (0, 0).
        EXPECT_TRUE(LogLines(QStringLiteral("Draging Anchor")).isEmpty()) << c.name;
        EXPECT_TRUE(AcquiredIds().isEmpty()) << "the local user's item is asked for nothing";
    }
}

TEST_F(SceneObjectDrag, GrabIsRefusedForAFixedObjectAndWhileTheSceneDragScrolls)
{
    // No kMove here, so the grab must leave no trace: the pointer keeps its idle value -1 and z
    // stays 5 instead of rising to DRAG_Z.
    C_TItem* fixed = Box(kObject, kSceneItem, 0, 0, 100, 100, 5);
    EXPECT_FALSE(fixed->GetSceneObject()->Grab(1, 400, 300));
    EXPECT_FALSE(fixed->GetSceneObject()->IsDragging());
    EXPECT_EQ(fixed->GetSceneObject()->GetGrabbingPointer(), -1);
    EXPECT_EQ(Element(fixed, I_TProperty::PROPERTY_POSITION_VALUE, 2), 5.0f);

    C_TItem* movable = Box(kK, kSceneItem, 0, 0, 100, 100, 5, {kMove});
    ASSERT_TRUE(Display()->IsDragScrollOn());
    m_scene->SetClippingArea(QRect(0, 0, 800, 600));
    S_TPointerSlot& slot = C_TInputProbe::Slot(0);
    // The press at x 100 misses both objects, which cover 350 to 450, so the update starts
    // scrolling the scene.
    slot.m_x = 100;
    slot.m_y = 300;
    slot.m_pressed = true;
    slot.m_transitions = 1;
    m_scene->Update(kStepMs);
    ASSERT_TRUE(m_scene->IsDragScrolling());
    // This object has kMove, so the scroll in progress is what makes the grab fail.
    EXPECT_FALSE(movable->GetSceneObject()->Grab(1, 400, 300));
    EXPECT_FALSE(movable->GetSceneObject()->IsDragging());
    EXPECT_EQ(Element(movable, I_TProperty::PROPERTY_POSITION_VALUE, 2), 5.0f);
}

TEST_F(SceneObjectDrag, AGrabbedChildOfAContainerMovesToTheSceneRootWhereItIs)
{
    Box(kK, kSceneItem, 200, 0, 300, 200, 0, {kContainer});
    C_TItem* child = Box(kObject, kK, 10, 10, 100, 100, 1, {kMove});
    C_TSceneObject* object = child->GetSceneObject();
    ASSERT_EQ(object->GetParentObject(), Object(kK));
    // The pixel is the child's own global point, 200 + 10 and 0 + 10 from the centre. Moving to
    // the root must turn the local (10, 10) into (210, 10), or the object would jump on screen.
    object->Grab(1, 610, 310);
    EXPECT_EQ(child->GetParentID(), kSceneItem);
    EXPECT_EQ(object->GetParentObject(), nullptr);
    EXPECT_EQ(Global(object), QPointF(210, 10));
}

TEST_F(SceneObjectDrag, AnotherUsersItemIsAskedForAndStaysWhereItIs)
{
    Box(kK, kSceneItem, 200, 0, 300, 200, 0, {kContainer});
    C_TItem* theirs = Box(kObject, kK, 10, 10, 100, 100, 3, {kMove}, kOther);
    C_TSceneObject* object = theirs->GetSceneObject();
    // Nothing is lifted before the ownership arrives: the grab sends one request and returns true,
    // while parent and z stay as they were.
    EXPECT_TRUE(object->Grab(1, 610, 310));
    EXPECT_EQ(theirs->GetParentID(), kK);
    EXPECT_EQ(object->GetParentObject(), Object(kK));
    EXPECT_EQ(object->GetZ(), 3);
    EXPECT_EQ(AcquiredIds(), QList<quint32>{kObject});
    EXPECT_EQ(Sent(S_TAskAcquire::kType).size(), 1);
}

// Script pointers out of the slot range are stored and break nothing.
TEST_F(SceneObjectDrag, GrabWithAnyPointerNumberIsStored)
{
    for (int pointer : {-1, 1000}) {
        // The mask keeps the ids small and distinct: -1 gives 255 and so kObject + 256, 1000 gives
        // 232 and so kObject + 233.
        C_TItem* item = Box(kObject + quint32(pointer & 0xFF) + 1, kSceneItem, 0, 0, 100, 100, 5, {kMove});
        C_TSceneObject* object = item->GetSceneObject();
        object->Grab(pointer, 400, 300);
        // For -1 the stored number equals the idle value, so a held object can be told from a free
        // one by IsDragging but not by its pointer.
        EXPECT_EQ(object->GetGrabbingPointer(), pointer);
        EXPECT_TRUE(object->IsDragging());
        object->Release(false);
        EXPECT_EQ(object->GetGrabbingPointer(), -1);
        EXPECT_FALSE(object->IsDragging());
        EXPECT_EQ(object->GetZ(), C_TSceneObject::kReleaseZ) << pointer;
    }
}

// ---- the release --------------------------------------------------------------------------

TEST_F(SceneObjectDrag, ADropIntoAContainerAttachesItAndTellsBothSides)
{
    Box(kK, kSceneItem, 200, 0, 300, 200, 0, {kContainer, kFocus});
    // The container covers x 50 to 350 and y -100 to 100, so the item's point lies inside it, and
    // its width of 300 exceeds the item's 100.
    C_TItem* item = Box(kObject, kSceneItem, 210, 10, 100, 100, 0, {kMove, kLinkable});
    C_TSceneObject* object = item->GetSceneObject();
    ReleaseLines();
    object->Grab(1, 610, 310);
    object->Release(false);

    EXPECT_EQ(object->GetParentObject(), Object(kK));
    EXPECT_EQ(item->GetParentID(), kK);
    // The position is now in the container's frame: 210 - 200 = 10.
    EXPECT_EQ(object->GetPos(), QPointF(10, 10));
    EXPECT_EQ(object->GetZ(), 32);
    EXPECT_EQ(Element(item, I_TProperty::PROPERTY_POSITION_VALUE, 2), 32.0f);
    EXPECT_FALSE(object->IsDragging());
    EXPECT_EQ(Notes(), QStringList{QStringLiteral("OnAttach %1 %2 610 310").arg(kObject).arg(kK)}) << "at once";
    DeliverEvents();
    // Reading the notes does not clear them, so mid(1) skips the OnAttach note. The order of ids
    // differs: OnAttach names the item first, OnDrop the container.
    EXPECT_EQ(Notes().mid(1), QStringList{QStringLiteral("OnDrop %1 %2").arg(kK).arg(kObject)}) << "at the next update";
    EXPECT_EQ(ReleaseLines(), QStringList{Line(kObject, QStringLiteral("10, 10 z : 32 r : 0 parent %1 z=0 on top of null").arg(kK))});
    EXPECT_TRUE(ReleasedIds().isEmpty()) << "a drag's release keeps the item";
}

TEST_F(SceneObjectDrag, WithoutAWiderContainerItLandsOnTopOfTheObjectBelow)
{
    // As wide as the item, 100 against 100, so it does not take the item in although it is a
    // container and twice as high.
    Box(kK, kSceneItem, 0, 0, 100, 200, 10, {kContainer});
    C_TItem* item = Box(kObject, kSceneItem, 0, 0, 100, 100, 0, {kMove, kLinkable, kOnTop});
    ReleaseLines();
    Drop(kObject);
    C_TSceneObject* object = item->GetSceneObject();
    EXPECT_EQ(object->GetParentObject(), nullptr) << "not strictly wider: no container";
    EXPECT_EQ(item->GetParentID(), kSceneItem);
    EXPECT_EQ(object->GetZ(), 42);
    EXPECT_EQ(ReleaseLines(), QStringList{Line(kObject, QStringLiteral("0, 0 z : 42 r : 0 parent null on top of %1 z=10").arg(kK))});
}

TEST_F(SceneObjectDrag, OfTwoOverlappingContainersTheOneDrawnOnTopWins)
{
    // Listed first, drawn on top.
    Box(kK2, kSceneItem, 0, 0, 400, 400, 8, {kContainer});
    // Both containers hold the point (20, 0): this one covers x -150 to 250, the other -200 to
    // 200. The height decides, 8 over 5, and the final x confirms it: 20 under kK2, where it would
    // be -30 under this one.
    Box(kK, kSceneItem, 50, 0, 400, 400, 5, {kContainer});
    C_TItem* item = Box(kObject, kSceneItem, 20, 0, 100, 100, 0, {kMove, kLinkable});
    Drop(kObject);
    EXPECT_EQ(item->GetParentID(), kK2);
    EXPECT_EQ(item->GetSceneObject()->GetPos(), QPointF(20, 0));
}

TEST_F(SceneObjectDrag, AReleaseOutsideTheSceneIsClampedToItsLastPixel)
{
    m_widget->setGeometry(0, 0, 100, 100);
    Pump();
    Step();
    ASSERT_EQ(m_scene->GetScreenWidth(), 100);
    // The view now spans x -50 to 49. The object at 70 is released at pixel 120, outside it, and
    // is brought back to 49.
    C_TItem* item = Box(kObject, kSceneItem, 70, 0, 20, 20, 0, {kMove});
    Drop(kObject);
    C_TSceneObject* object = item->GetSceneObject();
    EXPECT_EQ(object->GetPos(), QPointF(49, 0));
    EXPECT_EQ(object->GetParentObject(), nullptr);
    EXPECT_EQ(Element(item, I_TProperty::PROPERTY_POSITION_VALUE, 0), 49.0f);

    // The constraint area replaces the scene's bounds.
    m_scene->SetContraintAreaRect(-20, -20, 30, 30);
    m_scene->SetContraintAreaActivatedFlag(true);
    object->MoveTo(-45, 40);
    // The area's last two numbers are a width and a height, so its last pixel is -20 + 30 - 1 = 9.
    // The drop at (-45, 40) is therefore brought to (-20, 9).
    Drop(kObject);
    EXPECT_EQ(object->GetPos(), QPointF(-20, 9));
}

TEST_F(SceneObjectDrag, OnAnEmptyTableA3DIsoObjectGoesHigher)
{
    const struct
    {
        bool iso;
        int z;
    } cases[] = {{true, 1024}, {false, 32}};
    quint32 id = kObject;
    for (const auto& c : cases) {
        // A braced list cannot stand in a conditional expression, so both are named first; their
        // arrays live as long as these names, which covers the Box call.
        std::initializer_list<int> iso{kMove, kIso}, plain{kMove};
        C_TItem* item = Box(++id, kSceneItem, 0, 0, 50, 50, 0, c.iso ? iso : plain);
        Drop(id);
        EXPECT_EQ(item->GetSceneObject()->GetZ(), c.z) << c.iso;
        // Hidden so that the next case, at the same place, finds an empty table again.
        item->GetSceneObject()->SetVisible(false);
    }
}

TEST_F(SceneObjectDrag, TheZoneComesFromTheLayerBelowInTheCommonZone)
{
    ASSERT_EQ(C_TRoom::GetCurrentZone(), C_TItem::zoneDefault);
    C_TItem* alone = Box(kObject, kSceneItem, 300, 0, 50, 50, 0, {kMove});
    ASSERT_TRUE(alone->SetZone(2));
    Drop(kObject);
    EXPECT_EQ(alone->GetZone(), C_TItem::zoneDefault) << "no layer below";

    // Covers x -300 to -100, clear of the first object at 300, so the two halves of the test do
    // not meet.
    C_TItem* layer = Box(kK, kSceneItem, -200, 0, 200, 200, 0);
    ASSERT_TRUE(layer->SetZone(3));
    C_TItem* item = Box(kB, kSceneItem, -200, 0, 50, 50, 0, {kMove});
    Settle();
    Drop(kB);
    EXPECT_EQ(item->GetZone(), 3);
}

// ---- hands ----------------------------------------------------------------------------------

TEST_F(SceneObjectDrag, ACardDroppedInTheOwnHandIsLaidBesideTheCardBelowAndStaysOwned)
{
    Box(kZone, kSceneItem, 0, 0, 800, 300, 0, {kContainer, kPrivate});
    Box(kB, kZone, -100, 0, 100, 150, 1, {kHand});
    C_TItem* card = Box(kObject, kSceneItem, -60, 0, 100, 150, 0, {kMove, kLinkable, kHand});
    Settle();
    ClearSent();
    Drop(kObject, true);
    C_TSceneObject* object = card->GetSceneObject();
    EXPECT_EQ(card->GetParentID(), kZone);
    // In a hand the card ends at z 1, not at 32 as in a plain container.
    EXPECT_EQ(object->GetZ(), 1);
    // The card was dropped at -60, to the right of the one at -100, so it is laid on that side at
    // the spacing of 160. The neighbour's position is read after the drop, since arranging may
    // move it too.
    EXPECT_EQ(object->GetPos().x(), Object(kB)->GetPos().x() + 160);
    EXPECT_EQ(card->GetOwner(), kLocal);
    EXPECT_TRUE(ReleasedIds().isEmpty()) << "kept in the own hand";

    // Out of the hand, the drop gives it back.
    object->MoveTo(object->GetPos().x(), 250);
    Settle();
    // At y 250 the card is past the zone's lower edge at 150, so no container is found and the
    // release goes through.
    Drop(kObject, true);
    EXPECT_EQ(card->GetParentID(), kSceneItem);
    EXPECT_EQ(ReleasedIds(), QList<quint32>{kObject});
    // The notes cover both drops, so a single entry also shows that the first one, kept in the
    // hand, did not call the handler.
    EXPECT_EQ(Notes().filter(QStringLiteral("BeforeRelease")), QStringList{QStringLiteral("BeforeRelease %1").arg(kObject)});
}

// Hand cards wider than twice the spacing overlap whatever their order; cards that compare
// equal (a hand whose zone has no owner) would push each other on without end.
TEST_F(SceneObjectDrag, EachWideCardIsArrangedAtMostOnce)
{
    // The second round gives the zone no owner, the case in which the cards compare equal. The
    // cast keeps both list elements of one type, which the braced range needs.
    for (quint64 owner : {kLocal, quint64(0)}) {
        const quint32 base = kFirst + (owner ? 100 : 200);
        Box(base, kSceneItem, 0, 0, 1600, 300, 0, {kContainer, kPrivate}, owner);
        Box(base + 1, base, 0, 0, 400, 150, 1, {kHand});
        C_TItem* card = Box(base + 2, kSceneItem, 10, 0, 400, 150, 0, {kMove, kLinkable, kHand});
        Settle();
        Drop(base + 2);
        const double below = Object(base + 1)->GetPos().x();
        const double dropped = card->GetSceneObject()->GetPos().x();
        EXPECT_EQ(card->GetParentID(), base) << owner;
        // Together with the limits below this leaves two outcomes: the dropped card moves to 0 +
        // 160 = 160 and the other stays at 0, or it is pushed on once to 160 + 160 = 320. Another
        // round would take the dropped card to 480.
        EXPECT_EQ(std::abs(below - dropped), 160) << owner;
        EXPECT_TRUE(below == 0 || below == 320) << "moved once at most: " << below;
        EXPECT_TRUE(dropped == 10 || dropped == 160) << "moved once at most: " << dropped;
        // Out of the way of the next row.
        Object(base)->SetVisible(false);
        Object(base + 1)->SetVisible(false);
        card->GetSceneObject()->SetVisible(false);
    }
}

// ---- drops that are not a drag's ----------------------------------------------------------

TEST_F(SceneObjectDrag, DropItAndAForcedAcquisitionReleaseTheItem)
{
    C_TItem* dropped = Box(kObject, kSceneItem, 100, 50, 50, 50, 0, {kMove});
    ReleaseLines();
    // No grab comes first, so the drop works from where the object stands, and the item is given
    // back without a release flag from the caller.
    dropped->GetSynchObject(true)->DropIt();
    EXPECT_EQ(ReleaseLines(), QStringList{Line(kObject, QStringLiteral("100, 50 z : 32 r : 0 parent null on top of null"))});
    EXPECT_EQ(ReleasedIds(), QList<quint32>{kObject});

    // Clears the first item's release message, so that the list at the end holds the forced one
    // alone.
    ClearSent();
    C_TItem* forced = Box(kK, kSceneItem, -100, 50, 50, 50, 0, {kMove}, kOther);
    forced->MarkPendingAcquire();
    // The item was marked as pending beforehand, so its arrival ends in a drop: Acquire returns
    // false and the item is given back at once.
    EXPECT_FALSE(forced->Acquire(kLocal));
    EXPECT_EQ(ReleaseLines(), QStringList{Line(kK, QStringLiteral("-100, 50 z : 32 r : 0 parent null on top of null"))});
    EXPECT_EQ(ReleasedIds(), QList<quint32>{kK});
}

// A drop without a grab finds the object still under its parent: the drop point is global,
// and the object keeps it whether it leaves the parent (its own item) or stays (another
// user's, whose parent it may not change).
TEST_F(SceneObjectDrag, ADropWithoutAGrabKeepsTheGlobalPositionUnderAMovedParent)
{
    // For a parent at (200, 0) turned by 90 degrees, the local (10, 0) becomes (0, 10) and the
    // global point (200, 10). A child that leaves takes that point as its position; one that stays
    // keeps (10, 0).
    const struct
    {
        const char* name;
        quint64 owner;
        double rotation;  // the container's
        QPointF local;   // the child's, before the drop
        bool releaseItem;
        bool staysUnder;
        QPointF pos;  // after the drop, in the frame of its parent then
    } cases[] = {
        {"own item, forced drop", kLocal, 0, {10, 10}, true, false, {210, 10}},
        {"own item under a turned parent", kLocal, 90, {10, 0}, true, false, {200, 10}},
        {"another user's item", kOther, 0, {10, 10}, false, true, {10, 10}},
        {"another user's item under a turned parent", kOther, 90, {10, 0}, true, true, {10, 0}},
    };
    quint32 id = kFirst + 300;
    for (const auto& c : cases) {
        // Two ids are used up per case, so no case meets the items of an earlier one.
        const quint32 parentId = ++id, childId = ++id;
        C_TItem* parent = Box(parentId, kSceneItem, 200, 0, 300, 200, 0, {kContainer});
        parent->GetSceneObject()->SetAngle(c.rotation);
        C_TItem* child = Box(childId, parentId, c.local.x(), c.local.y(), 50, 50, 1, {kMove}, c.owner);
        C_TSceneObject* object = child->GetSceneObject();
        ASSERT_EQ(object->GetParentObject(), Object(parentId)) << c.name;
        const QPointF before = Global(object);
        // QPointF compares approximately, so the rounding of a quarter turn does not fail the
        // check.
        ASSERT_EQ(before, c.rotation == 0 ? QPointF(210, 10) : QPointF(200, 10)) << c.name;

        object->Release(c.releaseItem);
        EXPECT_EQ(object->GetParentObject(), c.staysUnder ? Object(parentId) : nullptr) << c.name;
        EXPECT_EQ(object->GetPos(), c.pos) << c.name;
        EXPECT_EQ(Global(object), before) << c.name;
        // The item's property must follow the object in the same frame, local or global, as its
        // parent after the drop.
        EXPECT_EQ(Element(child, I_TProperty::PROPERTY_POSITION_VALUE, 0), float(c.pos.x())) << c.name;
        EXPECT_EQ(Element(child, I_TProperty::PROPERTY_POSITION_VALUE, 1), float(c.pos.y())) << c.name;
        // Out of the way of the next case.
        Object(parentId)->SetVisible(false);
        object->SetVisible(false);
    }
}

// ---- script handlers inside the drop ------------------------------------------------------

TEST_F(SceneObjectDrag, AnAttachHandlerThatDeletesTheDroppedItem)
{
    Box(kK, kSceneItem, 200, 0, 300, 200, 0, {kContainer});
    C_TItem* item = Box(kObject, kSceneItem, 210, 10, 100, 100, 0, {kMove, kLinkable});
    C_TSceneObject* object = item->GetSceneObject();
    DeleteIn("OnAttach", kObject, {kObject});
    object->Grab(1, 610, 310);
    ReleaseLines();
    // The handler deletes the item while Release is still running on its object, so the rest of
    // the drop has to cope without the item.
    object->Release(true);
    EXPECT_EQ(Item(kObject), nullptr);
    EXPECT_TRUE(Object(kK)->GetChildObjects().isEmpty());
    EXPECT_TRUE(ReleasedIds().isEmpty()) << "a deleted item is not given back";
    const QStringList lines = ReleaseLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("SCRIPT Object ID : 0 release on"))) << lines[0].toStdString();
    // Further frames run with the item gone, so that anything in the scene still pointing to it
    // would be used here.
    Steps(3);
}

TEST_F(SceneObjectDrag, AnAttachHandlerThatDeletesTheContainer)
{
    Box(kK, kSceneItem, 200, 0, 300, 200, 0, {kContainer});
    C_TItem* item = Box(kObject, kSceneItem, 210, 10, 100, 100, 0, {kMove, kLinkable});
    // The container goes after it was chosen as the new parent. The item must not go with it: it
    // falls back to the scene at its global (210, 10), not at the local (10, 10).
    DeleteIn("OnAttach", kObject, {kK});
    ReleaseLines();
    Drop(kObject, true);
    EXPECT_EQ(Item(kK), nullptr);
    EXPECT_EQ(item->GetParentID(), kSceneItem);
    EXPECT_EQ(item->GetSceneObject()->GetParentObject(), nullptr);
    EXPECT_EQ(item->GetSceneObject()->GetZ(), 32);
    EXPECT_EQ(ReleaseLines(), QStringList{Line(kObject, QStringLiteral("210, 10 z : 32 r : 0 parent null on top of null"))});
    EXPECT_EQ(ReleasedIds(), QList<quint32>{kObject});
    Steps(3);
}

TEST_F(SceneObjectDrag, AnAttachHandlerThatDeletesTheObjectBelow)
{
    Box(kB, kSceneItem, 0, 0, 100, 200, 10);
    C_TItem* item = Box(kObject, kSceneItem, 0, 0, 100, 100, 0, {kMove, kLinkable, kOnTop});
    // OnAttach runs for a drop onto another object too, with no container involved. The height is
    // settled after the handler, so with kB gone it is 32 and not 10 + 32 = 42.
    DeleteIn("OnAttach", kObject, {kB});
    ReleaseLines();
    Drop(kObject);
    EXPECT_EQ(Item(kB), nullptr);
    EXPECT_EQ(item->GetSceneObject()->GetZ(), 32) << "nothing below any more";
    EXPECT_EQ(ReleaseLines(), QStringList{Line(kObject, QStringLiteral("0, 0 z : 32 r : 0 parent null on top of null"))});
    Steps(3);
}

TEST_F(SceneObjectDrag, AReleaseHandlerThatDeletesItsItem)
{
    Box(kB, kSceneItem, 0, 0, 100, 200, 10);
    C_TItem* item = Box(kObject, kSceneItem, 0, 0, 100, 100, 0, {kMove, kLinkable, kOnTop});
    C_TSceneObject* object = item->GetSceneObject();
    // This handler runs later in the drop than OnAttach, after the height was set, and removes
    // both the item and the object it was put on.
    DeleteIn("BeforeRelease", kObject, {kObject, kB});
    ReleaseLines();
    const QPoint at = ScenePixel(0, 0);
    object->Grab(1, at.x(), at.y());
    object->Release(true);
    EXPECT_EQ(Item(kObject), nullptr);
    EXPECT_EQ(Item(kB), nullptr);
    EXPECT_EQ(Notes().filter(QStringLiteral("BeforeRelease")).size(), 1);
    // The line mixes both states: z 42 was worked out while kB still existed, while the id and the
    // object below are read after the handler and come out as 0 and null.
    EXPECT_EQ(ReleaseLines(), QStringList{Line(0, QStringLiteral("0, 0 z : 42 r : 0 parent null on top of null"))});
    Steps(3);
}
