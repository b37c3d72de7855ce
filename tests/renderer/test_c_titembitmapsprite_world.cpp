#include "c_tbitmask.h"
#include "c_titembitmapsprite.h"
#include "c_tproperty.h"
#include "c_trendererworld.h"
#include "c_tsceneobject.h"
#include "c_ttexture.h"
#include "i_tproperty.h"
#include "tloglevellines.h"

#include <memory>

// Bitmap sprites beside the live resource manager: uses given back through ReleaseTexture
// and freed by the manager's flush, and the log lines of the source setters.
class C_TItemBitmapSpriteWorld : public C_TRendererWorld
{
protected:
    static int Alive(const char* name) { return C_TRendererWorld::Alive(QString::fromLatin1(name)); }
    static C_TTexture* Loose(int width, int height)
    {
        QPixmap pixmap(width, height);
        pixmap.fill(Qt::white);
        return new C_TTexture(pixmap);
    }
};

// Textures and masks that only the sprite uses go to the manager's deferred list when the
// sprite goes, and the flush frees them; the resource's own texture stays with its resource.
TEST_F(C_TItemBitmapSpriteWorld, DeletedSpriteBalancesTexturesAndMasks)
{
    const quint32 id = Picture(Solid(16, 16, Qt::white));
    C_TTexture* resourceTexture = Texture(id);
    C_TBitMask* resourceMask = Mask(id);
    ASSERT_NE(resourceTexture, nullptr);
    ASSERT_NE(resourceMask, nullptr);
    const int resourceUses = resourceTexture->GetRefCount();
    m_resources->ProcessPendingItems(true);
    const int textures = Alive("C_TTexture");
    const int masks = Alive("C_TBitMask");

    auto sprite = std::make_unique<C_TItemBitmapSprite>();
    sprite->SetImage(resourceTexture, resourceMask);
    C_TTexture* highlight = Loose(8, 8);
    C_TTexture* own = Loose(8, 8);
    C_TTexture* view0 = Loose(8, 8);
    C_TTexture* view5 = Loose(8, 8);
    sprite->SetHighlightImage(highlight, C_TBitMask::FromAlphaMask(highlight));
    sprite->SetPrivateImage(own, nullptr);
    sprite->SetIndexedImage(view0, C_TBitMask::FromAlphaMask(view0), 0, 0, 8, 8, 0);
    sprite->SetIndexedImage(view5, nullptr, 0, 0, 8, 8, 5);
    // FromAlphaMask hands out masks with one use: the sprite's is the second.
    sprite->GetSlotBitMask(C_TItemBitmapSprite::kHighlightSlot)->Release();
    sprite->GetSlotBitMask(0)->Release();
    EXPECT_EQ(Alive("C_TTexture"), textures + 4);
    EXPECT_EQ(Alive("C_TBitMask"), masks + 2);
    EXPECT_EQ(resourceTexture->GetRefCount(), resourceUses + 1);

    sprite.reset();
    EXPECT_EQ(Alive("C_TTexture"), textures + 4) << "freed by the manager's flush, not at once";
    m_resources->ProcessPendingItems(true);
    EXPECT_EQ(Alive("C_TTexture"), textures);
    EXPECT_EQ(Alive("C_TBitMask"), masks);
    EXPECT_EQ(resourceTexture->GetRefCount(), resourceUses);
    EXPECT_EQ(Texture(id), resourceTexture) << "the resource keeps its texture";
}

// Replacing an image gives the old one back at once to the same list.
TEST_F(C_TItemBitmapSpriteWorld, ReplacedImageGoesAtTheNextFlush)
{
    m_resources->ProcessPendingItems(true);
    const int textures = Alive("C_TTexture");
    C_TItemBitmapSprite sprite;
    sprite.SetImage(Loose(4, 4), nullptr);
    sprite.SetImage(Loose(4, 4), nullptr);
    m_resources->ProcessPendingItems(true);
    EXPECT_EQ(Alive("C_TTexture"), textures + 1);
    sprite.SetImage(nullptr, nullptr);
    m_resources->ProcessPendingItems(true);
    EXPECT_EQ(Alive("C_TTexture"), textures);
}

TEST_F(C_TItemBitmapSpriteWorld, SourceWithoutImageIsRefusedWithItsLogLine)
{
    TestLogLines::TakeLevelAndText();
    C_TItemBitmapSprite sprite;
    sprite.setSrcRect(0, 0, 10, 10);
    sprite.SetHighLightSrcRect(0, 0, 10, 10);
    sprite.SetPrivateSrcRect(0, 0, 10, 10);
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              (QStringList{QStringLiteral("ERROR C_TItemBitmapSprite::setSrcRect() set src without image !"),
                           QStringLiteral("ERROR C_TItemBitmapSprite::SetHighLightSrcRect() set src without image !"),
                           QStringLiteral("ERROR C_TItemBitmapSprite::SetPrivateSrcRect() set src without image !")}));
    EXPECT_EQ(sprite.GetSource(), QRectF());

    // A highlight image set while nothing is displayed cannot take its own source either.
    C_TTexture* highlight = Loose(6, 6);
    sprite.SetHighlightImage(highlight, nullptr);
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              QStringList{QStringLiteral("ERROR C_TItemBitmapSprite::SetHighLightSrcRect() set src without image !")});
    sprite.ShowHighlight(true);
    sprite.SetHighLightSrcRect(0, 0, 6, 6);
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().isEmpty());
    EXPECT_EQ(sprite.GetSlotSource(C_TItemBitmapSprite::kHighlightSlot), QRectF(0, 0, 6, 6));
}

// The whole road: a Sprite item's scene object makes its bitmap sprite from the resource's
// texture and mask, frames draw it, and the controller's reset leaves no texture, mask or
// sprite behind.
TEST_F(C_TItemBitmapSpriteWorld, ResetAfterADrawnBitmapItemBalances)
{
    const quint32 picture = Picture(Solid(32, 32, Qt::red));
    C_TItem* item = MakeItem(3355443, C_TItem::TypeSprite);
    item->SetParentID(C_TItem::ItemSceneFirst + kTestScene);
    const auto floats = [&](quint16 id, const QList<float>& values) {
        C_TProperty* p = item->CreateProperty(id, I_TProperty::TDouble, quint16(values.size()), false);
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < values.size(); ++i) p->SetDouble(i, values[i], true);
    };
    floats(I_TProperty::PROPERTY_POSITION_VALUE, {0, 0, 0, 1});
    floats(I_TProperty::PROPERTY_SIZE_VALUE, {100, 100});
    C_TProperty* resource = item->CreateProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE, I_TProperty::TLong, 1, false);
    ASSERT_NE(resource, nullptr);
    resource->SetLong(0, qint32(picture), true);
    ASSERT_TRUE(item->CreateSceneObject(false, false));
    ASSERT_NE(item->GetSceneObject(), nullptr);
    auto* sprite = dynamic_cast<C_TItemBitmapSprite*>(item->GetSceneObject()->GetSprite());
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->GetImage(), Texture(picture));
    Steps(3);
    EXPECT_GT(Alive("C_TTexture"), 0);

    m_main->Reset();
    m_resources->ProcessPendingItems(true);
    EXPECT_EQ(Alive("C_TItemSprite"), 0);
    EXPECT_EQ(Alive("C_TTexture"), 0);
    EXPECT_EQ(Alive("C_TBitMask"), 0);
}
