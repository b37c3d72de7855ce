// ctest: one process per case
// (A new connection's first probe waits only until the process's probe clock passes 2.5 s: in an
// older process the media case's channel sends its own probe beside the answer it checks.)
#include "c_tclock.h"
#include "c_teventmanager.h"
#include "c_tlogfile.h"
#include "c_tmain.h"
#include "c_tnetworkmanager.h"
#include "c_tcalltracerecorder.h"
#include "c_tpackagemanager.h"
#include "c_troomserverfixture.h"
#include "c_tprocotolservermanager.h"
#include "c_trecordingadmingui.h"
#include "c_tcurrentsave.h"
#include "c_tsave.h"
#include "c_tsavemanager.h"
#include "c_troomserverpeer.h"
#include "c_ttestclock.h"
#include "c_tthreadednetworkclienttcp.h"
#include "i_tmessageemitter.h"
#include "i_tmessagereceiver.h"
#include "i_tpackagemanager.h"
#include "i_tsequencerclient.h"
#include "i_tserversmanager.h"
#include "s_tdispatchmessage.h"
#include "s_tsessionallowuser.h"
#include "s_tsoundbuffer.h"
#include "s_tvideobuffer.h"
#include "tchannels.h"
#include "testsupport.h"
#include "tguimessagecodes.h"
#include "tinstancecounters.h"
#include "tloglevellines.h"
#include "tscripteventtypes.h"

#include <QCoreApplication>
#include <QMap>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The sender ids of the messages the emitter hands out, in order.
class C_TSenderRecorder final : public I_TMessageReceiver
{
public:
    void ReceiveMessage(S_TMessage* message) override { m_senders << message->m_senderId; }
    QList<quint64> m_senders;
};

QJsonObject Dispatch(quint64 sender)
{
    return QJsonObject{{"code", 100}, {"sender", QString::number(sender)},
                       {"fields", QJsonObject{{"data", "616263"}}}};
}
const QStringList kCounters{"C_TThreadedNetworkClientTCP", "C_TSequencerClient", "C_TTcpSocket", "QUdpSocket"};

class RoomServerManager : public C_TRoomServerFixture
{
protected:
    bool JoinAsCreator()
    {
        if (!m_servers->ConnectAll(false)) return false;
        if (!m_servers->Authenticate(QStringLiteral("token-of-a"))) return false;
        // In the table on every channel, and the session described on the logical one.
        return Tick([&] { return m_servers->AreAllInTable() && !m_servers->IsFirstDescription(); });
    }

    int LogCount(const QString& levelAndText) { return Log().count(levelAndText); }

    static void ExpectCountersBalance()
    {
        for (const QString& name : kCounters)
            EXPECT_EQ(GetInstanceCreatedCount(name), GetInstanceDeletedCount(name)) << name.toStdString();
    }
};

// ---- without connections -----------------------------------------------------------------

TEST_F(RoomServerManager, WithoutConnectionsTheFacadeGivesItsDefaults)
{
    EXPECT_EQ(m_servers->GetSpeakingZones(), quint32(-1));
    EXPECT_EQ(m_servers->GetListeningZones(), quint32(-1));
    EXPECT_EQ(m_servers->GetExtraValue1(), 11184810u);
    EXPECT_EQ(m_servers->GetStatusValue(), 2);
    EXPECT_EQ(m_servers->GetVideoZone(), 1);
    EXPECT_EQ(m_servers->GetVideoShowZone(), 1);
    EXPECT_EQ(m_servers->GetVideoReceiveZone(), 1);
    EXPECT_EQ(m_servers->GetActionZone(), 1);
    EXPECT_EQ(m_servers->GetOption4(), 1);
    EXPECT_EQ(m_servers->GetUserID(), 0u);
    EXPECT_EQ(m_servers->GetSessionID(), 0u);
    EXPECT_TRUE(m_servers->GetPorts().isEmpty());
    m_servers->SetSessionID(5);  // nowhere to go
    EXPECT_EQ(m_servers->GetSessionID(), 0u);
    EXPECT_FALSE(m_servers->IsMarkedA());
    m_servers->MarkA();
    EXPECT_TRUE(m_servers->IsMarkedA());
    m_servers->MarkB();
    EXPECT_FALSE(m_servers->IsMarkedB());

    EXPECT_EQ(m_servers->GetSessionConnectedClientID(), 0u);
    EXPECT_EQ(m_servers->GetSessionConnectedUserID(), 0u);
    EXPECT_EQ(m_servers->GetSessionConnectedClient(m_servers), nullptr);
    EXPECT_EQ(LogCount("ERROR C_TProcotolServerManager::GetSessionConnectedClientID() UNUSED"), 1);
    EXPECT_EQ(LogCount("ERROR C_TProcotolServerManager::GetSessionConnectedUserID() UNUSED"), 1);
    EXPECT_EQ(LogCount("ERROR C_TProcotolServerManager::GetSessionConnectedClient(I_TClient*) UNUSED"), 1);

    // Channel 5 does not exist; a host that does not parse reads 0.
    m_servers->SetServerConfig(TChannel::kCount, QStringLiteral("127.0.0.1"), {1});
    EXPECT_EQ(m_servers->GetServerHost(TChannel::kCount), 0u);
    m_servers->SetServerConfig(TChannel::kLogical, QStringLiteral("not a host"), {7000, 7001});
    EXPECT_EQ(m_servers->GetServerHost(TChannel::kLogical), 0u);
    EXPECT_EQ(m_servers->GetServerPorts(TChannel::kLogical), (QList<quint16>{7000, 7001}));
    m_servers->SetServerConfig(TChannel::kLogical, QStringLiteral("10.1.2.3"), {7000});
    EXPECT_EQ(m_servers->GetServerHost(TChannel::kLogical), 0x0A010203u);

    S_TDispatchMessage dispatch;
    EXPECT_FALSE(m_servers->TSendMessage(&dispatch));
    EXPECT_EQ(LogCount("ERROR Connect::TSendMessage() > no network created"), 1);
    EXPECT_FALSE(m_servers->TSendMessage(nullptr));
    S_TSessionAllowUser allow;
    EXPECT_TRUE(m_servers->TSendMessage(&allow));  // to every open connection: none

    // Nothing open: nothing to disconnect, and true.
    EXPECT_TRUE(m_servers->DisconnectAll());
    EXPECT_EQ(m_servers->GetConnectionState(), 1);
    EXPECT_EQ(LogCount("LOG1 <NETWORK> C_TProcotolServerManager::DisconnectAll() > try to disconnect ..."), 0);
    EXPECT_TRUE(m_servers->Update(true));
    EXPECT_EQ(m_servers->GetUserSlot(quint64(12345)), 255);
}

