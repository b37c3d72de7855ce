// Pictures from files and from received bytes: sizes, masks, reduced copies, the
// placeholder, pictures too big to decode and bytes that are not a picture.
#include "c_tbitmask.h"
#include "c_tresourcemodelworld.h"
#include "c_ttexture.h"

#include <QCoreApplication>
#include <QImageReader>
#include <sys/resource.h>

namespace {
long MaxResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
}  // namespace

class ResourceImageLoad : public C_TResourceModelWorld
{
};

TEST_F(ResourceImageLoad, FilePictureLoadsOnceWithMaskAndCopies)
{
    const QString path = Picture("a.png", ResourceTestFiles::Noise(101, 50));
    C_TResourceImage* image = MakeImage(I_TResource::TLocal, path);
    image->SetReducedCopies(true);
    EXPECT_EQ(image->GetTexture(), nullptr);
    // The sizes load the file.
    EXPECT_EQ(image->GetWidth(), 101);
    EXPECT_EQ(image->GetHeight(), 50);
    EXPECT_EQ(Log(), QStringList({"LOG3 C_TResourceImage::LoadRessource() Loading img " + path,
                                  "LOG2 C_TResourceImage::LoadRessource() Loading img " + path + " OK"}));
    C_TTexture* texture = image->GetPixmap();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_TRUE(texture->IsFullPicture());
    EXPECT_TRUE(texture->HasReducedCopies());
    EXPECT_EQ(texture->GetReducedTexture(0)->size(), QSize(51, 25));
    EXPECT_EQ(texture->GetReducedTexture(4)->size(), QSize(10, 5));
    C_TBitMask* mask = image->GetBitMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetWidth(), 101);
    EXPECT_EQ(mask->GetWordCount(), (51 * 25) / 32 + 1);
    EXPECT_TRUE(mask->Test(100, 49));
    // A file picture's change is reported until taken by a change-once image.
    EXPECT_FALSE(image->IsLive());
    EXPECT_TRUE(image->TakeChanged());
    EXPECT_TRUE(image->TakeChanged());
    image->SetChangeOnce();
    EXPECT_TRUE(image->TakeChanged());
    EXPECT_FALSE(image->TakeChanged());
    EXPECT_EQ(image->GetPixmap(), texture);
    EXPECT_TRUE(Log().isEmpty());

    // Without the flag, no copies; with c = 0 (no mask), no mask.
    C_TResourceImage* plain = MakeImage(I_TResource::TLocal, path, 3355444);
    plain->SetNoMask(true);
    ASSERT_NE(plain->GetPixmap(), nullptr);
    EXPECT_FALSE(plain->GetPixmap()->HasReducedCopies());
    EXPECT_EQ(plain->GetBitMask(), nullptr);
    EXPECT_EQ(plain->GetOwnBitMask(), nullptr);
}

