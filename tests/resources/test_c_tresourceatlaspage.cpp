// Packing and drawing of one atlas page.
#include "c_tbitmask.h"
#include "c_tresourceatlaspage.h"
#include "c_tresourceatlastexture.h"
#include "c_tresourcemanager.h"
#include "c_ttexture.h"
#include "tinstancecounters.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A picture of noise, every pixel different from its neighbours, some translucent.
QImage PageNoiseImage(int w, int h, quint32 seed, bool opaque = true)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int alpha = opaque ? 255 : int(random.bounded(256));
            image.setPixel(x, y, qPremultiply(qRgba(random.bounded(256), random.bounded(256), random.bounded(256), alpha)));
        }
    return image;
}

QImage PageOpaque(int w, int h, QColor colour = Qt::red)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// One page with its manager; the textures it hands out are deleted before the page.
struct S_TPageFixture
{
    C_TResourceManager manager;
    std::unique_ptr<C_TResourceAtlasPage> page = std::make_unique<C_TResourceAtlasPage>(&manager, 0);
    std::vector<std::unique_ptr<C_TResourceAtlasTexture>> textures;

    C_TResourceAtlasTexture* Add(const QImage& image, const QString& name = QString(), bool mask = false, int roundness = 0)
    {
        C_TResourceAtlasTexture* texture = page->AddImage(image, name, mask, roundness);
        if (texture) textures.emplace_back(texture);
        return texture;
    }
    QImage Pixels() const { return page->GetPixmap()->toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }
    ~S_TPageFixture()
    {
        textures.clear();
        page.reset();
        manager.ProcessPendingItems(true);
    }
};

} // namespace

TEST(ResourceAtlasPage, ShelvesAndTheHolesTheyLeave)
{
    S_TPageFixture f;
    // The first image of a page: slot (0, 0, 102, 52), drawn at (1, 1).
    C_TResourceAtlasTexture* first = f.Add(PageOpaque(100, 50), QStringLiteral("first"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPageRect(), QRect(1, 1, 100, 50));
    EXPECT_TRUE(first->IsPadded());
    EXPECT_EQ(first->GetPageNumber(), 0);
    EXPECT_EQ(first->GetPage(), f.page.get());
    EXPECT_TRUE(f.page->GetFreeRects().isEmpty());

    // The next, higher image goes on in the row at x = 102; the row grows to 82 and the strip
    // under the first image is free.
    C_TResourceAtlasTexture* second = f.Add(PageOpaque(30, 80));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPageRect(), QRect(103, 1, 30, 80));
    EXPECT_EQ(f.page->GetFreeRects(), QList<QRect>({QRect(0, 52, 101, 29)}));

    // A lower image in the row leaves the space under it free when it is 8 pixels or more.
    C_TResourceAtlasTexture* third = f.Add(PageOpaque(200, 60));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetPageRect(), QRect(135, 1, 200, 60));
    EXPECT_EQ(f.page->GetFreeRects(), QList<QRect>({QRect(0, 52, 101, 29), QRect(134, 62, 202, 20)}));
    // ... and not when it is less.
    EXPECT_EQ(f.Add(PageOpaque(10, 74))->GetPageRect(), QRect(337, 1, 10, 74));
    EXPECT_EQ(f.page->GetFreeRects().size(), 2);

    // Holes are filled before the shelf, the lowest score first: the strip under the first
    // image ((29 - 12 + 1) × (101 - 12 + 1)) before the one under the third
    // ((20 - 12 + 1) × (202 - 12 + 1)). What the slot leaves right of and under it is kept.
    C_TResourceAtlasTexture* hole = f.Add(PageOpaque(10, 10));
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->GetPageRect(), QRect(1, 53, 10, 10));
    EXPECT_EQ(f.page->GetFreeRects(),
              QList<QRect>({QRect(134, 62, 202, 20), QRect(12, 52, 89, 12), QRect(0, 64, 101, 17)}));
    // A slot of 12 × 20 has the strip of height 20 to itself.
    C_TResourceAtlasTexture* tall = f.Add(PageOpaque(10, 18));
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->GetPageRect(), QRect(135, 63, 10, 18));
    EXPECT_EQ(f.page->GetFreeRects(),
              QList<QRect>({QRect(12, 52, 89, 12), QRect(0, 64, 101, 17), QRect(146, 62, 190, 20)}));

    // Every texture is listed in order, under its name.
    EXPECT_EQ(f.page->GetTextures().size(), 6);
    EXPECT_EQ(f.page->GetTextures().first(), first);
    EXPECT_EQ(f.page->FindTexture(QStringLiteral("first")), first);
    EXPECT_EQ(f.page->FindTexture(QStringLiteral("First")), nullptr);
}

