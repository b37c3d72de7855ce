// Shared pictures between real client processes (tests/synch/driver) at one table of the
// room-server peer: A publishes a picture and a nine-sliced sub-picture of it, the peer
// records both forms decoded, B receives them as RET_ADD_RES and a late C through
// ALL_TABLE, each with A's bytes and the same fields; A's deletion reaches both.
#include "driver/c_tlivetablefixture.h"

#include "s_taskadditem.h"
#include "s_taskremoveitem.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QUrl>

namespace {
// A file's MD5 as lower-case hexadecimal.
QString Md5Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
}

constexpr int kAskAddResource = S_TAskAddItem::kResourceType;
constexpr int kRemoveResource = S_TAskRemoveItem::kResourceType;
constexpr quint32 kBlock = 3355443;
constexpr quint32 kPlaceholderLive = 2;

QString Encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// "kind 1 location 4 …" as a map.
QMap<QString, QString> Fields(const C_TDriverProcess::S_TAnswer& answer)
{
    QMap<QString, QString> out;
    for (int i = 0; i + 1 < answer.m_words.size(); i += 2) out.insert(answer.m_words[i], answer.m_words[i + 1]);
    return out;
}

// id -> synchronised form, from "resforms".
QMap<quint32, QByteArray> Forms(C_TDriverProcess& driver)
{
    QMap<quint32, QByteArray> out;
    const C_TDriverProcess::S_TAnswer a = driver.Command(QStringLiteral("resforms"));
    EXPECT_TRUE(a.m_ok) << a.m_line.toStdString();
    for (int i = 1; i < a.m_words.size(); ++i) {
        const QStringList parts = a.m_words[i].split(QLatin1Char(':'));
        out.insert(parts.value(0).toUInt(), QByteArray::fromHex(parts.value(1).toLatin1()));
    }
    return out;
}

int Deleted(C_TDriverProcess& driver, const QString& className)
{
    const C_TDriverProcess::S_TAnswer a = driver.Command(QStringLiteral("counters ") + className);
    return a.m_ok ? a.Word(1).toInt() : -1;
}

// The decoded entry of that key of a recorded resource.
QJsonObject Entry(const QJsonObject& resource, int key)
{
    for (const QJsonValue& e : resource.value(QStringLiteral("entries")).toArray())
        if (e.toObject().value(QStringLiteral("key")).toInt() == key) return e.toObject();
    return QJsonObject();
}
}  // namespace

class LiveResources : public C_TLiveTableFixture
{
protected:
    // The resource records of the peer, in arrival order.
    QList<QJsonObject> ResourceRecords()
    {
        QList<QJsonObject> out;
        for (const QJsonObject& r : m_peer.Records())
            if (r.value(QStringLiteral("event")).toString() == QLatin1String("resource")) out << r;
        return out;
    }
    // The fields both later clients must show for the sub-picture.
    void ExpectSubPicture(C_TDriverProcess& driver, quint32 sub, quint32 picture)
    {
        const C_TDriverProcess::S_TAnswer a = driver.Command(QStringLiteral("res %1").arg(sub));
        ASSERT_TRUE(a.m_ok) << driver.Name().toStdString() << ": " << a.m_line.toStdString();
        const QMap<QString, QString> f = Fields(a);
        EXPECT_EQ(f.value("kind"), "1");
        EXPECT_EQ(f.value("location"), "4");
        EXPECT_EQ(f.value("parent"), QString::number(picture));
        EXPECT_EQ(f.value("x"), "10");
        EXPECT_EQ(f.value("y"), "20");
        EXPECT_EQ(f.value("width"), "30");
        EXPECT_EQ(f.value("height"), "40");
        EXPECT_EQ(f.value("borders"), "1,2,3,4");
        // The lookup answers placeholder 2 until the shared picture's preview has come, then the
        // picture itself.
        QString shown;
        EXPECT_TRUE(C_TRoomServerPeer::WaitUntil([&] {
            const C_TDriverProcess::S_TAnswer a = driver.Command(QStringLiteral("resget %1").arg(picture));
            shown = a.m_ok ? a.Word(0) : QString();
            return shown != QString::number(kPlaceholderLive);
        })) << driver.Name().toStdString();
        EXPECT_EQ(shown, QString::number(picture)) << driver.Name().toStdString();
    }
};

