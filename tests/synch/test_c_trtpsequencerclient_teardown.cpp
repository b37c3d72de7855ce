// Tearing the media channels down while they are busy: a sender thread in TSendMessage and
// datagrams flooding into the connection's thread, when the manager disconnects everything.
// Also run under AddressSanitizer (the _asan twin).
#include "c_tmediabuffers.h"

#include "c_taudiomanager.h"
#include "c_tbandwitdthmanager.h"
#include "c_tsequenceraudioadd.h"
#include "c_tmain.h"
#include "tcontrollerreset.h"
#include "c_tprocotolservermanager.h"
#include "c_trecordingadmingui.h"
#include "c_trtpreceivestatistics.h"
#include "c_trtpsequencerclient.h"
#include "c_tserversmanagerprobe.h"
#include "c_tthreadednetworkclienttcp.h"
#include "s_trtcpstat.h"
#include "s_tudpack.h"
#include "tchannels.h"
#include "tconcretemanagers.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace MediaBuffers;

// A media client whose detach waits for the test's sender thread to notice it: a caller on
// another thread must stop calling a client once its sends fail, before the client goes.
class C_TWaitingClient final : public C_TRTPSequencerClient
{
public:
    using C_TRTPSequencerClient::C_TRTPSequencerClient;
    // The base class must detach first, because that is what makes the sender's next TSendMessage
    // fail. Waiting before it would never end, as the sender stops only on a failed send. Without
    // a flag set there is no sender to wait for, and the call returns at once.
    void Detach() override
    {
        C_TRTPSequencerClient::Detach();
        if (std::atomic<bool>* done = m_senderDone.load())
            while (!done->load()) std::this_thread::yield();
    }
    // The pointer is atomic because the test sets it while Detach may read it in another thread.
    // The flag belongs to the test and must outlive the detach.
    std::atomic<std::atomic<bool>*> m_senderDone{nullptr};
};

class MediaTeardown : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        m_main->AttachGUI(&m_gui);
        m_servers = ConcreteServersManager();
        // A fatal failure here keeps the test body from running, so the tests can use m_servers
        // without checking it.
        ASSERT_NE(m_servers, nullptr);
    }

    C_TMain* m_main = nullptr;
    C_TProcotolServerManager* m_servers = nullptr;
    C_TRecordingAdminGUI m_gui;
    // Declared last, so it is destroyed first, while m_gui still exists.
    TestSupport::S_TControllerScope m_controllerScope;
};

