#include "c_titemannotationsprite.h"
#include "c_titembitmapsprite.h"
#include "c_titembitmapsprite9.h"
#include "c_titemdummysprite.h"
#include "c_titemlinklinesprite.h"
#include "c_titemstabilinesprite.h"
#include "c_titemtextsprite.h"
#include "c_trendererworld.h"
#include "c_tscenedrawlist.h"

#include <QPainter>

namespace {
const QColor kGrey(128, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kBlack(0, 0, 0);
const QColor kMagenta(255, 0, 255);
const QColor kCyan(0, 255, 255);
const QColor kWhite(255, 255, 255);
const QColor kDarkGreen(0, 128, 0);

// One scene of every kind of sprite, drawn through the real widget, display, scene and draw
// list of scene 15 under its identity camera: scene (x, y) is widget pixel (400 + x, 300 + y).
// The sprites are handed to the draw list as their scene objects hand them; the scene deletes
// them with itself.
class C_TRenderedPixelsTest : public C_TRendererWorld
{
protected:
    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(Scene(), nullptr);
        m_list = Scene()->GetDrawList();
        ASSERT_NE(m_list, nullptr);
    }

    // A bitmap sprite of the whole texture, sized, placed, tinted and layered.
    C_TItemBitmapSprite* Bitmap(quint32 picture, double w, double h, double x, double y, const QColor& tint,
                                int layer, C_TItemBitmapSprite* sprite = nullptr)
    {
        if (!sprite) sprite = new C_TItemBitmapSprite();
        C_TTexture* texture = Texture(picture);
        EXPECT_NE(texture, nullptr);
        sprite->SetImage(texture, Mask(picture));
        if (texture) sprite->setSrcRect(0, 0, texture->width(), texture->height());
        sprite->SetSize(w, h);
        sprite->SetPosition(x, y);
        sprite->SetColor(tint, false);
        sprite->ChangeLayer(layer);
        m_list->AddSprite(sprite);
        return sprite;
    }

    // The scene of the check, every sprite but the background on layer 1.
    void BuildScene()
    {
        Bitmap(Picture(Solid(40, 40, kGrey)), 4000, 4000, 0, 0, kWhite, 0);

        QImage half = Solid(100, 100, kWhite);
        {
            QPainter painter(&half);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(0, 0, 50, 100, QColor(255, 255, 255, 0));
        }
        m_red = Bitmap(Picture(half), 100, 100, -250, -150, kRed, 1);

        QImage nine = Solid(30, 30, kBlue);
        {
            QPainter painter(&nine);
            painter.fillRect(10, 10, 10, 10, kGreen);
        }
        auto* frame = new C_TItemBitmapSprite9();
        Bitmap(Picture(nine), 200, 60, 0, -150, kWhite, 1, frame);
        frame->SetBorders(10, 10, 10, 10);

        m_text = new C_TItemTextSprite();
        m_text->SetFont(Font(QStringLiteral("Liberation Sans"), 24, true));
        m_text->SetText(QStringLiteral("HHHH"));
        m_text->SetSize(240, 60);
        m_text->SetPosition(250, -150);
        m_text->SetColor(kYellow, false);
        m_text->SetShadow(true);
        m_text->ChangeLayer(1);
        m_list->AddSprite(m_text);

        auto* stabiline = new C_TItemStabilineSprite();
        stabiline->SetStartPoint(-300, 100);
        stabiline->SetEndPoint(-100, 100);
        stabiline->SetWidth(6);
        stabiline->SetColor(kMagenta, false);
        stabiline->ChangeLayer(1);
        m_list->AddSprite(stabiline);

        const quint32 white = Picture(Solid(60, 60, kWhite));
        C_TItemBitmapSprite* source = Bitmap(white, 60, 60, 50, 100, kWhite, 1);
        C_TItemBitmapSprite* target = Bitmap(white, 60, 60, 250, 100, kWhite, 1);
        m_link = new C_TItemLinkLineSprite();
        m_link->SetParentSprite(source);
        m_link->SetTarget(target);
        m_link->SetWidth(4);
        m_link->SetColor(kCyan, false);
        m_link->ChangeLayer(1);
        m_list->AddSprite(m_link);
        m_linkSource = source;
        m_linkTarget = target;

        auto* layer = new C_TItemDummySprite();
        layer->InitPoints(4);
        layer->SetSize(0, 0);
        layer->ChangeLayer(1);
        m_list->AddSprite(layer);
        auto* annotation = new C_TItemAnnotationSprite();
        annotation->SetParentSprite(layer);
        annotation->SetPenWidth(8);
        annotation->SetColor(kDarkGreen, false);
        annotation->ChangeLayer(1);
        for (const QPointF& p : {QPointF(-300, 200), QPointF(-200, 200), QPointF(-100, 200)})
            annotation->AddPoint(float(p.x()), float(p.y()));
        annotation->SetLive(false);
        m_list->AddSprite(annotation);
    }

    // The link line's two shapes, as its scene object hands them on every change of an end.
    void FeedLink()
    {
        m_link->SetSourceShape(m_linkSource->GetRect().center(), m_linkSource->GetPolygon());
        m_link->SetTargetShape(m_linkTarget->GetRect().center(), m_linkTarget->GetPolygon());
    }

    // Three full frames: the widget's first three paints after creation are full ones.
    void DrawSettled()
    {
        FullStep();
        FeedLink();
        FullStep();
        FullStep();
    }

    C_TSceneDrawList* m_list = nullptr;
    C_TItemBitmapSprite* m_red = nullptr;
    C_TItemTextSprite* m_text = nullptr;
    C_TItemLinkLineSprite* m_link = nullptr;
    C_TItemSprite* m_linkSource = nullptr;
    C_TItemSprite* m_linkTarget = nullptr;
};
}  // namespace

