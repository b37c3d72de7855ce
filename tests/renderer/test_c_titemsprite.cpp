#include "c_titembitmapsprite.h"
#include "c_titemdummysprite.h"
#include "c_titemsprite.h"
#include "c_tscenedrawlist.h"
#include "c_tsmallstack.h"
#include "tinstancecounters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// The base sprite's geometry, point tests, visibility and children, on sprites without draw
// list (global transform = local transform, so scene points are screen points).
namespace {
// A 100 x 100 sprite at (x, y), its geometry brought up to date.
std::unique_ptr<C_TItemDummySprite> Square(double x = 0, double y = 0, double size = 100)
{
    auto sprite = std::make_unique<C_TItemDummySprite>();
    sprite->SetSize(size, size);
    sprite->SetPosition(x, y);
    sprite->Update();
    return sprite;
}

QRect Corners(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
}  // namespace

TEST(C_TItemSpriteGeometry, SquareAtTheOriginHasItsCornersAndScreenRectangle)
{
    auto sprite = Square();
    ASSERT_EQ(sprite->GetPointCount(), 4);
    const QPointF* p = sprite->GetPoints();
    EXPECT_EQ(p[0], QPointF(-50, -50));
    EXPECT_EQ(p[1], QPointF(50, -50));
    EXPECT_EQ(p[2], QPointF(50, 50));
    EXPECT_EQ(p[3], QPointF(-50, 50));
    EXPECT_EQ(sprite->GetScreenRect(), Corners(-51, -51, 51, 51));
    EXPECT_EQ(sprite->GetRect(), QRectF(-50, -50, 100, 100));
    EXPECT_EQ(sprite->GetPolygon().size(), 5) << "closed outline";
    EXPECT_TRUE(sprite->IsRectUpdated());
}

// A local point is moved by minus the anchor, turned, then moved by the position; a child's
// local transform ends with its parent's.
TEST(C_TItemSpriteGeometry, AnchorAngleAndParentComposeInOrder)
{
    auto parent = Square(100, 0);
    parent->SetPositionAndAngle(100, 0, 90);
    parent->Update();
    auto child = std::make_unique<C_TItemDummySprite>();
    child->SetSize(10, 10);
    child->SetPosition(10, 0);
    child->SetParentSprite(parent.get());
    EXPECT_EQ(child->GetContainer(), parent.get());
    parent->Update();
    const QPointF origin = child->MapFromLocal(0, 0);
    EXPECT_NEAR(origin.x(), 100, 1e-9);
    EXPECT_NEAR(origin.y(), 10, 1e-9);

    auto anchored = Square();
    anchored->SetAnchor(50, 0);
    anchored->SetPositionAndAngle(0, 0, 90);
    anchored->Update();
    // (50, 0) is the pivot: it lands on the position.
    const QPointF pivot = anchored->MapFromLocal(50, 0);
    EXPECT_NEAR(pivot.x(), 0, 1e-9);
    EXPECT_NEAR(pivot.y(), 0, 1e-9);
    EXPECT_EQ(anchored->MapToScreen(50, 0), anchored->MapFromLocal(50, 0)) << "no draw list: screen is scene";
}

TEST(C_TItemSpriteGeometry, NonFiniteGeometryCoversNoPixels)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e30}) {
        auto sprite = Square(bad, 0);
        if (std::isfinite(bad)) {
            // Far away but finite: the rectangle clamps to the pixel range.
            EXPECT_FALSE(C_TItemSprite::IsEmptyRect(sprite->GetScreenRect()));
            EXPECT_EQ(sprite->GetScreenRect().right(), C_TItemSprite::kPixelLimit);
        } else {
            EXPECT_TRUE(C_TItemSprite::IsEmptyRect(sprite->GetScreenRect())) << bad;
        }
        EXPECT_FALSE(sprite->HitTestShape(0, 0, 0)) << bad;
        EXPECT_FALSE(sprite->HitTestShape(0, 0, 10)) << bad;
        EXPECT_FALSE(sprite->ContainsPoint(0, 0, 0)) << bad;
        sprite->IsFarFrom(0, 0, 1);
    }
}

