#include "c_tbitmask.h"
#include "c_titembitmapsprite.h"
#include "c_titembitmapsprite9.h"
#include "c_titembitmapstreamsprite.h"
#include "c_titemtextsprite.h"
#include "c_trendererworld.h"
#include "c_tscenedrawlist.h"
#include "c_ttexture.h"

#include <QPainter>

// Sprites painted by real frames: the view's scene 15 (identity camera, scene (x, y) is
// widget pixel (400 + x, 300 + y)) over a grey background, read back from the screen's copy
// of the widget.
class C_TItemSpritePaint : public C_TRendererWorld
{
protected:
    const QColor kGrey{128, 128, 128};

    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        if (HasFatalFailure()) return;
        EnsurePackageLoaded();
        if (HasFatalFailure()) return;
        ASSERT_NE(Scene(), nullptr);
        m_list = Scene()->GetDrawList();
        ASSERT_NE(m_list, nullptr);
        C_TItemBitmapSprite* background = Bitmap(Solid(16, 16, kGrey), 0, 0, 4000, 4000);
        background->ChangeLayer(0);
    }
    void TearDown() override
    {
        // The list deletes what it removes.
        if (View() && Scene() && Scene()->GetDrawList() == m_list)
            for (C_TItemSprite* sprite : m_mine) m_list->RemoveSprite(sprite);
        m_mine.clear();
        C_TRendererWorld::TearDown();
    }

    // The sprite in the test scene's draw list, above the background.
    template <typename T>
    T* Add(T* sprite, double x, double y, double width, double height)
    {
        sprite->SetSize(width, height);
        sprite->SetPosition(x, y);
        sprite->ChangeLayer(1);
        m_list->AddSprite(sprite);
        m_mine.append(sprite);
        return sprite;
    }
    template <typename T = C_TItemBitmapSprite>
    T* Bitmap(const QImage& image, double x, double y, double width, double height)
    {
        const quint32 id = Picture(image);
        C_TTexture* texture = Texture(id);
        auto* sprite = new T();
        sprite->SetImage(texture, Mask(id));
        sprite->setSrcRect(0, 0, texture->width(), texture->height());
        return Add(sprite, x, y, width, height);
    }
    // A 100 x 100 white picture whose left half has alpha 0.
    static QImage HalfTransparent()
    {
        QImage image = Solid(100, 100, Qt::white);
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 0, 50, 100, QColor(255, 255, 255, 0));
        return image;
    }
    ::testing::AssertionResult At(const QImage& grab, double x, double y, const QColor& color) const
    {
        const QPoint p = ScenePixel(x, y);
        return IsRgb(grab, p.x(), p.y(), color);
    }

    C_TSceneDrawList* m_list = nullptr;
    QList<C_TItemSprite*> m_mine;
};

TEST_F(C_TItemSpritePaint, TintedBitmapPaintsItsOpaqueHalf)
{
    C_TItemBitmapSprite* sprite = Bitmap(HalfTransparent(), -250, -150, 100, 100);
    sprite->SetColor(QColor(255, 0, 0), false);
    Steps(3);
    QImage grab = Grab();
    EXPECT_TRUE(IsRgb(grab, 175, 150, QColor(255, 0, 0)));
    EXPECT_TRUE(IsRgb(grab, 125, 150, kGrey)) << "the transparent half shows what lies beneath";

    // Moved down: the old place shows the background again, the new one red; a point outside
    // the repainted area keeps its value.
    Steps(3);
    sprite->SetPosition(-250, -50);
    Step();
    grab = Grab();
    EXPECT_TRUE(IsRgb(grab, 175, 150, kGrey));
    EXPECT_TRUE(IsRgb(grab, 175, 250, QColor(255, 0, 0)));
}

// Alpha below 250 paints at that opacity over what lies beneath.
TEST_F(C_TItemSpritePaint, TranslucentTintBlends)
{
    C_TItemBitmapSprite* sprite = Bitmap(Solid(10, 10, Qt::white), 0, 0, 50, 50);
    sprite->SetColor(QColor(255, 255, 255, 128), false);
    Steps(3);
    const QColor got = PixelAt(Grab(), 400, 300);
    EXPECT_NEAR(got.red(), 128 + 127 * 128 / 255, 2);
    EXPECT_EQ(got.red(), got.green());
}

