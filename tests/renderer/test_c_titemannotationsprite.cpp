#include "c_texportpainter.h"
#include "c_titemannotationsprite.h"
#include "c_tprobesprite.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <limits>
#include <vector>

namespace {
// An annotation sprite on a parent sprite, without draw list (identity transforms).
class C_TItemAnnotationSpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_parent.SetSize(100, 100);
        // A parent at rest: a parent whose geometry is dirty keeps its children changing.
        m_parent.Update();
        m_parent.Draw();
        m_sprite.SetParentSprite(&m_parent);
    }
    void TearDown() override { m_sprite.SetParentSprite(nullptr); }

    static std::vector<QPointF> Polyline(const std::vector<double>& xs, const std::vector<double>& ys)
    {
        std::vector<QPointF> out;
        for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) out.emplace_back(xs[i], ys[i]);
        return out;
    }
    static std::vector<QPointF> Plain(const SplineData& s) { return Polyline(s.m_plainX, s.m_plainY); }
    static std::vector<QPointF> Smooth(const SplineData& s) { return Polyline(s.m_smoothX, s.m_smoothY); }
    static std::vector<QPointF> Points(std::initializer_list<QPointF> points) { return points; }

    C_TProbeSprite m_parent;
    C_TItemAnnotationSprite m_sprite;
};
}  // namespace

TEST_F(C_TItemAnnotationSpriteTest, StartsWithOneEmptyStroke)
{
    C_TItemAnnotationSprite sprite;
    EXPECT_EQ(sprite.GetTypeCode(), quint32(C_TItemSprite::kTypeAnnotation));
    ASSERT_EQ(sprite.GetStrokes().size(), 1u);
    EXPECT_EQ(sprite.GetCurrentStroke(), sprite.GetStrokes()[0]);
    EXPECT_EQ(sprite.GetPenWidth(), 5.0f);
    EXPECT_TRUE(sprite.IsLive());
    EXPECT_FALSE(sprite.IsChanging());
    EXPECT_EQ(sprite.GetEndPointX(), 0.0f);
    EXPECT_FALSE(sprite.GetCurrentStroke()->m_dirty);
}

// Two points make a straight spline: the plain polyline has one point per raw point, the
// smooth one four per segment; scaling stretches the polyline.
TEST_F(C_TItemAnnotationSpriteTest, TwoPointsGiveTheStraightPolylines)
{
    m_sprite.AddPoint(0, 0);
    m_sprite.AddPoint(10, 0);
    const SplineData& stroke = *m_sprite.GetCurrentStroke();
    EXPECT_EQ(Smooth(stroke), Points({{0, 0}, {2.5, 0}, {5, 0}, {7.5, 0}, {10, 0}}));
    m_sprite.Update();  // moving: plain
    EXPECT_FALSE(m_sprite.IsSmoothPolylineInUse());
    EXPECT_EQ(Plain(stroke), Points({{0, 0}, {10, 0}}));

    m_sprite.ClearPolylines();
    m_sprite.SetScale(2, 1);
    m_sprite.Update();
    ASSERT_FALSE(stroke.m_plainX.empty());
    EXPECT_EQ(Plain(stroke).back(), QPointF(20, 0));
    // The settled pass builds it smooth.
    m_sprite.Draw();
    m_sprite.Update();
    m_sprite.Update();
    EXPECT_TRUE(m_sprite.IsSmoothPolylineInUse());
    ASSERT_EQ(stroke.m_smoothX.size(), 5u);
    EXPECT_EQ(Smooth(stroke).back(), QPointF(20, 0));
}

// A two-point stroke is painted with its last point moved by the single-precision 0.01, so a
// click leaves a dot; longer strokes are painted as they are.
TEST_F(C_TItemAnnotationSpriteTest, ADotHasALength)
{
    m_sprite.AddPoint(0, 0);
    m_sprite.AddPoint(10, 0);
    QPainterPath path;
    C_TItemAnnotationSprite::AppendToPath(path, *m_sprite.GetCurrentStroke(), true);
    ASSERT_EQ(path.elementCount(), 5);
    EXPECT_EQ(double(0.01f), 0.009999999776482582);
    EXPECT_EQ(path.elementAt(4).x, 10.0 + 0.009999999776482582);
    EXPECT_EQ(path.elementAt(4).y, 0.009999999776482582);
    EXPECT_EQ(path.elementAt(3).x, 7.5);

    m_sprite.AddPoint(20, 0);
    QPainterPath longer;
    C_TItemAnnotationSprite::AppendToPath(longer, *m_sprite.GetCurrentStroke(), true);
    EXPECT_EQ(longer.elementAt(longer.elementCount() - 1).x, 20.0);
}