TEST_F(MediaTeardown, DisconnectAllWhileASenderSendsAndDatagramsFloodIn)
{
    // The server's UDP side lives in the flood thread.
    std::atomic<int> serverPort{0};
    // Zero means that the port is not known yet; the flood thread holds back until it changes or
    // it is told to stop. serverPort uses 0 in the same way and -1 for a failed bind.
    std::atomic<quint16> clientPortForFlood{0};
    std::atomic<bool> stopFlood{false};
    std::atomic<int> flooded{0};
    std::thread flood([&] {
        // Created inside the thread, as a Qt socket is to be used in the thread it belongs to.
        QUdpSocket server;
        if (!server.bind(QHostAddress(QHostAddress::LocalHost), 0)) {
            serverPort = -1;
            return;
        }
        serverPort = server.localPort();
        while (clientPortForFlood.load() == 0 && !stopFlood.load()) std::this_thread::yield();
        const quint16 clientPort = clientPortForFlood.load();
        S_TUdpAck ack;
        const QByteArray ackBytes = S_TMessage::ToByte(&ack);
        quint16 sequence = 0;
        while (!stopFlood.load()) {
            // Sequence 0 already sends an ack, and every hundredth packet sends another, so a lost
            // datagram does not leave the client without one.
            if (sequence % 100 == 0) server.writeDatagram(ackBytes, QHostAddress(QHostAddress::LocalHost), clientPort);
            // The remainder spreads the sound over three sources, 0x2c3d to 0x2c3f.
            server.writeDatagram(SoundBytes(0x2c3d, sequence, 0x2c3d + sequence % 3, sequence),
                                 QHostAddress(QHostAddress::LocalHost), clientPort);
            ++sequence;
            ++flooded;
            // A short rest after every 50 packets keeps the flood dense but lets the other threads
            // run.
            if (sequence % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            while (server.hasPendingDatagrams()) {  // what the client sends, thrown away
                QByteArray sink(int(server.pendingDatagramSize()), '\0');
                server.readDatagram(sink.data(), sink.size());
            }
        }
    });
    while (serverPort.load() == 0) std::this_thread::yield();
    if (serverPort.load() < 0) {
        // The thread has to be joined before FAIL returns, as destroying a joinable std::thread
        // ends the program.
        flood.join();
        FAIL() << "no UDP port";
    }

    auto* connection = new C_TThreadedNetworkClientTCP();
    connection->Configure(0x7f000001, {quint16(serverPort.load())}, TChannel::kAudio);
    connection->SetPort(quint16(serverPort.load()));
    connection->Start();
    // No TCP server answers here, so the status and the user id that a handshake would bring are
    // set by hand.
    connection->SetStatusValue(6);
    connection->SetUserID(0x1a2b);
    ASSERT_NE(connection->GetUdpSocket(), nullptr);
    const quint16 clientPort = connection->GetUdpSocket()->localPort();
    ASSERT_NE(clientPort, 0);
    auto* client = new C_TWaitingClient(connection, C_TBandwitdthManager::kAudio, S_TSoundBuffer::kType);
    // Puts the pair into the manager's audio slot, so that DisconnectAll finds and tears down
    // exactly these objects.
    C_TServersManagerProbe::Install(*m_servers, TChannel::kAudio, connection, client);
    C_TServersManagerProbe::SetConnectedUsers(*m_servers, 2);

    clientPortForFlood = clientPort;

    // The sender starts only after an ack has been read, since the condition further down counts
    // on its messages leaving as datagrams.
    if (!WaitFor([&] { return client->IsUdpAcknowledged(); })) {
        stopFlood = true;
        flood.join();
        FAIL() << "no UDP_ACK read";
    }

    std::atomic<int> sends{0};
    std::atomic<bool> lastResult{true};
    std::atomic<bool> senderDone{false};
    std::thread sender([&] {
        for (;;) {
            S_TSound sound(0, AudioHeader(quint16(sends.load()), 0x1a2b), QByteArray(120, 'm'));
            // The only way out of the loop is a failed send. After that the thread does not touch
            // the client again, which is what senderDone announces.
            if (!client->TSendMessage(&sound.m_message)) break;
            ++sends;
        }
        lastResult = false;
        senderDone = true;
    });
    // Must be set before DisconnectAll. Otherwise Detach would not wait, and the client could go
    // while the sender is still inside a call.
    client->m_senderDone = &senderDone;

    // Makes sure that both directions are busy when the teardown begins; a quiet channel would
    // prove nothing.
    EXPECT_TRUE(WaitFor([&] { return sends.load() > 200 && flooded.load() > 500 && client->GetDatagramsSent() > 100; }));
    EXPECT_TRUE(m_servers->DisconnectAll());
    sender.join();
    EXPECT_FALSE(lastResult.load());
    EXPECT_EQ(m_servers->GetSequencerClient(TChannel::kAudio), nullptr);
    // The flood ends only after the teardown, so datagrams kept coming while the connection was
    // closed.
    stopFlood = true;
    flood.join();
    QCoreApplication::processEvents();
}

TEST_F(MediaTeardown, DeletingTheConnectionDetachesTheClientFirst)
{
    auto* connection = new C_TThreadedNetworkClientTCP();
    connection->Configure(0x7f000001, {9}, TChannel::kAudio);
    connection->Start();
    C_TRTPSequencerClient client(connection, C_TBandwitdthManager::kAudio, S_TSoundBuffer::kType);
    // The client registers itself with the connection when it is constructed.
    EXPECT_EQ(connection->GetSequencer(), &client);
    const int descriptor = connection->LockUdpDescriptor();
    // The lock is given back before the deletion below; only the descriptor's value is needed for
    // the check.
    connection->UnlockUdpDescriptor();
    EXPECT_GE(descriptor, 0);
    // The client is a local and outlives its connection. It must be left with a null pointer, and
    // sending and updating must then return false instead of reaching for the deleted object.
    delete connection;
    EXPECT_EQ(client.GetConnection(), nullptr);
    S_TSound sound(0, AudioHeader(1, 2), QByteArray("x"));
    EXPECT_FALSE(client.TSendMessage(&sound.m_message));
    EXPECT_FALSE(client.UpdateFrame(true));
}

// Through a real connection: a short datagram between two good ones is dropped alone, in the
// connection's thread, and the good ones after it are still read.
TEST_F(MediaTeardown, ABadDatagramFromTheNetworkIsDroppedAloneInTheConnectionsThread)
{
    QUdpSocket server;
    ASSERT_TRUE(server.bind(QHostAddress(QHostAddress::LocalHost), 0));
    auto* connection = new C_TThreadedNetworkClientTCP();
    connection->Configure(0x7f000001, {server.localPort()}, TChannel::kAudio);
    connection->Start();
    connection->SetStatusValue(6);
    const quint16 clientPort = connection->GetUdpSocket()->localPort();
    auto* client = new C_TRTPSequencerClient(connection, C_TBandwitdthManager::kAudio, S_TSoundBuffer::kType);
    C_TSequencerAudioAdd* mixer = m_main->GetAudioManager()->GetMixer();
    const quint64 before = mixer->GetPacketCount();

    const QByteArray first = SoundBytes(0x2c3d, 1, 0x2c3d, 1);
    const QByteArray second = SoundBytes(0x2c3d, 2, 0x2c3d, 2);
    const QByteArray third = SoundBytes(0x2c3d, 3, 0x2c3d, 3);
    // The middle datagram lacks its last 5 bytes. The packets with sequence 1 and 3 remain, so
    // both the mixer and the statistics have to arrive at 2.
    for (const QByteArray& datagram : {first, second.left(second.size() - 5), third})
        ASSERT_EQ(server.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), clientPort), datagram.size());
    EXPECT_TRUE(WaitFor([&] { return mixer->GetPacketCount() - before == 2; }, 5000));
    ASSERT_NE(client->GetStatistics()->GetStream(0x2c3d), nullptr);
    EXPECT_EQ(client->GetStatistics()->GetStream(0x2c3d)->GetReceived(), 2u);
    // Kept outside the lambda, as taking the log lines removes them: a match found in one pass
    // must still count in a later one.
    bool warned = false;
    EXPECT_TRUE(WaitFor([&] {
        for (const QString& line : TestSupport::TakeLogLines())
            if (line.contains(QStringLiteral("<WARNING> C_TRTPSequencerClientaudio::UpdateFrame() > UDP datagram of ")))
                warned = true;
        return warned;
    }, 2000) || warned);
    // The connection goes first, because deleting it detaches the client. The other way round, its
    // thread could still call a client that no longer exists.
    delete connection;
    delete client;
}

}  // namespace
