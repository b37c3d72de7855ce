/*
 * Runs bitmap sprites through their setters and reads back which picture and source they would
 * show, whether they are marked for redrawing, and what a hit test answers. The fixture makes the
 * textures and masks and keeps one use of each, while the sprites under test add and give back
 * uses of their own. Sprites are locals of the test bodies, so they are gone before TearDown
 * compares the counts, and every test using the fixture's pictures is thereby also a balance
 * check. Where a redraw mark matters, a Draw comes first to clear it, so that the mark seen
 * afterwards stems from the later calls.
 */
#include "c_tbitmask.h"
#include "c_titembitmapsprite.h"
#include "c_titembitmapsprite9.h"
#include "c_titembitmapstreamsprite.h"
#include "c_titemtextsprite.h"
#include "c_ttexture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <memory>
#include <vector>

// The bitmap sprites without draw list or widget: image choice, sources, use counts,
// highlight propagation and the bit-mask hit test. No resource manager runs here, so a use
// count that falls to zero frees the object at once: the tests keep a use of their own.
namespace {
class C_TItemBitmapSpriteTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (C_TTexture* texture : m_textures) {
            EXPECT_EQ(texture->GetRefCount(), 1) << "only the test's own use is left";
            // Release returns the uses that remain and the caller does the deleting. If a sprite
            // had left a use behind, the count would fall from 2 to 1 and the texture would stay
            // alive after the failed expectation.
            if (texture->Release() <= 0) delete texture;
        }
        for (C_TBitMask* mask : m_masks) {
            EXPECT_EQ(mask->GetRefCount(), 1) << "only the test's own use is left";
            if (mask->Release() <= 0) delete mask;
        }
    }

    // A texture with one use held by the test.
    C_TTexture* Texture(const QImage& image)
    {
        // A new texture starts without a use, so the AddRef brings it to the 1 that TearDown
        // expects. A mask needs no such call.
        auto* texture = new C_TTexture(QPixmap::fromImage(image));
        texture->AddRef();
        m_textures.push_back(texture);
        return texture;
    }
    C_TTexture* Texture(int width, int height, const QColor& color = Qt::white)
    {
        // A QImage made from a size has undefined pixels until it is filled.
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(color);
        return Texture(image);
    }
    // The mask of a texture; it comes with one use, the test's.
    C_TBitMask* Mask(const C_TTexture* texture)
    {
        C_TBitMask* mask = C_TBitMask::FromAlphaMask(texture);
        m_masks.push_back(mask);
        return mask;
    }
    // A 100 x 100 picture whose left half has alpha 0.
    static QImage HalfTransparent()
    {
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // With the default source-over mode, filling with alpha 0 would leave the white pixels as
        // they are. Source mode overwrites them, alpha included, so columns 0 to 49 become
        // transparent and 50 to 99 stay opaque.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 0, 50, 100, QColor(255, 255, 255, 0));
        return image;
    }
    static std::unique_ptr<C_TItemBitmapSprite> Sprite(double width = 100, double height = 100)
    {
        auto sprite = std::make_unique<C_TItemBitmapSprite>();
        sprite->SetSize(width, height);
        // The size is set before Update, so the geometry is current when a test starts. A test
        // that resizes the sprite later has to call Update again before hit testing.
        sprite->Update();
        return sprite;
    }

    // Raw pointers, each standing for one use held by the test. An object not entered here would
    // be neither checked nor released at the end.
    std::vector<C_TTexture*> m_textures;
    std::vector<C_TBitMask*> m_masks;
};
}  // namespace

