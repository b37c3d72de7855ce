// ctest: cost 30
// What one client brings to the table reaches the others through the room-server peer's
// file-channel relay: a picture as a preview, then whole on request, to a late client and
// from the cache after a restart; a shared file downloaded, paused, resumed and removed; an
// image stream as tiles under the peer's grants; a peer's video stream to the decoder. The
// peer's record says where each message went.
#include "driver/c_tlivetablefixture.h"

#include "s_taskremoveitem.h"
#include "s_taskresourcedata.h"
#include "s_tasktexture.h"
#include "s_taskuploadresourcedata.h"
#include "s_tdeleteresourcedata.h"
#include "s_tnewresourcedata.h"
#include "s_treceivetexture.h"
#include "s_tresourcedata.h"
#include "s_tsplittedtexturebuffer.h"
#include "s_ttexturebuffer.h"
#include "s_tupdatetransfertresourcestatus.h"
#include "s_tvideobuffer.h"
#include "s_tvideostream.h"
#include "s_taskadditem.h"
#include "tchannels.h"
#include "tscripteventtypes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRandomGenerator>
#include <QRect>
#include <QUrl>

class LiveSharing : public C_TLiveTableFixture
{
protected:
    static constexpr int kAskAddResource = S_TAskAddItem::kResourceType;
    static constexpr int kRemoveResource = S_TAskRemoveItem::kResourceType;
    static constexpr int kPacket = 1400;
    // 8403 kbit/s: a 900 KB picture takes about a second.
    static constexpr int kFileRate = 1050375;
    static constexpr int kTransferMs = 30000;
    static constexpr quint32 kVideoId = 7;
    // The peer's sprite: a shared item id (the room refuses any other), past what A makes here.
    static constexpr quint32 kSpriteItem = 3356443;

    static QString Encoded(const QString& text)
    {
        return QString::fromLatin1(QUrl::toPercentEncoding(text));
    }

    static QMap<QString, QString> Fields(const C_TDriverProcess::S_TAnswer& answer)
    {
        QMap<QString, QString> out;
        for (int i = 0; i + 1 < answer.m_words.size(); i += 2) out.insert(answer.m_words[i], answer.m_words[i + 1]);
        return out;
    }

    static QByteArray FileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QString Md5Hex(const QByteArray& bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }

    // The MD5 of a picture's pixels as RGBA8888, row by row, as the driver reports textures.
    static QString PixelsMd5(const QImage& image)
    {
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        QCryptographicHash hash(QCryptographicHash::Md5);
        for (int y = 0; y < rgba.height(); ++y)
            hash.addData(reinterpret_cast<const char*>(rgba.constScanLine(y)), rgba.width() * 4);
        return QString::fromLatin1(hash.result().toHex());
    }

