/*
 * Drives scene objects through fades, moves, parent links, item writes, docking, anchors and
 * tear-down, and checks the state each step leaves. Many tests use an object with neither scene
 * nor item, where Update(ms) alone moves time forward. Where a sprite must sit in a draw list,
 * S_TLoneScene supplies the scene that owns the objects. Where writes matter, PositionedItem
 * supplies an item whose four values Element reads back. Parent and anchor links are bare pointers
 * in both directions, so much of the code below destroys one end first and looks at the other.
 */
#include "c_tsceneobject.h"

#include "c_tcalltracerecorder.h"

#include "c_titem.h"
#include "c_titemsprite.h"
#include "c_tlogfile.h"
#include "c_tscene.h"
#include "c_tscenedrawlist.h"
#include "c_tsmallstack.h"
#include "i_tproperty.h"
#include "tinstancecounters.h"
#include "tloglevellines.h"

#include <gtest/gtest.h>

#include <QTransform>

#include <climits>
#include <memory>
#include <vector>

namespace {
using Object = C_TSceneObject;

// A scene of its own with its draw list, which owns and deletes the objects built in it.
struct S_TLoneScene
{
    // The scene member is already built when this body runs, because default member initialisers
    // come before it.
    S_TLoneScene() { scene->Init(); }
    std::unique_ptr<C_TScene> scene = std::make_unique<C_TScene>();
    // The returned pointer is borrowed: the scene deletes the object, so a test must not. The
    // object has a size but no sprite until CreateDummySprite is called.
    Object* Make(double w = 0, double h = 0)
    {
        Object* o = new Object(scene.get(), nullptr);
        o->SetSize(w, h);
        return o;
    }
};

// An item with the position property, as the item layer gives scene objects.
std::unique_ptr<C_TItem> PositionedItem(quint32 id)
{
    auto item = std::make_unique<C_TItem>(nullptr, id);
    // The four elements are x, y, z and angle, in that order.
    item->CreateProperty(I_TProperty::PROPERTY_POSITION_VALUE, I_TProperty::TDouble, 4, false);
    return item;
}

float Element(const C_TItem& item, int index)
{
    // Stays 0 if the read does not fill it, so a 0 alone does not prove that a value was stored.
    float v = 0;
    item.GetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, index, v);
    return v;
}

// ---- fades and moves

struct S_TFadeCase
{
    const char* name;
    bool pingPong;
    bool stopAtZero;
    // Level after each 125 ms frame, and the frame whose Update answers false (-1: none).
    std::vector<double> levels;
    int falseAt;
};

TEST(SceneObjectFrame, FadesRunAtTheirSpeedAndEndAsAsked)
{
    // A speed of -2 per second changes the level by 0.25 in 125 ms. Ping-pong turns round at 0,
    // climbs back to 1 and rests there, while stop at zero ends with a false answer in frame 3,
    // counted from 0.
    const S_TFadeCase cases[] = {
        {"down", false, false, {0.75, 0.5, 0.25, 0, 0, 0}, -1},
        {"ping-pong", true, false, {0.75, 0.5, 0.25, 0, 0.25, 0.5, 0.75, 1, 1}, -1},
        {"stop at zero", false, true, {0.75, 0.5, 0.25, 0}, 3},
    };
    for (const S_TFadeCase& c : cases) {
        Object o(nullptr, nullptr);
        // A base alpha other than 255 shows that the fade scales it: level 0.75 gives 150 and 0.25
        // gives 50, while the base itself stays 200.
        o.SetColorRGBA(255, 255, 255, 200);
        o.SetFading(1, -2, c.stopAtZero);
        o.SetFadePingPong(c.pingPong);
        for (size_t i = 0; i < c.levels.size(); ++i) {
            const bool kept = o.Update(125);
            // With falseAt at -1 no frame index matches, so each Update must answer true.
            EXPECT_EQ(kept, int(i) != c.falseAt) << c.name << " frame " << i;
            if (!kept) break;
            EXPECT_NEAR(o.GetFadeLevel(), c.levels[i], 1e-9) << c.name << " frame " << i;
            EXPECT_EQ(o.GetColor().alpha(), int(200 * o.GetFadeLevel())) << c.name << " frame " << i;
        }
    }
}

