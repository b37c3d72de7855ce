// The scene's hit tests and searches over objects of the test's scene (identity camera:
// scene (x, y) is widget pixel (400 + x, 300 + y)).
#include "c_tscenetestworld.h"

#include <gtest/gtest.h>

namespace {
// Fills a scene with boxes and asks it what lies at a point, nearest to a place or within the
// bounds, which pins the rules for ties, flags, exclusion and limits. Tests that place boxes run a
// frame before they search. Hit tests take widget pixels, while boxes, distance searches and the
// camera use scene coordinates, so (400, 300) probes the scene's origin. FindObjectAt and
// FindObjectsAt return items but FindSceneObjectAt returns objects, hence the GetItem() in many
// expectations.
class SceneSearch : public C_TSceneTestWorld
{
protected:
    // A zLimit of -1 selects the scene's own limit, which lets 0xFFFEFF0 through and stops
    // 0xFFFEFF1; pass kTopZForHand to reach higher.
    C_TItem* At(int x, int y, int flag = C_TScene::kNoFlag, C_TSceneObject* excluded = nullptr, int zLimit = -1)
    {
        return m_scene->FindObjectAt(x, y, flag, excluded, zLimit, 0);
    }
};
}  // namespace

TEST_F(SceneSearch, TheTopmostHitWinsAndTheCountKeepsTheUpperOnes)
{
    C_TSceneObject* low = Box(3355443 + 1, 0, 0, 1);
    C_TSceneObject* middle = Box(3355443 + 2, 0, 0, 2);
    C_TSceneObject* high = Box(3355443 + 3, 0, 0, 3);
    Frame();
    EXPECT_EQ(At(400, 300), high->GetItem());
    // A count of 1 drops the lower hits, while 5 exceeds the three boxes and returns them all from
    // the top down.
    EXPECT_EQ(m_scene->FindObjectsAt(1, 400, 300, C_TScene::kNoFlag, nullptr, -1, 0, false), QList<C_TItem*>{high->GetItem()});
    EXPECT_EQ(m_scene->FindObjectsAt(5, 400, 300, C_TScene::kNoFlag, nullptr, -1, 0, true),
              (QList<C_TItem*>{high->GetItem(), middle->GetItem(), low->GetItem()}));
    EXPECT_EQ(m_scene->FindSceneObjectAt(400, 300, false, false, nullptr, -1), high);
    EXPECT_EQ(At(100, 100), nullptr) << "nothing under an empty part";
}

TEST_F(SceneSearch, AFlagIndexFindsOnlyItemsWithThatFlag)
{
    C_TSceneObject* focus = Box(3355443 + 1, 0, 0, 1);
    Box(3355443 + 2, 0, 0, 2);
    // The flag goes on the lower box, so a search that ignored it would return the upper one.
    ASSERT_TRUE(focus->GetItem()->SetFlag(C_TItem::FLAG_FOCUS, true));
    Frame();
    EXPECT_EQ(At(400, 300, C_TItem::FLAG_FOCUS), focus->GetItem());
    EXPECT_EQ(At(400, 300, C_TScene::kNoFlag)->GetID(), 3355443u + 2);
    EXPECT_EQ(m_scene->FindSceneObjectAt(400, 300, true, false, nullptr, -1), focus);
    EXPECT_EQ(m_scene->FindSceneObjectAt(400, 300, false, true, nullptr, -1), nullptr) << "no container";
}

TEST_F(SceneSearch, TheDefaultZLimitLeavesOutTheHandsBand)
{
    // The boxes span x -125 to -75 and 75 to 125, so the probes at scene x -100 and 100 can each
    // hit one box alone.
    C_TSceneObject* atLimit = Box(3355443 + 1, -100, 0, 0xFFFEFF0, 50);
    C_TSceneObject* above = Box(3355443 + 2, 100, 0, 0xFFFEFF1, 50);
    Frame();
    EXPECT_EQ(atLimit->GetGlobalZ(), 0xFFFEFF0);
    EXPECT_EQ(At(300, 300), atLimit->GetItem());
    EXPECT_EQ(At(500, 300), nullptr);
    EXPECT_EQ(At(300, 300, C_TScene::kNoFlag, nullptr, C_TScene::kTopZForHand), atLimit->GetItem());
    EXPECT_EQ(At(500, 300, C_TScene::kNoFlag, nullptr, C_TScene::kTopZForHand), above->GetItem());
}