TEST_F(C_TItemBitmapSpriteTest, DisplayedImageFollowsPrivateHighlightIndexMain)
{
    auto sprite = Sprite();
    // Each picture has its own size, so the expected source rectangle also tells which slot it
    // came from.
    C_TTexture* main = Texture(10, 10);
    C_TTexture* highlight = Texture(20, 20);
    C_TTexture* indexed = Texture(30, 30);
    C_TTexture* own = Texture(40, 40);
    EXPECT_EQ(sprite->GetDisplayedPixmap(), nullptr);
    sprite->SetImage(main, nullptr);
    sprite->setSrcRect(0, 0, 10, 10);
    // The highlight setter takes the whole picture as its source, here 20 x 20, but it can do so
    // only while the sprite already displays an image. The main image therefore has to be set
    // first.
    sprite->SetHighlightImage(highlight, nullptr);
    sprite->SetIndexedImage(indexed, nullptr, 1, 2, 3, 4, 2);

    struct Row
    {
        bool privateShown, highlightShown, indexSwitch;
        bool withPrivate;
        C_TTexture* shown;
        QRectF source;
    };
    // The private image is missing in the first rows: the highlight, then the indexed, then
    // the main image stand in.
    const std::vector<Row> rows = {
        {true, true, true, false, highlight, QRectF(0, 0, 20, 20)},
        {true, false, true, false, indexed, QRectF(1, 2, 3, 4)},
        {true, false, false, false, main, QRectF(0, 0, 10, 10)},
        {false, false, false, false, main, QRectF(0, 0, 10, 10)},
        {true, true, true, true, own, QRectF(0, 0, 40, 40)},
        {false, true, true, true, highlight, QRectF(0, 0, 20, 20)},
    };
    // The private image stays once it is set, so the rows without it must come first. The switches
    // are set anew in each row, so none carries over. Rows two and three differ only in the index
    // switch: with it off, index 2 is still set but the main image is shown.
    for (const Row& row : rows) {
        if (row.withPrivate) sprite->SetPrivateImage(own, nullptr);
        sprite->ShowPrivate(row.privateShown);
        sprite->ShowHighlight(row.highlightShown);
        sprite->SetOrderByScreenY(row.indexSwitch);
        sprite->SetImageIndex(2);
        EXPECT_EQ(sprite->GetDisplayedPixmap(), row.shown)
            << row.privateShown << row.highlightShown << row.indexSwitch << row.withPrivate;
        EXPECT_EQ(sprite->GetDisplayedSource(), row.source);
    }
}

TEST_F(C_TItemBitmapSpriteTest, ImageIndexIgnoresEmptySlotsAndBadIndexes)
{
    auto sprite = Sprite();
    C_TTexture* main = Texture(10, 10);
    C_TTexture* two = Texture(12, 12);
    C_TTexture* highlight = Texture(14, 14);
    sprite->SetImage(main, nullptr);
    sprite->SetIndexedImage(two, nullptr, 0, 0, 12, 12, 2);
    sprite->SetOrderByScreenY(true);
    sprite->SetImageIndex(2);
    ASSERT_EQ(sprite->GetDisplayedPixmap(), two);
    // Clears the redraw mark left by the setup, so the loop can show that a refused index does not
    // set it again.
    sprite->Draw();
    // Slot 3 was never filled, 9 is the private image's slot and holds nothing here, and -1 and 10
    // lie outside the slots. In each case the earlier index 2 stays.
    for (int index : {3, -1, 9, 10}) {
        sprite->SetImageIndex(index);
        EXPECT_EQ(sprite->GetImageIndex(), 2) << index;
        EXPECT_FALSE(sprite->IsAppearanceDirty()) << index;
    }
    sprite->SetIndexedImage(main, nullptr, 0, 0, 1, 1, 9);
    sprite->SetIndexedImage(main, nullptr, 0, 0, 1, 1, -1);
    EXPECT_EQ(sprite->GetSlotImage(9), nullptr) << "slot 9 is the private image's";
    // One use is the test's and one belongs to the main image slot. A refused call that still took
    // a use would make this 3 or 4.
    EXPECT_EQ(main->GetRefCount(), 2) << "the refused slots took no use";

    // Index 8 shows the highlight slot as the indexed image.
    sprite->SetHighlightImage(highlight, nullptr);
    // ShowHighlight is not called in this test, so the picture can only appear by way of the
    // index.
    sprite->SetImageIndex(8);
    EXPECT_EQ(sprite->GetDisplayedPixmap(), highlight);
    EXPECT_TRUE(sprite->IsAppearanceDirty());
}

TEST_F(C_TItemBitmapSpriteTest, SourceSettersStoreOnlyWithAnImage)
{
    auto sprite = Sprite();
    sprite->setSrcRect(0, 0, 200, 100);
    sprite->SetHighLightSrcRect(1, 1, 2, 2);
    sprite->SetPrivateSrcRect(1, 1, 2, 2);
    EXPECT_EQ(sprite->GetSource(), QRectF());
    EXPECT_EQ(sprite->GetSlotSource(C_TItemBitmapSprite::kHighlightSlot), QRectF());

    sprite->SetImage(Texture(200, 100), nullptr);
    // SetImage does not fill in the main source by itself. After this Draw, the mark checked below
    // comes from storing the rectangle.
    sprite->Draw();
    sprite->setSrcRect(0, 0, 200, 100);
    EXPECT_EQ(sprite->GetSource(), QRectF(0, 0, 200, 100));
    EXPECT_TRUE(sprite->IsAppearanceDirty());
    sprite->Draw();
    sprite->setSrcRect(0, 0, 200, 100);
    EXPECT_FALSE(sprite->IsAppearanceDirty()) << "the same rectangle changes nothing";
}

