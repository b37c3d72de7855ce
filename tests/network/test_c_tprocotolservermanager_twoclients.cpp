// ctest: one process per case
#include "c_tclock.h"
#include "c_tmain.h"
#include "c_tprocotolservermanager.h"
#include "c_troomserverpeer.h"
#include "c_ttestanswers.h"
#include "i_tmessageemitter.h"
#include "i_tmessagereceiver.h"
#include "c_tpackagemanager.h"
#include "i_tpackagemanager.h"
#include "i_tsequencerclient.h"
#include "i_tserversmanager.h"
#include "s_tdispatchmessage.h"
#include "tchildcase.h"
#include "tchannels.h"
#include "testsupport.h"
#include "tconcretemanagers.h"
#include "tscriptbundles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <cstdio>

// Two client processes on one room-server peer: every logical message reaches both in the
// same frames and the same order. The child case "TwoClientsClient" is the client process; it runs only
// when the check below starts it.
namespace {

// Each client sends this many dispatches and, with the echo on, receives its own as well as the
// other's, so both must print 2 x 100 = 200 lines. The round number travels as a quint8 message
// id, so ids stay distinct only up to 255 rounds.
constexpr int kRounds = 100;
constexpr int kTickMs = 30;
// Used twice and meant to stay equal: the peer gets it as its frame length, and a client pumps for
// this long after each send, which spreads the sends over many frames.
constexpr int kFrameMs = 60;
const char* const kPortsVariable = "QELLAN_TWO_CLIENTS_PORTS";
const char* const kTokenVariable = "QELLAN_TWO_CLIENTS_TOKEN";
const char* const kGoVariable = "QELLAN_TWO_CLIENTS_GO";

// Turns each dispatch into one line of text on stdout, the only way its result leaves the client
// process. The parent compares these lines as strings, so the format must match what Received and
// the frame check below parse.
class C_TFramePrinter final : public I_TMessageReceiver
{
public:
    void ReceiveMessage(S_TMessage* message) override
    {
        C_TProcotolServerManager* servers = ConcreteServersManager();
        // Without a manager or a logical client the frame is printed as -1, which the parent's
        // forward check rejects because it starts from 0.
        I_TSequencerClient* logical = servers ? servers->GetSequencerClient(TChannel::kLogical) : nullptr;
        qint64 ms = 0;
        const long long frame = logical ? static_cast<long long>(logical->GetFrame(ms)) : -1;
        // The cast relies on the subscription below, which is for S_TDispatchMessage::kType alone.
        const auto* dispatch = static_cast<S_TDispatchMessage*>(message);
        std::printf("R %lld %llx %u\n", frame, static_cast<unsigned long long>(message->m_senderId),
                    static_cast<unsigned>(dispatch->m_messageID));
        // Stdout is a pipe here and would otherwise be buffered.
        std::fflush(stdout);
        ++m_count;
    }
    int m_count = 0;
};

// Stands in for the application's main loop: nothing is received or sent on unless the manager,
// the sequencers and the Qt events are all pumped. The body runs at least once, even for 0 ms, and
// may overrun by one pass.
void Tick(C_TProcotolServerManager* servers, int ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        servers->Update(true);
        servers->UpdateSequencers(true);
        QCoreApplication::processEvents();
        C_TClock::SleepMs(5);
    } while (timer.elapsed() < ms);
}

TCHILD_CASE(TwoClientsClient)
{
    const QString ports = qEnvironmentVariable(kPortsVariable);
    ASSERT_FALSE(ports.isEmpty()) << "started by TwoClients.SeeTheSameFramesInTheSameOrder";

    C_TMain* main = C_TMain::Create();
    main->Init();
    TestSupport::InstallTestScriptBundle();  // "Main" starts for real
    I_TPackageManager::Get()->Load(QStringLiteral("Main"));
    C_TProcotolServerManager* servers = ConcreteServersManager();
    C_TFramePrinter printer;
    // Subscribed before connecting, so no dispatch can arrive uncounted. The printer is a local,
    // hence the Unsubscribe at the end.
    I_TMessageEmitter::Get()->Subscribe(&printer, S_TDispatchMessage::kType);

    for (const QString& entry : ports.split(QLatin1Char(','))) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        ASSERT_EQ(parts.size(), 2);
        // An entry is "channel:port"; the channel selects the configuration and the port becomes a
        // list of one.
        servers->SetServerConfig(parts[0].toInt(), QStringLiteral("127.0.0.1"), {parts[1].toUShort()});
    }
    ASSERT_TRUE(servers->ConnectAll(false));
    ASSERT_TRUE(servers->Authenticate(qEnvironmentVariable(kTokenVariable)));
    QElapsedTimer timer;
    timer.start();
    while (!(servers->AreAllInTable() && !servers->IsFirstDescription()) && timer.elapsed() < 20000) Tick(servers, kTickMs);
    ASSERT_TRUE(servers->AreAllInTable());
    std::printf("INTABLE slot %d\n", int(servers->GetUserSlot()));
    // The parent waits for this line before it goes on, and this process then waits for the
    // parent's file, so an unflushed line would block both until their timeouts.
    std::fflush(stdout);

    // The file is the start signal for both clients. If the first sent as soon as it was in the
    // table, the second would miss those messages and the two lists could not be equal.
    const QString go = qEnvironmentVariable(kGoVariable);
    timer.restart();
    while (!QFile::exists(go) && timer.elapsed() < 30000) Tick(servers, kTickMs);
    ASSERT_TRUE(QFile::exists(go));

    for (quint32 round = 1; round <= kRounds; ++round) {
        S_TDispatchMessage message;
        message.m_messageID = static_cast<quint8>(round);
        ASSERT_TRUE(servers->TSendMessage(&message));
        Tick(servers, kFrameMs);
    }
    // The other client may still be sending, so keep pumping until all 200 dispatches are in or 20
    // s have passed.
    timer.restart();
    while (printer.m_count < 2 * kRounds && timer.elapsed() < 20000) Tick(servers, kTickMs);
    std::printf("DONE %d\n", printer.m_count);
    std::fflush(stdout);
    I_TMessageEmitter::Get()->Unsubscribe(&printer);
    servers->DestroySession();
    servers->DisconnectAll();
}