// An excluded object hides every object that shares an ancestor with it.
TEST_F(SceneSearch, AnExcludedObjectHidesItsWholeTree)
{
    C_TSceneObject* lower = Box(3355443 + 1, 0, 0, 1);
    C_TSceneObject* parent = Box(3355443 + 2, 0, 0, 2);
    // Global z adds up through the parents: parent 2, child 3, grandchild 3 and sibling 4, which
    // puts the sibling on top and leaves the unrelated box at 1.
    C_TSceneObject* child = Box(3355443 + 3, 0, 0, 1, 100, parent);
    C_TSceneObject* sibling = Box(3355443 + 4, 0, 0, 2, 100, parent);
    C_TSceneObject* grandchild = Box(3355443 + 5, 0, 0, 0, 100, child);
    Frame();
    EXPECT_EQ(At(400, 300), sibling->GetItem());
    for (C_TSceneObject* excluded : {parent, child, sibling, grandchild}) {
        EXPECT_EQ(At(400, 300, C_TScene::kNoFlag, excluded), lower->GetItem()) << excluded->GetItemID();
        EXPECT_EQ(m_scene->FindSceneObjectAt(400, 300, false, false, excluded, -1), lower) << excluded->GetItemID();
    }
    EXPECT_TRUE(C_TScene::IsRelated(grandchild, sibling));
    EXPECT_FALSE(C_TScene::IsRelated(lower, child));
    EXPECT_FALSE(C_TScene::IsRelated(lower, nullptr));
}

// Four children of one parent stacked under the point, and one object that is no child.
TEST_F(SceneSearch, SiblingsBelowAndAboveAreTheNearestChildrenOnEachSideOfTheReference)
{
    C_TSceneObject* parent = Box(3355443 + 1, 0, 0, 1, 300);
    QList<C_TSceneObject*> children;
    for (int i = 0; i < 4; ++i) children << Box(3355443 + 2 + i, 0, 0, 10 + i, 100, parent);
    // With the parent's z of 1 the children reach global z 11 to 14. This box sits among them at
    // 12, so a search that ignored the parent could return it.
    Box(3355443 + 9, 0, 0, 12, 100);
    Frame();
    EXPECT_EQ(m_scene->FindSiblingBelow(400, 300, children[2], parent), children[1]);
    EXPECT_EQ(m_scene->FindSiblingAbove(400, 300, children[1], parent), children[2]);
    EXPECT_EQ(m_scene->FindSiblingBelow(400, 300, children[0], parent), nullptr) << "the lowest child";
    EXPECT_EQ(m_scene->FindSiblingAbove(400, 300, children[3], parent), nullptr) << "the upper child";
    EXPECT_EQ(m_scene->FindSiblingAbove(100, 100, children[0], parent), nullptr) << "nothing under the point";
    EXPECT_EQ(m_scene->FindSiblingBelow(400, 300, nullptr, parent), nullptr);
}

TEST_F(SceneSearch, ClosestAndFurthestSkipPendingObjectsAndFarOnes)
{
    C_TSceneObject* near = Box(3355443 + 1, 10, 0, 1, 20);
    C_TSceneObject* middle = Box(3355443 + 2, 500, 0, 1, 20);
    C_TSceneObject* far = Box(3355443 + 3, 10000, 0, 1, 20);
    Frame();
    EXPECT_EQ(m_scene->FindClosestObject(0, 0, C_TItem::TypeSprite), near);
    EXPECT_EQ(m_scene->FindFurthestObject(0, 0, C_TItem::TypeSprite), far);
    EXPECT_EQ(m_scene->FindClosestObject(0, 0, C_TItem::TypeText), nullptr);
    // No frame runs between the removal and the next search, so a removed object has to be skipped
    // from the moment RemoveObject returns.
    m_scene->RemoveObject(near);
    EXPECT_EQ(m_scene->FindClosestObject(0, 0, C_TItem::TypeSprite), middle);
    m_scene->RemoveObject(middle);
    EXPECT_EQ(m_scene->FindClosestObject(0, 0, C_TItem::TypeSprite), nullptr) << "10000 away is never the closest";
    EXPECT_EQ(m_scene->FindFurthestObject(0, 0, C_TItem::TypeSprite), far);
}