TEST(SceneObjectFrame, AFadeOfMinusTwoReachesZeroAfterHalfASecond)
{
    Object o(nullptr, nullptr);
    o.SetFading(1, -2, true);
    EXPECT_TRUE(o.Update(250));
    EXPECT_EQ(o.GetFadeLevel(), 0.5);
    // Here false means the object wants to be deleted, not that the update failed.
    EXPECT_FALSE(o.Update(250)) << "stop at zero asks to be deleted in the frame that reaches 0";
    Object still(nullptr, nullptr);
    still.SetFading(1, -2, false);
    EXPECT_TRUE(still.Update(500));
    EXPECT_EQ(still.GetFadeLevel(), 0);
    // Reaching 0 also clears the speed, so the fade does not run on below zero.
    EXPECT_EQ(still.GetFadeSpeed(), 0);
    EXPECT_FALSE(still.IsVisible()) << "faded out";
    EXPECT_EQ(still.GetColor().alpha(), 0);
}

TEST(SceneObjectFrame, AFadedOutObjectHoldsItsMoveUntilItShowsAgain)
{
    Object o(nullptr, nullptr);
    // Sixty units in 60 ms make one unit per millisecond, so positions below equal the time that
    // counted.
    o.StartMoveTo(60, 0, 60);
    o.SetFading(0, 0, false);
    o.Update(30);
    EXPECT_EQ(o.GetPos(), QPointF(0, 0)) << "level 0 freezes the move";
    o.SetFading(1, 0, false);
    // The 30 ms spent at level 0 are not made up for: this step brings the object to 30, not 60.
    o.Update(30);
    EXPECT_EQ(o.GetPos(), QPointF(30, 0));
    o.Update(30);
    EXPECT_EQ(o.GetPos(), QPointF(60, 0)) << "on target at the second 30 ms step";
    EXPECT_EQ(o.GetMoveDuration(), 0);
    // A further step after arrival must not carry the object past its target.
    o.Update(30);
    EXPECT_EQ(o.GetPos(), QPointF(60, 0));
}

TEST(SceneObjectFrame, RemoteMovesAndTurnsGlideAndFinishOnDemand)
{
    Object o(nullptr, nullptr);
    o.StartRotateTo(90);
    o.StartMoveTo(0.1, 0.7, Object::kRemoteMoveMs);
    o.Update(20);
    // A third of the turn is done after 20 ms, which at an even pace makes 60 ms for the whole.
    EXPECT_NEAR(o.GetAngle(), 30, 1e-9);
    // Puts both the move and the turn on their targets. Adding up steps could drift, as 0.1 and
    // 0.7 have no exact binary form.
    o.FinishMoves();
    EXPECT_EQ(o.GetPos(), QPointF(0.1, 0.7)) << "exactly the target";
    EXPECT_EQ(o.GetAngle(), 90);
    // A long step afterwards shows that no rest of either motion was left running.
    o.Update(1000);
    EXPECT_EQ(o.GetPos(), QPointF(0.1, 0.7));
    EXPECT_EQ(o.GetAngle(), 90);

    // A hidden object neither fades nor moves.
    o.StartMoveTo(200, 0, 60);
    o.SetFading(1, -1, false);
    o.SetVisible(false);
    // If time counted while hidden, these 60 ms would complete the move and lower the fade level
    // to 0.94.
    o.Update(60);
    EXPECT_EQ(o.GetPos(), QPointF(0.1, 0.7));
    EXPECT_EQ(o.GetFadeLevel(), 1);
}

// ---- the chain