// Keeps only the printer's lines, dropping INTABLE, DONE and any other output. Trimming also
// removes a carriage return before the newline.
QStringList Received(const QByteArray& output)
{
    QStringList lines;
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("R ")) lines << QString::fromLatin1(line.trimmed());
    return lines;
}

TEST(TwoClients, SeeTheSameFramesInTheSameOrder)
{
    C_TRoomServerPeer peer;
    ASSERT_TRUE(peer.Start({QStringLiteral("--frame-ms"), QString::number(kFrameMs)})) << peer.ErrorText().toStdString();
    // Each client counts its own dispatches back too.
    ASSERT_TRUE(peer.SetDispatchEcho(true));
    QStringList ports;
    for (int c : {TChannel::kLogical, TChannel::kAudio, TChannel::kVideo, TChannel::kFile})
        ports << QString::number(c) + QLatin1Char(':') + QString::number(peer.Port(c));
    // Must not exist before both clients are in the table, since its mere presence starts the
    // sending.
    const QString go = TestSupport::HomeDir() + QStringLiteral("/two-clients-go");

    QProcess clients[2];
    // Reading a process's output consumes it, so what is read while waiting for INTABLE is kept
    // here and put in front of the rest later.
    QByteArray early[2];
    const char* const tokens[2] = {"token-of-a", "token-of-b"};
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kPortsVariable, ports.join(QLatin1Char(',')));
        env.insert(kTokenVariable, QString::fromLatin1(tokens[i]));
        env.insert(kGoVariable, go);
        clients[i].setProcessEnvironment(env);
        clients[i].setProcessChannelMode(QProcess::SeparateChannels);
        // The client is this same test program, started again with the arguments that select the
        // child case.
        clients[i].start(QCoreApplication::applicationFilePath(), TestSupport::ChildCaseArguments("TwoClientsClient"));
        ASSERT_TRUE(clients[i].waitForStarted(C_TRoomServerPeer::kTimeoutMs));
        // A creates the session; B joins it once A is in.
        QByteArray seen;
        ASSERT_TRUE(C_TRoomServerPeer::WaitUntil(
            [&] {
                seen += clients[i].readAllStandardOutput();
                return seen.contains("INTABLE");
            },
            30000))
            << seen.toStdString();
        EXPECT_TRUE(seen.contains(i == 0 ? "INTABLE slot 0" : "INTABLE slot 1")) << seen.toStdString();
        early[i] = seen;
    }
    const QList<QJsonObject> asks = peer.WaitForFrames(1, 116);
    ASSERT_EQ(asks.size(), 1);
    EXPECT_EQ(asks[0].value(QStringLiteral("channel")).toInt(), 0);
    // A created the session in slot 0; B joined in slot 1 and, as a joiner, asked for the
    // table on its logical channel only.
    QFile file(go);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QByteArray output[2];
    for (int i = 0; i < 2; ++i) {
        // After the start signal a client sends for at least 100 x 60 ms = 6 s and then waits up
        // to 20 s, well within this limit.
        ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] { return clients[i].state() == QProcess::NotRunning; }, 90000));
        output[i] = early[i] + clients[i].readAllStandardOutput();
        EXPECT_EQ(clients[i].exitCode(), 0) << output[i].toStdString();
    }
    const QStringList a = Received(output[0]);
    const QStringList b = Received(output[1]);
    EXPECT_EQ(a.size(), 2 * kRounds);
    // Whole lines are compared, so frame, sender, message id and order must all agree.
    EXPECT_EQ(a, b);
    // Frames only move forward.
    int last = 0;
    for (const QString& line : a) {
        const int frame = line.section(QLatin1Char(' '), 1, 1).toInt();
        // Equal frames are allowed because one frame can carry several messages. Walking one list
        // is enough, as the other was just compared with it.
        EXPECT_GE(frame, last);
        last = frame;
    }
    // Nothing the clients sent was dropped, and the peer's frames went on past the last one read.
    EXPECT_TRUE(peer.Dropped().isEmpty());
    const C_TRoomServerPeer::S_TTable table = peer.Table();
    EXPECT_TRUE(table.m_ok);
    EXPECT_GE(table.m_frame, last);
    EXPECT_GE(peer.FrameNumber(), table.m_frame);
    // Both clients have exited, so these calls check only that the peer accepts the switches.
    EXPECT_TRUE(peer.SetRefuseAcquire(true));
    EXPECT_TRUE(peer.SetDropType(107));
    EXPECT_TRUE(peer.SetDropType(-1));
}

}  // namespace
