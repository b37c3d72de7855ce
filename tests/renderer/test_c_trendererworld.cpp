#include "c_trendererworld.h"

#include <QPainter>

// The shared world itself: what every renderer test relies on before it draws anything.
class C_TRendererWorldTest : public C_TRendererWorld
{
};

TEST_F(C_TRendererWorldTest, WidgetIsShownAtItsSizeAndReadsBack)
{
    EXPECT_TRUE(Widget()->isVisible());
    EXPECT_EQ(Widget()->size(), QSize(kWidth, kHeight));
    EXPECT_EQ(m_main->GetGUI(), &m_gui);
    EXPECT_EQ(m_gui.GetWindowSize(), QSize(kWidth, kHeight));
    Steps(3);
    const QImage grab = Grab();
    EXPECT_EQ(grab.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(ScenePixel(0, 0), QPoint(400, 300));
    EXPECT_EQ(ScenePixel(-250, -150), QPoint(150, 150));
}

TEST_F(C_TRendererWorldTest, SystemItemsExist)
{
    for (quint32 id : {10u, 50u, 57u, 65u, 99u}) EXPECT_TRUE(m_manager->ItemExists(id)) << id;
}

// Textures come from in-memory pictures through the resource classes and keep their pixels,
// alpha included; a picture made twice under one name is one resource.
TEST_F(C_TRendererWorldTest, TexturesComeFromInMemoryPictures)
{
    QImage half = Solid(100, 100, QColor(255, 255, 255));
    {
        QPainter painter(&half);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 0, 50, 100, QColor(255, 255, 255, 0));
    }
    const quint32 id = Picture(half);
    C_TTexture* texture = Texture(id);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->size(), QSize(100, 100));
    const QImage back = texture->toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(back.pixel(10, 50)), 0);
    EXPECT_EQ(back.pixel(75, 50), qRgba(255, 255, 255, 255));
    EXPECT_NE(Mask(id), nullptr);
    EXPECT_EQ(Picture(Solid(8, 8, Qt::red), QStringLiteral("same.png")),
              Picture(Solid(8, 8, Qt::red), QStringLiteral("same.png")));
}

TEST_F(C_TRendererWorldTest, FontsComeFromTheFontResources)
{
    const QFont font = Font(QStringLiteral("Liberation Sans"), 24, true);
    EXPECT_EQ(font.family(), QStringLiteral("Liberation Sans"));
    // The resource sizes its font in pixels.
    EXPECT_GT(font.pixelSize(), 24);
    EXPECT_TRUE(font.bold());
}
