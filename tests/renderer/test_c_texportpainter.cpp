// The off-screen export surface and its primitives.
#include "c_texportpainter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace texportpainter_test {

// Draws small pictures and text through the export painter and reads single pixels back from its
// pixmap. The order is Setup, Begin, the draw calls, EndPainter, then the pixmap; the fixture does
// the first two and Result() the last two. Sizes are chosen so that the pictures fit into 40 x 40
// pixels and the samples lie away from blended edges.
constexpr int kSize = 40;

QPixmap Filled(int width, int height, const QColor& color)
{
    // A new QPixmap holds undefined pixels until it is filled.
    QPixmap pixmap(width, height);
    pixmap.fill(color);
    return pixmap;
}

// An export of kSize x kSize whose item transform puts item (0, 0) at pixel (0, 0): the
// screen is the pixmap, and the centre transform is undone by the item's.
class C_TExportPainterTest : public ::testing::Test
{
protected:
    // The opaque black ground makes opacity readable as a colour: white drawn at 128 of 255 over
    // it gives a level of 128.
    void SetUp() override
    {
        ASSERT_TRUE(m_painter.Setup(QTransform(), kSize, kSize));
        m_painter.Begin(false);
        m_painter.GetPainter()->fillRect(0, 0, kSize, kSize, Qt::black);
    }
    // The centre transform moves by (20, 20) for a size of 40, so (-20, -20) cancels it.
    static QTransform AtOrigin() { return QTransform::fromTranslate(-kSize / 2.0, -kSize / 2.0); }
    // Ends the painter before reading, so call it once, after the last draw and after any check on
    // GetPainter().
    QImage Result()
    {
        m_painter.EndPainter();
        return m_painter.GetPixmap()->toImage().convertToFormat(QImage::Format_ARGB32);
    }

    C_TExportPainter m_painter;
};


TEST(C_TExportPainterSetup, SetupInvertsTheTransformAndCentres)
{
    C_TExportPainter painter;
    EXPECT_EQ(painter.GetPixmap(), nullptr);
    // QTransform::translate acts before the scale, so x maps to (x + 5) * 2 and 0 lands on 10. The
    // view transform is the inverse: 10 / 2 - 5 = 0.
    ASSERT_TRUE(painter.Setup(QTransform::fromScale(2, 2).translate(5, 0), 301, 100));
    EXPECT_EQ(painter.GetViewTransform().map(QPointF(10, 0)), QPointF(0, 0));
    // A scale of 0 along x has no inverse, so Setup refuses it. The same object still accepts the
    // valid Setup that follows.
    EXPECT_FALSE(painter.Setup(QTransform::fromScale(0, 1), 10, 10));

    ASSERT_TRUE(painter.Setup(QTransform(), 301, 100));
    painter.Begin(true);
    ASSERT_NE(painter.GetPainter(), nullptr);
    EXPECT_TRUE(painter.GetPainter()->testRenderHint(QPainter::Antialiasing));
    EXPECT_TRUE(painter.GetPainter()->testRenderHint(QPainter::SmoothPixmapTransform));
    // The centre is (150.5, 50): the view's origin lands mid-pixmap.
    painter.SetCentreTransform();
    painter.CombineViewTransform();
    EXPECT_EQ(painter.GetPainter()->worldTransform().map(QPointF(0, 0)), QPointF(150.5, 50));
    painter.EndPainter();
    EXPECT_EQ(painter.GetPainter(), nullptr);
    ASSERT_NE(painter.GetPixmap(), nullptr);
    EXPECT_EQ(painter.GetPixmap()->size(), QSize(301, 100));
    // Nothing was drawn, so the surface must still be clear: Begin has to leave it transparent,
    // not undefined.
    EXPECT_EQ(painter.GetPixmap()->toImage().pixelColor(0, 0).alpha(), 0);
}

