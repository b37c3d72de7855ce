// The camera of a scene in the renderer world (800 x 600 widget): immediate and smooth moves,
// damping, zoom limits, margins and what they publish, following another view, and values
// from outside that must not break it.
#include "c_tscenetestworld.h"

#include "c_titemmanager.h"

#include <gtest/gtest.h>

namespace {
// Drives the camera of the fixture's own scene, or of the view's scene 2, and checks the position,
// scale and published values it ends with. Tests step the camera directly with Update when the
// exact milliseconds matter, and through Frames when the whole scene should run. The fixture
// builds a new scene for each test, so a camera starts at (0, 0) with scale 1. The expected limits
// follow from the 65000 wide world and the 800 x 600 widget.
class CameraTest : public C_TSceneTestWorld
{
};
}  // namespace

TEST_F(CameraTest, SmoothMoveStepsAtMost33MsAndArrivesOnItsDestination)
{
    C_TCamera* camera = Camera();
    ASSERT_TRUE(camera->SetDestPosition(100, 0, 0, 0, 0, 0));
    EXPECT_EQ(camera->GetPosition(), QPointF(0, 0)) << "a smooth move starts at the next step";
    camera->Update(33);
    EXPECT_DOUBLE_EQ(camera->GetPosition().x(), 55.0);  // 100 / 60 per ms for 33 ms

    // A longer step integrates as 33 ms.
    C_TCamera* other = MakeScene(14)->GetCamera();
    // A camera of its own, at rest at the origin, makes the two steps comparable: 50 ms at the
    // same speed would reach 83.3, not 55.
    ASSERT_TRUE(other->SetDestPosition(100, 0, 0, 0, 0, 0));
    other->Update(50);
    EXPECT_DOUBLE_EQ(other->GetPosition().x(), 55.0);

    // It ends at the first step that starts within 1.555 of the destination.
    double before = camera->GetPosition().x();
    // The count of 100 keeps a move that never arrives from hanging the test; the assertion after
    // the loop then fails instead.
    int steps = 0;
    while (camera->IsSmoothMoving() && steps < 100) {
        // Keeps the position from before the step, because the last step puts the camera exactly
        // on the destination and hides how near it was.
        before = camera->GetPosition().x();
        camera->Update(33);
        ++steps;
    }
    ASSERT_FALSE(camera->IsSmoothMoving());
    EXPECT_LT(std::fabs(before - 100), 1.555);
    EXPECT_EQ(camera->GetPosition(), QPointF(100, 0));
    EXPECT_DOUBLE_EQ(camera->GetScale(), 1.0);

    // Far destinations stay inside the world less the view: (65000 - 800) / 2 - 1.
    ASSERT_TRUE(camera->SetDestPosition(40000, 0, 0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(camera->GetDestination().x(), 32099.0);
}

TEST_F(CameraTest, AFlingIsDampedThenClearedBelowTheFloor)
{
    C_TCamera* camera = Camera();
    camera->SetVelocity(0.03, 0);
    // The factor is a float widened to double, slightly off 0.85. EXPECT_DOUBLE_EQ allows just a
    // few units in the last place, so the plain double literal would not match.
    const double damping = double(0.85f);
    // The velocity goes 0.03, 0.0255, 0.0217; a third damping would give about 0.0184, but exactly
    // 0 is expected there.
    const double expected[] = {0.03 * damping, 0.03 * damping * damping, 0};
    for (double velocity : expected) {
        camera->Update(33);
        EXPECT_DOUBLE_EQ(camera->GetVelocity().x(), velocity);
    }
    EXPECT_GT(camera->GetPosition().x(), 0) << "the fling moved the camera";
}

TEST_F(CameraTest, ZoomRangeIsOrderedAndLimited)
{
    const struct
    {
        // The first two are the arguments, the last two the range that results. Swapped arguments
        // are put in order first, then limited to 0.025 and 4: (3, 0.01) becomes (0.01, 3) and
        // then (0.025, 3).
        double minimum, maximum, lower, upper;
    } rows[] = {
        {3, 0.01, 0.025, 3},
        {0.5, 9, 0.5, 4},
        {2, 0.5, 0.5, 2},
        {0.001, 10, 0.025, 4},
    };
    C_TCamera* camera = Camera();
    for (const auto& row : rows) {
        camera->SetZoomRange(row.minimum, row.maximum);
        EXPECT_DOUBLE_EQ(camera->GetMinZoom(), row.lower) << row.minimum << ", " << row.maximum;
        EXPECT_DOUBLE_EQ(camera->GetMaxZoom(), row.upper) << row.minimum << ", " << row.maximum;
    }
    EXPECT_DOUBLE_EQ(C_TCamera(nullptr).GetMinZoom(), double(0.025f)) << "the default is single precision";
}

TEST_F(CameraTest, TheMaximumCapsTheEffectiveZoomAndSetScaleAnswersByIt)
{
    C_TCamera* camera = Camera();
    camera->SetZoomRange(0.2, 0.5);
    // The zoom keeps the requested 1.0 while the scale is what the maximum lets through, so the
    // two getters may differ.
    EXPECT_DOUBLE_EQ(camera->GetZoom(), 1.0);
    EXPECT_DOUBLE_EQ(camera->GetScale(), 0.5);

    camera->SetZoomRange(0.025, 1);
    ASSERT_TRUE(camera->SetScale(1));
    EXPECT_FALSE(camera->SetScale(3)) << "clamped to the zoom it has";
    EXPECT_DOUBLE_EQ(camera->GetScale(), 1.0);
    EXPECT_TRUE(camera->SetScale(0.5));
    EXPECT_DOUBLE_EQ(camera->GetScale(), 0.5);
    // Setting the same scale again still answers true, so false stands for a clamped request that
    // ends at the present scale, not for any call without a change.
    EXPECT_TRUE(camera->SetScale(0.5));
}

TEST_F(CameraTest, MarginsShrinkTheUsableViewAndArePublished)
{
    C_TItem* sceneItem = dynamic_cast<C_TItem*>(m_manager->GetItem(quint32(C_TItem::ItemSceneFirst + kTestScene)));
    ASSERT_NE(sceneItem, nullptr);
    // The values are x, y, zoom and angle; the property has to be there for the last check to read
    // what the camera published.
    Floats(sceneItem, I_TProperty::PROPERTY_POSITION_VALUE, {0, 0, 1, 0});
    C_TItem* synch = MakeItem(3355443 + 7);
    Floats(synch, I_TProperty::PROPERTY_POSITION_VALUE, {0, 0, 0, 0});

    C_TCamera* camera = Camera();
    camera->SetSynchItem(synch);
    // The synch item came with four values; setting it grows the property to the seven the camera
    // publishes.
    EXPECT_EQ(synch->FindProperty(I_TProperty::PROPERTY_POSITION_VALUE)->GetSize(), 7);
    ASSERT_TRUE(camera->SetPosition(12.5, -7));
    ASSERT_TRUE(camera->SetScale(0.5));
    // The arguments are left, right, top, bottom. That leaves 800 - 10 - 20 = 770 by 600 - 30 - 40
    // = 530, and the margin rectangle runs from (10, 30) to (20, 40).
    camera->SetMargin(10, 20, 30, 40);
    EXPECT_EQ(camera->GetMargin(), QRectF(10, 30, 10, 10));
    EXPECT_DOUBLE_EQ(camera->GetUsableWidth(), 770);
    EXPECT_DOUBLE_EQ(camera->GetUsableHeight(), 530);
    EXPECT_EQ(FloatsOf(synch, I_TProperty::PROPERTY_POSITION_VALUE, 7), (QList<float>{12.5f, -7, 0.5f, 770, 530, 10, 20}));
    EXPECT_EQ(FloatsOf(sceneItem, I_TProperty::PROPERTY_POSITION_VALUE, 4), (QList<float>{12.5f, -7, 0.5f, 0}))
        << "the scene item gets position and zoom, its angle stays";
}

TEST_F(CameraTest, AMoveThatLeavesTheWorldOnlyAlongYMovesXAlone)
{
    C_TCamera* camera = Camera();
    // With a view 600 high the centre can go to about (65000 - 600) / 2 = 32200, so 32400 is
    // outside. False therefore does not mean that the camera stood still: x is applied.
    EXPECT_FALSE(camera->SetPosition(100, 32400));
    EXPECT_EQ(camera->GetPosition(), QPointF(100, 0));
    EXPECT_FALSE(m_scene->IsViewOutside());
}

TEST_F(CameraTest, FollowsAnotherViewScaledToItsOwn)
{
    C_TItem* followed = Layer(3355443 + 1, C_TItem::ItemSceneFirst + 2, {100, 50, 0.5f, 400, 300, 0, 0});
    // The table camera: the view's scene 2.
    ASSERT_NE(Scene(2), nullptr);
    C_TCamera* camera = Scene(2)->GetCamera();
    EXPECT_FALSE(View()->IsCameraSynch());
    // No frame runs in this test: the destination, its scale and the view's synch state are
    // already set when FollowItem returns.
    camera->FollowItem(int(followed->GetID()), 0, true, 1.0);
    EXPECT_TRUE(camera->IsFollowing());
    EXPECT_TRUE(View()->IsCameraSynch());
    EXPECT_DOUBLE_EQ(camera->GetDestScale(), 1.0);  // 0.5 times min(800 / 400, 600 / 300)
    EXPECT_EQ(camera->GetDestination(), QPointF(100, 110));
    EXPECT_TRUE(camera->IsSmoothMoving());
}

// Another client writes the followed values: a view without a positive finite area is
// skipped for that frame, and following goes on.
TEST_F(CameraTest, FollowedValuesWithoutAViewAreSkippedAndFollowingGoesOn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const QList<QList<float>> rows = {
        {0, 0, 1, 0, 0, 0, 0}, {0, 0, 1, -400, 300, 0, 0}, {0, 0, 1, 400, nan, 0, 0},
        {0, 0, 1, inf, 300, 0, 0}, {nan, 0, 1, 400, 300, 0, 0}, {0, 0, 1, 400, 300, inf, 0},
    };
    C_TItem* followed = Layer(3355443 + 2, C_TItem::ItemSceneFirst + 15, {0, 0, 1, 800, 600, 0, 0});
    C_TCamera* camera = Camera();
    for (const QList<float>& row : rows) {
        // Item 0 ends the following of the previous row, so that each row starts from the same
        // still camera at (10, 20).
        camera->FollowItem(0, 0, false, 1.0);
        ASSERT_TRUE(camera->SetPosition(10, 20));
        // The bad values are written before following starts, so no valid view from this item can
        // move the camera first.
        Floats(followed, I_TProperty::PROPERTY_POSITION_VALUE, row);
        camera->FollowItem(int(followed->GetID()), 0, true, 1.0);
        Frames(3);
        EXPECT_TRUE(camera->IsFollowing()) << row[3] << " x " << row[4];
        EXPECT_TRUE(Finite(camera)) << row[3] << " x " << row[4];
        EXPECT_EQ(camera->GetPosition(), QPointF(10, 20)) << row[3] << " x " << row[4];
    }
}

TEST_F(CameraTest, AMissingFollowedItemIsReportedOnceAndFollowingEnds)
{
    C_TCamera* camera = Camera();
    Log();
    camera->FollowItem(123456789, 0, true, 1.0);
    // FollowItem takes the unknown id; the update finds it missing. Three frames show that the
    // error is not repeated, since following has ended by then.
    Frames(3);
    const QStringList errors = Log().filter(QStringLiteral("Invalid item to follow"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("ERROR C_TCamera::Update() Invalid item to follow 123456789")});
    EXPECT_FALSE(camera->IsFollowing());
    EXPECT_EQ(camera->GetFollowedItemID(), 0);
}

// The synch item is kept by id: one deleted later is forgotten at the next publish, and no
// write reaches it.
TEST_F(CameraTest, ADeletedSynchItemIsForgotten)
{
    C_TItem* synch = MakeItem(3355443 + 9);
    Floats(synch, I_TProperty::PROPERTY_POSITION_VALUE, {0, 0, 0, 0});
    C_TCamera* camera = Camera();
    camera->SetSynchItem(synch);
    ASSERT_EQ(camera->GetSynchItemID(), synch->GetID());
    ASSERT_TRUE(m_manager->DeleteItem(synch->GetID()));
    // DeleteItem leaves the item pending; this call removes it, which the next assertion confirms
    // before the camera is used.
    m_manager->ProcessPendingItems(true);
    ASSERT_EQ(m_manager->GetItem(quint32(3355443 + 9)), nullptr);
    EXPECT_TRUE(camera->SetPosition(5, 5));
    EXPECT_EQ(camera->GetSynchItemID(), 0u);
    Frame();
}

TEST_F(CameraTest, NonFiniteArgumentsChangeNothing)
{
    C_TCamera* camera = Camera();
    // A position away from the origin shows whether a refused call still applied its valid half,
    // as the 0 in SetPosition(bad, 0) would.
    ASSERT_TRUE(camera->SetPosition(3, 4));
    for (double bad : {kNaN, kInf, -kInf}) {
        EXPECT_FALSE(camera->SetPosition(bad, 0)) << bad;
        EXPECT_FALSE(camera->SetPosition(0, bad)) << bad;
        EXPECT_FALSE(camera->SetPositionAndScale(0, 0, bad)) << bad;
        EXPECT_FALSE(camera->SetPositionAndScale(bad, 0, 1)) << bad;
        EXPECT_FALSE(camera->SetScale(bad)) << bad;
        EXPECT_FALSE(camera->SetAngle(bad)) << bad;
        EXPECT_FALSE(camera->SetDestPosition(bad, 0, 0, 0, 0, 0)) << bad;
        EXPECT_FALSE(camera->SetDestPosition(0, 0, 0, bad, 0, 0)) << bad;
        // These setters return nothing; a value they let through would have to show in the getters
        // or the frames after the loop.
        camera->SetDestScale(bad);
        camera->SetZoomRange(bad, 2);
        camera->SetZoomRange(0.1, bad);
        camera->SetFollowZoomFactor(bad);
        camera->SetVelocity(bad, 0);
    }
    EXPECT_EQ(camera->GetPosition(), QPointF(3, 4));
    EXPECT_DOUBLE_EQ(camera->GetScale(), 1.0);
    EXPECT_DOUBLE_EQ(camera->GetAngle(), 0.0);
    EXPECT_DOUBLE_EQ(camera->GetDestScale(), 0.0);
    EXPECT_DOUBLE_EQ(camera->GetMinZoom(), double(0.025f));
    EXPECT_DOUBLE_EQ(camera->GetMaxZoom(), 1.0);
    EXPECT_FALSE(camera->IsSmoothMoving());
    // A bad velocity or destination would act only when the scene steps, so the position is
    // checked again after three frames.
    Frames(3);
    EXPECT_EQ(camera->GetPosition(), QPointF(3, 4));
}
