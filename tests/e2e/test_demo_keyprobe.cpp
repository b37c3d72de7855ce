// ctest: one process per case
// ctest: cost 10
// The real program on a display server of its own (xcb, no window manager) at the demo room
// whose package is the "KeyProbe" fixture: its scripts read the table view through the
// Renderer class (the last scene, the size, where scene point (0, 0) lands, both searches
// there), and a Ctrl+S typed on the table reaches its shortcut's Callback, which leaves the
// table. The pictures and the log stay in <build>/tests/output/keyprobe/.
#include "c_tdemoworld.h"
#include "c_tprogramrunner.h"
#include "c_txvfb.h"
#include "tdemoscreens.h"
#include "testsupport.h"
#include "tpeerprocess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

namespace DemoKeyProbeCheck {
// Sign-in, join, the package's download and the start of the table on a loaded machine.
constexpr int kJoinMs = 180000;
// A key or a click reaching the scripts, and a picture reaching the screen.
constexpr int kShowMs = 20000;
constexpr quint32 kGreen = 3355445;

bool Eventually(const std::function<bool()>& condition, int timeoutMs)
{
    return TPeerProcess::WaitUntil(condition, timeoutMs);
}

// The last "keyprobe <what> <answer>" line's answer; empty before the first.
QString Answer(const QString& log, const QString& what)
{
    const QRegularExpression line(QStringLiteral("keyprobe ") + QRegularExpression::escape(what) + QStringLiteral(" ([^\\n\\r]*)"));
    QString answer;
    auto it = line.globalMatch(log);
    while (it.hasNext()) answer = it.next().captured(1).trimmed();
    return answer;
}

bool Near(const QColor& seen, const QColor& wanted)
{
    return qAbs(seen.red() - wanted.red()) <= 8 && qAbs(seen.green() - wanted.green()) <= 8 &&
           qAbs(seen.blue() - wanted.blue()) <= 8;
}

class DemoKeyProbe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(C_TXvfb::MissingTools().join(QStringLiteral(", ")).toStdString(), "") << "missing";
        m_out = qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/tests/output/keyprobe");
        QDir(m_out).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_out));
        ASSERT_TRUE(m_world.Start()) << m_world.ErrorText().toStdString();
        ASSERT_TRUE(m_world.UseDeployment()) << m_world.ErrorText().toStdString();
        ASSERT_TRUE(m_world.UseTestPackage(QStringLiteral("KeyProbe"))) << m_world.ErrorText().toStdString();
    }

    QString m_out;
    C_TDemoWorld m_world;
};

TEST_F(DemoKeyProbe, TheViewsClassesFindTheGreenSpriteAndCtrlSLeavesTheTable)
{
    C_TXvfb display;
    QString error;
    ASSERT_TRUE(display.Start(error)) << error.toStdString();
    const QString home = TestSupport::HomeDir() + QStringLiteral("/keyprobe-home");
    ASSERT_TRUE(m_world.PrepareHome(home, true)) << m_world.ErrorText().toStdString();
    C_TProgramRunner runner(home);
    runner.SetEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    runner.SetEnvironment(QStringLiteral("DISPLAY"), display.Display());
    runner.SetEnvironment(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    runner.SetEnvironment(QStringLiteral("QELLAN_DEPLOYMENT_JSON"), m_world.DeploymentPath());
    const int program = runner.Start({QStringLiteral("qellan://?code=") + C_TDemoWorld::RoomCode()});
    const auto context = [&] { return runner.ReadLog().right(6000).toStdString(); };
    // The log stays beside the pictures, whatever the outcome.
    struct S_TKeepLog
    {
        ~S_TKeepLog()
        {
            QFile::remove(kept);
            QFile::copy(runner.LogFile(), kept);
        }
        C_TProgramRunner& runner;
        QString kept;
    } keep{runner, m_out + QStringLiteral("/log.txt")};

    const QString title = QStringLiteral("Qellan - ") + C_TDemoWorld::RoomCode();
    QString window;
    ASSERT_TRUE(Eventually(
        [&] {
            window = display.FindWindow(QStringLiteral("^") + QRegularExpression::escape(title) + QStringLiteral("$"));
            return !window.isEmpty();
        },
        kJoinMs))
        << context();

    // ---- the third frame update's report.
    ASSERT_TRUE(Eventually([&] { return !Answer(runner.ReadLog(), QStringLiteral("findn")).isEmpty(); }, kJoinMs)) << context();
    const QString log = runner.ReadLog();
    EXPECT_EQ(Answer(log, QStringLiteral("scene")), QStringLiteral("65"));
    EXPECT_EQ(Answer(log, QStringLiteral("find")), QString::number(kGreen));
    EXPECT_EQ(Answer(log, QStringLiteral("findn")), QStringLiteral("2"));
    const std::optional<QSize> screen = TDemoScreens::LastScreenSize(log);
    ASSERT_TRUE(screen.has_value()) << context();
    EXPECT_EQ(Answer(log, QStringLiteral("size")),
              QStringLiteral("%1 %2").arg(screen->width()).arg(screen->height()));
    const QStringList point = Answer(log, QStringLiteral("point")).split(QLatin1Char(' '));
    ASSERT_EQ(point.size(), 2) << context();
    const QPoint at(point.at(0).toInt(), point.at(1).toInt());

    // ---- the screen: green where the scripts found the green sprite, the demo table right.
    const QString shotPath = m_out + QStringLiteral("/table.png");
    QImage shot;
    EXPECT_TRUE(Eventually(
        [&] {
            if (!display.Import(window, shotPath)) return false;
            shot = QImage(shotPath).convertToFormat(QImage::Format_RGB32);
            return shot.valid(at) && Near(shot.pixelColor(at), QColor(0, 255, 0)) &&
                   TDemoScreens::TableFailures(shot, *screen).isEmpty();
        },
        kShowMs))
        << "at (" << at.x() << ", " << at.y() << "): "
        << (shot.valid(at) ? shot.pixelColor(at).name().toStdString() : std::string("outside")) << "; "
        << TDemoScreens::TableFailures(shot, *screen).join(QStringLiteral("; ")).toStdString();

    // ---- a click gives the table the focus; Ctrl+S reaches the shortcut, which leaves.
    const auto xdo = [&](const QStringList& arguments) {
        int code = -1;
        display.Xdotool(arguments, &code);
        return code == 0;
    };
    ASSERT_TRUE(xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
    ASSERT_TRUE(xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                     QString::number(at.y())}));
    ASSERT_TRUE(xdo({QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(xdo({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
    const QString ended = QStringLiteral("C_TMain::EndTable() > endTable : SelfQuit ask true");
    ASSERT_TRUE(runner.WaitForLogLine(ended, kShowMs)) << context();
    const QString after = runner.ReadLog();
    EXPECT_NE(after.indexOf(QStringLiteral("keyprobe shortcut")), -1) << context();
    EXPECT_LT(after.indexOf(QStringLiteral("keyprobe shortcut")), after.indexOf(ended));

    ASSERT_EQ(runner.Signal(program, SIGTERM), 0) << context();
}
}  // namespace DemoKeyProbeCheck