// Edges at the ends of the int range: the emptiness test does not overflow, and a sprite
// spanning more than the screen gets a rectangle whose width is an int.
TEST(C_TItemSpriteGeometry, HugeRectanglesStayInRange)
{
    EXPECT_FALSE(C_TItemSprite::IsEmptyRect(QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MAX))));
    EXPECT_TRUE(C_TItemSprite::IsEmptyRect(QRect(QPoint(INT_MAX, 0), QPoint(INT_MIN, 0))));
    auto sprite = Square(0, 0, 1e30);
    const QRect rect = sprite->GetScreenRect();
    EXPECT_EQ(rect.left(), -C_TItemSprite::kPixelLimit);
    EXPECT_EQ(rect.right(), C_TItemSprite::kPixelLimit);
    EXPECT_GT(rect.width(), 0);
    EXPECT_TRUE(sprite->HitTestShape(0, 0, 0));
}

TEST(C_TItemSpritePoints, HitTestShapeAndContainsPoint)
{
    auto sprite = Square();
    struct Row
    {
        int x, y, tolerance;
        bool hit;
    };
    // With a tolerance, a point hits when it lies within |t| of all four edge lines: the centre
    // is 50 from each.
    for (const Row& row : {Row{0, 0, 0, true}, Row{50, 0, 0, false}, Row{49, 49, 0, true}, Row{-50, 0, 0, false},
                           Row{0, 0, 60, true}, Row{0, 0, 40, false}, Row{0, 0, -60, true}, Row{0, 0, 50, false}})
        EXPECT_EQ(sprite->HitTestShape(row.x, row.y, row.tolerance), row.hit)
            << row.x << ", " << row.y << " tolerance " << row.tolerance;
    EXPECT_TRUE(sprite->HitTest(0, 0, 0)) << "the base hit test is the shape test";

    for (const Row& row : {Row{0, 0, 40, true}, Row{45, 0, 10, false}, Row{0, 0, 50, false}, Row{39, 0, 10, true},
                           Row{60, 0, 0, false}})
        EXPECT_EQ(sprite->ContainsPoint(row.x, row.y, row.tolerance), row.hit)
            << row.x << ", " << row.y << " margin " << row.tolerance;
}

// A 0 x 0 sprite (a layer's) has degenerate edges: no point is at a distance from them, so
// nothing hits it, with or without tolerance.
TEST(C_TItemSpritePoints, ZeroSizedSpriteIsNeverHit)
{
    auto dot = Square(0, 0, 0);
    for (int tolerance : {0, 1, 100}) {
        EXPECT_FALSE(dot->HitTestShape(0, 0, tolerance)) << tolerance;
        EXPECT_FALSE(dot->HitTestShape(500, 500, tolerance)) << tolerance;
    }
    EXPECT_FALSE(dot->ContainsPoint(0, 0, 0));
}

TEST(C_TItemSpritePoints, OverlapsBySeparatingEdges)
{
    auto a = Square();
    for (const auto& [x, overlap] : std::vector<std::pair<double, bool>>{{99, true}, {101, false}, {100, false}}) {
        auto b = Square(x, 0);
        EXPECT_EQ(a->Overlaps(b.get()), overlap) << x;
        EXPECT_EQ(b->Overlaps(a.get()), overlap) << x;
    }
    // Turned by 45 degrees, the square's corner reaches 70.7 from its centre.
    auto turned = Square();
    turned->SetPositionAndAngle(118, 0, 45);
    turned->Update();
    EXPECT_TRUE(a->Overlaps(turned.get()));
    turned->SetPositionAndAngle(122, 0, 45);
    turned->Update();
    EXPECT_FALSE(a->Overlaps(turned.get()));

    auto hidden = Square(10, 0);
    hidden->SetVisible(false);
    EXPECT_FALSE(a->Overlaps(hidden.get()));
    EXPECT_FALSE(hidden->Overlaps(a.get()));
    EXPECT_FALSE(a->Overlaps(nullptr));
}

