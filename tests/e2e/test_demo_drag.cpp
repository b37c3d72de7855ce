// ctest: one process per case
// ctest: cost 14
// Two real programs at the demo table, each on a display server of its own (xcb, no window
// manager): the demo user drags the blue "DragBox" 250 pixels to the right with the mouse
// (xdotool), the guest sees it travel and land, and the room-server peer records the
// acquisition, the updates and the release, read with the peers' item codec. The pictures
// and both logs stay in <build>/tests/output/demo_drag/.
#include "c_tdemoworld.h"
#include "c_tprogramrunner.h"
#include "c_txvfb.h"
#include "tdemoscreens.h"
#include "tpeerprocess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <optional>

namespace DemoDragCheck {
// Sign-in, join and the table's start of two programs on a loaded machine.
constexpr int kJoinMs = 180000;
// A change on one client reaching the other's screen.
constexpr int kShowMs = 20000;
constexpr quint32 kDragBox = 3355446;
const QColor kBlue(0, 0, 255);
const QColor kGrey(128, 128, 128);

bool Eventually(const std::function<bool()>& condition, int timeoutMs)
{
    return TPeerProcess::WaitUntil(condition, timeoutMs);
}

// The pixels of exactly one colour: their count and centroid.
struct S_TBlob
{
    int count = 0;
    QPointF centre;
};

S_TBlob BlobOf(const QImage& image, const QColor& colour)
{
    S_TBlob blob;
    double sx = 0, sy = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb()) {
                ++blob.count;
                sx += x;
                sy += y;
            }
    if (blob.count) blob.centre = QPointF(sx / blob.count, sy / blob.count);
    return blob;
}

std::string Text(const QPointF& p)
{
    return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()).toStdString();
}

// One client: its display, its HOME and its program.
struct S_TClient
{
    // The log is kept beside the pictures as <name>-log.txt.
    S_TClient(const QString& home, const QString& keptLog) : runner(home), kept(keptLog) {}
    ~S_TClient()
    {
        QFile::remove(kept);
        QFile::copy(runner.LogFile(), kept);
    }
    C_TXvfb display;
    C_TProgramRunner runner;
    QString kept;
    int process = -1;
    QString window;
    QSize size;

    QImage Shot(const QString& path) const
    {
        if (!display.Import(window, path)) return {};
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }
    std::string Context() const { return runner.ReadLog().right(4000).toStdString(); }
};

class DemoDrag : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A machine without these fails here: the check is part of the suite, not optional.
        ASSERT_EQ(C_TXvfb::MissingTools().join(QStringLiteral(", ")).toStdString(), "") << "missing";
        m_out = qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/tests/output/demo_drag");
        QDir(m_out).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_out));
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_world.Start()) << m_world.ErrorText().toStdString();
    }

    // Starts the account's program on a display of its own, in the demo room by its code.
    void StartClient(S_TClient& client, int account)
    {
        QString error;
        ASSERT_TRUE(client.display.Start(error)) << error.toStdString();
        ASSERT_TRUE(m_world.PrepareHome(client.runner.Root(), true, account)) << m_world.ErrorText().toStdString();
        client.runner.SetEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        client.runner.SetEnvironment(QStringLiteral("DISPLAY"), client.display.Display());
        client.runner.SetEnvironment(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        client.runner.SetEnvironment(QStringLiteral("QELLAN_DEPLOYMENT_JSON"), m_world.DeploymentPath());
        client.process = client.runner.Start({QStringLiteral("qellan://?code=") + C_TDemoWorld::RoomCode()});
        ASSERT_GT(client.runner.ProcessId(client.process), 0);
        const QString title = QStringLiteral("Qellan - ") + C_TDemoWorld::RoomCode();
        ASSERT_TRUE(Eventually(
            [&] {
                client.window = client.display.FindWindow(QStringLiteral("^") + QRegularExpression::escape(title) + QStringLiteral("$"));
                return !client.window.isEmpty() &&
                       client.display.Xdotool({QStringLiteral("getwindowname"), client.window}) == title;
            },
            kJoinMs))
            << client.Context();
    }
    // The frames of one type the peer received, by the user who sent them.
    QList<QJsonObject> FramesNamed(const QString& name)
    {
        QList<QJsonObject> out;
        for (const QJsonObject& r : m_world.Rooms().Frames())
            if (r.value(QStringLiteral("name")).toString() == name) out << r;
        return out;
    }
    static QString UserOf(const QJsonObject& frame) { return frame.value(QStringLiteral("user")).toString(); }
    std::optional<QSize> ScreenSize(const S_TClient& client) const
    {
        return TDemoScreens::LastScreenSize(client.runner.ReadLog());
    }
    // Whether the peer's table has the item owned by the user.
    bool Owns(const QString& user)
    {
        for (const C_TRoomServerPeer::S_TTableEntry& e : m_world.Rooms().Table().m_entries)
            if (e.m_id == kDragBox) return QString::number(e.m_owner) == user;
        return false;
    }
    // What the user sent about the drag box, through the peers' item codec.
    QJsonObject Requests(const QString& user)
    {
        QJsonArray records;
        for (const QJsonObject& r : m_world.Rooms().Records()) records.append(r);
        QProcess reader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PYTHONPATH"), TPeerProcess::SourceDir() + QStringLiteral("/tests"));
        env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
        reader.setProcessEnvironment(env);
        reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("peers.demo.drag_records"),
                                                          QStringLiteral("--user"), user, QStringLiteral("--item"),
                                                          QString::number(kDragBox)});
        if (!reader.waitForStarted(30000)) return {};
        reader.write(QJsonDocument(records).toJson(QJsonDocument::Compact));
        reader.closeWriteChannel();
        if (!reader.waitForFinished(60000)) {
            reader.kill();
            return {};
        }
        return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    }
    static bool Near(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

    QTemporaryDir m_folder;
    QString m_out;
    C_TDemoWorld m_world;
};