TEST(ResourceAtlasPage, NewRowsAndAFullPage)
{
    S_TPageFixture f;
    // Slots of 4002 × 2002: one per row, two rows; the third would end at the page's bottom.
    C_TResourceAtlasTexture* a = f.Add(PageOpaque(4000, 2000));
    C_TResourceAtlasTexture* b = f.Add(PageOpaque(4000, 2000));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetPageRect().topLeft(), QPoint(1, 1));
    EXPECT_EQ(b->GetPageRect().topLeft(), QPoint(1, 2003));
    // What the first row left on its right is a hole.
    EXPECT_EQ(f.page->GetFreeRects(), QList<QRect>({QRect(4002, 0, 94, 2002)}));
    EXPECT_EQ(f.Add(PageOpaque(4000, 2000)), nullptr);
    // The hole still takes what fits it.
    C_TResourceAtlasTexture* narrow = f.Add(PageOpaque(92, 2000));
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->GetPageRect().topLeft(), QPoint(4003, 1));
    EXPECT_TRUE(f.page->GetFreeRects().isEmpty());
}

TEST(ResourceAtlasPage, PaddingAndItsLimit)
{
    struct S_TCase
    {
        QSize image;
        bool padded;
        QRect place;
    } cases[] = {
        {{4094, 10}, true, {1, 1, 4094, 10}},
        {{4095, 10}, false, {0, 0, 4095, 10}},
        {{10, 4095}, false, {0, 0, 10, 4095}},
        {{4096, 4096}, false, {0, 0, 4096, 4096}},
        {{1, 1}, true, {1, 1, 1, 1}},
    };
    for (const S_TCase& c : cases)
    {
        SCOPED_TRACE(c.image.width() * 10000 + c.image.height());
        S_TPageFixture f;
        C_TResourceAtlasTexture* texture = f.Add(PageOpaque(c.image.width(), c.image.height()));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->IsPadded(), c.padded);
        EXPECT_EQ(texture->GetPageRect(), c.place);
        EXPECT_EQ(C_TResourceAtlasPage::GetSlotSize(c.image), c.padded ? c.image + QSize(2, 2) : c.image);
    }
    // Beyond the page, no slot.
    S_TPageFixture f;
    EXPECT_EQ(f.Add(PageOpaque(4097, 10)), nullptr);
    EXPECT_EQ(f.Add(PageOpaque(10, 4097)), nullptr);
    EXPECT_TRUE(f.page->GetTextures().isEmpty());
}

TEST(ResourceAtlasPage, BestFitTakesTheLowestScoreFirst)
{
    struct S_TCase
    {
        const char* what;
        QList<QRect> free;
        QSize slot;
        bool taken;
        QRect place;
        QList<QRect> left;
    } cases[] = {
        {"none holds it", {{0, 0, 10, 50}, {20, 0, 50, 10}}, {12, 12}, false, {}, {{0, 0, 10, 50}, {20, 0, 50, 10}}},
        {"exact fit, nothing left", {{0, 0, 100, 100}, {200, 0, 12, 12}}, {12, 12}, true, {200, 0, 12, 12},
         {{0, 0, 100, 100}}},
        {"equal scores: the first", {{0, 0, 20, 30}, {100, 0, 30, 20}}, {12, 12}, true, {0, 0, 12, 12},
         {{100, 0, 30, 20}, {12, 0, 8, 12}, {0, 12, 20, 18}}},
        {"lower score wins", {{0, 0, 40, 40}, {100, 0, 20, 13}}, {12, 12}, true, {100, 0, 12, 12},
         {{0, 0, 40, 40}, {112, 0, 8, 12}}},
        {"leftovers under 8 are dropped", {{0, 0, 19, 19}}, {12, 12}, true, {0, 0, 12, 12}, {}},
    };
    for (const S_TCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        S_TPageFixture f;
        for (const QRect& r : c.free)
            f.page->AddFreeRect(r);
        QRect place;
        EXPECT_EQ(f.page->TakeFreeRect(c.slot, place), c.taken);
        if (c.taken)
        {
            EXPECT_EQ(place, c.place);
        }
        EXPECT_EQ(f.page->GetFreeRects(), c.left);
    }
}