TEST_F(ResourceImageLoad, LargestPictureAndOneTooWide)
{
    const QString largest = Picture("largest.png", ResourceTestFiles::Filled(4096, 4096, Qt::black));
    C_TResourceImage* image = MakeImage(I_TResource::TLocal, largest);
    image->SetReducedCopies(true);
    ASSERT_NE(image->GetPixmap(), nullptr);
    EXPECT_EQ(image->GetPixmap()->size(), QSize(4096, 4096));
    ASSERT_NE(image->GetBitMask(), nullptr);
    EXPECT_TRUE(image->GetBitMask()->Test(4095, 4095));
    EXPECT_TRUE(image->GetPixmap()->HasReducedCopies());
    Log();

    const QString wide = Picture("wide.png", ResourceTestFiles::Filled(4097, 10, Qt::black));
    C_TResourceImage* tooWide = MakeImage(I_TResource::TLocal, wide, 3355444);
    tooWide->SetReducedCopies(true);
    EXPECT_EQ(tooWide->GetPixmap(), nullptr);
    EXPECT_EQ(Log(), QStringList({"LOG3 C_TResourceImage::LoadRessource() Loading img " + wide,
                                  "ERROR C_TResourceImage::LoadRessource() Too big size " + wide,
                                  "ERROR C_TResourceImage::LoadRessource() Loading img " + wide + " failed"}));
    EXPECT_EQ(tooWide->GetWidth(), 4097);
    EXPECT_EQ(tooWide->GetHeight(), 10);
    EXPECT_TRUE(tooWide->HasLoadFailed());
    EXPECT_EQ(tooWide->GetBitMask(), nullptr);
    // Not retried.
    EXPECT_EQ(tooWide->GetPixmap(), nullptr);
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(ResourceImageLoad, MissingFileAndThePlaceholder)
{
    const QString missing = P("gone.png");
    C_TResourceImage* image = MakeImage(I_TResource::TLocal, missing);
    EXPECT_EQ(image->GetPixmap(), nullptr);
    const QStringList lines = Log();
    EXPECT_TRUE(lines.contains("ERROR C_TResourceImage::LoadRessource() Loading img " + missing + " failed"))
        << Joined(lines).toStdString();
    EXPECT_TRUE(image->HasLoadFailed());
    EXPECT_EQ(image->GetPixmap(), nullptr);
    EXPECT_TRUE(Log().isEmpty());

    // A folder in place of the file is missing too.
    QDir().mkpath(P("folder.png"));
    C_TResourceImage* folder = MakeImage(I_TResource::TLocal, P("folder.png"), 3355444);
    EXPECT_EQ(folder->GetPixmap(), nullptr);
    EXPECT_TRUE(folder->HasLoadFailed());
    EXPECT_TRUE(TestSupport::AnyLineContains(Log(), "folder.png failed"));

    // "#empty#" shows the program's "nores.png".
    const QImage nores(QCoreApplication::applicationDirPath() + "/nores.png");
    ASSERT_FALSE(nores.isNull());
    C_TResourceImage* empty = MakeImage(I_TResource::TLocal, "#empty#", 406008700);
    ASSERT_NE(empty->GetPixmap(), nullptr);
    EXPECT_EQ(empty->GetPixmap()->size(), nores.size());
    EXPECT_FALSE(empty->HasLoadFailed());
    EXPECT_FALSE(TestSupport::AnyLineContains(Log(), "failed"));
}

// The header's size is read before anything is decoded: a header that claims 65535 × 65535
// allocates nothing for it, through the file and through received bytes.
TEST_F(ResourceImageLoad, OversizedHeaderIsNeverDecoded)
{
    const QByteArray crafted = ResourceTestFiles::CraftedPngHeader(65535, 65535);
    const QString path = P("huge.png");
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(path, crafted));
    {
        QImageReader reader(path);
        ASSERT_EQ(reader.size(), QSize(65535, 65535));
    }
    const long before = MaxResidentKb();

    C_TResourceImage* file = MakeImage(I_TResource::TLocal, path);
    EXPECT_EQ(file->GetPixmap(), nullptr);
    EXPECT_TRUE(Log().contains("ERROR C_TResourceImage::LoadRessource() Too big size " + path));
    EXPECT_EQ(file->GetWidth(), 65535);
    EXPECT_EQ(file->GetHeight(), 65535);
    EXPECT_TRUE(file->HasLoadFailed());

    for (bool full : {false, true}) {
        C_TResourceImage* received = MakeImage(I_TResource::TLocal, "", full ? 3355445 : 3355446);
        received->SetLive(true);
        received->LoadFromData(crafted, full);
        EXPECT_EQ(Log(), QStringList({"ERROR C_TResourceImage::LoadFromData() Too big size "
                                      + QString::number(received->GetID())}));
        EXPECT_EQ(received->GetTexture(), nullptr);
        EXPECT_FALSE(received->IsLive());
    }
    // A 20000 × 20000 header would be a 1.6 GB picture Qt agrees to allocate.
    C_TResourceImage* big = MakeImage(I_TResource::TLocal, "", 3355447);
    big->LoadFromData(ResourceTestFiles::CraftedPngHeader(20000, 20000), true);
    EXPECT_EQ(big->GetTexture(), nullptr);
    EXPECT_LT(MaxResidentKb() - before, 256 * 1024);
}

