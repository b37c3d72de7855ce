/*
 * Keeps the client's side of a session, carried over several parallel channels, each made of a TCP
 * connection in m_network and a sequencer client in m_sequencers. SetServerConfig stores the
 * address and ports, ConnectAll builds and connects the channels from them, and Authenticate then
 * logs each one in. Outgoing messages are routed by type in TSendMessage, while periodic calls to
 * Update and UpdateSequencers advance the sequencers and push out queued data. Session messages
 * from the server are mirrored into a room item and one item per slot, which CreateSessionItems
 * must have made first. The two tables are shared with sending threads, so m_channelMutex guards
 * them and m_sendsInUse holds back deletion while a send is running. DisconnectAll, Reset and the
 * destructor free the channels, whereas DestroySession just leaves the session.
 */
#include "c_tprocotolservermanager.h"

#include "c_tclock.h"
#include "c_tcontactmanager.h"
#include "i_tproperty.h"
#include "tendreasons.h"
#include "tpropertyids.h"
#include "s_tuserinformations.h"
#include "tguimessagecodes.h"
#include <QSet>
#include <QThread>
#include <climits>
#include "tconnectionstatus.h"
#include "c_tfilesequencerclient.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tlogicalsequencerclient.h"
#include "c_tmain.h"
#include "c_tcalltrace.h"
#include "c_troom.h"
#include "c_trtpsequencerclient.h"
#include "c_tbandwitdthmanager.h"
#include "c_tthreadednetworkclienttcp.h"
#include "s_tackalltable.h"
#include "s_tmessage.h"
#include "s_tnewuserdescription.h"
#include "s_tsessionallowuser.h"
#include "s_tsessionaskdestroy.h"
#include "s_tsessiondescription.h"
#include "tguithread.h"
#include "s_tsoundbuffer.h"
#include "s_tvideobuffer.h"
#include "i_tsessiontext.h"
#include "tchannels.h"
#include "tinstancecounters.h"
#include "tlog.h"

#include <QHostAddress>
#include <QMutexLocker>

namespace {
// Null in the program.
std::atomic<I_TSessionText*> g_sessionText{nullptr};

constexpr qint32 kFileBlockSize = 8192;
// Handed to each connection by SendAckAllTable, so idle checking starts at that point and not when
// the connection is made.
constexpr qint32 kIdleLimitMs = 60000;
constexpr unsigned long kReconnectWaitMs = 100;
constexpr unsigned long kLeaveWaitMs = 500;
// A room of this kind gets no destroy request when its owner leaves; see DestroySession.
constexpr int kRoomKindNoDestroy = 2;
// Answer of GetUserSlot(userId) for a user with no known slot.
constexpr quint8 kSessionNoSlot = 255;
constexpr qint32 kSessionNoSlotItem = 99;         // property 33 without a slot: 100 + (-1)
constexpr qint32 kSessionInitialRemaining = 900;  // property 34 before any duration

const QString kConnectionCounter = QStringLiteral("C_TThreadedNetworkClientTCP");
const QString kSequencerCounter = QStringLiteral("C_TSequencerClient");

// The cast is unchecked. It holds because ConnectAll stores objects of exactly this type in
// m_network; another I_TNetworkServer class put there would break every caller.
C_TThreadedNetworkClientTCP* Tcp(I_TNetworkServer* network)
{
    return static_cast<C_TThreadedNetworkClientTCP*>(network);
}

// Null while there is no main object or it has no room, so callers test the result before use.
C_TRoom* Room()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetRoom() : nullptr;
}

void Trace(const char* method)
{
    TTRACE(QStringLiteral("C_TProcotolServerManager::") + QLatin1String(method));
}
}  // namespace

// Fills m_slotStatus with one entry per slot, which the later writes by slot index rely on.
C_TProcotolServerManager::C_TProcotolServerManager()
{
    ResetSessionItems();
}

C_TProcotolServerManager::~C_TProcotolServerManager()
{
    Trace("~C_TProcotolServerManager");
    // Set before anything is torn down, so that a drop reported meanwhile is ignored by
    // OnSessionLost and ConnectAll opens nothing new.
    m_sessionEnded = true;
    // All sequencers are detached in a first pass, before the second pass deletes any channel.
    for (int c = 0; c < TChannel::kCount; ++c) {
        m_serverPorts[c].clear();
        if (m_sequencers[c]) m_sequencers[c]->Detach();
    }
    for (int c = 0; c < TChannel::kCount; ++c) DeleteChannel(c);
}

// The one bounds check for connection lookups: an index outside the table gives null, the same
// answer as a channel that was not opened. It takes no lock, so the pointer is valid only as long
// as nothing deletes the channel.
I_TNetworkServer* C_TProcotolServerManager::Channel(int channel) const
{
    return channel >= 0 && channel < TChannel::kCount ? m_network[channel] : nullptr;
}

I_TNetworkServer* C_TProcotolServerManager::GetNetwork(int channel)
{
    return Channel(channel);
}

I_TSequencerClient* C_TProcotolServerManager::GetSequencerClient(int channel)
{
    return channel >= 0 && channel < TChannel::kCount ? m_sequencers[channel] : nullptr;
}

quint32 C_TProcotolServerManager::GetServerHost(int channel) const
{
    return channel >= 0 && channel < TChannel::kCount ? m_serverHost[channel] : 0;
}

QList<quint16> C_TProcotolServerManager::GetServerPorts(int channel) const
{
    return channel >= 0 && channel < TChannel::kCount ? m_serverPorts[channel] : QList<quint16>();
}

// Expects a valid index and takes m_channelMutex itself. It must not be reached from inside a send
// on the same channel: the wait below would then be for the caller's own use count, which could
// not drop.
void C_TProcotolServerManager::DeleteChannel(int channel)
{
    I_TSequencerClient* sequencer = nullptr;
    I_TNetworkServer* network = nullptr;
    {
        // Both entries are emptied in one locked step. A later TSendMessage finds null and cannot
        // raise the use count, which is what lets the wait below come to an end.
        C_TMutexLocker lock(&m_channelMutex);
        sequencer = m_sequencers[channel];
        network = m_network[channel];
        m_sequencers[channel] = nullptr;
        m_network[channel] = nullptr;
    }
    // A send that took the client before it left the table ends first.
    while (m_sendsInUse[channel].load(std::memory_order_acquire) != 0) QThread::yieldCurrentThread();
    // Asked now because the sequencer may be gone by the time the order is chosen. On a media
    // channel the connection goes first, so its thread has ended before the sequencer is freed; on
    // other channels the sequencer goes first.
    const bool media = sequencer && sequencer->IsMedia();
    // Both helpers accept null, so a channel with a connection but no sequencer is freed the same
    // way.
    auto deleteSequencer = [&] {
        if (!sequencer) return;
        delete sequencer;
        CountInstanceDeleted(kSequencerCounter);
    };
    auto deleteNetwork = [&] {
        if (!network) return;
        TLOG1(QStringLiteral("<NETWORK> C_TProcotolServerManager::DisconnectAll delete m_network[")
              + QString::number(channel) + QStringLiteral("] thread stopped ?"));
        delete Tcp(network);  // waits for its thread
        CountInstanceDeleted(kConnectionCounter);
    };
    if (media) {
        deleteNetwork();
        deleteSequencer();
    } else {
        deleteSequencer();
        deleteNetwork();
    }
}

