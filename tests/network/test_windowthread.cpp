// The window's thread through the paths that used to hold it on the network, against a fake
// back end that answers every request 500 ms late (or resets every connection): the sign-in,
// the start's proxy check with five dead override entries and ten contact statuses for ids
// that are no contact. A 10 ms timer on the thread notes the longest gap between its ticks.
#include "c_tbackendclientfixture.h"
#include "c_tcontactmanager.h"
#include "c_tnetworkhelper.h"
#include "c_tproxymanager.h"
#include "c_ttickgaps.h"
#include "tcontactworld.h"
#include "tlocalports.h"
#include "tloglevellines.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTimer>


class WindowThread : public C_TBackEndClientFixture
{
protected:
    void SetUp() override
    {
        C_TBackEndClientFixture::SetUp();
        C_TNetworkHelper::SetHelperPath(qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/NoluNetwork"));
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        ASSERT_TRUE(TestSupport::UseContactWorld(m_peer, {TestSupport::ClosedPort()}));
        // The process's first request loads the system's CA store from disk (about 150 ms,
        // once): no wait on the network, and not what this measures.
        ASSERT_TRUE(m_peer.SpendFirstReply()) << m_peer.ErrorText().toStdString();
        m_book = m_main->GetContactManager();
        m_main->SetConfString("NB_INVITE", "2");
        m_main->SetConfString("INVITE_1", "CR-bob");
        m_main->SetConfString("INVITE_2", "CR-zed");
        m_book->ContactsLoaded();
        TestLogLines::TakeLevelAndText();
    }

    void TearDown() override
    {
        m_peer.SetAnswerDelay(0);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        C_TNetworkHelper::SetHelperPath(QString());
        C_TBackEndClientFixture::TearDown();
    }

    // The three paths in turn, the thread's events running throughout.
    void RunThePaths(int expectedLogin)
    {
        EXPECT_EQ(m_be->Login(QStringLiteral("ann@example.test"), QStringLiteral("Secret12")), expectedLogin);
        C_TProxyManager* proxies = m_main->GetProxyManager();
        for (int i = 0; i < 5; ++i) {
            S_TProxyEntry entry;
            entry.m_host = QStringLiteral("127.0.0.1");
            entry.m_port = TestSupport::ClosedPort();
            proxies->AddProxy(entry);
        }
        EXPECT_FALSE(proxies->ApplyProxyWhileRunningEvents());
        for (quint64 id = 0x9000; id < 0x900a; ++id) m_book->SetContactStatus(id, 1);
        EXPECT_EQ(m_book->GetPendingLookups(), 10);
        EXPECT_TRUE(C_TBackendPeer::WaitUntil([&] { return m_book->GetPendingLookups() == 0; }, 60000));
    }

    C_TContactManager* m_book = nullptr;
};

TEST_F(WindowThread, ASlowBackEndLeavesNoGapOver100Milliseconds)
{
    ASSERT_TRUE(m_peer.SetAnswerDelay(500));
    C_TTickGaps gaps;
    RunThePaths(0);
    EXPECT_LE(gaps.Longest(), 100);

    // Every entry was tried in full, as before.
    const QStringList lines = TestLogLines::TakeLevelAndText();
    EXPECT_EQ(lines.filter("C_TProxyManager::SetAndCheckProxy() > failed, check network without proxy.").size(), 5);
    // Bob's answer was kept: the first id asks both invitations, each later one zed alone.
    EXPECT_EQ(m_peer.Requests("users/exists").size(), 11);
    EXPECT_TRUE(m_book->GetContacts().isEmpty());
}

// Reset connections: the first one marks the host failed and the access incomplete, as the
// result rule says, so the requests after it end at once; the thread keeps its bound.
TEST_F(WindowThread, ResetConnectionsLeaveNoGapOver100Milliseconds)
{
    ASSERT_TRUE(m_peer.Script("users/exists", C_TBackendPeer::Steps({QJsonObject{{"drop", true}, {"repeat", 1000}}})));
    ASSERT_TRUE(m_peer.Script("users/login", C_TBackendPeer::Steps({QJsonObject{{"drop", true}, {"repeat", 1000}}})));
    C_TTickGaps gaps;
    RunThePaths(m_be->Login(QStringLiteral("ann@example.test"), QStringLiteral("Secret12")));
    EXPECT_LE(gaps.Longest(), 100);
    EXPECT_TRUE(TestSupport::AnyLineContains(TestLogLines::TakeLevelAndText(),
                                             "C_THttp::ExecRequest() " + m_peer.Url("/api/users/login") + " Error "));
    EXPECT_TRUE(m_book->GetContacts().isEmpty());
}
