// The room-server peer's media and session controls as the tests drive them through
// C_TRoomServerPeer: a bare client (the client's codec over plain sockets) logs in with a
// join token the peer was told, keeps its UDP alive and reads what the controls send, by
// datagram and by TCP. And the fake back end's room fields and links through C_TBackendPeer.
#include "c_tbackendpeer.h"
#include "c_troomserverpeer.h"
#include "s_tlimitbpemiter.h"
#include "s_trtcpstat.h"
#include "s_tserveraskconnect.h"
#include "s_tserverconnect.h"
#include "s_tsessiondescription.h"
#include "s_tsoundbuffer.h"
#include "s_tudpkeepalive.h"
#include "s_tvideostream.h"
#include "tchannels.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the room-server peer and the back-end peer through their control methods and checks what
// arrives at the other end. The fixture registers one user and logs in two C_TBareClient objects
// with the same token, one per channel. A test then calls a control on m_peer and reads the effect
// from a client's TCP or UDP socket, or from the peer's own records. Datagrams need a keep-alive
// first, and TakeMessage decodes for both transports. The back-end test needs no client: it writes
// fields and reads the whole world back.
constexpr quint64 kUser = 0x1a2b;
constexpr int kWaitMs = C_TRoomServerPeer::kTimeoutMs;

// One message of a type from a byte stream or a datagram; null when none came in time.
std::unique_ptr<S_TMessage> TakeMessage(QByteArray& buffer, quint16 type)
{
    // The loop relies on ReadFromByte taking what it has read out of buffer. A message of another
    // type is freed and lost, so a caller that wants two types must ask for them in the order they
    // arrive.
    for (;;) {
        S_TMessage* message = nullptr;
        const int result = S_TMessage::ReadFromByte(buffer, message, nullptr);
        // Ownership is taken before the result is looked at, so a message is freed on every way
        // out.
        std::unique_ptr<S_TMessage> owned(message);
        if (result == S_TMessage::kReadWait || result == S_TMessage::kReadRejected || !owned) return nullptr;
        if (owned->GetType() == type) return owned;
        // Tested after the type, so a wanted message that is also the last one in the buffer is
        // still returned.
        if (result == S_TMessage::kReadLast) return nullptr;
    }
}

// One channel's TCP connection plus one UDP socket. The calls block in Qt's waitFor functions, so
// the tests need no event loop for it. Login must come first: it sets the user id that KeepAlive
// sends and binds the port that datagrams come back to.
class C_TBareClient
{
public:
    // The result covers the connection and the UDP bind only. A login without an answer shows as
    // user id 0, which is why SetUp also compares UserId().
    bool Login(quint16 port, const QString& token)
    {
        m_tcp.connectToHost(QHostAddress::LocalHost, port);
        if (!m_tcp.waitForConnected(kWaitMs)) return false;
        S_TServerAskConnect ask;
        ask.m_tokenBO = token;
        m_tcp.write(S_TMessage::ToByte(&ask));
        const std::unique_ptr<S_TMessage> answer = ReceiveTcp(S_TServerConnect::kType);
        m_userId = answer ? answer->m_senderId : 0;
        // Port 0 lets the system choose a free port; UdpPort() reports the one chosen.
        return m_udp.bind(QHostAddress(QHostAddress::LocalHost), 0);
    }
    std::unique_ptr<S_TMessage> ReceiveTcp(quint16 type)
    {
        // The buffer is searched before each wait, because an earlier read may have brought in
        // several messages at once. A silent but open connection uses up all 200 rounds of kWaitMs
        // / 20, ten times kWaitMs in total; a closed one ends the wait at once.
        for (int i = 0; i < 200; ++i) {
            if (auto found = TakeMessage(m_tcpBuffer, type)) return found;
            if (!m_tcp.waitForReadyRead(kWaitMs / 20) && m_tcp.state() != QAbstractSocket::ConnectedState) return nullptr;
            m_tcpBuffer += m_tcp.readAll();
        }
        return nullptr;
    }
    void KeepAlive(quint16 port, quint64 session)
    {
        S_TUdpKeepAlive keepAlive;
        keepAlive.m_senderId = m_userId;
        keepAlive.m_sessionId = session;
        // Sent from the socket bound in Login, so the source address the peer sees is the one
        // ReceiveUdp listens on.
        m_udp.writeDatagram(S_TMessage::ToByte(&keepAlive), QHostAddress::LocalHost, port);
    }
    // The next datagram's message of that type (datagrams of other types are skipped).
    std::unique_ptr<S_TMessage> ReceiveUdp(quint16 type)
    {
        // Unlike ReceiveTcp, one wait without a datagram ends the search. The limit of 100 stops a
        // steady flow of other types from holding the test for ever.
        for (int i = 0; i < 100; ++i) {
            if (!m_udp.hasPendingDatagrams() && !m_udp.waitForReadyRead(kWaitMs / 10)) return nullptr;
            // A fresh buffer for each datagram: a message cut short in one is never completed from
            // the next.
            QByteArray datagram(static_cast<int>(m_udp.pendingDatagramSize()), '\0');
            m_udp.readDatagram(datagram.data(), datagram.size());
            if (auto found = TakeMessage(datagram, type)) return found;
        }
        return nullptr;
    }
    quint64 UserId() const { return m_userId; }
    quint16 UdpPort() const { return m_udp.localPort(); }

private:
    QTcpSocket m_tcp;
    QUdpSocket m_udp;
    QByteArray m_tcpBuffer;
    quint64 m_userId = 0;
};

