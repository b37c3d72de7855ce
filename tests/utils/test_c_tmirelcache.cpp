// The disk cache: keys, hexadecimal file names, the index and the store that never leaves a
// broken picture under a fresh stamp.
#include "c_tconffile.h"
#include "c_tmirelcache.h"
#include "c_tpathmanager.h"
#include "testsupport.h"
#include "tcontrollerreset.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {
// Encodes a square of one colour as PNG in memory; another colour gives other bytes, so a case can
// tell which store wrote a data file.
QByteArray Png(int size, QRgb colour)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives a text instead of empty bytes when the file cannot be opened, so a comparison tells a
// missing file from an empty one.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Files written by this process may not grow past the limit while it lives.
class C_TFileSizeLimit
{
public:
    // Lowers the soft limit only: the hard limit keeps its value, so the destructor may raise the
    // soft one again without privileges. The limit counts for the whole process, not just for the
    // cache.
    explicit C_TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // The signal is ignored before the limit drops, because its default action ends the
        // process.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~C_TFileSizeLimit()
    {
        // The limit goes back first, then the handler; the other way round there would be a moment
        // when a long write could end the process.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_saved{};
    void (*m_signal)(int) = nullptr;
};
}  // namespace

// Gives each case the cache folder of the path manager and the cache as it reads that folder. The
// cache instance is shared by the cases, while m_cacheRead belongs to the fixture, which gtest
// builds anew for each case, so the first Cache() call of a case runs Init again.
class C_TMirelCacheTest : public ::testing::Test
{
protected:
    C_TMirelCacheTest() { TestSupport::MarkHome(); }
    ~C_TMirelCacheTest() override { TestSupport::EndController(); }
    void SetUp() override
    {
        C_TPathManager::Create()->Init();
        m_folder = C_TPathManager::GetInstance()->GetCacheFolder();
        ASSERT_TRUE(QFileInfo(m_folder).isDir());
        // The lines logged during set-up are dropped, so that a case looking for a warning finds
        // only its own.
        TestSupport::TakeLogLines();
    }

    // The cache as a start reads it from the folder the case prepared: the instance outlives
    // the case, its index does not.
    C_TMirelCache* Cache()
    {
        // Only the first call in a case runs Init. Files the cache has to find must be in place
        // before that call, and a case that changes the folder later calls Init itself.
        if (!m_cacheRead) {
            C_TMirelCache::Create();
            C_TMirelCache::GetInstance()->Init();
            m_cacheRead = true;
        }
        return C_TMirelCache::GetInstance();
    }

    QString Index() const { return m_folder + QStringLiteral("nolu.mirel.conf"); }

    // The index as the next run reads it.
    QStringList IndexKeys() const
    {
        // A second C_TConfFile reads the file from disk, so what comes back was saved and not
        // merely held in the cache's memory.
        C_TConfFile index;
        index.SetPath(Index());
        index.Load();
        return index.GetKeys();
    }

    // Asks Contains first, so a key that is not in the index gives <absent> and is not mistaken
    // for an empty stamp.
    QString IndexValue(const QString& key) const
    {
        C_TConfFile index;
        index.SetPath(Index());
        index.Load();
        return index.Contains(key) ? index.Value(key) : QStringLiteral("<absent>");
    }

    QString m_folder;
    bool m_cacheRead = false;
};