TEST_F(RoomServerManager, ConnectAllAfterTheSessionEndedTouchesNothing)
{
    m_servers->SetServerConfig(TChannel::kLogical, QStringLiteral("127.0.0.1"), {1});
    EXPECT_TRUE(m_servers->DestroySession());
    EXPECT_TRUE(m_servers->ConnectAll(false));
    EXPECT_EQ(m_servers->GetNetwork(TChannel::kLogical), nullptr);
    EXPECT_EQ(m_servers->GetConnectionState(), 1);
    // A reset forgets the ports and ends the ended state.
    m_servers->Reset();
    EXPECT_FALSE(m_servers->IsSessionEnded());
    EXPECT_TRUE(m_servers->GetServerPorts(TChannel::kLogical).isEmpty());
    EXPECT_EQ(m_servers->GetServerHost(TChannel::kLogical), 0x7F000001u);
}

// ---- against the room-server peer ----------------------------------------------------------

TEST_F(RoomServerManager, EveryChannelLogsInAndTheCreatorBuildsTheTable)
{
    ASSERT_TRUE(StartPeer());
    ASSERT_TRUE(m_servers->ConnectAll(false));
    EXPECT_EQ(m_servers->GetConnectionState(), 3);
    EXPECT_EQ(LogCount("LOG1 C_TProcotolServerManager::ConnectAll() session Nolu-encrypted"), 1);
    for (int c : kChannels) {
        ASSERT_NE(m_servers->GetNetwork(c), nullptr) << c;
        EXPECT_NE(m_servers->GetSequencerClient(c), nullptr) << c;
        EXPECT_EQ(LogCount("LOG1 <NETWORK> C_TProcotolServerManager::ConnectAll m_network[" + QString::number(c)
                           + "])->Start()"),
                  1);
    }
    EXPECT_EQ(m_servers->GetNetwork(TChannel::kApplication), nullptr);
    EXPECT_EQ(m_servers->GetSequencerClient(TChannel::kApplication), nullptr);
    EXPECT_TRUE(m_servers->GetSequencerClient(TChannel::kAudio)->IsMedia());
    EXPECT_FALSE(m_servers->GetSequencerClient(TChannel::kFile)->IsMedia());
    EXPECT_EQ(Connection(4)->GetFileBlockSize(), 8192);

    // A second ConnectAll leaves the connected channels alone.
    C_TThreadedNetworkClientTCP* logical = Connection(0);
    I_TSequencerClient* logicalClient = m_servers->GetSequencerClient(TChannel::kLogical);
    const int created = GetInstanceCreatedCount("C_TThreadedNetworkClientTCP");
    EXPECT_TRUE(m_servers->ConnectAll(false));
    EXPECT_EQ(LogCount("LOG1 <NETWORK> Network 0 Already Connected"), 1);
    EXPECT_EQ(Connection(0), logical);
    EXPECT_EQ(m_servers->GetSequencerClient(TChannel::kLogical), logicalClient);
    EXPECT_EQ(GetInstanceCreatedCount("C_TThreadedNetworkClientTCP"), created);

    ASSERT_TRUE(m_servers->Authenticate(QStringLiteral("token-of-a")));
    ASSERT_TRUE(Tick([&] { return m_servers->AreAllInTable() && !m_servers->IsFirstDescription(); }));
    for (int c : kChannels) EXPECT_EQ(m_peer.Frames(42, c).size(), 1) << c;

    // The first user created the session and built the table: END_INIT_TABLE on the logical
    // and the file channel, no request for the table.
    ASSERT_TRUE(Tick([&] { return m_peer.Frames(119).size() == 2; }));
    EXPECT_EQ(m_peer.Frames(119, 0).size(), 1);
    EXPECT_EQ(m_peer.Frames(119, 4).size(), 1);
    EXPECT_TRUE(m_peer.Frames(116).isEmpty());
    EXPECT_GE(m_main->GetProgress(), 80);
    EXPECT_NE(m_servers->GetUserID(), 0u);
    EXPECT_EQ(m_servers->GetRoomOwnerID(), static_cast<qint64>(m_servers->GetUserID()));
    EXPECT_FALSE(m_servers->GetSessionToken().isEmpty());
    EXPECT_NE(m_servers->GetSessionID(), 0u);
    EXPECT_EQ(m_servers->GetSessionText(), QString::number(m_servers->GetSessionID(), 16));

    // Once the last channel's description is in, the session becomes ready: ACK_ALL_TABLE
    // once on every channel and the idle limits set.
    ASSERT_TRUE(Tick([&] { return m_main->IsSessionReady() && m_peer.Frames(118).size() >= 4; }));
    for (int c : kChannels) {
        EXPECT_EQ(m_peer.Frames(118, c).size(), 1) << c;
        EXPECT_EQ(Connection(c)->GetIdleLimit(), 60000) << c;
    }
    // 90, or 100 once the local user's arrival has made the room side ready too.
    EXPECT_GE(m_main->GetProgress(), 90);
    // A second description builds nothing and announces nothing.
    ASSERT_TRUE(m_peer.Ok("inject", {{"channel", 0}, {"message", QJsonObject{{"code", 60}}}}));
    ASSERT_TRUE(m_peer.Ok("inject", {{"channel", 0}, {"message", Dispatch(1)}}));
    C_TSenderRecorder receiver;
    I_TMessageEmitter::Get()->Subscribe(&receiver, S_TDispatchMessage::kType);
    ASSERT_TRUE(Tick([&] { return receiver.m_senders == QList<quint64>{1}; }));
    I_TMessageEmitter::Get()->Unsubscribe(&receiver);
    EXPECT_EQ(m_peer.Frames(119).size(), 2);
    EXPECT_EQ(m_peer.Frames(118).size(), 4);
}