// A fatal failure in SetUp skips the test body, so each test can count on both clients having
// passed their login checks.
class RoomServerPeerMedia : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_peer.Start()) << m_peer.ErrorText().toStdString();
        C_TRoomServerPeer::S_TPeerUser user;
        user.m_token = QStringLiteral("jt-ann");
        user.m_id = kUser;
        user.m_name = QStringLiteral("ann");
        user.m_contact = QStringLiteral("CR-ann");
        ASSERT_TRUE(m_peer.SetUsers({user}));
        ASSERT_TRUE(m_logical.Login(m_peer.Port(TChannel::kLogical), QStringLiteral("jt-ann")));
        ASSERT_TRUE(m_audio.Login(m_peer.Port(TChannel::kAudio), QStringLiteral("jt-ann")));
        ASSERT_EQ(m_audio.UserId(), kUser);
        // Both connections use one token, so the session counts one user, not two.
        ASSERT_TRUE(m_peer.WaitForSessionUsers(1));
    }

    C_TRoomServerPeer m_peer;
    C_TBareClient m_logical;
    C_TBareClient m_audio;
};

TEST_F(RoomServerPeerMedia, KeepAlivesAreRecordedAndAnsweredAsTheUsersModeSays)
{
    const quint64 session = m_peer.SessionId();
    ASSERT_NE(session, 0u);
    // Default mode: the answer comes back by datagram.
    m_audio.KeepAlive(m_peer.Port(TChannel::kAudio), session);
    ASSERT_NE(m_audio.ReceiveUdp(201), nullptr);
    const QList<QJsonObject> keepAlives = m_peer.WaitForKeepAlives(1, TChannel::kAudio, kUser);
    ASSERT_EQ(keepAlives.size(), 1);
    EXPECT_EQ(keepAlives[0].value("source").toString(), QStringLiteral("127.0.0.1:%1").arg(m_audio.UdpPort()));
    EXPECT_EQ(C_TRoomServerPeer::RecordU64(keepAlives[0].value("fields").toObject().value("session_id")), session);

    // Answered on the TCP connection of the channel, then not at all.
    ASSERT_TRUE(m_peer.SetKeepAlive(kUser, C_TRoomServerPeer::E_TKeepAlive::Tcp));
    m_audio.KeepAlive(m_peer.Port(TChannel::kAudio), session);
    EXPECT_NE(m_audio.ReceiveTcp(201), nullptr);
    ASSERT_TRUE(m_peer.SetKeepAlive(kUser, C_TRoomServerPeer::E_TKeepAlive::Ignore));
    m_audio.KeepAlive(m_peer.Port(TChannel::kAudio), session);
    // An ignored keep-alive is still recorded, so the total is 3. Waiting for it also means the
    // third one has reached the peer before the sent records are counted below.
    EXPECT_EQ(m_peer.WaitForKeepAlives(3, TChannel::kAudio, kUser).size(), 3);
    int acks = 0;
    for (const QJsonObject& r : m_peer.Records())
        if (r.value("event").toString() == QLatin1String("sent") && r.value("type").toInt() == 201) ++acks;
    // Three keep-alives, two answers: one by UDP, one by TCP, none in Ignore mode.
    EXPECT_EQ(acks, 2);
    EXPECT_TRUE(m_peer.SetKeepAliveDefault(C_TRoomServerPeer::E_TKeepAlive::Udp));
}

