// The client program's diagnostics and interface size, as a user's start sees them: the
// stored "GuiScale" becomes Qt's scale factor unless the environment has one, the
// crash-dump key is made on the first start and found on the next, and a crash of the
// running program leaves its dump where the key points.
#include "c_tprogramruntest.h"

#include <QDir>
#include <QSettings>

#include <csignal>

namespace {
class QellanDiagnostics : public C_TProgramRunTest
{
};
}  // namespace

TEST_F(QellanDiagnostics, TheStoredGuiScaleSizesTheScreenUnlessTheEnvironmentSaysOtherwise)
{
    struct Case
    {
        const char* what;
        const char* file;
        const char* variable;  // null: none in the program's environment
        const char* screen;
    };
    const Case cases[] = {
        {"stored 2", "2", nullptr, "C_TMain::Init() > Screen Index 0 width: 400 height: 300"},
        {"stored 2, the user's own factor 1", "2", "1", "C_TMain::Init() > Screen Index 0 width: 800 height: 600"},
        {"stored junk", "abc", nullptr, "C_TMain::Init() > Screen Index 0 width: 800 height: 600"},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString root = m_root + QStringLiteral("/run%1").arg(row++);
        ASSERT_TRUE(QDir().mkpath(root));
        C_TProgramRunner runner(root);
        if (c.variable) runner.SetEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(c.variable));
        TestSupport::WriteFile(runner.UserDataFolder() + QStringLiteral("GuiScale"), c.file);

        const int index = runner.Start();
        ASSERT_TRUE(runner.WaitForLaunchLine(1, kStartEnd)) << runner.ReadLog().toStdString();
        const QString log = runner.ReadLog();
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.screen) + QStringLiteral("\r\n"))) << log.toStdString();
        EXPECT_EQ(runner.Signal(index, SIGTERM), 0);
    }
}

TEST_F(QellanDiagnostics, TheFirstStartMakesTheCrashKeyAndACrashLeavesItsDump)
{
    const int first = StartRunning();
    QString log = m_runner->ReadLog();
    const int admin = log.indexOf(QStringLiteral("<LOG1> C_TMain::InitAdmin()\r\n"));
    const int box = log.indexOf(QStringLiteral("<LOG1> C_TMain::InitBox()\r\n"));
    const int boxEnd = log.indexOf(QStringLiteral("<LOG1> C_TMain::InitBox() > end\r\n"));
    EXPECT_GE(admin, 0) << log.toStdString();
    EXPECT_LT(admin, box);
    EXPECT_LT(box, boxEnd);
    EXPECT_FALSE(log.contains(QStringLiteral("User is admin")));
    const QString crash = m_runner->UserDataFolder() + QStringLiteral("Crash");
    QSettings hive(m_root + QStringLiteral("/common/Qellan/registry.conf"), QSettings::IniFormat);
    EXPECT_EQ(hive.value(QStringLiteral("SOFTWARE/Microsoft/Windows/Windows Error Reporting/LocalDumps/Qellan/DumpFolder"))
                  .toString(),
              crash);
    EXPECT_EQ(m_runner->Signal(first, SIGTERM), 0);

    // The next start finds the key, and installs the writer there.
    const int second = m_runner->Start();
    ASSERT_TRUE(m_runner->WaitForLaunchLine(2, kStartEnd)) << m_runner->ReadLog().toStdString();
    log = m_runner->ReadLog();
    EXPECT_TRUE(log.contains(QStringLiteral("<SIGNIFICANT> C_TMain::InitConf() User is admin\r\n"))) << log.toStdString();
    const qint64 pid = m_runner->ProcessId(second);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(m_runner->Signal(second, SIGSEGV), -2);
    const QString dump = crash + QStringLiteral("/Qellan.%1.dmp").arg(pid);
    const QByteArray text = TestSupport::ReadFile(dump);
    EXPECT_TRUE(text.startsWith("Qellan crash\nsignal 11\n")) << text.left(300).toStdString();
}
