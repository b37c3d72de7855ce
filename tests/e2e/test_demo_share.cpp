// ctest: one process per case
// ctest: cost 14
// A real program at the demo table sees a picture that another client shares: the demo
// user's Qellan on a display server of its own (xcb, no window manager), a table driver in
// the guest's seat sharing a flat orange PNG, and a Sprite of the peer's showing it. The
// screenshot and the program's log stay in <build>/tests/output/demo_share/.
#include "../synch/driver/c_tdriverprocess.h"
#include "c_tdemoworld.h"
#include "c_tprogramrunner.h"
#include "c_txvfb.h"
#include "s_tasktexture.h"
#include "s_tnewresourcedata.h"
#include "s_ttexturebuffer.h"
#include "tchannels.h"
#include "tpeerprocess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>

namespace DemoShareCheck {
constexpr int kJoinMs = 180000;
constexpr int kShowMs = 20000;
const QColor kOrange(255, 128, 0);
constexpr int kSpriteSide = 200;
constexpr quint32 kSprite = 3355500;

bool Eventually(const std::function<bool()>& condition, int timeoutMs)
{
    return TPeerProcess::WaitUntil(condition, timeoutMs);
}

// The pixels within 3 of a colour in every channel: their count and bounding box.
struct S_TBlob
{
    int count = 0;
    QRect box;
};

S_TBlob BlobNear(const QImage& image, const QColor& colour)
{
    S_TBlob blob;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) > 3 || std::abs(c.green() - colour.green()) > 3 ||
                std::abs(c.blue() - colour.blue()) > 3)
                continue;
            ++blob.count;
            blob.box = blob.box.united(QRect(x, y, 1, 1));
        }
    return blob;
}

// The guest's join token and the room's key, from the world file.
QString GuestToken()
{
    const QJsonObject users = C_TDemoWorld::World()
                                  .value(QStringLiteral("roomserver")).toObject()
                                  .value(QStringLiteral("settings")).toObject()
                                  .value(QStringLiteral("users")).toObject();
    for (auto it = users.begin(); it != users.end(); ++it)
        if (it.value().toObject().value(QStringLiteral("name")).toString() == QLatin1String("guest")) return it.key();
    return QString();
}
QString RoomKey()
{
    return C_TDemoWorld::World().value(QStringLiteral("roomserver")).toObject().value(QStringLiteral("key")).toString();
}
class DemoShare : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(C_TXvfb::MissingTools().join(QStringLiteral(", ")).toStdString(), "") << "missing";
        ASSERT_TRUE(QFile::exists(C_TDriverProcess::Program())) << C_TDriverProcess::Program().toStdString();
        m_out = qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/tests/output/demo_share");
        QDir(m_out).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_out));
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_world.Start()) << m_world.ErrorText().toStdString();
    }
    void TearDown() override { m_driver.Stop(); }

    // The relay records of that type and action that went to the user.
    QList<QJsonObject> Relays(int type, const QString& action, quint64 toUser)
    {
        QList<QJsonObject> out;
        for (const QJsonObject& r : m_world.Rooms().Records())
            if (r.value(QStringLiteral("event")).toString() == QLatin1String("relay") &&
                r.value(QStringLiteral("type")).toInt() == type &&
                r.value(QStringLiteral("action")).toString() == action &&
                C_TRoomServerPeer::RecordU64(r.value(QStringLiteral("to_user"))) == toUser)
                out << r;
        return out;
    }

    QTemporaryDir m_folder;
    QString m_out;
    C_TDemoWorld m_world;
    C_TDriverProcess m_driver;
};

