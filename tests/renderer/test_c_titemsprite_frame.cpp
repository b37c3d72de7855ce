#include "c_titembitmapsprite.h"
#include "c_titembitmapstreamsprite.h"
#include "c_trendererworld.h"
#include "c_tscenedrawlist.h"
#include "c_ttexture.h"

#include <memory>

// Sprites against the real widget's dirty region: what InvalidateRect hands it.
class C_TItemSpriteFrame : public C_TRendererWorld
{
protected:
    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        if (HasFatalFailure()) return;
        QTransform t;
        t.translate(kWidth / 2, kHeight / 2);
        m_list.SetTransform(t, 1);
        m_list.SetClipRect(QRect(0, 0, kWidth, kHeight));
        // Past the full repaints of a fresh widget: dirty rectangles count.
        Widget()->m_fullRepaint = false;
        Widget()->m_fullRepaintRequested = false;
        Widget()->UpdateViewport();
        Widget()->ClearDirtyRegion();
    }
    void TearDown() override
    {
        m_sprites.clear();
        C_TRendererWorld::TearDown();
    }

    template <typename T = C_TItemBitmapSprite>
    T* Sprite(double x, double y, double width, double height)
    {
        auto sprite = std::make_unique<T>();
        sprite->SetDrawList(&m_list);
        sprite->SetSize(width, height);
        sprite->SetPosition(x, y);
        sprite->Update();
        T* raw = sprite.get();
        m_sprites.push_back(std::move(sprite));
        return raw;
    }
    static QRect Corners(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right, bottom)); }

    C_TSceneDrawList m_list;
    std::vector<std::unique_ptr<C_TItemSprite>> m_sprites;
};

// A painted sprite that moves hands over where it was and where it is now.
TEST_F(C_TItemSpriteFrame, MovedSpriteInvalidatesOldAndNewRectangles)
{
    C_TItemBitmapSprite* sprite = Sprite(0, 0, 100, 100);
    sprite->InvalidateRect();
    sprite->Draw();
    Widget()->ClearDirtyRegion();

    sprite->SetPosition(100, 0);
    sprite->Update();
    sprite->InvalidateRect();
    EXPECT_EQ(Widget()->GetDirtyRegion(),
              QRegion(Corners(349, 249, 451, 351)).united(QRegion(Corners(449, 249, 551, 351))));

    // Nothing changed since the paint: nothing to hand over.
    sprite->Draw();
    Widget()->ClearDirtyRegion();
    sprite->Update();
    sprite->InvalidateRect();
    EXPECT_TRUE(Widget()->GetDirtyRegion().isEmpty());

    // During a full repaint the widget takes no rectangles.
    sprite->MarkMoved();
    sprite->Update();
    Widget()->m_fullRepaint = true;
    sprite->InvalidateRect();
    EXPECT_TRUE(Widget()->GetDirtyRegion().isEmpty());
}

TEST_F(C_TItemSpriteFrame, HiddenOrOffViewSpritesAddNothing)
{
    C_TItemBitmapSprite* hidden = Sprite(0, 0, 100, 100);
    hidden->SetVisible(false);
    hidden->Update();
    hidden->InvalidateRect();
    EXPECT_TRUE(Widget()->GetDirtyRegion().isEmpty());
    EXPECT_EQ(m_list.GetVacatedRects().size(), 1) << "the draw list repaints where it was";

    C_TItemBitmapSprite* far = Sprite(5000, 0, 100, 100);
    far->InvalidateRect();
    EXPECT_TRUE(Widget()->GetDirtyRegion().isEmpty()) << "outside the viewport";

    C_TItemBitmapSprite* nan = Sprite(std::numeric_limits<double>::quiet_NaN(), 0, 100, 100);
    nan->InvalidateRect();
    EXPECT_TRUE(Widget()->GetDirtyRegion().isEmpty()) << "geometry that is not a number";
}

// The changed areas of a stream frame (pixels from the sprite's top-left corner) become
// dirty rectangles, clipped to the viewport.
TEST_F(C_TItemSpriteFrame, StreamChangedAreasBecomeDirtyRectangles)
{
    QPixmap frame(400, 400);
    frame.fill(Qt::white);
    auto* texture = new C_TTexture(frame);
    auto* stream = Sprite<C_TItemBitmapStreamSprite>(-200, 0, 400, 400);
    stream->SetImage(texture, nullptr);
    stream->InvalidateRect();
    stream->Draw();
    Widget()->ClearDirtyRegion();

    stream->AddChangedAreas({QRect(200, 100, 10, 10), QRect(0, 0, 64, 64)});
    stream->InvalidateRect();
    EXPECT_TRUE(stream->IsRectUpdated());
    // The sprite's top-left corner is widget pixel (0, 100).
    const QRegion dirty = Widget()->GetDirtyRegion();
    EXPECT_TRUE(dirty.contains(Corners(199, 199, 210, 210))) << "area (200, 100, 10, 10)";
    EXPECT_TRUE(dirty.contains(Corners(0, 99, 64, 164))) << "area (0, 0, 64, 64), clipped on the left";
    EXPECT_TRUE(dirty.intersected(QRect(-10, 0, 10, 600)).isEmpty());
    EXPECT_EQ(stream->GetFittedWidth(), 400);
}