TEST(SceneObjectChain, GlobalPlaceAngleAndZComeThroughTheParents)
{
    Object parent(nullptr, nullptr);
    Object child(nullptr, nullptr);
    parent.MoveTo(100, 0);
    parent.SetAngle(90);
    parent.SetZ(7);
    child.MoveTo(10, 0);
    child.SetZ(5);
    // With true the child's own values stay as they are and are now read relative to the parent;
    // with false they are recalculated to keep its place on the table.
    child.SetParentObject(&parent, true);
    QPointF p;
    double a = 0;
    child.GetGlobalTransform(p, a);
    // The parent's quarter turn takes (10, 0) to (0, 10), and its position adds (100, 0). The
    // tolerance absorbs the rounding of sine and cosine.
    EXPECT_NEAR(p.x(), 100, 1e-9);
    EXPECT_NEAR(p.y(), 10, 1e-9);
    EXPECT_EQ(a, 90);
    EXPECT_EQ(child.GetGlobalZ(), 12);
    EXPECT_EQ(parent.GetGlobalZ(), 7);
}

TEST(SceneObjectChain, LeavingAParentSquaresAnglesNearARightAngle)
{
    const struct
    {
        double in, out;
    } cases[] = {{93.5, 90}, {84, 84}, {-3, 360}, {0, 0}, {4.9, 0}, {185, 180}, {174, 174}};
    // Angles up to 5 degrees from a right angle snap to it: 185 becomes 180, while 84 and 174 are
    // 6 away and stay. A child at -3 ends at 360 rather than 0.
    for (const auto& c : cases) {
        Object parent(nullptr, nullptr);
        Object child(nullptr, nullptr);
        child.SetParentObject(&parent, true);
        child.SetAngle(c.in);
        child.SetParentObject(nullptr, false);
        EXPECT_EQ(child.GetAngle(), c.out) << c.in;
    }
}

TEST(SceneObjectChain, AChangeOfParentKeepsThePlaceOnTheTable)
{
    C_TLogFile* log = C_TLogFile::GetInstance();
    ASSERT_NE(log, nullptr);
    // The log is a shared instance, so its switch is remembered here and put back at the end for
    // the tests that follow.
    const bool log3 = log->IsLog3Enabled();
    log->EnableLog3(true);
    // Empties the collected lines, so the check below sees just what this change of parent logs.
    TestLogLines::TakeLevelAndText();

    Object parent(nullptr, nullptr);
    Object child(nullptr, nullptr);
    parent.MoveTo(100, 0);
    child.MoveTo(110, 0);
    child.SetParentObject(&parent, false);
    EXPECT_EQ(child.GetPos(), QPointF(10, 0));
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains(
        QStringLiteral("LOG3 LinkChanged old pos =(110,0) - new pos = (10,0)")));

    // Under a turned parent, then back to the table.
    Object turned(nullptr, nullptr);
    turned.MoveTo(0, 50);
    turned.SetAngle(90);
    // The child lies at (110, 0) on the table, which is (110, -50) from the new parent. Undoing
    // the quarter turn gives the local place (-50, -110) and the angle 0 - 90 = -90.
    child.SetParentObject(&turned, false);
    QPointF p;
    double a = 0;
    child.GetGlobalTransform(p, a);
    EXPECT_NEAR(p.x(), 110, 1e-9);
    EXPECT_NEAR(p.y(), 0, 1e-9);
    EXPECT_EQ(child.GetAngle(), -90);
    child.SetParentObject(nullptr, false);
    EXPECT_NEAR(child.GetPos().x(), 110, 1e-9);
    EXPECT_NEAR(child.GetPos().y(), 0, 1e-9);
    EXPECT_EQ(child.GetAngle(), 0);
    log->EnableLog3(log3);
}