TEST_F(C_TItemSpritePaint, HiddenSpriteLeavesItsPlace)
{
    C_TItemBitmapSprite* sprite = Bitmap(Solid(10, 10, QColor(0, 0, 255)), 0, 0, 100, 100);
    Steps(4);
    EXPECT_TRUE(IsRgb(Grab(), 400, 300, QColor(0, 0, 255)));
    sprite->SetVisible(false);
    Step();
    EXPECT_TRUE(IsRgb(Grab(), 400, 300, kGrey));
    sprite->SetColor(QColor(255, 255, 255, 0), false);
    sprite->SetVisible(true);
    Steps(2);
    EXPECT_TRUE(IsRgb(Grab(), 400, 300, kGrey)) << "alpha 0 keeps it hidden";
}

// While a sprite changes it paints fast (smoothing off); the first tick without change
// paints it once smoothly.
TEST_F(C_TItemSpritePaint, ChangingPaintsFastThenOnceSmooth)
{
    C_TItemBitmapSprite* sprite = Bitmap(Solid(10, 10, Qt::white), 0, 0, 100, 100);
    Steps(4);
    for (int i = 0; i < 3; ++i) {
        sprite->MarkMoved();
        Step();
        EXPECT_FALSE(Widget()->IsSmooth()) << i;
        EXPECT_TRUE(sprite->IsChanging()) << i;
    }
    Step();
    EXPECT_TRUE(Widget()->IsSmooth()) << "the settled paint";
    EXPECT_FALSE(sprite->IsSettled());
    EXPECT_FALSE(sprite->IsChanging());
}

TEST_F(C_TItemSpritePaint, TilesNinePartsAndStreamFrames)
{
    QImage pair(2, 1, QImage::Format_ARGB32);
    pair.setPixel(0, 0, qRgb(255, 0, 0));
    pair.setPixel(1, 0, qRgb(0, 255, 0));
    C_TItemBitmapSprite* tiled = Bitmap(pair, -300, -200, 40, 40);
    tiled->SetTileMode(true);

    QImage nine = Solid(30, 30, QColor(0, 0, 255));
    QPainter(&nine).fillRect(10, 10, 10, 10, QColor(0, 255, 0));
    auto* framed = Bitmap<C_TItemBitmapSprite9>(nine, 0, -150, 200, 60);
    framed->SetBorders(10, 10, 10, 10);

    // A 1920 x 1080 frame in a 400 x 400 sprite: 400 x 225, centred.
    Bitmap<C_TItemBitmapStreamSprite>(Solid(1920, 1080, QColor(255, 255, 0)), 0, 100, 400, 400);
    Steps(3);
    const QImage grab = Grab();
    EXPECT_TRUE(At(grab, -320, -220, QColor(255, 0, 0)));
    EXPECT_TRUE(At(grab, -319, -220, QColor(0, 255, 0)));
    EXPECT_TRUE(At(grab, -318, -220, QColor(255, 0, 0)));
    // Borders keep 10 pixels, the centre stretches.
    EXPECT_TRUE(At(grab, -95, -175, QColor(0, 0, 255)));
    EXPECT_TRUE(At(grab, 0, -150, QColor(0, 255, 0)));
    EXPECT_TRUE(At(grab, 95, -125, QColor(0, 0, 255)));
    EXPECT_TRUE(At(grab, -85, -150, QColor(0, 255, 0)));
    EXPECT_TRUE(At(grab, 0, 100 - 110, QColor(255, 255, 0)));
    EXPECT_TRUE(At(grab, 0, 100 + 110, QColor(255, 255, 0)));
    EXPECT_TRUE(At(grab, 0, 100 - 115, kGrey)) << "above the fitted frame";
    EXPECT_TRUE(At(grab, 0, 100 + 115, kGrey)) << "below the fitted frame";
    EXPECT_TRUE(At(grab, 195, 100, QColor(255, 255, 0)));
}