TEST_F(DemoShare, TheProgramShowsThePictureTheGuestShares)
{
    // ---- the demo user's program at the table.
    C_TXvfb display;
    C_TProgramRunner runner(m_folder.filePath(QStringLiteral("home-a")));
    const QString keptLog = m_out + QStringLiteral("/a-log.txt");
    const auto keep = [&] {
        QFile::remove(keptLog);
        QFile::copy(runner.LogFile(), keptLog);
    };
    QString error;
    ASSERT_TRUE(display.Start(error)) << error.toStdString();
    ASSERT_TRUE(m_world.PrepareHome(runner.Root(), true, 0)) << m_world.ErrorText().toStdString();
    runner.SetEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    runner.SetEnvironment(QStringLiteral("DISPLAY"), display.Display());
    runner.SetEnvironment(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    runner.SetEnvironment(QStringLiteral("QELLAN_DEPLOYMENT_JSON"), m_world.DeploymentPath());
    const int process = runner.Start({QStringLiteral("qellan://?code=") + C_TDemoWorld::RoomCode()});
    ASSERT_GT(runner.ProcessId(process), 0);
    const QString title = QStringLiteral("Qellan - ") + C_TDemoWorld::RoomCode();
    QString window;
    ASSERT_TRUE(Eventually(
        [&] {
            window = display.FindWindow(QStringLiteral("^") + QRegularExpression::escape(title) + QStringLiteral("$"));
            return !window.isEmpty();
        },
        kJoinMs))
        << runner.ReadLog().right(4000).toStdString();
    quint64 demoUser = 0;
    ASSERT_TRUE(Eventually(
        [&] {
            for (const QJsonObject& f : m_world.Rooms().Frames())
                if (f.value(QStringLiteral("name")).toString() == QLatin1String("END_INIT_TABLE"))
                    demoUser = C_TRoomServerPeer::RecordU64(f.value(QStringLiteral("user")));
            return demoUser != 0;
        },
        kJoinMs))
        << runner.ReadLog().right(4000).toStdString();

    // ---- the guest's table driver shares a flat orange picture.
    const QString token = GuestToken();
    ASSERT_FALSE(token.isEmpty());
    m_driver.SetKey(RoomKey());
    ASSERT_TRUE(m_driver.Start(m_world.Rooms(), QStringLiteral("guest"), token));
    const C_TDriverProcess::S_TAnswer in = m_driver.Command(QStringLiteral("waitintable %1").arg(kJoinMs), kJoinMs);
    ASSERT_TRUE(in.m_ok) << in.m_line.toStdString();
    const quint64 guestUser = in.Word(1).toULongLong(nullptr, 16);
    ASSERT_TRUE(m_driver.Command(QStringLiteral("waitready %1").arg(kJoinMs), kJoinMs).m_ok);
    const QString picture = m_out + QStringLiteral("/orange.png");
    QImage orange(64, 64, QImage::Format_RGB32);
    orange.fill(kOrange);
    ASSERT_TRUE(orange.save(picture));
    const C_TDriverProcess::S_TAnswer made = m_driver.Command(
        QStringLiteral("rescreate 1 4 %1 - 1 0 1 0").arg(QString::fromLatin1(QUrl::toPercentEncoding(picture))));
    ASSERT_TRUE(made.m_ok) << made.m_line.toStdString();
    const quint32 id = made.Word(0).toUInt();

    // ---- once the peer's table holds the picture (a sprite that comes before it is dropped
    // as invalid), the peer puts a Sprite showing it on the table's scene, where the
    // world's own are.
    ASSERT_TRUE(Eventually(
        [&] {
            for (const QJsonObject& r : m_world.Rooms().Records())
                if (r.value(QStringLiteral("event")).toString() == QLatin1String("resource") &&
                    r.value(QStringLiteral("resource")).toObject().value(QStringLiteral("id")).toVariant().toUInt() == id)
                    return true;
            return false;
        },
        kShowMs));
    const QJsonObject sprite{{QStringLiteral("id"), qint64(kSprite)}, {QStringLiteral("x"), 150},
                             {QStringLiteral("y"), 150},              {QStringLiteral("z"), 20},
                             {QStringLiteral("w"), kSpriteSide},      {QStringLiteral("h"), kSpriteSide},
                             {QStringLiteral("resource"), qint64(id)}};
    ASSERT_TRUE(m_world.Rooms().Ok(QStringLiteral("sprites"), {{QStringLiteral("items"), QJsonArray{sprite}}}));

    // ---- within 20 s the program's window holds an orange blob of about the sprite's size.
    const QString shot = m_out + QStringLiteral("/a.png");
    S_TBlob blob;
    EXPECT_TRUE(Eventually(
        [&] {
            if (!display.Import(window, shot)) return false;
            blob = BlobNear(QImage(shot).convertToFormat(QImage::Format_RGB32), kOrange);
            return blob.count > 0 && std::abs(blob.box.width() - kSpriteSide) <= kSpriteSide / 10 &&
                   std::abs(blob.box.height() - kSpriteSide) <= kSpriteSide / 10 &&
                   blob.count >= blob.box.width() * blob.box.height() * 9 / 10;
        },
        kShowMs))
        << blob.count << " orange pixels in " << blob.box.width() << " x " << blob.box.height();

    // ---- the peer relayed the guest's announcement and preview to the program.
    bool askedPreview = false;
    for (const QJsonObject& f : m_world.Rooms().Frames(S_TAskTexture::kType, TChannel::kFile)) {
        const QJsonObject fields = f.value(QStringLiteral("fields")).toObject();
        if (C_TRoomServerPeer::RecordU64(f.value(QStringLiteral("user"))) == demoUser &&
            fields.value(QStringLiteral("m_resID")).toVariant().toUInt() == id && !fields.value(QStringLiteral("m_fullRes")).toBool())
            askedPreview = true;
    }
    // The guest's preview leaves with its announcement, before the item: when it reached the
    // program first, the program had nothing to ask.
    if (askedPreview) {
        EXPECT_FALSE(Relays(S_TAskTexture::kType, QStringLiteral("forwarded"), guestUser).isEmpty());
    }
    EXPECT_FALSE(Relays(S_TNewResourceData::kType, QStringLiteral("relayed"), demoUser).isEmpty());
    EXPECT_FALSE(Relays(S_TTextureBuffer::kType, QStringLiteral("relayed"), demoUser).isEmpty());
    EXPECT_TRUE(runner.ReadLog().contains(QStringLiteral("C_TResourceManager::OnNewItem() %1").arg(id)));

    EXPECT_EQ(runner.Signal(process, SIGTERM), 0);
    keep();
}

}  // namespace DemoShareCheck