TEST_F(C_TMirelCacheTest, KeysAndTheirFileNames)
{
    // The file name is the key's bytes in lower-case hexadecimal, two digits each: Room#7 is 52 6f
    // 6f 6d 23 37. A slash or other special character in an id therefore cannot reach the file
    // system. Numeric ids enter the key as hexadecimal without leading zeros, so 0x1A2B gives
    // User#1a2b; the largest id gives sixteen f, each written as 66.
    const struct
    {
        QString key;
        QString expectedKey;
        QString fileName;
    } cases[] = {
        {C_TMirelCache::RoomKey("7"), "Room#7", "526f6f6d2337"},
        {C_TMirelCache::RoomPDFKey("7"), "RoomPDF#7", "526f6f6d5044462337"},
        {C_TMirelCache::UserKey(0x1A2B), "User#1a2b", "557365722331613262"},
        {C_TMirelCache::UserKey(0), "User#0", "5573657223" "30"},
        {C_TMirelCache::WebcamKey(0), "Webcam#0", "57656263616d2330"},
        {C_TMirelCache::WebcamKey(0xFFFFFFFFFFFFFFFFull), "Webcam#ffffffffffffffff",
         "57656263616d23" + QString("66").repeated(16)},
        // Outside ASCII: the local 8-bit bytes of the key (UTF-8 here).
        {C_TMirelCache::RoomKey(QString::fromUtf8("é")), QString::fromUtf8("Room#é"), "526f6f6d23c3a9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.key, c.expectedKey);
        EXPECT_EQ(C_TMirelCache::KeyToFileName(c.key), c.fileName) << c.expectedKey.toStdString();
    }
}

TEST_F(C_TMirelCacheTest, AStoredPictureIsReadBackAndKeptForTheNextRun)
{
    C_TMirelCache* cache = Cache();
    const QByteArray logo = Png(4, qRgb(200, 40, 40));
    EXPECT_EQ(cache->GetRoomVersion("7"), QString());
    EXPECT_EQ(cache->GetRoomFile("7"), QString());
    ASSERT_TRUE(cache->StoreRoom("7", logo, "s7"));
    EXPECT_EQ(cache->GetRoomVersion("7"), "s7");
    EXPECT_EQ(cache->GetRoomFile("7"), "526f6f6d2337");
    EXPECT_EQ(Read(m_folder + "526f6f6d2337"), logo);
    EXPECT_EQ(IndexValue("Room#7"), "s7");

    // Stored again: one file, one entry, the second stamp.
    const QByteArray newer = Png(4, qRgb(10, 10, 10));
    ASSERT_TRUE(cache->StoreRoom("7", newer, "s7b"));
    EXPECT_EQ(cache->GetRoomVersion("7"), "s7b");
    EXPECT_EQ(Read(m_folder + "526f6f6d2337"), newer);
    EXPECT_EQ(IndexKeys(), QStringList("Room#7"));
    EXPECT_EQ(IndexValue("Room#7"), "s7b");
    // Nothing written aside is left behind.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files), QStringList({"526f6f6d2337", "nolu.mirel.conf"}));
}

// The cache outlives a controller: the next Init reads the folder as it is then, keeping none
// of the entries of the index it held (a folder emptied meanwhile is an empty cache).
TEST_F(C_TMirelCacheTest, AnotherInitReadsTheFolderAsItIsThen)
{
    C_TMirelCache* cache = Cache();
    ASSERT_TRUE(cache->StoreRoom("7", Png(4, qRgb(200, 40, 40)), "s7"));
    ASSERT_TRUE(cache->StoreRoom("8", Png(4, qRgb(40, 200, 40)), "s8"));
    // Only room 7 loses its picture. The file of room 8 stays, which shows that Init goes by the
    // index and does not take entries from the files in the folder.
    ASSERT_TRUE(QFile::remove(Index()));
    ASSERT_TRUE(QFile::remove(m_folder + "526f6f6d2337"));
    cache->Init();
    EXPECT_EQ(cache->GetRoomFile("7"), QString());
    EXPECT_EQ(cache->GetRoomFile("8"), QString()) << "its file stayed, but no index names it";
    EXPECT_EQ(cache->GetRoomVersion("8"), QString());

    // An index written meanwhile is what the next Init holds.
    C_TConfFile index;
    index.SetPath(Index());
    // The picture of room 8 from the first half is still on disk, so naming it in the index is
    // enough to bring it back. The stamp is s8b from the file, not the s8 stored before.
    index.Value("Room#8") = "s8b";
    ASSERT_TRUE(index.Save());
    cache->Init();
    EXPECT_EQ(cache->GetRoomFile("8"), "526f6f6d2338");
    EXPECT_EQ(cache->GetRoomVersion("8"), "s8b");
}

TEST_F(C_TMirelCacheTest, TheTypedStoresTakeOnlyImages)
{
    C_TMirelCache* cache = Cache();
    const QByteArray picture = Png(2, qRgb(1, 2, 3));
    const QByteArray notPicture("<html>not a picture</html>");
    const struct
    {
        // Each row drives one kind of picture through the same steps by its own store and getters.
        // Rooms and room PDFs share the id 8, users and webcams the id 0x1A2B, so a kind that
        // wrote under its neighbour's key would break the first checks of the next row.
        const char* kind;
        std::function<bool(const QByteArray&, const QString&)> store;
        std::function<QString()> version;
        std::function<QString()> file;
        QString key;
    } cases[] = {
        {"room", [&](const QByteArray& d, const QString& s) { return cache->StoreRoom("8", d, s); },
         [&] { return cache->GetRoomVersion("8"); }, [&] { return cache->GetRoomFile("8"); }, "Room#8"},
        {"room PDF", [&](const QByteArray& d, const QString& s) { return cache->StoreRoomPDF("8", d, s); },
         [&] { return cache->GetRoomPDFVersion("8"); }, [&] { return cache->GetRoomPDFFile("8"); }, "RoomPDF#8"},
        {"user", [&](const QByteArray& d, const QString& s) { return cache->StoreUser(0x1A2B, d, s); },
         [&] { return cache->GetUserVersion(0x1A2B); }, [&] { return cache->GetUserFile(0x1A2B); }, "User#1a2b"},
        {"webcam", [&](const QByteArray& d, const QString& s) { return cache->StoreWebcam(0x1A2B, d, s); },
         [&] { return cache->GetWebcamVersion(0x1A2B); }, [&] { return cache->GetWebcamFile(0x1A2B); },
         "Webcam#1a2b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString path = m_folder + C_TMirelCache::KeyToFileName(c.key);
        // A refused picture leaves nothing behind: no data file, no stamp in memory and no index
        // entry.
        EXPECT_FALSE(c.store(notPicture, "bad"));
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(c.version(), QString());
        EXPECT_EQ(c.file(), QString());
        EXPECT_EQ(IndexValue(c.key), "<absent>");

        ASSERT_TRUE(c.store(picture, "good"));
        EXPECT_EQ(c.version(), "good");
        EXPECT_EQ(c.file(), C_TMirelCache::KeyToFileName(c.key));
        EXPECT_EQ(Read(path), picture);

        // Non-image bytes over a cached picture change neither file nor stamp.
        EXPECT_FALSE(c.store(notPicture, "worse"));
        EXPECT_EQ(c.version(), "good");
        EXPECT_EQ(Read(path), picture);
    }
    // The general store takes any bytes.
    ASSERT_TRUE(cache->Store("Anything#1", notPicture, "t"));
    EXPECT_EQ(cache->GetVersion("Anything#1"), "t");
}

TEST_F(C_TMirelCacheTest, AKeyWithoutItsDataFileReadsAsNotCached)
{
    C_TMirelCache* cache = Cache();
    ASSERT_TRUE(cache->StoreUser(0x1A2B, Png(2, qRgb(9, 9, 9)), "av1"));
    ASSERT_TRUE(QFile::remove(m_folder + "557365722331613262"));
    // The two getters differ here: the stamp is given only when the data file exists, the file
    // name follows from the index entry alone. A caller that needs the picture goes by the stamp.
    EXPECT_EQ(cache->GetUserVersion(0x1A2B), QString());
    EXPECT_EQ(cache->GetUserFile(0x1A2B), "557365722331613262");

    // A folder where the data file should be is no picture either, and cannot be stored over.
    ASSERT_TRUE(QDir().mkpath(m_folder + "557365722331613262"));
    EXPECT_EQ(cache->GetUserVersion(0x1A2B), QString());
    TestSupport::TakeLogLines();
    EXPECT_FALSE(cache->StoreUser(0x1A2B, Png(2, qRgb(9, 9, 9)), "av2"));
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(),
                                             "<WARNING> C_TMirelCache::Store() > User#1a2b cannot be written to "));
    // The failed store leaves the entry as it was: the index still says av1, though GetUserVersion
    // gives an empty text as long as no data file is there.
    EXPECT_EQ(IndexValue("User#1a2b"), "av1");
}