    // A picture of noise: it compresses badly, so its data takes many packets.
    static QImage Picture(int width, int height, quint32 seed)
    {
        QImage image(width, height, QImage::Format_RGB32);
        QRandomGenerator random(seed);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
        }
        return image;
    }

    static int Packets(qint64 size)
    {
        return int((size + kPacket - 1) / kPacket);
    }

    // The id in base 36, as cache file names begin.
    static QString Base36(quint32 id)
    {
        return QString::number(id, 36);
    }

    void SetUp() override
    {
        C_TLiveTableFixture::SetUp();
        if (HasFatalFailure()) return;
        for (C_TDriverProcess* d : Drivers()) ASSERT_TRUE(SetRate(*d)) << d->Name().toStdString();
    }

    static bool SetRate(C_TDriverProcess& driver)
    {
        return driver.Command(QStringLiteral("filerate %1").arg(kFileRate)).m_ok;
    }

    // The peer's relay records of that type (and action, and receiving user; 0: any).
    QList<QJsonObject> Relays(int type, const QString& action = QString(), quint64 toUser = 0)
    {
        QList<QJsonObject> out;
        for (const QJsonObject& r : m_peer.Records()) {
            if (r.value(QStringLiteral("event")).toString() != QLatin1String("relay")) continue;
            if (r.value(QStringLiteral("type")).toInt() != type) continue;
            if (!action.isEmpty() && r.value(QStringLiteral("action")).toString() != action) continue;
            if (toUser != 0 && C_TRoomServerPeer::RecordU64(r.value(QStringLiteral("to_user"))) != toUser) continue;
            out << r;
        }
        return out;
    }
    bool WaitRelays(int count, int type, const QString& action, quint64 toUser, int timeoutMs = kTransferMs)
    {
        return C_TRoomServerPeer::WaitUntil([&] { return Relays(type, action, toUser).size() >= count; }, timeoutMs);
    }
    // The full-data asks of that user the peer forwarded to the owner.
    int FullAsks(quint64 asker)
    {
        int n = 0;
        for (const QJsonObject& r : Relays(S_TAskTexture::kType, QStringLiteral("forwarded")))
            if (r.value(QStringLiteral("full_res")).toBool() && C_TRoomServerPeer::RecordU64(r.value(QStringLiteral("from_user"))) == asker)
                ++n;
        return n;
    }
    QJsonObject Report(quint32 id)
    {
        return m_peer.Command(QStringLiteral("resource_report"), {{QStringLiteral("res_id"), qint64(id)}})
            .value(QStringLiteral("report"))
            .toObject();
    }

    // Waits until the driver's log holds a line with the text; false on time-out.
    bool WaitLog(C_TDriverProcess& driver, const QString& text, int timeoutMs = kTransferMs)
    {
        return C_TRoomServerPeer::WaitUntil(
            [&] {
                for (const QString& line : driver.LogLines())
                    if (line.contains(text)) return true;
                Sync();
                return false;
            },
            timeoutMs);
    }
    int LogCount(C_TDriverProcess& driver, const QString& text)
    {
        int n = 0;
        for (const QString& line : driver.LogLines())
            if (line.contains(text)) ++n;
        return n;
    }

    QString CacheFolder(C_TDriverProcess& driver)
    {
        const C_TDriverProcess::S_TAnswer a = driver.Command(QStringLiteral("cache"));
        return a.m_ok ? QUrl::fromPercentEncoding(a.Word(0).toLatin1()) : QString();
    }
    // The driver's HOME, read from its cache folder ("<home>/.local/share/…").
    QString Home(C_TDriverProcess& driver)
    {
        const QString cache = CacheFolder(driver);
        return cache.left(cache.indexOf(QStringLiteral("/.local/share/")));
    }
    // The cache file "<id in base 36>#<md5>" of the id in the driver's cache folder.
    QString CacheFile(C_TDriverProcess& driver, quint32 id, const QByteArray& data)
    {
        return CacheFolder(driver) + Base36(id) + QLatin1Char('#') + Md5Hex(data);
    }
    // The first file of that name under the driver's export folders.
    QString Exported(C_TDriverProcess& driver, const QString& name)
    {
        QDirIterator it(Home(driver) + QStringLiteral("/Documents/Qellan/Export"), {name}, QDir::Files,
                        QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }

    QMap<QString, QString> Res(C_TDriverProcess& driver, quint32 id)
    {
        return Fields(driver.Command(QStringLiteral("res %1").arg(id)));
    }

    // A picture A shares from a PNG file: its id.
    quint32 SharePicture(const QString& path)
    {
        const C_TDriverProcess::S_TAnswer made =
            Request(m_a, QStringLiteral("rescreate 1 4 %1 - 1 0 1 0").arg(Encoded(path)), kAskAddResource);
        EXPECT_TRUE(made.m_ok) << made.m_line.toStdString();
        return made.m_ok ? made.Word(0).toUInt() : 0;
    }
    // A sprite of the peer's showing the id on the drivers' scene, so that each loads its texture.
    bool Show(quint32 id, quint32 item)
    {
        const QJsonObject sprite{{QStringLiteral("id"), qint64(item)}, {QStringLiteral("x"), 100},
                                 {QStringLiteral("y"), 100},           {QStringLiteral("w"), 200},
                                 {QStringLiteral("h"), 200},           {QStringLiteral("resource"), qint64(id)},
                                 {QStringLiteral("parent"), qint64(kScene)}};
        return m_peer.Ok(QStringLiteral("sprites"), {{QStringLiteral("items"), QJsonArray{sprite}}}) && Sync();
    }
    QString TextureMd5(C_TDriverProcess& driver, quint32 id)
    {
        QString md5;
        C_TRoomServerPeer::WaitUntil(
            [&] {
                md5 = Res(driver, id).value(QStringLiteral("texture"));
                if (!md5.isEmpty() && md5 != QLatin1String("-")) return true;
                Sync();
                return false;
            },
            kTransferMs);
        return md5;
    }

    // The file events (38 to 42) the driver posted for the id, in order.
    QList<C_TDriverProcess::S_TEvent> FileEvents(C_TDriverProcess& driver, quint32 id)
    {
        QList<C_TDriverProcess::S_TEvent> out;
        for (const C_TDriverProcess::S_TEvent& e : driver.Events(true))
            if (e.m_fileId == id && e.m_type >= TScriptEvent::OnDownload && e.m_type <= TScriptEvent::OnReset) out << e;
        return out;
    }
    bool WaitFileEvent(C_TDriverProcess& driver, quint32 id, int type, int timeoutMs = kTransferMs)
    {
        return C_TRoomServerPeer::WaitUntil(
            [&] {
                for (const C_TDriverProcess::S_TEvent& e : FileEvents(driver, id))
                    if (e.m_type == type) return true;
                Sync();
                return false;
            },
            timeoutMs);
    }

    // A field of B's "video" answer for the peer's stream, read after B's next frames.
    QString VideoField(const QString& name)
    {
        Sync();
        return Fields(m_b.Command(QStringLiteral("video %1").arg(kVideoId))).value(name);
    }

    // A file of `size` bytes of noise named `name` in the test's HOME.
    QString MakeFile(const QString& name, int size, quint32 seed)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator random(seed);
        for (char& c : bytes) c = char(random.generate() & 0xFF);
        const QString path = TestSupport::HomeDir() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == size) << path.toStdString();
        return path;
    }
    quint32 ShareFile(const QString& path)
    {
        const C_TDriverProcess::S_TAnswer made =
            Request(m_a, QStringLiteral("sharefile %1").arg(Encoded(path)), S_TNewResourceData::kType);
        EXPECT_TRUE(made.m_ok) << made.m_line.toStdString();
        return made.m_ok ? made.Word(0).toUInt() : 0;
    }
};

