#include "c_tprocotolservermanager.h"

#include "c_tclock.h"
#include "tconnectionstatus.h"
#include "c_tfilesequencerclient.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tlogicalsequencerclient.h"
#include "c_tmain.h"
#include "c_tarmedanswers.h"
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
#include "tchannels.h"
#include "tinstancecounters.h"
#include "tlog.h"

#include <QHostAddress>
#include <QMutexLocker>

namespace {
constexpr qint32 kFileBlockSize = 8192;
constexpr qint32 kStatusConnected = 4;
constexpr qint32 kIdleLimitMs = 60000;
constexpr unsigned long kReconnectWaitMs = 100;
constexpr unsigned long kLeaveWaitMs = 500;
constexpr int kRoomKindNoDestroy = 2;

const QString kConnectionCounter = QStringLiteral("C_TThreadedNetworkClientTCP");
const QString kSequencerCounter = QStringLiteral("C_TSequencerClient");

C_TThreadedNetworkClientTCP* Tcp(I_TNetworkServer* network)
{
    return static_cast<C_TThreadedNetworkClientTCP*>(network);
}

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

C_TProcotolServerManager::C_TProcotolServerManager()
{
    ResetSessionItems();
}

C_TProcotolServerManager::~C_TProcotolServerManager()
{
    Trace("~C_TProcotolServerManager");
    m_sessionEnded = true;
    for (int c = 0; c < TChannel::kCount; ++c) {
        m_serverPorts[c].clear();
        if (m_sequencers[c]) m_sequencers[c]->Detach();
    }
    for (int c = 0; c < TChannel::kCount; ++c) DeleteChannel(c);
}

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

void C_TProcotolServerManager::DeleteChannel(int channel)
{
    I_TSequencerClient* sequencer = nullptr;
    I_TNetworkServer* network = nullptr;
    {
        QMutexLocker lock(&m_channelMutex);
        sequencer = m_sequencers[channel];
        network = m_network[channel];
        m_sequencers[channel] = nullptr;
        m_network[channel] = nullptr;
    }
    const bool media = sequencer && sequencer->IsMedia();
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
    const quint32 address = QHostAddress(host).toIPv4Address(&ok);
    m_serverHost[channel] = ok ? address : 0;
    m_serverPorts[channel] = ports;
    if (I_TNetworkServer* network = Channel(channel))
        Tcp(network)->Configure(m_serverHost[channel], ports, channel);
}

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
    if (m_sessionEnded) return true;
    m_connecting = true;
    if (!m_sessionKey.isEmpty())
        TLOG1(QStringLiteral("C_TProcotolServerManager::ConnectAll() session encrypted in AES ")
              + QString::number(m_sessionKey.size() * 4));
    else
        TLOG1(QStringLiteral("C_TProcotolServerManager::ConnectAll() session Nolu-encrypted"));
    m_unplugged = unplugged;

