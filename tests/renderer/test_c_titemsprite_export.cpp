#include "c_texportpainter.h"
#include "c_titembitmapsprite.h"
#include "c_titembitmapsprite9.h"
#include "c_titembitmapstreamsprite.h"
#include "c_titemdummysprite.h"
#include "c_titemtextsprite.h"
#include "c_tsmallstack.h"
#include "c_ttexture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <memory>
#include <vector>

// Sprites painted on an export painter, read back from its pixmap. The export transform is
// the identity, so a sprite without draw list at scene (x, y) lands on pixel
// (kSize / 2 + x, kSize / 2 + y).
namespace {
namespace sprite_export {
constexpr int kSize = 200;

// Records its exports; paints nothing.
class C_TExportProbe : public C_TItemSprite
{
public:
    explicit C_TExportProbe(std::vector<const C_TItemSprite*>* order) : m_order(order) { InitPoints(4); }
    void Draw() override {}
    void DrawTo(C_TExportPainter&) override { m_order->push_back(this); }
    void DrawForExport(C_TExportPainter& painter) override
    {
        if (!IsShown()) return;
        DrawTo(painter);
        DrawChildrenForExport(painter);
    }

private:
    std::vector<const C_TItemSprite*>* m_order;
};

class C_TItemSpriteExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_painter.Setup(QTransform(), kSize, kSize));
        m_painter.Begin(true);
    }
    void TearDown() override
    {
        m_sprites.clear();
        for (C_TTexture* texture : m_textures)
            if (texture->Release() <= 0) delete texture;
    }

    // Ends the painting; the picture as ARGB.
    QImage Finish()
    {
        m_painter.EndPainter();
        return m_painter.GetPixmap()->toImage().convertToFormat(QImage::Format_ARGB32);
    }
    static QRgb At(const QImage& image, double x, double y) { return image.pixel(int(kSize / 2 + x), int(kSize / 2 + y)); }

    C_TTexture* Texture(const QImage& image)
    {
        auto* texture = new C_TTexture(QPixmap::fromImage(image));
        texture->AddRef();
        m_textures.push_back(texture);
        return texture;
    }
    C_TTexture* Texture(int width, int height, const QColor& color)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(color);
        return Texture(image);
    }
    // A bitmap sprite showing the whole texture, its geometry up to date.
    template <typename T = C_TItemBitmapSprite>
    T* Bitmap(C_TTexture* texture, double x, double y, double width, double height)
    {
        auto sprite = std::make_unique<T>();
        sprite->SetImage(texture, nullptr);
        sprite->setSrcRect(0, 0, texture->width(), texture->height());
        sprite->SetSize(width, height);
        sprite->SetPosition(x, y);
        sprite->Update();
        T* raw = sprite.get();
        m_sprites.push_back(std::move(sprite));
        return raw;
    }

    C_TExportPainter m_painter;
    std::vector<C_TTexture*> m_textures;
    std::vector<std::unique_ptr<C_TItemSprite>> m_sprites;
};
}  // namespace sprite_export
}  // namespace
using sprite_export::C_TExportProbe;
using sprite_export::C_TItemSpriteExportTest;
using sprite_export::kSize;

TEST_F(C_TItemSpriteExportTest, TintedBitmapWithItsChildrenOnTop)
{
    C_TItemBitmapSprite* parent = Bitmap(Texture(10, 10, Qt::white), 0, 0, 100, 100);
    parent->SetColor(QColor(255, 0, 0), false);
    C_TItemBitmapSprite* child = Bitmap(Texture(10, 10, QColor(0, 0, 255)), 20, 0, 20, 20);
    child->SetParentSprite(parent);
    parent->Update();
    parent->DrawForExport(m_painter);
    const QImage image = Finish();
    EXPECT_EQ(At(image, -30, 0), qRgb(255, 0, 0));
    EXPECT_EQ(At(image, 20, 0), qRgb(0, 0, 255)) << "the child is painted after its parent";
    EXPECT_EQ(qAlpha(At(image, 0, 70)), 0) << "nothing outside the sprite";
}

TEST_F(C_TItemSpriteExportTest, HiddenSpritesExportNothingNorTheirChildren)
{
    C_TItemBitmapSprite* parent = Bitmap(Texture(10, 10, Qt::white), 0, 0, 100, 100);
    C_TItemBitmapSprite* child = Bitmap(Texture(10, 10, QColor(0, 0, 255)), 20, 0, 20, 20);
    child->SetParentSprite(parent);
    parent->Update();
    parent->SetVisible(false);
    parent->DrawForExport(m_painter);
    auto* text = new C_TItemTextSprite();
    m_sprites.emplace_back(text);
    text->SetText(QStringLiteral("HHHH"));
    text->DrawForExport(m_painter) /* no font: nothing */;
    const QImage image = Finish();
    EXPECT_EQ(qAlpha(At(image, -30, 0)), 0);
    EXPECT_EQ(qAlpha(At(image, 20, 0)), 0);
}

