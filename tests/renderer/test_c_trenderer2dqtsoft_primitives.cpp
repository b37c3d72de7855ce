// The widget's paint primitives, drawn through its painter bound to an in-memory picture: a
// painter on the widget itself only begins inside a paint event.
#include "c_trenderer2dqtsoft.h"
#include "c_ttexture.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace primitives_test {

// Fills at once because a new QPixmap holds undefined pixels until something is painted into it.
QPixmap Filled(int width, int height, const QColor& color)
{
    QPixmap pixmap(width, height);
    pixmap.fill(color);
    return pixmap;
}

// A 30 x 30 nine-part source: 10-pixel borders in blue, the centre green, a red pixel in each
// corner so that a flipped or shifted piece shows.
QPixmap NinePartSource()
{
    QImage image(30, 30, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));
    // The centre covers pixels 10 to 19 on both axes, the same square as the QRectF(10, 10, 10,
    // 10) that the nine-part test passes.
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) image.setPixelColor(x, y, QColor(0, 255, 0));
    // With red only at 0 and 29, a top-left piece drawn mirrored would put its red pixel at x = 9
    // instead of 0, and the pixel comparison would fail there.
    image.setPixelColor(0, 0, Qt::red);
    image.setPixelColor(29, 0, Qt::red);
    image.setPixelColor(0, 29, Qt::red);
    image.setPixelColor(29, 29, Qt::red);
    return QPixmap::fromImage(image);
}

// The widget's painter drawing into a picture for the length of a case.
class C_TPrimitivesTest : public ::testing::Test
{
protected:
    // Hands the widget a painter that is already active on m_target, so each primitive can be
    // called directly, without a paint event. The black fill is the background that the tests look
    // for where nothing may be drawn.
    void SetUp() override
    {
        m_widget = C_TRenderer2DQtSoft::Create();
        m_target = QImage(100, 100, QImage::Format_ARGB32_Premultiplied);
        m_target.fill(Qt::black);
        m_painter.begin(&m_target);
        m_widget->m_painter = &m_painter;
        // Most checks compare exact colours, so the widget's smoothing flag is off.
        m_widget->m_smooth = false;
    }
    // The painter belongs to the fixture, so the widget lets go of it before the instance is
    // deleted.
    void TearDown() override
    {
        m_widget->m_painter = nullptr;
        // Drawn() or the test itself may have ended the painter already, and Qt warns about ending
        // an inactive one.
        if (m_painter.isActive()) m_painter.end();
        C_TRenderer2DQtSoft::DeleteInstance();
    }
    // Ends the painting before handing out the picture, so call it once and after the last
    // primitive: with the painter inactive, later primitives draw nothing.
    QImage Drawn()
    {
        m_painter.end();
        return m_target;
    }

    C_TRenderer2DQtSoft* m_widget = nullptr;
    // Declared before m_painter so that it is destroyed after it; a QPainter must not outlive the
    // device it paints on.
    QImage m_target;
    QPainter m_painter;
};


