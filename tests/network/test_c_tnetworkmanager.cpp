// Checks of the network manager's stand-in: rewrite them when the network check is built.
#include "c_tcalltracerecorder.h"
#include "c_tnetworkmanager.h"
#include "c_ttestanswers.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {
void SetFlags(C_TNetworkManager& manager, bool ok)
{
    manager.m_networkOK = ok;
    manager.m_dnsOK = ok;
    manager.m_httpOK = ok;
    manager.m_httpsOK = ok;
}
}  // namespace

TEST(StandInNetworkManager, AnswersOnlineFromItsFourFlagsUnlessATestArmedAnAnswer)
{
    C_TNetworkManager manager;
    EXPECT_TRUE(manager.HasFullAccess());
    EXPECT_TRUE(manager.IsOnline());

    // One flag alone removes full access.
    std::atomic<bool> C_TNetworkManager::*const flags[] = {&C_TNetworkManager::m_networkOK, &C_TNetworkManager::m_dnsOK,
                                                          &C_TNetworkManager::m_httpOK, &C_TNetworkManager::m_httpsOK};
    for (auto flag : flags) {
        SetFlags(manager, true);
        manager.*flag = false;
        EXPECT_FALSE(manager.HasFullAccess());
        EXPECT_FALSE(manager.IsOnline());
    }

    // An armed answer stands for the flags, both ways.
    SetFlags(manager, true);
    TestSupport::Arm("C_TNetworkManager::HasFullAccess", false);
    EXPECT_FALSE(manager.HasFullAccess());
    EXPECT_FALSE(manager.IsOnline());
    SetFlags(manager, false);
    TestSupport::Arm("C_TNetworkManager::HasFullAccess", true);
    EXPECT_TRUE(manager.HasFullAccess());
    TestSupport::Disarm("C_TNetworkManager::HasFullAccess");
    EXPECT_FALSE(manager.HasFullAccess());
}

TEST(StandInNetworkManager, ResetOKLogsItsLineSetsTheFiveFlagsAndTellsTheGUI)
{
    C_TNetworkManager manager;
    SetFlags(manager, false);
    manager.m_checkOK = false;
    ASSERT_FALSE(manager.HasFullAccess());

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