// A peer's chain of any length is walked without recursion, and no walk can loop: built,
// walked and freed on a stack too small for a frame per level.
TEST(SceneObjectChain, LongChainsAreWalkedAndCyclesRefused)
{
    ASSERT_TRUE(C_TSmallStack::Run([] {
        constexpr int kDepth = C_TSmallStack::kDeepChain;
        std::vector<std::unique_ptr<Object>> chain;
        for (int i = 0; i < kDepth; ++i) {
            chain.push_back(std::make_unique<Object>(nullptr, nullptr));
            // Each link adds one unit to the right, so the leaf's global x equals the number of
            // objects in the chain.
            chain.back()->MoveTo(1, 0);
            // Two such values already overflow an int, so the walk has to clamp while it adds.
            chain.back()->SetZ(INT_MAX);
            if (i > 0) chain.back()->SetParentObject(chain[i - 1].get(), true);
        }
        chain.front()->SetPrivateZone(true);
        const Object& leaf = *chain.back();
        QPointF p;
        double a = 0;
        leaf.GetGlobalTransform(p, a);
        EXPECT_EQ(p, QPointF(kDepth, 0));
        EXPECT_EQ(leaf.GetGlobalZ(), INT_MAX) << "the sum is clamped";
        EXPECT_TRUE(leaf.IsInPrivateZone());
        chain.front()->SetPrivateZone(false);
        EXPECT_FALSE(leaf.IsInPrivateZone());
        // A zone in the middle covers itself and what hangs below it, but not the object just
        // above.
        chain[kDepth / 2]->SetPrivateZone(true);
        EXPECT_TRUE(leaf.IsInPrivateZone());
        EXPECT_FALSE(chain[kDepth / 2 - 1]->IsInPrivateZone());
        // The lower half moved to the top: out of the zone above it, still in its own.
        chain[kDepth / 2 + 1]->SetParentObject(nullptr, true);
        EXPECT_FALSE(leaf.IsInPrivateZone());
        chain[kDepth / 2 + 1]->SetParentObject(chain[kDepth / 2].get(), true);
        EXPECT_TRUE(leaf.IsInPrivateZone());
        // Moves the zone back from the middle to the root before the cycle checks.
        chain[kDepth / 2]->SetPrivateZone(false);
        chain.front()->SetPrivateZone(true);

        TestLogLines::TakeLevelAndText();
        // The root under its own leaf would close a ring, and a walk towards the top would never
        // end. The call leaves the parent null and logs a warning.
        chain.front()->SetParentObject(chain.back().get(), false);
        EXPECT_EQ(chain.front()->GetParentObject(), nullptr);
        EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains(
            QStringLiteral("WARNING C_TSceneObject::SetParentObject() parent cycle refused for item 0")));
        // An object as its own parent is the shortest ring and is refused too.
        chain.front()->SetParentObject(chain.front().get(), false);
        EXPECT_EQ(chain.front()->GetParentObject(), nullptr);
        // Freed root first: the children forget it.
        chain.front().reset();
        EXPECT_EQ(chain[1]->GetParentObject(), nullptr);
    }));
}

// ---- writes to the item

TEST(SceneObjectItem, PlaceZAndAngleAreWrittenOnlyWhereTheUserMay)
{
    std::unique_ptr<C_TItem> own = PositionedItem(C_TItem::ItemUserDefined + 1);
    Object mine(nullptr, own.get());
    mine.CreateDummySprite(10, 10);
    mine.SetPos(12.5, -3);
    mine.SetZ(4);
    mine.SetAngle(45);
    // The values written as doubles are read back as floats; 12.5, -3, 4 and 45 are exact in both,
    // so plain equality works.
    EXPECT_EQ(Element(*own, 0), 12.5f);
    EXPECT_EQ(Element(*own, 1), -3.f);
    EXPECT_EQ(Element(*own, 2), 4.f);
    EXPECT_EQ(Element(*own, 3), 45.f);

    std::unique_ptr<C_TItem> theirs = PositionedItem(C_TItem::ItemUserDefined + 2);
    theirs->TryAcquire(77);
    // Stops the test here if the item is still writable, because the refusals below would then
    // prove nothing.
    ASSERT_FALSE(theirs->CanWrite());
    Object other(nullptr, theirs.get());
    other.CreateDummySprite(10, 10);
    other.SetPos(12.5, -3);
    other.SetZ(4);
    other.SetAngle(45);
    // A refused setter leaves the object's own value alone as well, so object and item cannot
    // drift apart.
    EXPECT_EQ(other.GetPos(), QPointF(0, 0));
    EXPECT_EQ(other.GetZ(), 0);
    EXPECT_EQ(other.GetAngle(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Element(*theirs, i), 0.f) << i;
    // A remote move is applied without writing.
    other.MoveTo(5, 6);
    // Unlike SetPos, MoveTo does not ask for write access and does not touch the item.
    EXPECT_EQ(other.GetPos(), QPointF(5, 6));
    EXPECT_EQ(Element(*theirs, 0), 0.f);
}

TEST(SceneObjectItem, APrivateZoneKeepsItsZ)
{
    std::unique_ptr<C_TItem> item = PositionedItem(C_TItem::ItemUserDefined + 3);
    Object zone(nullptr, item.get());
    zone.SetPrivateZone(true);
    EXPECT_EQ(zone.GetZ(), Object::PRIVATE_ZONE_Z);
    EXPECT_EQ(Element(*item, 2), float(Object::PRIVATE_ZONE_Z));
    // Puts a marker of 7 into the item behind the object's back. If SetZ wrote anything, even the
    // zone's own z, the marker would be gone.
    item->SetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, 2, 7.f, true);
    zone.SetZ(5);
    EXPECT_EQ(zone.GetZ(), Object::PRIVATE_ZONE_Z);
    EXPECT_EQ(Element(*item, 2), 7.f) << "nothing written";
}

