// ctest: cost 9
// The real program signs in from its stored credentials against the fake back end: a HOME of
// its own, the back end's address in network.conf, the peer's test CA in the deployment
// settings. Every wait is a bounded poll of the peer's record or of the program's end.
#include "c_tstoredsignintest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <csignal>
#include <memory>

namespace {
QString Str(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}
}  // namespace

class SignInEndToEnd : public C_TStoredSignInTest
{
protected:

    // "METHOD endpoint" of the requests but the event-log posts.
    QStringList Requests()
    {
        QStringList out;
        for (const QJsonObject& r : m_peer.Record())
            if (Str(r, "endpoint") != QLatin1String("logs")) out << Str(r, "method") + " " + Str(r, "endpoint");
        return out;
    }

    QStringList LogKeys()
    {
        QStringList out;
        for (const QJsonObject& r : m_peer.Requests("logs")) {
            const QJsonObject log = r.value("json").toObject().value("log").toObject();
            out << Str(log, "key") + "=" + Str(log, "value");
        }
        return out;
    }

    // One run: start, wait until the sign-in is over (the controller then joins the contact
    // server, which only a signed-in controller does), then SIGTERM. The exit code.
    int RunUntilSignedIn()
    {
        const int index = m_runner->Start();
        const bool joined = C_TBackendPeer::WaitUntil(
            [&] { return !m_peer.Requests("users/joincontact").isEmpty(); }, 90000);
        EXPECT_TRUE(joined) << Requests().join(", ").toStdString() << "\n" << m_runner->ReadLog().toStdString();
        return m_runner->Signal(index, SIGTERM);
    }
};

TEST_F(SignInEndToEnd, TheProgramSignsInFromItsStoredCredentialsAndQuitsCleanly)
{
    ASSERT_EQ(RunUntilSignedIn(), 0) << m_runner->ReadLog().toStdString();

    // Before the sign-in the start asks for a newer script library and checks the version.
    QStringList requests = Requests();
    EXPECT_EQ(requests.mid(0, 2), QStringList({"POST packages/getlastversion",
                                               "GET packages/Qellan_Gorvane_WIN/upgrade/1.6.8.5679/5.2"}));
    requests = requests.filter(QRegularExpression(QStringLiteral("^(?!\\S+ packages/)")));
    EXPECT_EQ(requests.mid(0, 8), QStringList({"POST users/login", "POST rooms/list", "POST rooms/getuseravatar",
                                                 "POST rooms/getroomlogo", "POST rooms/getroomlogo",
                                                 "POST rooms/getroomlogo", "GET catalogs/NoluFree",
                                                 "GET users/readaccount"}));
    const QList<QJsonObject> logins = m_peer.Requests("users/login");
    ASSERT_FALSE(logins.isEmpty());
    EXPECT_TRUE(logins[0].value("auth_ok").toBool());
    const QStringList keys = LogKeys();
    EXPECT_TRUE(keys.contains("LOGIN=u1")) << keys.join(", ").toStdString();
    // The stop is logged synchronously, before the program ends.
    bool stopped = false;
    for (const QString& key : keys) stopped = stopped || key.startsWith("STOP=");
    EXPECT_TRUE(stopped) << keys.join(", ").toStdString();

    EXPECT_EQ(TestSupport::StoredValue(ClientConf(), "uid"), "u1");
    EXPECT_EQ(TestSupport::ReadFile(Data("cache/526f6f6d2337")), TestSupport::RoomLogo(7));
    EXPECT_EQ(TestSupport::ReadFile(Data("cache/526f6f6d2338")), TestSupport::RoomLogo(8));
    EXPECT_EQ(TestSupport::ReadFile(Data("cache/526f6f6d2339")), TestSupport::RoomLogo(9));
    EXPECT_EQ(TestSupport::ReadFile(Data("cache/557365722331613262")), TestSupport::UserAvatar());

    // No secret the world handed out reaches the log.
    const QString log = m_runner->ReadLog();
    ASSERT_FALSE(log.isEmpty());
    for (const char* secret : {"Secret12", "tok-1", "ctok-ann-5f1e", "ckey-ann-77b2"})
        EXPECT_FALSE(log.contains(QLatin1String(secret))) << secret;
}

TEST_F(SignInEndToEnd, ASecondRunFetchesNoPictureItAlreadyHas)
{
    ASSERT_EQ(RunUntilSignedIn(), 0) << m_runner->ReadLog().toStdString();
    ASSERT_EQ(m_peer.Requests("rooms/getroomlogo").size(), 3);
    ASSERT_TRUE(m_peer.Reset());

    ASSERT_EQ(RunUntilSignedIn(), 0) << m_runner->ReadLog().toStdString();
    EXPECT_EQ(m_peer.Requests("users/readaccount").size(), 1);
    EXPECT_TRUE(m_peer.Requests("rooms/getroomlogo").isEmpty());
    EXPECT_TRUE(m_peer.Requests("rooms/getuseravatar").isEmpty());
}
