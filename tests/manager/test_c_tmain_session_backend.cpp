// The controller's session lifecycle where it talks to the back end: the disconnect report
// and the end of a lost table, the banishment, the private meeting and the join of the
// user's own contact server, each against the fake back end with the test clock.
#include "c_tbackendpeer.h"
#include "c_ttestanswers.h"
#include "c_tcontactmanager.h"
#include "c_tcontactserver.h"
#include "c_tcontrollertest.h"
#include "c_thttp.h"
#include "c_tnetworkmanager.h"
#include "c_tnolube.h"
#include "c_tprocotolservermanager.h"
#include "c_troom.h"
#include "i_tserversmanager.h"
#include "s_thttprequest.h"
#include "s_thttpresult.h"
#include "tapihostpool.h"
#include "tguimessagecodes.h"
#include "tconcretemanagers.h"
#include "c_troomserverpeer.h"
#include "tcontactworld.h"
#include "tlocalports.h"
#include "c_ttestseams.h"

#include <QThread>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cjson/cJSON.h>

#include <memory>

namespace {
QJsonObject Status(int status, int repeat = 1)
{
    return QJsonObject{{"status", status}, {"json", QJsonObject{}}, {"repeat", repeat}};
}

QJsonObject Body(const QJsonObject& record)
{
    return record.value(QStringLiteral("json")).toObject();
}
}  // namespace

class C_TMainSessionBackendTest : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        StartWithBackEnd(m_peer);
        if (HasFatalFailure()) return;
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
        TakeLog();
    }


    QList<qint64> Values(qint32 code) const
    {
        QList<qint64> values;
        for (const auto& call : m_gui.Messages(code)) values << call.value;
        return values;
    }

    void EnterTable()
    {
        m_main->SetInTable(true);
        m_main->SetRoomReady();
        m_main->SetSessionReady();
        ASSERT_TRUE(m_main->IsTableRunning());
    }

    int ErrorLines(const QStringList& log, const QString& text) const
    {
        return log.count(QStringLiteral("ERROR ") + text);
    }

    // The contact peer as ann's contact server, the back end's world pointing at it.
    void StartContactPeer()
    {
        ASSERT_TRUE(m_contactPeer.Start({"--contact", "--key", TestSupport::kContactKey}))
            << m_contactPeer.ErrorText().toStdString();
        ASSERT_TRUE(TestSupport::UseContactWorld(m_peer, m_contactPeer.Ports(5)));
    }

    C_TBackendPeer m_peer;
    C_TRoomServerPeer m_contactPeer;
};

// A lost connection reports "Disconnect" once and ends the table 2000 ms after the first
// loss, asking the user.
TEST_F(C_TMainSessionBackendTest, ALostTableEndsAfterTheGraceOfItsFirstLoss)
{
    TestSupport::Seams().SetSessionText(QStringLiteral("S1"));
    EnterTable();
    ASSERT_TRUE(m_main->IsEndPending());

    m_main->RequestEndTable(4, false);
    const qint64 firstLoss = m_main->GetDisconnectionTime();
    Step(30);
    Step(1500);
    m_main->RequestEndTable(4, false);
    EXPECT_EQ(m_main->GetDisconnectionTime(), firstLoss);
    const QList<QJsonObject> reports = m_peer.WaitForRequests(QStringLiteral("logs/disconnectlog"), 1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(Body(reports[0]).value("value").toString(), "Disconnect");
    EXPECT_EQ(Body(reports[0]).value("emitter").toString(), "Qellan");

    qint64 endedAt = 0;
    StepFor(3000, 30, [&] {
        if (Values(TGuiMessage::CORE_TABLE_ENDED).isEmpty()) return false;
        endedAt = m_main->GetLast40msMark();
        return true;
    });
    EXPECT_EQ(Values(TGuiMessage::CORE_TABLE_ENDED), QList<qint64>{4});
    EXPECT_GT(endedAt - firstLoss, 2000);
    EXPECT_LT(endedAt - firstLoss, 2200);  // the first loss counts, not the second
    EXPECT_TRUE(TakeLog().contains("LOG1 C_TMain::EndTable() > endTable : Disconnect ask true"));
    EXPECT_TRUE(m_main->IsTableRunning());  // the user is asked how to go on

    // Other entries may come first: the package's start found no referencer, an error
    // the log service reports too.
    bool endTable = false;
    for (int count = 1; count <= 4 && !endTable; ++count) {
        m_peer.WaitForRequests(QStringLiteral("logs"), count);
        for (const QJsonObject& log : m_peer.Requests(QStringLiteral("logs"))) {
            const QJsonObject entry = Body(log).value("log").toObject();
            if (entry.value("key").toString() != QLatin1String("END_TABLE")) continue;
            EXPECT_EQ(entry.value("value").toString(), "S1 Disconnect");
            endTable = true;
        }
    }
    EXPECT_TRUE(endTable);
    // The one report of the table: later ends and losses send no other.
    m_main->RequestEndTable(5, true);
    StepFor(300, 30);
    EXPECT_EQ(m_peer.Requests(QStringLiteral("logs/disconnectlog")).size(), 1);
}

// Put out by the owner: the back end hears of it and the user is never asked.
TEST_F(C_TMainSessionBackendTest, KickedByTheOwnerBanishesWithoutAsking)
{
    m_main->GetRoom()->SetRoomId(7);
    EnterTable();
    m_main->SetPendingEndReason(3);
    m_main->EndTable(true);

    const QList<QJsonObject> banish = m_peer.Requests(QStringLiteral("users/banish"));
    ASSERT_EQ(banish.size(), 1);
    const QJsonObject body = Body(banish[0]);
    EXPECT_EQ(body.value("room_id").toString(), "7");
    EXPECT_EQ(body.value("auth_token").toString(), "tok-1");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(body.value("device_uuid").toString()).hasMatch());
    EXPECT_EQ(body.value("device_uuid").toString(), m_main->GetConfString("DeviceUID"));
    EXPECT_EQ(Values(TGuiMessage::CORE_TABLE_ENDED), QList<qint64>{3});
    EXPECT_TRUE(TakeLog().contains("LOG1 C_TMain::EndTable() > endTable : KickByOwner ask false"));
    EXPECT_FALSE(m_main->IsTableRunning());
}