// ---- docking

TEST(SceneObjectDock, DockedInAParentByCodeAndMargins)
{
    const struct
    {
        int code;
        QPointF at;
    } cases[] = {
        {Object::DK_Right, QPointF(84.5, 7)},     {Object::DK_Left, QPointF(-74.5 + 0, 7)},
        {Object::DK_Top, QPointF(3, -24.5 + 2)},  {Object::DK_Bottom, QPointF(3, 24.5 + 6)},
        {Object::DK_TopLeft, QPointF(-74.5, -22.5)}, {Object::DK_BottomRight, QPointF(84.5, 30.5)},
        {Object::DK_Center, QPointF(0, 0)},       {Object::DK_None, QPointF(3, 7)},
        {10, QPointF(3, 7)},                      {-1, QPointF(3, 7)},
    };
    // For DK_Right, x is 100 - 25 - 0.5 + 10 = 84.5: half the parent, less half the child and half
    // a unit, plus the right margin. An axis the code does not dock keeps its 3 or 7, and so do
    // both axes for the unknown codes 10 and -1.
    for (const auto& c : cases) {
        S_TLoneScene lone;
        Object* parent = lone.Make(200, 100);
        Object* child = lone.Make();
        child->CreateDummySprite(50, 50);
        child->SetParentObject(parent, true);
        child->MoveTo(3, 7);
        // Left 0, right 10, top 2, bottom 6: left and top inwards, right and bottom outwards.
        child->SetMarginRect(0, 10, 2, 6);
        // Comes after parent, sprite, place and margins, because the docked position is worked out
        // from them.
        child->SetDock(c.code);
        EXPECT_EQ(child->GetPos(), c.at) << c.code;
        EXPECT_EQ(child->GetDock(), c.code);
        // A docked object ignores moves.
        if (c.code != Object::DK_None) {
            // The codes 10 and -1 block moves too, although they do not place the child.
            child->StartMoveTo(500, 500, 60);
            child->Update(60);
            EXPECT_EQ(child->GetPos(), c.at) << c.code;
        }
    }
}

TEST(SceneObjectDock, WithoutASpriteOnlyTheCodeIsKept)
{
    S_TLoneScene lone;
    Object* parent = lone.Make(200, 100);
    Object* child = lone.Make(50, 50);
    child->SetParentObject(parent, true);
    // The size alone does not place the child; the dock code is stored and the position stays
    // where it was.
    child->SetDock(Object::DK_Right);
    EXPECT_EQ(child->GetDock(), Object::DK_Right);
    EXPECT_EQ(child->GetPos(), QPointF(0, 0));
}

// ---- anchors