// Every texture and mask stored takes one use; every one replaced or left at deletion gives
// it back. The same texture handed over again keeps its single use.
TEST_F(C_TItemBitmapSpriteTest, UseCountsBalance)
{
    C_TTexture* main = Texture(8, 8);
    C_TTexture* other = Texture(8, 8);
    C_TTexture* highlight = Texture(8, 8);
    C_TTexture* own = Texture(8, 8);
    C_TTexture* views[2] = {Texture(8, 8), Texture(8, 8)};
    C_TBitMask* mask = Mask(main);
    {
        auto sprite = Sprite();
        sprite->SetImage(main, mask);
        // Handing over the same pair must not add a use: the count stays at 2, one for the test
        // and one for the sprite.
        sprite->SetImage(main, mask);
        EXPECT_EQ(main->GetRefCount(), 2);
        EXPECT_EQ(mask->GetRefCount(), 2);
        sprite->SetImage(other, nullptr);
        EXPECT_EQ(main->GetRefCount(), 1);
        EXPECT_EQ(mask->GetRefCount(), 1);
        // Puts main and its mask back in place of the other texture, which drops to the test's
        // single use and is checked for that below.
        sprite->SetImage(main, mask);
        sprite->SetHighlightImage(highlight, nullptr);
        sprite->SetPrivateImage(own, nullptr);
        sprite->SetIndexedImage(views[0], nullptr, 0, 0, 8, 8, 0);
        sprite->SetIndexedImage(views[1], nullptr, 0, 0, 8, 8, 7);
        sprite->SetIndexedImage(views[1], nullptr, 0, 0, 8, 8, 7);
        // Still inside the block, so the sprite is alive and each stored texture counts 2,
        // including the one handed to slot 7 twice.
        for (C_TTexture* t : {main, highlight, own, views[0], views[1]}) EXPECT_EQ(t->GetRefCount(), 2);
        EXPECT_EQ(other->GetRefCount(), 1);
    }
    // TearDown checks that each is back at the test's single use.
}

TEST_F(C_TItemBitmapSpriteTest, HighlightReachesBitmapAndTextChildren)
{
    auto parent = Sprite();
    auto bitmapChild = Sprite();
    auto grandChild = Sprite();
    C_TItemTextSprite text;
    bitmapChild->SetParentSprite(parent.get());
    grandChild->SetParentSprite(bitmapChild.get());
    text.SetParentSprite(parent.get());
    text.SetSecondColor(QColor(1, 2, 3));

    // Without a highlight image only the switch is stored.
    parent->Draw();
    parent->ShowHighlight(true);
    EXPECT_TRUE(parent->IsHighlightShown());
    EXPECT_FALSE(parent->IsAppearanceDirty());
    EXPECT_FALSE(bitmapChild->IsHighlightShown());
    EXPECT_FALSE(text.GetSecondColorSwitch());
    // Back to off, so that the next ShowHighlight(true) is a real change from off to on.
    parent->ShowHighlight(false);

    parent->SetHighlightImage(Texture(4, 4), nullptr);
    // The child needs a picture of its own to pass the switch on, since a sprite without one
    // merely stores it. The grandchild has none: it receives the switch through this child and is
    // the end of the chain.
    bitmapChild->SetHighlightImage(Texture(4, 4), nullptr);
    parent->ShowHighlight(true);
    EXPECT_TRUE(parent->IsAppearanceDirty());
    EXPECT_TRUE(bitmapChild->IsHighlightShown());
    EXPECT_TRUE(grandChild->IsHighlightShown()) << "through a child that has a highlight";
    EXPECT_TRUE(text.GetSecondColorSwitch());
    EXPECT_TRUE(text.IsSecondColorInUse());
    parent->ShowHighlight(false);
    EXPECT_FALSE(grandChild->IsHighlightShown());
    EXPECT_FALSE(text.GetSecondColorSwitch());
    // The sprites belong to this test and not to their parents, so the links are undone before the
    // locals are destroyed.
    text.SetParentSprite(nullptr);
    grandChild->SetParentSprite(nullptr);
    bitmapChild->SetParentSprite(nullptr);
}