// A text changing is painted with the fast font (no antialiasing): the rectangle the paint
// returned holds exactly the colour and the shadow's black, and nothing outside it does.
TEST_F(C_TItemSpritePaint, TextPaintsInsideItsReturnedRectangle)
{
    auto* text = Add(new C_TItemTextSprite(), 250, -150, 240, 60);
    text->SetFont(Font(QStringLiteral("Liberation Sans"), 24, true));
    text->SetText(QStringLiteral("HHHH"));
    text->SetColor(QColor(255, 255, 0), false);
    text->SetShadow(true);
    Steps(3);
    text->MarkMoved();
    Step();
    const QRect painted = text->GetPreviousScreenRect();
    ASSERT_FALSE(C_TItemSprite::IsEmptyRect(painted));
    EXPECT_TRUE(QRect(ScenePixel(130, -180), ScenePixel(370, -120)).contains(painted));
    const QImage grab = Grab();
    int yellow = 0;
    int black = 0;
    for (int y = 0; y < grab.height(); ++y)
        for (int x = 0; x < grab.width(); ++x) {
            const QRgb p = grab.pixel(x, y) & 0xFFFFFF;
            const bool isYellow = p == 0xFFFF00;
            const bool isBlack = p == 0;
            if (!isYellow && !isBlack) continue;
            ASSERT_TRUE(painted.contains(x, y)) << x << ", " << y;
            yellow += isYellow;
            black += isBlack;
        }
    EXPECT_GT(yellow, 0);
    EXPECT_GT(black, 0) << "the shadow";

    // The settled repaint: still inside, and 3 pixels beyond each side is background.
    Step();
    const QImage settled = Grab();
    for (const QPoint& p : {QPoint(painted.left() - 3, painted.center().y()),
                            QPoint(painted.right() + 3, painted.center().y()),
                            QPoint(painted.center().x(), painted.top() - 3),
                            QPoint(painted.center().x(), painted.bottom() + 3)})
        EXPECT_TRUE(IsRgb(settled, p.x(), p.y(), kGrey)) << p.x() << ", " << p.y();
}

// A text sprite with the second-colour switch on paints with the second colour only when it
// is valid; bold asked alone repaints nothing until the next repaint.
TEST_F(C_TItemSpritePaint, TextColourAndStyles)
{
    auto* text = Add(new C_TItemTextSprite(), 0, 0, 300, 80);
    text->SetFont(Font(QStringLiteral("Liberation Sans"), 40, true));
    text->SetText(QStringLiteral("HHH"));
    text->SetColor(QColor(255, 0, 0), false);
    text->SetSecondColorSwitch(true);
    Steps(4);
    const auto count = [&](QRgb rgb) {
        const QImage grab = Grab();
        int n = 0;
        for (int y = 260; y < 340; ++y)
            for (int x = 250; x < 550; ++x) n += (grab.pixel(x, y) & 0xFFFFFF) == rgb;
        return n;
    };
    EXPECT_GT(count(0xFF0000), 0) << "an invalid second colour leaves the tint";
    text->SetSecondColor(QColor(0, 0, 255));
    Steps(2);
    EXPECT_GT(count(0x0000FF), 0);
    EXPECT_EQ(count(0xFF0000), 0);

    const int before = count(0x0000FF);
    text->SetBold(false);
    text->SetItalic(true);
    Step();
    EXPECT_EQ(count(0x0000FF), before) << "a style alone repaints nothing";
}

// While changing, a text paints with its fast font (no antialiasing: only the exact colour
// over the background), unless it keeps the smooth font, as texts of the upper scenes do.
TEST_F(C_TItemSpritePaint, ChangingTextUsesTheFastFontUnlessItKeepsTheSmoothOne)
{
    auto* text = Add(new C_TItemTextSprite(), 0, 0, 300, 80);
    text->SetFont(Font(QStringLiteral("Liberation Serif"), 36));
    text->SetText(QStringLiteral("Wave"));
    text->SetColor(QColor(255, 255, 0), false);
    Steps(3);
    const auto blended = [&] {
        const QImage grab = Grab();
        int n = 0;
        for (int y = 260; y < 340; ++y)
            for (int x = 250; x < 550; ++x) {
                const QRgb p = grab.pixel(x, y) & 0xFFFFFF;
                n += p != 0xFFFF00 && p != 0x808080;
            }
        return n;
    };
    for (bool keep : {false, true}) {
        text->SetKeepSmoothFont(keep);
        text->MarkMoved();
        Step();
        if (keep)
            EXPECT_GT(blended(), 0) << "antialiased edges";
        else
            EXPECT_EQ(blended(), 0) << "the fast font";
        Step();
        EXPECT_GT(blended(), 0) << "the settled paint is smooth";
    }
}