TEST_F(RoomServerPeerMedia, MediaAndStatisticsGoByDatagramOrByTcp)
{
    // No keep-alive yet: nowhere to send a datagram.
    C_TRoomServerPeer::S_TMediaSend media;
    media.m_user = kUser;
    media.m_sender = 0x2c3d;
    // The sequence numbers skip 3 while the counters run on without a gap, so a mix-up of the two
    // would show in the third message.
    media.m_seqs = {1, 2, 4};
    media.m_counters = {10, 11, 12};
    media.m_payloadSize = 30;
    media.m_udp = true;
    EXPECT_EQ(m_peer.SendMedia(media), -1);
    m_audio.KeepAlive(m_peer.Port(TChannel::kAudio), m_peer.SessionId());
    ASSERT_NE(m_audio.ReceiveUdp(201), nullptr);

    // The same request that gave -1 now returns the number of messages sent.
    ASSERT_EQ(m_peer.SendMedia(media), 3) << m_peer.ErrorText().toStdString();
    for (int i = 0; i < 3; ++i) {
        const std::unique_ptr<S_TMessage> message = m_audio.ReceiveUdp(S_TSoundBuffer::kType);
        ASSERT_NE(message, nullptr) << i;
        const auto* sound = static_cast<S_TSoundBuffer*>(message.get());
        EXPECT_EQ(sound->m_senderId, 0x2c3du);
        EXPECT_EQ(sound->m_counter, media.m_counters[i]);
        ASSERT_EQ(sound->m_mediaHeader.size(), 16);
        // The sequence number is 16 bits, little-endian, at offset 6 of the 16-byte header: 4 is
        // stored as 04 00. The sender follows at offset 8 as 32 bits, so 0x2c3d is stored as 3d 2c
        // 00 00.
        EXPECT_EQ(qFromLittleEndian<quint16>(sound->m_mediaHeader.constData() + 6), media.m_seqs[i]);
        EXPECT_EQ(qFromLittleEndian<quint32>(sound->m_mediaHeader.constData() + 8), 0x2c3du);
        EXPECT_EQ(sound->GetSamplesSize(), 30);
    }

    // The last argument of these send controls picks the transport: true is read back by datagram,
    // false by TCP.
    ASSERT_TRUE(m_peer.SendRtcpStat(kUser, TChannel::kAudio, 0x2c3d, 128, 3, 19, 40, true));
    const std::unique_ptr<S_TMessage> stat = m_audio.ReceiveUdp(S_TRtcpStat::kType);
    ASSERT_NE(stat, nullptr);
    EXPECT_EQ(static_cast<S_TRtcpStat*>(stat.get())->m_fractionLost, 128);
    EXPECT_EQ(static_cast<S_TRtcpStat*>(stat.get())->m_highestCounter, 19u);
    EXPECT_EQ(stat->m_senderId, 0x2c3du);

    ASSERT_TRUE(m_peer.SendLimit(kUser, TChannel::kAudio, 1, -1.0, false));
    const std::unique_ptr<S_TMessage> limit = m_audio.ReceiveTcp(S_TLimitBPEmiter::kType);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->m_senderId, 1u);
    EXPECT_EQ(static_cast<S_TLimitBPEmiter*>(limit.get())->m_targetBP, -1.0);
    ASSERT_TRUE(m_peer.SendVideoStream(kUser, TChannel::kAudio, 5, 640, 480, 2, true, false));
    const std::unique_ptr<S_TMessage> stream = m_audio.ReceiveTcp(S_TVideoStream::kType);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(static_cast<S_TVideoStream*>(stream.get())->m_width, 640u);
    EXPECT_TRUE(m_peer.SendDummy(kUser, TChannel::kAudio, 3, true));
    // The length is given because the data begins with a zero byte, which would otherwise end the
    // string at once.
    EXPECT_TRUE(m_peer.SendRaw(kUser, TChannel::kAudio, QByteArray("\x00\x11", 2), true));
    // No user 0x99 was registered, so the control refuses to send.
    EXPECT_FALSE(m_peer.SendRaw(0x99, TChannel::kAudio, QByteArray("\x00", 1), false));
}