TEST_F(RoomServerManager, MessagesAreRoutedByType)
{
    ASSERT_TRUE(StartPeer());
    ASSERT_TRUE(JoinAsCreator());

    S_TDispatchMessage dispatch;
    EXPECT_TRUE(m_servers->TSendMessage(&dispatch));
    S_TSoundBuffer sound;
    EXPECT_TRUE(m_servers->TSendMessage(&sound));
    S_TVideoBuffer video;
    EXPECT_TRUE(m_servers->TSendMessage(&video));
    ASSERT_TRUE(Tick([&] { return m_peer.Frames(100).size() == 1 && m_peer.Frames(170).size() == 1
                                  && m_peer.Frames(180).size() == 1; }));
    EXPECT_EQ(m_peer.Frames(100, 0).size(), 1);
    EXPECT_EQ(m_peer.Frames(170, 1).size(), 1);
    EXPECT_EQ(m_peer.Frames(180, 2).size(), 1);

    // The room-entry answer goes to every open connection, also without channel 0's client.
    m_servers->GetSequencerClient(TChannel::kLogical)->Detach();
    S_TSessionAllowUser allow;
    allow.user_id = 9;
    EXPECT_TRUE(m_servers->TSendMessage(&allow));
    ASSERT_TRUE(Tick([&] { return m_peer.Frames(70).size() == 4; }));
    for (int c : kChannels) EXPECT_EQ(m_peer.Frames(70, c).size(), 1) << c;
    // Channel 0's detached client takes nothing more.
    EXPECT_FALSE(m_servers->TSendMessage(&dispatch));
}

TEST_F(RoomServerManager, BuffersAreFlushedAtMostOncePer40Ms)
{
    ASSERT_TRUE(StartPeer());
    ASSERT_TRUE(JoinAsCreator());
    ASSERT_TRUE(Tick([&] { return Connection(0)->GetSendBufferSize() == 0; }));

    C_TScopedTestClock clock;
    S_TDispatchMessage dispatch;
    EXPECT_TRUE(m_servers->UpdateSequencers(true));  // due: the clock went back
    ASSERT_TRUE(m_servers->TSendMessage(&dispatch));
    const int queued = Connection(0)->GetSendBufferSize();
    ASSERT_GT(queued, 0);

    // 40 ms later nothing is due: the bytes wait.
    clock->Advance(30);
    EXPECT_TRUE(m_servers->UpdateSequencers(true));
    clock->Advance(10);
    EXPECT_TRUE(m_servers->UpdateSequencers(true));
    EXPECT_EQ(Connection(0)->GetSendBufferSize(), queued);
    // 41 ms after the last send they leave.
    clock->Advance(1);
    EXPECT_TRUE(m_servers->UpdateSequencers(true));
    EXPECT_TRUE(C_TRoomServerPeer::WaitUntil([&] { return Connection(0)->GetSendBufferSize() == 0; }));
    EXPECT_EQ(m_peer.WaitForFrames(1, 100, 0).size(), 1);
}

TEST_F(RoomServerManager, LeavingDestroysTheSessionThenDisconnectAllStopsEverything)
{
    ASSERT_TRUE(StartPeer());
    ASSERT_TRUE(JoinAsCreator());
    ASSERT_EQ(m_servers->GetRoomOwnerID(), static_cast<qint64>(m_servers->GetUserID()));
    const quint64 session = m_servers->GetSessionID();

    EXPECT_TRUE(m_servers->DestroySession());
    EXPECT_EQ(LogCount("SIGNIFICANT C_TProcotolServerManager::DestroySession()"), 1);
    EXPECT_EQ(LogCount("LOG1 C_TProcotolServerManager::DestroySession() Send Destruction Message !"), 4);
    const QList<QJsonObject> destroy = m_peer.WaitForFrames(4, 65);
    ASSERT_EQ(destroy.size(), 4);
    for (const QJsonObject& record : destroy)
        EXPECT_EQ(record.value("fields").toObject().value("session_id").toVariant().toString(), QString::number(session));
    EXPECT_EQ(m_peer.WaitForFrames(4, 63).size(), 4);
    for (int c : kChannels) EXPECT_EQ(m_servers->GetSequencerClient(c)->UpdateFrame(true), false) << c;

    // Ended: ConnectAll touches nothing.
    const int created = GetInstanceCreatedCount("C_TThreadedNetworkClientTCP");
    EXPECT_TRUE(m_servers->ConnectAll(false));
    EXPECT_EQ(GetInstanceCreatedCount("C_TThreadedNetworkClientTCP"), created);

    EXPECT_TRUE(m_servers->DisconnectAll());
    EXPECT_EQ(m_servers->GetConnectionState(), 1);
    for (int c : kChannels) {
        EXPECT_EQ(m_servers->GetNetwork(c), nullptr);
        EXPECT_EQ(m_servers->GetSequencerClient(c), nullptr);
        EXPECT_TRUE(m_peer.WaitForEvent("close", c)) << c;
    }
    ExpectCountersBalance();
    EXPECT_TRUE(m_servers->DisconnectAll());
}

