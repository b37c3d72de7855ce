#include "c_texportpainter.h"
#include "c_titemlinklinesprite.h"
#include "c_tprobesprite.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

namespace {
// Two 100 x 100 sprites without draw list, centred at (0, 0) and (300, 0), and the link line
// between them, fed both ends' shapes as its scene object feeds them.
class C_TItemLinkLineSpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Place(m_source, 0, 0);
        Place(m_target, 300, 0);
        m_line.SetParentSprite(&m_source);
        m_line.SetTarget(&m_target);
    }
    static void Place(C_TItemSprite& sprite, double x, double y)
    {
        sprite.SetSize(100, 100);
        sprite.SetPosition(x, y);
        sprite.Update();
    }
    static QPointF Centre(const C_TItemSprite& sprite) { return sprite.GetRect().center(); }
    void Feed()
    {
        m_line.SetSourceShape(Centre(m_source), m_source.GetPolygon());
        m_line.SetTargetShape(Centre(m_target), m_target.GetPolygon());
        m_line.Update();
    }
    static void ExpectPoint(const QPointF& got, double x, double y, const char* what)
    {
        EXPECT_NEAR(got.x(), x, 1e-9) << what;
        EXPECT_NEAR(got.y(), y, 1e-9) << what;
    }

    C_TProbeSprite m_source;
    C_TProbeSprite m_target;
    C_TItemLinkLineSprite m_line;
};
}  // namespace

TEST_F(C_TItemLinkLineSpriteTest, StartsInvalidWithItsDefaults)
{
    C_TItemLinkLineSprite line;
    EXPECT_EQ(line.GetTypeCode(), quint32(C_TItemSprite::kTypeLinkLine));
    EXPECT_FALSE(line.IsValid());
    EXPECT_EQ(line.GetArrowSize(), 30.0f);
    EXPECT_EQ(line.GetWidth(), 0.0f);
    EXPECT_EQ(line.GetWidthFactor(), 1.0);
    EXPECT_FALSE(line.HitTest(0, 0, 1000));
    EXPECT_FALSE(line.HitTestShape(0, 0, 1000));
}

// The line runs between the outlines, the barbs turn the direction by ±30° with the constants
// 0.866 and 0.5, and the scene rectangle bounds line and barbs.
TEST_F(C_TItemLinkLineSpriteTest, RunsBetweenTheOutlinesWithItsArrows)
{
    m_line.SetStartArrow(true);
    m_line.SetEndArrow(true);
    m_line.SetArrowSize(30);
    Feed();
    ASSERT_TRUE(m_line.IsValid());
    ExpectPoint(m_line.GetStart(), 50, 0, "start");
    ExpectPoint(m_line.GetEnd(), 250, 0, "end");
    ExpectPoint(m_line.GetStartArrowA(), 50 + 30 * 0.866, 15, "A");
    ExpectPoint(m_line.GetStartArrowB(), 50 + 30 * 0.866, -15, "B");
    ExpectPoint(m_line.GetEndArrowC(), 250 - 30 * 0.866, -15, "C");
    ExpectPoint(m_line.GetEndArrowD(), 250 - 30 * 0.866, 15, "D");
    EXPECT_NEAR(m_line.GetStartArrowA().x(), 75.98, 1e-9);
    EXPECT_EQ(m_line.GetRect(), QRectF(50, -15, 200, 30));
    EXPECT_TRUE(m_line.IsShown());

    EXPECT_TRUE(m_line.HitTestShape(150, 0, 2));
    EXPECT_FALSE(m_line.HitTestShape(40, 0, 2));  // inside the source, before the line
    EXPECT_TRUE(m_line.HitTest(50, -15, 0));
    EXPECT_FALSE(m_line.HitTest(50, -18, 0));
}

// Arrows switched on after the line was laid out get their barbs at once, not at the next
// change of an end.
TEST_F(C_TItemLinkLineSpriteTest, ArrowsSwitchedOnLateGetTheirBarbs)
{
    Feed();
    ASSERT_TRUE(m_line.IsValid());
    EXPECT_EQ(m_line.GetRect(), QRectF(50, 0, 200, 0));
    m_line.SetEndArrow(true);
    m_line.Update();
    ExpectPoint(m_line.GetEndArrowC(), 250 - 30 * 0.866, -15, "C");
    EXPECT_EQ(m_line.GetRect(), QRectF(50, -15, 200, 30));
    m_line.SetArrowSize(10);
    m_line.Update();
    ExpectPoint(m_line.GetEndArrowD(), 250 - 10 * 0.866, 5, "D");
}

