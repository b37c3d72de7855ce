#include "c_trtpsequencerclient.h"

#include "c_tclock.h"
#include "c_tthreadednetworkclienttcp.h"
#include "i_tnetworkserver.h"
#include "s_tmessage.h"
#include "tlog.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>

C_TRTPSequencerClient::C_TRTPSequencerClient(I_TNetworkServer* network, qint32 kind, quint16 mediaType)
    : C_TSequencerClientConnect(network, false), m_kind(kind), m_mediaType(mediaType)
{
    if (auto* threaded = dynamic_cast<C_TThreadedNetworkClientTCP*>(network)) threaded->SetSequencer(this);
}

C_TRTPSequencerClient::~C_TRTPSequencerClient()
{
    if (auto* threaded = dynamic_cast<C_TThreadedNetworkClientTCP*>(m_network.load()))
        if (threaded->GetSequencer() == this) threaded->SetSequencer(nullptr);
}

void C_TRTPSequencerClient::Detach()
{
    I_TNetworkServer* network = m_network.exchange(nullptr);
    if (auto* threaded = dynamic_cast<C_TThreadedNetworkClientTCP*>(network))
        if (threaded->GetSequencer() == this) threaded->SetSequencer(nullptr);
}

void C_TRTPSequencerClient::ReceiveMessage(S_TMessage* message)
{
    if (!message) return;
    TLOG3(QStringLiteral("C_TRTPSequencerClient::ReceiveMessage() > Receive ") + message->ToString());
}

quint32 C_TRTPSequencerClient::GetFrame(qint64& ms)
{
    const qint64 arrival = m_frameArrival.load();
    ms = m_clockStarted.load() ? C_TClock::MonotonicMs() - arrival : 0;
    return 0;
}

quint64 C_TRTPSequencerClient::GetFrameTime(bool)
{
    qint64 ms = 0;
    GetFrame(ms);
    return static_cast<quint64>(qMax<qint64>(0, ms));
}

void C_TRTPSequencerClient::StartFrameClock()
{
    m_frameArrival = C_TClock::MonotonicMs();
    m_clockStarted = true;
}

bool C_TRTPSequencerClient::TSendMessage(S_TMessage* message)
{
    I_TNetworkServer* network = m_network.load();
    if (!network || !message) return false;
    return network->TSendMessage(message);
}

bool C_TRTPSequencerClient::UpdateFrame(bool)
{
    if (!m_network.load()) return false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    if (QThread::currentThread() == app->thread()) {
        ProcessReceived();
        return true;
    }
    if (m_passQueued.exchange(true)) return true;  // one pass already waits
    std::shared_ptr<std::atomic<bool>> alive = AliveToken();
    QMetaObject::invokeMethod(
        app,
        [this, alive] {
            if (!alive->load()) return;
            m_passQueued = false;
            ProcessReceived();
        },
        Qt::QueuedConnection);
    return true;
}

void C_TRTPSequencerClient::ProcessReceived()
{
    I_TNetworkServer* network = m_network.load();
    if (!network) return;
    ReadMessages(network, m_receiveBuffer, [this](S_TMessage* message) {
        if (!HandleHandshake(message))
            TLOG3(GetClassName() + QStringLiteral("::ProcessData() > drop ") + message->ToString());
    });
}