TEST(C_TItemSpritePoints, IsFarFrom)
{
    auto sprite = Square();
    EXPECT_TRUE(sprite->IsFarFrom(200, 0, 1)) << "40000 > 20000";
    EXPECT_FALSE(sprite->IsFarFrom(100, 0, 1)) << "10000 > 20000";
    for (double factor : {0.01, 1.0, 10.0}) EXPECT_FALSE(sprite->IsFarFrom(0, 0, factor)) << factor;
    EXPECT_TRUE(sprite->IsFarFrom(100, 0, 0.4)) << "10000 > 8000";
}

TEST(C_TItemSpriteVisibility, AlphaZeroHidesUntilShownAgain)
{
    auto sprite = Square();
    sprite->SetColor(QColor(255, 255, 255, 0), false);
    EXPECT_TRUE(sprite->IsShown()) << "hidden at the next Update";
    EXPECT_TRUE(sprite->IsGeometryDirty());
    sprite->Update();
    EXPECT_FALSE(sprite->IsShown());
    EXPECT_TRUE(C_TItemSprite::IsEmptyRect(sprite->GetScreenRect()));
    EXPECT_EQ(sprite->GetScreenRect(), C_TItemSprite::EmptyRect());
    EXPECT_FALSE(sprite->HitTestShape(0, 0, 0) && sprite->IsShown());

    sprite->SetColor(QColor(255, 255, 255, 255), false);
    sprite->Update();
    EXPECT_FALSE(sprite->IsShown()) << "raising the alpha does not show it";
    sprite->SetVisible(true);
    EXPECT_TRUE(sprite->IsShown());
    EXPECT_TRUE(sprite->IsChanging()) << "becoming shown paints fast first";
    sprite->Update();
    EXPECT_EQ(sprite->GetScreenRect(), Corners(-51, -51, 51, 51));

    // SetVisible(true) with alpha 0 stays hidden.
    sprite->SetColor(QColor(10, 20, 30, 0), false);
    sprite->SetVisible(false);
    sprite->SetVisible(true);
    EXPECT_FALSE(sprite->IsShown());
}

TEST(C_TItemSpriteVisibility, SettersGivenTheStoredValueMarkNothing)
{
    auto sprite = Square(5, 6);
    sprite->Draw();  // clears the dirty flags
    ASSERT_FALSE(sprite->IsGeometryDirty());
    ASSERT_FALSE(sprite->IsAppearanceDirty());
    sprite->SetPosition(5, 6);
    sprite->SetPositionAndAngle(5, 6, 0);
    sprite->SetSize(100, 100);
    sprite->SetAnchor(0, 0);
    sprite->SetColor(QColor(255, 255, 255, 255), true);
    sprite->SetVisible(true);
    sprite->SetScreenFixed(false);
    sprite->ChangeLayer(0);
    sprite->SetSecondColor(QColor());
    EXPECT_FALSE(sprite->IsGeometryDirty());
    EXPECT_FALSE(sprite->IsAppearanceDirty());

    sprite->SetSecondColor(QColor(1, 2, 3));
    EXPECT_TRUE(sprite->IsAppearanceDirty());
    EXPECT_EQ(sprite->GetSecondColor(), QColor(1, 2, 3));
    sprite->SetSecondColor(QColor());
    EXPECT_EQ(sprite->GetSecondColor(), QColor(1, 2, 3)) << "an invalid colour is not stored";
}

TEST(C_TItemSpriteVisibility, ColourTakesTheParentAlphaWhenAsked)
{
    auto parent = Square();
    parent->SetColor(QColor(255, 255, 255, 128), false);
    auto child = Square();
    child->SetParentSprite(parent.get());
    child->SetColor(QColor(10, 20, 30, 200), true);
    EXPECT_EQ(child->GetColor(), QColor(10, 20, 30, 128 * 200 / 255));
    child->SetColor(QColor(10, 20, 30, 100), false);
    EXPECT_EQ(child->GetColor().alpha(), 100);

    // A product of 0 from a visible alpha marks the geometry so that the next Update hides it.
    parent->SetColor(QColor(255, 255, 255, 0), false);
    child->Draw();
    child->SetColor(QColor(1, 1, 1, 90), true);
    EXPECT_EQ(child->GetColor().alpha(), 0);
    EXPECT_TRUE(child->IsGeometryDirty());
}