TEST_F(C_TMainSessionBackendTest, MyPrivateRoomIsCreatedOnceAndThenReused)
{
    const QString startOn = QDateTime::fromMSecsSinceEpoch(m_clock->WallMs()).toString("yyyy.MM.dd hh:mm:ss");
    const QString code = m_main->CreateMyPrivateRoom(QStringLiteral("P1"));
    const QList<QJsonObject> created = m_peer.Requests(QStringLiteral("meetings"), QStringLiteral("POST"));
    ASSERT_EQ(created.size(), 1);
    const QJsonObject expected{{"auth_token", "tok-1"},
                               {"meeting", QJsonObject{{"package_key", "P1"},
                                                       {"start_on", startOn},
                                                       {"duration", "1073741824"},
                                                       {"is_private", "true"}}}};
    EXPECT_EQ(Body(created[0]), expected) << QJsonDocument(Body(created[0])).toJson().toStdString();
    EXPECT_FALSE(code.isEmpty());
    ASSERT_EQ(C_TNoluBE::Get()->GetCreatedMeetings().size(), 1);
    EXPECT_EQ(C_TNoluBE::Get()->GetCreatedMeetings()[0].m_meetingCode, code);
    EXPECT_EQ(m_main->GetOwnRoom().m_meetingCode, code);

    // Reused: for the same package, and for another one while it is not a contact meeting.
    EXPECT_EQ(m_main->CreateMyPrivateRoom(QStringLiteral("P1")), code);
    EXPECT_EQ(m_main->CreateMyPrivateRoom(QStringLiteral("P2")), code);
    EXPECT_EQ(m_peer.Requests(QStringLiteral("meetings"), QStringLiteral("POST")).size(), 1);
}

TEST_F(C_TMainSessionBackendTest, AContactMeetingIsNotAPrivateRoom)
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_clock->WallMs());
    ASSERT_EQ(backEnd->CreateMeeting(QString(), QStringLiteral("CONTACT"), now, 60, QString(), QString()), 0);
    const QString code = m_main->CreateMyPrivateRoom(QStringLiteral("P1"));
    EXPECT_EQ(m_peer.Requests(QStringLiteral("meetings"), QStringLiteral("POST")).size(), 2);
    ASSERT_EQ(backEnd->GetCreatedMeetings().size(), 2);
    EXPECT_EQ(code, backEnd->GetCreatedMeetings()[1].m_meetingCode);
    EXPECT_EQ(Body(m_peer.Requests(QStringLiteral("meetings"), QStringLiteral("POST"))[1])
                  .value("meeting").toObject().value("package_key").toString(),
              "P1");
}