TEST_F(RoomServerManager, ANonOwnerLeavesWithoutDestroyingTheSession)
{
    // The peer names another user as the room's owner.
    ASSERT_TRUE(StartPeer());
    ASSERT_TRUE(m_peer.Ok("set", {{"owner_id", "12345"}}));
    ASSERT_TRUE(JoinAsCreator());
    ASSERT_EQ(m_servers->GetRoomOwnerID(), 12345);
    EXPECT_TRUE(m_servers->DestroySession());
    EXPECT_EQ(m_peer.WaitForFrames(4, 63).size(), 4);
    EXPECT_TRUE(m_peer.Frames(65).isEmpty());
    EXPECT_TRUE(m_servers->DisconnectAll());
    ExpectCountersBalance();
}

TEST_F(RoomServerManager, AChannelWithoutAnyServedPortFailsTheLoginOfTheChannelsAfterIt)
{
    ASSERT_TRUE(StartPeer());
    ASSERT_TRUE(m_peer.Ok("refuse", {{"port", m_peer.Port(2)}}));
    EXPECT_TRUE(m_servers->ConnectAll(false));
    ASSERT_NE(m_servers->GetNetwork(TChannel::kVideo), nullptr);
    EXPECT_NE(Connection(2)->GetStatus(), 4);
    EXPECT_FALSE(m_servers->Authenticate(QStringLiteral("token-of-a")));
    ASSERT_EQ(m_peer.WaitForFrames(2, 42).size(), 2);
    EXPECT_EQ(m_peer.Frames(42, 0).size(), 1);
    EXPECT_EQ(m_peer.Frames(42, 1).size(), 1);
    EXPECT_TRUE(m_peer.Frames(42, 4).isEmpty());
    EXPECT_TRUE(m_servers->DisconnectAll());
    ExpectCountersBalance();
}

TEST_F(RoomServerManager, WithASessionKeyFramesAfterTheLoginAreAesEncrypted)
{
    const QString key = QStringLiteral("00112233445566778899aabbccddeeff");
    ASSERT_TRUE(StartPeer({QStringLiteral("--key"), key}));
    m_servers->SetSessionKey(key.toLatin1());
    ASSERT_TRUE(JoinAsCreator());
    EXPECT_EQ(LogCount("LOG1 C_TProcotolServerManager::ConnectAll() session encrypted in AES 128"), 1);
    for (const QJsonObject& login : m_peer.Frames(42)) EXPECT_FALSE(login.value("aes").toBool());
    ASSERT_TRUE(Tick([&] { return m_peer.Frames(119).size() == 2; }));
    const QList<QJsonObject> end = m_peer.Frames(119);
    for (const QJsonObject& record : end) EXPECT_TRUE(record.value("aes").toBool());
    EXPECT_TRUE(m_servers->DisconnectAll());
}

// A refusal on one channel ends the table with its reason, whichever channel it is.
TEST_F(RoomServerManager, ARefusedVideoChannelEndsTheTableAsRoomFull)
{
    ASSERT_TRUE(StartPeer());
    ASSERT_TRUE(m_peer.Ok("set", {{"login_status", QJsonObject{{"2", 1}}}}));
    ASSERT_TRUE(m_servers->ConnectAll(false));
    ASSERT_TRUE(m_servers->Authenticate(QStringLiteral("token-of-a")));
    ASSERT_TRUE(Tick([&] { return m_main->GetPendingEndReason() != 0; }));
    EXPECT_EQ(m_main->GetPendingEndReason(), 7);
    EXPECT_FALSE(m_servers->AreAllInTable());
    EXPECT_TRUE(m_servers->DisconnectAll());
    ExpectCountersBalance();
}

// A stop in state 1 with connections (unplugged, or after a failed ConnectAll) deletes
// them.
TEST_F(RoomServerManager, UnpluggedChannelsRunWithoutServersAndAreDeletedOnDisconnect)
{
    for (int c : kChannels) m_servers->SetServerConfig(c, QStringLiteral("127.0.0.1"), {1});
    m_main->SetUnpluggedMode(true);
    C_TScopedTestClock clock;
    ASSERT_TRUE(m_servers->ConnectAll(true));
    EXPECT_EQ(m_servers->GetConnectionState(), 1);
    for (int c : kChannels) {
        ASSERT_NE(Connection(c), nullptr);
        EXPECT_EQ(Connection(c)->GetStatus(), 4) << c;
        EXPECT_EQ(Connection(c)->GetUserID(), 1u) << c;
    }
    I_TSequencerClient* logical = m_servers->GetSequencerClient(TChannel::kLogical);
    const quint64 before = logical->GetFrameTime(true);
    clock->Advance(250);
    EXPECT_EQ(logical->GetFrameTime(true), before + 250);

    // The logical channel's login opens the saved table here, once; the others just agree.
    C_TCurrentSave save(QStringLiteral("/saves/offline"));
    save->m_id = 0xfeed;
    save->m_loadTable = 1;
    TestSupport::TraceClear();
    EXPECT_TRUE(m_servers->Authenticate(QStringLiteral("offline")));
    EXPECT_TRUE(m_main->IsTableRunning());
    EXPECT_EQ(m_main->GetPendingLogs().value(QStringLiteral("LOAD_TABLE")), QStringLiteral("feed"));
    const int globalRes = TestSupport::TraceIndex(QStringLiteral("C_TPackage::InitGlobalRes(1)"));
    const int self = TestSupport::TraceIndex(QStringLiteral("C_TRoom::CreateSelfUser"));
    const int global = TestSupport::TraceIndex(QStringLiteral("C_TPackage::InitGlobal(1)"));
    EXPECT_GE(globalRes, 0);
    EXPECT_LT(globalRes, self);
    EXPECT_LT(self, global);
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TRoom::CreateSelfUser")), 1);
    EXPECT_EQ(m_main->GetProgress(), 100);

    EXPECT_TRUE(m_servers->DisconnectAll());
    for (int c : kChannels) EXPECT_EQ(m_servers->GetNetwork(c), nullptr) << c;
    ExpectCountersBalance();
}

