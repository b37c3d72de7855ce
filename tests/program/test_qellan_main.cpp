// The client program starts its home package "Main" from the installed script-library bundle,
// shuts it at the end, and goes on when the installed bundle is junk. Each case has a HOME of
// its own.
#include "c_tprogramruntest.h"
#include "tbundlemaker.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace {
class QellanMain : public C_TProgramRunTest
{
};
}  // namespace

// "Main" runs from the installed bundle, and its extraction goes at the end.
TEST_F(QellanMain, MainStartsFromTheInstalledBundleAndIsShutAtTheEnd)
{
    const int a = StartRunning();
    const QString folder = m_runner->UserDataFolder();
    const QString mainScript = folder + QStringLiteral("cache/ELFolder/Main/Main.lua");
    EXPECT_TRUE(m_runner->WaitForLogLine(QStringLiteral("***°°°+++--- InitLocal ---+++°°°***")));
    QString log = m_runner->ReadLog();
    EXPECT_TRUE(log.contains(QStringLiteral("C_TPackage() nlolk.dat Version 1.0.0\r\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("SYSTEM > Load script ") + mainScript)) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("C_TLUABridge::Init()")));
    EXPECT_FALSE(log.contains(QStringLiteral("LUA error")));
    EXPECT_TRUE(QFileInfo::exists(mainScript));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("cache/ELFolder/TLibraries/TSystem/OLK.lua")));

    ASSERT_EQ(m_runner->Signal(a, SIGTERM), 0);
    log = m_runner->ReadLog();
    EXPECT_TRUE(log.contains(QStringLiteral("***°°°+++--- Lua Shut ---+++°°°***")));
    EXPECT_TRUE(log.contains(QStringLiteral("SYSTEM > Unload script ") + mainScript));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("cache/ELFolder")));
    EXPECT_TRUE(log.contains(QStringLiteral("Instance (new/delete) counter 0 (1/1) class=C_TPackage")));
    EXPECT_TRUE(log.contains(QStringLiteral("Instance (new/delete) counter 0 (1/1) class=C_TLUABridge")));
}

TEST_F(QellanMain, WithABundleWithoutScriptsMainFailsAndTheProgramGoesOn)
{
    // A later version than the shipped one, so the start keeps it; it holds no script.
    TestSupport::WriteFile(Installed(), TestSupport::MakeBundleBytes({{"Main/version.info", "9.0.0"}}, "/Vantrel"));
    const int a = StartRunning();
    EXPECT_TRUE(m_runner->WaitForLogLine(QStringLiteral("the TInitLocal() LUA function doesn't exists")));
    const QString log = m_runner->ReadLog();
    EXPECT_TRUE(log.contains(QStringLiteral("C_TPackage() nlolk.dat Version 9.0.0\r\n"))) << log.toStdString();
    EXPECT_TRUE(m_runner->IsRunning(a));
    EXPECT_EQ(m_runner->Signal(a, SIGTERM), 0);
}