// Without draw list the local point is the screen point: (-25, 0) lies on the transparent
// half, (25, 0) on the opaque one.
TEST_F(C_TItemBitmapSpriteTest, MaskDecidesHits)
{
    C_TTexture* texture = Texture(HalfTransparent());
    C_TBitMask* mask = Mask(texture);
    auto sprite = Sprite();
    sprite->SetImage(texture, mask);
    sprite->setSrcRect(0, 0, 100, 100);
    // The sprite is centred on the origin and spans -50 to 50. Adding half the width turns -25
    // into picture column 25, which is transparent, and 25 into column 75, which is opaque.
    EXPECT_FALSE(sprite->HitTestShape(-25, 0, 0));
    EXPECT_TRUE(sprite->HitTestShape(25, 0, 0));
    EXPECT_FALSE(sprite->HitTestShape(75, 0, 0)) << "outside the outline";

    // Twice the size: the source still maps onto the whole picture.
    sprite->SetSize(200, 200);
    sprite->Update();
    // At width 200, the point -50 is a quarter of the way across, (-50 + 100) / 200, and again
    // reaches column 25 of the picture; 50 reaches column 75.
    EXPECT_FALSE(sprite->HitTestShape(-50, 0, 0));
    EXPECT_TRUE(sprite->HitTestShape(50, 0, 0));

    // Without a mask the outline alone decides.
    auto plain = Sprite();
    plain->SetImage(texture, nullptr);
    EXPECT_TRUE(plain->HitTestShape(-25, 0, 0));

    // A sprite with no width or no height has no area to hit, so even its centre misses, also with
    // 30 as the third argument.
    for (const auto& [w, h] : std::vector<std::pair<double, double>>{{0, 100}, {100, 0}}) {
        auto flat = Sprite(w, h);
        flat->SetImage(texture, nullptr);
        EXPECT_FALSE(flat->HitTestShape(0, 0, 0)) << w << " x " << h;
        EXPECT_FALSE(flat->HitTestShape(0, 0, 30)) << w << " x " << h;
    }
}

TEST_F(C_TItemBitmapSpriteTest, NinePartCentreFromBorders)
{
    C_TItemBitmapSprite9 sprite;
    EXPECT_EQ(sprite.GetCenterRect(), QRectF(0, 0, 0, 0));
    sprite.SetImage(Texture(30, 30), nullptr);
    sprite.setSrcRect(0, 0, 30, 30);
    sprite.SetBorders(10, 8, 6, 4);
    // The borders run left, top, right, bottom. The centre starts at (10, 8) and measures 30 - 10
    // - 6 = 14 by 30 - 8 - 4 = 18.
    EXPECT_EQ(sprite.GetCenterRect(), QRectF(10, 8, 14, 18));
    EXPECT_EQ(sprite.GetTypeCode(), C_TItemSprite::kTypeBitmap);
}

// A 1920 x 1080 frame keeps its aspect inside a 400 x 400 sprite.
TEST_F(C_TItemBitmapSpriteTest, StreamFrameIsFitted)
{
    C_TItemBitmapStreamSprite sprite;
    EXPECT_EQ(sprite.GetTypeCode(), C_TItemSprite::kTypeBitmapStream);
    sprite.SetSize(400, 400);
    // The fitted size is worked out in InvalidateRect, so the call is repeated after each new
    // image before the size is read.
    sprite.InvalidateRect();
    EXPECT_EQ(sprite.GetFittedWidth(), 0) << "no frame yet";
    sprite.SetImage(Texture(1920, 1080), nullptr);
    sprite.InvalidateRect();
    EXPECT_DOUBLE_EQ(sprite.GetFittedWidth(), 400);
    // The smaller of 400 / 1920 and 400 / 1080 sets the scale for both sides, so the width fills
    // the sprite and the height becomes 1080 * 400 / 1920 = 225.
    EXPECT_DOUBLE_EQ(sprite.GetFittedHeight(), 225);
    sprite.SetImage(Texture(100, 400), nullptr);
    sprite.InvalidateRect();
    EXPECT_DOUBLE_EQ(sprite.GetFittedWidth(), 100);
    EXPECT_DOUBLE_EQ(sprite.GetFittedHeight(), 400);

    sprite.AddChangedAreas({QRect(0, 0, 10, 10), QRect(5, 5, 1, 1)});
    sprite.AddChangedAreas({QRect(1, 1, 1, 1)});
    // Areas are appended across calls without merging: the two small rectangles lie inside the
    // first one and still count.
    EXPECT_EQ(sprite.GetChangedAreas().size(), 3);
    sprite.Draw();
    EXPECT_TRUE(sprite.GetChangedAreas().isEmpty()) << "a draw that is not skipped for a hidden sprite empties them";
}