// ---- media channels, port failover at login, flushing and the idle check ----------------------

// The media channels' client takes part in the handshake on the GUI thread, answers the
// probe, hands other messages to the emitter and never ends the table for a session's end.
TEST_F(RoomServerManager, MediaClientsTakeTheHandshakeAnswerTheProbeAndEmitTheRest)
{
    ASSERT_TRUE(StartPeer());
    ASSERT_TRUE(JoinAsCreator());
    for (int c : {1, 2}) {
        EXPECT_TRUE(m_servers->GetSequencerClient(c)->IsMedia()) << c;
        EXPECT_EQ(Connection(c)->GetSequencer(), m_servers->GetSequencerClient(c)) << c;
        EXPECT_EQ(Connection(c)->GetStatusValue(), 8) << c;
        EXPECT_EQ(Connection(c)->GetSessionID(), Connection(0)->GetSessionID()) << c;
    }
    C_TSenderRecorder receiver;
    I_TMessageEmitter::Get()->Subscribe(&receiver, S_TDispatchMessage::kType);

    ASSERT_TRUE(m_peer.Ok("inject", {{"channel", 1}, {"message", Dispatch(5)}}));
    ASSERT_TRUE(Tick([&] { return !receiver.m_senders.isEmpty(); }));
    EXPECT_EQ(receiver.m_senders.size(), 1);
    I_TMessageEmitter::Get()->Unsubscribe(&receiver);

    // The peer's probe request is answered on the same channel.
    ASSERT_TRUE(m_peer.Ok("rtt", {{"channel", 2}}));
    ASSERT_TRUE(Tick([&] { return !m_peer.Frames(130, 2).isEmpty(); }));
    const QList<QJsonObject> answers = m_peer.Frames(130, 2);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_TRUE(answers[0].value("fields").toObject().value("m_ack").toBool());

    // The end of the session on a media channel: back to logged in, no end of the table.
    const QJsonObject end{{"code", 64}, {"fields", QJsonObject{{"session_id", "1"}, {"info", 4}}}};
    ASSERT_TRUE(m_peer.Ok("inject", {{"channel", 1}, {"message", end}}));
    ASSERT_TRUE(Tick([&] { return Connection(1)->GetStatusValue() == 6; }));
    EXPECT_EQ(Connection(1)->GetSessionID(), 0u);
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);
    EXPECT_EQ(Connection(0)->GetStatusValue(), 8);

    // A refusal on a media channel ends the table like any other channel's.
    const QJsonObject refused{{"code", 43}, {"sender", "77"}, {"fields", QJsonObject{{"m_error_id", 1}}}};
    ASSERT_TRUE(m_peer.Ok("inject", {{"channel", 2}, {"message", refused}}));
    ASSERT_TRUE(Tick([&] { return m_main->GetPendingEndReason() != 0; }));
    EXPECT_EQ(m_main->GetPendingEndReason(), 7);
    I_TMessageEmitter::Get()->Unsubscribe(&receiver);
    EXPECT_TRUE(m_servers->DisconnectAll());
    ExpectCountersBalance();
}

// A channel whose socket went away before its login moves on to its next port.
TEST_F(RoomServerManager, AuthenticateLogsInOnTheNextPortWhenTheCurrentOneIsLost)
{
    ASSERT_TRUE(m_peer.Start({"--channels", "0", "--ports", "2"})) << m_peer.ErrorText().toStdString();
    const quint16 a = m_peer.Port(0, 0), b = m_peer.Port(0, 1);
    m_servers->SetServerConfig(TChannel::kLogical, QStringLiteral("127.0.0.1"), {a, b});
    ASSERT_TRUE(m_servers->ConnectAll(false));
    ASSERT_EQ(Connection(0)->GetPort(), a);
    ASSERT_TRUE(m_peer.WaitForEvent("accept", 0));
    ASSERT_TRUE(m_peer.Ok("refuse", {{"port", a}}));
    ASSERT_TRUE(m_peer.Ok("close", {{"channel", 0}}));
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] { return Connection(0)->GetStatusValue() == 2; }));

    EXPECT_TRUE(m_servers->Authenticate(QStringLiteral("token-of-a")));
    EXPECT_EQ(LogCount("ERROR <NETWORK> C_TThreadedNetworkClientTCP-serverLogical::LogToSession() > 127.0.0.1:"
                       + QString::number(a) + " network not in connected state"),
              1);
    EXPECT_EQ(Connection(0)->GetPort(), b);
    const QList<QJsonObject> logins = m_peer.WaitForFrames(1, 42, 0);
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins[0].value("port").toInt(), b);
    ASSERT_TRUE(Tick([&] { return Connection(0)->GetStatusValue() == 8; }));
    EXPECT_TRUE(m_servers->DisconnectAll());
    ExpectCountersBalance();
}

TEST_F(RoomServerManager, FlushChannelsDropsTheUnsentBytesOfAllButTheMediaChannels)
{
    ASSERT_TRUE(StartPeer());
    ASSERT_TRUE(JoinAsCreator());
    ASSERT_TRUE(Tick([&] {
        for (int c : kChannels)
            if (Connection(c)->GetSendBufferSize() != 0) return false;
        return true;
    }));
    const int before = m_peer.Frames(100).size();
    for (int c : kChannels) {
        S_TDispatchMessage message;
        message.m_senderId = 100 + c;
        ASSERT_TRUE(Connection(c)->AddMessage(&message)) << c;
    }
    m_servers->FlushChannels();
    for (int c : kChannels) EXPECT_EQ(Connection(c)->GetSendBufferSize() == 0, c == 0 || c == 4) << c;

    ASSERT_TRUE(Tick([&] { return m_peer.Frames(100).size() == before + 2; }));
    EXPECT_EQ(m_peer.Frames(100, 1).size(), 1);
    EXPECT_EQ(m_peer.Frames(100, 2).size(), 1);
    EXPECT_TRUE(m_peer.Frames(100, 0).isEmpty());
    EXPECT_TRUE(m_peer.Frames(100, 4).isEmpty());
    EXPECT_TRUE(m_servers->DisconnectAll());
}

