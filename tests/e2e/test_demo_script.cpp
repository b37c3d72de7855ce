// ctest: one process per case
// ctest: cost 12
// The demo script (scripts/demo.sh) without a display, as the run command calls it on such a
// machine, against the built tree: it takes the tour on a private Xvfb and prints the
// screenshots' paths, and it leaves none of its processes behind, neither after the tour nor
// after a Ctrl-C, which ends the client before the world's launcher.
#include "c_txvfb.h"
#include "tdemoscreens.h"
#include "tpeerprocess.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {
constexpr int kDemoRunMs = 270000;
constexpr int kDemoEndMs = 90000;
const QString kStars(47, QLatin1Char('*'));

class DemoScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString test = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_folder = qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/tests/output/demo_script_") + test;
        // The script clears only a folder of its own: start from none.
        QDir(m_folder).removeRecursively();
    }
    void TearDown() override
    {
        if (m_script.state() == QProcess::NotRunning) return;
        m_script.kill();
        m_script.waitForFinished(10000);
    }

    void StartScript() { StartScript(m_script); }
    // Without a display unless one is given; arguments after the script.
    void StartScript(QProcess& script, const QStringList& arguments = {}, const QString& display = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        if (!display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QELLAN_BUILD_DIR"), qEnvironmentVariable("QELLAN_BINARY_DIR"));
        env.insert(QStringLiteral("QELLAN_DEMO_DIR"), m_folder);
        script.setProcessEnvironment(env);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral("bash"), QStringList{TPeerProcess::SourceDir() + QStringLiteral("/scripts/demo.sh")} + arguments);
        ASSERT_TRUE(script.waitForStarted(30000));
    }
    // Every file of the demo folder.
    QStringList FolderFiles() const
    {
        QStringList out;
        QDirIterator it(m_folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) out << it.next();
        return out;
    }
    QString Output()
    {
        m_output += QString::fromUtf8(m_script.readAll());
        return m_output;
    }
    QString ClientLog() const
    {
        QFile file(m_folder + QStringLiteral("/home/.local/share/Qellan/Qellan/Log/Log-0.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The script's own children by name ("client", "launcher", "xvfb"), from its pid file.
    QMap<QString, qint64> ScriptPids() const
    {
        QMap<QString, qint64> pids;
        QFile file(m_folder + QStringLiteral("/pids"));
        if (!file.open(QIODevice::ReadOnly)) return pids;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            if (parts.size() == 2) pids.insert(QString::fromLatin1(parts[0]), parts[1].toLongLong());
        }
        return pids;
    }
    // The two peers the launcher started, from its demo.json.
    QList<qint64> PeerPids() const
    {
        QFile file(m_folder + QStringLiteral("/world/demo.json"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QJsonObject demo = QJsonDocument::fromJson(file.readAll()).object();
        QList<qint64> pids;
        for (const QJsonValue& pid : demo.value(QStringLiteral("pids")).toArray()) pids << qint64(pid.toDouble());
        return pids;
    }
    ::testing::AssertionResult NothingLeft() const
    {
        QStringList left;
        const QMap<QString, qint64> pids = ScriptPids();
        for (const QString& name : {QStringLiteral("client"), QStringLiteral("launcher"), QStringLiteral("xvfb")}) {
            if (!pids.contains(name)) left << name + QStringLiteral(" never recorded");
            else if (TDemoScreens::Alive(pids.value(name))) left << name + QStringLiteral(" runs");
        }
        const QList<qint64> peers = PeerPids();
        if (peers.size() != 2) left << QStringLiteral("%1 peer pids in demo.json").arg(peers.size());
        for (qint64 pid : peers)
            if (TDemoScreens::Alive(pid)) left << QStringLiteral("peer %1 runs").arg(pid);
        if (left.isEmpty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << left.join(QStringLiteral(", ")).toStdString();
    }

    QString m_folder;
    QProcess m_script;
    QString m_output;
};

TEST_F(DemoScript, HeadlessRunTakesTheTourPrintsThePicturesAndLeavesNoProcess)
{
    StartScript();
    const bool ended = m_script.waitForFinished(kDemoRunMs);
    ASSERT_TRUE(ended) << Output().toStdString();
    ASSERT_EQ(m_script.exitStatus(), QProcess::NormalExit);
    const std::string said = Output().toStdString();
    EXPECT_EQ(m_script.exitCode(), 0) << said << "\n" << ClientLog().right(4000).toStdString();
    EXPECT_TRUE(Output().contains(QStringLiteral("demo@example.test"))) << said;
    EXPECT_TRUE(Output().contains(QStringLiteral("Demo1234"))) << said;
    EXPECT_TRUE(Output().contains(QStringLiteral("Ctrl-C"))) << said;

    QMap<QString, QString> pictures;
    static const QRegularExpression line(QStringLiteral("^(login|login-typed|password|wrong-password|empty-address|account|rooms|table)\\.png: (\\S.*)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(Output()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pictures.insert(m.captured(1), m.captured(2).trimmed());
    }
    ASSERT_EQ(pictures.keys().join(QLatin1Char(' ')).toStdString(),
              "account empty-address login login-typed password rooms table wrong-password")
        << said;
    for (const QString& path : pictures) {
        EXPECT_TRUE(path.startsWith(qEnvironmentVariable("QELLAN_BINARY_DIR"))) << path.toStdString();
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    }
    const std::optional<QSize> size = TDemoScreens::LastScreenSize(ClientLog());
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(TDemoScreens::TableFailures(QImage(pictures.value(QStringLiteral("table"))), *size).join(QStringLiteral("; ")).toStdString(), "");

    EXPECT_TRUE(NothingLeft());
}

// A second start while one runs would clear the running demo's folder under it: it refuses,
// names the running demo, and leaves every one of its files as it was.
TEST_F(DemoScript, ASecondStartIsRefusedAndTheRunningDemoKeepsItsFiles)
{
    StartScript();
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] { return Output().contains(QStringLiteral("Demo world running")); }, kDemoRunMs))
        << Output().toStdString();
    const QStringList before = FolderFiles();
    ASSERT_TRUE(before.contains(m_folder + QStringLiteral("/.qellan-demo"))) << before.join(QLatin1Char('\n')).toStdString();

    QProcess second;
    StartScript(second);
    ASSERT_TRUE(second.waitForFinished(kDemoEndMs));
    const QString said = QString::fromUtf8(second.readAll());
    EXPECT_EQ(second.exitCode(), 2) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("demo: a demo is already running in ") + m_folder +
                              QStringLiteral(" (pid %1)").arg(m_script.processId())))
        << said.toStdString();
    // Nothing of the running demo went.
    for (const QString& path : before) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();

    // The first goes on to its end as before.
    ASSERT_TRUE(m_script.waitForFinished(kDemoRunMs)) << Output().toStdString();
    EXPECT_EQ(m_script.exitCode(), 0) << Output().toStdString();
    EXPECT_TRUE(NothingLeft());
}

