// Bad bytes from the room server, sent by the test peer on the logical and the file channel
// of a running session: each is dropped with its log lines, the channel stays in the table,
// and a valid message sent after it is still read. Then the handshake's odd values and the
// session keys that cannot work.
#include "c_tframe.h"
#include "c_troomserverfixture.h"
#include "c_tmain.h"
#include "c_tpackagemanager.h"
#include "c_tprocotolservermanager.h"
#include "c_trecordingadmingui.h"
#include "c_troomserverpeer.h"
#include "c_tsequencerclientconnect.h"
#include "c_tthreadednetworkclienttcp.h"
#include "i_tmessageemitter.h"
#include "i_tmessagereceiver.h"
#include "i_tpackagemanager.h"
#include "i_tsequencerclient.h"
#include "i_tserversmanager.h"
#include "s_tdispatchmessage.h"
#include "s_tsocketstatus.h"
#include "tchannels.h"
#include "testsupport.h"
#include "tinstancecounters.h"
#include "tloglevellines.h"

#include <QCoreApplication>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kBadInputKey = QStringLiteral("00112233445566778899aabbccddeeff");
const QString kOtherKey = QStringLiteral("ffeeddccbbaa99887766554433221100");
// A DISPATCH_MESSAGE body: data "abc" (u32 length + bytes), message id 7, zone 255.
const QString kDispatchBody = QStringLiteral("0300000061626307ff");

// The sender ids of the DISPATCH_MESSAGEs the emitter hands out, in order.
class C_TDispatchReceiver final : public I_TMessageReceiver
{
public:
    void ReceiveMessage(S_TMessage* message) override { m_senders << message->m_senderId; }
    QList<quint64> m_senders;
};

// A LOGICAL_FRAME_SERVER body: the frame's bytes as one long byte array.
QString FrameBody(const QByteArray& frame)
{
    QByteArray body(4, '\0');
    qToLittleEndian<quint32>(quint32(frame.size()), reinterpret_cast<uchar*>(body.data()));
    return QString::fromLatin1((body + frame).toHex());
}

// Frame `number` holding one dispatch message, but announcing `announced` messages.
QByteArray FrameAnnouncing(quint32 number, quint32 announced)
{
    C_TFrame frame(number);
    S_TDispatchMessage inner;
    inner.m_senderId = 555;
    frame.m_messages << S_TMessage::Clone(&inner);
    QByteArray bytes = frame.Serialize();
    qToLittleEndian<quint32>(announced, reinterpret_cast<uchar*>(bytes.data() + 12));
    return bytes;
}

// Frame `number` announcing one message where only garbage follows the header.
QByteArray FrameOfGarbage(quint32 number)
{
    QByteArray bytes(C_TFrame::kHeaderSize, '\0');
    qToLittleEndian<quint32>(number, reinterpret_cast<uchar*>(bytes.data()));
    qToLittleEndian<quint32>(1, reinterpret_cast<uchar*>(bytes.data() + 12));
    return bytes + QByteArray(30, '\x11');
}

QJsonObject BadInputDispatch(quint64 sender)
{
    return QJsonObject{{"code", 100}, {"sender", QString::number(sender)},
                       {"fields", QJsonObject{{"data", "78797a"}}}};
}

class RoomServerBadInput : public C_TRoomServerFixture
{
protected:
    void SetUp() override
    {
        C_TRoomServerFixture::SetUp();
        if (HasFatalFailure()) return;
        I_TMessageEmitter::Get()->Subscribe(&m_receiver, S_TDispatchMessage::kType);
        TestSupport::TakeLogLines();
    }

    void TearDown() override
    {
        if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) emitter->Unsubscribe(&m_receiver);
        C_TRoomServerFixture::TearDown();
    }

    // A keyed session this client created, every channel in the table.
    bool JoinKeyedSession()
    {
        if (!StartPeer({QStringLiteral("--key"), kBadInputKey})) return false;
        m_servers->SetSessionKey(kBadInputKey.toLatin1());
        if (!m_servers->ConnectAll(false) || !m_servers->Authenticate(QStringLiteral("token-of-a"))) return false;
        return Tick([&] { return m_servers->AreAllInTable() && !m_servers->IsFirstDescription(); });
    }

    bool Inject(int channel, const QString& form, const QJsonValue& what)
    {
        const QJsonObject reply = m_peer.Command("inject", {{"channel", channel}, {form, what}});
        EXPECT_TRUE(reply.value("ok").toBool()) << reply.value("error").toString().toStdString();
        return reply.value("ok").toBool();
    }

    C_TDispatchReceiver m_receiver;
};