// What the channel clients already send: the owner's removal on the file channel forgets the
// id at the peer, and the channel's table messages are no matter of the relay.
TEST_F(LiveSharing, TheOwnersRemovalOnTheFileChannelEndsTheIdAtThePeer)
{
    const QString path = TestSupport::HomeDir() + QStringLiteral("/small.png");
    ASSERT_TRUE(Picture(32, 32, 1).save(path));
    const quint32 id = SharePicture(path);
    ASSERT_NE(id, 0u);
    const QJsonObject report = Report(id);
    EXPECT_EQ(C_TRoomServerPeer::RecordU64(report.value(QStringLiteral("owner"))), m_userA)
        << QJsonDocument(report).toJson().toStdString();
    EXPECT_FALSE(report.value(QStringLiteral("claimed")).toBool());

    const int onFile = m_peer.Frames(kRemoveResource, TChannel::kFile).size();
    ASSERT_TRUE(Request(m_a, QStringLiteral("resdelete %1").arg(id), kRemoveResource).m_ok);
    ASSERT_EQ(m_peer.WaitForFrames(onFile + 1, kRemoveResource, TChannel::kFile).size(), onFile + 1);
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] { return Report(id).isEmpty(); }, kTransferMs));
    const QList<QJsonObject> noted = Relays(kRemoveResource, QStringLiteral("noted"));
    ASSERT_EQ(noted.size(), 1);
    EXPECT_EQ(C_TRoomServerPeer::RecordU64(noted[0].value(QStringLiteral("from_user"))), m_userA);
    for (const QJsonObject& r : m_peer.Records()) {
        if (r.value(QStringLiteral("event")).toString() != QLatin1String("relay")) continue;
        EXPECT_NE(r.value(QStringLiteral("action")).toString(), QStringLiteral("dropped")) << QJsonDocument(r).toJson().toStdString();
    }
}

TEST_F(LiveSharing, APictureArrivesAsAPreviewThenWholeOnRequest)
{
    const QString path = TestSupport::HomeDir() + QStringLiteral("/shared.png");
    ASSERT_TRUE(Picture(640, 480, 7).save(path));
    const QByteArray data = FileBytes(path);
    const quint32 id = SharePicture(path);
    ASSERT_NE(id, 0u);

    // The owner's unasked announcement and preview went to B.
    ASSERT_TRUE(WaitRelays(1, S_TNewResourceData::kType, QStringLiteral("relayed"), m_userB));
    ASSERT_TRUE(WaitRelays(1, S_TTextureBuffer::kType, QStringLiteral("relayed"), m_userB));
    ASSERT_TRUE(Sync());
    QMap<QString, QString> atB = Res(m_b, id);
    EXPECT_EQ(atB.value("width"), "640");
    EXPECT_EQ(atB.value("height"), "480");
    EXPECT_EQ(atB.value("preview"), "1");

    // B asks for the data: the peer forwards ASK_TEXTURE (id, 1) to A, and the packets reach B.
    EXPECT_EQ(FullAsks(m_userB), 0);
    ASSERT_TRUE(m_b.Command(QStringLiteral("resrequest %1").arg(id)).m_ok);
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] { return FullAsks(m_userB) == 1; }, kTransferMs));
    ASSERT_TRUE(WaitRelays(Packets(data.size()), S_TResourceData::kType, QStringLiteral("relayed"), m_userB));
    ASSERT_TRUE(WaitLog(m_b, QStringLiteral("res %1 download complete.").arg(id)));
    EXPECT_EQ(FileBytes(CacheFile(m_b, id, data)), data);
    EXPECT_EQ(Relays(S_TResourceData::kType, QStringLiteral("relayed"), m_userB).size(), Packets(data.size()));

    // Both show the same pixels.
    ASSERT_TRUE(Show(id, kSpriteItem));
    const QString textureA = TextureMd5(m_a, id);
    EXPECT_NE(textureA, QString());
    EXPECT_EQ(TextureMd5(m_b, id), textureA);
}