// The second account beside a running demo: without one it says so; with one (its window on
// a display, so it waits for its user) the guest takes the tour on a display of its own, joins
// by the code and sees the blue box where the world placed it; both end and leave nothing.
TEST_F(DemoScript, AGuestJoinsTheRunningDemoOnlyAndSeesItsTable)
{
    QProcess lone;
    StartScript(lone, {QStringLiteral("--guest")});
    ASSERT_TRUE(lone.waitForFinished(kDemoEndMs));
    const QString loneSaid = QString::fromUtf8(lone.readAll());
    EXPECT_EQ(lone.exitCode(), 2) << loneSaid.toStdString();
    EXPECT_TRUE(loneSaid.contains(QStringLiteral("demo: no demo is running in ") + m_folder)) << loneSaid.toStdString();

    C_TXvfb display;
    QString error;
    ASSERT_TRUE(display.Start(error)) << error.toStdString();
    StartScript(m_script, {}, display.Display());
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] { return Output().contains(QStringLiteral("Demo world running")); }, kDemoRunMs))
        << Output().toStdString();

    QProcess guest;
    StartScript(guest, {QStringLiteral("--guest")});
    ASSERT_TRUE(guest.waitForFinished(kDemoRunMs));
    const QString said = QString::fromUtf8(guest.readAll());
    const QString guestLog = m_folder + QStringLiteral("/guest/home/.local/share/Qellan/Qellan/Log/Log-0.txt");
    QFile logFile(guestLog);
    const QString log = logFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(logFile.readAll()) : QString();
    ASSERT_EQ(guest.exitCode(), 0) << said.toStdString() << "\n" << log.right(4000).toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("guest@example.test"))) << said.toStdString();
    const QString table = m_folder + QStringLiteral("/shots/guest-table.png");
    EXPECT_TRUE(said.contains(QStringLiteral("guest-table.png: ") + table)) << said.toStdString();

    // The blue box, 150 above the table's centre, where the world placed it and nobody moved it.
    const QImage picture(table);
    const std::optional<QSize> size = TDemoScreens::LastScreenSize(log);
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(TDemoScreens::TableFailures(picture, *size).join(QStringLiteral("; ")).toStdString(), "");
    const QPoint box(size->width() / 2, size->height() / 2 - 150);
    ASSERT_TRUE(picture.valid(box));
    EXPECT_EQ(picture.pixelColor(box).name().toStdString(), "#0000ff");
    // The guest's files are its own: the demo's log is still the demo user's.
    EXPECT_FALSE(ClientLog().contains(QStringLiteral("guest@example.test")));

    ASSERT_EQ(::kill(static_cast<pid_t>(m_script.processId()), SIGTERM), 0);
    ASSERT_TRUE(m_script.waitForFinished(kDemoEndMs)) << Output().toStdString();
    EXPECT_EQ(m_script.exitCode(), 143) << Output().toStdString();
    const QMap<QString, qint64> pids = ScriptPids();
    for (const QString& name : {QStringLiteral("client"), QStringLiteral("launcher")})
        EXPECT_FALSE(TDemoScreens::Alive(pids.value(name))) << name.toStdString();
    for (qint64 pid : PeerPids()) EXPECT_FALSE(TDemoScreens::Alive(pid)) << pid;
    QFile guestPids(m_folder + QStringLiteral("/guest/pids"));
    ASSERT_TRUE(guestPids.open(QIODevice::ReadOnly));
    for (const QByteArray& line : guestPids.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2) {
            EXPECT_FALSE(TDemoScreens::Alive(parts[1].toLongLong())) << line.toStdString();
        }
    }
}

