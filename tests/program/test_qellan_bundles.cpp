// The client program and its script-library bundle: the shipped "nlolk.dat" beside the
// program is installed into the user data folder at start, an installed copy is kept, and
// "Main" starts from the installed copy. Each case has a HOME of its own.
#include "c_tprogramrunner.h"
#include "c_ttempfoldertest.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace {
constexpr char kStartEnd[] = "--------------C_TMain::Start() End ------------------------";

QString ShippedBundle()
{
    return qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/nlolk.dat");
}

class QellanBundles : public C_TTempFolderTest
{
protected:
    void SetUp() override
    {
        C_TTempFolderTest::SetUp();
        ASSERT_TRUE(QFileInfo::exists(ShippedBundle())) << "the build packs nlolk.dat beside the program";
        m_runner = std::make_unique<C_TProgramRunner>(m_root);
    }
    QString Installed() const { return m_runner->UserDataFolder() + QStringLiteral("nlolk.dat"); }
    int StartRunning()
    {
        const int index = m_runner->Start();
        EXPECT_TRUE(m_runner->WaitForLaunchLine(1, kStartEnd)) << m_runner->ReadLog().toStdString();
        return index;
    }
    std::unique_ptr<C_TProgramRunner> m_runner;
};
}  // namespace

TEST_F(QellanBundles, TheShippedBundleIsInstalledAtStart)
{
    ASSERT_FALSE(QFileInfo::exists(Installed()));
    const int a = StartRunning();
    EXPECT_EQ(TestSupport::ReadFile(Installed()), TestSupport::ReadFile(ShippedBundle()));
    ASSERT_EQ(m_runner->Signal(a, SIGTERM), 0);
    // Installed once, kept for the next start.
    EXPECT_EQ(TestSupport::ReadFile(Installed()), TestSupport::ReadFile(ShippedBundle()));
}

TEST_F(QellanBundles, AnInstalledJunkCopyIsKeptAndTheProgramGoesOn)
{
    const QByteArray junk = QByteArray("not a resource bundle\n").repeated(64);
    TestSupport::WriteFile(Installed(), junk);
    const int a = StartRunning();
    EXPECT_TRUE(m_runner->IsRunning(a));
    EXPECT_EQ(m_runner->Signal(a, SIGTERM), 0);
    EXPECT_EQ(TestSupport::ReadFile(Installed()), junk);
}