// A peer's sprite that the clients refuse (an id outside the shared range) is deleted without
// deleting the picture it shows: the owner keeps its picture and tells the room of no removal.
TEST_F(LiveSharing, ARefusedSpriteLeavesThePictureItShows)
{
    const QString path = TestSupport::HomeDir() + QStringLiteral("/kept.png");
    ASSERT_TRUE(Picture(64, 64, 9).save(path));
    const quint32 id = SharePicture(path);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(Sync());
    const int removals = m_peer.Frames(kRemoveResource, TChannel::kLogical).size() +
                         m_peer.Frames(kRemoveResource, TChannel::kFile).size();
    const struct
    {
        const char* name;
        quint32 item;
    } rows[] = {{"not a shared id", 3000}, {"accepted", kSpriteItem}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(Show(id, row.item));
        EXPECT_TRUE(m_a.Command(QStringLiteral("res %1").arg(id)).m_ok);
        EXPECT_TRUE(m_b.Command(QStringLiteral("res %1").arg(id)).m_ok);
        EXPECT_EQ(m_peer.Frames(kRemoveResource, TChannel::kLogical).size() +
                      m_peer.Frames(kRemoveResource, TChannel::kFile).size(),
                  removals);
    }
}

TEST_F(LiveSharing, ALateClientAsksOnArrivalAndARequestInThePassLeavesBothWhole)
{
    const QString path = TestSupport::HomeDir() + QStringLiteral("/late.png");
    ASSERT_TRUE(Picture(640, 480, 8).save(path));
    const QByteArray data = FileBytes(path);
    const quint32 id = SharePicture(path);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WaitRelays(1, S_TTextureBuffer::kType, QStringLiteral("relayed"), m_userB));

    // C asks for the preview on arrival; only C gets the answer.
    const int toB = Relays(S_TTextureBuffer::kType, QStringLiteral("relayed"), m_userB).size();
    quint64 userC = 0;
    ASSERT_TRUE(Join(m_c, QStringLiteral("c"), QStringLiteral("token-of-c"), userC));
    ASSERT_TRUE(SetRate(m_c));
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil(
        [&] {
            for (const QJsonObject& r : Relays(S_TAskTexture::kType, QStringLiteral("forwarded"), m_userA))
                if (!r.value(QStringLiteral("full_res")).toBool() && C_TRoomServerPeer::RecordU64(r.value(QStringLiteral("from_user"))) == userC)
                    return true;
            return false;
        },
        kTransferMs));
    ASSERT_TRUE(WaitRelays(1, S_TTextureBuffer::kType, QStringLiteral("relayed"), userC));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Relays(S_TTextureBuffer::kType, QStringLiteral("relayed"), m_userB).size(), toB);
    EXPECT_EQ(Res(m_c, id).value("preview"), "1");

    // C asks in the middle of B's pass: both end with the whole data.
    ASSERT_TRUE(m_b.Command(QStringLiteral("resrequest %1").arg(id)).m_ok);
    ASSERT_TRUE(WaitRelays(Packets(data.size()) / 4, S_TResourceData::kType, QStringLiteral("relayed"), m_userB));
    ASSERT_TRUE(m_c.Command(QStringLiteral("resrequest %1").arg(id)).m_ok);
    for (C_TDriverProcess* d : {&m_b, &m_c}) {
        ASSERT_TRUE(WaitLog(*d, QStringLiteral("res %1 download complete.").arg(id))) << d->Name().toStdString();
        EXPECT_EQ(FileBytes(CacheFile(*d, id, data)), data) << d->Name().toStdString();
    }
    EXPECT_EQ(Relays(S_TResourceData::kType, QStringLiteral("relayed"), m_userB).size(), Packets(data.size()));
    EXPECT_EQ(Relays(S_TResourceData::kType, QStringLiteral("relayed"), userC).size(), Packets(data.size()));
    EXPECT_TRUE(Report(id).value(QStringLiteral("full_askers")).toArray().isEmpty());
}

TEST_F(LiveSharing, AClientRestartedWithItsHomeCompletesFromItsCache)
{
    const QString path = TestSupport::HomeDir() + QStringLiteral("/cached.png");
    ASSERT_TRUE(Picture(320, 240, 9).save(path));
    const QByteArray data = FileBytes(path);
    const quint32 id = SharePicture(path);
    ASSERT_NE(id, 0u);

    // Empty at first, also when the case runs again in this process.
    const QString home = TestSupport::HomeDir() + QStringLiteral("/home-c");
    ASSERT_TRUE(QDir(home).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(home));
    // A permanent room's cache folder: every start empties the sessions folder.
    m_c.SetPermanentFolder(QStringLiteral("live"));
    quint64 userC = 0;
    ASSERT_TRUE(Join(m_c, QStringLiteral("c"), QStringLiteral("token-of-c"), userC, home));
    ASSERT_TRUE(SetRate(m_c));
    ASSERT_TRUE(WaitRelays(1, S_TTextureBuffer::kType, QStringLiteral("relayed"), userC));
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(m_c.Command(QStringLiteral("resrequest %1").arg(id)).m_ok);
    ASSERT_TRUE(WaitLog(m_c, QStringLiteral("res %1 download complete.").arg(id)));
    const QString cache = CacheFile(m_c, id, data);
    ASSERT_EQ(FileBytes(cache), data);

    // Again with the same HOME: the announcement finds the cache file, no data comes.
    EXPECT_EQ(m_c.Stop(), 0);
    const int packets = Relays(S_TResourceData::kType, QStringLiteral("relayed"), userC).size();
    ASSERT_TRUE(Join(m_c, QStringLiteral("c-again"), QStringLiteral("token-of-c"), userC, home));
    ASSERT_TRUE(WaitRelays(2, S_TTextureBuffer::kType, QStringLiteral("relayed"), userC));
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(m_c.Command(QStringLiteral("resrequest %1").arg(id)).m_ok);
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Res(m_c, id).value("preview"), "0");
    EXPECT_EQ(Relays(S_TResourceData::kType, QStringLiteral("relayed"), userC).size(), packets);
    EXPECT_EQ(FileBytes(cache), data);
}

