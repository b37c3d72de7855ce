// The network-state thread stopped with the program while the helper runs. A file of its own:
// the case ends the program's components, and with them the process's log.
#include "c_tbackendclientfixture.h"
#include "c_tnetworkhelper.h"
#include "c_tnetworkmanager.h"
#include "c_tscriptedhelperprogram.h"

#include <QNetworkProxy>

class C_TNetworkStopTest : public C_TBackEndClientFixture
{
protected:
    void SetUp() override
    {
        C_TBackEndClientFixture::SetUp();
        C_TNetworkHelper::SetHelperPath(C_TScriptedHelperProgram::BuiltProgram());
        m_network = m_main->GetNetworkManager();
        ASSERT_NE(m_network, nullptr);
        m_network->SetProbeTimeoutMs(5000);
        m_network->SetHelperTimeoutMs(25000);
        m_network->Start();
        TestSupport::TakeLogLines();
    }

    void TearDown() override
    {
        if (m_network) m_network->Stop();
        C_TNetworkHelper::SetHelperPath(QString());
        C_TNetworkHelper::SetConfigurations(nullptr);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        C_TBackEndClientFixture::TearDown();
    }

    C_TNetworkManager* m_network = nullptr;
};

// A stop while the check waits for a helper that sleeps 60 s: the program is killed, the
// thread leaves run(), and the components the check uses can go.
TEST_F(C_TNetworkStopTest, StopDuringAHelperRunEndsTheThreadAndLeavesNoProcess)
{
    C_TScriptedHelperProgram helper(0, 60);
    m_network->ReCheckNow();
    ASSERT_TRUE(C_TBackendPeer::WaitUntil([&] { return C_TScriptedHelperProgram::ChildLeft(); }, 20000));
    m_main->Stop();
    EXPECT_TRUE(m_network->isFinished());
    EXPECT_FALSE(m_network->IsRunning());
    EXPECT_FALSE(C_TScriptedHelperProgram::ChildLeft());
    EXPECT_FALSE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), QStringLiteral("did not end within")));
    m_main->DeleteComponents();
    // Nothing the stopped thread could still reach is called now.
    EXPECT_FALSE(m_network->CheckHttpsAccessFromAnyThread());
}