// Copy i serves scales up to 1 / (2i + 1.333), and the smallest copy that still qualifies wins.
// Scale 0.2 is within copy 1's 0.3 but above copy 2's 0.1875, so copy 1 is chosen. Above copy 0's
// 0.75 the full texture is used.
TEST_F(C_TPrimitivesTest, SelectMipLevelPicksTheCopyWhoseThresholdReachesTheScale)
{
    // 240 divides evenly by 2, 4, 6, 8 and 10, the divisors behind the factors expected below.
    C_TTexture texture(Filled(240, 240, Qt::white));
    texture.BuildReducedCopies();
    ASSERT_TRUE(texture.HasReducedCopies());
    struct S_TCase
    {
        float scale;
        int copy;  // -1: the full texture
    };
    // The first five scales sit exactly on a threshold, which still belongs to its copy. The rest
    // lie between thresholds or beyond both ends.
    const S_TCase cases[] = {
        {1.0f / (8.0f + 1.333f), 4}, {1.0f / (6.0f + 1.333f), 3}, {1.0f / (4.0f + 1.333f), 2},
        {1.0f / (2.0f + 1.333f), 1}, {1.0f / (0.0f + 1.333f), 0}, {0.2f, 1},
        {0.5f, 0},                   {0.8f, -1},                  {0.05f, 4},
    };
    for (const S_TCase& c : cases) {
        // No case expects 0, so a call that left the factor unwritten would fail.
        float factor = 0;
        const QPixmap* chosen = m_widget->SelectMipLevel(texture, QTransform(), c.scale, factor);
        if (c.copy < 0) {
            EXPECT_EQ(chosen, &texture) << c.scale;
            EXPECT_FLOAT_EQ(factor, 1.0f) << c.scale;
        } else {
            EXPECT_EQ(chosen, texture.GetReducedTexture(c.copy)) << c.scale;
            // The factor is the copy's size relative to the full texture: 1/2 for copy 0, 1/10 for
            // copy 4.
            EXPECT_FLOAT_EQ(factor, 1.0f / float(2 * c.copy + 2)) << c.scale;
        }
    }
    // The transform's own scale counts as much as the caller's.
    float factor = 0;
    // 0.25 from the transform times 0.8 from the caller is 0.2, the scale that picked copy 1 in
    // the table.
    EXPECT_EQ(m_widget->SelectMipLevel(texture, QTransform::fromScale(0.25, 0.25), 0.8f, factor),
              texture.GetReducedTexture(1));

    // BuildReducedCopies() is not called here, so even scale 0.01 has to fall back to the texture
    // itself with factor 1.
    C_TTexture plain(Filled(240, 240, Qt::white));
    for (float scale : {0.01f, 0.2f, 1.0f}) {
        factor = 0;
        EXPECT_EQ(m_widget->SelectMipLevel(plain, QTransform(), scale, factor), &plain);
        EXPECT_FLOAT_EQ(factor, 1.0f);
    }
}

TEST_F(C_TPrimitivesTest, DrawPixmapTintsFlatAndTakesTheAlphaAsOpacity)
{
    QImage source(20, 20, QImage::Format_ARGB32);
    source.fill(QColor(200, 200, 200));
    // Columns 0 to 9 are fully transparent and 10 to 19 stay grey, so each draw shows both what is
    // painted and what is left alone.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x) source.setPixelColor(x, y, QColor(0, 0, 0, 0));
    C_TTexture texture(QPixmap::fromImage(source));

    // White with alpha 200: the picture itself at 200/255.
    m_widget->DrawPixmap(QTransform(), QColor(255, 255, 255, 200), QRectF(0, 0, 20, 20), QRectF(0, 0, 20, 20),
                         texture);
    // The alpha is applied through the painter's opacity, which must be back at 1 or the next
    // primitive would come out faded too.
    EXPECT_DOUBLE_EQ(m_painter.opacity(), 1.0);
    // Tinted red, opaque: the opaque half in flat red, the clear half stays clear.
    m_widget->DrawPixmap(QTransform(), QColor(255, 0, 0), QRectF(40, 0, 20, 20), QRectF(0, 0, 20, 20), texture);
    EXPECT_DOUBLE_EQ(m_painter.opacity(), 1.0);
    // Opaque white: untouched.
    m_widget->DrawPixmap(QTransform(), Qt::white, QRectF(0, 40, 20, 20), QRectF(0, 0, 20, 20), texture);
    const QImage drawn = Drawn();

    const QColor faded = drawn.pixelColor(15, 10);
    // Grey 200 at 200/255 over black is 156.9; the tolerance of 1 takes either rounding.
    EXPECT_NEAR(faded.red(), 200 * 200 / 255, 1);
    EXPECT_NEAR(faded.green(), 200 * 200 / 255, 1);
    EXPECT_EQ(drawn.pixelColor(5, 10), QColor(Qt::black));
    // Full red, not the 200 that multiplying the tint with the grey would give: the tint replaces
    // the colour and keeps only the shape.
    EXPECT_EQ(drawn.pixelColor(55, 10), QColor(255, 0, 0));
    EXPECT_EQ(drawn.pixelColor(45, 10), QColor(Qt::black));
    EXPECT_EQ(drawn.pixelColor(15, 50), QColor(200, 200, 200));
}