TEST_F(C_TItemAnnotationSpriteTest, ScaleGivesTheWidthFactor)
{
    EXPECT_DOUBLE_EQ(m_sprite.SetScale(2, 4), 2.5);
    EXPECT_DOUBLE_EQ(m_sprite.SetScale(0, 0), 2.5);
    EXPECT_EQ(m_sprite.GetScaleX(), 2);
    EXPECT_EQ(m_sprite.GetScaleY(), 4);
}

// The spline passes through every raw point (every fourth smooth point), and a new point
// recomputes only the tail: earlier solver entries keep their cached values.
TEST_F(C_TItemAnnotationSpriteTest, IncrementalSplineInterpolatesAndKeepsItsHead)
{
    const float xs[] = {0, 10, 25, 30, 50, 55, 80, 90, 100, 130};
    const float ys[] = {0, 20, -5, 40, 10, 0, 30, -20, 5, 0};
    for (int i = 0; i < 10; ++i) m_sprite.AddPoint(xs[i], ys[i]);
    SplineData& stroke = *m_sprite.GetCurrentStroke();
    ASSERT_EQ(stroke.m_smoothX.size(), 37u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(stroke.m_smoothX[size_t(4 * i)], xs[i], 1e-9) << i;
        EXPECT_NEAR(stroke.m_smoothY[size_t(4 * i)], ys[i], 1e-9) << i;
    }
    const SplineData::S_TSolverEntry head = stroke.m_xSolver[2];
    const SplineData::S_TSegment headSegment = stroke.m_xSegments[2];
    m_sprite.AddPoint(200, 50);
    EXPECT_TRUE(stroke.m_xSolver[2].dCached);
    EXPECT_EQ(stroke.m_xSolver[2].d, head.d);
    EXPECT_EQ(stroke.m_xSegments[2].b, headSegment.b);
    // The new tail still meets its points.
    EXPECT_NEAR(stroke.m_smoothX.back(), 200, 1e-9);
    EXPECT_NEAR(stroke.m_smoothX[36], 130, 1e-9);

    m_sprite.MoveLastPoint(210, 40);
    EXPECT_NEAR(stroke.m_smoothX.back(), 210, 1e-9);
    EXPECT_EQ(m_sprite.GetEndPointX(), 210.0f);
    EXPECT_EQ(m_sprite.GetEndPointY(), 40.0f);
    m_sprite.RemoveLastPoint();
    EXPECT_EQ(stroke.m_points.size(), 10u);
    EXPECT_EQ(m_sprite.GetEndPointX(), 130.0f);
}

// Boxes: each stroke's box is its mapped polyline widened by the pen width; the union box
// includes a new empty stroke's zero box, so it reaches the origin until that stroke has two
// points; the screen rectangle follows the union box.
TEST_F(C_TItemAnnotationSpriteTest, BoxesAndTheUnion)
{
    m_sprite.SetPenWidth(2);
    m_sprite.AddPoint(100, 100);
    m_sprite.AddPoint(200, 100);
    m_sprite.NewStroke();
    m_sprite.Update();
    ASSERT_EQ(m_sprite.GetStrokes().size(), 2u);
    const SplineData::S_TBox& box = m_sprite.GetStrokes()[0]->m_box;
    EXPECT_EQ(box.minX, 98.0f);
    EXPECT_EQ(box.maxX, 202.0f);
    EXPECT_EQ(box.minY, 98.0f);
    EXPECT_EQ(box.maxY, 102.0f);
    // The new stroke is still empty: its zero box is in the union.
    EXPECT_EQ(m_sprite.GetUnionBox().minX, 0.0f);
    EXPECT_EQ(m_sprite.GetScreenRect(), QRect(QPoint(0, 0), QPoint(201, 101)));
    EXPECT_TRUE(m_sprite.HitTest(0, 0, 0));
    EXPECT_FALSE(m_sprite.HitTest(203, 100, 0));
    EXPECT_TRUE(m_sprite.HitTest(203, 100, 1));
}

TEST_F(C_TItemAnnotationSpriteTest, StrokeHitsGoThroughTheBoxesThenTheSegments)
{
    m_sprite.AddPoint(0, 0);
    m_sprite.AddPoint(100, 0);
    m_sprite.Update();
    EXPECT_TRUE(m_sprite.HitStrokes(50, 0, 0, 50, 3, 5));
    EXPECT_FALSE(m_sprite.HitStrokes(50, 0, 0, 50, 6, 5));
    // Far from every box: no segment is tried, even one that would hit.
    EXPECT_FALSE(m_sprite.HitStrokes(500, 500, 0, 50, 0, 5));
    C_TItemAnnotationSprite empty;
    EXPECT_FALSE(empty.HitStrokes(0, 0, 100, 0, 0, 100));
}