TEST(SceneObjectAnchor, AnAnchoredObjectLeavesItsTargetWhateverGoesFirst)
{
    // Deleted anchored object, then its target (the target's tear-down must not reach it).
    {
        auto target = std::make_unique<Object>(nullptr, nullptr);
        auto anchored = std::make_unique<Object>(nullptr, nullptr);
        anchored->SetAnchor(target.get(), 0, 0, Object::DK_Top, false, false);
        ASSERT_EQ(target->GetAnchoredObjects().size(), 1);
        // Tearing down the anchored object also drops its anchor, on both sides of the link.
        anchored->DeleteChildren();
        EXPECT_TRUE(target->GetAnchoredObjects().isEmpty());
        EXPECT_EQ(anchored->GetAnchorTarget(), nullptr);
        anchored.reset();
        // Runs after the anchored object is freed, so an entry left in the target's list would be
        // a dangling pointer here.
        target->DeleteChildren();
        target.reset();
    }
    // The target torn down first releases what is anchored to it.
    {
        auto target = std::make_unique<Object>(nullptr, nullptr);
        auto first = std::make_unique<Object>(nullptr, nullptr);
        auto second = std::make_unique<Object>(nullptr, nullptr);
        first->SetAnchor(target.get(), 1, 2, Object::DK_Left, true, true);
        second->SetAnchor(target.get(), 0, 0, Object::DK_Right, false, false);
        // Repeats the same anchor on purpose: the target must not list the object twice.
        second->SetAnchor(target.get(), 0, 0, Object::DK_Right, false, false);
        EXPECT_EQ(target->GetAnchoredObjects().size(), 2) << "once each";
        target->DeleteChildren();
        EXPECT_EQ(first->GetAnchorTarget(), nullptr);
        // Release by the target also puts the side back to DK_Center, not just the pointer to
        // null.
        EXPECT_EQ(first->GetAnchorSide(), Object::DK_Center);
        EXPECT_EQ(second->GetAnchorTarget(), nullptr);
        target.reset();
    }
    // A new target takes the object out of the old one's list; deleting it without a
    // tear-down leaves no list holding it either.
    {
        auto one = std::make_unique<Object>(nullptr, nullptr);
        auto two = std::make_unique<Object>(nullptr, nullptr);
        auto anchored = std::make_unique<Object>(nullptr, nullptr);
        anchored->SetAnchor(one.get(), 0, 0, Object::DK_Top, false, false);
        anchored->SetAnchor(two.get(), 0, 0, Object::DK_Top, false, false);
        EXPECT_TRUE(one->GetAnchoredObjects().isEmpty());
        EXPECT_EQ(two->GetAnchoredObjects().size(), 1);
        // Destroyed without DeleteChildren, so the destructor itself has to leave the target's
        // list.
        anchored.reset();
        EXPECT_TRUE(two->GetAnchoredObjects().isEmpty());
        auto late = std::make_unique<Object>(nullptr, nullptr);
        late->SetAnchor(two.get(), 0, 0, Object::DK_Top, false, false);
        // The reverse case: the target's destructor has to clear the pointer of the object still
        // anchored to it.
        two.reset();
        EXPECT_EQ(late->GetAnchorTarget(), nullptr);
    }
}

// ---- lifecycle

TEST(SceneObjectLife, TearDownUnbindsEverythingAndTheCountersBalance)
{
    // The counters run for the whole process, so the test compares their growth from here on and
    // objects of other tests cancel out.
    const int made = GetInstanceCreatedCount(QStringLiteral("C_TSceneObject"));
    const int gone = GetInstanceDeletedCount(QStringLiteral("C_TSceneObject"));
    const int spritesMade = GetInstanceCreatedCount(QStringLiteral("C_TItemSprite"));
    const int spritesGone = GetInstanceDeletedCount(QStringLiteral("C_TItemSprite"));
    {
        S_TLoneScene lone;
        std::unique_ptr<C_TItem> item = PositionedItem(C_TItem::ItemUserDefined + 4);
        Object* parent = lone.Make(100, 100);
        parent->CreateDummySprite(100, 100);
        Object* child = new Object(lone.scene.get(), item.get());
        child->CreateDummySprite(10, 10);
        child->SetParentObject(parent, true);
        ASSERT_EQ(child->GetSprite()->GetParentSprite(), parent->GetSprite());
        EXPECT_EQ(lone.scene->GetDrawList()->GetSprites().size(), 2);
        // Must come before the block ends: the item is declared after the scene and so dies first,
        // while the scene still holds the child.
        child->DeleteChildren();
        EXPECT_EQ(child->GetSprite(), nullptr);
        EXPECT_EQ(child->GetItem(), nullptr);
        EXPECT_EQ(child->GetParentObject(), nullptr);
        EXPECT_TRUE(parent->GetChildObjects().isEmpty());
        EXPECT_EQ(lone.scene->GetDrawList()->GetSprites().size(), 1);
        // Deleting a parent with a live child leaves the child at the top.
        Object* orphan = lone.Make();
        orphan->CreateDummySprite(5, 5);
        // Built without the scene, so the test owns it and can delete it while its child lives on.
        auto outside = std::make_unique<Object>(nullptr, nullptr);
        outside->CreateDummySprite(5, 5);
        orphan->SetParentObject(outside.get(), true);
        ASSERT_EQ(orphan->GetSprite()->GetParentSprite(), outside->GetSprite());
        outside.reset();
        EXPECT_EQ(orphan->GetParentObject(), nullptr);
        EXPECT_EQ(orphan->GetSprite()->GetParentSprite(), nullptr);
    }
    // Read after the block has closed, when the scene and the objects it owned are gone.
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TSceneObject")) - made,
              GetInstanceDeletedCount(QStringLiteral("C_TSceneObject")) - gone);
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TItemSprite")) - spritesMade,
              GetInstanceDeletedCount(QStringLiteral("C_TItemSprite")) - spritesGone);
}

