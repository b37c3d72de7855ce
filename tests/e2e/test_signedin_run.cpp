// A signed-in client left running: the real program signs in from its stored credentials
// against the fake back end and runs its update step, which once signed in passes trace points
// every step. The program installs no call trace hook, so those points record nothing and the
// process does not grow however long it runs.
#include "c_tstoredsignintest.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <memory>

namespace {
// The program's timer runs one update step every 30 ms.
constexpr int kStepMs = 30;
// Measured: the resident size moves by 0-8 kB between the two readings. The bound allows 320
// bytes per step. A recording hook in the program grows it by only ~10 kB over 200 steps, below
// that noise: the hook's absence is checked on its own (TheProgramInstallsNoCallTraceHook).
constexpr qint64 kRssBoundKb = 64;

// VmRSS of the process in kB, -1 when it cannot be read.
qint64 ResidentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QRegularExpression line(QStringLiteral("^VmRSS:\\s+(\\d+) kB$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Sleeps until `ms` have passed since the timer started.
void SleepUntil(const QElapsedTimer& timer, qint64 ms)
{
    while (timer.elapsed() < ms) QThread::msleep(10);
}
}  // namespace

class SignedInRun : public C_TStoredSignInTest
{
};

// The hook can only be installed through C_TCallTrace::Set, and only by an implementation of
// I_TCallTrace: neither is in the program.
TEST_F(SignedInRun, TheProgramInstallsNoCallTraceHook)
{
    const QString source = qEnvironmentVariable("QELLAN_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty());
    QStringList setters;
    int files = 0;
    for (const char* folder : {"plateform", "launcher", "filepicker"}) {
        QDirIterator it(source + QLatin1Char('/') + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++files;
            if (path.endsWith(QLatin1String("/utils/c_tcalltrace.h"))) continue;  // where Set is defined
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            if (file.readAll().contains("C_TCallTrace::Set")) setters << path;
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_TRUE(setters.isEmpty()) << setters.join(", ").toStdString();

    // A class implementing the hook brings the interface's type name into the binary.
    QFile binary(qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/Qellan"));
    ASSERT_TRUE(binary.open(QIODevice::ReadOnly)) << binary.fileName().toStdString();
    const QByteArray bytes = binary.readAll();
    ASSERT_TRUE(bytes.contains(QByteArray("C_TMain")));
    EXPECT_FALSE(bytes.contains(QByteArray("12I_TCallTrace", 15)));  // with its closing zero
    EXPECT_FALSE(bytes.contains(QByteArray("C_TCallTraceRecorder")));
}

TEST_F(SignedInRun, TwoHundredStepsLeaveTheResidentMemoryWhereTenLeftIt)
{
    const int index = m_runner->Start();
    const qint64 pid = m_runner->ProcessId(index);
    ASSERT_GT(pid, 0);
    // Only a signed-in controller asks to join its contact server: from here on every step
    // passes its trace points.
    ASSERT_TRUE(C_TBackendPeer::WaitUntil([&] { return !m_peer.Requests("users/joincontact").isEmpty(); }, 90000))
        << m_runner->ReadLog().toStdString();
    QElapsedTimer signedIn;
    signedIn.start();

    SleepUntil(signedIn, 10 * kStepMs);
    const qint64 afterTen = ResidentKb(pid);
    // A timer that falls behind runs fewer steps in the time: 200 steps with a seventh to spare.
    SleepUntil(signedIn, 200 * kStepMs * 7 / 6);
    ASSERT_TRUE(m_runner->IsRunning(index)) << m_runner->ReadLog().toStdString();
    const qint64 afterTwoHundred = ResidentKb(pid);

    EXPECT_EQ(m_runner->Signal(index, SIGTERM), 0) << m_runner->ReadLog().toStdString();
    ASSERT_GT(afterTen, 0);
    ASSERT_GT(afterTwoHundred, 0);
    EXPECT_LE(afterTwoHundred - afterTen, kRssBoundKb)
        << "VmRSS " << afterTen << " kB after 10 steps, " << afterTwoHundred << " kB after 200";
}