// ---- configuration and connection --------------------------------------------------------

void C_TProcotolServerManager::SetServerConfig(int channel, const QString& host, const QList<quint16>& ports)
{
    if (channel < 0 || channel >= TChannel::kCount) return;
    bool ok = false;
    // QHostAddress parses a literal address and does no name lookup, so a host name, like any text
    // that is not IPv4, is stored as 0.
    const quint32 address = QHostAddress(host).toIPv4Address(&ok);
    m_serverHost[channel] = ok ? address : 0;
    // An empty list switches the channel off for ConnectAll, which skips channels without ports.
    m_serverPorts[channel] = ports;
    if (I_TNetworkServer* network = Channel(channel))
        Tcp(network)->Configure(m_serverHost[channel], ports, channel);
}

// Builds the client around the connection already in m_network[channel], so the connection has to
// be stored first. The caller stores the result and thereby owns it until DeleteChannel. The two
// media channels share one class and differ in their bandwidth category and the message type they
// carry.
I_TSequencerClient* C_TProcotolServerManager::MakeSequencerClient(int channel)
{
    I_TNetworkServer* network = m_network[channel];
    I_TSequencerClient* client = nullptr;
    switch (channel) {
    case TChannel::kLogical: client = new C_TLogicalSequencerClient(network); break;
    case TChannel::kAudio:
        client = new C_TRTPSequencerClient(network, C_TBandwitdthManager::kAudio, S_TSoundBuffer::kType);
        break;
    case TChannel::kVideo:
        client = new C_TRTPSequencerClient(network, C_TBandwitdthManager::kVideo, S_TVideoBuffer::kType);
        break;
    case TChannel::kFile: client = new C_TFileSequencerClient(network); break;
    default: return nullptr;  // the reserved channel has none
    }
    CountInstanceCreated(kSequencerCounter);
    return client;
}

// Tries the current port, and after a failure marks it and asks for another. The loop ends on the
// first successful Connect or when ChooseAPort returns false, so it depends on ChooseAPort running
// out of ports at some point.
bool C_TProcotolServerManager::ConnectWithFailover(I_TNetworkServer* network)
{
    C_TThreadedNetworkClientTCP* tcp = Tcp(network);
    while (!tcp->Connect()) {
        tcp->SetPortError();
        if (!tcp->ChooseAPort()) return false;
    }
    return true;
}

bool C_TProcotolServerManager::ConnectAll(bool unplugged)
{
    // Returns true although nothing was opened: an ended session is not reported as a connection
    // failure. Reset lifts this state.
    if (m_sessionEnded) return true;
    // While this is set OnSessionLost ignores drops, since failed attempts are normal here. Every
    // return below clears it; a new exit path must do so too, or real losses would go unnoticed.
    m_connecting = true;
    // Size is logged as characters times four, which fits a key written in hex: 32 characters are
    // reported as 128 and 64 as 256.
    if (!m_sessionKey.isEmpty())
        TLOG1(QStringLiteral("C_TProcotolServerManager::ConnectAll() session encrypted in AES ")
              + QString::number(m_sessionKey.size() * 4));
    else
        TLOG1(QStringLiteral("C_TProcotolServerManager::ConnectAll() session Nolu-encrypted"));
    m_unplugged = unplugged;

    for (int c = 0; c < TChannel::kCount; ++c) {
        // A connection that already exists on such a channel is neither used nor closed here.
        if (m_serverPorts[c].isEmpty()) continue;
        const QString number = QString::number(c);
        // Locked by hand so that just the table access is covered; both branches unlock before any
        // network work, which would otherwise hold up the threads that send.
        m_channelMutex.lock();
        C_TThreadedNetworkClientTCP* tcp = Tcp(m_network[c]);
        if (!tcp) {
            tcp = new C_TThreadedNetworkClientTCP();
            m_network[c] = tcp;
            m_channelMutex.unlock();
            // Key, address and block size are given before Start sets the connection's thread
            // going.
            tcp->SetCryptKey(m_sessionKey);
            tcp->Configure(m_serverHost[c], m_serverPorts[c], c);
            if (c == TChannel::kFile) tcp->SetFileBlockSize(kFileBlockSize);
            CountInstanceCreated(kConnectionCounter);
            tcp->Start();
            TLOG1(QStringLiteral("<NETWORK> C_TProcotolServerManager::ConnectAll m_network[") + number
                  + QStringLiteral("])->Start()"));
        } else {
            m_channelMutex.unlock();
            TLOG1(QStringLiteral("<NETWORK> Connect::C_TProcotolServerManager() > server ") + number
                  + QStringLiteral(" already created"));
            // Three cases follow. Connected with the same address and ports: the channel is kept
            // as it is. Connected with other settings: it is disconnected and connected anew. Not
            // connected: it goes straight to the connection attempt.
            const bool unchanged = tcp->GetIPv4() == m_serverHost[c] && tcp->GetPorts() == m_serverPorts[c];
            const bool connected = tcp->GetStatus() == TConnectionStatus::kConnected;
            if (unchanged && connected) {
                TLOG1(QStringLiteral("<NETWORK> Network ") + number + QStringLiteral(" Already Connected"));
                continue;
            }
            if (connected) {
                TLOG1(QStringLiteral("<NETWORK> Server ") + number
                      + QStringLiteral(" Configuration has changed. disconnect"));
                if (!tcp->Disconnect()) {
                    m_connecting = false;
                    return false;
                }
            }
        }

        // Both branches meet here. A new connection gets the same values again, and a reused one
        // gets the stored address and ports once it has been disconnected.
        tcp->Configure(m_serverHost[c], m_serverPorts[c], c);
        // Guards against a connection that still reports itself connected after Disconnect;
        // ConnectAll gives up and leaves the remaining channels untouched.
        if (tcp->GetStatus() == TConnectionStatus::kConnected) {
            TLOG_ERROR(QStringLiteral("<NETWORK> C_TProcotolServerManager::Connect() > network is already connected"));
            m_connecting = false;
            return false;
        }
        TLOG1(QStringLiteral("<NETWORK> C_TProcotolServerManager::Connect() > try to connect ..."));
        // A channel whose ports all fail stays open, unconnected: Authenticate reports it.
        ConnectWithFailover(tcp);

        // A reused connection keeps the sequencer it already has. For the reserved channel
        // MakeSequencerClient gives null, so the entry stays empty and the test is met again at
        // the next ConnectAll.
        if (!m_sequencers[c]) {
            // Made outside the lock; stored under it, as the media threads' sends read it there.
            I_TSequencerClient* made = MakeSequencerClient(c);
            C_TMutexLocker lock(&m_channelMutex);
            m_sequencers[c] = made;
        }
        // The null test is needed for the reserved channel. With servers the frame clock is not
        // started here.
        if (unplugged && m_sequencers[c]) m_sequencers[c]->StartFrameClock();
    }

    // Reached even when a channel failed on all its ports, so this state says that every channel
    // was gone through, not that each one is up.
    if (!unplugged) m_connectionState = kServersConnected;
    m_connecting = false;
    return true;
}

