#include "c_tcalltracerecorder.h"
#include "c_tnetworkmanager.h"
#include "testsupport.h"

#include <gtest/gtest.h>

TEST(NetworkManager, ResetOKLogsItsLineSetsTheFiveFlagsAndTellsTheGUI)
{
    C_TNetworkManager manager;
    EXPECT_TRUE(manager.HasFullAccess());
    manager.SetAllAccess(false);
    manager.m_checkOK = false;
    EXPECT_FALSE(manager.HasFullAccess());
    // One flag alone removes full access.
    manager.SetAllAccess(true);
    manager.m_dnsOK = false;
    EXPECT_FALSE(manager.HasFullAccess());
    manager.SetAllAccess(false);

    TestSupport::TraceClear();
    TestSupport::TakeLogLines();
    manager.ResetOK();

    EXPECT_TRUE(manager.m_networkOK);
    EXPECT_TRUE(manager.m_dnsOK);
    EXPECT_TRUE(manager.m_httpOK);
    EXPECT_TRUE(manager.m_httpsOK);
    EXPECT_TRUE(manager.m_checkOK);
    EXPECT_TRUE(manager.HasFullAccess());
    const QStringList lines = TestSupport::TakeLogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" <LOG1> C_TNetworkManager::ResetOK() - stop checking connection\r\n")))
        << lines[0].toStdString();
    EXPECT_EQ(TestSupport::Trace(), QStringList({QStringLiteral("C_TNetworkManager::ResetOK"),
                                                 QStringLiteral("C_TNetworkManager::NotifyUI")}));
}
