// ctest: one process per case
// (Each case checks the first synchronous reply of the process, which only a new process has.)
// The HTTP layer's first-reply rule against the fake back end: the process's first synchronous
// request that ends without a status marks its host failed whatever the network says, and one
// that ends with a status spends the rule.
#include "c_tbackendpeer.h"
#include "c_thttp.h"
#include "c_tcalltracerecorder.h"
#include "c_tmain.h"
#include "c_tnetworkmanager.h"
#include "s_thttprequest.h"
#include "s_thttpresult.h"
#include "tapihostpool.h"
#include "testsupport.h"
#include "tloglevellines.h"
#include "c_ttestseams.h"
#include "tcontrollerreset.h"

#include <QTimer>
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>

class C_THttpFirstReply : public ::testing::Test
{
protected:
    C_THttpFirstReply() { TestSupport::MarkHome(); }
    ~C_THttpFirstReply() override
    {
        m_http.reset();
        TestSupport::EndController();
    }
    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        ASSERT_TRUE(m_peer.StartAsApiHost()) << m_peer.ErrorText().toStdString();
        m_http = std::make_unique<C_THttp>();
        TestLogLines::TakeLevelAndText();
        TestSupport::TraceClear();
    }

    std::unique_ptr<s_THttpResult> Post(const QString& path, const char* json = "{}", int timeoutMs = 10000)
    {
        s_THttpRequest request(s_THttpRequest::kPost, path, cJSON_Parse(json));
        return std::unique_ptr<s_THttpResult>(m_http->ExecRequest(request, false, timeoutMs, false));
    }

    // 1 when a re-check cleared the access flags since the last call. Without Start nothing
    // restores them, so the case declares full access again to go on.
    int ReChecks()
    {
        C_TNetworkManager* network = m_main ? m_main->GetNetworkManager() : nullptr;
        if (!network || network->IsInterfaceFound()) return 0;
        network->ResetOK();
        return 1;
    }

    C_TMain* m_main = nullptr;
    C_TBackendPeer m_peer;
    std::unique_ptr<C_THttp> m_http;
};

TEST_F(C_THttpFirstReply, TheFirstRequestWithoutStatusMarksItsHostWhateverTheNetworkSays)
{
    // The network check turns the access off while the request waits, so only the
    // first-reply rule can mark the host.
    const auto dropWithAccessLost = [&] {
        TestSupport::Seams().SetFullAccess(true);
        QTimer::singleShot(0, [&] { TestSupport::Seams().SetFullAccess(false); });
        return Post(QStringLiteral("x"))->GetCode();
    };
    ASSERT_TRUE(m_peer.Script("x", C_TBackendPeer::Steps({QJsonObject{{"drop", true}, {"repeat", 20}}})));
    EXPECT_EQ(dropWithAccessLost(), 1);
    EXPECT_TRUE(IsApiHostFailed(0));
    EXPECT_EQ(ReChecks(), 0);

    ASSERT_TRUE(SetApiHosts({m_peer.Host()}));
    EXPECT_EQ(dropWithAccessLost(), 1);
    EXPECT_FALSE(IsApiHostFailed(0));
}

TEST_F(C_THttpFirstReply, AFirstRequestWithAStatusSpendsTheFirstReplyRule)
{
    ASSERT_EQ(Post(QStringLiteral("x"))->GetCode(), 404);
    EXPECT_FALSE(IsApiHostFailed(0));
    ASSERT_TRUE(m_peer.Script("x", C_TBackendPeer::Steps({QJsonObject{{"stall", true}}})));
    TestSupport::Seams().SetFullAccess(true);
    QTimer::singleShot(0, [&] { TestSupport::Seams().SetFullAccess(false); });
    EXPECT_EQ(Post(QStringLiteral("x"), "{}", 300)->GetCode(), 2);
    EXPECT_FALSE(IsApiHostFailed(0));
}