TEST_F(LiveSharing, ASharedFileDownloadsWholeWithItsProgressEvents)
{
    const int size = 200000;
    const QString path = MakeFile(QStringLiteral("report.PDF"), size, 11);
    const quint32 id = ShareFile(path);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WaitRelays(1, S_TNewResourceData::kType, QStringLiteral("relayed"), m_userB));
    ASSERT_TRUE(Sync());
    const QString held = QString::number(id);
    // "@OK <words>" of the driver's file command, or "@ERR".
    const auto file = [id](C_TDriverProcess& d, const char* operation) {
        const C_TDriverProcess::S_TAnswer a = d.Command(QStringLiteral("file %1 %2").arg(QLatin1String(operation)).arg(id));
        return a.m_ok ? (QStringList{QStringLiteral("@OK")} + a.m_words).join(QLatin1Char(' ')) : QStringLiteral("@ERR");
    };
    for (C_TDriverProcess* d : {&m_a, &m_b}) {
        SCOPED_TRACE(d->Name().toStdString());
        EXPECT_EQ(file(*d, "GetSize"), QStringLiteral("@OK 200000"));
        EXPECT_EQ(Fields(d->Command(QStringLiteral("provider"))).value("files"), held);
    }
    EXPECT_EQ(file(m_a, "IsDownloaded"), QStringLiteral("@OK 1"));
    EXPECT_EQ(file(m_b, "IsDownloaded"), QStringLiteral("@OK 0"));
    EXPECT_EQ(file(m_a, "StartDownload"), QStringLiteral("@ERR")) << "the owner downloads nothing";

    ASSERT_TRUE(Request(m_b, QStringLiteral("file StartDownload %1").arg(id), S_TAskResourceData::kType).m_ok);
    ASSERT_TRUE(WaitFileEvent(m_b, id, TScriptEvent::DownloadComplete));
    EXPECT_EQ(file(m_b, "IsDownloaded"), QStringLiteral("@OK 1"));
    EXPECT_EQ(file(m_b, "StartDownload"), QStringLiteral("@ERR")) << "a whole file is not asked again";
    EXPECT_EQ(Fields(m_a.Command(QStringLiteral("provider"))).value("uploads"), QStringLiteral("-"));
    const QList<C_TDriverProcess::S_TEvent> events = FileEvents(m_b, id);
    ASSERT_EQ(events.size(), Packets(size) + 1);
    for (int i = 0; i < Packets(size); ++i) {
        EXPECT_EQ(events[i].m_type, TScriptEvent::OnDownload) << i;
        EXPECT_EQ(events[i].m_value2, size) << i;
    }
    EXPECT_EQ(events.last().m_type, TScriptEvent::DownloadComplete);
    EXPECT_EQ(Relays(S_TResourceData::kType, QStringLiteral("relayed"), m_userB).size(), Packets(size));
    EXPECT_EQ(FileBytes(Exported(m_b, QStringLiteral("report.pdf"))), FileBytes(path));
}

