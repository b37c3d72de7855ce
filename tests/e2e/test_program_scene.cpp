// ctest: one process per case
// The real program on a display server of its own: ann joins room 7 by code, the room-server
// peer adds Sprite items of its own under scene item 65 (over placeholder 1, "nores.png"),
// and the pixels the X server holds for the program's window show them where their
// positions say; a move sent by the peer shows within two seconds; the program ends cleanly
// with its scene objects and sprites balanced.
#include "c_tjoinworldtest.h"
#include "c_tprogramrunner.h"
#include "c_txvfb.h"
#include "tdemoscreens.h"
#include "tpeerprocess.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <csignal>
#include <optional>

namespace {

// The Xvfb server of one test, its screen kept in a file ("Xvfb_screen0", XWD form).
class C_TTestDisplay
{
public:
    C_TTestDisplay() : m_server(QSize(1024, 768), m_folder.path()) {}

    // Starts the server; the display name (":N") or an empty text with the reason in error.
    QString Start(QString& error)
    {
        if (!m_folder.isValid()) {
            error = QStringLiteral("no folder for the frame buffer");
            return {};
        }
        if (!m_server.Start(error)) return {};
        return m_server.Display();
    }

    // The screen as the server holds it now; a null image when the file does not read.
    QImage Screen() const
    {
        QFile file(m_folder.filePath(QStringLiteral("Xvfb_screen0")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return FromXwd(file.readAll());
    }

    // Top-level windows that are mapped, with their absolute rectangles.
    QList<QRect> ViewableWindows() const
    {
        QList<QRect> out;
        for (const QString& id : ChildWindows()) {
            const QString info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
            if (!info.contains(QStringLiteral("Map State: IsViewable"))) continue;
            const auto field = [&](const char* name) {
                const QRegularExpression line(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
                return line.match(info).captured(1).toInt();
            };
            out << QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
        }
        return out;
    }

private:
    QStringList ChildWindows() const
    {
        QStringList ids;
        static const QRegularExpression window(QStringLiteral("^\\s+(0x[0-9a-f]+) "), QRegularExpression::MultilineOption);
        auto it = window.globalMatch(Run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")}));
        while (it.hasNext()) ids << it.next().captured(1);
        return ids;
    }

    QString Run(const QString& program, const QStringList& arguments) const { return m_server.Run(program, arguments); }

    // An XWD dump of a 24-bit true-colour screen: a header of big-endian 32-bit fields, the
    // window name, the colour map, then the rows.
    static QImage FromXwd(const QByteArray& data)
    {
        if (data.size() < 100) return {};
        const auto field = [&](int index) { return qFromBigEndian<quint32>(data.constData() + 4 * index); };
        const quint32 headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
        const quint32 bitsPerPixel = field(11), bytesPerLine = field(12), redMask = field(14), greenMask = field(15),
                      blueMask = field(16), colours = field(19);
        if (bitsPerPixel != 32 || width > 8192 || height > 8192 || colours > 65536) return {};
        const qint64 start = qint64(headerSize) + 12 * qint64(colours);
        if (data.size() < start + qint64(bytesPerLine) * height) return {};
        const auto channel = [](quint32 pixel, quint32 mask) {
            int shift = 0;
            while (mask && !(mask & 1)) {
                mask >>= 1;
                ++shift;
            }
            return int((pixel >> shift) & mask);
        };
        QImage image(int(width), int(height), QImage::Format_RGB32);
        for (quint32 y = 0; y < height; ++y) {
            const char* row = data.constData() + start + qint64(bytesPerLine) * y;
            for (quint32 x = 0; x < width; ++x) {
                const quint32 pixel =
                    byteOrder == 0 ? qFromLittleEndian<quint32>(row + 4 * x) : qFromBigEndian<quint32>(row + 4 * x);
                image.setPixel(int(x), int(y),
                               qRgb(channel(pixel, redMask), channel(pixel, greenMask), channel(pixel, blueMask)));
            }
        }
        return image;
    }

    QTemporaryDir m_folder;  // before the server, which writes into it
    C_TXvfb m_server;
};

class ProgramScene : public C_TJoinWorldTest
{
protected:
    static constexpr quint32 kBackground = 3355443;
    static constexpr quint32 kRed = 3355444;
    static constexpr quint32 kGreen = 3355445;

    // The count left of a class in the instance-counter report, or nullopt without a line.
    static std::optional<int> LeftOver(const QString& log, const QString& className)
    {
        const QRegularExpression line(QStringLiteral("Instance \\(new/delete\\) counter (-?\\d+) \\(\\d+/\\d+\\) class=")
                                      + QRegularExpression::escape(className) + QStringLiteral("\\r?$"),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = line.match(log);
        if (!m.hasMatch()) return std::nullopt;
        return m.captured(1).toInt();
    }

    // Whether the screen shows every colour at its point, the points taken relative to one
    // origin: a window's top left, or (the drawing widget being no window of its own) any
    // place of the screen where the first point's colour is.
    static bool Shows(const QImage& screen, const QList<QRect>& windows, const QList<QPair<QPoint, QColor>>& points,
                      QString& seen)
    {
        seen.clear();
        if (points.isEmpty()) return true;
        const auto showsAt = [&](const QPoint& origin) {
            for (const auto& point : points) {
                const QPoint at = origin + point.first;
                if (!screen.valid(at) || screen.pixelColor(at).rgb() != point.second.rgb()) return false;
            }
            return true;
        };
        for (const QRect& window : windows) {
            if (showsAt(window.topLeft())) return true;
            const QPoint at = window.topLeft() + points.first().first;
            seen += QStringLiteral("window %1,%2: %3 | ")
                        .arg(window.x())
                        .arg(window.y())
                        .arg(screen.valid(at) ? screen.pixelColor(at).name() : QStringLiteral("outside"));
        }
        int candidates = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x) {
                if (screen.pixelColor(x, y).rgb() != points.first().second.rgb()) continue;
                ++candidates;
                if (showsAt(QPoint(x, y) - points.first().first)) return true;
            }
        seen += QStringLiteral("%1 pixels of the first colour, none with the others in place").arg(candidates);
        return false;
    }
};

TEST_F(ProgramScene, TheTableItemsOfThePeerShowOnTheDisplayAndAMoveFollows)
{
    // Every point checked lies where the placeholder picture is opaque, so that its tint
    // shows whole: the pictures' centres and the background 150 units below its centre.
    const QImage nores(TPeerProcess::SourceDir() + QStringLiteral("/plateform/client/resources/nores.png"));
    ASSERT_FALSE(nores.isNull());
    for (const QPointF local : {QPointF(0.5, 0.5), QPointF(0.5, 0.5 + 150.0 / 4000)})
        ASSERT_EQ(qAlpha(nores.pixel(int(local.x() * nores.width()), int(local.y() * nores.height()))), 255);

    C_TTestDisplay display;
    QString error;
    const QString name = display.Start(error);
    ASSERT_FALSE(name.isEmpty()) << error.toStdString();

    C_TProgramRunner runner(PrepareHome(QStringLiteral("ann"), QStringLiteral("ann@example.test"), QStringLiteral("Secret12")));
    runner.SetEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    runner.SetEnvironment(QStringLiteral("DISPLAY"), name);
    const int ann = runner.Start({QStringLiteral("Qellan://?code=C7")});
    const auto context = [&] { return Tail(runner.ReadLog()).toStdString(); };

    // The table has started once ann's end of its initialisation reached the peer.
    ASSERT_TRUE(Eventually([&] { return Channels(FramesOf(kAnn, 119)).contains(0); }, kJoinMs)) << context();
    const QJsonObject added = m_servers.Command(
        QStringLiteral("sprites"),
        {{"items", QJsonArray{QJsonObject{{"id", double(kBackground)}, {"x", 0}, {"y", 0}, {"z", 1}, {"w", 4000}, {"h", 4000},
                                          {"color", QJsonArray{128, 128, 128, 255}}},
                              QJsonObject{{"id", double(kRed)}, {"x", -150}, {"y", 0}, {"z", 10},
                                          {"color", QJsonArray{255, 0, 0, 255}}},
                              QJsonObject{{"id", double(kGreen)}, {"x", 0}, {"y", 0}, {"z", 10},
                                          {"color", QJsonArray{0, 255, 0, 255}}}}}});
    ASSERT_TRUE(added.value(QStringLiteral("ok")).toBool()) << QJsonDocument(added).toJson().toStdString();

    std::optional<QSize> size;
    ASSERT_TRUE(Eventually([&] { return (size = TDemoScreens::LastScreenSize(runner.ReadLog())).has_value(); }, kJoinMs)) << context();
    const int w = size->width(), h = size->height();
    const QColor red(255, 0, 0), green(0, 255, 0), grey(128, 128, 128);
    const auto windows = [&] {
        QList<QRect> out;
        for (const QRect& r : display.ViewableWindows())
            if (r.size() == *size) out << r;
        return out;
    };
    QString seen;
    EXPECT_TRUE(Eventually(
        [&] {
            return Shows(display.Screen(), windows(),
                         {{QPoint(w / 2 - 150, h / 2), red}, {QPoint(w / 2, h / 2), green}, {QPoint(w / 2, h / 2 + 150), grey}},
                         seen);
        },
        5000))
        << seen.toStdString() << "\n" << context();

    ASSERT_TRUE(m_servers.Ok(QStringLiteral("move_item"), {{"id", double(kRed)}, {"x", -150}, {"y", 120}}));
    EXPECT_TRUE(Eventually(
        [&] {
            return Shows(display.Screen(), windows(), {{QPoint(w / 2 - 150, h / 2 + 120), red}, {QPoint(w / 2 - 150, h / 2), grey}},
                         seen);
        },
        2000))
        << seen.toStdString() << "\n" << context();

    ASSERT_EQ(runner.Signal(ann, SIGTERM), 0) << context();
    const QString log = runner.ReadLog();
    for (const QString& counted : {QStringLiteral("C_TSceneObject"), QStringLiteral("C_TItemSprite")}) {
        const std::optional<int> left = LeftOver(log, counted);
        ASSERT_TRUE(left.has_value()) << counted.toStdString() << " missing from the counters";
        EXPECT_EQ(*left, 0) << counted.toStdString();
    }
}

}  // namespace