// Keys compare ignoring case: a "contact" meeting is no private room, and "p1" is "P1"'s.
TEST_F(C_TMainSessionBackendTest, PrivateRoomKeysCompareIgnoringCase)
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_clock->WallMs());
    ASSERT_EQ(backEnd->CreateMeeting(QString(), QStringLiteral("contact"), now, 60, QString(), QString()), 0);
    ASSERT_EQ(backEnd->CreateMeeting(QString(), QStringLiteral("P2"), now, 60, QString(), QString()), 0);
    ASSERT_EQ(backEnd->CreateMeeting(QString(), QStringLiteral("p1"), now, 60, QString(), QString()), 0);
    ASSERT_EQ(backEnd->GetCreatedMeetings().size(), 3);
    EXPECT_EQ(m_main->CreateMyPrivateRoom(QStringLiteral("P1")), backEnd->GetCreatedMeetings()[2].m_meetingCode);
    EXPECT_EQ(m_main->CreateMyPrivateRoom(QStringLiteral("P3")), backEnd->GetCreatedMeetings()[1].m_meetingCode);
    EXPECT_EQ(m_peer.Requests(QStringLiteral("meetings"), QStringLiteral("POST")).size(), 3);
}

TEST_F(C_TMainSessionBackendTest, AFailedCreationGivesNoCode)
{
    ASSERT_TRUE(
        m_peer.Script(QStringLiteral("meetings"), C_TBackendPeer::Steps({Status(500)}), QStringLiteral("POST")));
    EXPECT_EQ(m_main->CreateMyPrivateRoom(QStringLiteral("P1")), "");
    EXPECT_EQ(m_peer.Requests(QStringLiteral("meetings"), QStringLiteral("POST")).size(), 1);
}

// The meeting creation's own checks come before any request, the text check even once the
// client stops.
TEST_F(C_TMainSessionBackendTest, MeetingCreationChecks)
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_clock->WallMs());
    EXPECT_EQ(backEnd->CreateMeeting(QString(255, QLatin1Char('c')), QStringLiteral("P1"), now, 60, QString(), QString()),
              201);
    EXPECT_EQ(backEnd->CreateMeeting(QString(254, QLatin1Char('c')), QStringLiteral("P1"), now, 60, QString(), QString()),
              0);
    EXPECT_EQ(backEnd->CreateMeeting(QString(), QStringLiteral("P1"), now, 60, QStringLiteral("a"), QStringLiteral("b")),
              104);
    backEnd->Stop();
    EXPECT_EQ(backEnd->CreateMeeting(QString(), QStringLiteral("P1"), now, 60, QStringLiteral("a"), QStringLiteral("b")),
              104);
    EXPECT_EQ(backEnd->CreateMeeting(QString(), QStringLiteral("P1"), now, 60, QString(), QString()), 666);
    EXPECT_EQ(m_peer.Requests(QStringLiteral("meetings"), QStringLiteral("POST")).size(), 1);
}

TEST_F(C_TMainSessionBackendTest, CreateAMeetingTakesTheFirstRoomTheUserOwns)
{
    ASSERT_EQ(C_TNoluBE::Get()->ListRooms(), 0);
    m_main->CreateAMeeting(QStringLiteral("P1"));
    EXPECT_TRUE(TakeLog().contains("LOG1 C_TMain::CreateAMeeting() > P1"));
    EXPECT_EQ(m_main->GetRoomToJoin().m_roomId, "7");
    EXPECT_EQ(m_main->GetRoomToJoinPackage(), "P1");
    EXPECT_EQ(m_main->GetMyMeetingRoomId(), "7");

    // A meeting request of the command line becomes that join in the next pass.
    m_main->SetRoomToJoin(s_TRoomInfo(), QString(), QString());
    m_main->SetPrivatePackage(QStringLiteral("P9"));
    TestSupport::Seams().SetJoinAnswer(false);  // the join itself is not this case's
    m_main->ProcessPendingJoins();
    EXPECT_TRUE(m_main->GetMeetingRequestPackage().isEmpty());
    EXPECT_EQ(Count("C_TRoomConnector::C_TRoomConnector(7,P9,)"), 1);

    // Not from inside a table.
    m_main->SetInTable(true);
    m_main->CreateAMeeting(QStringLiteral("P2"));
    EXPECT_TRUE(m_main->GetRoomToJoin().m_roomId.isEmpty());
}