TEST_F(C_TItemSpriteExportTest, TiledNinePartAndStreamSprites)
{
    // Tiles: a 2 x 1 picture (red, green) tiled from the rectangle's corner.
    QImage pair(2, 1, QImage::Format_ARGB32);
    pair.setPixel(0, 0, qRgb(255, 0, 0));
    pair.setPixel(1, 0, qRgb(0, 255, 0));
    C_TItemBitmapSprite* tiled = Bitmap(Texture(pair), -60, -60, 40, 40);
    tiled->SetTileMode(true);
    tiled->Update();
    tiled->DrawForExport(m_painter);

    // Nine parts at the source size: a 30 x 30 source with blue 10-pixel borders and a green
    // centre comes out as it is.
    QImage nine(30, 30, QImage::Format_ARGB32);
    nine.fill(QColor(0, 0, 255));
    QPainter(&nine).fillRect(10, 10, 10, 10, QColor(0, 255, 0));
    auto* framed = Bitmap<C_TItemBitmapSprite9>(Texture(nine), 50, -50, 30, 30);
    framed->SetBorders(10, 10, 10, 10);
    framed->DrawForExport(m_painter);

    // A 192 x 108 frame in a 40 x 40 sprite is fitted to 40 x 22.5, centred.
    auto* stream = Bitmap<C_TItemBitmapStreamSprite>(Texture(192, 108, QColor(255, 255, 0)), 0, 60, 40, 40);
    stream->InvalidateRect();
    stream->DrawForExport(m_painter);

    const QImage image = Finish();
    // The tile rectangle starts at scene -80: pixel 20 is tile column 0.
    EXPECT_EQ(At(image, -80, -70), qRgb(255, 0, 0));
    EXPECT_EQ(At(image, -79, -70), qRgb(0, 255, 0));
    EXPECT_EQ(At(image, -78, -70), qRgb(255, 0, 0));
    for (const auto& [x, y, rgb] : std::vector<std::tuple<int, int, QRgb>>{
             {0, 0, qRgb(0, 0, 255)}, {15, 15, qRgb(0, 255, 0)}, {29, 29, qRgb(0, 0, 255)}, {9, 15, qRgb(0, 0, 255)}})
        EXPECT_EQ(image.pixel(kSize / 2 + 35 + x, kSize / 2 - 65 + y), rgb) << x << ", " << y;
    EXPECT_EQ(At(image, 0, 60), qRgb(255, 255, 0));
    EXPECT_EQ(qAlpha(At(image, 0, 60 - 15)), 0) << "above the fitted frame";
    EXPECT_EQ(qAlpha(At(image, 0, 60 + 15)), 0) << "below the fitted frame";
}

// Children are exported after their parent, in list order, a sub-tree before the next
// sibling; a hidden one takes its sub-tree with it.
TEST_F(C_TItemSpriteExportTest, ExportOrderIsDepthFirst)
{
    std::vector<const C_TItemSprite*> order;
    const auto byLayer = [](const C_TItemSprite* a, const C_TItemSprite* b, bool) {
        return a->GetLayer() - b->GetLayer();
    };
    std::vector<std::unique_ptr<C_TExportProbe>> probes;
    for (int i = 0; i < 6; ++i) {
        probes.push_back(std::make_unique<C_TExportProbe>(&order));
        probes.back()->SetOrderCompare(byLayer);
    }
    C_TExportProbe& root = *probes[0];
    // root: a (layer 2) with a1; b (layer 1); c (layer 3, hidden) with c1.
    probes[1]->ChangeLayer(2);
    probes[2]->ChangeLayer(1);
    probes[4]->ChangeLayer(3);
    probes[1]->SetParentSprite(&root);
    probes[2]->SetParentSprite(&root);
    probes[4]->SetParentSprite(&root);
    probes[3]->SetParentSprite(probes[1].get());
    probes[5]->SetParentSprite(probes[4].get());
    probes[4]->SetVisible(false);
    root.DrawForExport(m_painter);
    EXPECT_EQ(order, (std::vector<const C_TItemSprite*>{&root, probes[2].get(), probes[1].get(), probes[3].get()}));

    // Layers changed since the children were added: the export sorts them again.
    order.clear();
    probes[1]->ChangeLayer(0);
    root.DrawForExport(m_painter);
    EXPECT_EQ(order, (std::vector<const C_TItemSprite*>{&root, probes[1].get(), probes[3].get(), probes[2].get()}));
    for (auto it = probes.rbegin(); it != probes.rend(); ++it) it->reset();
}

// As the update walk: no stack frame per level, run on a stack too small for one.
TEST_F(C_TItemSpriteExportTest, DeepChainExportsWithoutRecursion)
{
    constexpr int kDepth = C_TSmallStack::kDeepChain;
    std::vector<const C_TItemSprite*> order;
    std::vector<std::unique_ptr<C_TItemSprite>> chain;
    chain.reserve(kDepth);
    for (int i = 0; i < kDepth; ++i) {
        if (i % 2)
            chain.push_back(std::make_unique<C_TExportProbe>(&order));
        else
            chain.push_back(std::make_unique<C_TItemDummySprite>());
        if (i > 0) chain.back()->SetParentSprite(chain[i - 1].get());
    }
    C_TExportPainter idle;
    ASSERT_TRUE(C_TSmallStack::Run([&] { chain.front()->DrawForExport(idle); }));
    ASSERT_EQ(order.size(), size_t(kDepth / 2));
    EXPECT_EQ(order.front(), chain[1].get());
    EXPECT_EQ(order.back(), chain.back().get());
    while (!chain.empty()) chain.pop_back();
}