TEST(ResourceAtlasPage, BorderRepeatsTheImageEdges)
{
    S_TPageFixture f;
    const QImage image = PageNoiseImage(7, 5, 17, false);
    ASSERT_NE(f.Add(PageOpaque(3, 3, Qt::blue)), nullptr); // a neighbour, so the place is not at the page's corner
    C_TResourceAtlasTexture* texture = f.Add(image);
    ASSERT_NE(texture, nullptr);
    const QImage page = f.Pixels();
    const int x0 = texture->GetPageX(), y0 = texture->GetPageY(), w = 7, h = 5;
    // The padded slot as the image would be sampled with its edge clamped.
    for (int y = -1; y <= h; ++y)
        for (int x = -1; x <= w; ++x)
        {
            const QRgb expected = image.pixel(qBound(0, x, w - 1), qBound(0, y, h - 1));
            ASSERT_EQ(page.pixel(x0 + x, y0 + y), expected) << x << "," << y;
        }
    // Outside the slot the page stays as it was: transparent.
    EXPECT_EQ(qAlpha(page.pixel(x0 + w + 1, y0)), 0);
    EXPECT_EQ(qAlpha(page.pixel(x0, y0 + h + 1)), 0);
    // An unpadded image has no border.
    S_TPageFixture wide;
    C_TResourceAtlasTexture* unpadded = wide.Add(PageOpaque(4095, 3));
    ASSERT_NE(unpadded, nullptr);
    EXPECT_EQ(qAlpha(wide.Pixels().pixel(4095, 0)), 0);
    EXPECT_EQ(qAlpha(wide.Pixels().pixel(0, 3)), 0);
}

