// The real program signed in from its stored credentials on a display of its own: the room
// list it shows looks as after a sign-in typed by hand (the home background, not the black of
// a page nothing paints), and the window layout check finds nothing wrong with it.
#include "c_tdemoworld.h"
#include "c_tprogramrunner.h"
#include "c_txvfb.h"
#include "testsupport.h"
#include "tpeerprocess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace StoredSignInHomeCheck {
constexpr int kSignInMs = 120000;

TEST(StoredSignInHome, TheRoomListSitsOnTheHomeBackgroundAndItsLayoutHolds)
{
    ASSERT_EQ(C_TXvfb::MissingTools().join(QStringLiteral(", ")).toStdString(), "") << "missing";
    C_TDemoWorld world;
    ASSERT_TRUE(world.Start()) << world.ErrorText().toStdString();
    C_TXvfb display;
    QString error;
    ASSERT_TRUE(display.Start(error)) << error.toStdString();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    C_TProgramRunner runner(folder.filePath(QStringLiteral("home")));
    ASSERT_TRUE(world.PrepareHome(runner.Root(), true)) << world.ErrorText().toStdString();
    const QString probe = folder.filePath(QStringLiteral("layout.sock"));
    runner.SetEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    runner.SetEnvironment(QStringLiteral("DISPLAY"), display.Display());
    runner.SetEnvironment(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    runner.SetEnvironment(QStringLiteral("QELLAN_DEPLOYMENT_JSON"), world.DeploymentPath());
    runner.SetEnvironment(QStringLiteral("LD_PRELOAD"),
                          qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/testlib/layoutprobe.so"));
    runner.SetEnvironment(QStringLiteral("QELLAN_LAYOUT_PROBE"), probe);
    const int program = runner.Start();
    ASSERT_GT(runner.ProcessId(program), 0);
    const auto context = [&] { return runner.ReadLog().right(4000).toStdString(); };

    QString window;
    ASSERT_TRUE(TPeerProcess::WaitUntil(
        [&] {
            window = display.FindWindow(QStringLiteral("^Qellan$"));
            return !window.isEmpty() && runner.ReadLog().contains(QStringLiteral("<SCRIPT> HOME > room list"));
        },
        kSignInMs))
        << context();

    // Settled: two pictures in a row alike (the join field's cursor aside, far from the edge).
    const QString out = qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/tests/output/stored_signin_home");
    ASSERT_TRUE(QDir().mkpath(out));
    const QString path = out + QStringLiteral("/rooms.png");
    QImage shot;
    ASSERT_TRUE(TPeerProcess::WaitUntil(
        [&] {
            QImage before = shot;
            if (!display.Import(window, path)) return false;
            shot = QImage(path).convertToFormat(QImage::Format_RGB32);
            return !before.isNull() && before.size() == shot.size()
                && before.copy(0, 0, 40, shot.height()) == shot.copy(0, 0, 40, shot.height());
        },
        kSignInMs))
        << context();

    // The right edge of the window is the table page's own area: the home picture there, a
    // dark blue, never the black of nothing painted.
    for (int y : {10, shot.height() / 2, shot.height() - 10}) {
        const QColor c = shot.pixelColor(shot.width() - 10, y);
        EXPECT_GT(c.blue(), 0) << y;
        EXPECT_GT(c.blue(), c.red()) << y;
    }

    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("/usr/bin/python3"), {TPeerProcess::SourceDir() + QStringLiteral("/tests/support/layoutcheck.py"),
                                                     QStringLiteral("--probe"), probe, QStringLiteral("--picture"), path});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();

    EXPECT_EQ(runner.Signal(program, SIGTERM), 0) << context();
}
}  // namespace StoredSignInHomeCheck