TEST_F(C_TExportPainterTest, TintMultipliesThePicture)
{
    struct S_TCase
    {
        QColor picture;
        QColor tint;
        QColor expected;
    };
    // Each channel is picture * tint / 255: (200, 100, 50) under (0, 255, 255) gives (0, 100, 50).
    // The four tiles of 10 pixels fill the width of 40.
    const S_TCase cases[] = {
        {Qt::white, QColor(255, 0, 0), QColor(255, 0, 0)},
        {QColor(128, 128, 128), QColor(255, 0, 0), QColor(128, 0, 0)},
        {QColor(128, 128, 128), QColor(255, 255, 255), QColor(128, 128, 128)},
        {QColor(200, 100, 50), QColor(0, 255, 255), QColor(0, 100, 50)},
    };
    int x = 0;
    for (const S_TCase& c : cases) {
        m_painter.DrawTintedPixmap(AtOrigin(), c.tint, QRectF(x, 0, 10, 10), QRectF(0, 0, 10, 10),
                                   Filled(10, 10, c.picture));
        x += 10;
    }
    const QImage result = Result();
    x = 0;
    for (const S_TCase& c : cases) {
        // Samples the middle of the tile, away from its smoothed edges; the tolerance of 1 below
        // covers rounding.
        const QColor got = result.pixelColor(x + 5, 5);
        EXPECT_NEAR(got.red(), c.expected.red(), 1) << x;
        EXPECT_NEAR(got.green(), c.expected.green(), 1) << x;
        EXPECT_NEAR(got.blue(), c.expected.blue(), 1) << x;
        x += 10;
    }
}

TEST_F(C_TExportPainterTest, AlphaBelow250IsTheOpacity)
{
    const QPixmap white = Filled(10, 10, Qt::white);
    m_painter.DrawTintedPixmap(AtOrigin(), QColor(255, 255, 255, 128), QRectF(0, 0, 10, 10), QRectF(0, 0, 10, 10),
                               white);
    // A draw that left its opacity on the painter would fade the draws after it.
    EXPECT_DOUBLE_EQ(m_painter.GetPainter()->opacity(), 1.0);
    // 250 is the first alpha that counts as opaque: the pixel must be pure white, where blending
    // would give 250.
    m_painter.DrawTintedPixmap(AtOrigin(), QColor(255, 255, 255, 250), QRectF(10, 0, 10, 10), QRectF(0, 0, 10, 10),
                               white);
    m_painter.DrawNinePatch(AtOrigin(), QColor(255, 255, 255, 128), QRectF(20, 0, 10, 10), QRectF(0, 0, 10, 10),
                            QRectF(2, 2, 6, 6), white);
    EXPECT_DOUBLE_EQ(m_painter.GetPainter()->opacity(), 1.0);
    const QImage result = Result();
    EXPECT_NEAR(result.pixelColor(5, 5).red(), 128, 1);
    EXPECT_EQ(result.pixelColor(15, 5), QColor(Qt::white));
    EXPECT_NEAR(result.pixelColor(25, 5).red(), 128, 1);
}

TEST_F(C_TExportPainterTest, TintKeepsClearPixelsClear)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x) image.setPixelColor(x, y, QColor(0, 0, 0, 0));
    m_painter.DrawTintedPixmap(AtOrigin(), QColor(0, 0, 255), QRectF(0, 0, 10, 10), QRectF(0, 0, 10, 10),
                               QPixmap::fromImage(image));
    const QImage result = Result();
    // The left half is transparent, so the black ground must show there; a tint laid over the
    // whole rectangle would turn it blue.
    EXPECT_EQ(result.pixelColor(2, 5), QColor(Qt::black));
    EXPECT_EQ(result.pixelColor(7, 5), QColor(0, 0, 255));
}

TEST_F(C_TExportPainterTest, NinePatchAtTheSourceSizeReproducesTheSource)
{
    QImage image(30, 30, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) image.setPixelColor(x, y, QColor(0, 255, 0));
    // Single marked pixels in two opposite corners reveal patches that are swapped, mirrored or
    // off by one pixel, which the plain blue border would hide.
    image.setPixelColor(29, 0, Qt::red);
    image.setPixelColor(0, 29, QColor(255, 255, 0));
    m_painter.DrawNinePatch(AtOrigin(), Qt::white, QRectF(5, 5, 30, 30), QRectF(0, 0, 30, 30), QRectF(10, 10, 10, 10),
                            QPixmap::fromImage(image));
    const QImage result = Result();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(result.pixelColor(5 + x, 5 + y), image.pixelColor(x, y)) << x << "," << y;
}