TEST(ResourceAtlasPage, RoundedCornersAndTheMask)
{
    // The corners as the page holds them, for a 64 × 40 opaque picture at a roundness.
    auto corners = [](int roundness, bool mask) {
        S_TPageFixture f;
        C_TResourceAtlasTexture* texture = f.Add(PageOpaque(64, 40), QString(), mask, roundness);
        EXPECT_NE(texture, nullptr);
        if (!texture) return QImage();
        const QImage page = f.Pixels();
        if (mask)
        {
            // The page's mask learnt the opaque pixels its cells sample (the even ones).
            C_TBitMask* bits = f.page->GetBitMask();
            EXPECT_NE(bits, nullptr);
            const QRect r = texture->GetPageRect();
            int wrong = 0;
            QPoint first;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (bits && bits->Test(x, y) != (qAlpha(page.pixel(x & ~1, y & ~1)) > 20) && wrong++ == 0)
                        first = QPoint(x, y);
            EXPECT_EQ(wrong, 0) << "first at " << first.x() << "," << first.y();
        }
        return page.copy(texture->GetPageRect());
    };
    const QImage square = corners(0, false);
    EXPECT_EQ(qAlpha(square.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(square.pixel(63, 39)), 255);
    // Roundness is at most half the smaller side: 200 is used as 20.
    const QImage at200 = corners(200, true);
    EXPECT_EQ(at200, corners(20, false));
    EXPECT_NE(at200, corners(10, false));
    EXPECT_EQ(qAlpha(at200.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(at200.pixel(63, 0)), 0);
    EXPECT_EQ(qAlpha(at200.pixel(0, 39)), 0);
    EXPECT_EQ(qAlpha(at200.pixel(63, 39)), 0);
    EXPECT_EQ(qAlpha(at200.pixel(32, 20)), 255);
    EXPECT_EQ(qAlpha(at200.pixel(32, 0)), 255);
    // Two values only: the corners are cut, not blended.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_TRUE(at200.pixel(x, y) == qRgba(0, 0, 0, 0) || at200.pixel(x, y) == qRgb(255, 0, 0)) << x << "," << y;
}

TEST(ResourceAtlasPage, MaskOnlyWhenAskedAndThePageReportsTheChange)
{
    S_TPageFixture f;
    EXPECT_EQ(f.page->GetWidth(), 4096);
    EXPECT_EQ(f.page->GetHeight(), 4096);
    f.page->TakeChanged();
    C_TResourceAtlasTexture* plain = f.Add(PageOpaque(20, 20), QStringLiteral("plain"), false, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(f.page->TakeChanged());
    C_TResourceAtlasTexture* masked = f.Add(PageOpaque(20, 20), QStringLiteral("masked"), true, 0);
    ASSERT_NE(masked, nullptr);
    C_TBitMask* bits = f.page->GetBitMask();
    ASSERT_NE(bits, nullptr);
    EXPECT_FALSE(bits->Test(plain->GetPageX() + 10, plain->GetPageY() + 10));
    EXPECT_TRUE(bits->Test(masked->GetPageX() + 10, masked->GetPageY() + 10));
    EXPECT_TRUE(bits->Test(masked->GetPageX(), masked->GetPageY()));
    // The textures show the page's picture at their place.
    EXPECT_EQ(masked->GetPixmap(), f.page->GetPixmap());
    EXPECT_EQ(masked->GetX(), masked->GetPageX());
    EXPECT_EQ(masked->GetY(), masked->GetPageY());
    EXPECT_EQ(masked->GetWidth(), 20);
    EXPECT_EQ(masked->GetHeight(), 20);
}

TEST(ResourceAtlasPage, ReducedCopiesShowWhatIsDrawnLater)
{
    S_TPageFixture f;
    f.page->SetLevels(true);
    EXPECT_TRUE(f.page->GetLevels());
    C_TTexture* texture = f.page->GetPixmap();
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->HasReducedCopies());
    // Made while the page was empty; an image added afterwards shows in every copy at its
    // place, and the rest of the copy stays transparent.
    C_TResourceAtlasTexture* red = f.Add(PageOpaque(64, 64));
    ASSERT_NE(red, nullptr);
    for (int i = 0; i < C_TTexture::kReducedCopies; ++i)
    {
        SCOPED_TRACE(i);
        C_TTexture* copy = texture->GetReducedTexture(i);
        ASSERT_NE(copy, nullptr);
        const int d = 2 * i + 2;
        EXPECT_EQ(copy->width(), qRound(4096.0 / d));
        const QImage pixels = copy->toImage();
        EXPECT_EQ(pixels.pixel(33 / d, 33 / d), qRgb(255, 0, 0));
        EXPECT_EQ(qAlpha(pixels.pixel(copy->width() / 2, copy->height() / 2)), 0);
    }
}

TEST(ResourceAtlasPage, GivesItsTextureAndMaskBackOnce)
{
    const int texturesCreated = GetInstanceCreatedCount(QStringLiteral("C_TTexture"));
    const int texturesDeleted = GetInstanceDeletedCount(QStringLiteral("C_TTexture"));
    const int masksCreated = GetInstanceCreatedCount(QStringLiteral("C_TBitMask"));
    const int masksDeleted = GetInstanceDeletedCount(QStringLiteral("C_TBitMask"));
    C_TResourceManager manager;
    auto page = std::make_unique<C_TResourceAtlasPage>(&manager, 3);
    EXPECT_EQ(page->GetPageNumber(), 3);
    EXPECT_EQ(page->GetLocation(), C_TResource::TLocal);
    EXPECT_EQ(page->GetType(), C_TResource::TBitmap);
    C_TTexture* texture = page->GetTexture();
    C_TBitMask* mask = page->GetOwnBitMask();
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_EQ(mask->GetRefCount(), 1);
    EXPECT_EQ(texture->size(), QSize(4096, 4096));
    EXPECT_EQ(mask->GetWidth(), 4096);
    EXPECT_EQ(qAlpha(texture->toImage().pixel(4095, 4095)), 0);

    // Someone else (a sprite) holds the picture too: the page's own reference goes, once, and
    // the picture survives the flush.
    texture->AddRef();
    mask->AddRef();
    page.reset();
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_EQ(mask->GetRefCount(), 1);
    manager.ProcessPendingItems(true);
    EXPECT_EQ(GetInstanceDeletedCount(QStringLiteral("C_TTexture")), texturesDeleted);
    manager.ReleaseTexture(texture, mask);
    manager.ProcessPendingItems(true);
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TTexture")) - texturesCreated,
              GetInstanceDeletedCount(QStringLiteral("C_TTexture")) - texturesDeleted);
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TBitMask")) - masksCreated,
              GetInstanceDeletedCount(QStringLiteral("C_TBitMask")) - masksDeleted);
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TBitMask")) - masksCreated, 1);
}