TEST_F(C_TMirelCacheTest, AFailedWriteKeepsTheOldPictureAndItsStamp)
{
    C_TMirelCache* cache = Cache();
    const QByteArray old = Png(2, qRgb(50, 60, 70));
    ASSERT_TRUE(cache->StoreRoom("9", old, "s9"));
    const QByteArray indexBefore = Read(Index());

    // A picture larger than the process may write: the write falls short.
    QImage big(300, 300, QImage::Format_RGB32);
    // The varied pixels keep PNG from packing the picture small; one plain colour would shrink far
    // below the limit of 8192 bytes and the write would succeed.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) big.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    QByteArray large;
    QBuffer buffer(&large);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    ASSERT_GT(large.size(), 20000);
    // Starts as true, so the check after the block passes only when the store really gave false.
    bool stored = true;
    {
        const C_TFileSizeLimit limit(rlim_t(8192));
        stored = cache->StoreRoom("9", large, "s9-new");
    }
    EXPECT_FALSE(stored);
    EXPECT_EQ(Read(m_folder + "526f6f6d2339"), old);
    EXPECT_EQ(cache->GetRoomVersion("9"), "s9");
    EXPECT_EQ(Read(Index()), indexBefore);
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(),
                                             "<WARNING> C_TMirelCache::Store() > Room#9 cannot be written to "));

    // Once writing works again the picture is stored.
    ASSERT_TRUE(cache->StoreRoom("9", large, "s9-new"));
    EXPECT_EQ(Read(m_folder + "526f6f6d2339"), large);
    EXPECT_EQ(cache->GetRoomVersion("9"), "s9-new");
}