// The script class "Sharedfile" on both sides of a shared file: B's object reads the file's
// name, size and owner, downloads it with its progress and completion methods called, and
// cannot withdraw it; A, the owner, withdraws it, which reaches B's object as OnRemoved.
TEST_F(LiveSharing, AScriptSharedFileFollowsTheDownloadAndTheOwnersRemoval)
{
    const QString path = MakeFile(QStringLiteral("report.PDF"), 3000, 5);
    const quint32 id = ShareFile(path);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WaitRelays(1, S_TNewResourceData::kType, QStringLiteral("relayed"), m_userB));
    ASSERT_TRUE(Sync());
    // "@OK <count> <values>" of a chunk, decoded.
    const auto lua = [](C_TDriverProcess& d, const QString& chunk) {
        const C_TDriverProcess::S_TAnswer a = d.Command(QStringLiteral("lua %1").arg(Encoded(chunk)));
        QStringList words;
        for (const QString& w : a.m_words) words << QUrl::fromPercentEncoding(w.toLatin1());
        return (a.m_ok ? QStringLiteral("@OK ") : QStringLiteral("@ERR ")) + words.join(QLatin1Char(' '));
    };
    const auto notes = [](C_TDriverProcess& d) {
        QStringList out;
        const C_TDriverProcess::S_TAnswer a = d.Command(QStringLiteral("notes 0"));
        for (int i = 1; i < a.m_words.size(); ++i) out << QUrl::fromPercentEncoding(a.m_words[i].toLatin1());
        return out;
    };
    const QString define = QStringLiteral(
        "local F = OLK.Sharedfile.Live\n"
        "function F:OnDownload(received, total) OLK.Test.Note('OnDownload ' .. received .. ' ' .. total) end\n"
        "function F:DownloadComplete() OLK.Test.Note('DownloadComplete') return true end\n"
        "function F:OnRemoved() OLK.Test.Note('OnRemoved') return true end\n"
        "f = F(%1)\n"
        "return f:GetFileName(), f:GetSize(), tostring(f:IsCurrentUserOwner())").arg(id);
    EXPECT_EQ(lua(m_b, define), QStringLiteral("@OK 3 report.PDF 3000 false"));

    ASSERT_TRUE(Request(m_b, QStringLiteral("lua %1").arg(Encoded(QStringLiteral("return tostring(f:StartDownload())"))),
                        S_TAskResourceData::kType)
                    .m_ok);
    ASSERT_TRUE(m_b.Command(QStringLiteral("waitnote 0 DownloadComplete %1").arg(kTransferMs), kTransferMs + 5000).m_ok);
    EXPECT_EQ(notes(m_b), (QStringList{QStringLiteral("OnDownload 1400 3000"), QStringLiteral("OnDownload 2800 3000"),
                                       QStringLiteral("OnDownload 3000 3000"), QStringLiteral("DownloadComplete")}));
    EXPECT_EQ(lua(m_b, QStringLiteral("return tostring(f:IsDownloaded())")), QStringLiteral("@OK 1 true"));
    EXPECT_EQ(FileBytes(Exported(m_b, QStringLiteral("report.pdf"))), FileBytes(path));

    // Not B's to withdraw: the provider says so, and nothing is noted.
    const C_TDriverProcess::S_TAnswer logBefore = m_b.Command(QStringLiteral("log 0"));
    ASSERT_TRUE(logBefore.m_ok);
    EXPECT_EQ(lua(m_b, QStringLiteral("f:Remove() return 1")), QStringLiteral("@OK 1 1"));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(notes(m_b).size(), 4);
    const C_TDriverProcess::S_TAnswer logAfter = m_b.Command(QStringLiteral("log %1").arg(logBefore.m_words.value(0)));
    ASSERT_TRUE(logAfter.m_ok);
    int refusals = 0;
    for (int i = 1; i < logAfter.m_words.size(); ++i)
        if (QUrl::fromPercentEncoding(logAfter.m_words[i].toLatin1())
                .contains(QStringLiteral("C_TResourceImageProvider::RemoveFile() Don't own resource id %1").arg(id)))
            ++refusals;
    EXPECT_EQ(refusals, 1);

    EXPECT_EQ(lua(m_a, QStringLiteral("g = OLK.Sharedfile(%1) return tostring(g:IsCurrentUserOwner())").arg(id)),
              QStringLiteral("@OK 1 true"));
    EXPECT_EQ(lua(m_a, QStringLiteral("g:Remove() return 1")), QStringLiteral("@OK 1 1"));
    EXPECT_TRUE(m_b.Command(QStringLiteral("waitnote 4 OnRemoved %1").arg(kTransferMs), kTransferMs + 5000).m_ok);
}