// Without scene or item a drag lifts and lands the object and asks nothing of anyone.
TEST(SceneObjectLife, DragOfAnObjectWithoutSceneOrItem)
{
    Object o(nullptr, nullptr);
    // The trace is shared, so earlier entries would spoil the counts at the end.
    TestSupport::TraceClear();
    EXPECT_FALSE(o.Grab(0, 10, 20)) << "not movable";
    EXPECT_FALSE(o.IsDragging());
    // Set directly, as this object has no item to take the right to move from.
    o.m_move = true;
    // The result does not tell whether the drag began: the object is lifted and dragging although
    // the call answers false.
    EXPECT_FALSE(o.Grab(0, 10, 20)) << "nothing to ask the server for";
    EXPECT_TRUE(o.IsDragging());
    EXPECT_EQ(o.GetGrabbingPointer(), 0);
    EXPECT_EQ(o.GetZ(), Object::DRAG_Z);
    // The offset is the object's position less the pointer's: 0 - 10 and 0 - 20.
    EXPECT_EQ(o.GetGrabOffset(), QPointF(-10, -20));
    EXPECT_FALSE(o.Release(true)) << "no sprite, nothing shown";
    EXPECT_FALSE(o.IsDragging());
    EXPECT_EQ(o.GetGrabbingPointer(), -1);
    o.ArrangeInHand();
    // Both grabs are traced, the refused one included.
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TSceneObject::Grab(0,10,20)")), 2);
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TSceneObject::Release(true)")), 1);
}

TEST(SceneObjectLife, ResetTransformRestoresTheDefaultsAndKeepsTheLinks)
{
    S_TLoneScene lone;
    Object* parent = lone.Make();
    Object* o = lone.Make(30, 40);
    o->CreateDummySprite(30, 40);
    o->SetParentObject(parent, true);
    // Each value set from here on differs from its default, so a field the reset missed would show
    // up below.
    o->MoveTo(5, 5);
    o->SetAngle(10);
    o->SetZ(3);
    o->SetColorRGBA(1, 2, 3, 4);
    o->SetFading(0.5, 1, true);
    o->SetMagnetSteps(10, 10);
    o->SetPrivateZone(true);
    o->SetHidingZoneFlag(true);
    o->m_move = true;
    o->ResetTransform();
    EXPECT_EQ(o->GetPos(), QPointF(0, 0));
    EXPECT_EQ(o->GetAngle(), 0);
    EXPECT_EQ(o->GetZ(), 0);
    EXPECT_EQ(o->GetWidth(), 0);
    EXPECT_EQ(o->GetColor(), QColor(255, 255, 255, 255));
    EXPECT_EQ(o->GetFadeLevel(), 1);
    EXPECT_EQ(o->GetMagnetStepX(), 0);
    EXPECT_FALSE(o->IsPrivateZone());
    EXPECT_FALSE(o->IsHidingZone());
    EXPECT_FALSE(o->IsMovable());
    EXPECT_TRUE(o->IsScalingChildren());
    // The reset stops at the object's own values; parent and sprite stay attached, although the
    // width is back at 0.
    EXPECT_EQ(o->GetParentObject(), parent);
    EXPECT_NE(o->GetSprite(), nullptr);
}