// TintPixmap() returns the recoloured pixmap and leaves the tint's alpha on the painter as
// opacity, so whoever calls it has to restore the opacity after drawing.
TEST_F(C_TPrimitivesTest, TintPixmapKeepsTheShapeAndLowersOpacityBelow250)
{
    QImage source(4, 1, QImage::Format_ARGB32);
    source.fill(QColor(10, 20, 30));
    source.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    const QPixmap pixmap = QPixmap::fromImage(source);

    const QImage tinted = m_widget->TintPixmap(pixmap, QColor(0, 255, 0, 100)).toImage();
    EXPECT_DOUBLE_EQ(m_painter.opacity(), 100 / 255.0);
    EXPECT_EQ(tinted.pixelColor(0, 0).alpha(), 0);
    // The pixel is fully opaque although the tint had alpha 100; carrying the alpha in both places
    // would fade the picture twice.
    EXPECT_EQ(tinted.pixelColor(1, 0), QColor(0, 255, 0));
    m_painter.setOpacity(1.0);

    // 250 and above leave the opacity alone; white returns the source itself.
    const QPixmap same = m_widget->TintPixmap(pixmap, QColor(255, 255, 255, 250));
    EXPECT_DOUBLE_EQ(m_painter.opacity(), 1.0);
    // Equal cache keys mean that both pixmaps share the same data, so no copy was made.
    EXPECT_EQ(same.cacheKey(), pixmap.cacheKey());
}

TEST_F(C_TPrimitivesTest, DrawPixmap9AtTheSourceSizeReproducesTheSource)
{
    const QPixmap source = NinePartSource();
    m_widget->DrawPixmap9(QTransform::fromTranslate(10, 10), Qt::white, QRectF(0, 0, 30, 30), QRectF(0, 0, 30, 30),
                          QRectF(10, 10, 10, 10), source);
    const QImage drawn = Drawn();
    const QImage expected = source.toImage().convertToFormat(QImage::Format_ARGB32);
    // Source pixel (x, y) lands on (10 + x, 10 + y), the last one on (39, 39), so the two checks
    // after the loop touch the first pixels outside.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(drawn.pixelColor(10 + x, 10 + y), expected.pixelColor(x, y)) << x << "," << y;
    EXPECT_EQ(drawn.pixelColor(9, 9), QColor(Qt::black));
    EXPECT_EQ(drawn.pixelColor(40, 40), QColor(Qt::black));
}

TEST_F(C_TPrimitivesTest, DrawPixmap9ShrinksBordersThatDoNotFitAndDrawsNoCentre)
{
    QImage image(30, 30, QImage::Format_ARGB32);
    image.fill(QColor(0, 255, 0));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // Colour depends on the column only: red left border, green centre, blue right border.
            // The 60-pixel height has room for its borders and cannot affect the result.
            if (x < 10) image.setPixelColor(x, y, QColor(255, 0, 0));
            if (x >= 20) image.setPixelColor(x, y, QColor(0, 0, 255));
        }
    // 10 wide for borders of 10 + 10: each becomes 5, the centre 0.
    m_widget->DrawPixmap9(QTransform(), Qt::white, QRectF(0, 0, 10, 60), QRectF(0, 0, 30, 30),
                          QRectF(10, 10, 10, 10), QPixmap::fromImage(image));
    const QImage drawn = Drawn();
    // The ten columns have to be red and blue alone; one green pixel would mean that the empty
    // centre was drawn.
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 5; ++x) ASSERT_EQ(drawn.pixelColor(x, y), QColor(255, 0, 0)) << x << "," << y;
        for (int x = 5; x < 10; ++x) ASSERT_EQ(drawn.pixelColor(x, y), QColor(0, 0, 255)) << x << "," << y;
    }
    EXPECT_EQ(drawn.pixelColor(10, 30), QColor(Qt::black));
}