TEST_F(DemoScript, CtrlCEndsTheClientFirstThenTheWorldAndLeavesNoProcess)
{
    StartScript();
    qint64 client = 0;
    // The client has started its core once the home screen shows the login.
    ASSERT_TRUE(TPeerProcess::WaitUntil(
        [&] {
            client = ScriptPids().value(QStringLiteral("client"));
            return client > 0 && ClientLog().contains(QStringLiteral("<SCRIPT> HOME > login panel"));
        },
        kDemoRunMs))
        << Output().toStdString();
    const qint64 launcher = ScriptPids().value(QStringLiteral("launcher"));
    const QList<qint64> peers = PeerPids();
    ASSERT_GT(launcher, 0);
    ASSERT_EQ(peers.size(), 2);

    ASSERT_EQ(::kill(static_cast<pid_t>(m_script.processId()), SIGINT), 0);
    // Sampled until the script ends: the world must outlive the client.
    QStringList early;
    QElapsedTimer timer;
    timer.start();
    while (m_script.state() != QProcess::NotRunning && timer.elapsed() < kDemoEndMs) {
        if (TDemoScreens::Alive(client)) {
            if (!TDemoScreens::Alive(launcher)) early << QStringLiteral("launcher");
            for (qint64 pid : peers)
                if (!TDemoScreens::Alive(pid)) early << QStringLiteral("peer %1").arg(pid);
        }
        m_script.waitForFinished(5);
    }
    ASSERT_EQ(m_script.state(), QProcess::NotRunning) << Output().toStdString();
    early.removeDuplicates();
    EXPECT_TRUE(early.isEmpty()) << "ended while the client still ran: " << early.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(m_script.exitCode(), 130) << Output().toStdString();

    // The client's orderly end: the shutdown line, then the counters between their stars last.
    const QStringList lines = ClientLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    int shut = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].endsWith(QStringLiteral("C_TMain::Shut() > Shut"))) shut = i;
    ASSERT_GE(shut, 0) << ClientLog().right(4000).toStdString();
    QList<int> stars;
    for (int i = shut + 1; i < lines.size(); ++i)
        if (lines[i].endsWith(QStringLiteral("> ") + kStars)) stars << i;
    ASSERT_EQ(stars.size(), 2) << ClientLog().right(4000).toStdString();
    EXPECT_EQ(stars.last(), lines.size() - 1) << lines.last().toStdString();

    EXPECT_TRUE(NothingLeft());
}
}  // namespace