// Received bytes of every bad kind: nothing crashes; a picture too big gets no texture.
TEST_F(ResourceImageLoad, ReceivedBytesTable)
{
    const QByteArray png = ResourceTestFiles::Encode(ResourceTestFiles::Noise(64, 48), "PNG");
    const QByteArray jpeg = ResourceTestFiles::Encode(ResourceTestFiles::Noise(64, 48), "JPG", 90);
    QByteArray random(3000, '\0');
    quint32 x = 12345;
    for (char& c : random) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    struct S_Case
    {
        const char* name;
        QByteArray bytes;
        bool tooBig;
    };
    const S_Case cases[] = {
        {"empty", QByteArray(), false},
        {"truncated png", png.left(png.size() / 2), false},
        {"png header only", png.left(33), false},
        {"truncated jpeg", jpeg.left(jpeg.size() / 3), false},
        {"random", random, false},
        {"oversized header", ResourceTestFiles::CraftedPngHeader(65535, 65535), true},
        {"4097 wide", ResourceTestFiles::Encode(ResourceTestFiles::Filled(4097, 4, Qt::black), "PNG"), true},
        {"4096 wide", ResourceTestFiles::Encode(ResourceTestFiles::Filled(4096, 4, Qt::black), "PNG"), false},
    };
    quint32 id = 3355450;
    for (const S_Case& c : cases)
        for (bool full : {false, true}) {
            C_TResourceImage* image = MakeImage(I_TResource::TLocal, "", ++id);
            image->SetLive(true);
            image->LoadFromData(c.bytes, full);
            const QStringList lines = Log();
            if (c.tooBig) {
                EXPECT_FALSE(image->IsLive()) << c.name;
                EXPECT_EQ(image->GetTexture(), nullptr) << c.name;
                EXPECT_TRUE(lines.contains("ERROR C_TResourceImage::LoadFromData() Too big size " + QString::number(id)))
                    << c.name;
            } else {
                EXPECT_NE(image->GetTexture(), nullptr) << c.name;
            }
            // Whatever was decoded is never larger than the bytes said.
            if (image->GetTexture()) { EXPECT_LE(image->GetTexture()->width(), 4096) << c.name; }
        }
}