// The idle limits the ready session sets, on the test clock: a silent logical channel first
// reports a bad link, then past the limit closes and asks the controller to end the table.
TEST_F(RoomServerManager, ASilentChannelPastItsIdleLimitEndsTheTableThroughTheController)
{
    // Without the peer's own real-time RTT requests, which would refresh the link between the
    // clock move and the check.
    ASSERT_TRUE(StartPeer({"--rtt-ms", "0"}));
    ASSERT_TRUE(JoinAsCreator());
    m_main->SetInTable(true);
    C_TScopedTestClock clock(C_TClock::WallMs());
    m_servers->SendAckAllTable();
    ASSERT_EQ(Connection(0)->GetIdleLimit(), 60000);
    ASSERT_TRUE(m_peer.Ok("stall", {{"channel", 0}, {"mode", "frames"}}));
    C_TEventManager* events = m_main->GetEventManager();
    ASSERT_NE(events, nullptr);
    TestSupport::TraceClear();
    auto checkIdle = [&] {
        QMetaObject::invokeMethod(Connection(0), "CheckIdle", Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    };

    clock->Advance(25000);
    const int posted = events->GetPosted().size();
    checkIdle();
    ASSERT_EQ(events->GetPosted().size(), posted + 1);
    EXPECT_EQ(events->GetPosted().last().m_type, TScriptEvent::SetNetworkPbMessage);
    EXPECT_EQ(events->GetPosted().last().m_value, 1);
    EXPECT_EQ(events->GetPosted().last().m_value2, 0);
    EXPECT_EQ(Connection(0)->GetStatusValue(), 8);
    EXPECT_EQ(m_main->GetDisconnectionTime(), 0);

    clock->Advance(36001);
    checkIdle();
    EXPECT_EQ(LogCount("LOG1 <NETWORK> C_TThreadedNetworkClientTCP-serverLogical::CheckIdle() detect a to long "
                       "inanctivity > close socket"),
              1);
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] { return m_main->GetDisconnectionTime() != 0; }));
    EXPECT_FALSE(m_main->GetNetworkManager()->IsOnline());  // re-checking
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);  // reason 4 after the grace period
    EXPECT_TRUE(m_peer.WaitForEvent("close", 0));
    EXPECT_TRUE(m_servers->DisconnectAll());
    ExpectCountersBalance();
}

// A creator whose session has no file channel announces its table on the logical channel
// alone, and a table loaded from the save also sends its room chat load from the save.
TEST_F(RoomServerManager, WithoutAFileChannelTheTableIsAnnouncedOnTheLogicalChannelOnly)
{
    ASSERT_TRUE(m_peer.Start({"--channels", "0"})) << m_peer.ErrorText().toStdString();
    m_servers->SetServerConfig(TChannel::kLogical, QStringLiteral("127.0.0.1"), m_peer.Ports(0));
    C_TCurrentSave save;
    save->m_id = 0x1234;
    save->m_loadTable = 1;
    save->m_folder = QStringLiteral("/saves/room");
    TestSupport::TraceClear();
    ASSERT_TRUE(JoinAsCreator());
    ASSERT_TRUE(Tick([&] { return m_main->IsSessionReady() && !m_peer.Frames(118).isEmpty(); }));
    EXPECT_EQ(m_peer.Frames(119).size(), 1);
    EXPECT_EQ(m_peer.Frames(119, 0).size(), 1);
    EXPECT_EQ(m_peer.Frames(118, 0).size(), 1);
    EXPECT_TRUE(m_peer.Frames(116).isEmpty());
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TChatManager::LoadRoomChatFromSave(/saves/room)")), 1);
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TRoom::CreateSelfUser")), 1);
    EXPECT_EQ(m_main->GetPendingLogs().value(QStringLiteral("LOAD_TABLE")), QStringLiteral("1234"));
    EXPECT_TRUE(m_servers->DisconnectAll());
    ExpectCountersBalance();
}

// The server closing a channel of a running session: the connection reports it and the
// controller starts its grace period for reason 4, taking the disconnection report once;
// a second lost channel changes nothing more.
TEST_F(RoomServerManager, ALostChannelStartsTheControllersGracePeriodOnce)
{
    ASSERT_TRUE(StartPeer());
    ASSERT_TRUE(JoinAsCreator());
    ASSERT_TRUE(m_main->GetGraceFlag());
    ASSERT_EQ(m_main->GetDisconnectionTime(), 0);
    ASSERT_TRUE(m_peer.Ok("close", {{"channel", 0}}));
    ASSERT_TRUE(Tick([&] { return m_main->GetDisconnectionTime() != 0; }));
    const qint64 lost = m_main->GetDisconnectionTime();
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);
    EXPECT_FALSE(m_main->GetGraceFlag());
    EXPECT_EQ(Connection(0)->GetStatusValue(), 2);
    EXPECT_FALSE(Connection(0)->HasPortError());

    ASSERT_TRUE(m_peer.Ok("close", {{"channel", 4}}));
    ASSERT_TRUE(Tick([&] { return Connection(4)->GetStatusValue() == 2; }));
    for (int i = 0; i < 5; ++i) Tick([] { return true; });
    EXPECT_EQ(m_main->GetDisconnectionTime(), lost);
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);
    EXPECT_TRUE(m_servers->DisconnectAll());
    ExpectCountersBalance();
}