TEST_F(C_TRenderedPixelsTest, EveryKindOfSpriteDraws)
{
    BuildScene();
    DrawSettled();
    const QImage grab = Grab();
    struct S_TPoint
    {
        int x, y;
        QColor colour;
        const char* what;
    };
    const S_TPoint points[] = {
        {175, 150, kRed, "tinted half"},         {125, 150, kGrey, "transparent half"},
        {305, 125, kBlue, "nine-part corner"},   {400, 125, kBlue, "nine-part top border"},
        {400, 150, kGreen, "nine-part centre"},  {495, 175, kBlue, "nine-part corner"},
        {200, 400, kMagenta, "stabiline"},       {200, 410, kGrey, "beside the stabiline"},
        {550, 400, kCyan, "link line"},          {550, 410, kGrey, "beside the link line"},
        {450, 400, kWhite, "link source"},       {650, 400, kWhite, "link target"},
        {200, 500, kDarkGreen, "stroke"},        {200, 512, kGrey, "beside the stroke"},
        {20, 20, kGrey, "background"},
    };
    for (const S_TPoint& p : points) EXPECT_TRUE(IsRgb(grab, p.x, p.y, p.colour)) << p.what;
}

// The text is checked by region, never by glyph metrics: painted fast (no antialiasing), the
// rectangle that DrawText returned holds exactly yellow and exactly black (the shadow), and no
// pixel outside it has either; painted smoothly, yellow stays inside, and 3 pixels beyond each
// side of the rectangle is the background.
TEST_F(C_TRenderedPixelsTest, TextStaysInsideItsRectangle)
{
    BuildScene();
    DrawSettled();
    m_text->MarkMoved();
    FullStep();
    const QRect painted = m_text->GetPreviousScreenRect();
    ASSERT_FALSE(C_TItemSprite::IsEmptyRect(painted));
    ASSERT_TRUE(QRect(530, 120, 240, 60).adjusted(-2, -2, 2, 2).contains(painted));
    const QImage fast = Grab();
    bool yellowInside = false;
    bool blackInside = false;
    int strayOutside = 0;
    for (int y = 100; y < 200; ++y)
        for (int x = 510; x < 800; ++x) {
            const QRgb c = fast.pixel(x, y) & 0xFFFFFF;
            const bool yellow = c == (kYellow.rgb() & 0xFFFFFF);
            const bool black = c == 0;
            if (painted.contains(x, y)) {
                yellowInside |= yellow;
                blackInside |= black;
            } else if (yellow || black) {
                ++strayOutside;
            }
        }
    EXPECT_TRUE(yellowInside);
    EXPECT_TRUE(blackInside);
    EXPECT_EQ(strayOutside, 0);

    // The settled repaint.
    Steps(2);
    const QRect settled = m_text->GetPreviousScreenRect();
    const QImage smooth = Grab();
    bool stillYellow = false;
    for (int y = settled.top(); y <= settled.bottom(); ++y)
        for (int x = settled.left(); x <= settled.right(); ++x)
            stillYellow |= (smooth.pixel(x, y) & 0xFFFFFF) == (kYellow.rgb() & 0xFFFFFF);
    EXPECT_TRUE(stillYellow);
    const int midX = (settled.left() + settled.right()) / 2;
    const int midY = (settled.top() + settled.bottom()) / 2;
    EXPECT_TRUE(IsRgb(smooth, settled.left() - 3, midY, kGrey));
    EXPECT_TRUE(IsRgb(smooth, settled.right() + 3, midY, kGrey));
    EXPECT_TRUE(IsRgb(smooth, midX, settled.top() - 3, kGrey));
    EXPECT_TRUE(IsRgb(smooth, midX, settled.bottom() + 3, kGrey));
}