TEST_F(LiveSharing, APausedDownloadResumesWithTheMissingPartAndALateClientGetsTheFileAndItsRemoval)
{
    const int size = 200000;
    const QString path = MakeFile(QStringLiteral("report.PDF"), size, 12);
    const quint32 id = ShareFile(path);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WaitRelays(1, S_TNewResourceData::kType, QStringLiteral("relayed"), m_userB));

    // The peer drops B's packets from index 50; B pauses, then starts again.
    ASSERT_TRUE(m_peer.Ok(QStringLiteral("drop_data"), {{QStringLiteral("res_id"), qint64(id)},
                                                        {QStringLiteral("user"), C_TRoomServerPeer::U64(m_userB)},
                                                        {QStringLiteral("from"), 50}}));
    const int asks = m_peer.Frames(S_TAskResourceData::kType, TChannel::kFile).size();
    ASSERT_TRUE(Request(m_b, QStringLiteral("file StartDownload %1").arg(id), S_TAskResourceData::kType).m_ok);
    ASSERT_TRUE(WaitRelays(50, S_TResourceData::kType, QStringLiteral("relayed"), m_userB));
    const int statuses = m_peer.Frames(S_TUpdateTransfertResourceStatus::kType, TChannel::kFile).size();
    ASSERT_TRUE(Request(m_b, QStringLiteral("file PauseDownload %1").arg(id), S_TUpdateTransfertResourceStatus::kType).m_ok);
    ASSERT_TRUE(Request(m_b, QStringLiteral("file StartDownload %1").arg(id), S_TUpdateTransfertResourceStatus::kType).m_ok);
    const QList<QJsonObject> sent = m_peer.Frames(S_TUpdateTransfertResourceStatus::kType, TChannel::kFile).mid(statuses);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value(QStringLiteral("fields")).toObject().value(QStringLiteral("m_status")).toInt(), 1);
    EXPECT_EQ(sent[1].value(QStringLiteral("fields")).toObject().value(QStringLiteral("m_status")).toInt(), 2);
    EXPECT_EQ(m_peer.Frames(S_TAskResourceData::kType, TChannel::kFile).size(), asks + 1) << "no second ask";
    const QList<QJsonObject> parts = Relays(S_TAskUploadResourceData::kType, QStringLiteral("asked"), m_userA);
    ASSERT_FALSE(parts.isEmpty());
    EXPECT_EQ(parts[0].value(QStringLiteral("fields")).toObject().value(QStringLiteral("m_offset")).toInt(), 50);
    ASSERT_TRUE(WaitFileEvent(m_b, id, TScriptEvent::DownloadComplete));
    EXPECT_EQ(FileBytes(Exported(m_b, QStringLiteral("report.pdf"))), FileBytes(path));

    // A later client gets the announcement after its table and downloads the file.
    quint64 userC = 0;
    ASSERT_TRUE(Join(m_c, QStringLiteral("c"), QStringLiteral("token-of-c"), userC));
    ASSERT_TRUE(SetRate(m_c));
    ASSERT_TRUE(WaitRelays(1, S_TNewResourceData::kType, QStringLiteral("announced"), userC));
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(Request(m_c, QStringLiteral("file StartDownload %1").arg(id), S_TAskResourceData::kType).m_ok);
    ASSERT_TRUE(WaitFileEvent(m_c, id, TScriptEvent::DownloadComplete));
    EXPECT_EQ(FileBytes(Exported(m_c, QStringLiteral("report.pdf"))), FileBytes(path));

    // A removes the file: both receivers hear it.
    ASSERT_TRUE(Request(m_a, QStringLiteral("file Remove %1").arg(id), S_TDeleteResourceData::kType).m_ok);
    for (C_TDriverProcess* d : {&m_b, &m_c})
        EXPECT_TRUE(WaitFileEvent(*d, id, TScriptEvent::OnRemoved)) << d->Name().toStdString();
}

TEST_F(LiveSharing, AnImageStreamReachesBAsTilesOnePictureForEachGrant)
{
    const C_TDriverProcess::S_TAnswer made = Request(m_a, QStringLiteral("rescreate 7 4 - - 0 0 0 0"), kAskAddResource);
    ASSERT_TRUE(made.m_ok) << made.m_line.toStdString();
    const quint32 id = made.Word(0).toUInt();

    // A flat picture of 300 x 200 in six colours, one per 64-pixel column band.
    QImage first(300, 200, QImage::Format_RGB32);
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 200; ++y) first.setPixel(x, y, qRgb(40 * (x / 64), 200 - 30 * (x / 64), 90));
    const QString firstPath = TestSupport::HomeDir() + QStringLiteral("/frame-1.png");
    ASSERT_TRUE(first.save(firstPath));
    ASSERT_TRUE(m_a.Command(QStringLiteral("pushframe %1 %2").arg(id).arg(Encoded(firstPath))).m_ok);
    ASSERT_TRUE(WaitRelays(1, S_TSplittedTextureBuffer::kType, QStringLiteral("relayed"), m_userB));
    ASSERT_TRUE(WaitRelays(1, S_TReceiveTexture::kType, QStringLiteral("granted"), m_userA));
    ASSERT_TRUE(Sync());
    QMap<QString, QString> stream = Fields(m_b.Command(QStringLiteral("stream %1").arg(id)));
    EXPECT_EQ(stream.value("width"), "300");
    EXPECT_EQ(stream.value("height"), "200");
    EXPECT_NE(stream.value("texture"), "-");

    // Tiles 0 and 11 change (the second is 108 x 72 at 192, 128: the picture's edge).
    QImage second = first.copy();
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y) second.setPixel(x, y, qRgb(255, 0, 0));
    for (int x = 192; x < 300; ++x)
        for (int y = 128; y < 200; ++y) second.setPixel(x, y, qRgb(0, 0, 255));
    const QString secondPath = TestSupport::HomeDir() + QStringLiteral("/frame-2.png");
    ASSERT_TRUE(second.save(secondPath));
    const int tileMessages = m_peer.Frames(S_TSplittedTextureBuffer::kType, TChannel::kFile).size();
    ASSERT_TRUE(m_a.Command(QStringLiteral("pushframe %1 %2").arg(id).arg(Encoded(secondPath))).m_ok);
    ASSERT_TRUE(WaitRelays(2, S_TSplittedTextureBuffer::kType, QStringLiteral("relayed"), m_userB));
    const QJsonObject tiles = m_peer.Frames(S_TSplittedTextureBuffer::kType, TChannel::kFile).value(tileMessages);
    const QJsonObject fields = tiles.value(QStringLiteral("fields")).toObject();
    EXPECT_EQ(fields.value(QStringLiteral("splitSize")).toInt(), 64);
    QList<int> indices;
    for (const QJsonValue& part : fields.value(QStringLiteral("parts")).toArray())
        indices << part.toObject().value(QStringLiteral("tile_index")).toInt();
    EXPECT_EQ(indices, QList<int>({0, 11})) << QJsonDocument(fields).toJson().toStdString();
    ASSERT_TRUE(Sync());
    // The first picture went whole as JPG, which is lossy: only the changed tiles, sent as
    // PNG, hold A's pixels exactly.
    for (const QRect& area : {QRect(0, 0, 64, 64), QRect(192, 128, 108, 72)}) {
        const QString command =
            QStringLiteral("stream %1 %2 %3 %4 %5").arg(id).arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
        const QString atA = Fields(m_a.Command(command)).value("texture");
        EXPECT_EQ(atA, PixelsMd5(second.copy(area))) << command.toStdString();
        EXPECT_EQ(Fields(m_b.Command(command)).value("texture"), atA) << command.toStdString();
    }

    // Grants held: A's next pictures stay at A; one grant lets exactly one through.
    ASSERT_TRUE(m_peer.Ok(QStringLiteral("set"), {{QStringLiteral("hold_grants"), true}}));
    ASSERT_TRUE(WaitRelays(2, S_TReceiveTexture::kType, QStringLiteral("granted"), m_userA));
    ASSERT_TRUE(m_a.Command(QStringLiteral("pushframe %1 %2").arg(id).arg(Encoded(firstPath))).m_ok);
    ASSERT_TRUE(WaitRelays(3, S_TSplittedTextureBuffer::kType, QStringLiteral("relayed"), m_userB));
    ASSERT_TRUE(m_a.Command(QStringLiteral("pushframe %1 %2").arg(id).arg(Encoded(secondPath))).m_ok);
    ASSERT_TRUE(m_a.Command(QStringLiteral("pushframe %1 %2").arg(id).arg(Encoded(firstPath))).m_ok);
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Relays(S_TSplittedTextureBuffer::kType, QStringLiteral("relayed"), m_userB).size(), 3);
    ASSERT_TRUE(m_peer.Ok(QStringLiteral("grant"), {{QStringLiteral("res_id"), qint64(id)}}));
    // Pictures without a grant are dropped, not kept: the next push after A took the grant
    // is the one that goes through.
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(m_a.Command(QStringLiteral("pushframe %1 %2").arg(id).arg(Encoded(secondPath))).m_ok);
    ASSERT_TRUE(WaitRelays(4, S_TSplittedTextureBuffer::kType, QStringLiteral("relayed"), m_userB));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Relays(S_TSplittedTextureBuffer::kType, QStringLiteral("relayed"), m_userB).size(), 4);
}

