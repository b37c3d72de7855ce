/*
 * Drives the file channel from UpdateFrame, which reads what has arrived, sends the session
 * handshake messages to the inherited handlers and gives the rest to the message emitter. A
 * round-trip probe follows the reading, as long as the client still exists. Time comes from
 * StartFrameClock alone, because the frame number stays 0. Each method loads the network pointer
 * once, so the pointer it tests is the one it uses.
 */
#include "c_tfilesequencerclient.h"

#include "c_tclock.h"
#include "c_tmain.h"
#include "c_trtt.h"
#include "i_tmessageemitter.h"
#include "i_tnetworkserver.h"
#include "s_tmessage.h"
#include "s_tserverconnect.h"
#include "s_tsessionconnect.h"
#include "s_tsessioncreate.h"
#include "s_tsessiondescription.h"
#include "s_tsessiondisconnect.h"
#include "tguithread.h"
#include "tlog.h"

C_TFileSequencerClient::C_TFileSequencerClient(I_TNetworkServer* network)
    : C_TSequencerClientConnect(network, false)
{
}

C_TFileSequencerClient::~C_TFileSequencerClient() = default;

void C_TFileSequencerClient::ReceiveMessage(S_TMessage* message)
{
    TASSERT_GUI_THREAD();
    if (!message) return;
    TLOG3(QStringLiteral("C_TFileSequencerClient::ReceiveMessage() > Receive ") + message->ToString());
}

quint32 C_TFileSequencerClient::GetFrame(qint64& ms)
{
    // Before the clock starts m_frameArrival is 0, and the subtraction would return the raw
    // monotonic clock instead of an elapsed time.
    ms = m_clockStarted ? C_TClock::MonotonicMs() - m_frameArrival : 0;
    return m_frame;
}

quint64 C_TFileSequencerClient::GetFrameTime(bool)
{
    qint64 ms = 0;
    const quint32 frame = GetFrame(ms);
    // A clock started 250 ms ago gives 0 * 60 + 250 = 250. The floor at 0 keeps a negative sum
    // from turning into a huge unsigned value.
    return static_cast<quint64>(qMax<qint64>(0, qint64(frame) * 60 + ms));
}

void C_TFileSequencerClient::StartFrameClock()
{
    TASSERT_GUI_THREAD();
    m_frameArrival = C_TClock::MonotonicMs();
    m_clockStarted = true;
}

bool C_TFileSequencerClient::TSendMessage(S_TMessage* message)
{
    TASSERT_GUI_THREAD();
    I_TNetworkServer* network = m_network.load();
    if (!network || !message) return false;
    return network->TSendMessage(message);
}

void C_TFileSequencerClient::SendRtt()
{
    TASSERT_GUI_THREAD();
    I_TNetworkServer* network = m_network.load();
    C_TMain* main = C_TMain::Get();
    if (!network || !main || !main->IsTableRunning()) return;
    if (C_TRtt* rtt = RttOf(network)) rtt->Update();
}

// False means only that there was no network at the start; a rejected read still returns true.
bool C_TFileSequencerClient::UpdateFrame(bool)
{
    TASSERT_GUI_THREAD();
    I_TNetworkServer* network = m_network.load();
    if (!network) return false;
    const auto handle = [this](S_TMessage* message) {
        switch (message->GetType()) {
        case S_TServerConnect::kType: ServerConnect(static_cast<S_TServerConnect*>(message)); break;
        case S_TSessionConnect::kType: SessionConnect(static_cast<S_TSessionConnect*>(message)); break;
        // The description itself goes no further on this channel; it only triggers the quit check.
        case S_TSessionDescription::kType: CheckQuit(); break;
        case S_TSessionCreate::kType: SessionCreate(static_cast<S_TSessionCreate*>(message)); break;
        case S_TSessionDisconnect::kType: SessionDisconnect(static_cast<S_TSessionDisconnect*>(message)); break;
        default:
            if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) emitter->Emit(message);
            break;
        }
    };
    const ReadEnd end = ReadMessages(network, m_receiveBuffer, handle);
    if (end == ReadEnd::kGone) return true;  // nothing more of the client is touched
    // A rejected read is only logged, and the probe below is still attempted.
    if (end == ReadEnd::kRejected)
        TLOG_WARNING(QStringLiteral("C_TFileSequencerClient::UpdateFrame() > READ_INVALID_FORMAT"));
    SendRtt();
    return true;
}
