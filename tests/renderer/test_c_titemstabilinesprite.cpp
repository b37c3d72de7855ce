#include "c_texportpainter.h"
#include "c_titemstabilinesprite.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <cmath>
#include <limits>

namespace {
// A stabiline without draw list (global transform = local transform, identity at (0, 0)),
// its geometry brought up to date.
struct S_TStabiline
{
    S_TStabiline(float x1, float y1, float x2, float y2, float width = 0)
    {
        sprite.SetStartPoint(x1, y1);
        sprite.SetEndPoint(x2, y2);
        sprite.SetWidth(width);
        sprite.Update();
    }
    C_TItemStabilineSprite sprite;
};

QRect StabilineBox(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
}  // namespace

TEST(C_TItemStabilineSpriteTest, StartsAsALineSpriteOfItsKind)
{
    C_TItemStabilineSprite sprite;
    EXPECT_EQ(sprite.GetTypeCode(), quint32(C_TItemSprite::kTypeStabiline));
    EXPECT_EQ(sprite.C_TItemSprite::GetWidth(), 100);
    EXPECT_EQ(sprite.GetHeight(), 100);
    EXPECT_EQ(sprite.GetWidth(), 0.0f);
    EXPECT_EQ(sprite.GetWidthFactor(), 1.0);
    EXPECT_TRUE(C_TItemSprite::IsEmptyRect(sprite.GetHitBox()));
    EXPECT_TRUE(sprite.IsShown());
}

// The segment test: square ends, a distance strictly below the tolerance, and the square
// around the start for a segment shorter than the tolerance. A segment without length keeps
// the square rule whatever the tolerance: with 0, its start point alone is hit.
TEST(C_TItemStabilineSpriteTest, SegmentTest)
{
    struct S_TCase
    {
        float x1, y1, x2, y2;
        int x, y, tolerance;
        bool hit;
    };
    const S_TCase cases[] = {
        {0, 0, 100, 0, 50, 4, 5, true},     // inside the band
        {0, 0, 100, 0, 50, 5, 5, false},    // at the tolerance
        {0, 0, 100, 0, 50, -4, 5, true},    // the other side
        {0, 0, 100, 0, -3, 0, 5, false},    // before the square start
        {0, 0, 100, 0, 103, 0, 5, false},   // after the square end
        {0, 0, 100, 0, 0, 0, 5, true},      // the start point itself
        {0, 0, 100, 0, 100, 0, 5, true},    // the end point itself
        {0, 0, 100, 0, 50, 0, 0, false},    // a tolerance of 0 hits no long line
        {0, 0, 3, 0, -4, 4, 5, true},       // short: the square around the start
        {0, 0, 3, 0, -6, 0, 5, false},      // short: outside the square
        {0, 0, 3, 0, 5, 5, 5, true},        // short: the square's corner
        {0, 0, 0, 0, 0, 0, 0, true},        // no length, tolerance 0: the start point
        {0, 0, 0, 0, 1, 0, 0, false},       // no length, tolerance 0: next to it
        {10, 20, 10, 20, 13, 17, 3, true},  // no length, tolerance 3: the square
        {10, 20, 10, 20, 14, 20, 3, false},
        {0, 0, 0, 100, 4, 50, 5, true},     // vertical
        {0, 0, 0, 100, 0, 101, 5, false},
        {0, 0, 100, 100, 50, 55, 5, true},  // diagonal: 3.54 from the line
        {0, 0, 100, 100, 50, 58, 5, false}, // 5.66 from the line
    };
    for (const S_TCase& c : cases) {
        S_TStabiline line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(line.sprite.HitTestShape(c.x, c.y, c.tolerance), c.hit)
            << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ") at (" << c.x << ", " << c.y
            << ") tolerance " << c.tolerance;
    }
}

// The screen rectangle and the hit box are one computation around the scaled end points,
// widened by the pen width and one pixel; the box test then widens it by the tolerance.
TEST(C_TItemStabilineSpriteTest, RectangleAndBoxTest)
{
    S_TStabiline line(0, 0, 100, 0, 2);
    EXPECT_EQ(line.sprite.GetScreenRect(), StabilineBox(-3, -3, 102, 2));
    EXPECT_EQ(line.sprite.GetHitBox(), StabilineBox(-3, -3, 102, 2));
    EXPECT_TRUE(line.sprite.HitTest(102, 3, 0));
    EXPECT_TRUE(line.sprite.HitTest(-3, -3, 0));
    EXPECT_FALSE(line.sprite.HitTest(104, 0, 0));
    EXPECT_FALSE(line.sprite.HitTest(-4, 0, 0));
    EXPECT_TRUE(line.sprite.HitTest(-4, 0, 1));
    EXPECT_FALSE(line.sprite.HitTest(0, 4, 0));

    // Scaling stretches the points, not the sprite: the end goes to (200, 0).
    EXPECT_DOUBLE_EQ(line.sprite.SetScale(2, 1), 1.25);
    line.sprite.Update();
    EXPECT_EQ(line.sprite.GetScreenRect(), StabilineBox(-3, -3, 203, 3));
    EXPECT_TRUE(line.sprite.HitTestShape(150, 0, 1));
}

TEST(C_TItemStabilineSpriteTest, ScaleGivesTheWidthFactor)
{
    C_TItemStabilineSprite sprite;
    EXPECT_DOUBLE_EQ(sprite.SetScale(2, 4), 2.5);
    // A 0 keeps that axis.
    EXPECT_DOUBLE_EQ(sprite.SetScale(0, 0), 2.5);
    EXPECT_EQ(sprite.GetScaleX(), 2);
    EXPECT_EQ(sprite.GetScaleY(), 4);
    EXPECT_DOUBLE_EQ(sprite.SetScale(0, 2), 1.0 + 1.0);
    EXPECT_TRUE(sprite.IsAppearanceDirty());
    sprite.SetWidth(3);
    EXPECT_EQ(sprite.GetPenWidth(), 6);
}

// Setters given the stored value mark nothing; a new point marks the geometry.
TEST(C_TItemStabilineSpriteTest, OnlyChangesMarkTheGeometry)
{
    S_TStabiline line(0, 0, 100, 0);
    line.sprite.Draw();
    ASSERT_FALSE(line.sprite.IsGeometryDirty());
    line.sprite.SetStartPoint(0, 0);
    line.sprite.SetEndPoint(100, 0);
    EXPECT_FALSE(line.sprite.IsGeometryDirty());
    line.sprite.SetEndPoint(100, 1);
    EXPECT_TRUE(line.sprite.IsGeometryDirty());
    line.sprite.Draw();
    line.sprite.SetStartPoint(1, 0);
    EXPECT_TRUE(line.sprite.IsGeometryDirty());
}

// Without a widget nothing paints, and the screen rectangle still moves to the previous one
// so that the next recomputation starts from an empty one.
TEST(C_TItemStabilineSpriteTest, DrawEmptiesTheScreenRectangle)
{
    S_TStabiline line(0, 0, 100, 0, 2);
    line.sprite.Draw();
    EXPECT_TRUE(C_TItemSprite::IsEmptyRect(line.sprite.GetScreenRect()));
    EXPECT_EQ(line.sprite.GetPreviousScreenRect(), StabilineBox(-3, -3, 102, 2));
    EXPECT_FALSE(line.sprite.IsRectUpdated());
    // The hit box stays.
    EXPECT_TRUE(line.sprite.HitTest(50, 0, 0));
}

// Peer-written points and widths: no undefined conversion, non-finite geometry gives an empty
// rectangle and hits nothing, huge values clamp.
TEST(C_TItemStabilineSpriteTest, BadValuesStayDefined)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct S_TCase
    {
        float x1, y1, x2, y2, width;
        bool finite;
    };
    const S_TCase cases[] = {
        {nan, 0, 100, 0, 2, false}, {0, 0, inf, 0, 2, false}, {0, -inf, 100, 0, 2, false},
        {0, 0, 100, 0, nan, false}, {0, 0, 100, 0, 1e30f, true}, {-1e30f, 0, 1e30f, 0, 2, true},
        {0, 0, 100, 0, -1, true},
    };
    for (const S_TCase& c : cases) {
        S_TStabiline line(c.x1, c.y1, c.x2, c.y2, c.width);
        const QRect rect = line.sprite.GetScreenRect();
        EXPECT_EQ(!C_TItemSprite::IsEmptyRect(rect), c.finite) << c.x1 << " " << c.x2 << " " << c.width;
        if (!c.finite) {
            // The box test comes first: nothing is hit.
            EXPECT_FALSE(line.sprite.HitTest(50, 0, 0));
            if (!std::isfinite(c.x1 + c.y1 + c.x2 + c.y2)) {
                EXPECT_FALSE(line.sprite.HitTestShape(50, 0, 5));
            }
        }
        line.sprite.GetPenWidth();
        line.sprite.Draw();
        line.sprite.SetScale(nan, 1e30);
        line.sprite.Update();
        line.sprite.HitTestShape(0, 0, 5);
    }
}

// On an export painter the segment is stroked with the tint and the pen width; a hidden line
// exports nothing. The painter's centre is the sprite's origin.
TEST(C_TItemStabilineSpriteTest, ExportsItsSegment)
{
    for (bool shown : {true, false}) {
        S_TStabiline line(-50, 0, 50, 0, 6);
        line.sprite.SetColor(QColor(255, 0, 0), false);
        line.sprite.SetVisible(shown);
        C_TExportPainter painter;
        ASSERT_TRUE(painter.Setup(QTransform(), 200, 200));
        painter.Begin(true);
        line.sprite.DrawForExport(painter);
        painter.EndPainter();
        const QImage image = painter.GetPixmap()->toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.pixel(100, 100), shown ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 0, 0)) << shown;
        EXPECT_EQ(qAlpha(image.pixel(100, 110)), 0);
        EXPECT_EQ(qAlpha(image.pixel(160, 100)), 0);
    }
}