TEST_F(SceneSearch, AFreePlaceIsTheStartOnAnEmptySceneAndTheAreaCentreUnderConstraint)
{
    EXPECT_EQ(m_scene->FindNotOverlappingArea(123.5f, -45, 50, 50), QPointF(123.5, -45));
    // The arguments are left, top, width and height: the centre is -100 + 300 / 2 = 50 and -50 +
    // 100 / 2 = 0.
    m_scene->SetContraintAreaRect(-100, -50, 300, 100);
    m_scene->SetContraintAreaActivatedFlag(true);
    EXPECT_EQ(m_scene->FindNotOverlappingArea(123.5f, -45, 10, 10), QPointF(50, 0));
    // Left on, the constraint would answer the next search with the area's centre again.
    m_scene->SetContraintAreaActivatedFlag(false);

    // Blocked at the start: the place found keeps the probe clear of the object.
    const int alive = Alive(QStringLiteral("C_TSceneObject"));
    Box(3355443 + 1, 0, 0, 1, 200);
    Frame();
    const QPointF place = m_scene->FindNotOverlappingArea(0, 0, 40, 40);
    EXPECT_NE(place, QPointF(0, 0));
    // Clearing the square on one axis is enough, so the larger of |x| and |y| counts. It must be
    // at least 179, while the box ends 100 from the origin.
    EXPECT_GE(qMax(std::fabs(place.x()), std::fabs(place.y())), 100 + 80 - 1);
    EXPECT_EQ(Alive(QStringLiteral("C_TSceneObject")), alive + 1) << "the probe is gone";
}

TEST_F(SceneSearch, BoundsOfAnEmptySceneAreTheMarginAroundTheOrigin)
{
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    m_scene->ComputeObjectsBounds(255, 5, x1, x2, y1, y2);
    EXPECT_EQ(QList<int>({x1, x2, y1, y2}), QList<int>({-5, 5, -5, 5}));

    // A shown sprite at (100, 50), 40 wide and 20 high, turned by 90 degrees.
    C_TSceneObject* box = Box(3355443 + 1, 100, 50, 1, 40);
    box->SetSize(40, 20);
    box->SetAngle(90);
    Frame();
    // Cleared so that results of the first call cannot pass for those of the second.
    x1 = x2 = y1 = y2 = 0;
    m_scene->ComputeObjectsBounds(255, 5, x1, x2, y1, y2);
    // The quarter turn swaps the sides, so the sprite covers 20 by 40: x is 100 - 10 to 100 + 10,
    // y is 50 - 20 to 50 + 20, each widened by the margin of 5.
    EXPECT_EQ(QList<int>({x1, x2, y1, y2}), QList<int>({90 - 5, 110 + 5, 30 - 5, 70 + 5}));
}

TEST_F(SceneSearch, AutoZoomOnAnEmptySceneLeavesAFreshCamera)
{
    m_scene->AutoZoomAllObjects();
    Frames(3);
    EXPECT_EQ(Camera()->GetPosition(), QPointF(0, 0));
    EXPECT_DOUBLE_EQ(Camera()->GetScale(), 1.0);
    EXPECT_FALSE(Camera()->IsSmoothMoving());
}

TEST_F(SceneSearch, AutoZoomFramesTheObjects)
{
    Box(3355443 + 1, 1000, 0, 1, 100);
    Box(3355443 + 2, 3000, 0, 1, 100);
    Frame();
    m_scene->AutoZoomAllObjects();
    EXPECT_LT(Camera()->GetPosition().x(), 100) << "a smooth move, one millisecond in";
    // The cap of 200 frames ends the loop even if the camera never settles; the checks below then
    // fail instead of the test hanging.
    for (int i = 0; i < 200 && Camera()->IsSmoothMoving(); ++i) Frame();
    EXPECT_NEAR(Camera()->GetPosition().x(), 2000, 2);
    // The boxes span 950 to 3050, centred on 2000. With 10 added on each side, 2120 units must fit
    // the 800 pixel width, a scale of about 0.377.
    EXPECT_NEAR(Camera()->GetScale(), 800.0 / (3050 + 10 - (950 - 10)), 0.01);
}