    for (int c = 0; c < TChannel::kCount; ++c) {
        if (m_serverPorts[c].isEmpty()) continue;
        const QString number = QString::number(c);
        m_channelMutex.lock();
        C_TThreadedNetworkClientTCP* tcp = Tcp(m_network[c]);
        if (!tcp) {
            tcp = new C_TThreadedNetworkClientTCP();
            m_network[c] = tcp;
            m_channelMutex.unlock();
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
            const bool unchanged = tcp->GetIPv4() == m_serverHost[c] && tcp->GetPorts() == m_serverPorts[c];
            const bool connected = tcp->GetStatus() == kStatusConnected;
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

        tcp->Configure(m_serverHost[c], m_serverPorts[c], c);
        if (tcp->GetStatus() == kStatusConnected) {
            TLOG_ERROR(QStringLiteral("<NETWORK> C_TProcotolServerManager::Connect() > network is already connected"));
            m_connecting = false;
            return false;
        }
        TLOG1(QStringLiteral("<NETWORK> C_TProcotolServerManager::Connect() > try to connect ..."));
        // A channel whose ports all fail stays open, unconnected: Authenticate reports it.
        ConnectWithFailover(tcp);

        if (!m_sequencers[c]) m_sequencers[c] = MakeSequencerClient(c);
        if (unplugged && m_sequencers[c]) m_sequencers[c]->StartFrameClock();
    }

    if (!unplugged) m_connectionState = kConnected;
    m_connecting = false;
    return true;
}

bool C_TProcotolServerManager::Authenticate(const QString& token)
{
    for (int c = 0; c < TChannel::kCount; ++c) {
        C_TThreadedNetworkClientTCP* tcp = Tcp(Channel(c));
        if (!tcp) continue;
        bool logged = tcp->LogToSession(token, m_sessionToken);
        while (!logged) {
            tcp->SetPortError();
            if (!tcp->ChooseAPort()) return false;
            if (!tcp->Connect()) continue;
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
    if (type == S_TSessionAllowUser::kType) {
        // A user's answer, rare: traced with its frame for the controller's command tests.
        TTRACE(QStringLiteral("C_TProcotolServerManager::TSendMessage(70) ") +
               QString::fromLatin1(S_TMessage::ToByte(message).toHex()));
        QMutexLocker lock(&m_channelMutex);
        for (I_TNetworkServer* network : m_network)
            if (network) network->TSendMessage(message);
        return true;
    }
    const int channel = type == S_TVideoBuffer::kType   ? TChannel::kVideo
                        : type == S_TSoundBuffer::kType ? TChannel::kAudio
                                                        : TChannel::kLogical;
    if (m_network[channel] && m_sequencers[channel]) return m_sequencers[channel]->TSendMessage(message);
    TLOG_ERROR(QStringLiteral("Connect::TSendMessage() > no network created"));
    return false;
}

bool C_TProcotolServerManager::Update(bool sendStep)
{
    TASSERT_GUI_THREAD();
    UpdateRemainingTime(sendStep);
    bool result = true;
    for (I_TSequencerClient*& sequencer : m_sequencers) {
        // Read before the call: a handler may reach DisconnectAll and delete it.
        I_TSequencerClient* current = sequencer;
        if (!current || current->IsMedia()) continue;
        result = current->UpdateFrame(sendStep);
    }
    return result;
}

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
    QMutexLocker lock(&m_channelMutex);
    if (!due) return true;
    for (I_TNetworkServer* network : m_network)
        if (network) result = network->SendAll() && result;
    return result;
}

bool C_TProcotolServerManager::AreAllInTable()
{
    QMutexLocker lock(&m_channelMutex);
    for (I_TNetworkServer* network : m_network)
        if (network && network->GetStatusValue() != TConnectionStatus::kInTable) return false;
    return true;
}

void C_TProcotolServerManager::SendAckAllTable()
{
    Trace("SendAckAllTable");
    S_TAckAllTable ack;
    QMutexLocker lock(&m_channelMutex);
    for (I_TNetworkServer* network : m_network) {
        if (!network) continue;
        network->TSendMessage(&ack);
        Tcp(network)->StartCheckingIdle(kIdleLimitMs);
    }
}

void C_TProcotolServerManager::FlushChannels()
{
    QMutexLocker lock(&m_channelMutex);
    for (int c = 0; c < TChannel::kCount; ++c)
        if (m_network[c] && c != TChannel::kAudio && c != TChannel::kVideo) m_network[c]->ClearSendBuffer();
}

// ---- leaving -----------------------------------------------------------------------------

bool C_TProcotolServerManager::DestroySession()
{
    Trace("DestroySession");
    TLOG_SIGNIFICANT(QStringLiteral("C_TProcotolServerManager::DestroySession()"));
    m_sessionEnded = true;
    m_lostConnection = false;

    C_TMain* main = C_TMain::Get();
    C_TRoom* room = main ? main->GetRoom() : nullptr;
    const int roomKind = room ? room->GetRoomInfo().m_kind : 0;
    if (static_cast<qint64>(GetUserID()) == GetRoomOwnerID() && roomKind != kRoomKindNoDestroy) {
        S_TSessionAskDestroy destroy;
        destroy.session_id = GetSessionID();
        QMutexLocker lock(&m_channelMutex);
        for (I_TNetworkServer* network : m_network) {
            if (!network) continue;
            network->TSendMessage(&destroy);
            TLOG1(QStringLiteral("C_TProcotolServerManager::DestroySession() Send Destruction Message !"));
        }
    }

    for (I_TSequencerClient* sequencer : m_sequencers)
        if (sequencer) sequencer->Detach();

    bool result = true;
    QMutexLocker lock(&m_channelMutex);
    for (I_TNetworkServer* network : m_network) {
        if (!network) continue;
        C_TThreadedNetworkClientTCP* tcp = Tcp(network);
        result = tcp->DisconnectFromSession() && result;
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
    m_disconnectedFlag = true;
    m_firstDescription = true;
    // Decided by what exists, not by the state: a failed ConnectAll and the unplugged mode
    // leave state 1 with connections (and their threads) behind.
    bool anything = false;
    for (int c = 0; c < TChannel::kCount; ++c) anything = anything || m_network[c] || m_sequencers[c];
    if (!anything) {
        m_connectionState = kDisconnected;
        return true;
    }
    TLOG1(QStringLiteral("<NETWORK> C_TProcotolServerManager::DisconnectAll() > try to disconnect ..."));
    m_connectionState = kDisconnected;
    for (int c = 0; c < TChannel::kCount; ++c) {
        if (m_sequencers[c]) m_sequencers[c]->Detach();
        if (m_network[c]) m_network[c]->Disconnect();
    }
    for (int c = 0; c < TChannel::kCount; ++c) DeleteChannel(c);
    return true;
}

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
    m_connectionState = kDisconnected;
    m_disconnectedFlag = true;
    m_sessionEnded = false;
}

bool C_TProcotolServerManager::OnSessionLost()
{
    Trace("OnSessionLost");
    if (!m_connecting && !m_sessionEnded && !m_disconnectedFlag) {
        m_lostConnection = true;
        C_TMain* main = C_TMain::Get();
        // The controller reports the loss once and starts its grace period.
        if (main && !main->IsTableEnded()) main->RequestEndTable(4, false);
    }
    m_lostConnection = false;
    return true;
}

bool C_TProcotolServerManager::HasLostConnection() const
{
    return C_TArmedAnswers::Answer<bool>("C_TProcotolServerManager::HasLostConnection", m_lostConnection);
}

QString C_TProcotolServerManager::GetSessionText() const
{
    return C_TArmedAnswers::Answer<QString>("C_TProcotolServerManager::GetSessionText",
                                            QString::number(GetSessionID(), 16));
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
    return m_slots.value(userId, 255);
}

void C_TProcotolServerManager::OnSessionDescription(S_TSessionDescription* description)
{
    if (!description) return;
    SetMaxUser(description->max_user);
    SetRoomOwnerID(static_cast<qint64>(description->owner_id));
    SetDuration(static_cast<qint32>(description->duration));
    m_names.clear();
    m_firstDescription = false;
    if (C_TRoom* room = Room()) room->OnSessionDescription(description);
}

void C_TProcotolServerManager::OnNewUserDescription(S_TNewUserDescription* description)
{
    if (!description) return;
    m_names.insert(description->m_user_ids, description->name);
    m_slots.insert(description->m_user_ids, description->slot);
    if (C_TRoom* room = Room()) room->OnNewUser(description);
}

void C_TProcotolServerManager::OnUserInformations(S_TUserInformations* informations)
{
    // The user items come with the session items; the room hears of it now.
    if (!informations) return;
    if (C_TRoom* room = Room()) room->UserInformations(informations);
}

void C_TProcotolServerManager::UpdateRemainingTime(bool) {}

void C_TProcotolServerManager::CreateSessionItems()
{
    C_TMain* main = C_TMain::Get();
    auto* items = main ? dynamic_cast<C_TItemManager*>(main->GetItemManager()) : nullptr;
    ResetSessionItems();
    if (!items) return;
    // A session item made again replaces the one held under its id.
    auto make = [items](quint32 id) -> C_TItem* {
        if (items->ItemExists(id)) items->RemoveItem(id);
        auto* item = new C_TItem(items, id);
        item->SetFlag(C_TItem::FLAG_MOVE, true);
        item->SetFlag(C_TItem::FLAG_NOT_SAVEABLE, true);
        item->SetParentID(C_TItem::ItemRootID);
        return items->AddItem(item) ? item : nullptr;
    };
    m_roomItem = make(C_TItem::ItemRoomID);
    for (int slot = 0; slot < m_userItems.size(); ++slot) m_userItems[slot] = make(C_TItem::ItemGuestID + quint32(slot));
}

void C_TProcotolServerManager::ResetSessionItems()
{
    m_roomItem = nullptr;
    m_userItems.clear();
    for (quint32 id = C_TItem::ItemGuestID; id <= C_TItem::ItemUserLast; ++id) m_userItems.append(nullptr);
}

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
#define FACADE_GET(Name, Type, channel, fallback)         \
    Type C_TProcotolServerManager::Name() const           \
    {                                                     \
        I_TNetworkServer* n = Channel(TChannel::channel); \
        return n ? n->Name() : fallback;                  \
    }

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

void C_TProcotolServerManager::SetUserSlot(quint8)
{
    // The room item carries the local slot; it is built with the session items.
}

void C_TProcotolServerManager::SetListeningZone(int index, quint8 zone)
{
    for (int c : {TChannel::kLogical, TChannel::kAudio})
        if (I_TNetworkServer* n = Channel(c)) n->SetListeningZone(index, zone);
}

void C_TProcotolServerManager::SetSpeakingZone(int index, quint8 zone)
{
    for (int c : {TChannel::kLogical, TChannel::kAudio})
        if (I_TNetworkServer* n = Channel(c)) n->SetSpeakingZone(index, zone);
}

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

void C_TProcotolServerManager::SetVideoReceiveZone(quint8 zone)
{
    for (int c : {TChannel::kLogical, TChannel::kVideo})
        if (I_TNetworkServer* n = Channel(c)) n->SetVideoReceiveZone(zone);
}
