/*
 * Gives a media client test its surroundings: SetUp starts the controller, sets the bandwidth
 * limits, binds the two UDP sockets and points the fake media channel at them. A test then makes
 * one client with MakeAudio or MakeVideo and drives it. What the client sends by UDP is read back
 * through ServerDatagrams, what it sends over the channel is found through SentOfType, and its log
 * lines through Logged and LoggedStart. Acknowledge runs the client's update, so a client has to
 * be made before it.
 */
#pragma once
// The world of the media client tests: a controller with its managers, channel 0 and the
// media channel served by fake connections, and a UDP socket on 127.0.0.1 in the test acting
// as the room server's UDP side. The client's datagrams leave from a dual-stack socket of the
// test, as they leave from the connection's.
#include "c_tfakechannel.h"
#include "c_tmediabuffers.h"

#include "c_tbandwitdthmanager.h"
#include "c_tmain.h"
#include "tcontrollerreset.h"
#include "c_tnetworkstate.h"
#include "c_tprocotolservermanager.h"
#include "c_trecordingadmingui.h"
#include "c_trtpsequencerclient.h"
#include "c_trtt.h"
#include "c_tcalltracerecorder.h"
#include "c_tserversmanagerprobe.h"
#include "c_tresourcemanager.h"
#include "c_ttestclock.h"
#include "s_tmessage.h"
#include "s_tudpack.h"
#include "tchannels.h"
#include "tconcretemanagers.h"
#include "testsupport.h"
#include "tloglevellines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class C_TMediaClientWorld : public ::testing::Test
{
protected:
    static constexpr quint64 kUserId = 0x1a2b;
    static constexpr quint64 kSessionId = 0x5e55;

    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        m_main->AttachGUI(&m_gui);
        m_bandwidth = C_TBandwitdthManager::GetInstance();
        ASSERT_NE(m_bandwidth, nullptr);
        m_bandwidth->ConfigureTCPDrop(2500, 3000, 500, 5000);
        m_bandwidth->ConfigreUDPMaxLossUp(15);

        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // the number it picked is handed to the channel below.
        ASSERT_TRUE(m_server.bind(QHostAddress(QHostAddress::LocalHost), 0));
        ASSERT_TRUE(m_clientSocket.bind(QHostAddress(QHostAddress::Any), 0));
        // The descriptor is lent to the channel: m_clientSocket still owns it and has to stay open
        // as long as the client sends.
        m_channel.m_udpDescriptor = static_cast<int>(m_clientSocket.socketDescriptor());
        m_channel.SetIPv4(0x7f000001);
        m_channel.SetPort(m_server.localPort());
        m_channel.m_kind = TChannel::kAudio;
        m_channel.m_kindName = QStringLiteral("serverAudio");
        m_channel.m_rtt = &m_rtt;
        m_channel.SetUserID(kUserId);

        m_logical = std::make_unique<C_TScopedChannel>(ConcreteServersManager(), TChannel::kLogical, &m_logicalChannel,
                                                       nullptr);
        ConcreteServersManager()->SetUserID(kUserId);
        ConcreteServersManager()->SetSessionID(kSessionId);
        SetUsers(2);
        // Set-up itself logs and traces; both are emptied last, so that a test finds its own lines
        // and entries.
        TestSupport::TakeLogLines();
        TestSupport::TraceClear();
    }

    void TearDown() override
    {
        // The client goes first, while the logical channel and the managers it may still use are
        // in place.
        m_client.reset();
        m_logical.reset();
    }

    static void SetUsers(int users) { C_TServersManagerProbe::SetConnectedUsers(*ConcreteServersManager(), users); }

    C_TRTPSequencerClient* MakeAudio()
    {
        // The new client is built before the assignment destroys an earlier one, so for a moment
        // both exist on the same channel. The returned pointer is borrowed and ends with the next
        // Make call or with TearDown.
        m_client = std::make_unique<C_TRTPSequencerClient>(&m_channel, C_TBandwitdthManager::kAudio,
                                                           S_TSoundBuffer::kType);
        return m_client.get();
    }
    C_TRTPSequencerClient* MakeVideo()
    {
        // The providers come with the system resources, as the controller makes them before a
        // package loads.
        EXPECT_TRUE(m_main->GetResourceManager()->InitSystemResources());
        // SetUp left the channel as audio; the kind is changed before the client is made, so that
        // its constructor already meets a video channel.
        m_channel.m_kind = TChannel::kVideo;
        m_channel.m_kindName = QStringLiteral("serverVideo");
        m_client = std::make_unique<C_TRTPSequencerClient>(&m_channel, C_TBandwitdthManager::kVideo,
                                                           S_TVideoBuffer::kType);
        return m_client.get();
    }
    C_TNetworkObserver* Observer(int kind = C_TBandwitdthManager::kAudio) { return m_bandwidth->GetObserver(kind); }

    // The server's UDP_ACK, read in the next update.
    void Acknowledge()
    {
        S_TUdpAck ack;
        m_channel.QueueDatagram(ack);
        // A failed ASSERT leaves this helper alone, not the test that called it; a test that
        // cannot go on without the acknowledgement has to check HasFatalFailure.
        ASSERT_TRUE(m_client->UpdateFrame(true));
        ASSERT_TRUE(m_client->IsUdpAcknowledged());
    }

    // The datagrams the server got, waiting at most 2 s for at least count of them; 0 takes
    // what has arrived.
    QList<QByteArray> ServerDatagrams(int count)
    {
        QElapsedTimer timer;
        timer.start();
        // Arrived datagrams are drained before the count is tested, so a count of 0 makes one pass
        // and returns at once. With count 3 and two arrived, it waits in steps of 20 ms for the
        // third until 2 s are over. The result can hold more than count, or fewer when the time
        // ran out.
        for (;;) {
            while (m_server.hasPendingDatagrams()) {
                QByteArray datagram(static_cast<int>(m_server.pendingDatagramSize()), '\0');
                m_server.readDatagram(datagram.data(), datagram.size());
                m_received << datagram;
            }
            if (m_received.size() >= count || timer.elapsed() >= 2000) break;
            m_server.waitForReadyRead(20);
        }
        QList<QByteArray> out = m_received;
        m_received.clear();
        return out;
    }
    // No datagram arrives within 100 ms.
    bool ServerSilent()
    {
        m_server.waitForReadyRead(100);
        // The pending state decides, not the result of the wait, so a datagram that came earlier
        // counts too. It is left unread for the next ServerDatagrams.
        return !m_server.hasPendingDatagrams();
    }

    static std::unique_ptr<S_TMessage> Parse(QByteArray bytes)
    {
        S_TMessage* read = nullptr;
        const int result = S_TMessage::ReadFromByte(bytes, read, nullptr);
        // Any result but kReadLast gives null, and a message made on the way is deleted here; on
        // success the caller owns it.
        if (result != S_TMessage::kReadLast) {
            delete read;
            return nullptr;
        }
        return std::unique_ptr<S_TMessage>(read);
    }

    QList<const S_TMessage*> SentOfType(quint16 type) const
    {
        QList<const S_TMessage*> out;
        for (const S_TMessage* m : m_channel.m_sent)
            if (m->GetType() == type) out << m;
        return out;
    }

    bool Logged(const QString& levelAndText)
    {
        // Taking lines removes them from the log, so they are gathered in m_log: a test can ask
        // for several lines in whatever order, and a line once seen is found again later.
        m_log << TestLogLines::TakeLevelAndText();
        return m_log.contains(levelAndText);
    }
    bool LoggedStart(const QString& start)
    {
        m_log << TestLogLines::TakeLevelAndText();
        for (const QString& line : m_log)
            if (line.startsWith(start)) return true;
        return false;
    }
    int TraceCount(const QString& entry) const { return TestSupport::Trace().count(entry); }

    static bool WaitFor(const std::function<bool()>& done) { return MediaBuffers::WaitFor(done); }

    // Members are destroyed from the bottom up: the client and the logical slot go before the
    // channels and sockets they point at, and the clock goes last.
    C_TScopedTestClock m_clock;
    C_TMain* m_main = nullptr;
    C_TBandwitdthManager* m_bandwidth = nullptr;
    C_TRecordingAdminGUI m_gui;
    TestSupport::S_TControllerScope m_controllerScope;
    QUdpSocket m_server;
    QUdpSocket m_clientSocket;
    QList<QByteArray> m_received;
    C_TFakeChannel m_logicalChannel;
    C_TFakeChannel m_channel;
    C_TRtt m_rtt{nullptr, nullptr};
    std::unique_ptr<C_TScopedChannel> m_logical;
    std::unique_ptr<C_TRTPSequencerClient> m_client;
    QStringList m_log;
};