// ---- the session token, leaving, the file channel's refusal, a waiting media channel ----------

// The session token set on the manager goes into every channel's login; in the table a login
// again is a SESSION_UPDATE whose log line shows the token masked.
TEST_F(RoomServerManager, TheSessionTokenReachesEveryLoginAndAnUpdateInTheTableIsMasked)
{
    ASSERT_TRUE(StartPeer());
    m_servers->SetSessionToken(QStringLiteral("x"));
    ASSERT_TRUE(m_servers->ConnectAll(false));
    ASSERT_TRUE(m_servers->Authenticate(QStringLiteral("token-of-a")));
    ASSERT_EQ(m_peer.WaitForFrames(4, 42).size(), 4);
    for (int c : kChannels) {
        const QList<QJsonObject> asks = m_peer.Frames(42, c);
        ASSERT_EQ(asks.size(), 1) << c;
        const QJsonObject fields = asks[0].value("fields").toObject();
        EXPECT_EQ(fields.value("m_authorization").toString(), QStringLiteral("x")) << c;
        EXPECT_EQ(fields.value("m_tokenBO").toString(), QStringLiteral("token-of-a")) << c;
    }
    ASSERT_TRUE(Tick([&] { return m_servers->AreAllInTable(); }));
    // The admission replaced it by the server's own.
    EXPECT_NE(m_servers->GetSessionToken(), QStringLiteral("x"));

    const QMap<int, QString> kinds{{0, "serverLogical"}, {1, "serverAudio"}, {2, "serverVideo"}, {4, "serverFile"}};
    m_log.clear();
    TestLogLines::TakeLevelAndText();
    ASSERT_TRUE(m_servers->Authenticate(QStringLiteral("renewedtoken789")));
    for (int c : kChannels) {
        EXPECT_EQ(LogCount("LOG1 <NETWORK> C_TThreadedNetworkClientTCP-" + kinds.value(c) + "::LogToSession() > 127.0.0.1:"
                           + QString::number(Connection(c)->GetPort())
                           + " Send SESSION_UPDATE client_token(ren..789) "),
                  1)
            << c << ": " << Log().join(" | ").toStdString();
        EXPECT_EQ(Connection(c)->GetStatusValue(), 8) << c;
    }
    for (const QString& line : Log()) EXPECT_FALSE(line.contains("renewedtoken789")) << line.toStdString();
    ASSERT_TRUE(Tick([&] { return m_peer.Frames(57).size() == 4; }));
    for (int c : kChannels) {
        const QList<QJsonObject> updates = m_peer.Frames(57, c);
        ASSERT_EQ(updates.size(), 1) << c;
        EXPECT_EQ(updates[0].value("fields").toObject().value("client_token").toString(),
                  QStringLiteral("renewedtoken789"))
            << c;
    }
    EXPECT_TRUE(m_servers->DisconnectAll());
    ExpectCountersBalance();
}

// A reset with live channels: every connection and client goes, the sockets close, and the
// manager is disconnected, not ended, with the hosts kept and the ports forgotten.
TEST_F(RoomServerManager, ResetWithLiveChannelsDeletesThemAndLeavesTheManagerDisconnected)
{
    ASSERT_TRUE(StartPeer());
    ASSERT_TRUE(m_servers->ConnectAll(false));
    ASSERT_EQ(m_servers->GetConnectionState(), 3);
    for (int c : kChannels) ASSERT_TRUE(m_peer.WaitForEvent("accept", c)) << c;

    m_servers->Reset();
    for (int c : kChannels) {
        EXPECT_EQ(m_servers->GetNetwork(c), nullptr) << c;
        EXPECT_EQ(m_servers->GetSequencerClient(c), nullptr) << c;
        EXPECT_TRUE(m_servers->GetServerPorts(c).isEmpty()) << c;
        EXPECT_EQ(m_servers->GetServerHost(c), 0x7F000001u) << c;
        EXPECT_TRUE(m_peer.WaitForEvent("close", c)) << c;
    }
    ExpectCountersBalance();
    EXPECT_EQ(m_servers->GetConnectionState(), 1);
    EXPECT_TRUE(m_servers->IsDisconnectedFlag());
    EXPECT_FALSE(m_servers->IsSessionEnded());
    // With no port list left, a new ConnectAll opens nothing.
    EXPECT_TRUE(m_servers->ConnectAll(false));
    for (int c : kChannels) EXPECT_EQ(m_servers->GetNetwork(c), nullptr) << c;
}