// A sprite that moves is painted fast; the first tick without a change turns that into one
// smooth paint.
TEST(C_TItemSpriteUpdate, ChangingThenSettledThenNothing)
{
    auto sprite = Square();
    sprite->Draw();
    sprite->MarkMoved();
    EXPECT_TRUE(sprite->IsChanging());
    sprite->Update();
    EXPECT_TRUE(sprite->IsChanging()) << "a geometry update keeps it changing";
    EXPECT_FALSE(sprite->IsSettled());
    sprite->Draw();
    sprite->Update();
    EXPECT_FALSE(sprite->IsChanging());
    EXPECT_TRUE(sprite->IsSettled());
    EXPECT_TRUE(sprite->IsRectUpdated());
    sprite->Draw();
    EXPECT_FALSE(sprite->IsSettled());
    EXPECT_FALSE(sprite->IsRectUpdated());
    sprite->Update();
    EXPECT_FALSE(sprite->IsSettled());
    EXPECT_FALSE(sprite->IsRectUpdated()) << "nothing changed: nothing to repaint";
}

TEST(C_TItemSpriteUpdate, ParentHidesAndMovesItsChildren)
{
    auto parent = Square();
    auto child = Square(20, 0, 10);
    child->SetParentSprite(parent.get());
    parent->Update();
    parent->Draw();
    child->Draw();
    child->Update();
    child->Draw();
    ASSERT_FALSE(child->IsChanging());

    parent->SetPosition(100, 0);
    parent->Update();
    EXPECT_TRUE(child->IsChanging()) << "a parent whose geometry changed makes the child repaint fast";
    EXPECT_NEAR(child->MapFromLocal(0, 0).x(), 120, 1e-9);

    parent->SetVisible(false);
    parent->Update();
    EXPECT_FALSE(child->IsShown());
    EXPECT_EQ(child->GetScreenRect(), C_TItemSprite::EmptyRect());
}

TEST(C_TItemSpriteChildren, ChildListStaysSortedAndEqualsGoInPlace)
{
    // Order by layer only, so that children with one layer compare equal.
    const auto byLayer = [](const C_TItemSprite* a, const C_TItemSprite* b, bool) {
        return a->GetLayer() < b->GetLayer() ? -1 : (a->GetLayer() > b->GetLayer() ? 1 : 0);
    };
    C_TItemDummySprite parent;
    parent.SetOrderCompare(byLayer);
    std::vector<std::unique_ptr<C_TItemDummySprite>> kids;
    for (int layer : {5, 1, 9, 3, 7}) {
        kids.push_back(std::make_unique<C_TItemDummySprite>());
        kids.back()->ChangeLayer(layer);
        kids.back()->SetParentSprite(&parent);
    }
    QList<int> layers;
    for (C_TItemSprite* c : parent.GetChildren()) layers << c->GetLayer();
    EXPECT_EQ(layers, (QList<int>{1, 3, 5, 7, 9}));

    C_TItemDummySprite equal;
    equal.ChangeLayer(5);
    parent.AddChild(&equal);
    EXPECT_EQ(parent.GetChildren().indexOf(&equal), 2) << "inserted at the equal element's place";
    parent.RemoveChild(&equal);

    // A changed key is honoured by the next resort; the containers stay.
    kids[0]->ChangeLayer(10);
    parent.ResortChildren();
    EXPECT_EQ(parent.GetChildren().last(), kids[0].get());
    EXPECT_EQ(kids[0]->GetContainer(), &parent);

    kids[1]->SetParentSprite(nullptr);
    EXPECT_EQ(parent.GetChildren().size(), 4);
    EXPECT_EQ(kids[1]->GetParentSprite(), nullptr);
    kids[1]->SetParentSprite(kids[1].get());
    EXPECT_EQ(kids[1]->GetParentSprite(), nullptr) << "a sprite is not its own parent";
}

