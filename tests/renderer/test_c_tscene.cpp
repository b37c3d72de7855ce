// A scene in the renderer world (800 x 600 widget, identity camera): its transforms and
// layout, hiding, the constraint area, the camera it takes, and values from outside.
#include "c_tscenetestworld.h"

#include "c_tinput.h"
#include "c_tinputprobe.h"
#include "c_tsceneobjectlinkline.h"
#include "c_tsmallstack.h"
#include "c_tscenedrawlist.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {
class SceneTest : public C_TSceneTestWorld
{
};
}  // namespace

TEST_F(SceneTest, ScreenAndScenePointsMapThroughLayoutAndCamera)
{
    EXPECT_EQ(m_scene->GetWidth(), 800);
    EXPECT_EQ(m_scene->GetHeight(), 600);
    EXPECT_EQ(m_scene->ScreenToScene(400, 300), QPointF(0, 0));
    EXPECT_EQ(m_scene->SceneToScreen(10.4f, 10.6f), QPoint(410, 311));

    C_TCamera* camera = Camera();
    camera->SetZoomRange(0.025, 4);
    ASSERT_TRUE(camera->SetPositionAndScale(100, 0, 2));
    EXPECT_EQ(m_scene->SceneToScreen(110, 0), QPoint(420, 300));
    EXPECT_EQ(m_scene->ScreenToScene(420, 300), QPointF(110, 0));
}

// A layout without a positive logical size on an axis scales that axis by 1, so the
// transforms stay invertible.
TEST_F(SceneTest, ALayoutWithoutLogicalSizeScalesByOne)
{
    const struct
    {
        int width, height;
    } rows[] = {{0, 0}, {-5, 600}, {800, 0}, {-2147483647 - 1, -1}};
    for (const auto& row : rows) {
        m_scene->ApplyLayout(row.width, row.height, 0, 4, 0);
        EXPECT_TRUE(m_scene->GetCombinedTransform().isInvertible()) << row.width << " x " << row.height;
        EXPECT_EQ(m_scene->ScreenToScene(410, 300), QPointF(10, 0)) << row.width << " x " << row.height;
        EXPECT_EQ(m_scene->SceneToScreen(10, 0), QPoint(410, 300)) << row.width << " x " << row.height;
    }
    // With half the logical size the scene is drawn twice as large.
    m_scene->ApplyLayout(400, 300, 0, 4, 0);
    EXPECT_EQ(m_scene->SceneToScreen(10, 5) - m_scene->SceneToScreen(0, 0), QPoint(20, 10));
}

TEST_F(SceneTest, AHiddenSceneRunsOneMoreUpdateThenNoneUntilShown)
{
    C_TCamera* camera = Camera();
    ASSERT_TRUE(camera->SetDestPosition(1000, 0, 0, 0, 0, 0));
    Frame();
    const double shown = camera->GetPosition().x();
    ASSERT_GT(shown, 0);
    m_scene->SetVisible(false);
    EXPECT_TRUE(m_scene->IsRedrawAfterHide());
    Frame();
    const double last = camera->GetPosition().x();
    EXPECT_GT(last, shown) << "one more complete update";
    Frames(3);
    EXPECT_EQ(camera->GetPosition().x(), last);
    m_scene->SetVisible(true);
    Frame();
    EXPECT_GT(camera->GetPosition().x(), last);

    // An inactive scene does not move its camera either.
    m_scene->SetActive(false);
    const double still = camera->GetPosition().x();
    Frames(2);
    EXPECT_EQ(camera->GetPosition().x(), still);
}

TEST_F(SceneTest, ConstraintAreaCornersIncludeOneUnitBeyondRightAndBottom)
{
    m_scene->SetContraintAreaRect(10, 20, 100, 50);
    const QRect area = m_scene->GetContraintAreaRect();
    EXPECT_EQ(area.topLeft(), QPoint(10, 20));
    EXPECT_EQ(area.bottomRight(), QPoint(109, 69));

    // A usable view of 2 x 2 pixels: its corners lie one unit around the camera's position.
    C_TCamera* camera = Camera();
    camera->SetMargin(399, 399, 299, 299);
    ASSERT_TRUE(camera->SetPosition(60, 45));
    m_scene->SetContraintAreaActivatedFlag(true);
    EXPECT_EQ(camera->GetPosition(), QPointF(60, 45)) << "inside: nothing moves";
    EXPECT_DOUBLE_EQ(camera->GetScale(), 1.0);
    EXPECT_TRUE(camera->SetPosition(109, 40)) << "a corner at x = 110";
    EXPECT_FALSE(camera->SetPosition(109.5, 40)) << "a corner at x = 110.5";
    EXPECT_EQ(camera->GetPosition(), QPointF(109, 40));
}