struct S_TBadFrame
{
    QString name;
    QJsonObject build;     // the peer's "build" form
    QStringList lines;     // "LEVEL text" lines the reader logs
    bool fileOnly = false; // a file-channel line
};

TEST_F(RoomServerBadInput, BadFramesOnTheLogicalAndFileChannelsAreDroppedAndLaterFramesRead)
{
    ASSERT_TRUE(JoinKeyedSession());
    const QString warning = QStringLiteral("WARNING C_TFileSequencerClient::UpdateFrame() > READ_INVALID_FORMAT");
    const QList<S_TBadFrame> cases{
        // The control case: the build form itself makes a valid frame.
        {"valid", {{"code", 100}, {"sender", "31"}, {"body", kDispatchBody}}, {}},
        {"wrong protocol constant",
         {{"code", 100}, {"body", kDispatchBody}, {"protocol_constant", 0x12345678}},
         {"ERROR S_TMessage::CheckProtocol() Header Invalid", warning}},
        {"wrong end marker",
         {{"code", 100}, {"body", kDispatchBody}, {"end_marker", 0x0101}},
         {"ERROR S_TMessage::FromByte tail invalid.", "ERROR S_TMessage::ReadFromByte() Data error ID : 100", warning}},
        {"unknown type", {{"code", 999}, {"body", kDispatchBody}},
         {"ERROR S_TMessage::ReadFromByte() Unknown ID : 999", warning}},
        {"another AES key", {{"code", 100}, {"body", kDispatchBody}, {"key", kOtherKey}},
         {"ERROR S_TMessage::ReadFromByte() Data error ID : 100", warning}},
        // A valid header announcing far more than the frame ceiling: no waiting for it.
        {"huge length", {{"code", 100}, {"body", kDispatchBody}, {"length", 0x40000000}},
         {"ERROR S_TMessage::CheckProtocol() Invalid length : 1073741824", warning}},
    };

    quint64 sender = 1000;
    for (int channel : {0, 4}) {
        for (const S_TBadFrame& c : cases) {
            const std::string where = c.name.toStdString() + " on channel " + std::to_string(channel);
            m_receiver.m_senders.clear();
            m_log.clear();
            Log();
            m_log.clear();
            ASSERT_TRUE(Inject(channel, "build", c.build)) << where;
            QStringList expected;
            for (const QString& line : c.lines)
                if (channel == TChannel::kFile || line != warning) expected << line;
            if (expected.isEmpty()) {
                ASSERT_TRUE(Tick([&] { return m_receiver.m_senders == QList<quint64>{31}; })) << where;
            } else {
                ASSERT_TRUE(Tick([&] {
                    const QStringList log = Log();
                    for (const QString& line : expected)
                        if (!log.contains(line)) return false;
                    return true;
                })) << where << ": " << Log().join(" | ").toStdString();
                EXPECT_TRUE(m_receiver.m_senders.isEmpty()) << where;
            }
            // The channel is still in the table, its client attached, and reads on.
            EXPECT_EQ(Connection(channel)->GetStatusValue(), 8) << where;
            ++sender;
            ASSERT_TRUE(Inject(channel, "message", BadInputDispatch(sender))) << where;
            EXPECT_TRUE(Tick([&] { return m_receiver.m_senders.contains(sender); })) << where;
        }
    }
    // The peer never saw a connection end.
    for (const QJsonObject& r : m_peer.Records()) EXPECT_NE(r.value("event").toString(), QStringLiteral("close"));
    EXPECT_TRUE(m_servers->DisconnectAll());
}