// Logs in channel after channel and stops at the first one that runs out of ports; the channels
// after it are then not tried. Channels without a connection are passed over, so with none open
// the result is true.
bool C_TProcotolServerManager::Authenticate(const QString& token)
{
    for (int c = 0; c < TChannel::kCount; ++c) {
        C_TThreadedNetworkClientTCP* tcp = Tcp(Channel(c));
        if (!tcp) continue;
        bool logged = tcp->LogToSession(token, m_sessionToken);
        // A refused login costs the port as much as a failed connection does. If Connect fails on
        // the newly chosen port, the loop starts over with logged still false, marks that port as
        // well and moves on to the next.
        while (!logged) {
            tcp->SetPortError();
            if (!tcp->ChooseAPort()) return false;
            if (!tcp->Connect()) continue;
            // Gives the fresh connection up to 100 ms before the login is sent; the wait returns
            // sooner if the thread ends.
            tcp->GetThread()->wait(kReconnectWaitMs);
            logged = tcp->LogToSession(token, m_sessionToken);
        }
    }
    return true;
}

// ---- sending -----------------------------------------------------------------------------

bool C_TProcotolServerManager::TSendMessage(S_TMessage* message)
{
    if (!message) return false;
    const quint16 type = message->GetType();
    // This type goes straight to every open connection, past the sequencers, and the result is
    // true even when no connection is open or one of them refuses it.
    if (type == S_TSessionAllowUser::kType) {
        // A user's answer, rare: traced with its frame for the controller's command tests.
        TTRACE(QStringLiteral("C_TProcotolServerManager::TSendMessage(70) ") +
               QString::fromLatin1(S_TMessage::ToByte(message).toHex()));
        C_TMutexLocker lock(&m_channelMutex);
        for (I_TNetworkServer* network : m_network)
            if (network) network->TSendMessage(message);
        return true;
    }
    // Video and sound buffers have their own channels and any other type goes to the logical one.
    // The file channel is never chosen here.
    const int channel = type == S_TVideoBuffer::kType   ? TChannel::kVideo
                        : type == S_TSoundBuffer::kType ? TChannel::kAudio
                                                        : TChannel::kLogical;
    I_TSequencerClient* sequencer = nullptr;
    {
        // The media engines send from threads of their own while DisconnectAll may delete the
        // channel: the client is taken under the lock and counted in use until the send ends.
        C_TMutexLocker lock(&m_channelMutex);
        // Both halves must exist. The count is raised under the same lock that DeleteChannel uses
        // to empty the entries, so a send is either counted before the removal and waited for, or
        // finds nothing.
        if (m_network[channel] && m_sequencers[channel]) {
            sequencer = m_sequencers[channel];
            m_sendsInUse[channel].fetch_add(1, std::memory_order_acq_rel);
        }
    }
    if (!sequencer) {
        TLOG_ERROR(QStringLiteral("Connect::TSendMessage() > no network created"));
        return false;
    }
    const bool sent = sequencer->TSendMessage(message);
    // Comes after the last use of the sequencer, because DeleteChannel may free it as soon as the
    // count is zero. A return added between the two counter steps would leave DeleteChannel
    // waiting forever.
    m_sendsInUse[channel].fetch_sub(1, std::memory_order_acq_rel);
    return sent;
}

// Advances the remaining time and then the sequencers that are not media; IsMedia keeps audio and
// video out of this GUI thread tick.
bool C_TProcotolServerManager::Update(bool sendStep)
{
    TASSERT_GUI_THREAD();
    UpdateRemainingTime(sendStep);
    bool result = true;
    // Walks the table entries by reference, so entries emptied by a handler show up as null in the
    // following rounds. After UpdateFrame the pointer in current may be dangling and must not be
    // used again.
    for (I_TSequencerClient*& sequencer : m_sequencers) {
        // Read before the call: a handler may reach DisconnectAll and delete it.
        I_TSequencerClient* current = sequencer;
        if (!current || current->IsMedia()) continue;
        result = current->UpdateFrame(sendStep);
    }
    return result;
}

// Called more often than it sends: data goes out on the first call and then once more than
// kSendPeriodMs has passed. With the last send at 1000, a call at exactly 1000 + kSendPeriodMs
// still waits and one a millisecond later sends. A call that is not due returns true.
bool C_TProcotolServerManager::UpdateSequencers(bool)
{
    TASSERT_GUI_THREAD();
    m_currentMs = C_TClock::MonotonicMs();
    // A clock that went back (a changed time source) counts as due rather than stalling.
    const bool due = !m_hasSent || m_currentMs - m_lastSendMs > kSendPeriodMs || m_currentMs < m_lastSendMs;
    if (due) {
        m_hasSent = true;
        m_lastSendMs = m_currentMs;
    }
    bool result = true;
    C_TMutexLocker lock(&m_channelMutex);
    if (!due) return true;
    // SendAll stands before the && so that it runs for every connection; the other way round, one
    // failure would stop the sending on all channels after it.
    for (I_TNetworkServer* network : m_network)
        if (network) result = network->SendAll() && result;
    return result;
}

// Connections that do not exist are not held against the result, so with no channel open the
// answer is true.
bool C_TProcotolServerManager::AreAllInTable()
{
    C_TMutexLocker lock(&m_channelMutex);
    for (I_TNetworkServer* network : m_network)
        if (network && network->GetStatusValue() != TConnectionStatus::kInTable) return false;
    return true;
}

