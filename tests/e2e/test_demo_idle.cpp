// ctest: one process per case
// ctest: cost 14
// The real program at the demo table on a display of its own (xcb, no window manager), left
// without input: it works only when something is due, so over a quiet stretch its CPU time
// stays a small share of the wall time, at the table and after the table has ended. CPU time
// is read from /proc, so a loaded machine slows the program without failing the check.
#include "c_tdemoworld.h"
#include "c_tprogramrunner.h"
#include "c_txvfb.h"
#include "tchannels.h"
#include "testsupport.h"
#include "tpeerprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

namespace DemoIdleCheck {
// Sign-in, join and the table's start on a loaded machine.
constexpr int kJoinMs = 180000;
// The quiet stretch measured.
constexpr int kIdleMs = 5000;
// A client that sleeps between its 30 ms steps uses about 1 % of a core here; one that spins
// uses all of it.
constexpr double kMaxShare = 0.10;

bool Eventually(const std::function<bool()>& condition, int timeoutMs)
{
    return TPeerProcess::WaitUntil(condition, timeoutMs);
}

// User and system time of a process, in seconds; -1 when it cannot be read.
double CpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces: the fields counted from after its ")".
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The program's share of one core over the quiet stretch; -1 when it cannot be read.
double IdleShare(qint64 pid)
{
    const double before = CpuSeconds(pid);
    QElapsedTimer wall;
    wall.start();
    QThread::msleep(kIdleMs);
    const double after = CpuSeconds(pid);
    if (before < 0 || after < 0) return -1;
    return (after - before) / (double(wall.elapsed()) / 1000.0);
}

class DemoIdle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(C_TXvfb::MissingTools().join(QStringLiteral(", ")).toStdString(), "") << "missing";
        ASSERT_TRUE(m_world.Start()) << m_world.ErrorText().toStdString();
    }

    C_TDemoWorld m_world;
};

TEST_F(DemoIdle, AtTheTableAndAfterItEndsTheProgramSleeps)
{
    C_TXvfb display;
    QString error;
    ASSERT_TRUE(display.Start(error)) << error.toStdString();
    C_TProgramRunner runner(TestSupport::HomeDir() + QStringLiteral("/idle-home"));
    ASSERT_TRUE(m_world.PrepareHome(runner.Root(), true)) << m_world.ErrorText().toStdString();
    runner.SetEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    runner.SetEnvironment(QStringLiteral("DISPLAY"), display.Display());
    runner.SetEnvironment(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    runner.SetEnvironment(QStringLiteral("QELLAN_DEPLOYMENT_JSON"), m_world.DeploymentPath());
    const int program = runner.Start({QStringLiteral("qellan://?code=") + C_TDemoWorld::RoomCode()});
    const qint64 pid = runner.ProcessId(program);
    ASSERT_GT(pid, 0);
    const auto context = [&] { return runner.ReadLog().right(4000).toStdString(); };

    // Seated: the window is named after the room, and the peer has the end of the table's
    // initialisation.
    const QString title = QStringLiteral("Qellan - ") + C_TDemoWorld::RoomCode();
    ASSERT_TRUE(Eventually(
        [&] {
            const QString window = display.FindWindow(QStringLiteral("^") + QRegularExpression::escape(title) + QStringLiteral("$"));
            return !window.isEmpty() && !m_world.Rooms().Frames(119).isEmpty();
        },
        kJoinMs))
        << context();
    const double atTable = IdleShare(pid);
    ASSERT_GE(atTable, 0);
    EXPECT_LE(atTable, kMaxShare) << "share of a core at the table: " << atTable;

    // The room servers go, and with them the table: the stretch measured holds its end.
    for (int channel : {TChannel::kLogical, TChannel::kAudio, TChannel::kVideo, TChannel::kFile})
        ASSERT_TRUE(m_world.Rooms().Ok(QStringLiteral("close"), {{QStringLiteral("channel"), channel}})) << channel;
    ASSERT_TRUE(m_world.Rooms().WaitForEvent(QStringLiteral("close"), TChannel::kLogical)) << context();
    const double afterTable = IdleShare(pid);
    ASSERT_GE(afterTable, 0);
    EXPECT_LE(afterTable, kMaxShare) << "share of a core after the table: " << afterTable;
    std::printf("share of a core idle: %.3f at the table, %.3f after it\n", atTable, afterTable);

    EXPECT_EQ(runner.Signal(program, SIGTERM), 0) << context();
}
}  // namespace DemoIdleCheck
