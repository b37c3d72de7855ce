// ctest: one process per case
// The real program on a display server of its own, at the demo room whose package is the
// "AppProbe" fixture: once the session starts, the package's scripts read the room and the
// account's rooms through the application classes, make the room confidential for everyone,
// ask the back end for a link to the room and open a timed dialog box, whose Yes the test
// presses with the keyboard. The program then ends on SIGTERM with exit 0, and its log holds
// none of the world's secrets.
#include "c_tdemoworld.h"
#include "c_tdeploymentsettings.h"
#include "c_tprogramrunner.h"
#include "c_txvfb.h"
#include "tchannels.h"
#include "testsupport.h"
#include "tpeerprocess.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>

namespace DemoAppProbeCheck {
// Sign-in, join, the package's download and the start of the table on a loaded machine.
constexpr int kJoinMs = 120000;
// The box, once mapped and raised, is painted within this.
constexpr int kShowMs = 20000;
// The box's picture: its background, its text and its buttons.
constexpr int kLightBackground = 180;
constexpr int kBackgroundShare = 40;
constexpr int kPixelTolerance = 40;
constexpr int kDarkText = 100;
constexpr int kMinDarkPixels = 10;
constexpr int kMinButtonWidth = 40;
constexpr int kMinFramePixels = 20;

bool Eventually(const std::function<bool()>& condition, int timeoutMs = kJoinMs)
{
    return TPeerProcess::WaitUntil(condition, timeoutMs);
}

// What is missing from the picture of the box "x" with Yes and Cancel, empty when it is all there:
// a light background over most of it, the icon and the text drawn darker above the buttons,
// and in the bottom third two buttons side by side, Yes framed apart as the default.
QStringList DialogFailures(const QImage& picture)
{
    if (picture.isNull()) return {QStringLiteral("no picture")};
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) ++counts[picture.pixel(x, y)];
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background)) background = it.key();
    const int share = 100 * counts.value(background) / (picture.width() * picture.height());
    if (QColor(background).lightness() < kLightBackground || share < kBackgroundShare)
        return {QStringLiteral("background %1 on %2%").arg(QColor(background).name()).arg(share)};

    QStringList failures;
    const auto differs = [&](QRgb pixel) {
        return std::max({std::abs(qRed(pixel) - qRed(background)), std::abs(qGreen(pixel) - qGreen(background)),
                         std::abs(qBlue(pixel) - qBlue(background))}) > kPixelTolerance;
    };
    const int buttonsTop = picture.height() * 2 / 3;
    int dark = 0;
    for (int y = 0; y < buttonsTop; ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (QColor(picture.pixel(x, y)).lightness() < kDarkText) ++dark;
    if (dark < kMinDarkPixels) failures << QStringLiteral("%1 dark pixels above the buttons").arg(dark);

    // Runs of columns holding something other than the background: one per button.
    QList<QPair<int, int>> runs;
    for (int x = 0; x < picture.width(); ++x) {
        bool marked = false;
        for (int y = buttonsTop; y < picture.height() && !marked; ++y) marked = differs(picture.pixel(x, y));
        if (!marked) continue;
        if (!runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    QStringList widths;
    for (const auto& run : runs) widths << QString::number(run.second - run.first + 1);
    if (runs.size() != 2 || runs[0].second - runs[0].first < kMinButtonWidth || runs[1].second - runs[1].first < kMinButtonWidth) {
        return failures << QStringLiteral("button runs %1").arg(widths.join(QLatin1Char(',')));
    }
    // The default button's frame takes the highlight, a blue the other lacks.
    int framed[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        for (int x = runs[i].first; x <= runs[i].second; ++x)
            for (int y = buttonsTop; y < picture.height(); ++y) {
                const QRgb pixel = picture.pixel(x, y);
                if (qBlue(pixel) - qRed(pixel) > kPixelTolerance) ++framed[i];
            }
    if (framed[0] < kMinFramePixels || framed[1] * 2 > framed[0])
        failures << QStringLiteral("highlight pixels %1 on Yes, %2 on Cancel").arg(framed[0]).arg(framed[1]);
    return failures;
}

class DemoAppProbe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A machine without these fails here: the check is part of the suite, not optional.
        ASSERT_EQ(C_TXvfb::MissingTools().join(QStringLiteral(", ")).toStdString(), "") << "missing";
        m_out = qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/tests/output/app_probe");
        QDir(m_out).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_out));
        ASSERT_TRUE(m_world.Start()) << m_world.ErrorText().toStdString();
        ASSERT_TRUE(m_world.UseDeployment()) << m_world.ErrorText().toStdString();
        ASSERT_TRUE(m_world.UseTestPackage(QStringLiteral("AppProbe"))) << m_world.ErrorText().toStdString();
    }

    // The channels on which the room peer received SESSION_UPDATE_BY_MASTER with that secrecy.
    QList<int> SecrecyChannels(int secrecy)
    {
        QList<int> channels;
        for (int channel : {TChannel::kLogical, TChannel::kAudio, TChannel::kVideo, TChannel::kFile})
            for (const QJsonObject& r : m_world.Rooms().Frames(81, channel))
                if (r.value(QStringLiteral("fields")).toObject().value(QStringLiteral("secrecy")).toInt() == secrecy) {
                    channels << channel;
                    break;
                }
        return channels;
    }

    QString m_out;
    C_TDemoWorld m_world;
};