// Hiding and showing marks every stroke dirty, so their areas are repainted; the tint alpha
// is not consulted.
TEST_F(C_TItemAnnotationSpriteTest, VisibilityMarksEveryStroke)
{
    m_sprite.AddPoint(0, 0);
    m_sprite.AddPoint(10, 0);
    m_sprite.NewStroke();
    m_sprite.AddPoint(20, 20);
    m_sprite.AddPoint(30, 20);
    m_sprite.InvalidateRect();
    for (const SplineData* s : m_sprite.GetStrokes()) ASSERT_FALSE(s->m_dirty);
    m_sprite.SetVisible(false);
    EXPECT_FALSE(m_sprite.IsShown());
    for (const SplineData* s : m_sprite.GetStrokes()) EXPECT_TRUE(s->m_dirty);
    m_sprite.InvalidateRect();
    m_sprite.SetColor(QColor(0, 0, 0, 0), false);
    m_sprite.SetVisible(true);
    EXPECT_TRUE(m_sprite.IsShown());
    for (const SplineData* s : m_sprite.GetStrokes()) EXPECT_TRUE(s->m_dirty);
}

// A stroke handed over is solved, built smooth and made current; without a parent the boxes
// are not recomputed.
TEST_F(C_TItemAnnotationSpriteTest, HandedStrokesAndNoParent)
{
    auto* stroke = new SplineData();
    stroke->m_points = {{0, 0}, {10, 10}, {20, 0}};
    stroke->m_plainX = {1, 2, 3};
    m_sprite.AddStroke(stroke);
    EXPECT_EQ(m_sprite.GetCurrentStroke(), stroke);
    EXPECT_TRUE(stroke->m_plainX.empty());
    EXPECT_EQ(stroke->m_smoothX.size(), 9u);
    EXPECT_TRUE(stroke->m_dirty);

    C_TItemAnnotationSprite alone;
    alone.AddPoint(50, 50);
    alone.AddPoint(60, 50);
    const SplineData::S_TBox before = alone.GetCurrentStroke()->m_box;
    alone.SetPosition(500, 0);
    alone.Update();
    EXPECT_EQ(alone.GetCurrentStroke()->m_box.minX, before.minX);
    EXPECT_TRUE(alone.GetCurrentStroke()->m_plainX.empty());
}

// Peer-written stroke points: no undefined conversion, nothing crashes.
TEST_F(C_TItemAnnotationSpriteTest, BadPointsStayDefined)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf, 1e30f, -1e30f}) {
        C_TItemAnnotationSprite sprite;
        sprite.SetParentSprite(&m_parent);
        sprite.AddPoint(0, 0);
        sprite.AddPoint(bad, 10);
        sprite.AddPoint(20, bad);
        sprite.SetPenWidth(bad);
        sprite.Update();
        sprite.InvalidateRect();
        sprite.HitTest(0, 0, 5);
        sprite.HitStrokes(0, 0, 5, 0, 0, 5);
        sprite.Draw();
        sprite.SetScale(bad, bad);
        sprite.ClearPolylines();
        sprite.Update();
        sprite.SetParentSprite(nullptr);
    }
}

// The export strokes the smooth polylines of the strokes that have them; hidden, nothing.
TEST_F(C_TItemAnnotationSpriteTest, ExportsTheSmoothStrokes)
{
    m_sprite.SetPenWidth(6);
    m_sprite.SetColor(QColor(0, 128, 0), false);
    for (const QPointF& p : {QPointF(-60, 20), QPointF(0, 20), QPointF(60, 20)})
        m_sprite.AddPoint(float(p.x()), float(p.y()));
    m_sprite.NewStroke();
    m_sprite.AddPoint(-60, -40);  // one point: no line
    m_sprite.Update();
    for (bool shown : {true, false}) {
        m_sprite.SetVisible(shown);
        C_TExportPainter painter;
        ASSERT_TRUE(painter.Setup(QTransform(), 200, 200));
        painter.Begin(true);
        m_sprite.DrawForExport(painter);
        painter.EndPainter();
        const QImage image = painter.GetPixmap()->toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.pixel(100 + 30, 100 + 20), shown ? qRgba(0, 128, 0, 255) : qRgba(0, 0, 0, 0)) << shown;
        EXPECT_EQ(qAlpha(image.pixel(100 - 60, 100 - 40)), 0);
        EXPECT_EQ(qAlpha(image.pixel(100, 100 + 30)), 0);
    }
}