// Without a contact server to reach, three attempts of two requests each, backing off in
// between, then the GUI hears that the contact server is out of reach.
TEST_F(C_TMainSessionBackendTest, ContactJoinGivesUpAfterThreeAttempts)
{
    const quint16 closed = TestSupport::ClosedPort();
    ASSERT_TRUE(TestSupport::UseContactWorld(m_peer, {closed}));
    m_main->SetOwnContactRoomId(QStringLiteral("CR-ann"));
    const QString failure = QStringLiteral("C_TMain::JoinMyContactServer() Cannot join self contact room CR-ann");
    for (int attempt = 1; attempt <= 4; ++attempt) {
        SCOPED_TRACE(attempt);
        // The back-off runs down one step per call more than 1000 ms after the previous.
        while (m_main->GetContactRetryCountdown() > 0) {
            m_clock->Advance(1001);
            m_main->JoinMyContactServer(false);
        }
        m_main->JoinMyContactServer(false);
        const QStringList log = TakeLog();
        const int expected = qMin(attempt, 3) * 2;
        EXPECT_EQ(m_peer.Requests(QStringLiteral("users/joincontact")).size(), expected);
        EXPECT_EQ(ErrorLines(log, failure), attempt <= 3 ? 1 : 0);
        EXPECT_EQ(Values(TGuiMessage::CORE_CONTACT_SERVER), attempt >= 3 ? QList<qint64>{2} : QList<qint64>{});
        EXPECT_EQ(m_main->GetContactRetryCountdown(), attempt <= 3 ? 5 : 0);
    }
    EXPECT_FALSE(m_main->IsContactServerJoined());
    // One connection, configured from the join's answer.
    C_TContactServer* contact = C_TContactServer::GetInstance();
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->GetAddressText(), QStringLiteral("127.0.0.1:%1").arg(closed));
    EXPECT_EQ(contact->GetStatus(), 2);
}

// A back-off step needs more than 1000 ms; a saturated back end (503) holds the next attempt
// for more than 1000 such steps, and a version mismatch (506) is reported as such.
TEST_F(C_TMainSessionBackendTest, ContactJoinBackOffByAnswer)
{
    m_main->SetOwnContactRoomId(QStringLiteral("CR-ann"));
    ASSERT_TRUE(m_peer.Script(QStringLiteral("users/joincontact"), C_TBackendPeer::Steps({Status(506, 2)})));
    m_main->JoinMyContactServer(false);
    EXPECT_EQ(Values(TGuiMessage::CORE_CONTACT_SERVER), QList<qint64>{3});
    EXPECT_EQ(m_main->GetContactRetryCountdown(), 5);
    m_clock->Advance(1000);
    m_main->JoinMyContactServer(false);
    EXPECT_EQ(m_main->GetContactRetryCountdown(), 5);
    m_clock->Advance(1);
    m_main->JoinMyContactServer(false);
    EXPECT_EQ(m_main->GetContactRetryCountdown(), 4);

    while (m_main->GetContactRetryCountdown() > 0) {
        m_clock->Advance(1001);
        m_main->JoinMyContactServer(false);
    }
    ASSERT_TRUE(m_peer.Reset());
    ASSERT_TRUE(m_peer.Script(QStringLiteral("users/joincontact"), C_TBackendPeer::Steps({Status(503, 2)})));
    m_main->JoinMyContactServer(false);
    ASSERT_EQ(m_peer.Requests(QStringLiteral("users/joincontact")).size(), 2);
    EXPECT_EQ(m_main->GetContactRetryCountdown(), 1000);
    for (int step = 0; step < 1000; ++step) {
        m_clock->Advance(1001);
        m_main->JoinMyContactServer(false);
    }
    EXPECT_EQ(m_peer.Requests(QStringLiteral("users/joincontact")).size(), 2);
    m_main->JoinMyContactServer(false);
    EXPECT_EQ(m_peer.Requests(QStringLiteral("users/joincontact")).size(), 4);
}