// Overlapping ends, a centre line that misses an outline, or outlines of another point count
// leave the line invalid: never hit.
TEST_F(C_TItemLinkLineSpriteTest, InvalidGeometryIsNeverHit)
{
    Feed();
    ASSERT_TRUE(m_line.IsValid());

    Place(m_target, 60, 0);
    Feed();
    EXPECT_FALSE(m_line.IsValid());
    EXPECT_FALSE(m_line.HitTest(55, 0, 10));
    EXPECT_FALSE(m_line.HitTestShape(55, 0, 10));

    // Apart again: valid once more.
    Place(m_target, 300, 0);
    Feed();
    EXPECT_TRUE(m_line.IsValid());

    // Both centres at one point: the centre line crosses no edge.
    m_line.SetSourceShape(QPointF(300, 0), m_source.GetPolygon());
    m_line.Update();
    EXPECT_FALSE(m_line.IsValid());

    // Four-point outlines are not laid out: the last result stays.
    m_line.SetSourceShape(QPointF(0, 0), m_source.GetPolygon());
    m_line.Update();
    ASSERT_TRUE(m_line.IsValid());
    QPolygonF open = m_target.GetPolygon();
    open.removeLast();
    m_line.SetTargetShape(QPointF(300, 0), open);
    m_line.Update();
    EXPECT_TRUE(m_line.IsValid());
    ExpectPoint(m_line.GetEnd(), 250, 0, "end kept");
}

TEST_F(C_TItemLinkLineSpriteTest, HidesWhenAnEndIsMissingOrHidden)
{
    Feed();
    ASSERT_TRUE(m_line.IsShown());
    m_target.SetVisible(false);
    m_line.Update();
    EXPECT_FALSE(m_line.IsShown());

    C_TItemLinkLineSprite orphan;
    orphan.SetTarget(&m_target);
    orphan.Update();
    EXPECT_FALSE(orphan.IsShown());

    C_TItemLinkLineSprite aimless;
    aimless.SetParentSprite(&m_source);
    aimless.UpdateGeometry();
    EXPECT_FALSE(aimless.IsShown());
    aimless.SetParentSprite(nullptr);
}

// A move of the target makes the line recompute and paint fast.
TEST_F(C_TItemLinkLineSpriteTest, FollowsItsTarget)
{
    Feed();
    m_line.Draw();
    m_target.SetPosition(400, 0);
    ASSERT_TRUE(m_target.IsGeometryDirty());
    m_line.Update();
    EXPECT_TRUE(m_line.IsChanging());
    EXPECT_TRUE(m_line.IsRectUpdated());
}

TEST_F(C_TItemLinkLineSpriteTest, ShapesAreTakenOnlyWhenTheyChange)
{
    Feed();
    m_line.Draw();
    ASSERT_FALSE(m_line.IsGeometryDirty());
    m_line.SetSourceShape(Centre(m_source), m_source.GetPolygon());
    m_line.SetTargetShape(Centre(m_target), m_target.GetPolygon());
    EXPECT_FALSE(m_line.IsGeometryDirty());
    m_line.SetWidthFactor(1.0);
    EXPECT_FALSE(m_line.IsAppearanceDirty());
    m_line.SetWidthFactor(0.5);
    EXPECT_TRUE(m_line.IsAppearanceDirty());
    m_line.SetWidth(4);
    EXPECT_EQ(m_line.GetPenWidth(), 2);
}

// The export strokes the line and each barb; an invalid line exports nothing.
TEST_F(C_TItemLinkLineSpriteTest, ExportsLineAndBarbsWhileValid)
{
    m_line.SetEndArrow(true);
    m_line.SetWidth(4);
    m_line.SetColor(QColor(0, 255, 255), false);
    Feed();
    ASSERT_TRUE(m_line.IsValid());
    const auto exported = [&] {
        C_TExportPainter painter;
        EXPECT_TRUE(painter.Setup(QTransform(), 600, 200));
        painter.Begin(true);
        m_line.DrawForExport(painter);
        painter.EndPainter();
        return painter.GetPixmap()->toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage valid = exported();
    // The painter's centre (300, 100) is the scene origin.
    EXPECT_EQ(valid.pixel(300 + 150, 100), qRgba(0, 255, 255, 255));
    EXPECT_EQ(valid.pixel(300 + 237, 100 - 7), qRgba(0, 255, 255, 255));  // on the barb to C
    EXPECT_EQ(qAlpha(valid.pixel(300 + 20, 100)), 0);                      // inside the source

    Place(m_target, 60, 0);
    Feed();
    ASSERT_FALSE(m_line.IsValid());
    const QImage invalid = exported();
    EXPECT_EQ(qAlpha(invalid.pixel(300 + 150, 100)), 0);
    EXPECT_EQ(qAlpha(invalid.pixel(300 + 55, 100)), 0);
}