// A move repaints the old and the new place only: the red half leaves (175, 150) for
// (175, 250), and (400, 150), outside the dirty region, keeps its value.
TEST_F(C_TRenderedPixelsTest, AMoveRepaintsOnlyWhatChanged)
{
    BuildScene();
    DrawSettled();
    Steps(3);
    const QImage before = Grab();
    m_red->SetPosition(-250, -50);
    m_red->MarkMoved();
    View()->Update(kStepMs);
    ASSERT_FALSE(Widget()->IsFullRepaint());
    const QRegion dirty = Widget()->GetDirtyRegion();
    EXPECT_TRUE(dirty.contains(QPoint(175, 150)));
    EXPECT_TRUE(dirty.contains(QPoint(175, 250)));
    EXPECT_FALSE(dirty.contains(QPoint(400, 150)));
    Widget()->update(dirty);
    Pump();
    Step();
    const QImage after = Grab();
    EXPECT_TRUE(IsRgb(after, 175, 150, kGrey));
    EXPECT_TRUE(IsRgb(after, 175, 250, kRed));
    EXPECT_EQ(after.pixel(400, 150), before.pixel(400, 150));
    EXPECT_FALSE(Widget()->IsFullRepaint());
}

// Ends that come to overlap make the link line invalid: its old pixels are repainted with
// what lies beneath and it is not painted again; apart again, it comes back.
TEST_F(C_TRenderedPixelsTest, AnInvalidLinkLineLeavesTheScreen)
{
    BuildScene();
    DrawSettled();
    ASSERT_TRUE(IsRgb(Grab(), 550, 400, kCyan));
    m_linkTarget->SetPosition(90, 100);
    Step();
    FeedLink();
    Steps(3);
    EXPECT_FALSE(m_link->IsValid());
    const QImage overlapped = Grab();
    EXPECT_TRUE(IsRgb(overlapped, 550, 400, kGrey));
    EXPECT_TRUE(IsRgb(overlapped, 600, 400, kGrey));
    EXPECT_TRUE(IsRgb(overlapped, 490, 400, kWhite));  // the target, moved

    m_linkTarget->SetPosition(250, 100);
    Step();
    FeedLink();
    Steps(3);
    EXPECT_TRUE(m_link->IsValid());
    EXPECT_TRUE(IsRgb(Grab(), 550, 400, kCyan));
}