// ---- colours and visibility

TEST(SceneObjectLook, ColoursReachTheSpriteAndAlphaZeroHides)
{
    S_TLoneScene lone;
    // The sprite can be shown only while the scene is visible too, so this comes before the
    // checks.
    lone.scene->SetVisible(true);
    Object* o = lone.Make(10, 10);
    o->CreateDummySprite(10, 10);
    // Keeping the low eight bits turns 0x1FF and -1 into 0xFF and 0x17F into 0x7F.
    o->SetColorRGBA(0x1FF, -1, 0x80, 0x17F);
    EXPECT_EQ(o->GetColor(), QColor(0xFF, 0xFF, 0x80, 0x7F)) << "each byte masked";
    EXPECT_EQ(o->GetBaseAlpha(), 0x7F);
    o->SetColor(QColor());
    EXPECT_EQ(o->GetColor(), QColor(255, 255, 255, 255)) << "an invalid colour is white";
    o->SetSecondColor(QColor(1, 2, 3));
    EXPECT_TRUE(o->UpdateVisibility());
    EXPECT_EQ(o->GetSprite()->GetSecondColor(), QColor(1, 2, 3));
    EXPECT_TRUE(o->GetSprite()->IsShown());
    o->SetColorRGBA(255, 255, 255, 0);
    // IsVisible() follows the alpha at once, while the sprite is looked at after
    // UpdateVisibility() has passed the state on.
    EXPECT_FALSE(o->IsVisible());
    EXPECT_FALSE(o->UpdateVisibility());
    EXPECT_FALSE(o->GetSprite()->IsShown());

    // A hidden ancestor or a hidden scene hides it too.
    o->SetColorRGBA(255, 255, 255, 255);
    Object* parent = lone.Make();
    o->SetParentObject(parent, true);
    // Hides the parent alone; the object's own switch stays on, so showing the parent again is
    // enough to bring it back.
    parent->SetVisible(false);
    EXPECT_FALSE(o->UpdateVisibility());
    parent->SetVisible(true);
    EXPECT_TRUE(o->UpdateVisibility());
    lone.scene->SetVisible(false);
    EXPECT_FALSE(o->UpdateVisibility());
}

TEST(SceneObjectLook, FlagsPassToTheSpriteOnlyWhenTheyChange)
{
    S_TLoneScene lone;
    Object* o = lone.Make();
    o->CreateDummySprite(10, 10);
    C_TItemSprite* sprite = o->GetSprite();
    o->Set3DIso(true);
    EXPECT_TRUE(sprite->IsOrderByScreenY());
    // The new switch changes the sprite's place in the draw order, so the list has to sort again.
    EXPECT_TRUE(lone.scene->GetDrawList()->IsResortNeeded());
    o->SetHandLayout(true);
    EXPECT_FALSE(sprite->IsOrderByPosition()) << "ordered by x only inside a hiding zone";
    // Order by x needs both the hand layout and a hiding zone other than 0; losing the zone turns
    // it off although the layout stays set.
    o->SetHidingZone(quint64(42));
    EXPECT_EQ(o->GetHidingZone(), 42u);
    EXPECT_TRUE(sprite->IsOrderByPosition());
    o->SetHidingZone(quint64(0));
    EXPECT_FALSE(sprite->IsOrderByPosition());
    o->SetShadow(true);
    EXPECT_TRUE(sprite->GetShadow());
    o->SetPrivateZone(true);
    // Ignored while the object is a private zone, so the sprite keeps the shadow it was given
    // before.
    o->SetShadow(false);
    EXPECT_TRUE(sprite->GetShadow()) << "a private zone keeps its switch";
    o->SetZone(true);
    EXPECT_TRUE(o->GetZone());
}
}  // namespace