TEST_F(C_TExportPainterTest, NinePatchStretchesTheMiddleAndTintsOnce)
{
    QImage image(30, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) image.setPixelColor(x, y, QColor(128, 128, 128));
    // The corners keep their 10 x 10 pixels, so the extra width goes to the middle column, which
    // grows from 10 to 20 pixels and covers x 10 to 30.
    m_painter.DrawNinePatch(AtOrigin(), QColor(255, 0, 0), QRectF(0, 0, 40, 30), QRectF(0, 0, 30, 30),
                            QRectF(10, 10, 10, 10), QPixmap::fromImage(image));
    const QImage result = Result();
    EXPECT_EQ(result.pixelColor(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(result.pixelColor(37, 27), QColor(255, 0, 0));
    const QColor middle = result.pixelColor(20, 15);
    EXPECT_NEAR(middle.red(), 128, 1);
    EXPECT_EQ(middle.green(), 0);
}

TEST_F(C_TExportPainterTest, StyledTextOnlySwitchesStylesOn)
{
    QFont bold(QStringLiteral("Liberation Sans"), 10);
    bold.setBold(true);
    // With the flags off the font stays bold because it came bold, while italic goes back to
    // false: the style asked for in the first pass does not carry over.
    for (bool askBold : {true, false}) {
        m_painter.DrawStyledText(AtOrigin(), Qt::white, bold, QRectF(0, 0, 40, 20), QStringLiteral("H"),
                                 Qt::AlignLeft, false, false, askBold, askBold);
        EXPECT_TRUE(m_painter.GetPainter()->font().bold()) << askBold;
        EXPECT_EQ(m_painter.GetPainter()->font().italic(), askBold);
    }
}

TEST_F(C_TExportPainterTest, ShadowIsABlackCopyOnePixelRightAndDown)
{
    // A full block glyph would depend on the font; a one-pixel-wide "|" in a large size does not.
    QFont font(QStringLiteral("Liberation Sans"), 20);
    // Replaces the fixture's black ground, which would otherwise count as shadow.
    m_painter.GetPainter()->fillRect(0, 0, kSize, kSize, Qt::white);
    m_painter.DrawText(AtOrigin(), QColor(255, 0, 0), font, QRectF(0, 0, kSize, kSize), QStringLiteral("|"),
                       Qt::AlignCenter, true);
    const QImage result = Result();
    // Every black pixel has a non-white pixel one up and left of it (the red text or its
    // edge), and some black pixels exist.
    int black = 0;
    for (int y = 1; y < kSize; ++y)
        for (int x = 1; x < kSize; ++x) {
            const QColor c = result.pixelColor(x, y);
            // The limit on red leaves out the red text, and the low limits skip the paler smoothed
            // edges of the shadow.
            if (c.red() < 40 && c.green() < 40 && c.blue() < 40) {
                ++black;
                EXPECT_NE(result.pixelColor(x - 1, y - 1), QColor(Qt::white)) << x << "," << y;
            }
        }
    EXPECT_GT(black, 0);
}

TEST(C_TExportPainterSetup, PrimitivesWithoutPainterDrawNothing)
{
    C_TExportPainter painter;
    // Setup without Begin leaves no painter and no pixmap, so each primitive must return before it
    // touches either one.
    ASSERT_TRUE(painter.Setup(QTransform(), 10, 10));
    const QPixmap pixmap = Filled(4, 4, Qt::red);
    painter.DrawTintedPixmap(QTransform(), Qt::red, QRectF(0, 0, 4, 4), QRectF(0, 0, 4, 4), pixmap);
    painter.DrawNinePatch(QTransform(), Qt::red, QRectF(0, 0, 4, 4), QRectF(0, 0, 4, 4), QRectF(1, 1, 2, 2), pixmap);
    painter.DrawTiledPixmap(QTransform(), QRectF(0, 0, 4, 4), pixmap);
    painter.DrawStyledText(QTransform(), Qt::red, QFont(), QRectF(0, 0, 4, 4), QStringLiteral("x"), 0, true, true,
                           true, true);
    EXPECT_EQ(painter.GetPixmap(), nullptr);
}

}  // namespace texportpainter_test