TEST_F(DemoDrag, TheGuestSeesTheDemoUserDragTheBoxAndDropIt)
{
    // The point of the box nearest its centre where the placeholder picture is opaque: the
    // tint shows whole there, and the press lands on the item.
    const QImage nores(TPeerProcess::SourceDir() + QStringLiteral("/plateform/client/resources/nores.png"));
    ASSERT_FALSE(nores.isNull());
    QPointF grip;
    double best = -1;
    for (int y = 0; y < nores.height(); ++y)
        for (int x = 0; x < nores.width(); ++x) {
            if (qAlpha(nores.pixel(x, y)) != 255) continue;
            const QPointF local(((x + 0.5) / nores.width() - 0.5) * 100, ((y + 0.5) / nores.height() - 0.5) * 100);
            const double d = local.x() * local.x() + local.y() * local.y();
            if (best < 0 || d < best) {
                best = d;
                grip = local;
            }
        }
    ASSERT_GE(best, 0) << "nores.png has no opaque pixel";

    // ---- setup: A signs in as the demo user, B as the guest; both sit at the table.
    S_TClient a(m_folder.filePath(QStringLiteral("home-a")), m_out + QStringLiteral("/a-log.txt"));
    S_TClient b(m_folder.filePath(QStringLiteral("home-b")), m_out + QStringLiteral("/b-log.txt"));
    StartClient(a, 0);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Eventually([&] { return !FramesNamed(QStringLiteral("END_INIT_TABLE")).isEmpty(); }, kJoinMs)) << a.Context();
    const QString userA = UserOf(FramesNamed(QStringLiteral("END_INIT_TABLE")).first());
    StartClient(b, 1);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Eventually(
        [&] {
            for (const QJsonObject& f : FramesNamed(QStringLiteral("ACK_ALL_TABLE")))
                if (UserOf(f) != userA) return true;
            return false;
        },
        kJoinMs))
        << b.Context();
    for (S_TClient* c : {&a, &b}) {
        std::optional<QSize> size;
        ASSERT_TRUE(Eventually([&] { return (size = ScreenSize(*c)).has_value(); }, kJoinMs)) << c->Context();
        c->size = *size;
    }

    // ---- 1. the box on both screens, near (W/2, H/2 - 150).
    S_TBlob startA, startB;
    ASSERT_TRUE(Eventually(
        [&] {
            startA = BlobOf(a.Shot(m_out + QStringLiteral("/a.png")), kBlue);
            startB = BlobOf(b.Shot(m_out + QStringLiteral("/b.png")), kBlue);
            const auto placed = [](const S_TBlob& blob, QSize size) {
                return blob.count > 0 && Near(blob.centre.x(), size.width() / 2.0, 10) &&
                       Near(blob.centre.y(), size.height() / 2.0 - 150, 10);
            };
            return placed(startA, a.size) && placed(startB, b.size);
        },
        kShowMs))
        << "A " << startA.count << " at " << Text(startA.centre) << ", B " << startB.count << " at " << Text(startB.centre);

    // ---- 2. A presses on the box and moves 25 pixels; the peer hands A the item.
    const QPoint press = (startA.centre + grip).toPoint();
    ASSERT_EQ(a.Shot(m_out + QStringLiteral("/a-press.png")).pixelColor(press).rgb(), kBlue.rgb()) << "the grip is on the box";
    const auto xdo = [&](const QStringList& arguments) {
        int code = -1;
        a.display.Xdotool(arguments, &code);
        return code == 0;
    };
    ASSERT_TRUE(xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), a.window}));
    ASSERT_TRUE(xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), a.window, QString::number(press.x()),
                     QString::number(press.y())}));
    ASSERT_TRUE(xdo({QStringLiteral("mousedown"), QStringLiteral("1")}));
    const auto step = [&] { return xdo({QStringLiteral("mousemove_relative"), QStringLiteral("--sync"), QStringLiteral("25"), QStringLiteral("0")}); };
    ASSERT_TRUE(step());
    ASSERT_TRUE(Eventually([&] { return Owns(userA); }, kShowMs)) << a.Context();
    for (int i = 0; i < 4; ++i) {
        // Input pacing, not a measurement: the program takes one move per step.
        QThread::msleep(60);
        ASSERT_TRUE(step());
    }

    // ---- 3. with the button held, B sees the box 125 pixels on, and the peer has A's update.
    S_TBlob mid;
    EXPECT_TRUE(Eventually(
        [&] {
            mid = BlobOf(b.Shot(m_out + QStringLiteral("/b-mid.png")), kBlue);
            return Near(mid.centre.x(), startB.centre.x() + 125, 1) && Near(mid.centre.y(), startB.centre.y(), 1) &&
                   Near(mid.count, startB.count, 0.02 * startB.count);
        },
        kShowMs))
        << mid.count << " at " << Text(mid.centre) << " from " << Text(startB.centre);
    EXPECT_TRUE(Eventually(
        [&] {
            for (const QJsonValue& update : Requests(userA).value(QStringLiteral("updates")).toArray()) {
                const QJsonArray p = update.toArray();
                if (!p.isEmpty() && Near(p.at(0).toDouble(), 125, 1)) return true;
            }
            return false;
        },
        kShowMs))
        << QJsonDocument(Requests(userA)).toJson().toStdString();

    // ---- 4. five more steps and the release: both see the box 250 pixels on, grey behind.
    for (int i = 0; i < 5; ++i) {
        QThread::msleep(60);
        ASSERT_TRUE(step());
    }
    ASSERT_TRUE(xdo({QStringLiteral("mouseup"), QStringLiteral("1")}));
    for (auto [client, start, name] : {std::tuple{&a, startA, "a-end.png"}, std::tuple{&b, startB, "b-end.png"}}) {
        S_TBlob end;
        QImage shot;
        EXPECT_TRUE(Eventually(
            [&] {
                shot = client->Shot(m_out + QLatin1Char('/') + QLatin1String(name));
                end = BlobOf(shot, kBlue);
                return Near(end.centre.x(), start.centre.x() + 250, 1) && Near(end.centre.y(), start.centre.y(), 1) &&
                       end.count == start.count && shot.pixelColor(start.centre.toPoint()).rgb() == kGrey.rgb();
            },
            kShowMs))
            << name << ": " << end.count << " at " << Text(end.centre) << " from " << start.count << " at "
            << Text(start.centre);
    }

    // ---- the peer's record from A: one acquisition, updates, then one release at (250, -150, 32, 0).
    QJsonObject requests;
    ASSERT_TRUE(Eventually(
        [&] { return !(requests = Requests(userA)).value(QStringLiteral("releases")).toArray().isEmpty(); }, kShowMs))
        << QJsonDocument(requests).toJson().toStdString();
    const QRegularExpression line(QStringLiteral("Object ID : %1 release on (-?[0-9.]+), -150 z : 32 r : 0 parent null on top of null")
                                      .arg(kDragBox));
    QRegularExpressionMatch m;
    ASSERT_TRUE(Eventually([&] { return (m = line.match(a.runner.ReadLog())).hasMatch(); }, kShowMs)) << a.Context();
    EXPECT_TRUE(Near(m.captured(1).toDouble(), 250, 1)) << m.captured(1).toStdString();

    // ---- both end on SIGTERM with exit 0.
    EXPECT_EQ(a.runner.Signal(a.process, SIGTERM), 0) << a.Context();
    EXPECT_EQ(b.runner.Signal(b.process, SIGTERM), 0) << b.Context();

    // Once A has ended, every request it sent is in the peer's record.
    requests = Requests(userA);
    EXPECT_EQ(requests.value(QStringLiteral("acquires")).toInt(), 1);
    // The acquisition, the updates, then the release, which carries the drop's changes.
    const QJsonArray order = requests.value(QStringLiteral("order")).toArray();
    ASSERT_GE(order.size(), 3) << QJsonDocument(requests).toJson().toStdString();
    EXPECT_EQ(order.first().toString(), QStringLiteral("acquire"));
    EXPECT_EQ(order.last().toString(), QStringLiteral("release"));
    for (int i = 1; i + 1 < order.size(); ++i) EXPECT_EQ(order.at(i).toString(), QStringLiteral("update")) << i;
    const QJsonArray releases = requests.value(QStringLiteral("releases")).toArray();
    ASSERT_EQ(releases.size(), 1);
    const QJsonArray landed = releases.first().toArray();
    ASSERT_EQ(landed.size(), 4) << QJsonDocument(requests).toJson().toStdString();
    EXPECT_TRUE(Near(landed.at(0).toDouble(), 250, 1)) << landed.at(0).toDouble();
    EXPECT_EQ(landed.at(1).toDouble(), -150);
    EXPECT_EQ(landed.at(2).toDouble(), 32);
    EXPECT_EQ(landed.at(3).toDouble(), 0);
}
}  // namespace DemoDragCheck