// A preview shows at four times its size and stays live; the full picture replaces it once;
// a preview after the full picture is ignored.
TEST_F(ResourceImageLoad, PreviewThenFullPicture)
{
    C_TResourceImage* image = MakeImage(I_TResource::TLocal, "", 3355443);
    image->SetLive(true);
    image->LoadFromData(ResourceTestFiles::Encode(ResourceTestFiles::Noise(200, 100), "JPG", 90), false);
    ASSERT_NE(image->GetTexture(), nullptr);
    EXPECT_TRUE(image->IsPreview());
    EXPECT_FALSE(image->GetTexture()->IsFullPicture());
    EXPECT_EQ(image->GetWidth(), 800);
    EXPECT_EQ(image->GetHeight(), 400);
    EXPECT_TRUE(image->IsLive());
    ASSERT_NE(image->GetOwnBitMask(), nullptr);
    EXPECT_EQ(image->GetOwnBitMask()->GetWidth(), 200);
    EXPECT_EQ(image->GetOwnBitMask()->GetHeight(), 100);
    EXPECT_TRUE(image->TakeChanged());
    EXPECT_FALSE(image->TakeChanged());
    // Live, it never opens a file: its path is another user's.
    EXPECT_FALSE(image->GetTexture()->HasReducedCopies());
    Log();

    // Full data that decodes to nothing keeps the preview, still live.
    C_TTexture* preview = image->GetTexture();
    image->LoadFromData(QByteArray("not a picture"), true);
    EXPECT_EQ(Log(), QStringList({"ERROR C_TResourceImage::LoadFromData() Bad data 3355443"}));
    EXPECT_EQ(image->GetTexture(), preview);
    EXPECT_TRUE(image->IsLive());
    EXPECT_TRUE(image->IsPreview());
    // A second preview, as the answer to this client's own ask brings one, changes nothing:
    // still live, the picture keeps asking for its full data.
    image->LoadFromData(ResourceTestFiles::Encode(ResourceTestFiles::Noise(200, 100), "JPG", 90), false);
    EXPECT_EQ(image->GetTexture(), preview);
    EXPECT_TRUE(image->IsLive());
    EXPECT_TRUE(image->IsPreview());
    EXPECT_TRUE(Log().isEmpty());

    const int deleted = GetInstanceDeletedCount("C_TTexture");
    image->LoadFromData(ResourceTestFiles::Encode(ResourceTestFiles::Noise(800, 400), "PNG"), true);
    EXPECT_EQ(Log(), QStringList({"LOG1 Updating to high res texture 3355443"}));
    C_TTexture* full = image->GetTexture();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->size(), QSize(800, 400));
    EXPECT_TRUE(full->IsFullPicture());
    EXPECT_FALSE(image->IsPreview());
    EXPECT_FALSE(image->IsLive());
    EXPECT_EQ(image->GetWidth(), 800);
    // The preview's texture and mask wait for the flush.
    Flush();
    EXPECT_EQ(GetInstanceDeletedCount("C_TTexture") - deleted, 1);

    image->LoadFromData(ResourceTestFiles::Encode(ResourceTestFiles::Noise(200, 100), "JPG", 90), false);
    EXPECT_EQ(image->GetTexture(), full);
    EXPECT_EQ(image->GetWidth(), 800);
    EXPECT_TRUE(Log().isEmpty());
    // A sub-image receives nothing of its own.
    C_TResourceImage* sub = Own(new C_TResourceImage(m_resources, image));
    sub->LoadFromData(ResourceTestFiles::Encode(ResourceTestFiles::Noise(8, 8), "PNG"), true);
    EXPECT_EQ(sub->GetTexture(), nullptr);
    EXPECT_EQ(sub->GetPixmap(), full);
}