// A sprite deleted before its children leaves them no pointer to it.
TEST(C_TItemSpriteChildren, DeletedParentIsForgotten)
{
    auto parent = Square();
    auto child = Square();
    child->SetParentSprite(parent.get());
    parent.reset();
    EXPECT_EQ(child->GetParentSprite(), nullptr);
    EXPECT_EQ(child->GetContainer(), nullptr);
    EXPECT_TRUE(child->Update());

    auto holder = Square();
    auto leaving = std::make_unique<C_TItemDummySprite>();
    leaving->SetParentSprite(holder.get());
    leaving.reset();
    EXPECT_TRUE(holder->GetChildren().isEmpty());
}

TEST(C_TItemSpriteChildren, InstancesCountUnderOneName)
{
    const int created = GetInstanceCreatedCount(QStringLiteral("C_TItemSprite"));
    const int deleted = GetInstanceDeletedCount(QStringLiteral("C_TItemSprite"));
    {
        C_TItemDummySprite a;
        C_TItemDummySprite b;
    }
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TItemSprite")), created + 2);
    EXPECT_EQ(GetInstanceDeletedCount(QStringLiteral("C_TItemSprite")), deleted + 2);
}

// Peer data can nest items to any depth: the walks down a sprite tree hold no stack frame per
// level. Run on a small stack, so that a walk that recursed would crash.
TEST(C_TItemSpriteChildren, DeepChainUpdatesWithoutRecursion)
{
    constexpr int kDepth = C_TSmallStack::kDeepChain;
    std::vector<std::unique_ptr<C_TItemDummySprite>> chain;
    chain.reserve(kDepth);
    for (int i = 0; i < kDepth; ++i) {
        chain.push_back(std::make_unique<C_TItemDummySprite>());
        chain.back()->SetSize(10, 10);
        chain.back()->SetPosition(1, 0);
        if (i > 0) chain.back()->SetParentSprite(chain[i - 1].get());
    }
    bool updated = false;
    bool geometry = false;
    ASSERT_TRUE(C_TSmallStack::Run([&] {
        updated = chain.front()->Update();
        geometry = chain.front()->UpdateGeometry();
    }));
    EXPECT_TRUE(updated);
    EXPECT_TRUE(geometry);
    // Each level adds one unit: the last child's origin is at x = kDepth.
    EXPECT_NEAR(chain.back()->MapFromLocal(0, 0).x(), kDepth, 1e-6);
    EXPECT_FALSE(C_TItemSprite::IsEmptyRect(chain.back()->GetScreenRect()));
    // Children before their parents go: no child is left pointing at a deleted one.
    while (!chain.empty()) chain.pop_back();
}

// ---- with a draw list of its own (no scene): its transform, zoom, clip and vacated list
namespace {
namespace sprite_drawlist {
// The 800 x 600 layout of the tests: scene (0, 0) is pixel (400, 300); zoom 2 doubles.
void Place(C_TSceneDrawList& list, double zoom)
{
    QTransform t;
    t.translate(400, 300);
    t.scale(zoom, zoom);
    list.SetTransform(t, zoom);
    list.SetClipRect(QRect(0, 0, 800, 600));
}
}  // namespace sprite_drawlist
}  // namespace

TEST(C_TItemSpriteDrawList, HiddenSpriteVacatesItsRectanglesOnce)
{
    C_TSceneDrawList list;
    // A painting sprite: the paint keeps the rectangle as the previous one.
    C_TItemBitmapSprite sprite;
    sprite.SetDrawList(&list);
    sprite.SetSize(38, 38);
    sprite.SetPosition(30, 30);
    sprite.Update();
    ASSERT_EQ(sprite.GetScreenRect(), Corners(10, 10, 50, 50));
    sprite.Draw();
    ASSERT_EQ(sprite.GetPreviousScreenRect(), Corners(10, 10, 50, 50));
    sprite.SetVisible(false);
    sprite.Update();
    EXPECT_EQ(list.GetVacatedRects(), (QList<QRect>{Corners(10, 10, 50, 50), Corners(10, 10, 50, 50)}))
        << "the rectangle and the previous one";
    EXPECT_EQ(sprite.GetScreenRect(), C_TItemSprite::EmptyRect());
    EXPECT_EQ(sprite.GetPreviousScreenRect(), C_TItemSprite::EmptyRect());
    sprite.Update();
    sprite.Update();
    EXPECT_EQ(list.GetVacatedRects().size(), 2) << "handed over once";
}