TEST_F(SceneTest, TurningTheConstraintOnFitsAViewThatLiesOutside)
{
    C_TCamera* camera = Camera();
    m_scene->SetContraintAreaRect(-800, -600, 1600, 1200);
    ASSERT_TRUE(camera->SetPosition(1000, 0));
    m_scene->SetContraintAreaActivatedFlag(true);
    EXPECT_TRUE(m_scene->GetContraintAreaActivatedFlag());
    EXPECT_EQ(camera->GetPosition(), QPointF(0, 0));
    EXPECT_EQ(camera->GetScale(), double(0.5f + 0.001f));
    EXPECT_FALSE(m_scene->IsViewOutside());

    C_TScene* other = MakeScene(14);
    ASSERT_TRUE(other->GetCamera()->SetPosition(10, 0));
    other->SetContraintAreaRect(-800, -600, 1600, 1200);
    other->SetContraintAreaActivatedFlag(true);
    EXPECT_EQ(other->GetCamera()->GetPosition(), QPointF(10, 0));
    EXPECT_DOUBLE_EQ(other->GetCamera()->GetScale(), 1.0);
}

TEST_F(SceneTest, AnEmptyOrInvertedConstraintAreaLeavesTheCameraFinite)
{
    const QRect rows[] = {QRect(0, 0, 0, 0), QRect(QPoint(10, 10), QPoint(-40, -40)), QRect(5, 5, 1, 0)};
    for (const QRect& row : rows) {
        m_scene->SetContraintAreaRect(row.x(), row.y(), row.width(), row.height());
        m_scene->SetContraintAreaActivatedFlag(true);
        m_scene->AutoZoomAllObjects();
        Frames(5);
        EXPECT_TRUE(Finite(Camera())) << row.width() << " x " << row.height();
        EXPECT_TRUE(m_scene->GetCombinedTransform().isInvertible()) << row.width() << " x " << row.height();
        m_scene->SetContraintAreaActivatedFlag(false);
    }
}

// A scene takes only a camera made for it: its own, none or another scene's change nothing
// (two owners would delete one camera twice).
TEST_F(SceneTest, SetCameraTakesOnlyACameraMadeForTheScene)
{
    C_TScene* other = MakeScene(3);
    C_TCamera* own = Camera();
    m_scene->SetCamera(own);
    m_scene->SetCamera(nullptr);
    m_scene->SetCamera(other->GetCamera());
    EXPECT_EQ(m_scene->GetCamera(), own);
    EXPECT_EQ(other->GetCamera()->GetScene(), other);

    auto* made = new C_TCamera(m_scene);
    m_scene->SetCamera(made);
    EXPECT_EQ(m_scene->GetCamera(), made);
    EXPECT_TRUE(made->IsTransformDirty());
    Frame();
    EXPECT_EQ(m_scene->SceneToScreen(0, 0), QPoint(400, 300));
}

TEST_F(SceneTest, SceneToScreenClampsToTheIntRange)
{
    const float huge = 1e30f, nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(m_scene->SceneToScreen(huge, -huge), QPoint(std::numeric_limits<int>::max(), std::numeric_limits<int>::min()));
    EXPECT_EQ(m_scene->SceneToScreen(nan, 0), QPoint(0, 300));
    EXPECT_EQ(m_scene->SceneToScreen(2147483520.0f, 0).x(), std::numeric_limits<int>::max());  // 2^31 - 128, + 400
}

namespace {
// Slot 0 as the input object leaves it at the end of a frame.
void Pointer(int x, int y, bool pressed, int transitions, int dx = 0, int dy = 0)
{
    S_TPointerSlot* slot = &C_TInputProbe::Slot(0);
    slot->m_x = x;
    slot->m_y = y;
    slot->m_pressed = pressed;
    slot->m_transitions = transitions;
    slot->m_dx = dx;
    slot->m_dy = dy;
}
}  // namespace

TEST_F(SceneTest, APressStrictlyInsideTheClippingAreaStartsADrag)
{
    ASSERT_NE(Display(), nullptr);
    ASSERT_TRUE(Display()->IsDragScrollOn());
    m_scene->SetClippingArea(QRect(0, 0, 800, 600));
    const struct
    {
        int x;
        bool drags;
    } rows[] = {{0, false}, {800, false}, {1, true}, {799, true}};
    for (const auto& row : rows) {
        Pointer(row.x, 300, true, 1);
        Frame();
        EXPECT_EQ(m_scene->IsDragScrolling(), row.drags) << row.x;
        Pointer(row.x, 300, false, 1);
        Frame();
        EXPECT_FALSE(m_scene->IsDragScrolling()) << "a release ends it";
    }
}

TEST_F(SceneTest, DragScrollingMovesTheCameraAndAReleaseLeavesAFling)
{
    m_scene->SetClippingArea(QRect(0, 0, 800, 600));
    C_TCamera* camera = Camera();
    Pointer(1, 300, true, 1);
    Frame();
    ASSERT_TRUE(m_scene->IsDragScrolling());
    Pointer(11, 300, true, 0, 10, 0);
    Frame();
    EXPECT_EQ(camera->GetPosition(), QPointF(-10, 0)) << "scene units, not divided by the zoom";
    EXPECT_TRUE(camera->IsDragScrolled());

    Pointer(17, 300, false, 1, 6, 0);
    Frame(30);
    EXPECT_EQ(camera->GetPosition(), QPointF(-10, 0)) << "the release frame leaves the position";
    EXPECT_EQ(camera->GetVelocity().x(), double(-6.0f / 30.0f));
    EXPECT_FALSE(m_scene->IsDragScrolling());
}