TEST_F(C_TMirelCacheTest, InitLoadsTheIndexOfAnEarlierRun)
{
    // Index and data file are written by hand before the first call of Cache(), as an earlier run
    // would leave them.
    C_TConfFile index;
    index.SetPath(Index());
    index.Value("Room#7") = "s7";
    index.Value("User#1a2b") = "av1";
    ASSERT_TRUE(index.Save());
    QFile data(m_folder + "526f6f6d2337");
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write(Png(2, qRgb(1, 1, 1)));
    data.close();

    C_TMirelCache* cache = Cache();
    EXPECT_EQ(cache->GetRoomVersion("7"), "s7");
    // Indexed, but its file is not there.
    EXPECT_EQ(cache->GetUserVersion(0x1A2B), QString());
    EXPECT_EQ(cache->GetUserFile(0x1A2B), "557365722331613262");
}

TEST_F(C_TMirelCacheTest, ADamagedIndexIsAnEmptyCacheAndIsKeptAside)
{
    QFile damaged(Index());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("this is not an index");
    damaged.close();
    // The picture of room 7 is there and whole, so the empty answers below come from the lost
    // index alone.
    QFile data(m_folder + "526f6f6d2337");
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write(Png(2, qRgb(1, 1, 1)));
    data.close();

    C_TMirelCache* cache = Cache();
    EXPECT_EQ(cache->GetRoomVersion("7"), QString());
    EXPECT_EQ(cache->GetRoomFile("7"), QString());
    EXPECT_TRUE(QFileInfo::exists(Index() + ".bad"));
    ASSERT_TRUE(cache->StoreRoom("7", Png(2, qRgb(2, 2, 2)), "s7"));
    EXPECT_EQ(IndexKeys(), QStringList("Room#7"));
}

TEST_F(C_TMirelCacheTest, AStoreRecreatesARemovedCacheFolder)
{
    C_TMirelCache* cache = Cache();
    // The folder goes after Init has run, so the store itself has to make it again before it can
    // write the picture.
    ASSERT_TRUE(QDir(m_folder).removeRecursively());
    ASSERT_TRUE(cache->StoreRoom("7", Png(2, qRgb(3, 3, 3)), "s7"));
    EXPECT_EQ(cache->GetRoomVersion("7"), "s7");
}