// What each channel says when leaving, in order: the owner's SESSION_ASK_DESTROY first, then
// SESSION_ASK_DISCONNECT, both with the session's id; a non-owner only the second.
TEST_F(RoomServerManager, LeavingSendsDestroyThenDisconnectWithTheSessionOnEachChannel)
{
    const struct {
        const char* name;
        bool owner;
        QList<int> types;  // on each channel, in order
    } cases[] = {{"owner", true, {65, 63}}, {"not the owner", false, {63}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        C_TRoomServerPeer peer;
        ASSERT_TRUE(peer.Start()) << peer.ErrorText().toStdString();
        if (!c.owner) {
            ASSERT_TRUE(peer.Ok("set", {{"owner_id", "12345"}}));
        }
        for (int channel : kChannels) m_servers->SetServerConfig(channel, QStringLiteral("127.0.0.1"), peer.Ports(channel));
        ASSERT_TRUE(m_servers->ConnectAll(false));
        ASSERT_TRUE(m_servers->Authenticate(QStringLiteral("token-of-a")));
        ASSERT_TRUE(Tick([&] { return m_servers->AreAllInTable() && !m_servers->IsFirstDescription(); }));
        const quint64 session = m_servers->GetSessionID();
        ASSERT_NE(session, 0u);

        EXPECT_TRUE(m_servers->DestroySession());
        ASSERT_EQ(peer.WaitForFrames(4, 63).size(), 4);
        for (int channel : kChannels) {
            QList<int> types;
            for (const QJsonObject& record : peer.Frames(-1, channel)) {
                const int type = record.value("type").toInt();
                if (type != 63 && type != 65) continue;
                types << type;
                const QJsonObject fields = record.value("fields").toObject();
                EXPECT_EQ(fields.value("session_id").toVariant().toString(), QString::number(session)) << channel;
                if (type == 63) {
                    EXPECT_EQ(fields.value("info").toInt(-1), 0) << channel;
                }
            }
            EXPECT_EQ(types, c.types) << channel;
        }
        EXPECT_TRUE(m_servers->DisconnectAll());
        ExpectCountersBalance();
        m_servers->Reset();
    }
}

// State 1 with live connections, as a ConnectAll that gave up before it set its state leaves
// them: DisconnectAll still stops and deletes every one.
TEST_F(RoomServerManager, DisconnectAllInStateOneStillClosesTheLiveConnections)
{
    ASSERT_TRUE(StartPeer());
    ASSERT_TRUE(m_servers->ConnectAll(false));
    for (int c : kChannels) ASSERT_TRUE(m_peer.WaitForEvent("accept", c)) << c;
    m_servers->SetConnectionState(1);
    m_log.clear();
    TestLogLines::TakeLevelAndText();

    EXPECT_TRUE(m_servers->DisconnectAll());
    EXPECT_EQ(LogCount("LOG1 <NETWORK> C_TProcotolServerManager::DisconnectAll() > try to disconnect ..."), 1);
    for (int c : kChannels) {
        EXPECT_EQ(m_servers->GetNetwork(c), nullptr) << c;
        EXPECT_EQ(m_servers->GetSequencerClient(c), nullptr) << c;
        EXPECT_TRUE(m_peer.WaitForEvent("close", c)) << c;
    }
    ExpectCountersBalance();
    // Nothing left: true, and nothing more to stop.
    EXPECT_TRUE(m_servers->DisconnectAll());
    EXPECT_EQ(LogCount("LOG1 <NETWORK> C_TProcotolServerManager::DisconnectAll() > try to disconnect ..."), 1);
}

// The file channel refused entry into the session: the table ends as room full with the
// time-over code, and the logical channel's connection is closed as asked, not as a loss.
TEST_F(RoomServerManager, AFileChannelRefusedEntryClosesTheLogicalChannel)
{
    ASSERT_TRUE(StartPeer({"--rtt-ms", "0"}));
    ASSERT_TRUE(JoinAsCreator());
    ASSERT_EQ(m_main->GetPendingEndReason(), 0);
    const QJsonObject refused{{"code", 44},
                              {"fields", QJsonObject{{"session_id", QString::number(m_servers->GetSessionID())},
                                                     {"error_id", 1},
                                                     {"slot_id", 0}}}};
    ASSERT_TRUE(m_peer.Ok("inject", {{"channel", 4}, {"message", refused}}));
    ASSERT_TRUE(Tick([&] { return m_main->GetPendingEndReason() != 0; }));
    EXPECT_EQ(m_main->GetPendingEndReason(), 7);
    EXPECT_EQ(m_servers->GetEndCode(), 13u);
    EXPECT_TRUE(m_peer.WaitForEvent("close", 0));
    ASSERT_TRUE(Tick([&] { return Connection(0)->GetStatusValue() == 2; }));
    EXPECT_EQ(Connection(0)->GetSequencer(), nullptr);
    EXPECT_FALSE(Connection(0)->HasPortError());
    EXPECT_EQ(m_main->GetDisconnectionTime(), 0);
    EXPECT_EQ(m_main->GetPendingEndReason(), 7);
    EXPECT_TRUE(m_servers->DisconnectAll());
    ExpectCountersBalance();
}

// A media channel told to wait for the owner only logs it: the GUI hears nothing of it and
// the table goes on.
TEST_F(RoomServerManager, AMediaChannelWaitingForTheOwnerOnlyLogsIt)
{
    ASSERT_TRUE(m_peer.Start({"--channels", "0,1", "--rtt-ms", "0"})) << m_peer.ErrorText().toStdString();
    for (int c : {0, 1}) m_servers->SetServerConfig(c, QStringLiteral("127.0.0.1"), m_peer.Ports(c));
    ASSERT_TRUE(m_peer.Ok("set", {{"login_status", QJsonObject{{"1", 28}}}}));
    ASSERT_TRUE(m_servers->ConnectAll(false));
    ASSERT_TRUE(m_servers->Authenticate(QStringLiteral("token-of-a")));
    const QString waiting = QStringLiteral("LOG1 C_TRTPSequencerClientaudio::ServerConnect() > Waiting for owner authorisation");
    ASSERT_TRUE(Tick([&] { return Log().contains(waiting) && Connection(0)->GetStatusValue() == 8; }));
    // A few more ticks: anything the answer set off has happened.
    for (int i = 0; i < 5; ++i) Tick([] { return true; });

    QStringList media;
    for (const QString& line : Log())
        if (line.contains(QStringLiteral("C_TRTPSequencerClientaudio::ServerConnect()"))) media << line;
    EXPECT_EQ(media, QStringList{waiting});
    EXPECT_EQ(Connection(1)->GetStatusValue(), 6);
    QList<qint64> values;
    for (const auto& call : m_gui.Messages(TGuiMessage::CORE_CONNECT_STEP)) values << call.value;
    EXPECT_EQ(values, QList<qint64>{3});  // the logical channel's admission alone
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);
    EXPECT_EQ(m_main->GetDisconnectionTime(), 0);
    EXPECT_TRUE(m_servers->DisconnectAll());
    ExpectCountersBalance();
}

}  // namespace