TEST_F(RoomServerPeerMedia, TheDescriptionCarriesWhatTheTestSet)
{
    ASSERT_TRUE(m_peer.SetRoomId(7));
    ASSERT_TRUE(m_peer.SetDescription({{"name", "Room 7"}, {"max_user", 10}}));
    ASSERT_TRUE(m_peer.Describe());
    std::unique_ptr<S_TMessage> message;
    // Descriptions with another room id may already be waiting, so up to five are read until room
    // 7 turns up. The loop also ends when nothing comes, and the null check below then reports it.
    for (int i = 0; i < 5; ++i) {
        message = m_logical.ReceiveTcp(S_TSessionDescription::kType);
        if (!message || static_cast<S_TSessionDescription*>(message.get())->m_roomId == 7) break;
    }
    ASSERT_NE(message, nullptr);
    const auto* description = static_cast<S_TSessionDescription*>(message.get());
    EXPECT_EQ(description->m_roomId, 7u);
    EXPECT_EQ(description->max_user, 10);
    // The test never set an owner; the peer supplied its only user.
    EXPECT_EQ(description->owner_id, kUser);
    EXPECT_FALSE(m_peer.SetDescription({{"no_such_field", 1}}));
}

TEST(BackendPeerWorld, RoomFieldsAndLinksGoIntoTheWorld)
{
    C_TBackendPeer backend;
    ASSERT_TRUE(backend.Start()) << backend.ErrorText().toStdString();
    // Ports go in as numbers and are read back from the world as strings, as the check on "4001"
    // shows.
    const QJsonObject servers = C_TBackendPeer::Servers({{QStringLiteral("logical"), 4000}, {QStringLiteral("audio"), 4001}});
    ASSERT_TRUE(backend.SetRoomFields(QStringLiteral("7"), {{"meeting_code", "C7"},
                                                           {"join_tokens", QJsonObject{{"1a2b", "jt-ann"}}},
                                                           {"servers", servers}}));
    // An id the world does not hold is refused, even though it begins with the known id 7.
    EXPECT_FALSE(backend.SetRoomFields(QStringLiteral("70"), {{"meeting_code", "X"}}));
    ASSERT_TRUE(backend.SetLinks({{"https://127.0.0.1/link/L7", "7"}}));
    const QJsonObject world = backend.Control("GET", QStringLiteral("/world"));
    EXPECT_EQ(world.value("links").toObject().value("https://127.0.0.1/link/L7").toString(), QStringLiteral("7"));
    // If room 7 is not found this stays an empty object, and the checks fail on empty strings
    // instead of crashing.
    QJsonObject room;
    for (const QJsonValue& v : world.value("rooms").toArray())
        if (v.toObject().value("id").toString() == QLatin1String("7")) room = v.toObject();
    EXPECT_EQ(room.value("meeting_code").toString(), QStringLiteral("C7"));
    EXPECT_EQ(room.value("join_tokens").toObject().value("1a2b").toString(), QStringLiteral("jt-ann"));
    EXPECT_EQ(room.value("servers").toObject().value("audio").toObject().value("port").toString(), QStringLiteral("4001"));
    EXPECT_EQ(room.value("name").toString(), QStringLiteral("Room 7"));  // the rest of the room stays
}

}  // namespace