// A release in a step of 0 ms: the fling is divided by 1 ms, never by 0.
TEST_F(SceneTest, AReleaseInAZeroMillisecondStepGivesAFiniteFling)
{
    m_scene->SetClippingArea(QRect(0, 0, 800, 600));
    Pointer(100, 300, true, 1);
    Frame();
    Pointer(106, 302, false, 1, 6, 2);
    Frame(0);
    EXPECT_EQ(Camera()->GetVelocity(), QPointF(-6, -2));
    Frames(5);
    EXPECT_TRUE(Finite(Camera()));
}

TEST_F(SceneTest, AClippingAreaOfWidthZeroClipsToTheWidgetAndNeverDrags)
{
    m_scene->SetClippingArea(QRect(0, 0, 0, 600));
    m_scene->UpdateScrollArea();
    EXPECT_EQ(m_scene->GetDrawList()->GetClipRect(), m_widget->rect());
    Pointer(100, 300, true, 1);
    Frame();
    EXPECT_FALSE(m_scene->IsDragScrolling());
    Pointer(120, 300, true, 0, 20, 0);
    Frame();
    EXPECT_EQ(Camera()->GetPosition(), QPointF(0, 0));
}

// Removing an object removes what hangs from it (children, and link lines aiming at it or at
// them), each once, and deletes them all at the end of the frame.
TEST_F(SceneTest, RemovingAnObjectTakesItsTreeAndTheLinksToItOnce)
{
    const int alive = Alive(QStringLiteral("C_TSceneObject"));
    C_TSceneObject* parent = Box(3355443 + 1, 0, 0, 1);
    C_TSceneObject* first = Box(3355443 + 2, 10, 0, 1, 50, parent);
    C_TSceneObject* second = Box(3355443 + 3, -10, 0, 1, 50, parent);
    C_TSceneObject* grandchild = Box(3355443 + 4, 0, 0, 1, 20, first);
    // A child of the parent that also aims at one of its siblings: reached twice.
    auto* link = new C_TSceneObjectLinkLine(m_scene, MakeItem(3355443 + 5, C_TItem::TypeLinkline));
    link->SetItemType(C_TItem::TypeLinkline);
    link->SetTarget(second);
    link->SetParentObject(parent, true);
    // A top-level link line aiming at the grandchild.
    auto* outer = new C_TSceneObjectLinkLine(m_scene, MakeItem(3355443 + 6, C_TItem::TypeLinkline));
    outer->SetItemType(C_TItem::TypeLinkline);
    outer->SetTarget(grandchild);
    C_TSceneObject* bystander = Box(3355443 + 7, 300, 0, 1);
    Frame();
    ASSERT_EQ(Alive(QStringLiteral("C_TSceneObject")), alive + 7);

    m_scene->RemoveObject(parent);
    const QList<C_TSceneObject*> pending = m_scene->GetPendingObjects();
    EXPECT_EQ(pending.size(), 6);
    EXPECT_EQ(QSet<C_TSceneObject*>(pending.cbegin(), pending.cend()).size(), 6) << "each once";
    EXPECT_FALSE(pending.contains(bystander));
    EXPECT_EQ(pending.last(), parent) << "what hangs from an object goes before it";
    m_scene->RemoveObject(parent);
    EXPECT_EQ(m_scene->GetPendingObjects().size(), 6);

    Frame();
    EXPECT_EQ(m_scene->GetPendingObjects().size(), 0);
    EXPECT_EQ(m_scene->GetObjects(), QList<C_TSceneObject*>{bystander});
    EXPECT_EQ(Alive(QStringLiteral("C_TSceneObject")), alive + 1);
}

// A peer can nest items to any depth: the removal walks a long chain without a call per
// level, on a stack too small for one.
TEST_F(SceneTest, ADeepChainIsRemovedWithoutRecursion)
{
    const int alive = Alive(QStringLiteral("C_TSceneObject"));
    constexpr int kDepth = C_TSmallStack::kDeepChain;
    auto* root = new C_TSceneObject(m_scene, nullptr);
    C_TSceneObject* last = root;
    for (int i = 0; i < kDepth; ++i) {
        auto* child = new C_TSceneObject(m_scene, nullptr);
        child->SetParentObject(last, false);
        last = child;
    }
    C_TSceneObject* box = Box(0, 300, 0, 1);
    ASSERT_TRUE(C_TSmallStack::Run([&] {
        EXPECT_FALSE(C_TScene::IsRelated(last, box));
        EXPECT_TRUE(C_TScene::IsRelated(last, root));
        m_scene->RemoveObject(root);
        EXPECT_EQ(m_scene->GetPendingObjects().size(), kDepth + 1);
        Frame();
    }));
    EXPECT_EQ(Alive(QStringLiteral("C_TSceneObject")), alive + 1);
}