TEST_F(LiveResources, PicturesAreAnnouncedArriveWholeAndLeaveEverywhere)
{
    // A's picture from a 64 x 32 PNG, then a sub-picture of it without a name.
    const QString path = TestSupport::HomeDir() + QStringLiteral("/shared picture.png");
    QImage image(64, 32, QImage::Format_ARGB32);
    image.fill(QColor(30, 120, 200));
    ASSERT_TRUE(image.save(path));
    const C_TDriverProcess::S_TAnswer made =
        Request(m_a, QStringLiteral("rescreate 1 4 %1 - 1 0 1 0").arg(Encoded(path)), kAskAddResource);
    ASSERT_TRUE(made.m_ok) << made.m_line.toStdString();
    const quint32 picture = made.Word(0).toUInt();
    const C_TDriverProcess::S_TAnswer status = m_a.Command(QStringLiteral("status"));
    const quint32 slot = Fields(status).value("slot").toUInt();
    EXPECT_EQ(picture, kBlock * (slot + 1)) << "the first shared id of A's block";
    const C_TDriverProcess::S_TAnswer subMade =
        Request(m_a, QStringLiteral("ressub %1 10 20 30 40 - 1 2 3 4").arg(picture), kAskAddResource);
    ASSERT_TRUE(subMade.m_ok) << subMade.m_line.toStdString();
    const quint32 sub = subMade.Word(0).toUInt();
    ASSERT_NE(sub, 0u);

    // The peer's decoded records.
    const QList<QJsonObject> records = ResourceRecords();
    ASSERT_EQ(records.size(), 2) << QJsonDocument(QJsonArray::fromVariantList([&] {
                                        QVariantList l;
                                        for (const QJsonObject& r : records) l << r.toVariantMap();
                                        return l;
                                    }())).toJson().toStdString();
    const QJsonObject p = records[0].value(QStringLiteral("resource")).toObject();
    const QJsonObject s = records[1].value(QStringLiteral("resource")).toObject();
    EXPECT_EQ(p.value(QStringLiteral("id")).toVariant().toUInt(), picture);
    EXPECT_EQ(Entry(p, 0).value(QStringLiteral("bytes")).toString(), QStringLiteral("0104"));
    // Registered, the picture names its copy in A's cache folder: the id in base 36, "#", the MD5.
    EXPECT_TRUE(Entry(p, 1).value(QStringLiteral("path")).toString().endsWith(QString::number(picture, 36) + QLatin1Char('#') +
                                                                              Md5Hex(path)))
        << Entry(p, 1).value(QStringLiteral("path")).toString().toStdString();
    EXPECT_EQ(Entry(p, 1).value(QStringLiteral("owner")).toString(), QString::number(m_userA));
    EXPECT_EQ(p.value(QStringLiteral("owner")).toString(), QString::number(m_userA));
    const QJsonObject pImage = Entry(p, 2);
    EXPECT_EQ(pImage.value(QStringLiteral("x")).toInt(), 0);
    EXPECT_EQ(pImage.value(QStringLiteral("y")).toInt(), 0);
    EXPECT_EQ(pImage.value(QStringLiteral("width")).toInt(), 64);
    EXPECT_EQ(pImage.value(QStringLiteral("height")).toInt(), 32);
    EXPECT_EQ(s.value(QStringLiteral("id")).toVariant().toUInt(), sub);
    EXPECT_EQ(s.value(QStringLiteral("parent")).toVariant().toUInt(), picture);
    EXPECT_EQ(Entry(s, 2).value(QStringLiteral("borders")).toArray(), QJsonArray({1, 2, 3, 4}));
    for (const QJsonObject& r : records) EXPECT_TRUE(r.value(QStringLiteral("same")).toBool());

    // B got both as RET_ADD_RES: its forms are A's bytes, its objects A's fields.
    const QMap<quint32, QByteArray> formsA = Forms(m_a);
    ASSERT_TRUE(formsA.contains(picture) && formsA.contains(sub));
    const QMap<quint32, QByteArray> formsB = Forms(m_b);
    for (quint32 id : {picture, sub})
        EXPECT_EQ(formsB.value(id).toHex().toStdString(), formsA.value(id).toHex().toStdString()) << id;
    ExpectSubPicture(m_b, sub, picture);

    // A late C gets both through ALL_TABLE, in ascending id order, with the same fields.
    quint64 userC = 0;
    ASSERT_TRUE(Join(m_c, QStringLiteral("c"), QStringLiteral("token-of-c"), userC));
    ASSERT_TRUE(Sync());
    const QMap<quint32, QByteArray> formsC = Forms(m_c);
    for (quint32 id : {picture, sub})
        EXPECT_EQ(formsC.value(id).toHex().toStdString(), formsA.value(id).toHex().toStdString()) << id;
    ExpectSubPicture(m_c, sub, picture);

    // A deletes the sub-picture: REMOVE_RES on channel 0 and its copy on channel 4.
    const int deletedB = Deleted(m_b, QStringLiteral("C_TResource"));
    const int deletedC = Deleted(m_c, QStringLiteral("C_TResource"));
    const int onLogical = m_peer.Frames(kRemoveResource, TChannel::kLogical).size();
    const int onFile = m_peer.Frames(kRemoveResource, TChannel::kFile).size();
    ASSERT_TRUE(Request(m_a, QStringLiteral("resdelete %1").arg(sub), kRemoveResource).m_ok);
    EXPECT_EQ(m_peer.WaitForFrames(onLogical + 1, kRemoveResource, TChannel::kLogical).size(), onLogical + 1);
    EXPECT_EQ(m_peer.WaitForFrames(onFile + 1, kRemoveResource, TChannel::kFile).size(), onFile + 1);
    ASSERT_TRUE(Sync());
    for (C_TDriverProcess* d : {&m_b, &m_c}) {
        EXPECT_FALSE(d->Command(QStringLiteral("res %1").arg(sub)).m_ok) << d->Name().toStdString();
        EXPECT_TRUE(d->Command(QStringLiteral("res %1").arg(picture)).m_ok) << d->Name().toStdString();
    }
    EXPECT_EQ(Deleted(m_b, QStringLiteral("C_TResource")), deletedB + 1);
    EXPECT_EQ(Deleted(m_c, QStringLiteral("C_TResource")), deletedC + 1);
    EXPECT_FALSE(m_a.Command(QStringLiteral("res %1").arg(sub)).m_ok);
    EXPECT_TRUE(m_peer.Dropped().isEmpty());
}
