// ctest: cost 14
// The real program on a private X display, driven by key and mouse through the demo tour
// (tests/peers/demo/tour.py, the driver the demo run uses too): a fresh demo HOME with no
// stored login, the C locale, the xcb platform and no window manager. The login, the typed
// address, the sign-in, the home package's room list, the click on the room's logo and the
// table are each checked on the window's pixels, its title, the log and the back end's
// record; SIGTERM then ends the program with exit 0. The pictures stay in <build>/tests/output/xvfb_tour/.
#include "c_tdemoworld.h"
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
// The tour's own polls are bounded; this bounds the whole of it on a loaded machine.
constexpr int kTourMs = 240000;

// The endpoints of the back end's record, in arrival order.
QStringList Endpoints(C_TBackendPeer& backend)
{
    QStringList out;
    for (const QJsonObject& request : backend.Record())
        out << request.value(QStringLiteral("endpoint")).toString();
    return out;
}

TEST(XvfbTour, TheProgramGoesFromTheLoginToTheTableByKeyAndMouse)
{
    // A machine without these fails here: the check is part of the suite, not optional.
    ASSERT_EQ(C_TXvfb::MissingTools().join(QStringLiteral(", ")).toStdString(), "") << "missing";

    const QString out = qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/tests/output/xvfb_tour");
    QDir(out).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(out));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    C_TDemoWorld world;
    ASSERT_TRUE(world.Start()) << world.ErrorText().toStdString();
    // The driver reads the back end's control port from the launcher's demo.json.
    const QString demoJson = folder.filePath(QStringLiteral("demo.json"));
    {
        QFile file(demoJson);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(world.Demo()).toJson());
    }
    QString error;
    C_TXvfb display;
    ASSERT_TRUE(display.Start(error)) << error.toStdString();

    // The demo HOME: no stored login, the demo package where the client reads packages.
    const QString home = folder.filePath(QStringLiteral("home"));
    ASSERT_TRUE(world.PrepareHome(home, false));
    C_TProgramRunner runner(home);
    runner.SetEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    runner.SetEnvironment(QStringLiteral("DISPLAY"), display.Display());
    runner.SetEnvironment(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    runner.SetEnvironment(QStringLiteral("QELLAN_DEPLOYMENT_JSON"), world.DeploymentPath());
    // The layout probe in the client: the tour checks the widget tree against each picture.
    const QString probe = folder.filePath(QStringLiteral("layout.sock"));
    const QString probeLibrary = qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/testlib/layoutprobe.so");
    ASSERT_TRUE(QFile::exists(probeLibrary)) << probeLibrary.toStdString();
    runner.SetEnvironment(QStringLiteral("LD_PRELOAD"), probeLibrary);
    runner.SetEnvironment(QStringLiteral("QELLAN_LAYOUT_PROBE"), probe);
    const int client = runner.Start();
    ASSERT_GT(runner.ProcessId(client), 0);

    QProcess tour;
    tour.setProcessChannelMode(QProcess::MergedChannels);
    tour.start(QStringLiteral("/usr/bin/python3"),
               {TPeerProcess::SourceDir() + QStringLiteral("/tests/peers/demo/tour.py"), QStringLiteral("--display"),
                display.Display(), QStringLiteral("--log"), runner.LogFile(), QStringLiteral("--demo"), demoJson,
                QStringLiteral("--out"), out, QStringLiteral("--pid"), QString::number(runner.ProcessId(client)),
                QStringLiteral("--probe"), probe});
    ASSERT_TRUE(tour.waitForStarted(30000));
    const bool ended = tour.waitForFinished(kTourMs);
    const std::string said = QString::fromUtf8(tour.readAll()).toStdString();
    if (!ended) tour.kill();
    ASSERT_TRUE(ended) << said;
    ASSERT_EQ(tour.exitStatus(), QProcess::NormalExit) << said;
    EXPECT_EQ(tour.exitCode(), 0) << said << "\n" << runner.ReadLog().right(4000).toStdString();

    // Step 6: the window's own end.
    EXPECT_EQ(runner.Signal(client, SIGTERM), 0) << runner.ReadLog().right(4000).toStdString();

    // The back end saw the look-up, the sign-in and the join of room "42" by the room, in
    // that order.
    const QStringList endpoints = Endpoints(world.Backend());
    const qsizetype exists = endpoints.indexOf(QStringLiteral("users/exists"));
    const qsizetype login = endpoints.indexOf(QStringLiteral("users/login"));
    const qsizetype join = endpoints.indexOf(QStringLiteral("rooms/join"));
    EXPECT_TRUE(exists >= 0 && exists < login && login < join) << endpoints.join(QStringLiteral(", ")).toStdString();
    const QList<QJsonObject> joins = world.Backend().Requests(QStringLiteral("rooms/join"), QStringLiteral("POST"));
    ASSERT_FALSE(joins.isEmpty());
    EXPECT_EQ(joins.first().value(QStringLiteral("json")).toObject().value(QStringLiteral("room_id")).toString(),
              QStringLiteral("42"));

    // The error paths asked the back end too: the wrong password, then the unknown address.
    EXPECT_EQ(endpoints.count(QStringLiteral("users/login")), 2) << endpoints.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(endpoints.count(QStringLiteral("users/exists")), 3) << endpoints.join(QStringLiteral(", ")).toStdString();
    for (const char* name : {"login.png", "login-typed.png", "password.png", "wrong-password.png", "empty-address.png",
                             "account.png", "rooms.png", "table.png"})
        EXPECT_TRUE(QFile::exists(out + QLatin1Char('/') + QLatin1String(name))) << name;
    // The table once more, read by Qt rather than by the driver.
    const std::optional<QSize> size = TDemoScreens::LastScreenSize(runner.ReadLog());
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(TDemoScreens::TableFailures(QImage(out + QStringLiteral("/table.png")), *size).join(QStringLiteral("; ")).toStdString(), "");
}
}  // namespace