TEST_F(DemoAppProbe, TheProbeReadsTheRoomMakesALinkAndHearsTheDialogsAnswer)
{
    C_TXvfb display;
    QString error;
    ASSERT_TRUE(display.Start(error)) << error.toStdString();
    const QString home = TestSupport::HomeDir() + QStringLiteral("/app-probe-home");
    ASSERT_TRUE(m_world.PrepareHome(home, true)) << m_world.ErrorText().toStdString();
    C_TProgramRunner runner(home);
    runner.SetEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    runner.SetEnvironment(QStringLiteral("DISPLAY"), display.Display());
    runner.SetEnvironment(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    runner.SetEnvironment(QStringLiteral("QELLAN_DEPLOYMENT_JSON"), m_world.DeploymentPath());
    const int program = runner.Start({QStringLiteral("qellan://?code=") + C_TDemoWorld::RoomCode()});
    ASSERT_GT(runner.ProcessId(program), 0);
    const auto context = [&] { return runner.ReadLog().right(6000).toStdString(); };

    // The link line comes after the room, the rooms and the password were logged.
    ASSERT_TRUE(runner.WaitForLogLine(QStringLiteral("probe link "), kJoinMs)) << context();
    const QList<QJsonObject> links = m_world.Backend().Requests(QStringLiteral("rooms/linkcreate"), QStringLiteral("POST"));
    ASSERT_EQ(links.size(), 1) << context();
    const QJsonObject asked = links[0].value(QStringLiteral("json")).toObject();
    EXPECT_EQ(asked.value(QStringLiteral("room_id")).toString(), "42");
    EXPECT_EQ(asked.value(QStringLiteral("comment")).toString(), "probe");

    // The secrecy reached the back end's log and every channel of the room server.
    EXPECT_TRUE(Eventually([&] { return m_world.Backend().LogEntries().contains(QStringLiteral("CONFIDENTIAL=2")); }))
        << m_world.Backend().LogEntries().join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(Eventually([&] { return SecrecyChannels(2).size() == 4; })) << context();

    // The dialog box: found by its title, pictured, and answered with Yes, its default.
    QString box;
    ASSERT_TRUE(Eventually([&] {
        box = display.FindWindow(QStringLiteral("^") + QRegularExpression::escape(QStringLiteral("Qellan - probe")) + QStringLiteral("$"));
        return !box.isEmpty();
    }))
        << context();
    // Without a window manager nothing keeps the box above the main window, which the program
    // raises once more after the box maps: the box is then covered, and a covered window's
    // capture is black. A manager keeps a dialog marked "above" on top; the check raises it
    // itself, as often as it takes, and reads the box as a person sees it.
    const QString shot = m_out + QStringLiteral("/dialog.png");
    QStringList unseen;
    const bool pictured = Eventually(
        [&] {
            display.Xdotool({QStringLiteral("windowraise"), box});
            if (!display.Import(box, shot)) return false;
            unseen = DialogFailures(QImage(shot).convertToFormat(QImage::Format_RGB32));
            return unseen.isEmpty();
        },
        kShowMs);
    EXPECT_TRUE(pictured) << unseen.join(QStringLiteral("; ")).toStdString();
    // A box just mapped may refuse the focus once (no window manager hands it over).
    EXPECT_TRUE(Eventually([&] {
        int focused = -1;
        display.Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box}, &focused);
        return focused == 0;
    }));
    // The press closes the box, so xdotool's release then finds no window and exits 1: the
    // answer below is what tells the key arrived.
    display.Xdotool({QStringLiteral("key"), QStringLiteral("--window"), box, QStringLiteral("Return")});
    const QRegularExpression answered(QStringLiteral("probe dialog \\d+ 4"));
    EXPECT_TRUE(Eventually([&] { return answered.match(runner.ReadLog()).hasMatch(); })) << context();

    const QString log = runner.ReadLog();
    const QRegularExpression link(QStringLiteral("probe link https://") + QRegularExpression::escape(C_TDeploymentSettings::GetWebManagerHost()) +
                                  QStringLiteral("/weblink\\?link=https://127\\.0\\.0\\.1/link/L\\d+"));
    for (const char* line : {"probe me demo", "probe rooms 1", "probe pswd []"})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line << "\n" << context();
    EXPECT_TRUE(link.match(log).hasMatch()) << context();

    ASSERT_EQ(runner.Signal(program, SIGTERM), 0) << context();
    const QString last = runner.ReadLog();
    for (const QString& secret : C_TDemoWorld::Secrets())
        EXPECT_FALSE(last.contains(secret)) << "the log holds " << secret.toStdString();
}
}  // namespace DemoAppProbeCheck