TEST_F(LiveSharing, APeersVideoStreamReachesTheDecoderOfB)
{
    ASSERT_TRUE(m_peer.SendVideoStream(m_userB, TChannel::kVideo, kVideoId, 640, 480, S_TVideoStream::kCodecVP8, true, false));
    ASSERT_TRUE(Sync());
    // A minimal VP8 payload: the payload descriptor (start of partition 0), then a key frame's
    // header: the frame tag (key frame, shown, first partition size 0), the start code and
    // the size 640 x 480.
    const QString payload = QStringLiteral("10") + QStringLiteral("100000") + QStringLiteral("9d012a") + QStringLiteral("8002e001");
    QJsonArray seqs;
    for (int i = 1; i <= 10; ++i) seqs << i;
    const QJsonObject sent = m_peer.Command(
        QStringLiteral("media"),
        {{QStringLiteral("user"), C_TRoomServerPeer::U64(m_userB)}, {QStringLiteral("channel"), TChannel::kVideo},
         {QStringLiteral("type"), S_TVideoBuffer::kType}, {QStringLiteral("ssrc"), qint64(kVideoId)},
         {QStringLiteral("payload_type"), 100}, {QStringLiteral("seqs"), seqs},
         {QStringLiteral("payload"), payload}, {QStringLiteral("width"), 640},
         {QStringLiteral("height"), 480}, {QStringLiteral("first"), true}});
    ASSERT_EQ(sent.value(QStringLiteral("sent")).toInt(), 10) << QJsonDocument(sent).toJson().toStdString();
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil(
        [&] { return VideoField(QStringLiteral("packets")) == QLatin1String("10"); }, kTransferMs));
    const QMap<QString, QString> video = Fields(m_b.Command(QStringLiteral("video %1").arg(kVideoId)));
    EXPECT_EQ(video.value("decoder"), "1");
    EXPECT_EQ(video.value("kind"), "0");
    EXPECT_EQ(LogCount(m_b, QStringLiteral("Receiving video data")), 1);

    ASSERT_TRUE(m_peer.SendVideoStream(m_userB, TChannel::kVideo, kVideoId, 640, 480, S_TVideoStream::kCodecVP8, false, false));
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil(
        [&] { return VideoField(QStringLiteral("decoder")) == QLatin1String("0"); }, kTransferMs));
}
