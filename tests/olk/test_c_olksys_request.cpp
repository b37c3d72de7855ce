// OLK.Sys.Request against the back-end peer, from the document world's package: the request
// as the peer records it, and the answer as event 69 (RequestResult).
#include "c_tdocworld.h"

#include "c_tbackendpeer.h"
#include "c_teventmanager.h"
#include "c_tsharedbackendpeer.h"
#include "tscripteventtypes.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {
// The scripts run in the document world while one back-end peer, shared by the whole suite,
// receives their HTTP requests. A test tells the peer what to answer on a path, sends the request
// from script and polls the event manager until the result is posted. Only then does it read the
// peer's record of the request. The script globals names and values, made before each test, are
// the header lists that the requests pass.
class OLKSysRequest : public C_TDocWorld
{
protected:
    static void SetUpTestSuite() { C_TSharedBackendPeer::StartSuite(); }
    static void TearDownTestSuite() { C_TSharedBackendPeer::EndSuite(); }

    void SetUp() override
    {
        C_TDocWorld::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // code below would run on a half-built world.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(C_TSharedBackendPeer::ResetAsApiHost()) << C_TSharedBackendPeer::ErrorText().toStdString();
        ASSERT_EQ(Run("names = OLK.StringList() names:append('X-A') values = OLK.StringList() values:append('1')"), QString());
        Log();
    }
    // gtest calls this even when SetUp failed. The world is torn down while the peer's deployment
    // is still in place, and that is restored afterwards.
    void TearDown() override
    {
        C_TDocWorld::TearDown();
        C_TBackendPeer::RestoreDeployment();
    }
    // The (number, status, text) of every event 69 posted so far.
    QStringList Results() const
    {
        QStringList out;
        for (const TEvent& e : m_main->GetEventManager()->GetPosted())
            if (e.m_type == TScriptEvent::RequestResult)
                out << QStringLiteral("%1 %2 %3").arg(e.m_value).arg(e.m_value2).arg(e.m_text);
        return out;
    }

    C_TBackendPeer& m_peer = C_TSharedBackendPeer::Peer();
};

TEST_F(OLKSysRequest, APostCarriesTheScriptsHeadersAndBodyAndItsAnswerComesBack)
{
    const QJsonObject step{{"status", 200}, {"base64", QString::fromLatin1(QByteArray("answer").toBase64())}};
    ASSERT_TRUE(m_peer.Script(QStringLiteral("/hook"), QJsonArray{step}));
    const QByteArray url = m_peer.Url(QStringLiteral("/hook")).toUtf8();
    EXPECT_EQ(Eval("OLK.Sys.Request('" + url + "', 'post', names, values, '{}')"), "1");
    // The script call has returned only the request's number; the answer arrives later, so the
    // posted events are polled.
    ASSERT_TRUE(C_TBackendPeer::WaitUntil([&] { return !Results().isEmpty(); }));
    EXPECT_EQ(Results(), QStringList{"1 200 answer"});
    const QList<QJsonObject> requests = m_peer.Requests(QStringLiteral("/hook"), QStringLiteral("POST"));
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject headers = requests[0].value("headers").toObject();
    EXPECT_EQ(headers.value("X-A").toString(), "1");
    EXPECT_EQ(headers.value("Content-Type").toString(), "application/json");
    EXPECT_EQ(requests[0].value("body").toString(), "{}");

    // The next accepted request takes the next number; unequal lists reach nobody.
    ASSERT_EQ(Run("three = OLK.StringList() three:append('a') three:append('b') three:append('c') "
                  "two = OLK.StringList() two:append('1') two:append('2')"),
              QString());
    // Three names against two values give 0 and use up no number, so the GET below gets 2, not 3.
    EXPECT_EQ(Eval("OLK.Sys.Request('" + url + "', 'post', three, two, '{}')"), "0");
    EXPECT_EQ(Eval("OLK.Sys.Request('" + url + "', 'GET', names, values, '')"), "2");
    // Results() lists the first answer again, hence two. Waiting for the later GET also gives a
    // wrongly sent POST time to show up in the count below.
    ASSERT_TRUE(C_TBackendPeer::WaitUntil([&] { return Results().size() >= 2; }));
    EXPECT_EQ(m_peer.Requests(QStringLiteral("/hook"), QStringLiteral("POST")).size(), 1);
}
}  // namespace