TEST_F(C_TMainSessionBackendTest, ContactJoinConnectsToTheServerTheJoinNamed)
{
    StartContactPeer();
    ASSERT_EQ(C_TNoluBE::Get()->Login(QStringLiteral("ann@example.test"), QStringLiteral("Secret12")), 0);
    m_main->SetOwnContactRoomId(QStringLiteral("CR-ann"));
    TakeLog();
    m_main->JoinMyContactServer(false);

    EXPECT_EQ(m_peer.Requests(QStringLiteral("users/joincontact")).size(), 1);
    EXPECT_EQ(Values(TGuiMessage::CORE_CONTACT_SERVER), QList<qint64>{1});
    EXPECT_TRUE(m_main->IsContactServerJoined());
    C_TContactServer* contact = C_TContactServer::GetInstance();
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->GetMode(), 1);
    EXPECT_EQ(contact->GetPorts(), QList<quint16>{m_contactPeer.Port(5)});
    EXPECT_EQ(contact->GetIPv4(), 0x7f000001u);
    EXPECT_EQ(contact->GetNickname(), "ann");
    EXPECT_EQ(contact->GetOwnAddress(), "CR-ann");
    EXPECT_EQ(contact->GetMyContactId(), 0x1a2bu);
    EXPECT_EQ(contact->GetIdleLimit(), 180000);
    EXPECT_TRUE(m_main->GetContactManager()->IsEnabled());
    // The login, plain, with the contact token and the own id as sender.
    const QList<QJsonObject> asks = m_contactPeer.WaitForFrames(1, 42, 5);
    ASSERT_EQ(asks.size(), 1);
    EXPECT_FALSE(asks[0].value("aes").toBool());
    EXPECT_EQ(asks[0].value("sender").toString(), QString::number(0x1a2b));
    EXPECT_EQ(asks[0].value("fields").toObject().value("m_tokenBO").toString(), "ctok-ann-5f1e");
    const QStringList log = TakeLog();
    EXPECT_TRUE(log.contains("LOG1 UI JoinMyContactServer - GO"));
    EXPECT_TRUE(log.contains("LOG1 UI JoinMyContactServer - END"));
    // The contact token reaches no log line.
    for (const QString& line : log) EXPECT_FALSE(line.contains("ctok-ann")) << line.toStdString();
}

// After a lost contact connection the next successful join waits ten back-off steps first.
TEST_F(C_TMainSessionBackendTest, ContactJoinAfterALossWaitsFirst)
{
    StartContactPeer();
    m_main->SetOwnContactRoomId(QStringLiteral("CR-ann"));
    m_main->JoinMyContactServer(false);
    ASSERT_TRUE(m_main->IsContactServerJoined());

    // The update step's watch: the connection is lost.
    ASSERT_NE(C_TContactServer::GetInstance(), nullptr);
    TestSupport::Seams().SetFullAccess(true);
    // The peer can close the connection once it has taken it: its login is the sign.
    ASSERT_EQ(m_contactPeer.WaitForFrames(1, 42, 5).size(), 1);
    ASSERT_TRUE(m_contactPeer.Ok("close", {{"channel", 5}}));
    for (int i = 0; i < 2000 && m_main->IsContactServerJoined(); ++i) {
        Step(1);
        QThread::msleep(5);
    }
    ASSERT_FALSE(m_main->IsContactServerJoined());
    m_gui.m_calls.clear();
    m_main->JoinMyContactServer(false);
    EXPECT_FALSE(m_main->IsContactServerJoined());
    EXPECT_EQ(m_main->GetContactRetryCountdown(), 10);
    EXPECT_TRUE(Values(TGuiMessage::CORE_CONTACT_SERVER).isEmpty());
    while (m_main->GetContactRetryCountdown() > 0) {
        m_clock->Advance(1001);
        m_main->JoinMyContactServer(false);
    }
    m_main->JoinMyContactServer(false);
    EXPECT_TRUE(m_main->IsContactServerJoined());
    EXPECT_EQ(Values(TGuiMessage::CORE_CONTACT_SERVER), QList<qint64>{1});
}

TEST_F(C_TMainSessionBackendTest, ContactJoinInUnpluggedModeOrWithoutNetwork)
{
    m_main->SetOwnContactRoomId(QStringLiteral("CR-ann"));
    TestSupport::Seams().SetFullAccess(false);
    m_main->JoinMyContactServer(false);
    EXPECT_TRUE(Values(TGuiMessage::CORE_CONTACT_SERVER).isEmpty());
    EXPECT_FALSE(m_main->IsContactServerJoined());

    m_main->SetUnpluggedMode(true);
    TestSupport::Seams().SetFullAccess(true);
    m_main->JoinMyContactServer(false);
    EXPECT_EQ(Values(TGuiMessage::CORE_CONTACT_SERVER), QList<qint64>{0});
    EXPECT_TRUE(m_main->IsContactServerJoined());
    EXPECT_TRUE(m_peer.Requests(QStringLiteral("users/joincontact")).isEmpty());
}