// Sends the acknowledgement on every open connection and starts the idle check there, with a limit
// of 60000 ms, that is one minute.
void C_TProcotolServerManager::SendAckAllTable()
{
    Trace("SendAckAllTable");
    S_TAckAllTable ack;
    C_TMutexLocker lock(&m_channelMutex);
    for (I_TNetworkServer* network : m_network) {
        if (!network) continue;
        network->TSendMessage(&ack);
        Tcp(network)->StartCheckingIdle(kIdleLimitMs);
    }
}

// Works through ClearSendBuffer and not SendAll, on all connections except audio and video.
void C_TProcotolServerManager::FlushChannels()
{
    C_TMutexLocker lock(&m_channelMutex);
    for (int c = 0; c < TChannel::kCount; ++c)
        if (m_network[c] && c != TChannel::kAudio && c != TChannel::kVideo) m_network[c]->ClearSendBuffer();
}

// ---- leaving -----------------------------------------------------------------------------

bool C_TProcotolServerManager::DestroySession()
{
    Trace("DestroySession");
    TLOG_SIGNIFICANT(QStringLiteral("C_TProcotolServerManager::DestroySession()"));
    // Set before the connections start to leave, so the drops that follow are not taken for a lost
    // session. It also blocks ConnectAll until Reset clears it.
    m_sessionEnded = true;
    m_lostConnection = false;

    C_TMain* main = C_TMain::Get();
    C_TRoom* room = main ? main->GetRoom() : nullptr;
    const int roomKind = room ? room->GetRoomInfo().m_kind : 0;
    // Only the owner asks for the session's destruction. IDs are compared as signed 64-bit values,
    // and a missing room counts as kind 0: owner 7 leaving as user 7 sends the request with kind 0
    // or no room, but not with kind 2.
    if (static_cast<qint64>(GetUserID()) == GetRoomOwnerID() && roomKind != kRoomKindNoDestroy) {
        S_TSessionAskDestroy destroy;
        destroy.session_id = GetSessionID();
        C_TMutexLocker lock(&m_channelMutex);
        for (I_TNetworkServer* network : m_network) {
            if (!network) continue;
            network->TSendMessage(&destroy);
            TLOG1(QStringLiteral("C_TProcotolServerManager::DestroySession() Send Destruction Message !"));
        }
    }

    // Sequencers are detached before their connections leave the session. Nothing is deleted here:
    // the channels stay in the tables until DisconnectAll, Reset or the destructor.
    for (I_TSequencerClient* sequencer : m_sequencers)
        if (sequencer) sequencer->Detach();

    bool result = true;
    C_TMutexLocker lock(&m_channelMutex);
    for (I_TNetworkServer* network : m_network) {
        if (!network) continue;
        C_TThreadedNetworkClientTCP* tcp = Tcp(network);
        // The call comes first in the && so that each connection leaves even after an earlier one
        // failed.
        result = tcp->DisconnectFromSession() && result;
        // Pushes out what is still queued, such as the destroy request above, before the caller
        // goes on to close the connection.
        tcp->SendAll();
        tcp->WaitForSend();
        // A wait on a thread that is not ending only gives a write in flight its time.
        if (tcp->IsSendPending()) tcp->GetThread()->wait(kLeaveWaitMs);
    }
    return result;
}

bool C_TProcotolServerManager::DisconnectAll()
{
    Trace("DisconnectAll");
    // From here on OnSessionLost treats a drop as intended. Unlike DestroySession this leaves
    // m_sessionEnded alone, so ConnectAll may be called again.
    m_disconnectedFlag = true;
    // Makes the next session description log its number of connected users again.
    m_firstDescription = true;
    // Decided by what exists, not by the state: a failed ConnectAll and the unplugged mode
    // leave kServersDisconnected with connections (and their threads) behind.
    bool anything = false;
    for (int c = 0; c < TChannel::kCount; ++c) anything = anything || m_network[c] || m_sequencers[c];
    if (!anything) {
        m_connectionState = kServersDisconnected;
        return true;
    }
    TLOG1(QStringLiteral("<NETWORK> C_TProcotolServerManager::DisconnectAll() > try to disconnect ..."));
    m_connectionState = kServersDisconnected;
    // Every channel is detached and disconnected before the first is deleted, so no channel is
    // freed while another is still running.
    for (int c = 0; c < TChannel::kCount; ++c) {
        if (m_sequencers[c]) m_sequencers[c]->Detach();
        if (m_network[c]) m_network[c]->Disconnect();
    }
    for (int c = 0; c < TChannel::kCount; ++c) DeleteChannel(c);
    return true;
}

// Returns the manager to a state in which a new session can be set up. The stored ports are
// cleared too, so SetServerConfig has to come before the next ConnectAll, which would otherwise
// skip all channels and still return true.
void C_TProcotolServerManager::Reset()
{
    Trace("Reset");
    m_sessionEnded = true;
    ResetSessionItems();
    for (int c = 0; c < TChannel::kCount; ++c) {
        m_serverPorts[c].clear();
        if (m_sequencers[c]) m_sequencers[c]->Detach();
        DeleteChannel(c);
    }
    // Nothing is left open: the state says so, as after DisconnectAll.
    m_connectionState = kServersDisconnected;
    m_disconnectedFlag = true;
    // Cleared last: during the deletions above it keeps OnSessionLost quiet, and from here
    // ConnectAll works again.
    m_sessionEnded = false;
}

bool C_TProcotolServerManager::OnSessionLost()
{
    Trace("OnSessionLost");
    // Filters out drops that belong to connecting, to a session that has ended or to a disconnect
    // made on purpose; what is left is a real loss.
    if (!m_connecting && !m_sessionEnded && !m_disconnectedFlag) {
        m_lostConnection = true;
        C_TMain* main = C_TMain::Get();
        // The controller reports the loss once and starts its grace period.
        if (main && !main->IsTableEnded()) main->RequestEndTable(TEndReason::kDisconnect, false);
    }
    // The flag is up just while RequestEndTable runs, so HasLostConnection answers true only to
    // code called from there.
    m_lostConnection = false;
    return true;
}

bool C_TProcotolServerManager::HasLostConnection() const
{
    return m_lostConnection;
}

QString C_TProcotolServerManager::GetSessionText() const
{
    // The session ID in lower-case hex without padding: 255 becomes "ff".
    const QString own = QString::number(GetSessionID(), 16);
    I_TSessionText* text = g_sessionText.load(std::memory_order_acquire);
    return text ? text->SessionText(own) : own;
}