TEST_F(RoomServerBadInput, LogicalFramesThatDoNotParseAreSkippedWhole)
{
    ASSERT_TRUE(JoinKeyedSession());
    I_TSequencerClient* logical = m_servers->GetSequencerClient(TChannel::kLogical);
    qint64 ms = 0;
    const quint32 before = logical->GetFrame(ms);
    const struct {
        const char* name;
        QByteArray frame;
        QString line;
    } cases[] = {
        {"garbage after the header", FrameOfGarbage(50),
         "ERROR C_TFrame::Deserialize() frame 50: message 0 of 1 not read at offset 16"},
        {"more messages announced than held", FrameAnnouncing(51, 3),
         "ERROR C_TFrame::Deserialize() frame 51: message 1 of 3 not read at offset "
             + QString::number(FrameAnnouncing(51, 3).size())},
    };
    for (const auto& c : cases) {
        m_log.clear();
        ASSERT_TRUE(Inject(0, "build", QJsonObject{{"code", 87}, {"body", FrameBody(c.frame)}})) << c.name;
        ASSERT_TRUE(Tick([&] {
            return Log().contains("ERROR C_TLogicalSequencerClient::ProcessMessageList() > NULL frame");
        })) << c.name;
        EXPECT_TRUE(Log().contains(c.line)) << c.name << ": " << Log().join(" | ").toStdString();
        // Nothing of the frame is delivered, and its number is not taken.
        EXPECT_TRUE(m_receiver.m_senders.isEmpty()) << c.name;
        EXPECT_EQ(logical->GetFrame(ms), before) << c.name;
    }

    // The next valid frame is delivered and takes its number.
    C_TFrame frame(before + 1);
    S_TDispatchMessage inner;
    inner.m_senderId = 77;
    frame.m_messages << S_TMessage::Clone(&inner);
    const QString hex = FrameBody(frame.Serialize());
    ASSERT_TRUE(Inject(0, "build", QJsonObject{{"code", 87}, {"body", hex}}));
    ASSERT_TRUE(Tick([&] { return m_receiver.m_senders == QList<quint64>{77}; }));
    EXPECT_EQ(logical->GetFrame(ms), before + 1);
    EXPECT_EQ(Connection(0)->GetStatusValue(), 8);
    EXPECT_TRUE(m_servers->DisconnectAll());
}

TEST_F(RoomServerBadInput, AFrameSplitAcrossReadsIsReadWhenItsRestArrives)
{
    ASSERT_TRUE(StartPeer());
    ASSERT_TRUE(m_servers->ConnectAll(false));
    ASSERT_TRUE(m_servers->Authenticate(QStringLiteral("token-of-a")));
    ASSERT_TRUE(Tick([&] { return m_servers->AreAllInTable() && !m_servers->IsFirstDescription(); }));

    S_TDispatchMessage message;
    message.m_senderId = 4242;
    message.m_buff = QByteArray(300, 'q');
    const QByteArray bytes = S_TMessage::ToByte(&message);
    for (int channel : {0, 4}) {
        m_receiver.m_senders.clear();
        const int cut = 7 + channel * 10;  // inside the header, then inside the body
        ASSERT_TRUE(Inject(channel, "raw", QString::fromLatin1(bytes.left(cut).toHex())));
        for (int i = 0; i < 5; ++i) Tick([] { return true; });
        EXPECT_TRUE(m_receiver.m_senders.isEmpty()) << channel;
        ASSERT_TRUE(Inject(channel, "raw", QString::fromLatin1(bytes.mid(cut).toHex())));
        EXPECT_TRUE(Tick([&] { return m_receiver.m_senders == QList<quint64>{4242}; })) << channel;
    }
    for (const QString& line : Log()) EXPECT_FALSE(line.startsWith("ERROR S_TMessage")) << line.toStdString();
    EXPECT_TRUE(m_servers->DisconnectAll());
}

// SESSION_CONNECT with slot 255 (no slot) is taken as the server says; nothing breaks.
TEST_F(RoomServerBadInput, ASessionConnectWithoutASlotIsTakenAsGiven)
{
    ASSERT_TRUE(StartPeer());
    ASSERT_TRUE(m_servers->ConnectAll(false));
    ASSERT_TRUE(m_servers->Authenticate(QStringLiteral("token-of-a")));
    ASSERT_TRUE(Tick([&] { return m_servers->AreAllInTable() && !m_servers->IsFirstDescription(); }));
    const QJsonObject connect{{"code", 44},
                              {"fields", QJsonObject{{"session_id", "48879"}, {"error_id", 0}, {"slot_id", 255}}}};
    ASSERT_TRUE(Inject(0, "message", connect));
    ASSERT_TRUE(Tick([&] {
        return Log().contains("LOG1 C_TLogicalSequencerClient::SessionConnect() > user slot 255 start session");
    }));
    EXPECT_EQ(Connection(0)->GetUserSlot(), 255);
    EXPECT_EQ(Connection(0)->GetSessionID(), 48879u);
    EXPECT_EQ(Connection(0)->GetStatusValue(), 8);
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);
    // The channel reads on.
    ASSERT_TRUE(Inject(0, "message", BadInputDispatch(9)));
    EXPECT_TRUE(Tick([&] { return m_receiver.m_senders == QList<quint64>{9}; }));
    EXPECT_TRUE(m_servers->DisconnectAll());
}