// Layer and order switches are keys of the draw order: a change asks the list to re-sort.
TEST(C_TItemSpriteDrawList, OrderKeysAskForAResort)
{
    C_TSceneDrawList list;
    C_TItemDummySprite sprite;
    sprite.SetDrawList(&list);
    for (const auto& change : std::vector<std::function<void()>>{[&] { sprite.ChangeLayer(3); },
                                                                  [&] { sprite.SetOrderByPosition(true); },
                                                                  [&] { sprite.SetOrderByScreenY(true); }}) {
        C_TSceneDrawList fresh;
        sprite.SetDrawList(&fresh);
        change();
        EXPECT_TRUE(fresh.IsResortNeeded());
    }
    C_TSceneDrawList unchanged;
    sprite.SetDrawList(&unchanged);
    sprite.ChangeLayer(3);
    sprite.SetOrderByPosition(true);
    EXPECT_FALSE(unchanged.IsResortNeeded()) << "the stored values";
    sprite.SetDrawList(nullptr);
}

// Screen-fixed sprites keep their pixel size and their pixel position under the camera's
// zoom; UpdateGeometry computes at scene scale and restores the switch.
TEST(C_TItemSpriteDrawList, ScreenFixedKeepsItsPixelSize)
{
    C_TSceneDrawList list;
    sprite_drawlist::Place(list, 2);
    C_TItemDummySprite plain;
    C_TItemDummySprite fixed;
    for (C_TItemDummySprite* s : {&plain, &fixed}) {
        s->SetDrawList(&list);
        s->SetSize(100, 100);
        s->SetPosition(50, 0);
    }
    fixed.SetScreenFixed(true);
    plain.Update();
    fixed.Update();
    EXPECT_EQ(plain.GetScreenRect(), Corners(399, 199, 601, 401));
    EXPECT_EQ(fixed.GetScreenRect(), Corners(399, 249, 501, 351));
    EXPECT_EQ(fixed.MapToScreen(50, 50), QPointF(500, 350));

    EXPECT_TRUE(fixed.UpdateGeometry());
    EXPECT_EQ(fixed.GetScreenRect(), plain.GetScreenRect()) << "at scene scale";
    EXPECT_TRUE(fixed.IsScreenFixed());
    fixed.MarkMoved();
    fixed.Update();
    EXPECT_EQ(fixed.GetScreenRect(), Corners(399, 249, 501, 351));

    EXPECT_TRUE(plain.HitTestShape(590, 300, 0)) << "hit tests take widget pixels";
    EXPECT_FALSE(fixed.HitTestShape(590, 300, 0));
}

TEST(C_TItemSpriteDrawList, OffScreenAgainstTheClipRectangle)
{
    C_TSceneDrawList list;
    sprite_drawlist::Place(list, 1);
    C_TItemDummySprite sprite;
    sprite.SetDrawList(&list);
    sprite.SetSize(10, 10);
    struct Row
    {
        double x, y;
        bool off;
    };
    // Points count off screen left of the clip, right of right + 1, above, below bottom + 1.
    for (const Row& row : {Row{0, 0, false}, Row{-406, 0, true}, Row{-404, 0, false}, Row{407, 0, true},
                           Row{405, 0, false}, Row{0, -306, true}, Row{0, 307, true}, Row{-500, -500, true}}) {
        sprite.SetPosition(row.x, row.y);
        sprite.Update();
        EXPECT_EQ(sprite.IsOffScreen(4), row.off) << row.x << ", " << row.y;
    }
    C_TItemDummySprite loose;
    loose.SetPosition(-5000, 0);
    loose.Update();
    EXPECT_FALSE(loose.IsOffScreen(4)) << "never without a draw list";
}