// The object is shared by all managers and is not owned here. It has to outlive its use; storing
// null brings back the plain hex text. The release store pairs with the acquire load in
// GetSessionText, so a reader sees the object fully built.
void C_TProcotolServerManager::SetSessionText(I_TSessionText* text)
{
    g_sessionText.store(text, std::memory_order_release);
}

quint64 C_TProcotolServerManager::GetSessionConnectedClientID()
{
    TLOG_ERROR(QStringLiteral("C_TProcotolServerManager::GetSessionConnectedClientID() UNUSED"));
    return 0;
}

quint64 C_TProcotolServerManager::GetSessionConnectedUserID()
{
    TLOG_ERROR(QStringLiteral("C_TProcotolServerManager::GetSessionConnectedUserID() UNUSED"));
    return 0;
}

I_TClient* C_TProcotolServerManager::GetSessionConnectedClient(I_TClient*)
{
    TLOG_ERROR(QStringLiteral("C_TProcotolServerManager::GetSessionConnectedClient(I_TClient*) UNUSED"));
    return nullptr;
}

// ---- session half ------------------------------------------------------------------------

quint8 C_TProcotolServerManager::GetUserSlot(quint64 userId) const
{
    return m_slots.value(userId, kSessionNoSlot);
}

namespace {
// Writes one element of a session item's property with the change notification, and marks
// the item changed (property 45) when asked.
template <class T>
void SessionItemWrite(C_TItem* item, quint16 id, const T& value, bool markChanged = true, qint32 index = 0)
{
    // Ignoring null lets callers pass GetRoomItem() or GetUserItem() directly, even before the
    // items exist.
    if (!item) return;
    item->SetPropertyValue(id, index, value);
    if (markChanged) item->SetPropertyValue(I_TProperty::PROPERTY_HAS_CHANGED, 0, true);
}

// A null item gives 0, which a caller cannot tell from a stored 0.
qint32 SessionItemInt(C_TItem* item, quint16 id)
{
    qint32 value = 0;
    if (item) item->GetPropertyValue(id, 0, value);
    return value;
}
}  // namespace

void C_TProcotolServerManager::SetRoomKey(const QString& key)
{
    // Kept besides the item because CreateSessionItems fills a newly made room item from it, so
    // the key may be set before the items exist.
    m_roomKey = key;
    SessionItemWrite(GetRoomItem(), I_TProperty::PROPERTY_ROOM_KEY, key);
}

void C_TProcotolServerManager::SetMaxUser(quint32 maxUser)
{
    m_maxUser = static_cast<qint32>(maxUser);
    C_TItem* room = GetRoomItem();
    if (!room) return;
    room->SetPropertyValue(I_TProperty::PROPERTY_ROOM_MAX_USER, 0, m_maxUser);
    // Premium follows from the size alone: a maximum of 2 gives false, 3 gives true. The changed
    // mark is written once, after both values.
    room->SetPropertyValue(TPropertyId::PROPERTY_ROOM_PREMIUM, 0, maxUser > 2);
    room->SetPropertyValue(I_TProperty::PROPERTY_HAS_CHANGED, 0, true);
}

// The room item shows the owner's nickname as the room's name. Without a contact manager the name
// is written as empty. The ID itself is kept in any case, as later owner checks use m_ownerId.
void C_TProcotolServerManager::SetRoomOwnerID(qint64 id)
{
    m_ownerId = id;
    C_TItem* room = GetRoomItem();
    if (!room) return;
    C_TMain* main = C_TMain::Get();
    C_TContactManager* contacts = main ? main->GetContactManager() : nullptr;
    const QString name = contacts ? contacts->GetNickById(static_cast<quint64>(id)) : QString();
    room->SetPropertyValue(I_TProperty::PROPERTY_ROOM_NAME, 0, name);
}

// The duration is kept even without a room item or logical channel, and UpdateRemainingTime picks
// it up on a later tick.
void C_TProcotolServerManager::SetDuration(qint32 seconds)
{
    m_duration = seconds;
    I_TSequencerClient* logical = m_sequencers[TChannel::kLogical];
    C_TItem* room = GetRoomItem();
    if (!room || !logical) return;
    // Frame time is in milliseconds and is cut to whole seconds: with 900 seconds and a frame time
    // of 61500, 61 are taken off and 839 remain.
    const qint64 remaining = qint64(seconds) - qint64(logical->GetFrameTime(false) / 1000);
    SessionItemWrite(room, I_TProperty::PROPERTY_ROOM_REMAINING_TIME, static_cast<qint32>(remaining));
}

void C_TProcotolServerManager::UpdateRemainingTime(bool sendStep)
{
    I_TSequencerClient* logical = m_sequencers[TChannel::kLogical];
    C_TItem* room = GetRoomItem();
    if (!room || !logical) return;
    const qint64 remaining = qint64(m_duration) - qint64(logical->GetFrameTime(sendStep) / 1000);
    // The difference is formed in 64 bits and limited before it is narrowed, so a very long frame
    // time cannot wrap round to a positive remainder.
    const qint32 value = static_cast<qint32>(qBound<qint64>(INT_MIN, remaining, INT_MAX));
    qint32 stored = 0;
    // Written only on a change: the tick runs every 30 ms and each write notifies.
    if (!room->GetPropertyValue(I_TProperty::PROPERTY_ROOM_REMAINING_TIME, 0, stored) || stored != value)
        room->SetPropertyValue(I_TProperty::PROPERTY_ROOM_REMAINING_TIME, 0, value);
    // Zero and below count as over. This just records the end code; nothing is ended here. A
    // negative remainder is still written to the item and passed on.
    if (value < 1) m_endCode = kEndCodeTimeOver;
    // Unlike the item, the room object gets the value on every tick, changed or not.
    if (C_TRoom* room = Room()) room->SetRemainingSec(value);
}