TEST_F(C_TPrimitivesTest, TextShadowWidensTheScreenRectangleByItsOffset)
{
    struct S_TCase
    {
        int points;
        int offset;
    };
    for (const S_TCase c : {S_TCase{8, 1}, S_TCase{24, 2}, S_TCase{72, 5}, S_TCase{5, 1}, S_TCase{200, 5}}) {
        // The offset stays between 1 and 5 in these cases: 5 and 8 points both give 1, while 72
        // and 200 both give 5.
        EXPECT_EQ(C_TRenderer2DQtSoft::ShadowOffset(c.points), c.offset) << c.points;
        if (c.points > 72) continue;
        // Qt substitutes another font if this one is not installed. The test still holds, since it
        // compares two drawings in the same font.
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(c.points);
        const QTransform at = QTransform::fromTranslate(3, 4);
        QRect plain;
        QRect shadowed;
        m_widget->DrawText(at, Qt::yellow, font, QRectF(0, 0, 90, 90), QStringLiteral("Hi"), Qt::AlignLeft, false,
                           plain);
        m_widget->DrawText(at, Qt::yellow, font, QRectF(0, 0, 90, 90), QStringLiteral("Hi"), Qt::AlignLeft, true,
                           shadowed);
        ASSERT_FALSE(plain.isEmpty()) << c.points;
        // Only the right and bottom edges move, so the shadow falls down and to the right and the
        // text itself stays in place.
        EXPECT_EQ(shadowed, plain.adjusted(0, 0, c.offset, c.offset)) << c.points;
    }
}

TEST_F(C_TPrimitivesTest, TranslucentTextRestoresTheOpacity)
{
    QRect out;
    m_widget->DrawText(QTransform(), QColor(255, 255, 0, 100), QFont(), QRectF(0, 0, 90, 30), QStringLiteral("A"),
                       Qt::AlignLeft, true, out);
    EXPECT_DOUBLE_EQ(m_painter.opacity(), 1.0);
    m_widget->DrawStyledText(QTransform(), Qt::white, QFont(), QRectF(0, 0, 90, 30), QStringLiteral("A"),
                             Qt::AlignLeft, false, true, true, true, out);
    // The styled font stays set on the painter after the call, which lets the test see that the
    // three flags arrived.
    EXPECT_TRUE(m_painter.font().bold());
    EXPECT_TRUE(m_painter.font().italic());
    EXPECT_TRUE(m_painter.font().underline());
}

TEST_F(C_TPrimitivesTest, PrimitivesOutsideAFrameDrawNothing)
{
    // The widget still holds a pointer to this painter, so the primitives have to notice that it
    // is inactive, not just that it is null.
    m_painter.end();
    C_TTexture texture(Filled(8, 8, Qt::red));
    // Starts as a non-null rectangle, so the check below proves that DrawText() resets it even
    // when it draws nothing.
    QRect out(1, 1, 1, 1);
    m_widget->DrawPixmap(QTransform(), Qt::white, QRectF(0, 0, 8, 8), QRectF(0, 0, 8, 8), texture);
    m_widget->DrawPixmap9(QTransform(), Qt::white, QRectF(0, 0, 8, 8), QRectF(0, 0, 8, 8), QRectF(2, 2, 4, 4),
                          texture);
    m_widget->DrawTiledPixmap(QTransform(), QRectF(0, 0, 8, 8), texture);
    m_widget->DrawText(QTransform(), Qt::white, QFont(), QRectF(0, 0, 8, 8), QStringLiteral("A"), 0, true, out);
    EXPECT_TRUE(out.isNull());
    // Read straight from the target, because Drawn() would end a painter that is already ended.
    EXPECT_EQ(m_target.pixelColor(4, 4), QColor(Qt::black));
}

}  // namespace primitives_test
