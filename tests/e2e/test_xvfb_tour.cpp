// The real program on a private X display, driven by key and mouse through the demo tour
// (tests/peers/demo/tour.py, the driver the demo run uses too): a fresh demo HOME with no
// stored login, the C locale, the xcb platform and no window manager. The login, the typed
// address, the sign-in, the room list, the double click on the room and the table are each
// checked on the window's pixels, its title, the log and the back end's record; SIGTERM then
// ends the program with exit 0. The pictures stay in <build>/tests/output/xvfb_tour/.
#include "c_tprogramrunner.h"
#include "c_txvfb.h"
#include "tdemoscreens.h"
#include "tpeerprocess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {
constexpr int kReadyMs = 90000;
// The tour's own polls are bounded; this bounds the whole of it on a loaded machine.
constexpr int kTourMs = 240000;

// The demo world's launcher, ended by its pid.
class C_TDemoLauncher
{
public:
    ~C_TDemoLauncher()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        TPeerProcess::Finish(m_process);
    }

    // Starts it with its files in stateFolder and reads demo.json; false with the reason.
    bool Start(const QString& stateFolder, QString& error)
    {
        m_process.setWorkingDirectory(TPeerProcess::SourceDir());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("tests/peers/demo/launcher.py"), QStringLiteral("--state"), stateFolder});
        if (!m_process.waitForStarted(kReadyMs)) {
            error = m_process.errorString();
            return false;
        }
        QByteArray out;
        const QByteArray ready("DEMO READY ");
        QElapsedTimer timer;
        timer.start();
        while (!out.contains('\n') && timer.elapsed() < kReadyMs && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
        }
        const int at = out.indexOf(ready);
        if (at < 0) {
            error = QStringLiteral("no ready line: ") + QString::fromUtf8(out);
            return false;
        }
        QFile file(QString::fromUtf8(out.mid(at + ready.size()).split('\n').first().trimmed()));
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("no demo.json at ") + file.fileName();
            return false;
        }
        m_demoJson = file.fileName();
        m_values = QJsonDocument::fromJson(file.readAll()).object();
        return true;
    }

    QString DemoJson() const { return m_demoJson; }
    QString Deployment() const { return m_values.value(QStringLiteral("deployment")).toString(); }

private:
    QProcess m_process;
    QString m_demoJson;
    QJsonObject m_values;
};

TEST(XvfbTour, TheProgramGoesFromTheLoginToTheTableByKeyAndMouse)
{
    // A machine without these fails here: the check is part of the suite, not optional.
    ASSERT_EQ(C_TXvfb::MissingTools().join(QStringLiteral(", ")).toStdString(), "") << "missing";

    const QString out = qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/tests/output/xvfb_tour");
    QDir(out).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(out));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    C_TDemoLauncher world;
    QString error;
    ASSERT_TRUE(world.Start(folder.filePath(QStringLiteral("world")), error)) << error.toStdString();
    C_TXvfb display;
    ASSERT_TRUE(display.Start(error)) << error.toStdString();

    // The demo HOME: no stored login, the demo package where the client reads packages.
    const QString home = folder.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    C_TProgramRunner runner(home);
    ASSERT_TRUE(QDir().mkpath(runner.UserDataFolder() + QStringLiteral("Packages")));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/demo/DemoTable.dat"),
                            runner.UserDataFolder() + QStringLiteral("Packages/DemoTable.dat")));
    runner.SetEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    runner.SetEnvironment(QStringLiteral("DISPLAY"), display.Display());
    runner.SetEnvironment(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    runner.SetEnvironment(QStringLiteral("QELLAN_DEPLOYMENT_JSON"), world.Deployment());
    const int client = runner.Start();
    ASSERT_GT(runner.ProcessId(client), 0);

    QProcess tour;
    tour.setProcessChannelMode(QProcess::MergedChannels);
    tour.start(QStringLiteral("/usr/bin/python3"),
               {TPeerProcess::SourceDir() + QStringLiteral("/tests/peers/demo/tour.py"), QStringLiteral("--display"),
                display.Display(), QStringLiteral("--log"), runner.LogFile(), QStringLiteral("--demo"), world.DemoJson(),
                QStringLiteral("--out"), out, QStringLiteral("--pid"), QString::number(runner.ProcessId(client))});
    ASSERT_TRUE(tour.waitForStarted(30000));
    const bool ended = tour.waitForFinished(kTourMs);
    const std::string said = QString::fromUtf8(tour.readAll()).toStdString();
    if (!ended) tour.kill();
    ASSERT_TRUE(ended) << said;
    ASSERT_EQ(tour.exitStatus(), QProcess::NormalExit) << said;
    EXPECT_EQ(tour.exitCode(), 0) << said << "\n" << runner.ReadLog().right(4000).toStdString();

    // Step 6: the window's own end.
    EXPECT_EQ(runner.Signal(client, SIGTERM), 0) << runner.ReadLog().right(4000).toStdString();

    for (const char* name : {"login.png", "login-typed.png", "rooms.png", "table.png"})
        EXPECT_TRUE(QFile::exists(out + QLatin1Char('/') + QLatin1String(name))) << name;
    // The table once more, read by Qt rather than by the driver.
    const std::optional<QSize> size = TDemoScreens::LastScreenSize(runner.ReadLog());
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(TDemoScreens::TableFailures(QImage(out + QStringLiteral("/table.png")), *size).join(QStringLiteral("; ")).toStdString(), "");
}
}  // namespace