void C_TProcotolServerManager::OnSessionDescription(S_TSessionDescription* description)
{
    if (!description) return;
    m_session = S_TSessionState::FromDescription(*description);
    SetMaxUser(m_session.m_maxUsers);
    SetRoomOwnerID(static_cast<qint64>(m_session.m_ownerId));
    // SetDuration takes a signed value, so larger durations are cut: 4294967295 becomes
    // 2147483647. A plain cast would make it negative and set the time-over code on the next tick.
    SetDuration(static_cast<qint32>(qMin<quint32>(m_session.m_duration, INT_MAX)));

    m_connectedUsers = static_cast<qint32>(m_session.m_userCount);
    const qint32 connectedUsers = m_connectedUsers;
    // Names are filled again by OnNewUserDescription. The slots by user ID in m_slots are not
    // cleared.
    m_names.clear();
    SessionItemWrite(GetRoomItem(), I_TProperty::PROPERTY_ROOM_NB_USER, connectedUsers);

    // Slot numbers of 120 and above name no slot: the walk stops below.
    const QSet<int>& occupied = m_session.m_occupiedSlots;
    const QSet<int>& reserved = m_session.m_reservedSlots;
    // The smaller of the session's size and the number of slots held here, so both the items and
    // m_slotStatus are indexed within range.
    const int slotCount = qMin<int>(m_session.m_maxUsers, kSlotCount);
    // Builds one field per slot with a separator after each, also for empty slots, so a name's
    // position is its slot. Three slots with "A" in slot 0 and "B" in slot 2 give "A", two
    // separators, "B" and a final separator.
    QString text;
    for (int slot = 0; slot < slotCount; ++slot) {
        C_TItem* item = GetUserItem(slot);
        if (occupied.contains(slot)) {
            // The name comes from the item, where OnNewUserDescription wrote it. An occupied slot
            // whose user has not been described yet therefore gives an empty field.
            QString name;
            if (item) item->GetPropertyValue(I_TProperty::PROPERTY_USER_NAME, 0, name);
            text += name;
        } else if (item) {
            const qint32 status = SessionItemInt(item, I_TProperty::PROPERTY_SLOT_STATUS);
            qint32 next = status;
            // Only two states are corrected: a slot still marked occupied that the description no
            // longer lists becomes reserved or free, and an unset 0 becomes free. Any other status
            // stays as it is.
            if (status == kSlotOccupied) next = reserved.contains(slot) ? kSlotReserved : kSlotFree;
            else if (status == 0) next = kSlotFree;
            if (next != status) {
                SessionItemWrite(item, I_TProperty::PROPERTY_SLOT_STATUS, next);
                // m_slotStatus repeats the item's status and has to be changed along with it.
                m_slotStatus[slot] = next;
            }
        }
        text += TGuiMessage::kFieldSeparator;
    }
    C_TMain* main = C_TMain::Get();
    if (main) main->SendToGUI(TGuiMessage::CORE_SLOT_NAMES, 0, text);
    if (m_firstDescription) {
        m_firstDescription = false;
        if (main) main->SetPendingLog(QStringLiteral("NB_CONNECTED_USER"), QString::number(connectedUsers));
    }
    // Told last, so the items already hold the new state when the room reacts.
    if (C_TRoom* room = Room()) room->OnSessionDescription(m_session);
}

void C_TProcotolServerManager::OnNewUserDescription(S_TNewUserDescription* description)
{
    if (!description) return;
    const quint64 id = description->m_user_ids;
    m_names.insert(id, description->name);
    // Stored even when the slot lies beyond kSlotCount. Such a user can be looked up through
    // GetUserSlot(userId) but gets no item and no status entry.
    m_slots.insert(id, description->slot);
    const int slot = description->slot;
    if (slot < kSlotCount) {
        if (C_TItem* item = GetUserItem(slot)) {
            // Depends on m_ownerId, set from the session description. These two flags are written
            // just when a user is described; a later change of owner does not touch them.
            const bool owner = m_ownerId == static_cast<qint64>(id);
            // IDs are kept in the item as hex text: user 26 is stored as "1a".
            item->SetPropertyValue(I_TProperty::PROPERTY_USER_ID, 0, QString::number(id, 16));
            item->SetPropertyValue(I_TProperty::PROPERTY_USER_NAME, 0, description->name);
            item->SetPropertyValue(I_TProperty::PROPERTY_USER_IS_OWNER, 0, owner);
            item->SetPropertyValue(I_TProperty::PROPERTY_USER_IS_MASTER, 0, owner);
            item->SetPropertyValue(I_TProperty::PROPERTY_SLOT_STATUS, 0, kSlotOccupied);
            item->SetPropertyValue(I_TProperty::PROPERTY_HAS_CHANGED, 0, true);
        }
        m_slotStatus[slot] = kSlotOccupied;
    }
    if (C_TRoom* room = Room()) room->OnNewUser(description);
}

void C_TProcotolServerManager::OnUserInformations(S_TUserInformations* informations)
{
    if (!informations) return;
    const int slot = informations->slot;
    // A slot out of range, or session items not yet made, leaves item null. The item part is then
    // skipped, while the room still gets the message.
    C_TItem* item = slot < kSlotCount ? GetUserItem(slot) : nullptr;
    if (item) {
        SessionItemWrite(item, I_TProperty::PROPERTY_SLOT_STATUS, kSlotOccupied);
        const bool local = slot == GetUserSlot();
        for (int i = 0; i < 4; ++i) {
            // Each 32-bit field packs four zones, lowest byte first: 0x04030201 gives 1, 2, 3 and
            // 4 for indexes 0 to 3.
            const quint8 listening = quint8(informations->m_user_listenZone >> (8 * i));
            const quint8 speaking = quint8(informations->m_user_talkZone >> (8 * i));
            item->SetPropertyValue(I_TProperty::PROPERTY_USER_LISTEN_ZONE, i, qint32(listening));
            item->SetPropertyValue(I_TProperty::PROPERTY_USER_TALK_ZONE, i, qint32(speaking));
            // For the local user the values are also written to the connections, so that
            // GetListeningZones and GetSpeakingZones agree with what the server reported.
            if (local) {
                SetListeningZone(i, listening);
                SetSpeakingZone(i, speaking);
            }
        }
        item->SetPropertyValue(I_TProperty::PROPERTY_USER_WEBCAMID, 0, informations->m_user_webcamId);
        item->SetPropertyValue(I_TProperty::PROPERTY_USER_HANDUP, 0, informations->m_user_handUp);
    }
    if (C_TRoom* room = Room()) room->UserInformations(informations);
}

