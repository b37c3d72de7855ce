// The atlas: pictures files placed on pages, found again, and the pages cleared.
#include "c_tresourceatlas.h"
#include "c_tresourceatlaspage.h"
#include "c_tresourceatlastexture.h"
#include "c_tresourcemanager.h"
#include "c_ttexture.h"
#include "tinstancecounters.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The atlas with its manager and the picture files of a test. The textures are the test's
// (a manager would own them) and go before the pages.
struct S_TAtlasFixture
{
    QTemporaryDir dir;
    C_TResourceManager manager;
    C_TResourceAtlas atlas{&manager};
    std::vector<std::unique_ptr<C_TResourceAtlasTexture>> textures;

    QString Picture(const QString& name, int w, int h, QColor colour = Qt::green)
    {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
        return path;
    }
    C_TResourceAtlasTexture* Get(const QString& path, bool levels = false, bool* already = nullptr)
    {
        bool there = true;
        C_TResourceAtlasTexture* texture = atlas.GetAtlasTexture(path, levels, false, 0, there);
        if (already) *already = there;
        if (texture && !there) textures.emplace_back(texture);
        return texture;
    }
    void DeleteTextures() { textures.clear(); }
    ~S_TAtlasFixture()
    {
        textures.clear();
        atlas.Clear();
        manager.ProcessPendingItems(true);
    }
};

// One PNG chunk: length, type, data and the CRC-32 of type and data.
QByteArray AtlasPngChunk(const QByteArray& type, const QByteArray& data)
{
    const QByteArray body = type + data;
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : body)
    {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    char be[4];
    qToBigEndian(quint32(data.size()), be);
    QByteArray chunk(be, 4);
    chunk += body;
    qToBigEndian(crc ^ 0xFFFFFFFFu, be);
    return chunk + QByteArray(be, 4);
}

// A PNG whose header claims the given size, followed by a few bytes of picture data only.
QByteArray AtlasPngHeader(quint32 w, quint32 h)
{
    char be[8];
    qToBigEndian(w, be);
    qToBigEndian(h, be + 4);
    const QByteArray header = QByteArray(be, 8) + QByteArray("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + AtlasPngChunk("IHDR", header) +
           AtlasPngChunk("IDAT", QByteArray("\x78\x9c\x63\x00\x00", 5)) + AtlasPngChunk("IEND", QByteArray());
}

} // namespace

TEST(ResourceAtlas, SamePathOnceAndLetterCaseApart)
{
    S_TAtlasFixture f;
    const QString lower = f.Picture(QStringLiteral("a.png"), 100, 50);
    const QString upper = f.Picture(QStringLiteral("A.png"), 100, 50);
    bool already = true;
    C_TResourceAtlasTexture* first = f.Get(lower, false, &already);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(already);
    EXPECT_EQ(first->GetName(), lower);
    EXPECT_EQ(first->GetPageRect(), QRect(1, 1, 100, 50));
    ASSERT_EQ(f.atlas.GetPages().size(), 1);
    EXPECT_EQ(first->GetPage(), f.atlas.GetPages().first());

    EXPECT_EQ(f.Get(lower, false, &already), first);
    EXPECT_TRUE(already);
    EXPECT_EQ(f.atlas.GetPages().first()->GetTextures().size(), 1);

    C_TResourceAtlasTexture* other = f.Get(upper, false, &already);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(already);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->GetPageRect().topLeft(), QPoint(103, 1));
    EXPECT_EQ(f.atlas.FindTexture(lower), first);
    EXPECT_EQ(f.atlas.FindTexture(upper), other);
    EXPECT_EQ(f.atlas.FindTexture(f.dir.filePath(QStringLiteral("B.png"))), nullptr);
}

