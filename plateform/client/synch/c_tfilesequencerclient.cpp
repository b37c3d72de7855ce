#include "c_tfilesequencerclient.h"

#include "c_tclock.h"
#include "c_tmain.h"
#include "c_tmessagelogger.h"
#include "c_trtt.h"
#include "i_tmessageemitter.h"
#include "i_tnetworkserver.h"
#include "s_tmessage.h"
#include "s_trtt.h"
#include "s_tserverconnect.h"
#include "s_tsessionconnect.h"
#include "s_tsessioncreate.h"
#include "s_tsessiondescription.h"
#include "s_tsessiondisconnect.h"
#include "tlog.h"

#include <memory>

C_TFileSequencerClient::C_TFileSequencerClient(I_TNetworkServer* network)
    : C_TSequencerClientConnect(network, false)
{
}

C_TFileSequencerClient::~C_TFileSequencerClient() = default;

void C_TFileSequencerClient::ReceiveMessage(S_TMessage* message)
{
    if (!message) return;
    TLOG3(QStringLiteral("C_TFileSequencerClient::ReceiveMessage() > Receive ") + message->ToString());
}

qint32 C_TFileSequencerClient::GetFrame(qint64& ms)
{
    ms = m_clockStarted ? C_TClock::MonotonicMs() - m_frameArrival : 0;
    return m_frame;
}

quint64 C_TFileSequencerClient::GetFrameTime(bool)
{
    qint64 ms = 0;
    const qint32 frame = GetFrame(ms);
    return static_cast<quint64>(qMax<qint64>(0, qint64(frame) * 60 + ms));
}

void C_TFileSequencerClient::StartFrameClock()
{
    m_frameArrival = C_TClock::MonotonicMs();
    m_clockStarted = true;
}

bool C_TFileSequencerClient::TSendMessage(S_TMessage* message)
{
    I_TNetworkServer* network = m_network.load();
    if (!network || !message) return false;
    return network->TSendMessage(message);
}

void C_TFileSequencerClient::SendRtt()
{
    I_TNetworkServer* network = m_network.load();
    C_TMain* main = C_TMain::Get();
    if (!network || !main || !main->IsTableRunning()) return;
    if (C_TRtt* rtt = RttOf(network)) rtt->Update();
}

bool C_TFileSequencerClient::UpdateFrame(bool)
{
    I_TNetworkServer* network = m_network.load();
    if (!network) return false;
    network->ReadTcpData(m_receiveBuffer);

    std::shared_ptr<std::atomic<bool>> alive = AliveToken();
    int offset = 0;
    while ((network = m_network.load()) != nullptr) {
        S_TMessage* read = nullptr;
        const int result = S_TMessage::ReadFromByte(m_receiveBuffer, offset, read, network->GetCryptKey());
        if (result == S_TMessage::kReadRejected) {
            TLOG_WARNING(QStringLiteral("C_TFileSequencerClient::UpdateFrame() > READ_INVALID_FORMAT"));
            break;
        }
        if (result == S_TMessage::kReadWait) break;
        std::unique_ptr<S_TMessage> message(read);
        if (!message) break;
        C_TMessageLogger::LogMessage(network, network->GetKindName(), message.get(), true);
        switch (message->GetType()) {
        case S_TServerConnect::kType: ServerConnect(static_cast<S_TServerConnect*>(message.get())); break;
        case S_TSessionConnect::kType: SessionConnect(static_cast<S_TSessionConnect*>(message.get())); break;
        case S_TSessionDescription::kType: CheckQuit(); break;
        case S_TSessionCreate::kType: SessionCreate(static_cast<S_TSessionCreate*>(message.get())); break;
        case S_TSessionDisconnect::kType: SessionDisconnect(static_cast<S_TSessionDisconnect*>(message.get())); break;
        case S_TRtt::kType:
            if (C_TRtt* rtt = RttOf(network)) rtt->OnRtt(static_cast<S_TRtt*>(message.get()));
            break;
        default:
            if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) emitter->Emit(message.get());
            break;
        }
        message.reset();
        if (!alive->load()) return true;
        if (result == S_TMessage::kReadLast) break;
    }
    if (offset > 0) m_receiveBuffer.remove(0, offset);
    SendRtt();
    return true;
}