void C_TProcotolServerManager::CreateSessionItems()
{
    C_TMain* main = C_TMain::Get();
    auto* items = main ? main->GetItemManager() : nullptr;
    // Comes before the check for a manager: if there is none, the items count as not made and
    // every lookup returns null.
    ResetSessionItems();
    if (!items) return;
    // A session item made again replaces the one held under its id.
    auto make = [items](quint32 id) -> C_TItem* {
        // The old item is removed first so that its ID is free when the new one is added. If
        // AddItem refuses the new item, null is returned and the caller adds no properties.
        if (items->ItemExists(id)) items->RemoveItem(id);
        auto* item = new C_TItem(items, id);
        item->SetFlag(C_TItem::FLAG_MOVE, true);
        item->SetParentID(C_TItem::ItemRootID);
        return items->AddItem(item) ? item : nullptr;
    };
    using P = I_TProperty;
    // Has to be set before the steps below, because SetUserSlot, GetUserItem and GetRoomItem go
    // through SessionItem, which finds nothing while this is false.
    m_sessionItemsMade = true;
    if (make(C_TItem::ItemRoomID)) {
        const quint32 id = C_TItem::ItemRoomID;
        items->AddItemProperty(id, P::PROPERTY_ROOM_KEY, QStringList{m_roomKey}, false, true);
        items->AddItemProperty(id, P::PROPERTY_ROOM_NAME, QStringList{QString()}, false, true);
        items->AddItemProperty(id, P::PROPERTY_ROOM_MAX_USER, QList<qint32>{kSlotCount}, false, true);
        items->AddItemProperty(id, P::PROPERTY_ROOM_NB_USER, QList<qint32>{0}, false, true);
        items->AddItemProperty(id, P::PROPERTY_NETWORK_STATUS, QList<qint32>{0}, false, true);
        items->AddItemProperty(id, P::PROPERTY_ROOM_CURRENT_USER_ID, QList<qint32>{kSessionNoSlotItem}, false, true);
        items->AddItemProperty(id, P::PROPERTY_ROOM_REMAINING_TIME, QList<qint32>{kSessionInitialRemaining}, false, true);
        items->AddItemProperty(id, TPropertyId::PROPERTY_ROOM_PREMIUM, QList<bool>{false}, false, true);
        items->AddItemProperty(id, P::PROPERTY_HAS_CHANGED, QList<bool>{true}, false, true);
    }
    // All slots get an item whatever the size of the session, with consecutive IDs: slot 5 has
    // ItemGuestID + 5. GetUserItem relies on this numbering.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const quint32 id = C_TItem::ItemGuestID + quint32(slot);
        C_TItem* item = make(id);
        if (item) {
            items->AddItemProperty(id, P::PROPERTY_USER_NAME, QStringList{QString()}, false, true);
            items->AddItemProperty(id, P::PROPERTY_USER_ID, QStringList{QString()}, false, true);
            items->AddItemProperty(id, P::PROPERTY_USER_IS_OWNER, QList<bool>{false}, false, true);
            items->AddItemProperty(id, P::PROPERTY_USER_IS_MASTER, QList<bool>{false}, false, true);
            items->AddItemProperty(id, P::PROPERTY_SLOT_STATUS, QList<qint32>{kSlotFree}, false, true);
            items->AddItemProperty(id, P::PROPERTY_USER_COLOR, QList<qint32>{1}, false, true);
            items->AddItemProperty(id, P::PROPERTY_HAS_CHANGED, QList<bool>{true}, false, true);
            items->AddItemProperty(id, P::PROPERTY_USER_LISTEN_ZONE, QList<qint32>{1, 0, 0, 0}, false, false);
            items->AddItemProperty(id, P::PROPERTY_USER_TALK_ZONE, QList<qint32>{1, 0, 0, 0}, false, false);
            items->AddItemProperty(id, P::PROPERTY_USER_WEBCAMID, QList<qint32>{0}, false, false);
            items->AddItemProperty(id, P::PROPERTY_USER_HANDUP, QList<bool>{false}, false, false);
            item->SetFlag(C_TItem::FLAG_NOT_SAVEABLE, true);
        }
    }
    // Without a server no descriptions arrive, so their result is written directly: the local user
    // sits in slot 0, stored as 100 in the room item, and has ID 1, the same as the owner. Reading
    // main without a test is fine here, as items could not be set without it.
    if (main->IsUnpluggedMode()) {
        SetUserSlot(0);
        SetRoomOwnerID(1);
        if (C_TItem* first = GetUserItem(0)) first->SetPropertyValue(P::PROPERTY_USER_ID, 0, QStringLiteral("1"));
    }
    if (C_TItem* room = GetRoomItem()) room->SetFlag(C_TItem::FLAG_NOT_SAVEABLE, true);
}

// Makes the items unreachable through this class but does not remove them from the item manager;
// CreateSessionItems replaces them later. The status list always ends up with kSlotCount entries.
void C_TProcotolServerManager::ResetSessionItems()
{
    m_sessionItemsMade = false;
    m_slotStatus.clear();
    for (int slot = 0; slot < kSlotCount; ++slot) m_slotStatus.append(kSlotFree);
}

C_TItem* C_TProcotolServerManager::GetRoomItem() const
{
    return SessionItem(C_TItem::ItemRoomID);
}

C_TItem* C_TProcotolServerManager::GetUserItem(int slot) const
{
    return slot >= 0 && slot < kSlotCount ? SessionItem(C_TItem::ItemGuestID + quint32(slot)) : nullptr;
}

C_TItem* C_TProcotolServerManager::SessionItem(quint32 id) const
{
    // Hides items left in the manager from an earlier session, which would otherwise be found
    // under the same IDs.
    if (!m_sessionItemsMade) return nullptr;
    C_TMain* main = C_TMain::Get();
    C_TItemManager* items = main ? main->GetItemManager() : nullptr;
    // The cast gives null when the object under this ID is of another class, so callers have one
    // case to test.
    return items ? dynamic_cast<C_TItem*>(items->GetItem(id)) : nullptr;
}

// The type number decides the cast, so it must match the object's real class. Other types are
// ignored; user informations come in through OnUserInformations instead.
void C_TProcotolServerManager::ReceiveMessage(S_TMessage* message)
{
    if (!message) return;
    if (message->GetType() == S_TSessionDescription::kType)
        OnSessionDescription(static_cast<S_TSessionDescription*>(message));
    else if (message->GetType() == S_TNewUserDescription::kType)
        OnNewUserDescription(static_cast<S_TNewUserDescription*>(message));
}

// ---- I_TClient facade --------------------------------------------------------------------

// The channel is named without its namespace: kLogical, kAudio or kVideo.
#define FACADE_SET(Name, Type, channel)                                       \
    void C_TProcotolServerManager::Name(Type value)                           \
    {                                                                         \
        if (I_TNetworkServer* n = Channel(TChannel::channel)) n->Name(value); \
    }
// Reads from one channel's connection, and returns the fallback when that channel is not open.
#define FACADE_GET(Name, Type, channel, fallback)         \
    Type C_TProcotolServerManager::Name() const           \
    {                                                     \
        I_TNetworkServer* n = Channel(TChannel::channel); \
        return n ? n->Name() : fallback;                  \
    }