TEST(ResourceAtlas, NothingForWhatCannotBePlaced)
{
    S_TAtlasFixture f;
    QFile noise(f.dir.filePath(QStringLiteral("noise.png")));
    ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
    noise.write(QByteArray(300, '\x5a'));
    noise.close();
    QFile huge(f.dir.filePath(QStringLiteral("huge.png")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(AtlasPngHeader(65535, 65535));
    huge.close();
    QDir(f.dir.path()).mkdir(QStringLiteral("folder.png"));

    // Missing, empty, a folder or undecodable: none, and the atlas unchanged.
    for (const QString& path : {QString(), f.dir.filePath(QStringLiteral("missing.png")), noise.fileName(),
                                f.dir.filePath(QStringLiteral("folder.png"))})
    {
        SCOPED_TRACE(path.toStdString());
        bool already = true;
        EXPECT_EQ(f.atlas.GetAtlasTexture(path, false, true, 0, already), nullptr);
        EXPECT_FALSE(already);
        EXPECT_TRUE(f.atlas.GetPages().isEmpty());
    }

    // Too big for any page: none, and a page was added for it. The header's size is enough to
    // refuse it: the huge picture is never decoded.
    const QString wide = f.Picture(QStringLiteral("wide.png"), 5000, 10);
    EXPECT_EQ(f.Get(wide), nullptr);
    EXPECT_EQ(f.atlas.GetPages().size(), 2);
    EXPECT_EQ(f.Get(huge.fileName()), nullptr);
    EXPECT_EQ(f.atlas.GetPages().size(), 3);
    EXPECT_EQ(f.atlas.FindTexture(wide), nullptr);
    // The pages stay usable.
    C_TResourceAtlasTexture* small = f.Get(f.Picture(QStringLiteral("small.png"), 16, 16));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->GetPageNumber(), 0);
    // 4096 × 4096 fills an empty page exactly, unpadded.
    C_TResourceAtlasTexture* full = f.Get(f.Picture(QStringLiteral("full.png"), 4096, 4096));
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(full->IsPadded());
    EXPECT_EQ(full->GetPageRect(), QRect(0, 0, 4096, 4096));
    EXPECT_EQ(full->GetPageNumber(), 1);
}

TEST(ResourceAtlas, PagesByLevelsAndHolesBeforeShelves)
{
    S_TAtlasFixture f;
    const QString big = f.Picture(QStringLiteral("big.png"), 4000, 2000);
    const QString big2 = f.Picture(QStringLiteral("big2.png"), 4000, 2000);
    const QString big3 = f.Picture(QStringLiteral("big3.png"), 4000, 2000);
    const QString small = f.Picture(QStringLiteral("small.png"), 50, 50);
    const QString leveled = f.Picture(QStringLiteral("leveled.png"), 20, 20);

    // Two rows fill page 0 but for a hole on the right of the first; the third goes to page 1.
    ASSERT_NE(f.Get(big), nullptr);
    ASSERT_NE(f.Get(big2), nullptr);
    C_TResourceAtlasTexture* third = f.Get(big3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetPageNumber(), 1);
    // A small picture fills the hole of page 0 rather than the shelf of page 1.
    C_TResourceAtlasTexture* filler = f.Get(small);
    ASSERT_NE(filler, nullptr);
    EXPECT_EQ(filler->GetPageNumber(), 0);
    EXPECT_EQ(filler->GetPageRect().topLeft(), QPoint(4003, 1));

    // Pictures with reduced copies go to pages that have them.
    C_TResourceAtlasTexture* withLevels = f.Get(leveled, true);
    ASSERT_NE(withLevels, nullptr);
    EXPECT_EQ(withLevels->GetPageNumber(), 2);
    ASSERT_EQ(f.atlas.GetPages().size(), 3);
    EXPECT_FALSE(f.atlas.GetPages()[0]->GetLevels());
    EXPECT_TRUE(f.atlas.GetPages()[2]->GetLevels());
    EXPECT_TRUE(f.atlas.GetPages()[2]->GetPixmap()->HasReducedCopies());
    EXPECT_FALSE(f.atlas.GetPages()[0]->GetPixmap()->HasReducedCopies());
    // The same path under the other flag is still the texture already there.
    bool already = false;
    EXPECT_EQ(f.Get(small, true, &already), filler);
    EXPECT_TRUE(already);
    // A second leveled picture joins the leveled page.
    C_TResourceAtlasTexture* second = f.Get(f.Picture(QStringLiteral("leveled2.png"), 20, 20), true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPageNumber(), 2);
}

TEST(ResourceAtlas, ClearFreesThePagesAndNumbersAgain)
{
    const int texturesBefore = GetInstanceCreatedCount(QStringLiteral("C_TTexture"));
    const int texturesDeletedBefore = GetInstanceDeletedCount(QStringLiteral("C_TTexture"));
    const int masksBefore = GetInstanceCreatedCount(QStringLiteral("C_TBitMask"));
    const int masksDeletedBefore = GetInstanceDeletedCount(QStringLiteral("C_TBitMask"));
    {
        S_TAtlasFixture f;
        ASSERT_NE(f.Get(f.Picture(QStringLiteral("a.png"), 30, 30)), nullptr);
        ASSERT_NE(f.Get(f.Picture(QStringLiteral("b.png"), 30, 30), true), nullptr);
        ASSERT_EQ(f.atlas.GetPages().size(), 2);
        // A texture deleted before its page leaves the page's list.
        const QString a = f.dir.filePath(QStringLiteral("a.png"));
        f.textures.erase(f.textures.begin());
        EXPECT_EQ(f.atlas.FindTexture(a), nullptr);
        EXPECT_TRUE(f.atlas.GetPages()[0]->GetTextures().isEmpty());

        f.DeleteTextures();
        f.atlas.Clear();
        EXPECT_TRUE(f.atlas.GetPages().isEmpty());
        f.manager.ProcessPendingItems(true);
        // Pages, their textures with the reduced copies, and their masks are all gone.
        EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TTexture")) - texturesBefore,
                  GetInstanceDeletedCount(QStringLiteral("C_TTexture")) - texturesDeletedBefore);
        EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TBitMask")) - masksBefore,
                  GetInstanceDeletedCount(QStringLiteral("C_TBitMask")) - masksDeletedBefore);
        EXPECT_GE(GetInstanceCreatedCount(QStringLiteral("C_TTexture")) - texturesBefore, 2 + 5);

        // Numbering starts again.
        C_TResourceAtlasTexture* again = f.Get(f.Picture(QStringLiteral("c.png"), 30, 30));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetPageNumber(), 0);
        EXPECT_EQ(again->GetPageRect().topLeft(), QPoint(1, 1));
    }
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TTexture")) - texturesBefore,
              GetInstanceDeletedCount(QStringLiteral("C_TTexture")) - texturesDeletedBefore);
}