// A session key whose text does not decode to an AES key: the login (never encrypted)
// still goes out, every encrypted frame fails its AES step and is not sent, and the
// frames the keyless peer sends do not decrypt. Nothing crashes; the channels close cleanly.
TEST_F(RoomServerBadInput, ASessionKeyThatIsNotAnAesKeyFailsEveryAesStep)
{
    const struct {
        QString key;
        int bits;
    } cases[] = {
        {"00112233445566778899aabbccddeezz", 128},  // not hexadecimal
        {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", 128},  // no hexadecimal digit at all
        {"0011223344", 40},                         // 5 bytes
    };
    ASSERT_TRUE(StartPeer());
    for (const auto& c : cases) {
        const std::string where = c.key.toStdString();
        m_servers->SetSessionKey(c.key.toLatin1());
        Log();
        m_log.clear();
        const int logins = m_peer.Frames(42).size();
        ASSERT_TRUE(m_servers->ConnectAll(false)) << where;
        EXPECT_TRUE(Log().contains("LOG1 C_TProcotolServerManager::ConnectAll() session encrypted in AES "
                                   + QString::number(c.bits)))
            << where;
        EXPECT_TRUE(m_servers->Authenticate(QStringLiteral("token-of-b"))) << where;
        ASSERT_EQ(m_peer.WaitForFrames(logins + 4, 42).size(), logins + 4) << where;
        // The peer's SESSION_CREATE is plain: read under the key it fails.
        ASSERT_TRUE(Tick([&] { return Log().contains("ERROR S_TMessage::ReadFromByte() Data error ID : 62"); }))
            << where;
        EXPECT_FALSE(m_servers->AreAllInTable()) << where;
        S_TDispatchMessage dispatch;
        EXPECT_FALSE(m_servers->TSendMessage(&dispatch)) << where;
        EXPECT_TRUE(Log().contains("ERROR S_TMessage::ToByte() AES failed ID : 100")) << where;
        // Only the text that is not hexadecimal is named as such, once per channel.
        EXPECT_EQ(Log().count("ERROR C_TThreadedNetworkClientTCP::SetCryptKey() > session key of 32 characters is "
                              "not hexadecimal"),
                  c.bits == 128 ? 4 : 0)
            << where;
        EXPECT_TRUE(m_servers->DisconnectAll()) << where;
    }
    for (const char* name : {"C_TThreadedNetworkClientTCP", "C_TSequencerClient", "C_TTcpSocket"})
        EXPECT_EQ(GetInstanceCreatedCount(name), GetInstanceDeletedCount(name)) << name;
}

// SOCKET_STATUS 2 from the server: the logical client lets go of its connection at once, so
// what follows it is not read and nothing more is sent through it.
TEST_F(RoomServerBadInput, SocketStatusTwoStopsTheLogicalChannelsClient)
{
    ASSERT_TRUE(StartPeer());
    ASSERT_TRUE(m_servers->ConnectAll(false));
    ASSERT_TRUE(m_servers->Authenticate(QStringLiteral("token-of-a")));
    ASSERT_TRUE(Tick([&] { return m_servers->AreAllInTable() && !m_servers->IsFirstDescription(); }));
    auto* logical = static_cast<C_TSequencerClientConnect*>(m_servers->GetSequencerClient(TChannel::kLogical));
    // The status and a message after it, in one write.
    S_TSocketStatus gone;
    gone.socket_status = 2;
    S_TDispatchMessage after;
    after.m_senderId = 66;
    const QByteArray bytes = S_TMessage::ToByte(&gone) + S_TMessage::ToByte(&after);
    ASSERT_TRUE(Inject(0, "raw", QString::fromLatin1(bytes.toHex())));
    ASSERT_TRUE(Tick([&] { return logical->GetConnection() == nullptr; }));
    for (int i = 0; i < 5; ++i) Tick([] { return true; });
    EXPECT_TRUE(m_receiver.m_senders.isEmpty());
    EXPECT_FALSE(logical->UpdateFrame(true));
    S_TDispatchMessage dispatch;
    EXPECT_FALSE(m_servers->TSendMessage(&dispatch));
    // The file channel is not concerned.
    ASSERT_TRUE(Inject(4, "message", BadInputDispatch(67)));
    EXPECT_TRUE(Tick([&] { return m_receiver.m_senders == QList<quint64>{67}; }));
    EXPECT_TRUE(m_servers->DisconnectAll());
}

}  // namespace