// Values live in the connections, not in this class: a setter called before its channel exists
// loses the value, and a getter then returns the fallback, such as 2 for the status or 1 for the
// action zone. For the two audio zone getters it is quint32(-1), with all 32 bits set. Zones have
// only getters here, since their setters below write to two channels, and GetUserSlot has no
// setter of this form because SetUserSlot writes to the room item.
FACADE_SET(SetClientID, qint32, kLogical)
FACADE_GET(GetClientID, qint32, kLogical, 0)
FACADE_SET(SetUserID, quint64, kLogical)
FACADE_GET(GetUserID, quint64, kLogical, 0)
FACADE_SET(SetExtraText1, const QString&, kLogical)
FACADE_GET(GetExtraText1, QString, kLogical, QString())
FACADE_GET(GetUserSlot, quint8, kLogical, 0)
FACADE_SET(SetSessionID, quint64, kLogical)
FACADE_GET(GetSessionID, quint64, kLogical, 0)
FACADE_SET(SetExtraText2, const QString&, kLogical)
FACADE_GET(GetExtraText2, QString, kLogical, QString())
FACADE_SET(SetExtraText3, const QString&, kLogical)
FACADE_GET(GetExtraText3, QString, kLogical, QString())
FACADE_SET(SetExtraValue1, quint32, kLogical)
FACADE_GET(GetExtraValue1, quint32, kLogical, 0xAAAAAA)
FACADE_SET(SetExtraValue2, qint32, kLogical)
FACADE_GET(GetExtraValue2, qint32, kLogical, 0)
FACADE_SET(SetIPv4, quint32, kLogical)
FACADE_GET(GetIPv4, quint32, kLogical, 0)
FACADE_SET(SetPort, quint16, kLogical)
FACADE_GET(GetPort, quint16, kLogical, 0)
FACADE_SET(SetPorts, const QList<quint16>&, kLogical)
FACADE_GET(GetPorts, QList<quint16>, kLogical, QList<quint16>())
FACADE_SET(SetStatusValue, qint32, kLogical)
FACADE_GET(GetStatusValue, qint32, kLogical, 2)
FACADE_SET(SetTokenBO, const QString&, kLogical)
FACADE_GET(GetTokenBO, QString, kLogical, QString())
FACADE_GET(GetListeningZones, quint32, kAudio, quint32(-1))
FACADE_GET(GetSpeakingZones, quint32, kAudio, quint32(-1))
FACADE_GET(GetVideoZone, quint8, kVideo, 1)
FACADE_GET(GetVideoShowZone, quint8, kVideo, 1)
FACADE_GET(GetVideoReceiveZone, quint8, kVideo, 1)
FACADE_SET(SetActionZone, quint8, kLogical)
FACADE_GET(GetActionZone, quint8, kLogical, 1)
FACADE_SET(SetExtraFlag2, quint8, kLogical)
FACADE_GET(GetExtraFlag2, quint8, kLogical, 0)
FACADE_SET(SetWebcamID, qint32, kLogical)
FACADE_GET(GetWebcamID, qint32, kLogical, 0)
FACADE_SET(SetExtraFlag3, quint8, kLogical)
FACADE_GET(GetExtraFlag3, quint8, kLogical, 0)
FACADE_SET(SetExtraFlag4, quint8, kLogical)
FACADE_GET(GetExtraFlag4, quint8, kLogical, 0)
FACADE_SET(SetExtraFlag5, quint8, kLogical)
FACADE_GET(GetExtraFlag5, quint8, kLogical, 0)
FACADE_SET(SetExtraFlag6, quint8, kLogical)
FACADE_GET(GetExtraFlag6, quint8, kLogical, 0)
FACADE_GET(GetExtraFlag7, quint8, kLogical, 0)
FACADE_SET(SetExtraFlag7, quint8, kLogical)
FACADE_SET(SetOption1, quint8, kLogical)
FACADE_GET(GetOption1, quint8, kLogical, 1)
FACADE_SET(SetOption2, quint8, kLogical)
FACADE_GET(GetOption2, quint8, kLogical, 1)
FACADE_SET(SetOption3, quint8, kLogical)
FACADE_GET(GetOption3, quint8, kLogical, 1)
FACADE_SET(SetOption4, quint8, kLogical)
FACADE_GET(GetOption4, quint8, kLogical, 1)
FACADE_SET(SetOption5, quint8, kLogical)
FACADE_GET(GetOption5, quint8, kLogical, 1)
FACADE_SET(SetOption6, quint8, kLogical)
FACADE_GET(GetOption6, quint8, kLogical, 1)
FACADE_SET(SetOption7, quint8, kLogical)
FACADE_GET(GetOption7, quint8, kLogical, 1)

#undef FACADE_SET
#undef FACADE_GET

void C_TProcotolServerManager::SetUserSlot(quint8 slot)
{
    // Reaches no connection: the room item carries the local slot, as slot + 100 with the
    // slot read as a signed byte (255, no slot, gives 99).
    SessionItemWrite(GetRoomItem(), I_TProperty::PROPERTY_ROOM_CURRENT_USER_ID,
                     qint32(static_cast<qint8>(slot)) + kSessionNoSlotItem + 1);
}

// The zone goes to the logical and the audio connection, while GetListeningZones reads the audio
// one. Both must be written to stay in step, and a channel that is not open is skipped.
void C_TProcotolServerManager::SetListeningZone(int index, quint8 zone)
{
    for (int c : {TChannel::kLogical, TChannel::kAudio})
        if (I_TNetworkServer* n = Channel(c)) n->SetListeningZone(index, zone);
}

// Same pair of channels as SetListeningZone, because GetSpeakingZones also reads the audio
// connection.
void C_TProcotolServerManager::SetSpeakingZone(int index, quint8 zone)
{
    for (int c : {TChannel::kLogical, TChannel::kAudio})
        if (I_TNetworkServer* n = Channel(c)) n->SetSpeakingZone(index, zone);
}

// Video zones are kept on the logical and the video connection, and the getters read the video
// one. Without a video channel the logical copy is set but GetVideoZone still returns its
// fallback, 1.
void C_TProcotolServerManager::SetVideoZone(quint8 zone)
{
    for (int c : {TChannel::kLogical, TChannel::kVideo})
        if (I_TNetworkServer* n = Channel(c)) n->SetVideoZone(zone);
}

void C_TProcotolServerManager::SetVideoShowZone(quint8 zone)
{
    for (int c : {TChannel::kLogical, TChannel::kVideo})
        if (I_TNetworkServer* n = Channel(c)) n->SetVideoShowZone(zone);
}

// Written to both connections like the other video zones; a channel opened later does not receive
// a value set before.
void C_TProcotolServerManager::SetVideoReceiveZone(quint8 zone)
{
    for (int c : {TChannel::kLogical, TChannel::kVideo})
        if (I_TNetworkServer* n = Channel(c)) n->SetVideoReceiveZone(zone);
}
