// The client program and its script-library bundle: the shipped "nlolk.dat" beside the
// program is installed into the user data folder at start, an installed copy is kept, and
// "Main" starts from the installed copy. Each case has a HOME of its own.
#include "c_tprogramruntest.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace {
QString ShippedBundle()
{
    return qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/nlolk.dat");
}

class QellanBundles : public C_TProgramRunTest
{
protected:
    void SetUp() override
    {
        C_TProgramRunTest::SetUp();
        ASSERT_TRUE(QFileInfo::exists(ShippedBundle())) << "the build packs nlolk.dat beside the program";
    }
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