TEST_F(ResourceImageLoad, CornerRounding)
{
    const QString path = Picture("square.png", ResourceTestFiles::Filled(40, 40, Qt::blue));
    C_TResourceImage* rounded = MakeImage(I_TResource::TLocal, path);
    rounded->SetCornerRounding(20);
    ASSERT_NE(rounded->GetPixmap(), nullptr);
    const QImage pixels = rounded->GetPixmap()->toImage();
    EXPECT_EQ(qAlpha(pixels.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(pixels.pixel(39, 39)), 0);
    EXPECT_EQ(qAlpha(pixels.pixel(20, 20)), 255);
    EXPECT_EQ(qAlpha(pixels.pixel(20, 0)), 255);
    // The mask follows the cut corners.
    ASSERT_NE(rounded->GetBitMask(), nullptr);
    EXPECT_FALSE(rounded->GetBitMask()->Test(0, 0));
    EXPECT_TRUE(rounded->GetBitMask()->Test(20, 20));

    // As scripts make it: c = 0 gives no mask, d the rounding.
    const quint32 id = m_resources->CreateResource(1, I_TResource::TLocal, path, QString(), true, false, 0, 20);
    auto* made = dynamic_cast<C_TResourceImage*>(m_resources->GetResource(id));
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->GetPixmap(), nullptr);
    EXPECT_EQ(made->GetBitMask(), nullptr);
    EXPECT_EQ(qAlpha(made->GetPixmap()->toImage().pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(made->GetPixmap()->toImage().pixel(20, 20)), 255);

    // Square corners without rounding; a negative rounding cuts nothing either.
    for (qint16 rounding : {qint16(0), qint16(-5)}) {
        C_TResourceImage* square = MakeImage(I_TResource::TLocal, path, 3355500 + quint32(rounding + 10));
        square->SetCornerRounding(rounding);
        ASSERT_NE(square->GetPixmap(), nullptr);
        EXPECT_EQ(qAlpha(square->GetPixmap()->toImage().pixel(0, 0)), 255) << rounding;
    }
}

// The full path of each location, and joined paths that would climb out of their folder.
TEST_F(ResourceImageLoad, FullPathByLocation)
{
    m_resources->SetPackagePath(P("package/"));
    // The theme's "tile.jpg" lies in a sub-folder: the name alone finds it.
    ASSERT_FALSE(TestSupport::WriteTestTheme("Tiles", {{"Background/tile.jpg", "not a picture"}}).isEmpty());
    ASSERT_TRUE(TestSupport::UseInstalledTheme("Tiles"));
    const QString tile = QStringLiteral(":/Vantrel/Themes/Tiles/Background/tile.jpg");
    const QString libraries = m_resources->GetLibrariesPath();
    ASSERT_FALSE(libraries.isEmpty());
    const QString userData = C_TPathManager::GetInstance()->GetUserDataFolder();
    struct S_Case
    {
        qint32 location;
        QString path;
        QString full;
    };
    const S_Case cases[] = {
        {I_TResource::TPackage, "pics/a.png", P("package/pics/a.png")},
        {I_TResource::TLibraries, "lib/b.png", libraries + "lib/b.png"},
        {I_TResource::TThemes, "anything/tile.jpg", tile},
        {I_TResource::TLocal, "/abs/c.png", "/abs/c.png"},
        {I_TResource::TCache, "5573657223616263", userData + "cache/5573657223616263"},
        {I_TResource::TRemote, "d.bin", "d.bin"},
        {0, "e.png", "e.png"},
        {7, "f.png", "f.png"},
        // One ".." stays inside what the scripts may name.
        {I_TResource::TPackage, "../pics/a.png", P("package/../pics/a.png")},
        {I_TResource::TPackage, "../../a.png", ""},
        {I_TResource::TLibraries, "x/../../a.png", ""},
        {I_TResource::TCache, "../../a.png", ""},
        {I_TResource::TThemes, "../../tile.jpg", ""},
        {I_TResource::TPackage, QString("a") + QChar(0) + "b.png", ""},
        // At TLocal the path is the file itself, climbing or not.
        {I_TResource::TLocal, "../../a.png", "../../a.png"},
    };
    quint32 id = 3355443;
    for (const S_Case& c : cases) {
        auto* file = Own(new C_TResourceLocalFile(m_resources, c.location));
        file->SetID(++id);
        file->SetPath(c.path);
        EXPECT_EQ(file->GetFullPath(), c.full) << c.location << " " << c.path.toStdString();
    }
}

// A picture at a joined location whose path climbs to a real PNG is never opened.
TEST_F(ResourceImageLoad, ClimbingPathIsNotOpened)
{
    const QString target = Picture("target.png", ResourceTestFiles::Noise(8, 8));
    QDir().mkpath(P("a/b/package"));
    m_resources->SetPackagePath(P("a/b/package/"));
    ASSERT_TRUE(QFileInfo(P("a/b/package/../../../target.png")).isFile());
    C_TResourceImage* image = MakeImage(I_TResource::TPackage, "../../../target.png");
    EXPECT_EQ(image->GetPixmap(), nullptr);
    EXPECT_FALSE(TestSupport::AnyLineContains(Log(), " OK"));
    // The same picture named inside the folder loads.
    QFile::copy(target, P("a/b/package/target.png"));
    C_TResourceImage* inside = MakeImage(I_TResource::TPackage, "target.png", 3355444);
    EXPECT_NE(inside->GetPixmap(), nullptr);
    EXPECT_TRUE(TestSupport::AnyLineContains(Log(), " OK"));
}
